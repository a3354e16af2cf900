// A text record's numbers read and checked: junk, huge numbers and values
// outside their field refuse the line with one console line naming the file,
// the line and the value; an empty field reads 0 as a missing field always has.
#include "base/CheckedInput.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ConsoleLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct V3 {
    float x, y, z;
};

TEST(CheckedInput, FieldsAreNumbersWithinTheirRange) {
    const struct Case {
        const char* field;
        bool ok;
        float value;
        const char* fault;
    } cases[] = {
        {"0.25", true, 0.25f, ""},
        {"  1", true, 1.0f, ""},
        {"", true, 0.0f, ""},                  // a missing field
        {"+.5", true, 0.5f, ""},
        {"0.5xyz", true, 0.5f, ""},            // the number's prefix, as every reader takes it
        {"abc", false, 0.0f, "share is not a number"},
        {"-0.5", false, 0.0f, "share -0.5 is not within 0 .. 1"},
        {"1e400", false, 0.0f, "share 1.79769e+308 is not within 0 .. 1"},
        {"1e32", false, 0.0f, "share 1e+32 is not within 0 .. 1"},
    };
    for (const Case& c : cases) {
        TextRecord record("RagDoll", "death\\distance_constraints.txt", 4);
        EXPECT_EQ(record.Real(c.field, 0.0, 1.0, "share"), c.value) << c.field;
        EXPECT_EQ(record.Ok(), c.ok) << c.field;
        EXPECT_EQ(record.Check().Fault(), c.fault) << c.field;
    }
}

TEST(CheckedInput, WholeNumbersSaturateIntoARefusal) {
    TextRecord ok("", "a.txt", 1);
    EXPECT_EQ(ok.Int("127", 0, 127, "id"), 127);
    EXPECT_TRUE(ok.Ok());
    TextRecord huge("", "a.txt", 1);
    EXPECT_EQ(huge.Int("99999999999999", 0, 1 << 20, "count"), 0);
    EXPECT_EQ(huge.Check().Fault(), "count 2.14748e+09 is not within 0 .. 1.04858e+06");
}

TEST(CheckedInput, AVectorKeepsToItsReach) {
    TextRecord near("", "worlds\\test.bzr", 2);
    const V3 v = near.ReadVector<V3>("1 -2.5 3", "node");
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, -2.5f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_TRUE(near.Ok());
    TextRecord far("", "worlds\\test.bzr", 2);
    far.ReadVector<V3>("-2147483648 -2147483648 3.4e38", "node");
    EXPECT_FALSE(far.Ok());
}

TEST(CheckedInput, ARefusedRecordSaysSoOnceNamingFileAndLine) {
    test::AppTree tree;
    TextRecord record("RagDoll", "models\\zolnierz\\death\\distance_constraints.txt", 7);
    record.Real("nan", -1.0, 1.0, "share");
    record.Real("5", -1.0, 1.0, "offset");
    EXPECT_TRUE(record.Refused());
    EXPECT_TRUE(record.Refused());
    const std::string expected =
        "ERROR in RagDoll: models\\zolnierz\\death\\distance_constraints.txt, line 7: share is not a number; line refused";
    // The console keeps lines of 79 characters; the log keeps the whole line.
    const auto lines = test::ConsoleLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), expected.substr(0, Console::kLineBytes - 1)), 1);
    TextRecord fine("RagDoll", "x.txt", 1);
    fine.Real("0.5", 0.0, 1.0, "share");
    EXPECT_FALSE(fine.Refused());
}

} // namespace
