// ASCII case folding: only A-Z fold; code page 1250 letters (0x80 and above)
// stay what they are, so a Polish capital never matches its small letter.
#include "platform/Cp1250.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Text, FoldAsciiTouchesOnlyCapitalLetters) {
    struct Case {
        char in;
        char out;
    } cases[] = {
        {'A', 'a'},       {'Z', 'z'},       {'m', 'm'},
        {'@', '@'},       {'[', '['},       // the neighbours of A and Z
        {'`', '`'},       {'{', '{'},       {'0', '0'},
        {'\xA5', '\xA5'},  // A ogonek stays a capital
        {'\xC6', '\xC6'},  // C acute: a Latin locale would lower it to 0xE6
        {'\xDE', '\xDE'},  {'\xFF', '\xFF'}, {'\0', '\0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::FoldAscii(c.in), c.out) << "byte " << int(static_cast<unsigned char>(c.in));
    EXPECT_EQ(plat::FoldedAscii("AbZ_\xAF\xC6.TGA"), "abz_\xAF\xC6.tga");
}

TEST(Text, CompareAndEqualNoCaseAscii) {
    struct Case {
        std::string a;
        std::string b;
        int order;
    } cases[] = {
        {"Frame", "FRAME", 0},
        {"", "", 0},
        {"abc", "abd", -1},
        {"B", "a", 1},
        {"abcd", "ABC", 1},     // the longer text is greater when the other ends first
        {"ab", "ABC", -1},
        {"\xAF", "\xBF", -1},   // Z-dot capital and small differ: signed -81 < -65
        {"a", "\xBF", 1},       // signed bytes: 'a' (97) above 0xBF (-65)
        {"\xC6X", "\xC6x", 0},  // ASCII still folds beside a high byte
        {std::string("a\0b", 3), std::string("A\0c", 3), -1},   // an embedded zero is a byte like any other
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::CompareNoCaseAscii(c.a, c.b), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(plat::CompareNoCaseAscii(c.b, c.a), -c.order) << c.b << " / " << c.a;
        EXPECT_EQ(plat::EqualNoCaseAscii(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
    }
}

TEST(Text, ContainsNoCaseAscii) {
    struct Case {
        const char* text;
        const char* part;
        bool found;
    } cases[] = {
        {"textures\\Misc\\wall.TGA", "MISC", true},
        {"textures\\Misc\\wall.TGA", ".tga", true},    // at the very end
        {"Misc", "misc", true},                        // the whole text
        {"abc", "", true},
        {"", "", true},
        {"", "a", false},
        {"ab", "abc", false},                          // longer than the text
        {"mis", "misc", false},
        {"\xA5rena", "\xB9rena", false},               // a Polish capital is not its small letter
    };
    for (const Case& c : cases) EXPECT_EQ(plat::ContainsNoCaseAscii(c.text, c.part), c.found) << c.text << " / " << c.part;
}

// A host's name arrives in UTF-16: every code page 1250 letter comes back as
// its byte, what the code page lacks as '?', and the buffer is never overrun.
TEST(Text, Utf16ToCp1250) {
    struct Case {
        const char16_t* in;
        size_t capacity;
        const char* out;
    } cases[] = {
        {u"Gra", 16, "Gra"},
        {u"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105", 32, "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9"},
        {u"\u20AC \u00A0\u02D9", 8, "\x80 \xA0\xFF"},
        {u"\u4E2D\x07\x7F\x85\xD83D\xDE00.", 16, "??????."},
        {u"abcdef", 4, "abc"},
        {u"", 4, ""},
    };
    for (const Case& c : cases) {
        char out[40];
        std::memset(out, 'x', sizeof out);
        const size_t n = plat::Utf16ToCp1250(c.in, out, c.capacity);
        EXPECT_STREQ(out, c.out);
        EXPECT_EQ(n, std::strlen(c.out));
        EXPECT_EQ(out[c.capacity], 'x');
    }
    char one[1] = {'x'};
    EXPECT_EQ(plat::Utf16ToCp1250(u"abc", one, 1), 0u);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(plat::Utf16ToCp1250(u"abc", one, 0), 0u);
}

} // namespace
