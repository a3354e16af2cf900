// The wave file image the game and the media tools write.
#include "platform/sound/SampleMedia.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SampleMedia, WaveFileGoldenBytes) {
    const uint8_t samples[3] = {0x80, 0xFF, 0x00};
    std::vector<uint8_t> file = plat::MakeWaveFile(plat::PcmFormat(1, 11025, 8), samples, 3);
    const uint8_t expected[] = {
        'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E',          // 36 + padded data
        'f', 'm', 't', ' ', 16, 0, 0, 0,                             //
        1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0,  // PCM, mono, 11025 Hz, 8 bits
        'd', 'a', 't', 'a', 3, 0, 0, 0, 0x80, 0xFF, 0x00, 0,         // odd data padded
    };
    ASSERT_EQ(file.size(), sizeof expected);
    EXPECT_EQ(0, std::memcmp(file.data(), expected, sizeof expected));
}

} // namespace
