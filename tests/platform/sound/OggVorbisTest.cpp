// The Ogg Vorbis encoder of the media tools and the game's decoder: the
// stream's pages and headers, the decoded samples' conversion, and music of
// one to many channels encoded, decoded and compared with what went in.
#include "platform/sound/OggVorbisDecoder.h"
#include "platform/sound/OggVorbisEncoder.h"
#include "tests/platform/sound/SoundTestSupport.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using soundtest::Tones;

// A decoder over bytes in memory, handing out at most `piece` bytes per read.
struct MemoryStream {
    // May be replaced between reads, but must not become shorter than at, since the reader
    // computes bytes.size() - at without a sign.
    std::vector<uint8_t> bytes;
    size_t at = 0;
    int piece = plat::OggVorbisDecoder::kBlockBytes;
    // The reader captures this, so a MemoryStream must stay where it was made and not be copied or
    // moved. It looks at bytes, at and piece on each call, so a test can change them after
    // construction. Once the bytes are used up it returns 0, which the decoder takes as the end
    // for now.
    plat::OggVorbisDecoder decoder{[this](char* out, int n) {
        const size_t take = std::min({static_cast<size_t>(std::min(n, piece)), bytes.size() - at});
        std::memcpy(out, bytes.data() + at, take);
        at += take;
        return static_cast<int>(take);
    }};
};

TEST(OggVorbis, TheEncodedStreamHoldsEveryFrameWithItsFormat) {
    const int rate = 22050, channels = 2;
    // An odd count that fills no round number of blocks, so the exact length has to come from the
    // position stored on the last page.
    const size_t frames = 30001;
    std::vector<int16_t> pcm(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        pcm[2 * i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
        pcm[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(i * 0.03));
    }
    std::vector<uint8_t> ogg;
    // The last argument is the stream's serial number, looked for on each page below.
    ASSERT_TRUE(plat::EncodeOggVorbis(pcm.data(), frames, channels, rate, 0.3f, ogg, 77));

    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole stream goes in at once, so the loop below never needs to refill. It stops as soon
    // as no further page can be cut cleanly from the buffer.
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
            // Seven bytes of signature and four of version put the channel count at 11 and the
            // rate at 12 to 15, lowest byte first. The rate 22050 is 0x5622, stored as 0x22, 0x56,
            // 0, 0.
            EXPECT_EQ(page.body[11], channels);
            uint32_t r = page.body[12] | page.body[13] << 8 | page.body[14] << 16 | uint32_t(page.body[15]) << 24;
            EXPECT_EQ(r, static_cast<uint32_t>(rate));
            EXPECT_TRUE(ogg_page_bos(&page));
        }
        EXPECT_EQ(ogg_page_serialno(&page), 77);
        // A page on which no packet ends has the position -1 and is passed over, so the last real
        // position remains.
        if (ogg_page_granulepos(&page) >= 0) lastGranule = ogg_page_granulepos(&page);
        sawEnd = sawEnd || ogg_page_eos(&page);
    }
    ogg_sync_clear(&sync);
    EXPECT_GE(pages, 3);   // two header pages, then audio
    EXPECT_TRUE(sawEnd);
    EXPECT_EQ(lastGranule, static_cast<ogg_int64_t>(frames)) << "the last page ends at the last frame";
}

TEST(OggVorbis, TheEncoderRefusesWhatAStreamCannotHold) {
    // Room for 300 frames of 256 channels, so the case with too many channels does not also lack
    // samples.
    const std::vector<int16_t> pcm(256 * 300);
    struct Case {
        const char* what;
        int channels, rate;
        const int16_t* frames;
    } cases[] = {
        {"no channel", 0, 44100, pcm.data()},
        {"more channels than a byte counts", plat::kMaxVorbisChannels + 1, 44100, pcm.data()},
        {"no rate", 2, 0, pcm.data()},
        {"frames counted but none given", 2, 44100, nullptr},
    };
    for (const Case& c : cases) {
        // Starts with leftover bytes, because a refused call must empty the output as well as
        // return false.
        std::vector<uint8_t> ogg{1, 2, 3};
        EXPECT_FALSE(plat::EncodeOggVorbis(c.frames, 300, c.channels, c.rate, 0.3f, ogg)) << c.what;
        EXPECT_TRUE(ogg.empty()) << c.what;
    }
}

TEST(OggVorbis, DecodedSamplesBecome16BitPcm) {
    struct Case {
        float in;
        int16_t out;
    } cases[] = {
        {1.0f, 32767},   {1.5f, 32767},    {-1.0f, -32767}, {-1.5f, -32767},
        {0.99999f, 32766}, {0.0f, 0},      {-0.5f, -16383}, {0.5f, 16383},
        {std::numeric_limits<float>::quiet_NaN(), 0},       {std::numeric_limits<float>::infinity(), 32767},
    };
    // The expected values scale by 32767, cut toward zero and clamp at both ends: 0.5 gives
    // 16383.5 and so 16383, and -1.5 gives -32767, not -32768. A value that is not a number
    // becomes silence.
    for (const Case& c : cases) EXPECT_EQ(plat::VorbisSampleToPcm(c.in), c.out) << c.in;
}

// Encode, decode, compare: every frame comes back, each channel in its own
// place and close to its own tone.
TEST(OggVorbis, MusicOfAnyChannelCountComesBackChannelByChannel) {
    struct Case {
        int channels, rate;
        size_t frames;
        int piece;      // bytes the reader hands out at a time
        unsigned ask;   // frames asked of each decoder read
    } cases[] = {
        {1, 22050, 12000, plat::OggVorbisDecoder::kBlockBytes, 1000},
        {2, 44100, 9001, 333, 257},
        {3, 44100, 9000, plat::OggVorbisDecoder::kBlockBytes, 700},
        {4, 22050, 7000, 1000, 64},
        {5, 48000, 8000, plat::OggVorbisDecoder::kBlockBytes, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate << " Hz");
        const std::vector<int16_t> original = Tones(c.frames, c.channels, c.rate);
        MemoryStream stream;
        ASSERT_TRUE(plat::EncodeOggVorbis(original.data(), c.frames, c.channels, c.rate, 0.4f, stream.bytes));
        // Set before Open, which already reads the headers through this limit; with 333 bytes at a
        // time they arrive in several pieces.
        stream.piece = c.piece;

        plat::OggVorbisDecoder& d = stream.decoder;
        ASSERT_TRUE(d.Open());
        EXPECT_EQ(d.Channels(), c.channels);
        EXPECT_EQ(d.Rate(), c.rate);
        std::vector<int16_t> decoded, block(size_t(c.ask) * c.channels);
        while (!d.AtEnd()) {
            const unsigned got = d.ReadFrames(block.data(), c.ask);
            ASSERT_LE(got, c.ask);
            // A read may return fewer frames than asked, so only the part of the block that was
            // filled is kept.
            decoded.insert(decoded.end(), block.begin(), block.begin() + got * c.channels);
        }
        // Stops the test on a wrong length, since the comparison below indexes both lists by the
        // original's frame count.
        ASSERT_EQ(decoded.size(), original.size()) << "every encoded frame, no more";
        EXPECT_EQ(d.ReadFrames(block.data(), c.ask), 0u);

        // Mean distance of decoded channel `got` from original channel `want`,
        // away from the stream's ends.
        auto distance = [&](int got, int want) {
            double sum = 0;
            // Leaves out 1000 frames at each end, so a case needs well over 2000; the shortest,
            // with 7000, still compares 5000.
            const size_t from = 1000, to = c.frames - 1000;
            for (size_t i = from; i < to; ++i)
                sum += std::abs(decoded[i * c.channels + got] - original[i * c.channels + want]);
            return sum / double(to - from);
        };
        for (int ch = 0; ch < c.channels; ++ch) {
            // The coding is lossy, so samples are only close on average.
            EXPECT_LT(distance(ch, ch), 400.0) << "channel " << ch;
            if (ch + 1 < c.channels) {
                // Being far from the next channel's tone rules out swapped or mixed channels,
                // which a check for closeness alone could miss if the tones were alike.
                EXPECT_GT(distance(ch, ch + 1), 2000.0) << "channel " << ch << " stays apart";
            }
        }
        d.Close();
        EXPECT_FALSE(d.IsOpen());
        EXPECT_EQ(d.Channels(), 0);
    }
}

TEST(OggVorbis, TheDecoderWaitsForMoreAfterItsReaderRanDry) {
    const size_t frames = 40000;
    const std::vector<int16_t> original = Tones(frames, 2, 44100);
    MemoryStream whole;
    ASSERT_TRUE(plat::EncodeOggVorbis(original.data(), frames, 2, 44100, 0.4f, whole.bytes));
    MemoryStream cut;
    cut.bytes = whole.bytes;
    // The cut stream is a true prefix of the whole one, which lets the missing part be supplied
    // later.
    cut.bytes.resize(whole.bytes.size() * 2 / 3);   // past the headers; the rest arrives later
    ASSERT_TRUE(cut.decoder.Open());

    std::vector<int16_t> decoded(frames * 2);
    const unsigned first = cut.decoder.ReadFrames(decoded.data(), frames);
    EXPECT_TRUE(cut.decoder.AtEnd());
    EXPECT_LT(first, frames);
    // Running dry sticks: until Resume is called, a further read delivers nothing.
    EXPECT_EQ(cut.decoder.ReadFrames(decoded.data(), frames), 0u) << "nothing more until told";

    // Only the bytes are replaced. The stream's at stays, so the next read goes on with the very
    // byte where the cut one stopped.
    cut.bytes = whole.bytes;
    cut.decoder.Resume();
    EXPECT_FALSE(cut.decoder.AtEnd());
    const unsigned rest = cut.decoder.ReadFrames(decoded.data() + first * 2, frames);
    // The two parts add up to the full length, so no frame was lost or repeated at the break, even
    // where it fell inside a page.
    EXPECT_EQ(first + rest, frames);
}

} // namespace
