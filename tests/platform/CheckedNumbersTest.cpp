// Numbers from outside checked as they are read: a value that is not finite or
// lies outside its field's range fails the record, the first failure is the one
// named, and a short read fails it too.
#include "platform/CheckedNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Platform code cannot name this type, yet Position takes it, so a caller can pass its own vector
// with x, y and z.
struct V3 {
    float x, y, z;
};

// Both ends of the range belong to it: 0 and 1 pass for 0 .. 1. The infinity row has infinite
// bounds and still fails, so being finite is a separate demand from being in range.
TEST(CheckedNumbers, RealsOutsideTheirRangeOrNotFiniteFail) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct Case {
        float value;
        double lo, hi;
        bool ok;
        const char* fault;
    } cases[] = {
        {0.5f, 0.0, 1.0, true, ""},
        {0.0f, 0.0, 1.0, true, ""},
        {1.0f, 0.0, 1.0, true, ""},
        {-0.001f, 0.0, 1.0, false, "share -0.001 is not within 0 .. 1"},
        {1e32f, 0.0, 86400.0, false, "share 1e+32 is not within 0 .. 86400"},
        {std::nanf(""), -1.0, 1.0, false, "share is not a finite number"},
        {inf, -inf, inf, false, "share is not a finite number"},
    };
    for (const Case& c : cases) {
        plat::NumberCheck check;
        const float back = check.Real(c.value, c.lo, c.hi, "share");
        // The value comes back unchanged even when it fails, so callers must look at Ok(). NaN
        // never equals itself and needs the second test.
        EXPECT_TRUE(back == c.value || (std::isnan(back) && std::isnan(c.value))) << c.value;
        EXPECT_EQ(check.Ok(), c.ok) << c.value;
        EXPECT_EQ(check.Fault(), c.fault);
    }
}

TEST(CheckedNumbers, TheFirstFailureIsTheOneNamed) {
    plat::NumberCheck check;
    check.Count(7, 8, "index");
    // This is the first failure. The two failing calls after it must leave its text alone.
    check.Count(9, 8, "index");
    check.Position(V3{0, 2e9f, 0}, "origin");
    check.Fail("name", "is not known");
    EXPECT_FALSE(check.Ok());
    EXPECT_EQ(check.Fault(), "index 9 is not within 0 .. 8");
}

TEST(CheckedNumbers, PositionsKeepToTheWorldsReach) {
    plat::NumberCheck inside;
    inside.Position(V3{-1e5f, 3.0f, 999999.0f}, "origin");
    EXPECT_TRUE(inside.Ok());
    plat::NumberCheck far;
    // 3.4e38 is still a finite float, so it is the reach that refuses this position. The test does
    // not pin the exact limit.
    far.Position(V3{-2.1e9f, -2.1e9f, 3.4e38f}, "lift");
    EXPECT_FALSE(far.Ok());
}

TEST(CheckedNumbers, TheByteReaderChecksWhatItReadsAndFailsShortRecords) {
    std::vector<uint8_t> bytes;
    plat::ByteWriter w(bytes);
    w.WriteU32(3);
    w.WriteF32(2.5f);
    w.WriteF32(std::numeric_limits<float>::quiet_NaN());
    plat::ByteReader r(bytes);
    plat::CheckedByteReader in(r);
    EXPECT_EQ(in.U32(0, 8, "count"), 3u);
    EXPECT_EQ(in.F32(0, 10, "time"), 2.5f);
    EXPECT_TRUE(in.Ok());
    in.F32(0, 10, "speed");
    EXPECT_FALSE(in.Ok());
    EXPECT_EQ(in.Fault(), "speed is not a finite number");

    plat::ByteReader shortBytes(bytes.data(), 2);
    plat::CheckedByteReader cut(shortBytes);
    cut.U32(0, 8, "count");
    EXPECT_FALSE(cut.Ok());
    EXPECT_EQ(cut.Fault(), "the record ends early");
}

TEST(CheckedNumbers, ACountNeverPromisesMoreThanTheBytesLeft) {
    std::vector<uint8_t> bytes;
    plat::ByteWriter w(bytes);
    w.WriteU32(1000);   // a thousand 12-byte entries promised, 8 bytes follow
    w.WriteU64(0);
    plat::ByteReader r(bytes);
    plat::CheckedByteReader in(r);
    // 1000 is well under the limit of 1048576, but 1000 entries of 12 bytes need 12000 bytes and 8
    // are left. The result is 0, so a caller that sizes a buffer or loops by it does nothing.
    EXPECT_EQ(in.Count(1u << 20, 12, "entries"), 0u);
    EXPECT_FALSE(in.Ok());
    EXPECT_EQ(in.Fault(), "entries counts more entries than the bytes left hold");
}

} // namespace
