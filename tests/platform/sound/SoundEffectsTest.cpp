// Echo and reverb on known impulses.
#include "platform/sound/SoundEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// At 1000 frames per second a delay in milliseconds is a delay in frames.
constexpr int kRate = 1000;

std::vector<float> StereoImpulse(size_t frames) {
    std::vector<float> s(frames * 2, 0.0f);
    s[0] = s[1] = 1.0f;
    return s;
}

TEST(SoundEffects, EchoRepeatsAtEachChannelsDelay) {
    std::vector<float> s = StereoImpulse(100);
    plat::EchoParams p{50.0f, 50.0f, 10.0f, 20.0f, 0};
    plat::RenderEcho(s.data(), 100, 2, kRate, p, false);
    auto left = [&](size_t i) { return s[2 * i]; };
    auto right = [&](size_t i) { return s[2 * i + 1]; };
    EXPECT_FLOAT_EQ(left(0), 0.5f);     // dry half
    EXPECT_FLOAT_EQ(left(10), 0.5f);    // first echo, wet half
    EXPECT_FLOAT_EQ(left(20), 0.25f);   // fed back at 50 %
    EXPECT_FLOAT_EQ(left(30), 0.125f);
    EXPECT_FLOAT_EQ(left(15), 0.0f);
    EXPECT_FLOAT_EQ(right(0), 0.5f);
    EXPECT_FLOAT_EQ(right(10), 0.0f);
    EXPECT_FLOAT_EQ(right(20), 0.5f);
    EXPECT_FLOAT_EQ(right(40), 0.25f);
    EXPECT_FLOAT_EQ(right(60), 0.125f);
}

TEST(SoundEffects, PanDelaySendsEachRepeatToTheOtherSide) {
    std::vector<float> s(200, 0.0f);
    s[0] = 1.0f;   // only the left channel
    plat::EchoParams p{100.0f, 50.0f, 10.0f, 10.0f, 1};
    plat::RenderEcho(s.data(), 100, 2, kRate, p, false);
    EXPECT_FLOAT_EQ(s[2 * 0], 0.0f);        // all wet
    EXPECT_FLOAT_EQ(s[2 * 10], 1.0f);       // first repeat on its own side
    EXPECT_FLOAT_EQ(s[2 * 10 + 1], 0.0f);
    EXPECT_FLOAT_EQ(s[2 * 20 + 1], 0.5f);   // then across
    EXPECT_FLOAT_EQ(s[2 * 20], 0.0f);
    EXPECT_FLOAT_EQ(s[2 * 30], 0.25f);      // and back
}

TEST(SoundEffects, OneShotTailEndsWithTheBufferButALoopCarriesItRound) {
    // A mono buffer of 30 frames with an impulse at frame 25 and a 10-frame echo.
    auto make = [] {
        std::vector<float> s(30, 0.0f);
        s[25] = 1.0f;
        return s;
    };
    plat::EchoParams p{50.0f, 0.0f, 10.0f, 10.0f, 0};
    std::vector<float> once = make();
    plat::RenderEcho(once.data(), 30, 1, kRate, p, false);
    EXPECT_FLOAT_EQ(once[5], 0.0f);
    std::vector<float> loop = make();
    plat::RenderEcho(loop.data(), 30, 1, kRate, p, true);
    EXPECT_FLOAT_EQ(loop[5], 0.5f);   // the repeat of the previous pass
    EXPECT_FLOAT_EQ(loop[25], 0.5f);
}

TEST(SoundEffects, EchoDelayRoundsToFramesAtTheBuffersRate) {
    EXPECT_EQ(plat::EchoDelayFrames(360.0f, 44100), 15876u);
    EXPECT_EQ(plat::EchoDelayFrames(2000.0f, 22050), 44100u);
    EXPECT_EQ(plat::EchoDelayFrames(0.001f, 8000), 1u);
}

TEST(SoundEffects, ReverbTailFollowsItsTimeAndMix) {
    auto tailEnergy = [](float reverbTime, float mix) {
        const int rate = 8000;
        std::vector<float> s(rate, 0.0f);   // one second, mono
        s[0] = 1.0f;
        plat::RenderReverb(s.data(), s.size(), 1, rate, plat::ReverbParams{0.0f, mix, reverbTime, 0.5f}, false);
        double e = 0.0;
        for (size_t i = rate / 4; i < s.size(); ++i) e += double(s[i]) * s[i];   // after 250 ms
        return e;
    };
    double shortTail = tailEnergy(100.0f, 0.0f);
    double longTail = tailEnergy(2000.0f, 0.0f);
    EXPECT_GT(longTail, 0.0);
    EXPECT_GT(longTail, shortTail * 100.0);
    EXPECT_EQ(tailEnergy(2000.0f, -96.0f), 0.0);   // no reverb in the mix: only the dry impulse
}

} // namespace
