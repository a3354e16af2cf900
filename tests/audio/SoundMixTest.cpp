// What the manager's sounds sound like, rendered through a loopback output: a
// 3D sound at half its range is heard at the inverse-distance gain of the
// game's rolloff, beyond its range it is silent; 2D volume and pan reach the
// output sides.
#include "tests/audio/AudioTestSupport.h"

namespace {

using namespace audiotest;

// RMS of one channel (0 left, 1 right), or of both, over frames [first, first + count).
double Rms(const std::vector<float>& out, int channel, size_t first, size_t count) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = first; i < first + count; ++i)
        for (int c = 0; c < 2; ++c)
            if (channel < 0 || channel == c) sum += double(out[2 * i + c]) * out[2 * i + c], ++n;
    return std::sqrt(sum / double(n));
}

class SoundMixTest : public testing::Test {
protected:
    void SetUp() override {
        WriteMonoWave(tree, "s/tone.wav", 44100, 0.25f);   // 1 s, whole periods of 441 Hz
        const Vec3 origin{}, front{0.0f, 0.0f, 1.0f}, top{0.0f, 1.0f, 0.0f};
        SoundMgr.SetListenerPosition(&origin);
        SoundMgr.SetListenerOrientation(&front, &top);
        SoundMgr.CommitDeferredSettings();
    }

    std::vector<float> Render(size_t frames) {
        std::vector<float> out(frames * 2);
        EXPECT_TRUE(tree.Device().Render(out.data(), frames));
        return out;
    }

    // Level of a looping 3D tone at distance z ahead, after the mixer has settled.
    double LevelAt(strSound* s, float z) {
        const Vec3 at{0.0f, 0.0f, z};
        SoundMgr.SetSoundPosition(s, &at);
        SoundMgr.CommitDeferredSettings();
        return Rms(Render(4410), -1, 1000, 3000);
    }

    static constexpr float kRange = 2000.0f;
    ManagerTree tree;
};

TEST_F(SoundMixTest, A3DSoundAtHalfItsRangeIsHeardAtTheRolloffGainAndBeyondItSilent) {
    strSound* s = SoundMgr.CreateSound3D("s\\tone.wav", false, false);
    ASSERT_TRUE(s);
    SoundMgr.SetRange(s, kRange);
    SoundMgr.PlaySound(s, true);
    const double whole = LevelAt(s, 0.05f * kRange);   // inside the minimum distance
    ASSERT_GT(whole, 0.05);
    // min = 0.1 x range; rolloff 0.4 between min and max.
    EXPECT_NEAR(LevelAt(s, 0.5f * kRange) / whole, 0.1 / (0.1 + 0.4 * 0.4), 0.01);
    EXPECT_EQ(LevelAt(s, 1.1f * kRange), 0.0);
    EXPECT_NEAR(LevelAt(s, 0.5f * kRange) / whole, 0.1 / (0.1 + 0.4 * 0.4), 0.01);

    // Moved without a commit: still heard where it was.
    const Vec3 far{0.0f, 0.0f, 1.5f * kRange};
    SoundMgr.SetSoundPosition(s, &far);
    EXPECT_GT(Rms(Render(4410), -1, 1000, 3000), 0.0);
    SoundMgr.CommitDeferredSettings();
    EXPECT_EQ(Rms(Render(4410), -1, 1000, 3000), 0.0);
}

TEST_F(SoundMixTest, FireAndForget3DSoundsUseTheirRange) {
    const Vec3 half{0.0f, 0.0f, 0.5f * kRange}, near{0.0f, 0.0f, 0.05f * kRange}, beyond{0.0f, 0.0f, 1.2f * kRange};
    SoundMgr.PlaySound3D("s\\tone.wav", &near, kRange);
    const double whole = Rms(Render(4410), -1, 1000, 3000);
    SoundMgr.StopAllSounds();
    SoundMgr.PlaySound3D("s\\tone.wav", &half, kRange);
    EXPECT_NEAR(Rms(Render(4410), -1, 1000, 3000) / whole, 0.1 / (0.1 + 0.4 * 0.4), 0.01);
    SoundMgr.StopAllSounds();
    SoundMgr.PlaySound3D("s\\tone.wav", &beyond, kRange);
    EXPECT_EQ(Rms(Render(4410), -1, 1000, 3000), 0.0);
}

TEST_F(SoundMixTest, A2DSoundsVolumeAndPanReachTheSides) {
    // Volume 0.5 is 20 dB down on both sides; pan 0.25 lowers the left side
    // by a further 25 dB.
    SoundMgr.PlaySound2D("s\\tone.wav", 0.5f, 0.25f);
    const std::vector<float> out = Render(4410);
    const double right = Rms(out, 1, 1000, 3000), left = Rms(out, 0, 1000, 3000);
    const double tone = 0.25 / std::sqrt(2.0);   // RMS of the sine as written
    EXPECT_NEAR(right, tone * 0.1, 0.002);                    // volume 0.5: -20 dB
    EXPECT_NEAR(left, tone * 0.1 * std::pow(10.0, -2500.0 / 2000.0), 0.002);   // pan 0.25: left -25 dB more
}

} // namespace
