// The file cache: handles, line ends, long lines, full tables and dropping.
#include "base/FileCacheManager.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the global FileCacheManager against small files written to a test tree, reading through
// handles that share cached content but keep their own positions. ReadLines collects what repeated
// ReadLine calls give until the end of the data, while the ReadWholeLine test has its own loop to
// record the returned flag too. The other tests cover the calls that must do nothing, the full
// tables and dropping a file. Their counts and slot numbers rely on the cache being empty once a
// new AppTree exists, so the tree comes first in each test.
std::vector<std::string> ReadLines(FileCacheHandle* h, int size) {
    std::vector<std::string> lines;
    std::vector<char> buffer(size_t(size) + 8, '#');
    // The guard ends the loop if a reader stops advancing, so such a fault shows as a wrong list
    // and not as a hang.
    for (int guard = 0; guard < 100 && !FileCacheManager.IsEof(h); ++guard) {
        FileCacheManager.ReadLine(h, buffer.data(), size);
        lines.emplace_back(buffer.data());
    }
    return lines;
}

// ReadLine leaves the rest of a long line for the next call: with size 4, "abcdefg" comes as
// "abc", "def" and "g", and the LF goes with "g". An LF at the very end of the file does not start
// another, empty line.
TEST(FileCache, LineEndsAndLongLines) {
    struct Case {
        std::string content;
        int size;
        std::vector<std::string> lines;
    } cases[] = {
        {"1 2\r\n3 4\r\n", 64, {"1 2", "3 4"}},
        {"1 2\n3 4\n", 64, {"1 2", "3 4"}},
        {"1 2\n3 4", 64, {"1 2", "3 4"}},          // last line without LF
        {"ab\rcd\n", 64, {"ab", "d"}},             // a lone CR swallows the next character
        {"ab\r", 64, {"ab"}},                      // a CR as the last byte
        {"abcdefg\n", 4, {"abc", "def", "g"}},     // size - 1 characters per call
        {"\n\nx", 64, {"", "", "x"}},
        {"tab\there\n", 64, {"tab\there"}},        // no tab processing
        {"", 64, {}},
    };
    for (const Case& c : cases) {
        // A new tree for each case, since the same name is written each time and content cached by
        // the case before would be read again.
        test::AppTree tree;
        tree.Write("death/particles.txt", c.content);
        // Written in lower case with a slash and opened in mixed case with a backslash: both
        // spellings must find the file.
        FileCacheHandle* h = FileCacheManager.Open("Death\\Particles.txt");
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ReadLines(h, c.size), c.lines) << "content '" << c.content << "'";
        EXPECT_TRUE(FileCacheManager.IsEof(h));
        // The position must stop exactly at the size, also where a CR is the last byte and has no
        // next character to swallow.
        EXPECT_EQ(h->position, h->entry->size);
        FileCacheManager.Close(h);
    }
}

// Unlike ReadLine, ReadWholeLine drops what does not fit. In "abc\ndefg\nhi" the second read gives
// "def" and false, skips the "g" and its LF, and the third starts at "hi".
TEST(FileCache, AWholeLineFitsOrIsPassedOverToItsEnd) {
    // Each read: the text in the buffer, and whether the line was whole.
    struct Read {
        std::string text;
        bool whole;
    };
    struct Case {
        std::string content;
        std::vector<Read> reads;
    } cases[] = {
        {"abc\ndefg\nhi", {{"abc", true}, {"def", false}, {"hi", true}}},
        {"abc\r\nd", {{"abc", true}, {"d", true}}},         // exactly fills the buffer before CR LF
        {"abc", {{"abc", true}}},                            // exactly fills it before the end of the data
        {"abcd\r\nx\n", {{"abc", false}, {"x", true}}},     // the CR LF after a cut line goes with it
        {"abcdefghij\rxy", {{"abc", false}, {"y", true}}},   // a lone CR swallows the next character
        {"ab\rcd\n", {{"ab", true}, {"d", true}}},
        {"abcdefghij", {{"abc", false}}},                    // cut at the end of the data
        {"\n\t\n", {{"", true}, {"\t", true}}},
    };
    for (const Case& c : cases) {
        test::AppTree tree;
        tree.Write("lines.txt", c.content);
        FileCacheHandle* h = FileCacheManager.Open("lines.txt");
        ASSERT_NE(h, nullptr);
        std::vector<Read> reads;
        // Room for three characters and the terminator, so "abc" is the longest line that counts
        // as whole.
        char buffer[4];
        for (int guard = 0; guard < 20 && !FileCacheManager.IsEof(h); ++guard) {
            const bool whole = FileCacheManager.ReadWholeLine(h, buffer, sizeof buffer);
            reads.push_back({buffer, whole});
        }
        // An ASSERT, because the loop below indexes the expected reads by the actual count.
        ASSERT_EQ(reads.size(), c.reads.size()) << c.content;
        for (size_t i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i].text, c.reads[i].text) << c.content << " read " << i;
            EXPECT_EQ(reads[i].whole, c.reads[i].whole) << c.content << " read " << i;
        }
        FileCacheManager.Close(h);
    }
    char kept[4] = "ok";
    EXPECT_FALSE(FileCacheManager.ReadWholeLine(nullptr, kept, sizeof kept));
    EXPECT_STREQ(kept, "ok");
}

TEST(FileCache, HandlesOnOneFileKeepTheirOwnPositions) {
    test::AppTree tree;
    tree.Write("list.txt", "a\nb\nc\n");
    FileCacheHandle* h1 = FileCacheManager.Open("list.txt");
    FileCacheHandle* h2 = FileCacheManager.Open("LIST.TXT");
    ASSERT_TRUE(h1 && h2);
    // Two handles, but one entry: the content is cached once, even when the names differ in case.
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h1->entry, h2->entry);
    EXPECT_EQ(FileCacheManager.CountFiles(), 1);
    char line[16];
    FileCacheManager.ReadLine(h1, line, sizeof line);
    FileCacheManager.ReadLine(h1, line, sizeof line);
    EXPECT_STREQ(line, "b");
    FileCacheManager.ReadLine(h2, line, sizeof line);
    // The two reads through h1 have not moved h2, which still starts at the first line.
    EXPECT_STREQ(line, "a");
}

TEST(FileCache, NullClosedAndZeroSizeDoNothing) {
    test::AppTree tree;
    tree.Write("list.txt", "a\n");
    char line[8] = "keep";
    FileCacheManager.ReadLine(nullptr, line, sizeof line);
    EXPECT_STREQ(line, "keep");
    // A null handle is never at its end, and ReadLine does nothing with it, so a loop that runs
    // until IsEof must check the handle first.
    EXPECT_FALSE(FileCacheManager.IsEof(nullptr));
    FileCacheHandle* h = FileCacheManager.Open("list.txt");
    FileCacheManager.ReadLine(h, line, 0);
    EXPECT_STREQ(line, "keep");
    // With size 0 there is no room even for the terminator, so no input may be used up either.
    EXPECT_EQ(h->position, 0);
    FileCacheManager.Close(h);
    FileCacheManager.ReadLine(h, line, sizeof line);
    EXPECT_STREQ(line, "keep");
    FileCacheManager.Close(nullptr);
    EXPECT_EQ(FileCacheManager.Open("missing.txt"), nullptr);
    // Closing the handle left list.txt cached, and the failed open of missing.txt added no entry.
    EXPECT_EQ(FileCacheManager.CountFiles(), 1);
}

TEST(FileCache, FullFileTablePrintsAndFails) {
    test::AppTree tree;
    tree.Write("a.txt", "x");
    // LoadFile takes a new slot on every call, even for a name already cached, and returns its
    // index; this fills the table with one small file. Open, in contrast, shares the entry.
    for (int i = 0; i < FileCacheManager::kMaxFiles; ++i) ASSERT_EQ(FileCacheManager.LoadFile("a.txt"), i);
    EXPECT_EQ(FileCacheManager.LoadFile("a.txt"), -1);
    EXPECT_EQ(Console.GetLine(Console::kLines - 1), "ERROR in FileCacheManager: no more free space in cache! file: a.txt");
    EXPECT_NE(tree.Read("!console.txt").find("no more free space in cache! file: a.txt\n"), std::string::npos);
}

TEST(FileCache, FullHandleTablePrintsAndKeepsTheFile) {
    test::AppTree tree;
    tree.Write("a.txt", "x");
    for (int i = 0; i < FileCacheManager::kMaxHandles; ++i) ASSERT_NE(FileCacheManager.Open("a.txt"), nullptr);
    EXPECT_EQ(FileCacheManager.Open("a.txt"), nullptr);
    EXPECT_NE(tree.Read("!console.txt").find("ERROR in FileCacheManager: no more free file handles! file: a.txt"),
              std::string::npos);
    // The failed open must not take the cached file away from the handles still open on it.
    EXPECT_EQ(FileCacheManager.CountFiles(), 1);
    EXPECT_EQ(FileCacheManager.CountHandles(), FileCacheManager::kMaxHandles);
}

TEST(FileCache, DropReloadsFromDiskAndClosesItsHandles) {
    test::AppTree tree;
    tree.Write("a.txt", "old\n");
    FileCacheHandle* h = FileCacheManager.Open("a.txt");
    ASSERT_NE(h, nullptr);
    FileCacheManager.DropFile("A.TXT");
    EXPECT_EQ(FileCacheManager.CountFiles(), 0);
    // The handle itself can still be looked at after the drop; only its used flag says that its
    // entry is gone.
    EXPECT_FALSE(h->used);   // a handle left open would read freed memory
    char line[16] = "keep";
    FileCacheManager.ReadLine(h, line, sizeof line);
    EXPECT_STREQ(line, "keep");

    tree.Write("a.txt", "new\n");
    FileCacheHandle* again = FileCacheManager.Open("a.txt");
    ASSERT_NE(again, nullptr);
    FileCacheManager.ReadLine(again, line, sizeof line);
    // Dropping first is what makes the next Open read the disk again and see the rewritten file.
    EXPECT_STREQ(line, "new");
    // There is nothing to compare: dropping a name that is not cached just has to return.
    FileCacheManager.DropFile("not-cached.txt");
}

TEST(FileCache, NamesOutsideTheDataTreeAreRefused) {
    test::AppTree tree;
    EXPECT_EQ(FileCacheManager.LoadFile("..\\..\\etc\\passwd"), -1);
    // This file exists on Unix systems, so a cache that simply opened the name would succeed; the
    // -1 has to come from the name itself.
    EXPECT_EQ(FileCacheManager.LoadFile("/etc/passwd"), -1);
    EXPECT_EQ(FileCacheManager.CountFiles(), 0);
}

} // namespace
