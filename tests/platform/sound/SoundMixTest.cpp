// Real mixes rendered through the loopback device: volumes, pan, 3D distance
// rolloff and the mute beyond the maximum distance, deferred settings, the
// left-handed world, and an echo in a buffer's samples.
#include "tests/platform/sound/SoundTestSupport.h"

#include <chrono>
#include <thread>

namespace {

using plat::Apply;
using plat::SoundResult;
using namespace soundtest;

// The mute flag in k3D is what makes a sound beyond its maximum distance silent; the fixture's
// tests for a level of exactly 0.0 depend on it.
constexpr uint32_t k2D = plat::kBufferCtrlPan | plat::kBufferCtrlVolume;
constexpr uint32_t k3D = plat::kBufferCtrl3D | plat::kBufferCtrlVolume | plat::kBufferMute3DAtMaxDistance;

// Output level of a 2D buffer playing a constant, per channel.
struct Levels {
    // Signed sample values rather than RMS levels, so a change of sign would show too.
    float left, right;
};
// Reads frame 1000 of the interleaved stereo output, late enough for the gain to have settled.
// Looping keeps the buffer from ending, and the cursor it stops at doesn't matter because the
// samples are constant. The checks are EXPECT because ASSERT can't be used in a function that
// returns a value.
Levels LevelsOf(plat::SoundDevice& device, plat::SoundBuffer& buffer) {
    EXPECT_EQ(buffer.Play(true), SoundResult::Ok);
    std::vector<float> out = Render(device, 1024);
    EXPECT_EQ(buffer.Stop(), SoundResult::Ok);
    return {out[2 * 1000], out[2 * 1000 + 1]};
}

TEST(SoundMix, VolumeAndPanOfA2DSound) {
    auto device = OpenLoopback();
    auto mono = MakeBuffer(*device, k2D, 1, std::vector<float>(2048, 0.5f));
    const float level = 16384.0f / 32768.0f;   // 0.5 as written to 16 bits
    struct Case {
        int32_t volume, pan;
        float left, right;
    };
    // Volume and pan are in hundredths of a decibel, so the gain is 10^(value / 2000): -2000 gives
    // 0.1 and -600 gives 0.501187. A positive pan lowers the left side and a negative one the
    // right, on top of the volume. At -10000 the gain is at most 0.00001, which is zero within the
    // tolerance.
    const Case cases[] = {
        {0, 0, 1.0f, 1.0f},   // a mono sound in the middle is whole on both sides
        {-2000, 0, 0.1f, 0.1f},
        {0, 2000, 0.1f, 1.0f},
        {0, -600, 1.0f, 0.501187f},
        {-2000, -10000, 0.1f, 0.0f},
        {-10000, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        ASSERT_EQ(mono->SetVolume(c.volume), SoundResult::Ok);
        ASSERT_EQ(mono->SetPan(c.pan), SoundResult::Ok);
        Levels l = LevelsOf(*device, *mono);
        EXPECT_NEAR(l.left, level * c.left, 1e-3f);
        EXPECT_NEAR(l.right, level * c.right, 1e-3f);
    }

    // A stereo sound keeps its sides; pan lowers one of them.
    std::vector<float> stereo(4096);
    // The sides differ in size and sign, so swapped or mixed channels would fail. Pan -2000 leaves
    // the left at 0.25 and takes the right from -0.5 to -0.05.
    for (size_t i = 0; i < stereo.size(); i += 2) {
        stereo[i] = 0.25f;
        stereo[i + 1] = -0.5f;
    }
    auto both = MakeBuffer(*device, k2D, 2, stereo);
    ASSERT_EQ(both->SetPan(-2000), SoundResult::Ok);
    Levels l = LevelsOf(*device, *both);
    EXPECT_NEAR(l.left, 0.25f, 1e-3f);
    EXPECT_NEAR(l.right, -0.05f, 1e-3f);
}

TEST(SoundMix, PanChangesWhileItPlays) {
    auto device = OpenLoopback();
    // 8192 frames are far more than the 2000 rendered, so the sound can't end during the test.
    auto mono = MakeBuffer(*device, k2D, 1, std::vector<float>(8192, 0.5f));
    ASSERT_EQ(mono->Play(false), SoundResult::Ok);
    Render(*device, 1000);
    ASSERT_EQ(mono->SetPan(10000), SoundResult::Ok);
    std::vector<float> out = Render(*device, 1000);
    EXPECT_NEAR(out[2 * 900], 0.0f, 1e-4f);
    EXPECT_NEAR(out[2 * 900 + 1], 0.5f, 1e-3f);
    uint32_t play = 0, write = 0;
    ASSERT_EQ(mono->GetCurrentPosition(&play, &write), SoundResult::Ok);
    EXPECT_EQ(play, 2000u * 2) << "the new pan resumed at the same frame";
}

// A 3D test scene: the listener at the origin looking along +z, the game's
// rolloff 0.4, and a mono tone with the game's range (min = 0.1 x max).
class Sound3DMix : public testing::Test {
protected:
    // The listener's values are committed here, but the tone's range is left pending. The commit
    // in LevelAt brings it into force together with the position.
    void SetUp() override {
        device = OpenLoopback();
        ASSERT_TRUE(device);
        plat::SoundListener& listener = device->Listener();
        ASSERT_EQ(listener.SetRolloffFactor(0.4f, Apply::Deferred), SoundResult::Ok);
        ASSERT_EQ(listener.SetDistanceFactor(1.0f, Apply::Deferred), SoundResult::Ok);
        ASSERT_EQ(listener.CommitDeferredSettings(), SoundResult::Ok);
        tone = MakeBuffer(*device, k3D, 1, Sine(4410, 0.25f));
        ASSERT_TRUE(tone);
        b3 = tone->Get3D();
        ASSERT_EQ(b3->SetMaxDistance(kRange, Apply::Deferred), SoundResult::Ok);
        ASSERT_EQ(b3->SetMinDistance(0.1f * kRange, Apply::Deferred), SoundResult::Ok);
        ASSERT_EQ(tone->Play(true), SoundResult::Ok);
    }

    // Level over whole periods of the tone, after the mixer has settled.
    double Level() {
        // The first 1000 frames are skipped to let a gain change settle. 4410 frames are also one
        // full lap of the tone, so successive calls measure the same stretch of the wave.
        std::vector<float> out = Render(*device, 4410);
        return Rms(out, 1000, 3000);
    }

    // Moves the tone straight ahead of the listener, so only distance changes and not direction.
    // The listener's commit applies the buffer's deferred position as well, along with anything
    // else still pending.
    double LevelAt(float z) {
        EXPECT_EQ(b3->SetPosition({0.0f, 0.0f, z}, Apply::Deferred), SoundResult::Ok);
        EXPECT_EQ(device->Listener().CommitDeferredSettings(), SoundResult::Ok);
        return Level();
    }

    static constexpr float kRange = 1000.0f;
    // The device is declared before the tone so that it is destroyed after it.
    std::unique_ptr<plat::SoundDevice> device;
    std::unique_ptr<plat::SoundBuffer> tone;
    // Borrowed from the tone and usable only while the tone exists.
    plat::Sound3DBuffer* b3 = nullptr;
};

// Between the minimum and maximum distance the gain is min / (min + rolloff x (distance - min)).
// Levels are divided by the one heard inside the minimum distance, which cancels the tone's own
// loudness.
TEST_F(Sound3DMix, HalfRangeIsHeardAtTheInverseDistanceGainAndBeyondTheRangeIsSilent) {
    double near = LevelAt(0.05f * kRange);   // inside the minimum distance: whole
    // Guards the ratios below: a silent mix would make them meaningless.
    ASSERT_GT(near, 0.05);
    EXPECT_NEAR(LevelAt(0.1f * kRange) / near, 1.0, 0.01);
    // In units of the range, 0.1 / (0.1 + 0.4 x 0.4) = 0.1 / 0.26, about 0.385.
    const double expected = 0.1 / (0.1 + 0.4 * (0.5 - 0.1));
    EXPECT_NEAR(LevelAt(0.5f * kRange) / near, expected, 0.01);
    // At exactly the maximum distance the sound is still heard, at 0.1 / 0.46 or about 0.217. The
    // mute begins only beyond it.
    EXPECT_NEAR(LevelAt(kRange) / near, 0.1 / (0.1 + 0.4 * 0.9), 0.01);
    EXPECT_EQ(LevelAt(1.1f * kRange), 0.0);
    EXPECT_TRUE(b3->MutedByDistance());
    // Back inside: heard again.
    EXPECT_NEAR(LevelAt(0.5f * kRange) / near, expected, 0.01);
}

TEST_F(Sound3DMix, WithoutTheMuteFlagItStaysAtItsMaximumDistanceGain) {
    auto plain = MakeBuffer(*device, plat::kBufferCtrl3D | plat::kBufferCtrlVolume, 1, Sine(4410, 0.25f));
    plat::Sound3DBuffer* p3 = plain->Get3D();
    double near = LevelAt(50.0f);
    // The tone has served as the reference and must be silent now, or Level would measure both
    // sounds.
    tone->Stop();
    ASSERT_EQ(p3->SetMaxDistance(kRange, Apply::Immediate), SoundResult::Ok);
    ASSERT_EQ(p3->SetMinDistance(100.0f, Apply::Immediate), SoundResult::Ok);
    ASSERT_EQ(p3->SetPosition({0.0f, 0.0f, 3000.0f}, Apply::Immediate), SoundResult::Ok);
    ASSERT_EQ(plain->Play(true), SoundResult::Ok);
    // The distance is held at the maximum of 1000, so the gain is 100 / (100 + 0.4 x 900) = 100 /
    // 460. Without that limit 3000 would give 100 / 1260, about 0.08.
    EXPECT_NEAR(Level() / near, 100.0 / 460.0, 0.01);
    EXPECT_FALSE(p3->MutedByDistance());
}

TEST_F(Sound3DMix, DeferredSettingsAreHeardOnlyAfterTheCommit) {
    double near = LevelAt(50.0f);
    double half = LevelAt(500.0f);
    plat::SoundListener& listener = device->Listener();
    // The listener walks away past the range, deferred: nothing changes yet.
    ASSERT_EQ(listener.SetPosition({0.0f, 0.0f, -2000.0f}, Apply::Deferred), SoundResult::Ok);
    // Moving the tone closer as well means that an early change of either object would show: the
    // listener's move would silence the tone, the tone's own would make it louder.
    ASSERT_EQ(b3->SetPosition({0.0f, 0.0f, 50.0f}, Apply::Deferred), SoundResult::Ok);
    EXPECT_NEAR(Level(), half, half * 0.01);
    EXPECT_EQ(listener.Current().position.z, 0.0f);
    EXPECT_EQ(listener.Pending().position.z, -2000.0f);
    EXPECT_EQ(b3->Current().position.z, 500.0f);
    // One commit applies both moves. The distance becomes 2000 + 50 = 2050, past the range of
    // 1000, hence silence.
    ASSERT_EQ(listener.CommitDeferredSettings(), SoundResult::Ok);
    EXPECT_EQ(Level(), 0.0);
    EXPECT_EQ(listener.Current().position.z, -2000.0f);
    // The rolloff is a deferred setting of the listener too.
    ASSERT_EQ(listener.SetPosition({0.0f, 0.0f, 0.0f}, Apply::Immediate), SoundResult::Ok);
    ASSERT_EQ(b3->SetPosition({0.0f, 0.0f, 500.0f}, Apply::Immediate), SoundResult::Ok);
    // Until the commit the old rolloff still gives 100 / 260. With 1.0 it becomes 100 / (100 + 1 x
    // 400) = 100 / 500.
    ASSERT_EQ(listener.SetRolloffFactor(1.0f, Apply::Deferred), SoundResult::Ok);
    EXPECT_NEAR(Level() / near, 0.1 / 0.26, 0.01);
    ASSERT_EQ(listener.CommitDeferredSettings(), SoundResult::Ok);
    EXPECT_NEAR(Level() / near, 100.0 / 500.0, 0.01);
}

TEST_F(Sound3DMix, TheWorldIsLeftHanded) {
    // Looking along +z with +y up, +x is on the right.
    ASSERT_EQ(b3->SetPosition({300.0f, 0.0f, 0.0f}, Apply::Immediate), SoundResult::Ok);
    // Right is up x front: (0,1,0) x (0,0,1) = (1,0,0), so +x must be louder in channel 1, the
    // right one. With the front at -z the product is (-1,0,0) and the sides change over. A
    // right-handed mix would fail both checks.
    std::vector<float> out = Render(*device, 4410);
    EXPECT_GT(ChannelRms(out, 1, 1000, 3000), 2.0 * ChannelRms(out, 0, 1000, 3000));
    // Turned round to look along -z, the same sound is on the left.
    ASSERT_EQ(device->Listener().SetOrientation({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, Apply::Immediate),
              SoundResult::Ok);
    out = Render(*device, 4410);
    EXPECT_GT(ChannelRms(out, 0, 1000, 3000), 2.0 * ChannelRms(out, 1, 1000, 3000));
    // An orientation needs a direction.
    EXPECT_EQ(device->Listener().SetOrientation({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Apply::Immediate),
              SoundResult::InvalidParam);
}

TEST_F(Sound3DMix, HeadRelativeAndDisabledModes) {
    double near = LevelAt(50.0f);
    // The listener walks far off; a head-relative sound comes along.
    ASSERT_EQ(device->Listener().SetPosition({5000.0f, 0.0f, 0.0f}, Apply::Immediate), SoundResult::Ok);
    ASSERT_EQ(b3->SetMode(plat::Mode3D::HeadRelative, Apply::Immediate), SoundResult::Ok);
    // In head-relative mode the position is an offset from the listener, so the distance is 500
    // and the gain 0.1 / 0.26. Measured in the world it would be over 5000, and the tone would be
    // muted.
    EXPECT_NEAR(LevelAt(500.0f) / near, 0.1 / 0.26, 0.01);
    // Without 3D processing it is heard whole, wherever it stands.
    ASSERT_EQ(b3->SetMode(plat::Mode3D::Disabled, Apply::Immediate), SoundResult::Ok);
    EXPECT_FALSE(b3->MutedByDistance());
    // 3000 is beyond the range even with the mute flag set, so a full level shows that neither
    // rolloff nor mute is applied.
    EXPECT_GT(LevelAt(3000.0f) / near, 0.99);
}

TEST(SoundMix, EchoIsRenderedIntoTheBuffersSamples) {
    auto device = OpenLoopback();
    // At 44100 frames per second the 100 ms and 200 ms delays are 4410 and 8820 frames. The left
    // side therefore repeats at frames 4510 and 8920, the second time halved by the 50 % feedback,
    // while the right side has its first repeat at 8920.
    std::vector<float> impulse(2 * 22050, 0.0f);   // stereo: each side has its own delay
    impulse[2 * 100] = impulse[2 * 100 + 1] = 0.5f;
    auto voice = MakeBuffer(*device, k2D | plat::kBufferCtrlFx, 2, impulse);
    const plat::SoundEffectKind echo[] = {plat::SoundEffectKind::Echo};
    ASSERT_EQ(voice->SetEffects(echo), SoundResult::Ok);
    ASSERT_EQ(voice->FindEffect(plat::SoundEffectKind::Echo)
                  ->SetEchoParameters(plat::EchoParams{50.0f, 50.0f, 100.0f, 200.0f, 0}),
              SoundResult::Ok);
    ASSERT_EQ(voice->Play(false), SoundResult::Ok);
    std::vector<float> out = Render(*device, 22050);
    auto at = [&](size_t frame, int channel) { return out[2 * frame + channel]; };
    const float half = 0.25f;   // 0.5 dry at 50 %
    EXPECT_NEAR(at(100, 0), half, 1e-3f);
    EXPECT_NEAR(at(100 + 4410, 0), half, 1e-3f);
    EXPECT_NEAR(at(100 + 8820, 0), half / 2, 1e-3f);
    EXPECT_NEAR(at(100 + 4410, 1), 0.0f, 1e-4f);
    EXPECT_NEAR(at(100 + 8820, 1), half, 1e-3f);
    EXPECT_NEAR(at(100 + 2000, 0), 0.0f, 1e-4f);
}

TEST(SoundMix, FrequencyChangesThePlaybackRate) {
    auto device = OpenLoopback();
    auto buffer = MakeBuffer(*device, k2D | plat::kBufferCtrlFrequency, 1, Sine(8820, 0.25f));
    ASSERT_EQ(buffer->SetFrequency(2 * kRate), SoundResult::Ok);
    ASSERT_EQ(buffer->Play(false), SoundResult::Ok);
    Render(*device, 1000);
    uint32_t play = 0, write = 0;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), SoundResult::Ok);
    // Half the byte offset is the frame. 1000 output frames at double speed use up 2000 buffer
    // frames, with 2 frames of slack for resampling.
    EXPECT_NEAR(play / 2.0, 2000.0, 2.0);
    Render(*device, 3500);
    // Starts as nonzero so that the zero below has to come from GetStatus. 1000 + 3500 = 4500
    // output frames are just past the 4410 the sound lasts.
    uint32_t status = 1;
    ASSERT_EQ(buffer->GetStatus(&status), SoundResult::Ok);
    EXPECT_EQ(status, 0u) << "twice as fast, 8820 frames last 4410";
}

TEST(SoundMix, TestsCanMakeTheDefaultOutputALoopbackAndChangeItsFormat) {
    plat::SoundDevice::UseLoopbackAsDefault(22050, 2);
    auto device = plat::SoundDevice::OpenDefault();
    // The setting is shared by the whole process. It is cleared before the first ASSERT, so that a
    // failure here can't leave later tests with a loopback where they expect a real output.
    plat::SoundDevice::UseLoopbackAsDefault(0);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->IsLoopback());
    EXPECT_EQ(device->OutputRate(), 22050);
    ASSERT_EQ(device->SetPrimaryFormat(plat::PcmFormat(1, 44100, 16)), SoundResult::Ok);
    EXPECT_EQ(device->OutputRate(), 44100);
    EXPECT_EQ(device->OutputChannels(), 1);
    EXPECT_EQ(device->PrimaryFormat().channels, 1);
    auto buffer = MakeBuffer(*device, k2D, 1, std::vector<float>(1000, 0.5f));
    ASSERT_EQ(buffer->Play(false), SoundResult::Ok);
    // The output is mono now, so a frame is a single float and 500 floats hold 500 frames.
    std::vector<float> out(500);
    ASSERT_TRUE(device->Render(out.data(), out.size()));
    EXPECT_GT(out[400], 0.1f);
}

TEST(SoundMix, DefaultOutputPlaysIntoNothingInRealTime) {
    // Starts as an error so that Ok must have been written by OpenDefault.
    plat::SoundResult r = SoundResult::Generic;
    auto device = plat::SoundDevice::OpenDefault(&r);
    ASSERT_EQ(r, SoundResult::Ok) << "ALSOFT_DRIVERS=null should always open";
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->IsLoopback());
    EXPECT_EQ(device->SetPrimaryFormat(plat::PcmFormat(2, 44100, 16)), SoundResult::Ok);
    EXPECT_EQ(device->SetPrimaryFormat(plat::PcmFormat(6, 44100, 16)), SoundResult::BadFormat);
    auto buffer = MakeBuffer(*device, k3D, 1, Sine(441, 0.25f));   // 10 ms
    ASSERT_EQ(buffer->Play(false), SoundResult::Ok);
    uint32_t status = plat::kStatusPlaying;
    // Nothing is rendered by hand here; the device moves on with the clock. The loop ends as soon
    // as the sound does, and after 200 waits of 10 ms, about two seconds, it gives up so that a
    // stuck sound fails the test instead of hanging it.
    for (int i = 0; i < 200 && (status & plat::kStatusPlaying); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(buffer->GetStatus(&status), SoundResult::Ok);
    }
    EXPECT_EQ(status, 0u) << "a short sound ends by itself";
}

} // namespace
