// The sound manager reads the running engine: a cutscene being skipped holds
// back every new sound, and the wave cache stamps its waves with the engine's
// level clock, so a full cache gives up its oldest wave. The real engine and
// the real manager on OpenAL's null output.
#include "audio/SoundCache.h"
#include "audio/SoundMgr.h"
#include "level/CutScene.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::ClockNow;
using test::EngineTree;

// The engine started, its first frame run, so the level clock counts.
class RunningEngine : public EngineTree {
public:
    RunningEngine() {
        SoundCache.Clear();
        Engine.Init(nullptr);
        Frame();
    }
    ~RunningEngine() {
        test::SetCutScenePlaying(false);
        SoundCache.Clear();
    }
    static void Frame() {
        ClockNow() += 0.02;
        Engine.Update();
    }
    // A mono wave of `frames` samples at 11 kHz.
    void WriteWave(const std::string& name, size_t frames = 2) const {
        const std::vector<uint8_t> wave = audiotest::WaveImage(1, 11025, 8, audiotest::Sine(frames, 0.25f, 441.0f, 11025));
        Write(name, std::string(wave.begin(), wave.end()));
    }
};

TEST(SoundWithEngine, NoNewSoundWhileACutsceneIsSkipped) {
    RunningEngine engine;
    ASSERT_TRUE(SoundMgr.GetDevice());
    engine.WriteWave("sounds/a.wav", 11025);   // a second: still playing when asked
    strSound* waiting = SoundMgr.CreateSound2D("sounds\\a.wav", false);
    ASSERT_TRUE(waiting);

    // The player skips the running cutscene: the engine holds the request
    // for as long as the cutscene plays.
    test::SetCutScenePlaying(true);
    EngineTestAccess::Skipping() = true;
    RunningEngine::Frame();
    ASSERT_TRUE(Engine.Skipping());
    EXPECT_EQ(SoundMgr.CreateSound2D("sounds\\a.wav", false), nullptr);
    SoundMgr.PlaySound2D("sounds\\a.wav", 1.0f, 0.0f);
    EXPECT_EQ(SoundMgr.GetSoundCount(), 1);
    SoundMgr.PlaySound(waiting, false);
    EXPECT_FALSE(SoundMgr.IsPlaying(waiting));

    // The cutscene is over: the engine drops the request and sounds start again.
    test::SetCutScenePlaying(false);
    RunningEngine::Frame();
    ASSERT_FALSE(Engine.Skipping());
    SoundMgr.PlaySound(waiting, false);
    EXPECT_TRUE(SoundMgr.IsPlaying(waiting));
    EXPECT_NE(SoundMgr.CreateSound2D("sounds\\a.wav", false), nullptr);
}

TEST(SoundWithEngine, AFullCacheGivesUpTheWaveLoadedEarliestOnTheLevelClock) {
    RunningEngine engine;
    auto name = [](unsigned i) { return "sounds\\w" + std::to_string(i) + ".wav"; };
    for (unsigned i = 0; i <= CSoundCache::kEntries; ++i) engine.WriteWave("sounds/w" + std::to_string(i) + ".wav");
    RunningEngine::Frame();
    for (unsigned i = 0; i < CSoundCache::kEntries; ++i) ASSERT_TRUE(SoundMgr.PreloadSound(name(i).c_str()));
    const double filled = SoundCache.Entry(1).loadTime;
    EXPECT_GT(filled, 0.0);
    EXPECT_EQ(filled, Engine.TotalTime());

    // The first slot's wave is loaded again later, so the earliest wave now
    // sits in the second slot.
    RunningEngine::Frame();
    ASSERT_TRUE(SoundMgr.UnloadSound(name(0).c_str()));
    ASSERT_TRUE(SoundMgr.PreloadSound(name(0).c_str()));
    EXPECT_GT(SoundCache.Entry(0).loadTime, filled);

    RunningEngine::Frame();
    ASSERT_TRUE(SoundMgr.PreloadSound(name(CSoundCache::kEntries).c_str()));
    EXPECT_TRUE(SoundCache.IsCached(name(0).c_str()));
    EXPECT_FALSE(SoundCache.IsCached(name(1).c_str()));
    EXPECT_STREQ(SoundCache.Entry(1).name, name(CSoundCache::kEntries).c_str());
}

} // namespace
