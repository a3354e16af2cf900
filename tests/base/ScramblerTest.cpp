// The data-file scrambler: round trips, position dependence, plain and scrambled
// files read alike.
#include "base/EFileScrambler.h"
#include "platform/Files.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Runs the global FileScrambler over buffers in memory and over files written to a test tree.
// Scrambling works in place, so the tests keep an untouched copy to compare with. Pattern fills it
// by a fixed recurrence, so a given length yields the same bytes on every run and a failure
// repeats. LoadFile is the common way in for files: it takes scrambled and plain ones and hands
// back readable bytes for both.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (uint8_t& b : v) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return v;
}

TEST(Scrambler, RoundTripsForEveryLength) {
    // The lengths sit on both sides of 8, 64 and 512, where a loop over blocks or a leftover tail
    // would go wrong; 0 covers an empty buffer.
    for (size_t n : {0, 1, 7, 8, 63, 64, 65, 511, 512, 513, 5000}) {
        std::vector<uint8_t> plain = Pattern(n);
        std::vector<uint8_t> bytes = plain;
        FileScrambler.ScrambleBuffer(bytes.size(), bytes.data());
        // A short buffer may come out unchanged: the scrambler only moves bits within a byte, so
        // 0x00 and 0xFF map to themselves, and an empty buffer cannot differ at all.
        if (n > 16) {
            EXPECT_NE(bytes, plain) << n;
        }
        FileScrambler.UnscrambleBuffer(bytes.size(), bytes.data());
        EXPECT_EQ(bytes, plain) << n;
    }
    // There is nothing to compare here: a null buffer with a size that is not zero must simply
    // return.
    FileScrambler.ScrambleBuffer(4, nullptr);
}

TEST(Scrambler, SameByteDiffersByPosition) {
    std::vector<uint8_t> bytes(600, 0x5A);
    FileScrambler.ScrambleBuffer(bytes.size(), bytes.data());
    std::set<uint8_t> seen(bytes.begin(), bytes.end());
    // 0x5A has four set bits, and a byte has 70 arrangements of four bits, so 600 positions leave
    // ample room for more than 4 different results.
    EXPECT_GT(seen.size(), 4u);
    // A byte's result depends only on its value, its index and the table.
    std::vector<uint8_t> prefix(100, 0x5A);
    FileScrambler.ScrambleBuffer(prefix.size(), prefix.data());
    // Equal beginnings of a 100-byte and a 600-byte run show that the length of the buffer plays
    // no part. The longer one must be the third argument, as std::equal reads 100 bytes from it
    // unchecked.
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), bytes.begin()));
}

TEST(Scrambler, ScrambledPartIsABitPermutationOfEachByte) {
    // Every byte keeps its number of set bits.
    std::vector<uint8_t> plain = Pattern(300);
    std::vector<uint8_t> bytes = plain;
    FileScrambler.ScrambleBuffer(bytes.size(), bytes.data());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(__builtin_popcount(plain[i]), __builtin_popcount(bytes[i]));
}

TEST(Scrambler, LoadFileShortSignatureOnlyAndPlain) {
    test::AppTree tree;
    // The size is given explicitly, so the signature needs no terminating zero and may hold one.
    std::string sig(reinterpret_cast<const char*>(EFileScrambler::kSignature), EFileScrambler::kSignatureSize);
    struct Case {
        std::string content;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {sig.substr(0, 3), sig.substr(0, 3)},   // under 4 bytes: plain
        {sig, ""},                              // the signature alone: empty and success
        {"plain text\n", "plain text\n"},
    };
    for (const Case& c : cases) {
        tree.Write("fx/t.fx", c.content);
        // The three old bytes show that a load replaces the vector's content; the cases that
        // expect an empty result would fail if they survived.
        std::vector<uint8_t> out = {1, 2, 3};
        // Written as "fx/t.fx" and asked for in other letter case with a backslash, so each load
        // also checks the name lookup.
        ASSERT_TRUE(FileScrambler.LoadFile("FX\\T.fx", out));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(FileScrambler.LoadFile("fx\\missing.fx", out));
    EXPECT_FALSE(FileScrambler.LoadFile(nullptr, out));
    EXPECT_FALSE(FileScrambler.LoadFile("..\\outside.fx", out));
}

TEST(Scrambler, ScrambledFileAndItsPlainTwinGiveTheSameBytes) {
    // The twin was made by tools/scramble from the plain file and is kept in the
    // tree: a change of the table or the signature breaks shipped files here.
    std::vector<uint8_t> plainFile, raw;
    ASSERT_TRUE(plat::ReadWholeFile(test::FixturePath("app/scrambler/plain.fx"), plainFile));
    ASSERT_TRUE(plat::ReadWholeFile(test::FixturePath("app/scrambler/scrambled.fx"), raw));
    test::AppTree tree;
    tree.Write("fx/plain.fx", std::string(plainFile.begin(), plainFile.end()));
    tree.Write("fx/scrambled.fx", std::string(raw.begin(), raw.end()));
    std::vector<uint8_t> plain, scrambled;
    ASSERT_TRUE(FileScrambler.LoadFile("fx\\plain.fx", plain));
    ASSERT_TRUE(FileScrambler.LoadFile("fx\\scrambled.fx", scrambled));
    EXPECT_EQ(plain, plainFile);
    EXPECT_TRUE(FileScrambler.IsScrambled(raw.data(), raw.size()));
    // The scrambled file is its signature, 4 bytes, followed by as many bytes as the plain file
    // has.
    EXPECT_EQ(raw.size(), plain.size() + 4);
    EXPECT_GT(plain.size(), 600u);
    EXPECT_EQ(scrambled, plain);
}

TEST(Scrambler, MakeScrambledThenLoad) {
    test::AppTree tree;
    std::vector<uint8_t> plain = Pattern(1000);
    // Both directions use the current table here, so a changed table would still pass; only the
    // stored twin above notices that.
    std::vector<uint8_t> file = FileScrambler.MakeScrambled(plain);
    tree.Write("fx/s.fx", std::string(file.begin(), file.end()));
    std::vector<uint8_t> out;
    ASSERT_TRUE(FileScrambler.LoadFile("fx\\s.fx", out));
    EXPECT_EQ(out, plain);
}

} // namespace
