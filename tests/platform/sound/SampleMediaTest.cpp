// The wave file image and the Ogg Vorbis encoding used by the media tools.
#include "platform/sound/SampleMedia.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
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

TEST(SampleMedia, OggVorbisHoldsEveryFrameWithItsFormat) {
    const int rate = 22050, channels = 2;
    const size_t frames = 30001;
    std::vector<int16_t> pcm(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        pcm[2 * i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
        pcm[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(i * 0.03));
    }
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(plat::EncodeOggVorbis(pcm.data(), frames, channels, rate, 0.3f, ogg, 77));

    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* in = ogg_sync_buffer(&sync, static_cast<long>(ogg.size()));
    std::memcpy(in, ogg.data(), ogg.size());
    ogg_sync_wrote(&sync, static_cast<long>(ogg.size()));
    ogg_page page;
    int pages = 0;
    ogg_int64_t lastGranule = -1;
    bool sawEnd = false;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (pages++ == 0) {
            // The identification header: "\x01vorbis", version, channels, rate.
            ASSERT_GE(page.body_len, 16);
            EXPECT_EQ(0, std::memcmp(page.body, "\x01vorbis", 7));
            EXPECT_EQ(page.body[11], channels);
            uint32_t r = page.body[12] | page.body[13] << 8 | page.body[14] << 16 | uint32_t(page.body[15]) << 24;
            EXPECT_EQ(r, static_cast<uint32_t>(rate));
            EXPECT_TRUE(ogg_page_bos(&page));
        }
        EXPECT_EQ(ogg_page_serialno(&page), 77);
        if (ogg_page_granulepos(&page) >= 0) lastGranule = ogg_page_granulepos(&page);
        sawEnd = sawEnd || ogg_page_eos(&page);
    }
    ogg_sync_clear(&sync);
    EXPECT_GE(pages, 3);   // two header pages, then audio
    EXPECT_TRUE(sawEnd);
    EXPECT_EQ(lastGranule, static_cast<ogg_int64_t>(frames)) << "the last page ends at the last frame";

    EXPECT_FALSE(plat::EncodeOggVorbis(pcm.data(), frames, 3, rate, 0.3f, ogg));
}

} // namespace
