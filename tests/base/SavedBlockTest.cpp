// Golden bytes of every saved value kind, reads that fail cleanly, and the
// block walk that checks everything before it stores anything.
#include "base/SavedBlock.h"
#include "base/ERotation.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The int list lets values above 127 be written plainly; each is narrowed to one byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

struct Vec {
    float x = 0, y = 0, z = 0;
};

// A record of every kind, its fields listed once for the writer and the reader.
struct Record {
    int32_t count = 0;
    float speed = 0;
    float weights[3] = {};
    bool on = false;
    // Holds seven characters and the terminator.
    char name[8] = "";
    ERotation turn;
    Vec where;
    uint8_t raw[2] = {};
};

// The order of these calls is the layout of the block, and one list serves both directions: R is a
// const Record when writing and a plain one when reading. The texts name the field in the fault
// messages. The last three bytes belong to no field. Adding or moving a field changes the size and
// the offsets that the tests below work out by hand.
template <class Walk, class R>
void Fields(Walk& walk, R& r) {
    walk.Int(r.count);
    walk.Float(r.speed, "the speed");
    walk.Floats(r.weights, 3);
    walk.Bool(r.on);
    walk.String(r.name, "the name");
    walk.Rotation(r.turn, "the turn");
    walk.Vector(r.where, "the place");
    walk.Bytes(r.raw, 2);
    walk.Zeros(3);
}

// A function template cannot be passed as an argument, but a generic lambda is an object whose
// call picks the walker and record types when it is used.
constexpr auto kFields = [](auto& walk, auto& r) { Fields(walk, r); };

// Also serves as a way to compare records: two that give the same bytes agree in all listed
// fields, down to the sign of a zero.
std::vector<uint8_t> Written(const Record& r) {
    std::vector<uint8_t> bytes;
    plat::ByteWriter out(bytes);
    WriteSavedBlock(out, r, kFields);
    return bytes;
}

TEST(SavedBlock, GoldenBytes) {
    std::vector<uint8_t> bytes;
    plat::ByteWriter out(bytes);
    // The walker is called directly here, without a field list, so each encoding is checked by
    // itself.
    SavedBlockWriter w{out};
    w.Int(-2);
    w.Float(1.0f);
    w.Vector(Vec{1.0f, -2.0f, 0.5f});
    w.Bool(true);
    w.Bool(bool(2));
    w.Bool(false);
    w.String("abc");
    w.String("");
    w.String(nullptr);   // the empty-string encoding keeps the reader in step
    w.Bytes("\x01\x02", 2);
    w.Zeros(2);
    // Strings carry a four-byte count, but raw bytes and zeros do not, so a reader must know their
    // number beforehand. The total is 4 + 4 + 12 + 3 + 7 + 4 + 4 + 2 + 2 = 42 bytes.
    EXPECT_EQ(bytes, Bytes({0xFE, 0xFF, 0xFF, 0xFF,                   // int -2
                            0x00, 0x00, 0x80, 0x3F,                   // float 1.0
                            0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,
                            0x01, 0x01, 0x00,                         // bools
                            0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c',    // "abc"
                            0x00, 0x00, 0x00, 0x00,                   // ""
                            0x00, 0x00, 0x00, 0x00,                   // null
                            0x01, 0x02, 0x00, 0x00}));
}

TEST(SavedBlock, RoundTripThroughTheFieldList) {
    Record r;
    r.count = INT32_MIN;
    r.speed = -1.5f;
    r.weights[2] = 1e30f;
    r.on = true;
    // Seven characters, two of them above 0x7F, fill the array exactly with the terminator.
    std::strcpy(r.name, "\xB9\xE6 zorv");
    r.turn = ERotation(0.5f, -0.25f, 0.125f);
    r.where = {3.25f, -0.0f, 7.0f};
    r.raw[1] = 9;
    const std::vector<uint8_t> bytes = Written(r);
    // In field order: count, speed, three weights, the bool, the name's length and its 7
    // characters, the turn, the place, the raw bytes and the zeros. The name takes its actual
    // length, not the 8 bytes of its array.
    ASSERT_EQ(bytes.size(), 4u + 4 + 12 + 1 + 4 + 7 + kSavedRotationBytes + 12 + 2 + 3);
    plat::ByteReader in(bytes);
    Record back;
    ASSERT_TRUE(ReadSavedBlock(in, back, kFields, "test"));
    // The three closing zeros must be consumed as well, or whatever followed the block would be
    // read from the wrong place.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(Written(back), bytes);
    EXPECT_STREQ(back.name, r.name);
    EXPECT_EQ(back.turn, r.turn);
}

// Every way a block can be refused leaves the record as it was, leaves the
// reader where the block began and says on one line what failed.
TEST(SavedBlock, RefusedBlockLeavesTheRecordAndNamesTheFault) {
    test::AppTree tree;
    Record good;
    good.count = 5;
    std::strcpy(good.name, "ab");
    const std::vector<uint8_t> bytes = Written(good);
    // These follow the order in Fields: speed comes after the 4-byte count, the name's length at 4
    // + 4 + 12 + 1 = 21, and the turn at 21 + 4 + 2 = 27, where the 2 is the length of "ab".
    const size_t speedAt = 4, nameAt = 4 + 4 + 12 + 1, turnAt = nameAt + 4 + 2;
    // Copies the good block and overwrites four bytes, so each damaged case has a single fault and
    // the rest stays readable.
    auto with = [&](size_t at, uint32_t bits) {
        std::vector<uint8_t> b = bytes;
        plat::StoreU32(b.data() + at, bits);
        return b;
    };
    // The short case lacks just the last of the closing zeros: all fields could be read, yet the
    // block must be refused. In the infinite turn case, count and name are good and come before
    // the fault, so storing them as the walk goes along would show up in the record.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    } cases[] = {
        {"short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), "test: the block ends early"},
        {"empty", {}, "test: the block ends early"},
        {"nan speed", with(speedAt, 0x7FC00000u), "test: the speed is not a finite number"},
        {"negative length", with(nameAt, 0xFFFFFFFFu), "test: the name has a length no text has"},
        {"absurd length", with(nameAt, 0x7FFFFFFFu), "test: the name has a length no text has"},
        {"infinite turn", with(turnAt, 0x7F800000u), "test: the turn is not finite"},
    };
    for (const Case& c : cases) {
        // These values differ from the 5 and "ab" in the block, which makes a partial store
        // visible.
        Record r;
        r.count = 77;
        std::strcpy(r.name, "keep");
        plat::ByteReader in(c.bytes);
        EXPECT_FALSE(ReadSavedBlock(in, r, kFields, "test")) << c.what;
        EXPECT_EQ(r.count, 77) << c.what;
        EXPECT_STREQ(r.name, "keep") << c.what;
        // The reader returns to the start although the walk may have passed many bytes. This
        // differs from a single refused value, which leaves the reader behind it.
        EXPECT_EQ(in.Position(), 0u) << c.what;
        EXPECT_NE(tree.Read("!console.txt").find(c.fault), std::string::npos) << c.what;
    }
    // The value readers print their own console lines too, besides the one that names the block
    // and field. The length 0xFFFFFFFF appears there as -1.
    EXPECT_NE(tree.Read("!console.txt").find("ReadString: bad text length in the stream: -1"), std::string::npos);
    EXPECT_NE(tree.Read("!console.txt").find("ReadRotation: an orientation in the stream is not a number"),
              std::string::npos);
}

TEST(SavedBlock, ReachBoundsEveryFloat) {
    test::AppTree tree;
    Record far;
    far.where.y = 5000.0f;
    const std::vector<uint8_t> bytes = Written(far);
    Record r;
    plat::ByteReader in(bytes);
    // The last argument is the largest size a float may have in either direction: 5000 is finite
    // but beyond 1000, so the block is refused.
    EXPECT_FALSE(ReadSavedBlock(in, r, kFields, "test", 1000.0));
    EXPECT_NE(tree.Read("!console.txt").find("test: the place 5000 is not within -1000 .. 1000"), std::string::npos);
    plat::ByteReader again(bytes);
    // The same bytes pass with a wider bound, which shows that the bound alone caused the refusal.
    EXPECT_TRUE(ReadSavedBlock(again, r, kFields, "test", 10000.0));
    EXPECT_EQ(r.where.y, 5000.0f);
}

// The value kinds one by one: a null vector is written as zeros, and a read
// that finds too few bytes fails and leaves its value as it was.
TEST(SavedBlock, NullVectorIsZerosAndShortReadsLeaveTheValue) {
    std::vector<uint8_t> bytes;
    plat::ByteWriter out(bytes);
    // Without the explicit type, nullptr would leave the template parameter undeduced.
    EXPECT_TRUE(WriteSavedVector<Vec>(out, nullptr));
    EXPECT_EQ(bytes, std::vector<uint8_t>(12, 0));
    for (const std::vector<uint8_t>& data : {Bytes({1, 2, 3}), Bytes({})}) {
        int32_t i = 42;
        float x = 4.5f;
        Vec v{1, 2, 3};
        // One reader for each kind, so that every read starts at the first byte and none is
        // affected by an earlier failure.
        plat::ByteReader a(data), b(data), c(data);
        EXPECT_FALSE(ReadInt(a, &i));
        EXPECT_FALSE(ReadFloat(b, &x));
        EXPECT_FALSE(ReadSavedVector(c, &v));
        EXPECT_EQ(i, 42);
        EXPECT_EQ(x, 4.5f);
        EXPECT_EQ(v.z, 3.0f);
    }
}

TEST(SavedBlock, LongStringIsCutAndTheReaderStaysInStep) {
    std::vector<uint8_t> bytes;
    plat::ByteWriter out(bytes);
    WriteString(out, "abcdefghijklmnopqrst");   // 20 characters
    out.WriteI32(99);
    plat::ByteReader in(bytes);
    char s[8];
    // All 4 + 20 bytes are consumed although only seven characters fit, which puts the reader on
    // the 99.
    EXPECT_TRUE(ReadString(in, s, sizeof s));
    EXPECT_STREQ(s, "abcdefg");
    EXPECT_EQ(in.ReadI32(), 99);
    EXPECT_TRUE(in.Ok());
}

TEST(SavedBlock, DamagedStringLengthsAreRefused) {
    test::AppTree tree;
    struct Case {
        std::vector<uint8_t> bytes;
        int capacity;
    } cases[] = {
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 16},    // negative
        {Bytes({0xFF, 0xFF, 0xFF, 0x7F}), 16},    // absurd
        {Bytes({0x05, 0, 0, 0, 'a', 'b'}), 16},   // shorter than its length
        {Bytes({0x01, 0, 0, 0, 'a'}), 0},         // no room at all
        {Bytes({0x01, 0}), 16},                   // not even a length
    };
    // Capacities must stay within the 16 bytes of the buffer. It starts as "keep" to show that a
    // refused read stores nothing, not even a terminator.
    for (const Case& c : cases) {
        plat::ByteReader in(c.bytes);
        char s[16] = "keep";
        EXPECT_FALSE(ReadString(in, s, c.capacity));
        EXPECT_STREQ(s, "keep");
    }
    EXPECT_NE(tree.Read("!console.txt").find("ReadString: bad text length in the stream: -1"), std::string::npos);
    // This line comes from the case with capacity 0, where even the terminator has no place.
    EXPECT_NE(tree.Read("!console.txt").find("ReadString: no room for the text"), std::string::npos);
}

// A bool read at the end of the data fails and gives true, whatever the
// value was.
TEST(SavedBlock, BoolAtTheEndOfTheDataReadsTrue) {
    const std::vector<uint8_t> bytes = Bytes({0x00});
    plat::ByteReader in(bytes);
    // Starts opposite to the stored 0, so the first read has to change it to false and the second,
    // past the end, back to true.
    bool b = true;
    EXPECT_TRUE(ReadBool(in, &b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(ReadBool(in, &b));
    EXPECT_TRUE(b);
    // The failure shows in the reader's state as well as in the return value.
    EXPECT_FALSE(in.Ok());
}

TEST(SavedBlock, RotationKeepsItsBytesAndNullIsIdentity) {
    const ERotation turned(0.5f, -0.25f, 0.125f);
    uint8_t codec[ERotation::kBytes];
    turned.ToBytes(codec);
    std::vector<uint8_t> bytes;
    plat::ByteWriter out(bytes);
    WriteRotation(out, &turned);
    WriteRotation(out, nullptr);
    ASSERT_EQ(bytes.size(), 2u * kSavedRotationBytes);
    EXPECT_EQ(std::memcmp(bytes.data(), codec, sizeof codec), 0);
    const float expectedIdentity[kSavedRotationFloats] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                                          0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0};
    // Comparing the floats' memory with the saved bytes works because the host, like the format,
    // is little-endian.
    EXPECT_EQ(std::memcmp(bytes.data() + kSavedRotationBytes, expectedIdentity, kSavedRotationBytes), 0);

    plat::ByteReader in(bytes);
    // The second one starts as another rotation, so finding the identity in it proves that the
    // read stored it.
    ERotation back, second(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(ReadRotation(in, &back));
    ASSERT_TRUE(ReadRotation(in, &second));
    EXPECT_EQ(back, turned);
    EXPECT_EQ(second, kIdentityRotation);
    EXPECT_FALSE(ReadRotation(in, &back));   // at the end: unchanged
    EXPECT_EQ(back, turned);
}

// A NaN or an infinity anywhere in the 29 floats is refused with the
// destination unchanged and the reader past the value.
TEST(SavedBlock, RotationRefusesWhatIsNotANumber) {
    test::AppTree tree;
    const ERotation turned(0.5f, -0.25f, 0.125f);
    uint8_t codec[ERotation::kBytes];
    turned.ToBytes(codec);
    const uint32_t notNumbers[] = {0x7FC00000u, 0xFF800000u, 0x7F800000u};
    // Bad values are put into floats 0, 3, 19 and 28, so a check that looked at just the first
    // floats or stopped before the last would fail here.
    for (size_t at : {size_t(0), size_t(12), size_t(16 + 15 * 4), size_t(ERotation::kBytes - 4)})
        for (uint32_t bits : notNumbers) {
            std::vector<uint8_t> bytes(codec, codec + sizeof codec);
            plat::StoreU32(bytes.data() + at, bits);
            // The writer appends to what the vector already holds, so the 7 lands directly behind
            // the orientation and is found only if the refused read passed over the whole value.
            plat::ByteWriter(bytes).WriteI32(7);
            plat::ByteReader in(bytes);
            ERotation read(1.0f, 0.0f, 0.0f);
            const ERotation before = read;
            EXPECT_FALSE(ReadRotation(in, &read)) << at << " " << std::hex << bits;
            EXPECT_EQ(read, before) << at;
            EXPECT_EQ(in.ReadI32(), 7) << "the reader stays in step";
        }
}

} // namespace
