// The music source and the music player's decoder: whole-frame reads, the
// stream length, rewinds, chained files and files that are not music.
#include "audio/MusicSource.h"
#include "audio/OggDecoder.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

using namespace audiotest;

// Everything the decoder gives, read `chunk` bytes at a time.
std::vector<int16_t> DecodeAll(COggDecoder& decoder, unsigned chunk) {
    // The extra element covers an odd chunk, whose half rounds down: 1001 bytes give a block of
    // 501 samples.
    std::vector<int16_t> all, block(chunk / 2 + 1);
    for (;;) {
        const int got = decoder.Read(block.data(), chunk);
        all.insert(all.end(), block.begin(), block.begin() + got / 2);
        // A read is short when one more frame would still have fitted. In stereo, a full read of
        // 1001 bytes gives 1000, and 1000 + 4 is over 1001, so the loop goes on; 996 would end it.
        // The chunk must hold at least one frame, or a read of 0 would not count as short and the
        // loop would not finish.
        if (static_cast<unsigned>(got) + 2u * decoder.GetChannels() <= chunk) break;   // short: the end
    }
    return all;
}

class OggDecoderTest : public testing::Test {
protected:
    // Opens a decoder on the bytes, written as a music file.
    COggDecoder& Open(const std::vector<uint8_t>& bytes) {
        tree.WriteBytes("m/t.ogg", bytes);
        EXPECT_EQ(source.Open("M\\T.ogg"), 0);
        decoder = std::make_unique<COggDecoder>(&source);
        return *decoder;
    }
    // Members are destroyed in reverse order, so the decoder goes before the source it was given,
    // and the source before the tree.
    AudioTree tree;
    CMusicSource source;
    std::unique_ptr<COggDecoder> decoder;
};

TEST_F(OggDecoderTest, ReadsWholeFramesAndTheWholeStream) {
    const size_t frames = 30001;
    COggDecoder& d = Open(OggImage(frames, 2, kRate));
    ASSERT_TRUE(d.IsInitialised());
    EXPECT_EQ(d.GetChannels(), 2);
    EXPECT_EQ(d.GetRate(), kRate);

    // The fill value marks samples Read has not touched. A stereo frame is 4 bytes, so 1023 bytes
    // hold 255 frames, or 510 samples, and index 510 must keep the mark.
    std::vector<int16_t> buffer(600, 0x5555);
    EXPECT_EQ(d.Read(buffer.data(), 1023), 1020) << "255 whole frames";
    EXPECT_EQ(buffer[510], 0x5555) << "nothing beyond them";
    EXPECT_EQ(d.Read(buffer.data(), 3), 0);

    const std::vector<int16_t> rest = DecodeAll(d, 1001);
    EXPECT_EQ(255 + rest.size() / 2, frames) << "every encoded frame, no more";
    EXPECT_TRUE(d.IsEnd());
    EXPECT_EQ(d.Read(buffer.data(), 400), 0);

    // The decoded tones follow the encoded ones closely.
    const std::vector<int16_t> original = Tones(frames, 2, kRate);
    double error = 0.0;
    // The first read took 510 samples, so rest[i] belongs to original[i + 510]. Vorbis is lossy,
    // hence a bound on the mean difference instead of equality.
    for (size_t i = 2000; i < 4000; ++i) error += std::abs(rest[i] - original[i + 510]);
    EXPECT_LT(error / 2000.0, 400.0);
}

TEST_F(OggDecoderTest, ResetPlaysTheSameMusicAgain) {
    COggDecoder& d = Open(OggImage(12000, 1, 22050));
    ASSERT_TRUE(d.IsInitialised());
    EXPECT_EQ(d.GetChannels(), 1);
    EXPECT_EQ(d.GetRate(), 22050);
    const std::vector<int16_t> first = DecodeAll(d, 4096);
    EXPECT_EQ(first.size(), 12000u);
    // Every rewind sets the decoder up anew; under LeakSanitizer a record
    // left behind at each one (the comment strings) fails the run.
    for (int pass = 0; pass < 5; ++pass) {
        ASSERT_TRUE(d.Reset());
        EXPECT_FALSE(d.IsEnd());
        // Another chunk size each pass shows that the music does not depend on how it is read. At
        // 2000 bytes the 24000 bytes divide evenly, so a read of 0 ends that pass.
        EXPECT_EQ(DecodeAll(d, 2000 + 2 * pass), first) << "pass " << pass;
    }
}

TEST_F(OggDecoderTest, AChainedFilePlaysOnlyItsFirstStream) {
    // Different serial numbers make these two separate logical streams; only the 5000 stereo
    // frames of the first may come out.
    std::vector<uint8_t> chained = OggImage(5000, 2, kRate, 11);
    const std::vector<uint8_t> second = OggImage(8000, 2, kRate, 22);
    chained.insert(chained.end(), second.begin(), second.end());
    COggDecoder& d = Open(chained);
    ASSERT_TRUE(d.IsInitialised());
    EXPECT_EQ(DecodeAll(d, 4000).size(), 5000u * 2);
}

TEST_F(OggDecoderTest, WhatIsNotVorbisIsNotInitialised) {
    // The cut cases are prefixes of this valid file. Its first 58 bytes are one page: 27 of
    // header, 1 of segment table and the 30-byte identification packet.
    const std::vector<uint8_t> music = OggImage(5000, 2, kRate);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"not Ogg at all", std::vector<uint8_t>(9000, 0x41)},
        {"the first page only", std::vector<uint8_t>(music.begin(), music.begin() + 58)},
        {"headers cut short", std::vector<uint8_t>(music.begin(), music.begin() + 300)},
        {"an empty file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.Close();
        COggDecoder& d = Open(c.bytes);
        EXPECT_FALSE(d.IsInitialised());   // what it had set up is released (LeakSanitizer)
        EXPECT_EQ(d.GetChannels(), 0);
        int16_t out[8];
        EXPECT_EQ(d.Read(out, sizeof out), 0);
    }
}

TEST_F(OggDecoderTest, MoreThanTwoChannelsDecode) {
    COggDecoder& d = Open(OggImage(4000, 3, kRate));
    ASSERT_TRUE(d.IsInitialised());
    EXPECT_EQ(d.GetChannels(), 3);
    // A frame is 6 bytes here, so 200 bytes leave 2 unused.
    EXPECT_EQ(d.Read(std::vector<int16_t>(100).data(), 200), 198) << "33 frames of 3 channels";
}

TEST(MusicSource, ReadsTellsAndSeeksWithinItsData) {
    AudioTree tree;
    tree.Write("m/ten.bin", "0123456789");
    CMusicSource source;
    EXPECT_EQ(source.Open(nullptr), -1);
    EXPECT_EQ(source.Open("m\\none.ogg"), -1);
    EXPECT_EQ(source.Open("m"), -1) << "a folder";
    ASSERT_EQ(source.Open("M\\TEN.BIN"), 0);
    EXPECT_EQ(source.Size(), 10);
    char out[16] = {};
    EXPECT_EQ(source.Read(out, 4), 4);
    EXPECT_FALSE(source.IsEnd());
    EXPECT_EQ(source.Tell(), 4);
    EXPECT_EQ(source.Read(nullptr, 4), 0);
    EXPECT_EQ(source.Read(out, 0), 0);
    EXPECT_EQ(source.Read(out, -3), 0);
    // The 2 does not act as fseek's usual end-of-file origin: offset 0 lands at the start, as the
    // full read after it shows.
    EXPECT_EQ(source.Seek(0, 2), 0);
    EXPECT_EQ(source.Read(out, 10), 10);
    EXPECT_TRUE(source.IsEnd());
    EXPECT_EQ(std::string(out, 10), "0123456789");
    EXPECT_EQ(source.Read(out, 10), 0);
    EXPECT_EQ(source.Seek(-5, 0), 0);
    // Seek clamps to 0..Size() and returns the position reached, so 15 becomes 10.
    EXPECT_EQ(source.Seek(15, 0), 10);
    EXPECT_EQ(source.Seek(7, 0), 7);
    EXPECT_EQ(source.Read(out, 100), 3);
    EXPECT_EQ(std::string(out, 3), "789");
    source.Close();
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.Read(out, 4), 0);
}

} // namespace
