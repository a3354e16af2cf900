// Golden bytes of every save-stream encoding, and reads that fail cleanly.
#include "base/SaveStream.h"
#include "base/ERotation.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using test::StreamBytes;
using test::StreamWith;

// Taking ints lets callers list 0xFE or 'a' without a narrowing error. Appending one char at a
// time keeps zero bytes, at which a plain C string literal would be cut short.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += char(v);
    return s;
}

// Three packed floats, 12 bytes on the stream, which the vector templates accept as their type.
struct Vec {
    float x = 0, y = 0, z = 0;
};

TEST(SaveStream, GoldenBytes) {
    FILE* f = std::tmpfile();
    const Vec v{1.0f, -2.0f, 0.5f};
    ASSERT_TRUE(WriteInt(f, -2));
    ASSERT_TRUE(WriteFloat(f, 1.0f));
    ASSERT_TRUE(WriteVector(f, &v));
    ASSERT_TRUE(WriteBool(f, true));
    ASSERT_TRUE(WriteBool(f, false));
    ASSERT_TRUE(WriteString(f, "abc"));
    ASSERT_TRUE(WriteString(f, ""));
    ASSERT_TRUE(WriteBytes(f, "\x01\x02", 2));
    // Numbers are stored low byte first, so -2, which is 0xFFFFFFFE, begins with FE. A string is a
    // four-byte count followed by its characters without a terminator, while raw bytes carry no
    // count. The whole is 4 + 4 + 12 + 2 + 7 + 4 + 2 = 35 bytes.
    EXPECT_EQ(StreamBytes(f), Bytes({0xFE, 0xFF, 0xFF, 0xFF,                   // int -2
                                     0x00, 0x00, 0x80, 0x3F,                   // float 1.0
                                     0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,
                                     0x01, 0x00,                               // bools
                                     0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c',    // "abc"
                                     0x00, 0x00, 0x00, 0x00,                   // ""
                                     0x01, 0x02}));
    std::fclose(f);
}

TEST(SaveStream, BoolOfTwoIsOneAndNullStringIsEmpty) {
    FILE* f = std::tmpfile();
    // The conversion to bool turns 2 into true before the call, so the stored byte is 1.
    WriteBool(f, bool(2));
    WriteString(f, nullptr);   // the empty-string encoding keeps the reader in step
    // The type must be spelled out because nullptr gives the template nothing to deduce it from.
    // Twelve zero bytes are written, as many as a real vector takes.
    WriteVector<Vec>(f, nullptr);
    WriteInt(f, 7);
    EXPECT_EQ(StreamBytes(f), Bytes({0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
    // A C stream opened for update needs a repositioning call between writing and reading, and the
    // reads have to begin at the first byte.
    std::rewind(f);
    bool b = false;
    // The starting values differ from the expected ones, so a read that returned true without
    // storing anything would be noticed.
    char text[8] = "x";
    Vec v{5, 5, 5};
    int32_t i = 0;
    EXPECT_TRUE(ReadBool(f, &b));
    EXPECT_TRUE(ReadString(f, text, sizeof text));
    EXPECT_TRUE(ReadVector(f, &v));
    EXPECT_TRUE(ReadInt(f, &i));
    EXPECT_TRUE(b);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(i, 7);
    std::fclose(f);
}

TEST(SaveStream, RoundTrip) {
    FILE* f = std::tmpfile();
    // Negative zero and a very large value show that the floats pass through bit for bit, not
    // through some rounded form.
    const Vec v{3.25f, -0.0f, 1e30f};
    WriteInt(f, INT32_MIN);
    WriteFloat(f, -1.5f);
    WriteVector(f, &v);
    WriteBool(f, false);
    WriteString(f, "\xB9\xE6 zorv");
    std::rewind(f);
    int32_t i = 0;
    float x = 0;
    Vec w;
    bool b = true;
    char s[32];
    // The && chain runs left to right, so the values are read in the order they were written, and
    // a failure stops the chain before a later read can start at the wrong place.
    ASSERT_TRUE(ReadInt(f, &i) && ReadFloat(f, &x) && ReadVector(f, &w) && ReadBool(f, &b) && ReadString(f, s, 32));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_EQ(x, -1.5f);
    // The bytes are compared because -0.0f == 0.0f holds, so a comparison of values would miss a
    // lost sign.
    EXPECT_EQ(std::memcmp(&w, &v, sizeof v), 0);
    EXPECT_FALSE(b);
    EXPECT_STREQ(s, "\xB9\xE6 zorv");
    std::fclose(f);
}

TEST(SaveStream, LongStringIsCutAndTheStreamStaysInStep) {
    FILE* f = std::tmpfile();
    WriteString(f, "abcdefghijklmnopqrst");   // 20 characters
    WriteInt(f, 99);
    std::rewind(f);
    char s[8];
    int32_t next = 0;
    // With room for 8, seven characters and the terminator are stored. The other 13 must still be
    // consumed, or the next read would take "hijk" as its integer instead of 99.
    EXPECT_TRUE(ReadString(f, s, sizeof s));
    EXPECT_STREQ(s, "abcdefg");
    EXPECT_TRUE(ReadInt(f, &next));
    EXPECT_EQ(next, 99);
    std::fclose(f);
}

TEST(SaveStream, ShortReadsLeaveTheValueAndFail) {
    test::AppTree tree;   // a refused string prints a console line
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"int", Bytes({1, 2, 3})}, {"empty", ""}};
    // Three bytes are one too few for an int or a float and nine too few for a vector; the empty
    // case has nothing to read at all.
    for (const Case& c : cases) {
        FILE* f = StreamWith(c.bytes);
        int32_t i = 42;
        float x = 4.5f;
        Vec v{1, 2, 3};
        EXPECT_FALSE(ReadInt(f, &i)) << c.what;
        // Each read has to start at the first byte again, since the failed one before it may have
        // used up the bytes.
        std::rewind(f);
        EXPECT_FALSE(ReadFloat(f, &x)) << c.what;
        std::rewind(f);
        EXPECT_FALSE(ReadVector(f, &v)) << c.what;
        std::fclose(f);
        EXPECT_EQ(i, 42);
        EXPECT_EQ(x, 4.5f);
        EXPECT_EQ(v.z, 3.0f);
    }
}

// A bool read at the end of the stream fails and gives true, whatever the
// value was; a null stream or output does nothing.
TEST(SaveStream, BoolAtTheEndOfTheStreamReadsTrue) {
    FILE* f = StreamWith(Bytes({0x00}));
    // The start value is the opposite of what the next read must give: true before the stored 0 is
    // read, then false before the read at the end turns it to true.
    bool b = true;
    EXPECT_TRUE(ReadBool(f, &b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(ReadBool(f, &b));
    EXPECT_TRUE(b);
    // Back to false, so that a call with a null stream, which must not touch the value, can be
    // told apart from the read at the end, which sets true.
    b = false;
    EXPECT_FALSE(ReadBool(nullptr, &b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(ReadBool(f, nullptr));
    std::fclose(f);
}

TEST(SaveStream, DamagedStringLengthsAreRefused) {
    test::AppTree tree;
    // The capacity is part of the case because the last one is refused for lack of room, not for
    // its data. It must not exceed the 16 bytes of the buffer below.
    struct Case {
        std::string bytes;
        int capacity;
    } cases[] = {
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 16},           // negative
        {Bytes({0xFF, 0xFF, 0xFF, 0x7F}), 16},           // absurd
        {Bytes({0x05, 0, 0, 0, 'a', 'b'}), 16},          // shorter than its length
        {Bytes({0x01, 0, 0, 0, 'a'}), 0},                // no room at all
    };
    for (const Case& c : cases) {
        FILE* f = StreamWith(c.bytes);
        char s[16] = "keep";
        EXPECT_FALSE(ReadString(f, s, c.capacity));
        EXPECT_STREQ(s, "keep");
        std::fclose(f);
    }
    // The four FF bytes read as a signed integer are -1, and the console line reports that number.
    EXPECT_NE(tree.Read("!console.txt").find("ReadString: bad text length in the stream: -1"), std::string::npos);
}

TEST(SaveStream, NullArgumentsDoNothing) {
    int32_t i = 0;
    EXPECT_FALSE(WriteInt(nullptr, 1));
    EXPECT_FALSE(WriteString(nullptr, "a"));
    EXPECT_FALSE(ReadInt(nullptr, &i));
    FILE* f = std::tmpfile();
    EXPECT_FALSE(ReadInt(f, nullptr));
    EXPECT_FALSE(ReadString(f, nullptr, 4));
    EXPECT_EQ(StreamBytes(f), "");
    std::fclose(f);
}

TEST(SaveStream, RotationKeepsItsBytesAndNullIsIdentity) {
    // Stands for an ERotation: 29 floats in the saved order.
    float raw[kSavedRotationFloats];
    // Steps of a quarter are exact in binary and give each float a different value, from -3.0 at
    // index 0 to 4.0 at index 28, so two swapped floats would show.
    for (int k = 0; k < kSavedRotationFloats; ++k) raw[k] = float(k) * 0.25f - 3.0f;
    // Indexes 4 to 19 hold the 4x4 matrix, so 19 is its last element; the formula alone would have
    // made it 1.75.
    raw[19] = 0.0f;   // a matrix whose last element is 0 survives as it is
    // The cast relies on ERotation holding just these floats, in this order and without gaps.
    const auto* rotation = reinterpret_cast<const ERotation*>(raw);
    FILE* f = std::tmpfile();
    ASSERT_TRUE(WriteRotation(f, rotation));
    ASSERT_TRUE(WriteRotation(f, nullptr));
    std::string bytes = StreamBytes(f);
    ASSERT_EQ(bytes.size(), 2u * kSavedRotationBytes);
    // Golden bytes of the first floats: -3.0, -2.75 little-endian.
    EXPECT_EQ(bytes.substr(0, 8), Bytes({0x00, 0x00, 0x40, 0xC0, 0x00, 0x00, 0x30, 0xC0}));
    // In order: four floats 0 0 0 1, the 16 of an identity matrix, then the three unit vectors
    // (0,0,1), (1,0,0) and (0,1,0).
    const float expectedIdentity[kSavedRotationFloats] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                                          0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + kSavedRotationBytes, expectedIdentity, kSavedRotationBytes), 0);

    std::rewind(f);
    float back[kSavedRotationFloats] = {};
    // Starts as all zeros, so the identity found in it later must have come from the stream.
    float second[kSavedRotationFloats] = {};
    ASSERT_TRUE(ReadRotation(f, reinterpret_cast<ERotation*>(back)));
    ASSERT_TRUE(ReadRotation(f, reinterpret_cast<ERotation*>(second)));
    EXPECT_EQ(std::memcmp(back, raw, kSavedRotationBytes), 0);
    EXPECT_EQ(std::memcmp(second, expectedIdentity, kSavedRotationBytes), 0);
    EXPECT_FALSE(ReadRotation(f, reinterpret_cast<ERotation*>(back)));   // at the end: unchanged
    EXPECT_EQ(std::memcmp(back, raw, kSavedRotationBytes), 0);
    EXPECT_FALSE(ReadRotation(f, nullptr));
    std::fclose(f);
}

// The stream's orientation is ERotation's own codec: the bytes ToBytes gives,
// and a NaN or an infinity anywhere in the 29 floats refused with the
// destination unchanged and the stream past the value.
TEST(SaveStream, RotationIsTheOrientationsCodecAndRefusesWhatIsNotANumber) {
    const ERotation turned(0.5f, -0.25f, 0.125f);
    uint8_t codec[ERotation::kBytes];
    turned.ToBytes(codec);
    FILE* f = std::tmpfile();
    ASSERT_TRUE(WriteRotation(f, &turned));
    EXPECT_EQ(StreamBytes(f), std::string(reinterpret_cast<const char*>(codec), sizeof codec));
    std::fclose(f);

    // As IEEE floats these are a NaN, minus infinity and plus infinity.
    const uint32_t notNumbers[] = {0x7FC00000u, 0xFF800000u, 0x7F800000u};
    // The offsets are those of floats 0, 3, 19 and 28: both ends of the leading four, the end of
    // the matrix and the end of the value. With three patterns each, that makes 12 cases.
    for (size_t at : {size_t(0), size_t(12), size_t(16 + 15 * 4), size_t(ERotation::kBytes - 4)})
        for (uint32_t bits : notNumbers) {
            uint8_t bytes[ERotation::kBytes];
            std::memcpy(bytes, codec, sizeof bytes);
            // Writes the pattern low byte first, as the stream stores floats: 0x7F800000 at offset
            // 12 puts 00 00 80 7F into bytes 12 to 15.
            for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(bits >> (8 * i));
            FILE* in = std::tmpfile();
            std::fwrite(bytes, 1, sizeof bytes, in);
            // A marker right behind the orientation. It reads back as 7 only if the refused read
            // consumed all 29 floats, even when the first one was bad.
            const int32_t after = 7;
            WriteInt(in, after);
            std::rewind(in);
            ERotation read(1.0f, 0.0f, 0.0f);
            const ERotation before = read;
            EXPECT_FALSE(ReadRotation(in, &read)) << at << " " << std::hex << bits;
            EXPECT_EQ(read, before) << at;
            int32_t next = 0;
            EXPECT_TRUE(ReadInt(in, &next));
            EXPECT_EQ(next, after) << "the stream stays in step";
            std::fclose(in);
        }
}

} // namespace
