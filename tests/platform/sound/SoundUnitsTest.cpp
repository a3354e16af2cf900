// Hundredths of a decibel to gains, the pan law and the distance rolloff.
#include "platform/sound/SoundTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SoundUnits, VolumeAndPanTable) {
    struct Case {
        int32_t value;
        float gain, panLeft, panRight;
    };
    // panLeft/panRight: the sides at a pan of `value`; the mirrored pan swaps
    // them. Pan lowers only the far side, by the same curve as the volume.
    const Case cases[] = {
        {0, 1.0f, 1.0f, 1.0f},
        {-600, 0.501187f, 1.0f, 0.501187f},
        {-2000, 0.1f, 1.0f, 0.1f},
        {-4500, 0.005623f, 1.0f, 0.005623f},
        {-7000, 0.000316228f, 1.0f, 0.000316228f},
        {-9999, 0.0000100115f, 1.0f, 0.0000100115f},
        {-10000, 0.0f, 1.0f, 0.0f},   // the bottom of the scale is silence, not -100 dB
        {-20000, 0.0f, 1.0f, 0.0f},
        {5, 1.0f, 0.9942601f, 1.0f},   // no volume above 0; a pan of 5 lowers the left a little
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(plat::VolumeToGain(c.value), c.gain, c.gain * 1e-4f + 1e-9f);
        plat::ChannelGains pan = plat::PanToGains(c.value);
        EXPECT_NEAR(pan.left, c.panLeft, 1e-6f);
        EXPECT_NEAR(pan.right, c.panRight, c.panRight * 1e-4f + 1e-9f);
        plat::ChannelGains mirrored = plat::PanToGains(-c.value);
        EXPECT_NEAR(mirrored.right, c.panLeft, 1e-6f);
        EXPECT_NEAR(mirrored.left, c.panRight, c.panRight * 1e-4f + 1e-9f);
    }
}

TEST(SoundUnits, InverseDistanceBetweenMinAndMax) {
    // The game's ranges: max = range, min = 0.1 x range, rolloff 0.4.
    const float range = 1000.0f, minD = 100.0f, rolloff = 0.4f;
    EXPECT_FLOAT_EQ(plat::InverseDistanceGain(0.0f, minD, range, rolloff), 1.0f);
    EXPECT_FLOAT_EQ(plat::InverseDistanceGain(100.0f, minD, range, rolloff), 1.0f);
    EXPECT_NEAR(plat::InverseDistanceGain(500.0f, minD, range, rolloff), 0.1f / (0.1f + 0.4f * 0.4f), 1e-6f);
    EXPECT_NEAR(plat::InverseDistanceGain(1000.0f, minD, range, rolloff), 100.0f / 460.0f, 1e-6f);
    // Beyond the maximum the gain stays where it was (the mute flag silences it).
    EXPECT_NEAR(plat::InverseDistanceGain(5000.0f, minD, range, rolloff), 100.0f / 460.0f, 1e-6f);
}

TEST(SoundUnits, ResultNamesAndEffectRanges) {
    EXPECT_STREQ(plat::SoundResultName(plat::SoundResult::InvalidParam), "DSERR_INVALIDPARAM");
    EXPECT_STREQ(plat::SoundResultName(plat::SoundResult::ControlUnavailable), "DSERR_CONTROLUNAVAIL");
    EXPECT_STREQ(plat::SoundResultName(plat::SoundResult::Ok), "DS_OK");

    plat::EchoParams voice{23.0f, 55.0f, 360.0f, 360.0f, 0};
    EXPECT_TRUE(plat::ValidEchoParams(voice));
    plat::EchoParams bad = voice;
    bad.leftDelay = 2001.0f;
    EXPECT_FALSE(plat::ValidEchoParams(bad));
    bad = voice;
    bad.rightDelay = 0.5f;
    EXPECT_FALSE(plat::ValidEchoParams(bad));
    bad = voice;
    bad.panDelay = 2;
    EXPECT_FALSE(plat::ValidEchoParams(bad));
    bad = voice;
    bad.feedback = NAN;
    EXPECT_FALSE(plat::ValidEchoParams(bad));
    EXPECT_TRUE(plat::ValidReverbParams(plat::ReverbParams{}));
    EXPECT_FALSE(plat::ValidReverbParams(plat::ReverbParams{0.0f, 0.0f, 4000.0f, 0.5f}));
}

} // namespace
