// Reading wave files by their chunks (hostile sizes included), and the
// per-channel form with its writer.
#include "audio/WaveFile.h"
#include "tests/audio/AudioTestSupport.h"

#include <cstdint>
#include <limits>

namespace {

using namespace audiotest;

// Builds wave images in memory, writes them into a test tree and loads them with CWaveFile,
// comparing the result, the fields and the console lines. Riff joins Chunks whose stated size may
// differ from their real one, and Format and FormatWith supply good and bad format bodies. Later
// tests follow the samples on: loading fills m_Data, SplitChannels moves it into one 32-bit array
// per channel, and Normalize and SaveWaveToFile work on those arrays.
constexpr uint32_t kTrueSize = std::numeric_limits<uint32_t>::max();   // "use the body's own size"

// The tag must have at least four characters, since Riff copies exactly four. The claimed size is
// kept apart from the body so that a header can lie about it; the one claim that cannot be written
// is 0xFFFFFFFF, which stands for the true size.
struct Chunk {
    const char* tag;
    std::vector<uint8_t> body;
    uint32_t claimedSize = kTrueSize;
};

// Lowest byte first, as RIFF stores its numbers: 22050 (0x5622) becomes 22 56 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The RIFF size field stays 0, and the good cases still load, so the loader must not depend on it.
std::vector<uint8_t> Riff(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        out.insert(out.end(), c.tag, c.tag + 4);
        Put32(out, c.claimedSize == kTrueSize ? static_cast<uint32_t>(c.body.size()) : c.claimedSize);
        out.insert(out.end(), c.body.begin(), c.body.end());
        // Chunks start on even offsets. The pad byte follows the real body length and is not
        // counted in the size: a 3-byte LIST states 3 and takes up 4.
        if (c.body.size() & 1) out.push_back(0);
    }
    return out;
}

// A "fmt " body: PCM mono 22050 Hz 16-bit, padded with `extra` bytes.
std::vector<uint8_t> Format(size_t extra = 0, size_t cutTo = 16) {
    // In order: format tag 1, 1 channel, 22050 samples and 44100 bytes a second, 2 bytes a frame,
    // 16 bits.
    std::vector<uint8_t> f = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
    // Cut first, then extended: Format(0, 14) loses the bits per sample, while Format(2) keeps all
    // 16 bytes and adds two of 0xEE.
    f.resize(cutTo);
    f.insert(f.end(), extra, 0xEE);
    return f;
}

// Format() with the field at the byte offset set to the value (bytes of the
// field's width, little-endian: 2, or 4 for the rates).
std::vector<uint8_t> FormatWith(size_t at, uint32_t value, int width = 2) {
    // Offsets in use: 0 format tag, 2 channels, 4 samples per second (4 bytes wide), 12 block
    // align, 14 bits per sample. The other fields stay valid, so a refusal points at the changed
    // one.
    std::vector<uint8_t> f = Format();
    for (int i = 0; i < width; ++i) f[at + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
    return f;
}

// Three 16-bit mono samples, an even number of bytes, so no padding follows them.
const std::vector<uint8_t> kSamples = {1, 2, 3, 4, 5, 6};

// The console lines printed after the marker.
std::vector<std::string> LinesSince(const std::string& marker) {
    // Nothing is collected before the marker, so the result is empty if the marker is absent. When
    // the marker comes up again the list restarts, and the last one counts.
    std::vector<std::string> lines;
    bool after = false;
    for (int i = 0; i < Console::kLines; ++i) {
        std::string line = Console.GetLine(i);
        if (after) lines.push_back(line);
        if (line == marker) {
            after = true;
            lines.clear();
        }
    }
    return lines;
}

// Whether a line starts with the prefix; a long line goes on over the screen
// lines after it, so the text from each line's start on is compared.
bool Contains(const std::vector<std::string>& lines, std::string_view prefix) {
    // Joining the screen lines lets a message that was broken across several of them match in one
    // piece. start is the sum of the lengths before it and so never passes the end of joined,
    // which compare requires.
    std::string joined;
    for (const std::string& l : lines) joined += l;
    size_t start = 0;
    for (const std::string& l : lines) {
        if (joined.compare(start, prefix.size(), prefix) == 0) return true;
        start += l.size();
    }
    return false;
}

// Each row is one file image with the result, the sample bytes and the console lines it must give.
// A row without lines must load in silence.
TEST(WaveFile, ChunkWalk) {
    AudioTree tree;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool ok;
        std::vector<uint8_t> data;
        std::vector<const char*> lines;   // line starts expected on the console
    };
    // An oversized data chunk is cut to what the file holds and still loads: a claim of 100000
    // gives the 6 bytes present. A claim of -8 is read as unsigned, 4294967288, so it cannot step
    // the walk backwards; on a JUNK chunk it ends the walk, and the data after it is not found. A
    // cut format chunk is refused, since its fields are incomplete. Block align must agree with
    // the other fields: 1 channel x 16 bits / 8 = 2, so 9 is out.
    const Case cases[] = {
        {"plain", Riff({{"fmt ", Format()}, {"data", kSamples}}), true, kSamples, {}},
        {"data before fmt", Riff({{"data", kSamples}, {"fmt ", Format()}}), true, kSamples, {}},
        {"odd chunk padded before data", Riff({{"fmt ", Format()}, {"LIST", {9, 9, 9}}, {"data", kSamples}}), true,
         kSamples, {}},
        {"18-byte fmt", Riff({{"fmt ", Format(2)}, {"data", kSamples}}), true, kSamples, {}},
        {"40-byte fmt", Riff({{"fmt ", Format(24)}, {"data", kSamples}}), true, kSamples, {}},
        {"a later data chunk replaces", Riff({{"fmt ", Format()}, {"data", {7, 7}}, {"data", kSamples}}), true,
         kSamples, {}},
        {"no data", Riff({{"fmt ", Format()}, {"LIST", {1, 2}}}), false, {}, {"ERR #3: data chunk wrong"}},
        {"neither", Riff({{"LIST", {1, 2}}}), false, {}, {"ERR #2: format chunk wrong", "ERR #3: data chunk wrong"}},
        {"shorter than its header", {'R', 'I', 'F', 'F', 0}, false, {}, {"ERR #2", "ERR #3"}},
        // Hostile sizes.
        {"fmt shorter than 16 bytes", Riff({{"fmt ", Format(0, 14)}, {"data", kSamples}}), false, {},
         {"Wave format chunk of 14 bytes is too short", "ERR #2: format chunk wrong"}},
        {"data claims more than the file has", Riff({{"fmt ", Format()}, {"data", kSamples, 100000}}), true, kSamples,
         {"Wave chunk \"data\" claims 100000 bytes, the file has 6"}},
        {"data size of -8", Riff({{"fmt ", Format()}, {"data", kSamples, 0xFFFFFFF8u}}), true, kSamples,
         {"Wave chunk \"data\" claims 4294967288 bytes"}},
        {"a chunk of -8 before data ends the walk", Riff({{"fmt ", Format()}, {"JUNK", {}, 0xFFFFFFF8u}, {"data", kSamples}}),
         false, {}, {"Wave chunk \"JUNK\" claims", "ERR #3: data chunk wrong"}},
        {"fmt cut by the end of the file", Riff({{"data", kSamples}, {"fmt ", Format(0, 10), 16}}), false, {},
         {"Wave chunk \"fmt \" claims 16 bytes, the file has 10", "ERR #2: format chunk wrong"}},

        // A format no sample could be read by.
        {"no channels", Riff({{"fmt ", FormatWith(2, 0)}, {"data", kSamples}}), false, {},
         {"ERROR in CWaveFile::LoadWaveFromFile: Sounds\\T.wav, format chunk: channels 0 is not within 1 .. 10;"}},
        {"65535 channels", Riff({{"fmt ", FormatWith(2, 0xFFFF)}, {"data", kSamples}}), false, {},
         {"ERROR in CWaveFile::LoadWaveFromFile: Sounds\\T.wav, format chunk: channels 65535 is not within"}},
        {"a rate of 4.29e9", Riff({{"fmt ", FormatWith(4, 0xFFFFFFFFu, 4)}, {"data", kSamples}}), false, {},
         {"ERROR in CWaveFile::LoadWaveFromFile: Sounds\\T.wav, format chunk: samples per second 4.29497e+09 is "}},
        {"a rate of 0", Riff({{"fmt ", FormatWith(4, 0, 4)}, {"data", kSamples}}), false, {},
         {"ERROR in CWaveFile::LoadWaveFromFile: Sounds\\T.wav, format chunk: samples per second 0 is not within"}},
        {"0 bits", Riff({{"fmt ", FormatWith(14, 0)}, {"data", kSamples}}), false, {},
         {"ERROR in CWaveFile::LoadWaveFromFile: Sounds\\T.wav, format chunk: bits per sample 0 is not within 1 ."}},
        {"a frame of 9 bytes", Riff({{"fmt ", FormatWith(12, 9)}, {"data", kSamples}}), false, {},
         {"ERROR in CWaveFile::LoadWaveFromFile: Sounds\\T.wav, format chunk: block align 9 is not within 2 .. 2"}},
        {"a compressed format", Riff({{"fmt ", FormatWith(0, 2)}, {"data", kSamples}}), false, {},
         {"ERROR in CWaveFile::LoadWaveFromFile: Sounds\\T.wav, format chunk: format tag 2 is not within 1 .. 1"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new number for each case keeps the messages of earlier rows, still on the console, out
        // of this row's lines.
        const std::string marker = "--- case " + std::to_string(n++);
        Console.Print(marker.c_str());
        tree.WriteBytes("sounds/t.wav", c.file);
        CWaveFile wave;
        // The file was written as "sounds/t.wav"; the loader has to find it despite the other case
        // and the backslash.
        EXPECT_EQ(wave.LoadWaveFromFile("Sounds\\T.wav"), c.ok);
        EXPECT_EQ(wave.m_Data, c.data);
        std::vector<std::string> lines = LinesSince(marker);
        for (const char* expected : c.lines) EXPECT_TRUE(Contains(lines, expected)) << expected;
        // lines.front() is evaluated only when the check fails, and then there is at least one
        // line.
        if (c.lines.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        // The good rows share the same first 16 format bytes, so one set of values fits them all.
        // extraSize is 0 even for the 18-byte and 40-byte forms, whose added bytes are 0xEE.
        if (c.ok) {
            EXPECT_EQ(wave.m_Format.formatTag, 1);
            EXPECT_EQ(wave.m_Format.channels, 1);
            EXPECT_EQ(wave.m_Format.samplesPerSec, 22050u);
            EXPECT_EQ(wave.m_Format.avgBytesPerSec, 44100u);
            EXPECT_EQ(wave.m_Format.blockAlign, 2);
            EXPECT_EQ(wave.m_Format.bitsPerSample, 16);
            EXPECT_EQ(wave.m_Format.extraSize, 0);
            EXPECT_STREQ(wave.m_szName, "Sounds\\T.wav");
        } else {
            // A failed load leaves the object empty, even where the format chunk itself was good,
            // as in the row without data.
            EXPECT_EQ(wave.m_Format.channels, 0);
            EXPECT_STREQ(wave.m_szName, "");
        }
    }
}

// A missing file, a path that climbs out of the tree and a null name all end in the same message,
// so callers have one failure to handle.
TEST(WaveFile, MissingAndUnsafeFilesAreNoDiskFile) {
    AudioTree tree;
    // The cast gives the list a single element type; a bare nullptr beside the strings would not
    // compile.
    for (const char* name : {"sounds\\none.wav", "..\\..\\etc\\passwd", static_cast<const char*>(nullptr)}) {
        Console.Print("--- next");
        CWaveFile wave;
        EXPECT_FALSE(wave.LoadWaveFromFile(name));
        EXPECT_TRUE(Contains(LinesSince("--- next"), "ERR #1: There's no disk file!"));
    }
}

// Interleaved sample bytes of `bits`-bit samples given as 32-bit values.
std::vector<uint8_t> SampleBytes(int bits, const std::vector<int32_t>& values) {
    std::vector<uint8_t> out;
    const int bytes = bits / 8;
    for (int32_t v : values) {
        const uint32_t u = static_cast<uint32_t>(v);
        // 8-bit samples are unsigned with silence at 128: the minimum becomes 0, 0 becomes 128 and
        // 0x7F000000 becomes 255.
        if (bytes == 1) out.push_back(static_cast<uint8_t>((v >> 24) + 128));
        // Wider samples keep their top bytes, lowest first: at 16 bits i runs over 2 and 3, so
        // 0x12000000 gives 00 12.
        for (int i = 4 - bytes; bytes > 1 && i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    return out;
}

// Goes through the whole cycle for each size: split, save, load again, and compare with the
// starting bytes.
TEST(WaveFile, SplitAndSaveRoundTripEverySampleSize) {
    AudioTree tree;
    // Values that survive each size exactly: their low bits are zero.
    const std::vector<int32_t> values = {std::numeric_limits<int32_t>::min(), -0x40000000, 0, 0x12000000, 0x7F000000,
                                         0x01000000};
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        CWaveFile wave;
        wave.m_Format = plat::PcmFormat(2, 22050, bits);
        wave.m_Data = SampleBytes(bits, values);
        // Copied before the split, which empties m_Data.
        const std::vector<uint8_t> original = wave.m_Data;
        ASSERT_TRUE(wave.SplitChannels());
        EXPECT_TRUE(wave.m_Data.empty());
        ASSERT_EQ(wave.m_nSamplesPerChannel, 3);
        // Six interleaved values in two channels: the even positions go to channel 0 and the odd
        // ones to channel 1, three each.
        EXPECT_EQ(wave.m_Channels[0], (std::vector<int32_t>{values[0], values[2], values[4]}));
        EXPECT_EQ(wave.m_Channels[1], (std::vector<int32_t>{values[1], values[3], values[5]}));

        // m_Data is empty at this point, so the writer has to rebuild the interleaved bytes from
        // the channel arrays.
        ASSERT_TRUE(wave.SaveWaveToFile("W.wav"));
        // The writer's file is the standard 44-byte header and the samples.
        const std::string written = tree.Read("W.wav");
        const std::vector<uint8_t> expected = plat::MakeWaveFile(wave.m_Format, original.data(), original.size());
        EXPECT_EQ(written, std::string(expected.begin(), expected.end()));
        CWaveFile back;
        ASSERT_TRUE(back.LoadWaveFromFile("w.WAV"));
        EXPECT_EQ(back.m_Data, original);
    }
}

// Three 8-bit mono samples make an odd data chunk, and include the lowest value, silence and the
// highest value.
TEST(WaveFile, OddDataIsPaddedAndEightBitSilenceSurvives) {
    AudioTree tree;
    CWaveFile wave;
    wave.m_Format = plat::PcmFormat(1, 11025, 8);
    wave.m_Data = {0, 128, 255};
    ASSERT_TRUE(wave.SplitChannels());
    EXPECT_EQ(wave.m_Channels[0], (std::vector<int32_t>{std::numeric_limits<int32_t>::min(), 0, 127 << 24}));
    ASSERT_TRUE(wave.SaveWaveToFile("odd.wav"));
    const std::string written = tree.Read("odd.wav");
    ASSERT_EQ(written.size(), 44u + 4u);
    // The length is given because the text holds zero bytes; without it the string would end
    // before the first one.
    EXPECT_EQ(written.substr(44), std::string("\x00\x80\xFF\x00", 4));
    // The RIFF size counts what follows its own field: 36 header bytes, 3 samples and the pad byte
    // make 40. It is below 256, so the lowest byte is enough.
    EXPECT_EQ(static_cast<uint8_t>(written[4]), 36 + 3 + 1);
}

// Each row breaks one condition. For example, 22 bytes make two whole frames of 11 channels, so
// the channel count alone is at fault.
TEST(WaveFile, SplitRefusesWhatItCannotHold) {
    struct Case {
        int channels, bits;
        std::vector<uint8_t> data;
    } cases[] = {
        {1, 16, {}},            // no sample bytes
        {0, 16, {1, 2, 3, 4}},  // no channels
        {11, 8, std::vector<uint8_t>(22, 0)},   // more channels than arrays
        {1, 0, {1, 2}},
        {1, 40, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        CWaveFile wave;
        // The fields are set directly, so each row reaches SplitChannels with its values unchanged
        // and without the checks made on loading.
        wave.m_Format.channels = static_cast<uint16_t>(c.channels);
        wave.m_Format.bitsPerSample = static_cast<uint16_t>(c.bits);
        wave.m_Data = c.data;
        EXPECT_FALSE(wave.SplitChannels()) << c.channels << " channels, " << c.bits << " bits";
    }
}

// One factor serves both channels, which keeps their balance. The peak is 2097152 (1 << 21), so
// the factor is 2147483647 / 2097152, just under 1024. Results are cut toward zero: 1 << 20
// becomes 1073741823 and 3 becomes 3071, not 3072.
TEST(WaveFile, NormalizeScalesThePeakToFullRange) {
    CWaveFile wave;
    wave.m_Format = plat::PcmFormat(2, 22050, 16);
    // Set by hand along with the arrays, because no split has run here to fill them.
    wave.m_nSamplesPerChannel = 2;
    wave.m_Channels[0] = {1 << 20, 0};
    wave.m_Channels[1] = {-(1 << 21), 3};
    wave.Normalize();
    EXPECT_EQ(wave.m_Channels[0], (std::vector<int32_t>{1073741823, 0}));
    EXPECT_EQ(wave.m_Channels[1], (std::vector<int32_t>{-2147483647, 3071}));

    // With silence the peak is 0, and there is no factor to divide out; the samples must stay 0.
    wave.m_Channels[0] = {0, 0};
    wave.m_Channels[1] = {0, 0};
    wave.Normalize();
    EXPECT_EQ(wave.m_Channels[1], (std::vector<int32_t>{0, 0}));
}

} // namespace
