// The shared line reader and word helpers every data-file reader depends on.
#include "base/TextUtils.h"
#include "base/GameSettings.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds the word, number, trimming, log and line helpers small inputs and compares the exact
// results, mostly from tables whose loops name the failing input. The reader tests go through
// ReadAll, which turns a text into a stream and collects lines until end of file, as the data-file
// readers do. Tests that need text keys or log files create an AppTree first, because the line
// reader expands the keys loaded at that moment and the logs are read back through the tree.
struct WordCase {
    std::string line;
    int word;   // -1: RestAfterFirstWord
    std::string expected;
};

TEST(TextUtils, RestAfterFirstWordAndGetWord) {
    const std::string long600(600, 'x');
    // "a " and 509 letters make 511 characters, a length that is still taken whole; the 600
    // characters of long600 give the fixed text instead.
    const std::string exactly511 = "a " + std::string(509, 'b');
    const WordCase cases[] = {
        {"  mesh   a.x  ", -1, "a.x  "},   // trailing blanks kept
        {"mesh", -1, ""},
        {"", -1, ""},
        {"\tmesh\t\tb c", -1, "b c"},
        {long600, -1, kStringTooLong},
        {exactly511, -1, std::string(509, 'b')},
        {"a b c", 1, "b"},
        {"a b c", 0, "a"},
        {"a b c", 2, "c"},
        {"a b", 5, ""},
        {"  lead\tx  y  ", 2, "y"},
        {long600, 0, kStringTooLong},
    };
    for (const WordCase& c : cases) {
        // Words count from 0, and a run of blanks is one separator: in "  lead\tx  y  " word 2 is
        // "y". A word past the end is an empty text, not null.
        const char* got = c.word < 0 ? RestAfterFirstWord(c.line.c_str()) : GetWord(c.line.c_str(), c.word);
        EXPECT_EQ(std::string(got), c.expected) << "line '" << c.line.substr(0, 40) << "' word " << c.word;
    }
}

TEST(TextUtils, RestAfterFirstWordOfItsOwnResult) {
    // Readers reach the third word by feeding the result back in.
    const char* rest = RestAfterFirstWord("Fog 10 20 30");
    // If the helper returns a buffer it uses again, the next call reads from the memory it writes
    // to, and the rest must still come out whole. This check stands before that call because rest
    // may not keep its text afterwards.
    EXPECT_STREQ(rest, "10 20 30");
    EXPECT_STREQ(RestAfterFirstWord(rest), "20 30");
    EXPECT_STREQ(GetWord(GetWord("a bb c", 1), 0), "bb");
}

TEST(TextUtils, IsFirstWord) {
    struct Case {
        const char* line;
        const char* keyword;
        bool expected;
    } cases[] = {
        {"MESH x", "mesh", true},
        {" mesh x", "mesh", false},   // a leading blank makes an empty first word
        {" mesh x", "", true},
        {"mesh\tx", "mesh", true},
        {"meshes x", "mesh", false},
        {"mesh", "MESH", true},
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFirstWord(c.line, c.keyword), c.expected) << c.line;
    // Only the first 127 characters of the first word count.
    std::string longWord(200, 'k');
    // 200 letters equal 127 only because the word is cut before the comparison; uncut, the lengths
    // would differ and the answer would be false.
    EXPECT_TRUE(IsFirstWord(longWord.c_str(), std::string(127, 'K').c_str()));
}

TEST(TextUtils, CompareNoCaseOrdering) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"abc", "ABC", 0},
        {"abcd", "abc", 1},
        {"ab", "abc", -1},
        {"abc", "abd", -1},
        {"B", "a", 1},
        {"", "", 0},
        {"\xAF", "\xBF", -1},  // Polish capital and small Z-dot differ; signed bytes -81 < -65
        {"a", "\xBF", 1},      // signed: 'a' (97) is above 0xBF (-65)
    };
    // The result must be exactly -1, 0 or 1, where strcmp promises only a sign. When one text
    // begins the other, the longer is the greater: "abcd" against "abc" gives 1.
    for (const Case& c : cases) EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << c.a << " / " << c.b;
    // Null compares as an empty text.
    EXPECT_EQ(CompareNoCase(nullptr, ""), 0);
}

TEST(TextUtils, ContainsNoCaseLeavesBothTextsAsTheyAre) {
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the "A"
    // of the next word would join \xAF. The texts are arrays so that a helper writing to them
    // would show in the checks below.
    char text[] = "Wie\xAF" "A Stara";
    char part[] = "\xBF" "a st";
    EXPECT_TRUE(ContainsNoCase(text, part));
    EXPECT_STREQ(text, "Wie\xAF" "A Stara");   // callers keep their texts
    EXPECT_STREQ(part, "\xBF" "a st");
    char capitalPart[] = "\xAF" "A";
    char smallText[] = "x\xBF" "a";
    // The capital is now in the part and the small letter in the text, the reverse of the first
    // check, so both sides have to be folded.
    EXPECT_TRUE(ContainsNoCase(smallText, capitalPart));
    char empty[] = "";
    char any[] = "a";
    EXPECT_FALSE(ContainsNoCase(empty, any));
    char emptyPart[] = "";
    char some[] = "abc";
    // An empty part is found in a text, while an empty text contains no "a".
    EXPECT_TRUE(ContainsNoCase(some, emptyPart));
    char missing[] = "zz";
    EXPECT_FALSE(ContainsNoCase(some, missing));
}

TEST(TextUtils, ToLowerPolishTable) {
    char text[] = "AZ\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9z1";
    ToLowerPolish(text);
    // No single offset turns these capitals into small letters: A5 to B9 adds 0x14, C6 to E6 adds
    // 0x20 and A3 to B3 adds 0x10, hence a table. B9, already small, and the digit stay.
    EXPECT_STREQ(text, "az\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xB9z1");
    ToLowerPolish(nullptr);
}

TEST(TextUtils, NumbersFromText) {
    struct IntCase {
        const char* text;
        int expected;
    } ints[] = {
        {"42", 42}, {"  -17abc", -17}, {"+8", 8}, {"abc", 0}, {"", 0}, {"3.9", 3}, {"\t12 13", 12},
        {"99999999999999999999999", INT_MAX}, {"-99999999999999999999999", INT_MIN}, {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"2147483648", INT_MAX},
    };
    // Reading stops at the first character that cannot continue the number, so "3.9" is 3. Values
    // out of range stick at the limit: "2147483648" is INT_MAX and does not wrap to a negative
    // number.
    for (const IntCase& c : ints) EXPECT_EQ(TextToInt(c.text), c.expected) << c.text;

    struct RealCase {
        const char* text;
        float expected;
    } reals[] = {
        {"0.125", 0.125f}, {" -2.5x", -2.5f}, {".5", 0.5f}, {"5.", 5.0f}, {"1e3", 1000.0f}, {"1E-2", 0.01f},
        {"2e", 2.0f}, {"abc", 0.0f}, {"-", 0.0f}, {"0x10", 0.0f}, {"inf", 0.0f}, {"1e999", FLT_MAX},
        {"-1e999", -FLT_MAX}, {"1e-999", 0.0f}, {"1e39", FLT_MAX},
    };
    // "0x10" and "inf" give 0, where strtof would give 16 and infinity. An exponent without digits
    // is dropped, so "2e" is 2, and "1e39" is over the float range and sticks at FLT_MAX.
    for (const RealCase& c : reals) EXPECT_FLOAT_EQ(TextToReal(c.text), c.expected) << c.text;
    EXPECT_EQ(TextToInt(nullptr), 0);
    EXPECT_EQ(TextToReal(nullptr), 0.0f);

    // The double reader keeps what a float would lose and saturates only at
    // the double range.
    struct DoubleCase {
        const char* text;
        double expected;
    } doubles[] = {
        {"0.166666666667", 0.166666666667}, {" -6.000000000001x", -6.000000000001}, {"1e39", 1e39},
        {"1e999", DBL_MAX}, {"-1e999", -DBL_MAX}, {"1e-999", 0.0}, {"nan", 0.0}, {"", 0.0},
    };
    // Compared exactly, not within a tolerance: the reader must reach the same double as the
    // compiler does for the literal. 1e39, which the float reader cuts to FLT_MAX, comes through
    // whole.
    for (const DoubleCase& c : doubles) EXPECT_EQ(TextToDouble(c.text), c.expected) << c.text;
    EXPECT_EQ(TextToDouble(nullptr), 0.0);
}

TEST(TextUtils, ParseVectorTakesThreeWords) {
    struct V {
        // The fields start at -1 so that one left unwritten can be told from one parsed as 0.
        float x = -1, y = -1, z = -1;
    } v;
    ParseVector("1.5 -2  3 4", &v);
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, -2.0f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
    V untouched;
    ParseVector("", &untouched);
    ParseVector(nullptr, &untouched);
    // Empty and null texts must leave the target as it was; zeros here would overwrite a caller's
    // default.
    EXPECT_EQ(untouched.x, -1.0f);
}

TEST(TextUtils, CutsAndTrims) {
    char a[] = "name\tvalue x";
    CutAtFirstBlank(a);
    EXPECT_STREQ(a, "name");
    char b[] = "name\tvalue x";
    // Only a space ends the text here, while CutAtFirstBlank also stops at a tab, so the same
    // input keeps "name\tvalue" instead of "name".
    CutAtFirstSpace(b);
    EXPECT_STREQ(b, "name\tvalue");
    char c[] = "value \t ";
    TrimTrailingBlanks(c);
    EXPECT_STREQ(c, "value");
    char d[] = " ";
    TrimTrailingBlanks(d);
    EXPECT_STREQ(d, " ");   // never the first character
    CutAtFirstBlank(nullptr);
    CutAtFirstSpace(nullptr);
    TrimTrailingBlanks(nullptr);
}

TEST(TextUtils, NameOK) {
    // A backslash passes but a slash does not, so a path has to be in the data files' own form. An
    // empty name passes and a null one fails.
    EXPECT_TRUE(NameOK("Textures\\Wall_01-a.tga!"));
    EXPECT_TRUE(NameOK(""));
    EXPECT_FALSE(NameOK(nullptr));
    EXPECT_FALSE(NameOK("a b"));
    EXPECT_FALSE(NameOK("a/b"));
    EXPECT_FALSE(NameOK("\xB9"));
}

TEST(TextUtils, FormatTwoDigitsAndRandom) {
    EXPECT_STREQ(FormatTwoDigits(7), "07");
    EXPECT_STREQ(FormatTwoDigits(0), "00");
    EXPECT_STREQ(FormatTwoDigits(12), "12");
    // The zero only fills up to two characters; "-3" already has two.
    EXPECT_STREQ(FormatTwoDigits(-3), "-3");
    plat::SeedRandom(1);
    // The value belongs to seed 1, so any draw placed between the seeding and this line would move
    // the sequence on and break it.
    EXPECT_EQ(RandomInt(), 41);
    EXPECT_EQ(RandomFloat(0.0f), 0.0f);
    for (int i = 0; i < 20000; ++i) {
        float r = RandomFloat(1.0f);
        // The range is half open: 1.0 must not come out, which matters to a caller that scales the
        // result to an index. ASSERT ends the test at the first bad draw instead of reporting
        // thousands.
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

// --- the line reader -------------------------------------------------------------

std::vector<std::string> ReadAll(std::string_view content, int n, bool raw = false) {
    FILE* f = test::StreamWith(content);
    std::vector<std::string> lines;
    // The readers take n as the number of characters, and the terminating zero comes on top.
    std::vector<char> buffer(size_t(n) + 1);
    // feof turns true only after a read has run into the end. Text that ends in LF therefore gives
    // one more, empty line: "a\r\nb\r\n" yields "a", "b" and "". In "a\nb" the read of "b" meets
    // the end itself, and nothing follows.
    while (!std::feof(f)) {
        if (raw) ReadRawLine(f, buffer.data(), n);
        else ReadTextLine(f, buffer.data(), n);
        lines.emplace_back(buffer.data());
    }
    std::fclose(f);
    return lines;
}

TEST(TextUtils, ReadTextLineTable) {
    struct Case {
        std::string content;
        int n;
        std::vector<std::string> lines;   // as a `while (!feof)` reader sees them
    } cases[] = {
        {"abcdefg\n", 4, {"abcd", "efg", ""}},
        {"abcd\nx", 4, {"abcd", "", "x"}},          // the LF after a full line comes as an empty line
        {"a\r\nb\r\n", 10, {"a", "b", ""}},          // CR LF: no trailing CR
        {"a\nb", 10, {"a", "b"}},                    // last line without LF
        {"a\rb\n", 10, {"a\rb", ""}},                // a lone CR is an ordinary character
        {"x\ty\n", 10, {"x y", ""}},                 // tab to space
        {"", 10, {""}},
        {"\n\n", 10, {"", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.content, c.n), c.lines) << "content '" << c.content << "'";
}

TEST(TextUtils, ReadRawLineKeepsTabsAndLabels) {
    test::AppTree tree;
    tree.LoadTextKeys(">T1 wall.tga\n");
    EXPECT_EQ(ReadAll("texture\t>T1\r\n", 64, true), (std::vector<std::string>{"texture\t>T1", ""}));
    // The same bytes through the expanding reader: the tab becomes a space and >T1 its text. Both
    // readers drop the CR LF.
    EXPECT_EQ(ReadAll("texture\t>T1\r\n", 64), (std::vector<std::string>{"texture wall.tga", ""}));
}

TEST(TextUtils, ReadTextLineExpandsIntoTheCallersBufferOnly) {
    test::AppTree tree;
    tree.LoadTextKeys(">L " + std::string(300, 'z') + "\n");
    FILE* f = test::StreamWith("ab >L cd\n");
    // Eight characters, the terminating zero, and 16 guard bytes that must not change.
    char buffer[8 + 1 + 16];
    std::memset(buffer, '#', sizeof buffer);
    ReadTextLine(f, buffer, 8);
    std::fclose(f);
    // "ab >L cd" has exactly 8 characters, so it is read whole. Expanded it would have 306, and
    // the cut leaves "ab " and five of the 300 letters.
    EXPECT_EQ(std::string(buffer), "ab zzzzz");   // cut at n = 8
    for (size_t i = 9; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "byte " << i << " written past n + 1";
}

TEST(TextUtils, WriteLogCutsAndStaysInTheStartDirectory) {
    test::AppTree tree;
    std::string text(300, 'q');
    WriteLog(text.c_str(), "!test.txt");
    WriteLog("second");
    EXPECT_EQ(tree.Read("!test.txt"), std::string(256, 'q') + "\n");
    // Without a file name the line goes to "!error.txt".
    EXPECT_EQ(tree.Read("!error.txt"), "second\n");

    // Logs keep going to the start directory when the data root moves.
    test::TempTree elsewhere;
    WriteLog("after", "!test.txt");
    EXPECT_EQ(tree.Read("!test.txt"), std::string(256, 'q') + "\nafter\n");
    EXPECT_FALSE(elsewhere.Exists("!test.txt"));
}

TEST(TextUtils, WriteLogFindsTheLogInAnyLetterCase) {
    test::AppTree tree;
    tree.Write("!Console.txt", "old\n");
    WriteLog("new", "!console.txt");
    // On a file system that tells letter case apart, opening the name as given would start a
    // second log beside the old one.
    EXPECT_EQ(tree.Read("!Console.txt"), "old\nnew\n");
}

TEST(TextUtils, TraceTechsWritesOnlyWhileTheSwitchIsOn) {
    test::AppTree tree;
    TraceTechs("before the switch");
    TraceTechsF("before the switch, formatted: %d", 1);
    // With the switch off the file is not even created, by the plain call or by the formatted one.
    EXPECT_FALSE(tree.Exists("!techs.txt"));
    GameSettings.raporttechs = true;
    TraceTechs("EEngine::Init");
    TraceTechs(std::string(300, 't').c_str());   // cut like every log line
    TraceTechsF("AddFX wola eksplozje: %s (%d)", "wybuch", 7);
    TraceTechsF("%s", std::string(300, 'f').c_str());   // a formatted line is cut the same way
    // Turned off by hand because GameSettings is global, and because the two calls below must
    // leave no line.
    GameSettings.raporttechs = false;
    TraceTechs("after the switch");
    TraceTechsF("after the switch, formatted: %d", 2);
    EXPECT_EQ(tree.Read("!techs.txt"), "EEngine::Init\n" + std::string(256, 't') + "\n" +
                                           "AddFX wola eksplozje: wybuch (7)\n" + std::string(256, 'f') + "\n");
}

TEST(TextUtils, FileExists) {
    test::AppTree tree;
    tree.Write("Scripts/Items.txt", "x");
    // The file was written with capitals and a slash, so the lookup has to bridge both.
    EXPECT_TRUE(FileExists("scripts\\items.txt"));
    EXPECT_FALSE(FileExists("scripts\\none.txt"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST(TextUtils, WriteTextLine) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&bytes, &size);
    ASSERT_NE(f, nullptr);
    WriteTextLine(f, "abcdef", 3);
    WriteTextLine(f, "xy", 10);
    // The stream must be closed before bytes and size are read: open_memstream brings them up to
    // date only on a flush or close. The buffer then belongs to the caller, hence the free at the
    // end.
    std::fclose(f);
    // The limit counts the text alone: 3 keeps "abc", and the LF is added after it.
    EXPECT_EQ(std::string(bytes, size), "abc\nxy\n");
    std::free(bytes);
}

} // namespace
