// Text keys: loading, lookup ignoring case, expansion matching case, with the
// caller's capacity.
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Expand(const std::string& line, size_t capacity = 4096) {
    std::vector<char> buffer(capacity > line.size() + 1 ? capacity : line.size() + 1);
    CopyText(buffer.data(), buffer.size(), line.c_str());
    TextKeys.ExpandLabels(buffer.data(), capacity);
    return buffer.data();
}

TEST(TextKeys, LastDefinitionWinsLookupIgnoresCaseExpansionDoesNot) {
    test::AppTree tree;
    tree.LoadTextKeys("comment line\n>A one\n>a two\n>T1 wall.tga\n>b c\n>Empty \n");
    EXPECT_STREQ(TextKeys.GetText(">A"), "two");
    EXPECT_STREQ(TextKeys.GetText(">t1"), "wall.tga");

    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"x >A y", "x one y"},          // exact case: only ">A" matches ">A"
        {"x >a y", "x two y"},
        {"texture >T1", "texture wall.tga"},
        {"a>b", "ac"},
        {"x >Empty y", "x  y"},         // an empty text leaves the blank behind it
        {"x >Nope y", "x >Nope y"},     // unknown tokens stay
        {">>b", ">c"},                  // a '>' inside an unknown token is tried again
        {"no labels", "no labels"},
        {">A\t>a", "one\ttwo"},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(c.line), c.expected) << c.line;
}

TEST(TextKeys, ExpansionCutsAtTheCallersCapacity) {
    test::AppTree tree;
    tree.LoadTextKeys(">Long " + std::string(500, 'L') + "\n>S s\n");
    EXPECT_EQ(Expand("a >S b", 5), "a s ");
    EXPECT_EQ(Expand(">Long", 11), std::string(10, 'L'));
    // Ten tokens of 500 characters each stop at 4095 even in a large buffer.
    std::string tokens;
    for (int i = 0; i < 10; ++i) tokens += ">Long ";
    EXPECT_EQ(Expand(tokens, 8192).size(), TextKeys::kMaxExpanded);
    // Without any label the line is still held to the capacity.
    EXPECT_EQ(Expand("abcdef", 4), "abc");
}

TEST(TextKeys, EqualsSignAndApostrophe) {
    test::AppTree tree;
    tree.LoadTextKeys(">Lt01 Start\n>Lt02 =Start\n>Lt03 = Start\n>Lt09 = It\x92s\n>Lt10\tTab  \r\n");
    EXPECT_STREQ(TextKeys.GetText(">Lt01"), "Start");
    EXPECT_STREQ(TextKeys.GetText(">Lt02"), "Start");
    EXPECT_STREQ(TextKeys.GetText(">Lt03"), " Start");
    EXPECT_STREQ(TextKeys.GetText(">Lt09"), " It's");
    EXPECT_STREQ(TextKeys.GetText(">Lt10"), "Tab  ");   // trailing blanks kept, CR dropped
}

TEST(TextKeys, DuplicatesAreLoggedOncePerEarlierDefinition) {
    test::AppTree tree;
    tree.LoadTextKeys(">GameName A\n>GameName B\n>gamename C\n>Other x\n");
    EXPECT_EQ(tree.Read("!labels.txt"),
              "Duplicate label >GameName\nDuplicate label >gamename\nDuplicate label >gamename\n");
    EXPECT_STREQ(TextKeys.GetText(">GAMENAME"), "C");
}

TEST(TextKeys, ALabelRepeatedThousandsOfTimesLogsABoundedNumberOfLines) {
    // One label defined 1,365 times: a line per earlier definition would be
    // 930,000 lines, minutes of writing at start-up.
    test::AppTree tree;
    std::string file;
    for (int i = 0; i < 1365; ++i) file += ">a " + std::to_string(i) + "\n";
    tree.LoadTextKeys(file);
    std::string log = tree.Read("!labels.txt");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), TextKeys::kMaxDuplicateLines + 1);
    EXPECT_EQ(log.substr(log.rfind("Duplicate")), "Duplicate labels: more than 256 lines, the rest is left out\n");
    EXPECT_STREQ(TextKeys.GetText(">A"), "1364");

    // The bound is per load: the next one logs its own duplicates.
    tree.Write("!labels.txt", "");
    tree.LoadTextKeys(">b\n>b\n");
    EXPECT_EQ(tree.Read("!labels.txt"), "Duplicate label >b\n");
}

TEST(TextKeys, MissingFileGivesTheFixedTextEverywhere) {
    test::AppTree tree;
    TextKeys.Init();
    EXPECT_EQ(TextKeys.Count(), 0u);
    EXPECT_STREQ(TextKeys.GetText(">GameName"), "Podegraj sobie text_keys.txt!");
    EXPECT_STREQ(TextKeys.GetText(nullptr), "Podegraj sobie text_keys.txt!");
    EXPECT_EQ(Expand("x >GameName"), "x >GameName");
}

TEST(TextKeys, OverLongLinesAndLabels) {
    test::AppTree tree;
    std::string longLabel = ">" + std::string(300, 'k');
    tree.LoadTextKeys(">Big " + std::string(600, 'b') + "\n" + longLabel + " v\n");
    EXPECT_STREQ(TextKeys.GetText(">Big"), "_string too long!");
    EXPECT_STREQ(TextKeys.GetText(longLabel.substr(0, 255).c_str()), "v");
}

TEST(TextKeys, ShippedFileHasTheWindowTitle) {
    TextKeys.Init((std::string(ZORV_SOURCE_DATA_DIR) + "/scripts/text_keys.txt").c_str());
    EXPECT_STREQ(TextKeys.GetText(">GameName"), "The Zorv");
    TextKeys.Shutdown();
}

} // namespace
