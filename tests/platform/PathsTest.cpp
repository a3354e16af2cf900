// The resolver: data-file names in any case and with backslashes find real files.
#include "platform/Files.h"
#include "platform/Paths.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace {

// The expected part begins with a slash because it is appended directly to the tree's root.
struct ResolveCase {
    const char* name;
    const char* expected;   // relative to the root
};

TEST(Paths, ResolvesCaseAndBackslashes) {
    test::TempTree tree;
    tree.Write("Worlds/Test.w", "x");
    tree.Write("scripts/ai/Level1.txt", "x");
    // In the fifth name the single dots drop out and "x\.." cancels itself, although no folder x
    // exists in the tree. A doubled backslash counts as one separator.
    const ResolveCase cases[] = {
        {"worlds\\test.w", "/Worlds/Test.w"},
        {"WORLDS\\TEST.W", "/Worlds/Test.w"},
        {"Worlds/Test.w", "/Worlds/Test.w"},
        {"scripts\\AI\\level1.TXT", "/scripts/ai/Level1.txt"},
        {".\\scripts\\.\\ai\\x\\..\\Level1.txt", "/scripts/ai/Level1.txt"},
        {"scripts\\\\ai\\level1.txt", "/scripts/ai/Level1.txt"},
        // A missing file keeps the spelling it was given, below the folders that exist.
        {"SCRIPTS\\new\\File.TXT", "/scripts/new/File.TXT"},
    };
    for (const ResolveCase& c : cases)
        EXPECT_EQ(plat::ResolvePath(c.name), tree.Root() + c.expected) << c.name;
}

// Both files must exist side by side, so this needs a file system that tells case apart.
TEST(Paths, ExactSpellingWinsOverAnotherCase) {
    test::TempTree tree;
    tree.Write("a/Name.txt", "upper");
    tree.Write("a/name.txt", "lower");
    EXPECT_EQ(plat::ResolvePath("a\\name.txt"), tree.Root() + "/a/name.txt");
    EXPECT_EQ(plat::ResolvePath("a\\Name.txt"), tree.Root() + "/a/Name.txt");
}

TEST(Paths, CacheFollowsFilesCreatedAndDeletedLater) {
    test::TempTree tree;
    tree.Write("fx/Light.fx", "1");
    // Fill the cache with a listing of fx/ by a miss.
    EXPECT_EQ(plat::ResolvePath("fx\\missing.fx"), tree.Root() + "/fx/missing.fx");
    // The listing read for the miss already holds Light.fx, so this name can be matched from it.
    EXPECT_EQ(plat::ResolvePath("fx\\light.fx"), tree.Root() + "/fx/Light.fx");

    tree.Write("fx/Water.FX", "2");   // created after the listing was read
    // A stale listing would treat the file as missing and give back the spelling asked for,
    // water.fx.
    EXPECT_EQ(plat::ResolvePath("fx\\water.fx"), tree.Root() + "/fx/Water.FX");

    ASSERT_TRUE(plat::DeleteFile("fx\\LIGHT.FX"));
    tree.Write("fx/LIGHT.fx", "3");   // the same name comes back in another case
    // An entry kept from before the deletion would still answer Light.fx, a file that is gone.
    EXPECT_EQ(plat::ResolvePath("fx\\light.fx"), tree.Root() + "/fx/LIGHT.fx");
}

// What counts is where the path leads, not whether it contains "..". "a\..\b.txt" goes one down
// and one up and stays inside, while a second ".." climbs above the root. Rooted names and drive
// letters are refused outright, and the empty name is accepted.
TEST(Paths, DataNamesStayInsideTheTree) {
    test::TempTree tree;
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"worlds\\test.w", true},
        {"a\\..\\b.txt", true},
        {"..\\secret.txt", false},
        {"a\\..\\..\\b.txt", false},
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"C:\\windows\\x.ini", false},
        {"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::IsSafeDataName(c.name), c.safe) << c.name;
        std::string out;
        // ResolveDataPath must give the same verdict as IsSafeDataName. The path it writes to out
        // is not looked at here.
        EXPECT_EQ(plat::ResolveDataPath(c.name, out), c.safe) << c.name;
    }
}

// The steps build on each other: each one works on the files the earlier ones left behind, so
// their order matters.
TEST(Files, OperationsGoThroughTheResolver) {
    test::TempTree tree;
    tree.Write("Save/Slot.sav", "abc");
    EXPECT_TRUE(plat::FileExists("save\\slot.sav"));
    EXPECT_EQ(plat::FileSize("SAVE\\SLOT.SAV"), 3);
    EXPECT_TRUE(plat::CopyFile("save\\slot.sav", "save\\copy.sav"));
    EXPECT_EQ(tree.Read("Save/copy.sav"), "abc");
    // The old content is longer than the copy, so a destination that was not cut short would show.
    // The copy is asked for as COPY.sav and must land in the existing copy.sav, not in a second
    // file beside it.
    tree.Write("Save/copy.sav", "old old");
    EXPECT_TRUE(plat::CopyFile("save\\slot.sav", "save\\COPY.sav"));   // overwrites
    EXPECT_EQ(tree.Read("Save/copy.sav"), "abc");
    EXPECT_TRUE(plat::DeleteFile("save\\copy.sav"));
    EXPECT_FALSE(tree.Exists("Save/copy.sav"));
    EXPECT_TRUE(plat::DeleteFile("save\\copy.sav"));   // missing is no error
    EXPECT_FALSE(plat::CopyFile("save\\nothing.sav", "save\\x.sav"));
    EXPECT_TRUE(plat::MakeFolder("save\\Thumbs"));
    EXPECT_TRUE(plat::MakeFolder("SAVE\\thumbs"));    // existing is no error
    EXPECT_TRUE(plat::IsFolder("save\\thumbs"));
    // On Linux, opening a folder for reading can succeed at first, so OpenFile has to refuse it
    // explicitly.
    EXPECT_EQ(plat::OpenFile("save", "rb"), nullptr);  // a folder is no file
}

TEST(Files, AnAtomicWriteReplacesTheWholeFileOrNothing) {
    test::TempTree tree;
    tree.Write("Cache/Entry.txt", "old content, longer than the new one");
    // The new content is shorter than the old, so any leftover tail would show in the read below.
    EXPECT_TRUE(plat::WriteFileAtomic("cache\\entry.txt", "new", 3));
    EXPECT_EQ(tree.Read("Cache/Entry.txt"), "new");
    // Writing no bytes still creates the file.
    EXPECT_TRUE(plat::WriteFileAtomic("cache\\fresh.txt", "", 0));
    EXPECT_TRUE(tree.Exists("Cache/fresh.txt"));
    // No temporary stays behind on success.
    for (const plat::DirEntry& e : plat::ScanFolder("cache\\*.*"))
        EXPECT_FALSE(e.name.ends_with(plat::kAtomicTemporarySuffix)) << e.name;

    // A missing folder or a folder in the file's place: refused, nothing left.
    EXPECT_FALSE(plat::WriteFileAtomic("missing\\entry.txt", "x", 1));
    // The refused write must not create the missing folder on its way.
    EXPECT_FALSE(plat::FileExists("missing"));
    ASSERT_TRUE(plat::MakeFolder("cache\\taken"));
    EXPECT_FALSE(plat::WriteFileAtomic("cache\\taken", "x", 1));
    EXPECT_TRUE(plat::IsFolder("cache\\taken"));
    EXPECT_EQ(plat::ScanFolder("cache\\*.tmp").size(), 0u);
}

// The pattern must cover the whole name, whatever the case: "*a*b" matches xaxxb but not xaxxbc. A
// "?" takes exactly one character, so lght.fx fails "l?ght.*". "*.*" matches every name, even
// README, which has no dot.
TEST(Files, WildcardTable) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.fx", "light.fx", true},   {"*.fx", "LIGHT.FX", true},   {"*.fx", "light.fxo", false},
        {"*.*", "README", true},      {"*", "a.b.c", true},         {"l?ght.*", "light.fx", true},
        {"l?ght.*", "lght.fx", false}, {"*a*b", "xaxxb", true},     {"*a*b", "xaxxbc", false},
        {"test.w", "TEST.W", true},   {"a*", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Files, ScansAreSortedWithoutRegardToCase) {
    test::TempTree tree;
    tree.Write("fx/b.fx", "");
    tree.Write("fx/A.fx", "");
    tree.Write("fx/c.FX", "");
    tree.Write("fx/notes.txt", "");
    tree.Write("fx/Sub/z.fx", "");
    // The scan stays in the one folder, so Sub/z.fx is not found.
    auto entries = plat::ScanFolder("FX\\*.fx");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "A.fx");
    EXPECT_EQ(entries[1].name, "b.fx");
    EXPECT_EQ(entries[2].name, "c.FX");
    // The path keeps the folder as the caller spelled it, FX, while the name has its spelling on
    // disk.
    EXPECT_EQ(entries[0].path, "FX\\A.fx");
    for (const auto& e : entries) EXPECT_FALSE(e.folder);

    auto all = plat::ScanFolder("fx\\*.*");
    // Four files and the folder Sub. This scan is the one that proves the order: sorted by plain
    // character codes, Sub would come before notes.txt.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3].name, "notes.txt");
    EXPECT_EQ(all[4].name, "Sub");
    EXPECT_TRUE(all[4].folder);
}

TEST(Files, RecursiveScanVisitsSubfoldersInOrder) {
    test::TempTree tree;
    tree.Write("textures/b.tga", "");
    tree.Write("textures/a/z.tga", "");
    tree.Write("textures/a/y.dds", "");
    tree.Write("textures/C/x.tga", "");
    // Subfolders are entered although their own names do not match *.tga, and only matching files
    // are listed.
    auto entries = plat::ScanFolder("textures\\*.tga", true);
    std::vector<std::string> paths;
    for (const auto& e : entries) paths.push_back(e.path);
    // Files and subfolders share one order without regard to case: a, b.tga, C. Listing all files
    // before the subfolders would put b.tga first.
    EXPECT_EQ(paths, (std::vector<std::string>{"textures\\a\\z.tga", "textures\\b.tga", "textures\\C\\x.tga"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(plat::ScanFolder("nowhere\\*.*").empty());
}

} // namespace
