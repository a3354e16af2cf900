// The little-endian reader and writer: byte order, sign, float bit patterns,
// and a reader that never reads past its end.
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Bytes, WrittenValuesHaveTheirLittleEndianBytes) {
    struct Case {
        const char* what;
        void (*write)(plat::ByteWriter&);
        Bytes bytes;
    } cases[] = {
        {"u8", [](plat::ByteWriter& w) { w.WriteU8(0xAB); }, {0xAB}},
        {"u16", [](plat::ByteWriter& w) { w.WriteU16(0x1234); }, {0x34, 0x12}},
        {"i16 -2", [](plat::ByteWriter& w) { w.WriteI16(-2); }, {0xFE, 0xFF}},
        {"u32", [](plat::ByteWriter& w) { w.WriteU32(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
        {"i32 -1", [](plat::ByteWriter& w) { w.WriteI32(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"i32 min", [](plat::ByteWriter& w) { w.WriteI32(std::numeric_limits<int32_t>::min()); }, {0, 0, 0, 0x80}},
        {"u64", [](plat::ByteWriter& w) { w.WriteU64(0x0102030405060708ull); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"f32 1.0", [](plat::ByteWriter& w) { w.WriteF32(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"f32 -0.0", [](plat::ByteWriter& w) { w.WriteF32(-0.0f); }, {0x00, 0x00, 0x00, 0x80}},
        {"f32 -2.5", [](plat::ByteWriter& w) { w.WriteF32(-2.5f); }, {0x00, 0x00, 0x20, 0xC0}},
        {"bool", [](plat::ByteWriter& w) { w.WriteBool(true), w.WriteBool(false); }, {1, 0}},
        {"text", [](plat::ByteWriter& w) { w.WriteText("DDS "); }, {'D', 'D', 'S', ' '}},
        {"zeros", [](plat::ByteWriter& w) { w.WriteZeros(3); }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bytes out = {0xEE};   // a vector writer appends after what is there
        plat::ByteWriter w(out);
        c.write(w);
        EXPECT_TRUE(w.Ok()) << c.what;
        Bytes expected = {0xEE};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out, expected) << c.what;
    }
}

TEST(Bytes, ReadValuesComeBackWithTheirSignAndBits) {
    Bytes bytes;
    plat::ByteWriter w(bytes);
    w.WriteU8(200);
    w.WriteI16(-300);
    w.WriteU16(65535);
    w.WriteI32(-123456789);
    w.WriteU32(0xFFFFFFFEu);
    w.WriteU64(0x8000000000000001ull);
    w.WriteF32(3.5f);
    w.WriteF32(std::numeric_limits<float>::infinity());
    w.WriteU32(0x7FC00001u);   // a NaN with a payload: its bits must survive
    w.WriteF32(std::numeric_limits<float>::denorm_min());
    w.WriteU8(7);              // any non-zero byte is true

    plat::ByteReader r(bytes);
    EXPECT_EQ(r.ReadU8(), 200);
    EXPECT_EQ(r.ReadI16(), -300);
    EXPECT_EQ(r.ReadU16(), 65535);
    EXPECT_EQ(r.ReadI32(), -123456789);
    EXPECT_EQ(r.ReadU32(), 0xFFFFFFFEu);
    EXPECT_EQ(r.ReadU64(), 0x8000000000000001ull);
    EXPECT_EQ(r.ReadF32(), 3.5f);
    EXPECT_EQ(r.ReadF32(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(std::bit_cast<uint32_t>(r.ReadF32()), 0x7FC00001u);
    EXPECT_EQ(r.ReadF32(), std::numeric_limits<float>::denorm_min());
    EXPECT_TRUE(r.ReadBool());
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(Bytes, AReaderNeverReadsPastItsEndAndItsFailureSticks) {
    struct Case {
        const char* what;
        size_t size;                       // bytes given to the reader
        bool (*read)(plat::ByteReader&);   // true when the read gave what a full buffer holds
    } cases[] = {
        {"u16 of one byte", 1, [](plat::ByteReader& r) { return r.ReadU16() == 0x0201; }},
        {"u32 of three bytes", 3, [](plat::ByteReader& r) { return r.ReadU32() == 0x04030201u; }},
        {"f32 of nothing", 0, [](plat::ByteReader& r) { return r.ReadF32() != 0.0f; }},
        {"u64 of seven", 7, [](plat::ByteReader& r) { return r.ReadU64() != 0; }},
        {"bytes of four from three", 3, [](plat::ByteReader& r) {
             uint8_t out[4] = {9, 9, 9, 9};
             bool got = r.ReadBytes(out, 4);
             EXPECT_EQ(out[0], 9) << "a short read copied something";
             return got;
         }},
        {"take", 3, [](plat::ByteReader& r) { return r.Take(4).size() == 4; }},
        {"skip", 2, [](plat::ByteReader& r) { return r.Skip(3); }},
        {"a huge count", 8, [](plat::ByteReader& r) { return r.Skip(SIZE_MAX); }},
        {"seek past the end", 4, [](plat::ByteReader& r) { return r.Seek(5); }},
    };
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        plat::ByteReader r(data, c.size);
        EXPECT_FALSE(c.read(r)) << c.what;
        EXPECT_FALSE(r.Ok()) << c.what;
        EXPECT_EQ(r.Position(), 0u) << c.what;
        // Once failed, even a read that would fit gives nothing.
        if (c.size > 0) {
            EXPECT_EQ(r.ReadU8(), 0) << c.what;
        }
        EXPECT_FALSE(r.Ok()) << c.what;
    }

    // Reading to the very end is no failure; one byte more is.
    plat::ByteReader r(data, 4);
    EXPECT_EQ(r.ReadU32(), 0x04030201u);
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.Seek(4));
    EXPECT_TRUE(r.ReadBytes(nullptr, 0));
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.ReadU8(), 0);
    EXPECT_FALSE(r.Ok());

    plat::ByteReader empty(nullptr, 16);   // no data: nothing to read whatever the size says
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_TRUE(empty.Skip(0));
    EXPECT_EQ(empty.ReadU8(), 0);
    EXPECT_FALSE(empty.Ok());
}

TEST(Bytes, AFixedBufferWriterStopsAtItsEnd) {
    uint8_t buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), uint8_t(0xCC));
    plat::ByteWriter w(buffer, 5);
    w.WriteU32(0x11223344);
    EXPECT_TRUE(w.Ok());
    w.WriteU16(0x5566);   // one byte short: nothing of it is written
    EXPECT_FALSE(w.Ok());
    w.WriteU8(0x77);      // would fit, but the failure sticks
    EXPECT_EQ(w.Size(), 4u);
    const uint8_t expected[6] = {0x44, 0x33, 0x22, 0x11, 0xCC, 0xCC};
    EXPECT_TRUE(std::equal(std::begin(buffer), std::end(buffer), expected));
}

TEST(Bytes, FixedTextFieldsAndPadding) {
    struct Case {
        const char* text;
        Bytes field;          // a 4-byte field
        const char* readBack;
    } cases[] = {
        {"ab", {'a', 'b', 0, 0}, "ab"},
        {"abc", {'a', 'b', 'c', 0}, "abc"},
        {"abcdef", {'a', 'b', 'c', 0}, "abc"},   // cut to leave the terminator
        {"", {0, 0, 0, 0}, ""},
        {nullptr, {0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        Bytes out;
        plat::ByteWriter w(out);
        w.WriteU8(9);
        w.WriteFixedText(c.text, 4);
        w.PadTo(8);
        Bytes expected = {9};
        expected.insert(expected.end(), c.field.begin(), c.field.end());
        expected.insert(expected.end(), 3, 0);
        EXPECT_EQ(out, expected) << (c.text ? c.text : "null");

        plat::ByteReader r(out);
        r.Seek(1);
        char text[4] = {'x', 'x', 'x', 'x'};
        r.ReadFixedText(text, 4);
        EXPECT_STREQ(text, c.readBack);
        EXPECT_EQ(r.Position(), 5u);
    }

    // A field whose last byte is not zero still reads as a terminated text.
    const uint8_t full[4] = {'w', 'x', 'y', 'z'};
    plat::ByteReader r(full, 4);
    char text[4];
    r.ReadFixedText(text, 4);
    EXPECT_STREQ(text, "wxy");
    r.ReadFixedText(text, 4);   // past the end: an empty text
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(r.Ok());

    Bytes out(6);
    plat::ByteWriter w(out);
    w.PadTo(4);   // already past it
    EXPECT_FALSE(w.Ok());
}

TEST(Bytes, PatchFillsInASizeWrittenEarlier) {
    Bytes out;
    plat::ByteWriter w(out);
    w.WriteText("RIFF");
    w.WriteU32(0);
    w.WriteText("WAVE");
    w.PatchU32(4, uint32_t(out.size() - 8));
    EXPECT_TRUE(w.Ok());
    EXPECT_EQ(out, (Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}));
    w.PatchU32(9, 1);   // only three bytes there
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(out.size(), 12u);

    uint8_t fixed[8] = {};
    plat::ByteWriter f(fixed, sizeof fixed);
    f.WriteU32(0);
    f.PatchU32(1, 7);   // reaches past what was written
    EXPECT_FALSE(f.Ok());
}

} // namespace
