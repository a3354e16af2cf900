// A saved game ends with its last block: bytes after it refuse the save with
// one console line, the running game as it was (or, at the title menu, no
// world left running); the same save without them loads. What an
// interrupted write left in "save\" is removed at start-up, nothing else.
#include "tests/game/SaveTestSupport.h"

#include "base/Console.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "game/SaveMgr.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "ui/CMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace savetest;

namespace {

class SaveFileEnd : public SaveTree {
protected:
    // The console's lines since the mark, joined (a long line is split over
    // screen lines of 79 characters).
    static void Mark() { Console.Print("-- mark --"); }
    static std::string SinceMark() {
        const std::vector<std::string> lines = test::ConsoleLines();
        auto mark = std::find(lines.rbegin(), lines.rend(), "-- mark --");
        std::string text;
        for (auto it = mark.base(); it != lines.end(); ++it) text += *it;
        return text;
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    // A good save of "worlds\a.w" with the special meter at 0.5.
    Bytes GoodSave() {
        Enter("worlds\\a.w");
        PlayerStatus.m_fSpecial = 0.5f;
        EXPECT_TRUE(SaveMgr.Save("good", false, "text"));
        return File("save/good.sav");
    }
};

TEST_F(SaveFileEnd, BytesAfterTheLastBlockRefuseTheSaveWithOneLine) {
    const Bytes good = GoodSave();
    ASSERT_GT(good.size(), 400u);
    struct Case {
        const char* what;
        size_t extra;
        uint8_t fill;
    } cases[] = {{"70 KB of junk", 70 * 1024, 0xA5}, {"one zero byte", 1, 0}, {"a second save's worth", good.size(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter("worlds\\b.w");
        Engine.SetWorldReady(true);
        Console.EndLoadingBlock();
        PlayerStatus.m_fSpecial = 0.25f;
        Bytes damaged = good;
        damaged.insert(damaged.end(), c.extra, c.fill);
        WriteBytes("save/bad.sav", damaged);
        const Bytes running = Written([](plat::ByteWriter& f) { return SaveMgr.WriteSaveStream(f, "x", false, nullptr); });
        Mark();

        EXPECT_FALSE(SaveMgr.Load("bad"));
        EXPECT_STREQ(Engine.CurrentWorld(), "worlds\\b.w");
        EXPECT_EQ(MainGame.WorldFrame(), 300u);
        EXPECT_EQ(PlayerStatus.m_fSpecial, 0.25f);
        EXPECT_EQ(Subtitle(), Text(">S14"));
        // The way back is a load too: it forces the player's collision refresh.
        EXPECT_TRUE(PlayerTestAccess::ForceCollisionRefresh());
        PlayerTestAccess::ForceCollisionRefresh() = false;
        const Bytes after = Written([](plat::ByteWriter& f) { return SaveMgr.WriteSaveStream(f, "x", false, nullptr); });
        EXPECT_EQ(FirstDifference(after, running), running.size()) << "every block as it was";
        const std::string said = SinceMark();
        EXPECT_EQ(Count(said, "ERROR in saved game: save\\bad.sav: " + std::to_string(c.extra) +
                                  " bytes follow its last block; saved game refused"),
                  1)
            << said;
        EXPECT_EQ(Count(said, "Saved game"), 0) << "one line says it: " << said;
    }
    // The same bytes without what followed load.
    WriteBytes("save/bad.sav", good);
    EXPECT_TRUE(SaveMgr.Load("bad"));
    EXPECT_STREQ(Engine.CurrentWorld(), "worlds\\a.w");
    EXPECT_EQ(PlayerStatus.m_fSpecial, 0.5f);
}

// At the title menu there is no game to go back to: the world entered for the
// save is left again.
TEST_F(SaveFileEnd, FromTheTitleMenuBytesAfterTheEndLeaveNoWorld) {
    Bytes damaged = GoodSave();
    damaged.insert(damaged.end(), 70 * 1024, 0x5A);
    WriteBytes("save/bad.sav", damaged);
    Engine.ProcessStartWorld(nullptr);
    EngineTestAccess::CurrentWorld()[0] = '\0';
    Mark();
    EXPECT_FALSE(SaveMgr.Load("bad"));
    EXPECT_FALSE(Engine.WorldLoaded());
    EXPECT_EQ(Engine.FindObject("box1", false), nullptr);
    EXPECT_NE(SinceMark().find("bytes follow its last block; saved game refused"), std::string::npos) << SinceMark();
}

TEST_F(SaveFileEnd, StartUpRemovesOnlyTheTemporariesAnInterruptedSaveLeft) {
    const std::vector<std::string> stale = {"save/_quick.sav.tmp", "save/3.sav.tmp", "save/3.bmp.tmp"};
    const std::vector<std::string> kept = {"save/3.sav", "save/3.bmp", "save/notes.tmp", "save/keys.cfg",
                                           "save/keys.cfg.tmp", "save/.sav.tmp", "temp.sav.tmp"};
    for (const std::string& name : stale) Write(name, "half a save");
    for (const std::string& name : kept) Write(name, "kept");
    Mark();
    EXPECT_EQ(SaveMgr.RemoveStaleTemporaries(), int(stale.size()));
    for (const std::string& name : stale) EXPECT_FALSE(Exists(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(Exists(name)) << name;
    const std::string said = SinceMark();
    EXPECT_EQ(Count(said, "Removed what an interrupted save left: save\\"), int(stale.size())) << said;
    EXPECT_EQ(SaveMgr.RemoveStaleTemporaries(), 0);
}

}  // namespace
