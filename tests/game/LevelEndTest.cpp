// The level-end statistics screen: how a level ends (at once without
// statistics, else on the screen with its picture, cursor and music), which
// names are refused, the OK button's exact rectangle in single player only,
// the menu as the way out, and the statistics and play time as drawn.
#include "tests/game/ScreensTestSupport.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::GameTree;
using test::ScreensTree;

// A weapon in hand remembered at an earlier level end: remembering the
// weapons again with empty hands remembers no slot in hand, which shows the
// weapons were remembered.
void MarkStaleRememberedWeapon() { Bronie.m_iRememberedSlot = 5; }
bool WeaponsRemembered() { return Bronie.m_iRememberedSlot == CBronie::kNoSlot; }

TEST(LevelEnd, WhatEndingALevelDoes) {
    const std::string tooLong(CMainGame::kNameBytes, 'w');
    const std::string longest = "worlds\\" + std::string(CMainGame::kNameBytes - 1 - 9, 'w') + ".w";
    ASSERT_EQ(longest.size(), size_t(CMainGame::kNameBytes - 1));
    struct Case {
        const char* what;
        const char* name;
        bool noStats;
        bool screen;            // the statistics screen opened
        const char* started;    // the world asked for at once, or null
        bool remembered;
        const char* console;    // a console line, or null
    } cases[] = {
        {"null", nullptr, false, false, nullptr, false, nullptr},
        {"empty", "", true, false, nullptr, false, nullptr},
        {"statistics", "worlds\\next.w", false, true, nullptr, false, nullptr},
        {"no statistics", "worlds\\next.w", true, false, "worlds\\next.w", true, nullptr},
        {"the longest name fits", longest.c_str(), false, true, nullptr, false, nullptr},
        {"too long for the buffer", tooLong.c_str(), false, false, nullptr, false, "LevelEnd: world name too long: "},
        {"too long, no statistics", tooLong.c_str(), true, false, nullptr, false, "LevelEnd: world name too long: "},
    };
    for (const Case& c : cases) {
        ScreensTree tree;
        strai level;
        level.noStats = c.noStats;
        GameAI.m_pCurrentLevel = &level;
        CopyText(MainGame.m_szNextWorld, sizeof MainGame.m_szNextWorld, "worlds\\before.w");
        MarkStaleRememberedWeapon();
        MainGame.LevelEnd(c.name);
        GameAI.m_pCurrentLevel = nullptr;

        EXPECT_EQ(MainGame.IsLevelEndActive(), c.screen) << c.what;
        EXPECT_EQ(GameTree::Count("CSoundMgr::StopAllSounds"), c.screen ? 1 : 0) << c.what;
        EXPECT_EQ(GameTree::Count("CMainGame::PlayMusic"), c.screen ? 1 : 0) << c.what;
        EXPECT_STREQ(MainGame.GetMusicName(), c.screen ? "music\\MineExit.ogg" : "") << c.what;
        EXPECT_STREQ(MainGame.m_szNextWorld, c.screen ? c.name : "worlds\\before.w") << c.what;
        EXPECT_EQ(GameTree::Count("EEngine::StartWorld"), c.started ? 1 : 0) << c.what;
        EXPECT_STREQ(Engine.WorldToStart(), c.started ? c.started : "") << c.what;
        EXPECT_EQ(WeaponsRemembered(), c.remembered) << c.what;
        const std::vector<std::string> lines = test::ConsoleLines();
        const bool told = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind("LevelEnd: world name too long: ", 0) == 0;
        });
        EXPECT_EQ(told, c.console != nullptr) << c.what;
    }
}

TEST(LevelEnd, TheScreensOpenWithTheirPictureAndTheCursorAtTheOrigin) {
    ScreensTree tree(true);
    MainGame.m_fCursorX = MainGame.m_fCursorY = 300.0f;
    MainGame.LevelEnd("worlds\\next.w");
    EXPECT_EQ(ScreensTree::PictureWidth(), test::kStatsWidth);
    EXPECT_TRUE(MainGame.m_Cursor.IsCreated());
    EXPECT_EQ(MainGame.m_fCursorX, 0.0f);
    EXPECT_EQ(MainGame.m_fCursorY, 0.0f);
    // Sounds stop before the screen's music starts.
    EXPECT_EQ(GameTree::Only({"CSoundMgr::StopAllSounds", "CMainGame::PlayMusic"}),
              (std::vector<std::string>{"CSoundMgr::StopAllSounds", "CMainGame::PlayMusic"}));

    // Leaving the world lets both go.
    MainGame.OnExitWorld();
    EXPECT_EQ(ScreensTree::PictureWidth(), 0);
    EXPECT_FALSE(MainGame.m_Cursor.IsCreated());

    MainGame.MultiLevelEnd();
    EXPECT_TRUE(MainGame.IsLevelEndActive());
    EXPECT_EQ(ScreensTree::PictureWidth(), test::kMultiStatsWidth);
    EXPECT_STREQ(MainGame.GetMusicName(), "music\\MineExit.ogg");
}

// The OK button lies strictly inside x 420..580, y 706..740 (grid units),
// answers the left button in single player only, and leads to the next world
// or, after a chapter's last world, to the chapter choice.
TEST(LevelEnd, OkTakesAClickStrictlyInsideItInSinglePlayerOnly) {
    struct Case {
        const char* what;
        int width, height;   // the screen
        float x, y;          // grid units
        bool leftDown;
        int netMode;
        const char* world;
        const char* expected;   // "next", "chapter" or "stay"
    } cases[] = {
        {"inside", 1024, 768, 500, 720, true, 0, "worlds\\test.w", "next"},
        {"just inside the corners", 1024, 768, 421, 707, true, 0, "worlds\\test.w", "next"},
        {"just inside the far corner", 1024, 768, 579, 739, true, 0, "worlds\\test.w", "next"},
        {"left edge", 1024, 768, 420, 720, true, 0, "worlds\\test.w", "stay"},
        {"right edge", 1024, 768, 580, 720, true, 0, "worlds\\test.w", "stay"},
        {"top edge", 1024, 768, 500, 706, true, 0, "worlds\\test.w", "stay"},
        // The cursor stops 32 units above the bottom, still on the button.
        {"below the screen's last rows", 1024, 768, 500, 760, true, 0, "worlds\\test.w", "next"},
        {"button up", 1024, 768, 500, 720, false, 0, "worlds\\test.w", "stay"},
        {"server", 1024, 768, 500, 720, true, 1, "worlds\\test.w", "stay"},
        {"client", 1024, 768, 500, 720, true, 2, "worlds\\test.w", "stay"},
        {"a chapter's last world", 1024, 768, 500, 720, true, 0, "worlds\\21_do_morza_Tobiah.w", "chapter"},
        {"scaled: inside", 640, 480, 421, 739, true, 0, "worlds\\test.w", "next"},
        {"scaled: on the edge", 640, 480, 420, 720, true, 0, "worlds\\test.w", "stay"},
        {"scaled: where unscaled numbers would take it", 640, 480, 500 / 0.625f + 1, 720, true, 0,
         "worlds\\test.w", "stay"},
    };
    for (const Case& c : cases) {
        ScreensTree tree;
        ScreensTree::SetScreen(c.width, c.height);
        CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), c.world);
        MainGame.LevelEnd("worlds\\next.w");
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MarkStaleRememberedWeapon();
        ScreensTree::MouseTo(c.x * GameSettings.m_fScaleX, c.y * GameSettings.m_fScaleY, c.leftDown);
        MainGame.UpdateLevelEnd();

        const std::string expected = c.expected;
        EXPECT_EQ(MainGame.IsLevelEndActive(), expected == "stay") << c.what;
        EXPECT_EQ(MainGame.IsChapterChoiceActive(), expected == "chapter") << c.what;
        EXPECT_STREQ(Engine.WorldToStart(), expected == "next" ? "worlds\\next.w" : "") << c.what;
        EXPECT_EQ(WeaponsRemembered(), expected == "next") << c.what;
    }
}

TEST(LevelEnd, TheMenuActionOpensTheMenuUnlessAWorldSwitchIsPending) {
    for (bool switching : {false, true}) {
        ScreensTree tree;
        MainGame.LevelEnd("worlds\\next.w");
        EngineTestAccess::SwitchingWorld() = switching;
        GameTree::HoldAction(CMainGame::kActionMenu, true);
        // A click on OK in the same frame: the menu takes the frame.
        ScreensTree::MouseTo(500, 720, true);
        MainGame.UpdateLevelEnd();
        EXPECT_EQ(Menu.IsOn(), !switching);
        EXPECT_EQ(MainGame.IsLevelEndActive(), !switching) << "OK ran only when the menu did not open";
        EXPECT_FLOAT_EQ(MainGame.m_fCursorX, switching ? 500.0f : 0.0f) << "the cursor stood while the menu opened";
    }
}

// The play time as hours and two-digit minutes and seconds, truncated to whole
// seconds.
TEST(LevelEnd, ThePlayTimeLine) {
    const struct {
        float seconds;
        const char* line;
    } cases[] = {
        {0.0f, "LE03 0:00:00"},
        {545.9f, "LE03 0:09:05"},
        {3725.0f, "LE03 1:02:05"},
        {36059.5f, "LE03 10:00:59"},
    };
    for (const auto& c : cases) {
        ScreensTree tree;
        PlayerStatus.m_fPlayTime = c.seconds;
        MainGame.RenderLevelEnd();
        const test::Drawn* line = test::FindDrawn(c.line);
        ASSERT_NE(line, nullptr) << c.line;
        EXPECT_TRUE(line->centre);
        EXPECT_FLOAT_EQ(line->x, 512.0f);
        EXPECT_FLOAT_EQ(line->y, 184.0f);
    }
}

TEST(LevelEnd, TheStatisticsRowsForTheLevelAndTheGame) {
    ScreensTree tree;
    ScreensTree::SetScreen(640, 480);
    struct PlayerStatus& s = PlayerStatus;
    s.m_iShots[0] = 0, s.m_iShots[1] = 30;   // no shot this level
    s.m_iHits[0] = 0, s.m_iHits[1] = 10;
    s.m_iMeleeHits[0] = 2, s.m_iMeleeHits[1] = 4;
    s.m_iShotKills[0] = 3, s.m_iShotKills[1] = 6;
    s.m_iHeadShots[0] = 1, s.m_iHeadShots[1] = 5;
    s.m_iKills[0] = 7, s.m_iKills[1] = 9;
    s.m_iMedkitsUsed[0] = 8, s.m_iMedkitsUsed[1] = 11;
    MainGame.RenderLevelEnd();

    const float sx = 0.625f, sy = 0.625f;
    const struct {
        const char* label;
        const char* level;
        const char* game;
    } rows[] = {
        {"LE06", "0", "30"}, {"LE07", "0", "10"}, {"LE08", "0%", "33%"}, {"LE09", "2", "4"},
        {"LE10", "3", "6"},  {"LE11", "1", "5"},  {"LE12", "7", "9"},    {"LE13", "8", "11"},
    };
    // Every text after the column heads, in drawing order: label, level, game.
    const std::vector<test::Drawn>& drawn = test::DrawnTexts();
    size_t i = 0;
    while (i < drawn.size() && drawn[i].text != "LE06") ++i;
    ASSERT_LE(i + 3 * std::size(rows), drawn.size());
    float y = 296.0f * sy;
    for (const auto& row : rows) {
        const test::Drawn* cells = &drawn[i];
        const std::pair<const char*, float> expected[] = {{row.label, 580.0f}, {row.level, 720.0f}, {row.game, 860.0f}};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(cells[k].text, expected[k].first) << row.label;
            EXPECT_FLOAT_EQ(cells[k].x, expected[k].second * sx) << row.label;
            EXPECT_FLOAT_EQ(cells[k].y, y) << row.label;
            EXPECT_TRUE(cells[k].alignRight && !cells[k].centre) << row.label;
            EXPECT_EQ(cells[k].color, 0xFFC86304u) << row.label;
        }
        i += 3;
        y += 32.0f * sy;
    }
    // The column heads 48 units above the first row.
    const test::Drawn* head = test::FindDrawn("LE05");
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(head->x, 860.0f * sx);
    EXPECT_FLOAT_EQ(head->y, 248.0f * sy);
}

TEST(LevelEnd, OkIsDrawnInSinglePlayerOnly) {
    for (int netMode : {0, 1, 2}) {
        ScreensTree tree;
        MultiTestAccess::SetRole(NetRole(netMode));
        MainGame.RenderLevelEnd();
        const test::Drawn* ok = test::FindDrawn("OK");
        EXPECT_EQ(ok != nullptr, netMode == 0) << netMode;
        if (ok) {
            EXPECT_TRUE(ok->centre);
            EXPECT_FLOAT_EQ(ok->x, 500.0f);
            EXPECT_FLOAT_EQ(ok->y, 706.0f);
        }
    }
}

}  // namespace
