// Lines of "scripts\text_keys.txt" the reader cannot take whole: a label
// longer than a label's field (cut to it), a line longer than the reader
// takes (its text says so, its rest, which could pass for a label of its
// own, is read past). Each says so in one line naming the file and the line;
// the keys around it load.
#include "base/Console.h"
#include "base/TextKeys.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ConsoleText() {
    std::string all;
    for (int i = 0; i < Console.kLines; ++i) all += Console.GetLine(i);
    return all;
}

TEST(TextKeysRefusals, LinesTooLongAreRefusedWithTheFileAndTheLine) {
    struct Case {
        const char* what;
        std::string line;
        const char* said;
    };
    const Case cases[] = {
        {"a label past its field", ">" + std::string(300, 'L') + " text",
         "line 2: the label is longer than a label's field; its end refused"},
        {"a line past the reader, its rest a label", ">Long " + std::string(600, 'x') + " >Forged forged",
         "line 2: the line is longer than a text key's line; its rest refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::AppTree tree;
        tree.LoadTextKeys(">A one\n" + c.line + "\n>B two\n");
        EXPECT_STREQ(TextKeys.GetText(">A"), "one");
        EXPECT_STREQ(TextKeys.GetText(">B"), "two") << "the line after it is read";
        EXPECT_STREQ(TextKeys.GetText(">Forged"), TextKeys.kMissingText) << "no label from the rest of a line";
        EXPECT_NE(ConsoleText().find(std::string("ERROR in text keys: scripts\\text_keys.txt, ") + c.said),
                  std::string::npos)
            << ConsoleText();
    }
    // A line that just fits the reader says nothing.
    test::AppTree tree;
    tree.LoadTextKeys(">Fits " + std::string(512 - 6, 'y') + "\n>B two\n");
    EXPECT_STREQ(TextKeys.GetText(">B"), "two");
    EXPECT_EQ(ConsoleText().find("ERROR"), std::string::npos);
}

}  // namespace
