// The slot list of the menu's load and save pages: which files of "save\" are
// listed and in what order, what each slot shows, the new-save entry, and the
// header checks that need no running game.
#include "tests/game/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace savetest;

namespace {

// Writes save headers byte by byte instead of saving a game, so each test picks the version, flags
// and time stamp it needs. The scan results live in the global SaveMgr, and the helpers below read
// its list directly, so ScanSaves must run before Names or Find.
class SaveSlots : public SaveTree {
protected:
    // A save file's header (all the slot list reads), stamped at the time.
    void WriteHeader(const std::string& file, int version, bool hero, int difficulty, const std::string& description,
                     std::vector<int> time) const {
        Bytes b;
        AppendInt(b, uint32_t(version));
        b.push_back(hero ? 1 : 0);
        AppendInt(b, uint32_t(difficulty));
        AppendText(b, "worlds\\a.w");
        AppendText(b, description);
        // Each time field takes two bytes, low byte first, in the order year, month, day of week,
        // day, hour, minute, second, millisecond; 2026 becomes EA 07.
        for (int v : time) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
        WriteBytes("save/" + file, b);
    }

    // Walks the next links and checks every previous link on the way, so a list that is only half
    // linked fails even when its order is right. The head must have a null previous.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        const SaveSlot* previous = nullptr;
        for (const SaveSlot* s = SaveMgr.m_pFileList; s; s = s->next) {
            EXPECT_EQ(s->previous, previous) << s->name;
            names.push_back(s->name);
            previous = s;
        }
        return names;
    }
    static const SaveSlot* Find(const std::string& name) {
        for (const SaveSlot* s = SaveMgr.m_pFileList; s; s = s->next)
            if (name == s->name) return s;
        return nullptr;
    }
};

// Twelve entries go into the folder and seven are listed: four dated saves, two unreadable ones
// and the quick save. Both auto saves, the dot file, the folder and the .txt file are left out.
TEST_F(SaveSlots, NewestFirstQuickLastAutoNeverAndUnreadableByName) {
    //            year  month dow day hour min sec ms
    WriteHeader("3.sav", 9, true, 0, "Courtyard", {2026, 5, 5, 1, 9, 5, 0, 0});
    WriteHeader("10.sav", 9, false, 2, "Gate", {2026, 5, 5, 1, 10, 0, 0, 0});
    // Only a millisecond older than 3.sav, but with 59 in the seconds field against 0, so an order
    // that weighed seconds before minutes would put it first.
    WriteHeader("7.sav", 9, false, 1, "Older by a second", {2026, 5, 5, 1, 9, 4, 59, 999});
    // Its month and day are higher than those of the 2026 saves, yet it must follow them because
    // the year counts first.
    WriteHeader("12.sav", 9, false, 1, "Last year", {2025, 12, 1, 31, 23, 59, 0, 0});
    // The newest stamp of the listed, readable saves, so its last place can only come from its
    // name.
    WriteHeader("_quick.sav", 9, false, 1, "Quick save", {2027, 1, 5, 1, 0, 0, 0, 0});
    WriteHeader("_auto.sav", 9, false, 1, "Auto", {2027, 1, 5, 1, 0, 0, 0, 0});
    // "auto" is matched in any letter case and inside a longer name.
    WriteHeader("MyAUTOsave.sav", 9, false, 1, "Auto too", {2027, 1, 5, 1, 0, 0, 0, 0});
    WriteHeader("old.sav", 8, false, 1, "Version 8", {2027, 1, 5, 1, 0, 0, 0, 0});
    Write("save/junk.sav", "xy");
    Write("save/.hidden.sav", "");
    std::filesystem::create_directory(Root() + "/save/folder.sav");
    Write("save/other.txt", "");

    EXPECT_EQ(SaveMgr.ScanSaves(), 7);
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 7u);
    // The unreadable pair fills the fifth and sixth places; the order within that pair is not
    // compared here.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"10", "3", "7", "12"}));
    EXPECT_EQ(names.back(), "_quick");
    EXPECT_EQ(SaveMgr.m_iHighestSlot, 12);

    const SaveSlot* three = Find("3");
    ASSERT_NE(three, nullptr);
    EXPECT_STREQ(three->savePath, "save\\3.sav");
    EXPECT_STREQ(three->picturePath, "save\\3.bmp");
    EXPECT_STREQ(three->description, "Courtyard");
    EXPECT_EQ(std::string(three->dateText), Text(">S05") + " 1, 2026; 09: 05");
    EXPECT_EQ(std::string(three->difficultyText), Text(">Dif0"));
    EXPECT_EQ(std::string(three->heroText), Text(">PlR"));
    EXPECT_EQ(std::string(Find("12")->dateText), Text(">S12") + " 31, 2025; 23: 59");
    EXPECT_EQ(std::string(Find("10")->heroText), Text(">PlD"));
    EXPECT_EQ(std::string(Find("10")->difficultyText), Text(">Dif2"));
    for (const char* unreadable : {"old", "junk"}) {
        const SaveSlot* s = Find(unreadable);
        ASSERT_NE(s, nullptr) << unreadable;
        EXPECT_EQ(s->savePath, "save\\" + std::string(unreadable) + ".sav");
        EXPECT_STREQ(s->description, "") << unreadable;
        EXPECT_STREQ(s->dateText, "") << unreadable;
    }

    // A rescan builds the list afresh.
    std::filesystem::remove(Root() + "/save/10.sav");
    EXPECT_EQ(SaveMgr.ScanSaves(), 6);
    EXPECT_EQ(Names().front(), "3");
    EXPECT_EQ(SaveMgr.m_iHighestSlot, 12);
}

TEST_F(SaveSlots, NamesAreLoweredAndThoseThatDoNotFitAreLeftOut) {
    // A stem of 39 characters is the longest accepted. One of 40 is dropped whole, not cut short,
    // which leaves two of the three files.
    const std::string longest(39, 'a'), tooLong(40, 'b');
    for (const std::string& stem : {std::string("Slot"), longest, tooLong})
        WriteHeader(stem + ".SAV", 9, false, 1, "x", {2026, 1, 4, 1, 1, 1, 0, 0});
    EXPECT_EQ(SaveMgr.ScanSaves(), 2);
    EXPECT_NE(Find("slot"), nullptr);
    EXPECT_STREQ(Find("slot")->savePath, "save\\slot.sav");
    EXPECT_NE(Find(longest), nullptr);
}

TEST_F(SaveSlots, TheNewSaveEntryTakesTheNextNumberAndHighestSlotSaturates) {
    // The leading digits alone give the slot number: "41abc" counts as 41, so the new entry is
    // named 42.
    WriteHeader("41abc.sav", 9, false, 1, "x", {2026, 1, 4, 1, 1, 1, 0, 0});
    ASSERT_EQ(SaveMgr.ScanSaves(), 1);
    SaveMgr.AddNewSlotEntry();
    const SaveSlot* head = SaveMgr.m_pFileList;
    EXPECT_STREQ(head->name, "42");
    EXPECT_EQ(std::string(head->description), Text(">S00"));
    // The date comes from the fixture's fixed clock. Unlike a scanned save's "09: 05", the new
    // entry's time has no padding and no space.
    EXPECT_EQ(std::string(head->dateText), Text(">S05") + " 1, 2026; 9:5");
    EXPECT_EQ(head->next->previous, head);
    EXPECT_EQ(Names(), (std::vector<std::string>{"42", "41abc"}));

    // Twenty nines exceed even 64 bits, so the number must be clamped while it is read, and adding
    // an entry must not step past the limit.
    WriteHeader("99999999999999999999.sav", 9, false, 1, "x", {2026, 1, 4, 1, 1, 1, 0, 0});
    SaveMgr.ScanSaves();
    EXPECT_EQ(SaveMgr.m_iHighestSlot, SaveMgr::kMaxSlotNumber);
    SaveMgr.AddNewSlotEntry();
    EXPECT_EQ(SaveMgr.m_iHighestSlot, SaveMgr::kMaxSlotNumber);
    EXPECT_STREQ(SaveMgr.m_pFileList->name, "2147483647");
}

TEST_F(SaveSlots, OutOfRangeMonthAndDifficultyShowAQuestionMark) {
    WriteHeader("1.sav", 9, false, 5, "x", {2026, 13, 4, 1, 1, 1, 0, 0});
    ASSERT_EQ(SaveMgr.ScanSaves(), 1);
    EXPECT_STREQ(SaveMgr.m_pFileList->dateText, "? 1, 2026; 01: 01");
    EXPECT_STREQ(SaveMgr.m_pFileList->difficultyText, "?");
}

TEST_F(SaveSlots, CheckSaveFileAndTheSavesWorld) {
    WriteHeader("good.sav", 9, false, 1, "x", {2026, 1, 4, 1, 1, 1, 0, 0});
    WriteHeader("old.sav", 8, false, 1, "x", {2026, 1, 4, 1, 1, 1, 0, 0});
    struct Case {
        const char* name;
        bool ok;
        const char* key;
    } cases[] = {{"good", true, ""}, {"old", false, ">S14"}, {"none", false, ">S13"}};
    for (const Case& c : cases) {
        // Clears the line first, so the text read below comes from this call and not from the
        // previous case.
        Panel.SetSubtitleLines(nullptr, nullptr, nullptr);
        EXPECT_EQ(SaveMgr.CheckSaveFile(c.name), c.ok) << c.name;
        EXPECT_EQ(Subtitle(), c.key[0] ? Text(c.key) : std::string()) << c.name;
    }
    char world[256];
    EXPECT_TRUE(SaveMgr.GetSaveWorld("good", world, sizeof world));
    EXPECT_STREQ(world, "worlds\\a.w");
    // The buffer still holds the path from the call above, so the empty string shows that a failed
    // call clears it.
    EXPECT_FALSE(SaveMgr.GetSaveWorld("old", world, sizeof world));
    EXPECT_STREQ(world, "");
}

}  // namespace
