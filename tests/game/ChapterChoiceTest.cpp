// The chapter choice: which worlds lead to it, where each half of the screen
// goes, the band that takes a click, what a choice changes, the texts by
// chapter, and the cursor that both screens move.
#include "tests/game/ScreensTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::GameTree;
using test::ScreensTree;

// Sets only the name the engine reports; no world is loaded. sizeof relies on the accessor giving
// the array itself by reference: with a pointer it would yield the pointer's size and cut the name
// short.
void InWorld(const char* world) { CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), world); }

// Two worlds for each chapter, then the matching rules: letter case is ignored, but the folder and
// the whole name must fit, so a name without "worlds\\" or one ending in ".w2" gives 0, as does an
// empty one.
TEST(ChapterChoice, TheChapterOfEachWorld) {
    const struct {
        const char* world;
        int chapter;
    } cases[] = {
        {"worlds\\07_siberia_03_Tobiah.w", 1},      {"worlds\\08_siberia_03_Rusko.w", 1},
        {"worlds\\15_iraq_village_Tobiah.w", 2},    {"worlds\\16_iraq_village_Rusko.w", 2},
        {"worlds\\20_zamek_powrot.w", 3},           {"worlds\\21_do_morza_Tobiah.w", 3},
        {"worlds\\25_lotniskowiec_03_Tobiah.w", 4}, {"worlds\\26_lotniskowiec_03_Rusko.w", 4},
        {"WORLDS\\21_DO_MORZA_TOBIAH.W", 3},        {"worlds\\09_Tavesh_intro_Tobiah.w", 0},
        {"21_do_morza_Tobiah.w", 0},                {"worlds\\21_do_morza_Tobiah.w2", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        GameTree tree;
        InWorld(c.world);
        EXPECT_EQ(MainGame.GetChapterIndex(), c.chapter) << c.world;
    }
}

// A click counts with the cursor strictly between 168 and 532 (grid units)
// and off the middle line; the chapter's row and the half give the world.
TEST(ChapterChoice, WhereAClickLeads) {
    // The rows near the limits sit one unit inside them: 511 and 513 around the middle line, 169
    // and 531 within the band. Chapter 3 is crossed compared with chapter 1: its left half leads
    // to the higher number, 23, and its right half to 22.
    struct Case {
        const char* what;
        const char* world;
        float x, y;   // grid units
        bool leftDown;
        const char* started;   // null: nothing chosen
    } cases[] = {
        {"chapter 1 left", "worlds\\07_siberia_03_Tobiah.w", 200, 300, true, "worlds\\09_Tavesh_intro_Tobiah.w"},
        {"chapter 1 right", "worlds\\08_siberia_03_Rusko.w", 800, 300, true, "worlds\\10_Tavesh_intro_Rusko.w"},
        {"chapter 2 right", "worlds\\15_iraq_village_Tobiah.w", 513, 169, true, "worlds\\18_zamek_niski_Rusko.w"},
        {"chapter 3 left leads to 23", "worlds\\20_zamek_powrot.w", 511, 531, true,
         "worlds\\23_lotniskowiec_02_Tobiah.w"},
        {"chapter 3 right leads to 22", "worlds\\21_do_morza_Tobiah.w", 900, 400, true,
         "worlds\\22_lotniskowiec_01_Rusko.w"},
        {"chapter 4 left", "worlds\\26_lotniskowiec_03_Rusko.w", 10, 400, true, "worlds\\27_tankowiec_01_Tobiah.w"},
        {"the middle line", "worlds\\21_do_morza_Tobiah.w", 512, 400, true, nullptr},
        {"the band's top", "worlds\\21_do_morza_Tobiah.w", 800, 168, true, nullptr},
        {"the band's bottom", "worlds\\21_do_morza_Tobiah.w", 800, 532, true, nullptr},
        {"above the band", "worlds\\21_do_morza_Tobiah.w", 800, 100, true, nullptr},
        {"button up", "worlds\\21_do_morza_Tobiah.w", 800, 400, false, nullptr},
        {"a world outside the table", "worlds\\test.w", 800, 400, true, nullptr},
    };
    for (const Case& c : cases) {
        ScreensTree tree;
        // At 640x480 both factors are 0.625, so the limits must be scaled as well: x 513 becomes
        // 320.625, still right of the middle at 320, and y 169 becomes 105.625, just below the
        // band's top at 105.
        ScreensTree::SetScreen(640, 480);
        InWorld(c.world);
        MainGame.StartChapterChoice();
        ScreensTree::MouseTo(c.x * GameSettings.m_fScaleX, c.y * GameSettings.m_fScaleY, c.leftDown);
        MainGame.UpdateChapterChoice();
        // WorldToStart is an empty string when nothing was chosen, so a null in the table is
        // compared as "".
        EXPECT_STREQ(Engine.WorldToStart(), c.started ? c.started : "") << c.what;
        // Counting the calls also catches a click that would start the world twice.
        EXPECT_EQ(GameTree::Count("EEngine::StartWorld"), c.started ? 1 : 0) << c.what;
        // The screen closes only with a choice; a click that leads nowhere leaves it open for the
        // next frame.
        EXPECT_EQ(MainGame.IsChapterChoiceActive(), c.started == nullptr) << c.what;
    }
}

// The right half is the main hero's: chosen, the game goes on with him, no
// items, no remembered weapons and full health; the left half the other way.
TEST(ChapterChoice, AChoiceSetsTheHeroAndStartsAfresh) {
    // Run for both halves, because the flag must be seen to change in each direction.
    for (bool right : {true, false}) {
        ScreensTree tree;
        InWorld("worlds\\21_do_morza_Tobiah.w");
        // Starts as the opposite of what the choice must set, so a choice that left the flag alone
        // would fail.
        GameSettings.m_bFirstHero = !right;
        // Leftovers of the game so far: health below full, a remembered weapon and an item in use.
        // All three must be gone after the choice.
        PlayerStatus.m_fHealth = 35.0f;
        Bronie.m_Remembered[3].used = true;
        ItemMgr.m_Items[7].used = true;
        MainGame.StartChapterChoice();
        // No screen size is set here, so the positions go in unscaled: 700 and 300 lie on either
        // side of 512, and y 300 is inside the band.
        ScreensTree::MouseTo(right ? 700.0f : 300.0f, 300.0f, true);
        MainGame.UpdateChapterChoice();

        EXPECT_STREQ(Engine.WorldToStart(),
                     right ? "worlds\\22_lotniskowiec_01_Rusko.w" : "worlds\\23_lotniskowiec_02_Tobiah.w");
        EXPECT_EQ(GameSettings.m_bFirstHero, right);
        EXPECT_FALSE(Bronie.m_Remembered[3].used);
        EXPECT_EQ(Bronie.m_pCurrentWeapon, nullptr);
        EXPECT_FALSE(ItemMgr.m_Items[7].used);
        EXPECT_EQ(PlayerStatus.m_fHealth, 100.0f);
        EXPECT_FALSE(MainGame.IsChapterChoiceActive());
    }
}

TEST(ChapterChoice, TheMenuActionTakesTheFrame) {
    ScreensTree tree;
    InWorld("worlds\\21_do_morza_Tobiah.w");
    MainGame.StartChapterChoice();
    // The menu action and a valid click fall in the same frame. On its own the click would start
    // world 22, so the empty WorldToStart below shows that the menu is handled first and the click
    // dropped.
    GameTree::HoldAction(CMainGame::kActionMenu, true);
    ScreensTree::MouseTo(700.0f, 300.0f, true);
    MainGame.UpdateChapterChoice();
    EXPECT_TRUE(Menu.IsOn());
    // The choice stays open behind the menu.
    EXPECT_TRUE(MainGame.IsChapterChoiceActive());
    EXPECT_STREQ(Engine.WorldToStart(), "");
}

TEST(ChapterChoice, TheScreenKeepsTheCursorAndShowsItsPicture) {
    ScreensTree tree(true);
    // Set before the screen opens, to a place that is neither the corner nor the middle, so that a
    // reset or a centring by StartChapterChoice would show.
    MainGame.m_fCursorX = 480.0f;
    MainGame.m_fCursorY = 720.0f;
    MainGame.StartChapterChoice();
    EXPECT_TRUE(MainGame.IsChapterChoiceActive());
    // The picture is recognised by its width.
    EXPECT_EQ(ScreensTree::PictureWidth(), test::kChapterWidth);
    EXPECT_TRUE(MainGame.m_Cursor.IsCreated());
    EXPECT_EQ(MainGame.m_fCursorX, 480.0f);
    EXPECT_EQ(MainGame.m_fCursorY, 720.0f);
}

// A world outside the table gets the texts of chapter 4, although a click there starts nothing.
// "LE24" is common to all chapters.
TEST(ChapterChoice, TheTextsByChapter) {
    const struct {
        const char* world;
        const char* heading;
        const char* second;
    } cases[] = {
        {"worlds\\07_siberia_03_Tobiah.w", "LE20", "LE25"},
        {"worlds\\16_iraq_village_Rusko.w", "LE21", "LE26"},
        {"worlds\\20_zamek_powrot.w", "LE22", "LE27"},
        {"worlds\\25_lotniskowiec_03_Tobiah.w", "LE23", "LE28"},
        {"worlds\\test.w", "LE23", "LE28"},
    };
    for (const auto& c : cases) {
        ScreensTree tree;
        ScreensTree::SetScreen(640, 480);
        InWorld(c.world);
        // Drawn without StartChapterChoice: the texts follow from the current world, not from the
        // screen being open.
        MainGame.RenderChapterChoice();
        const std::vector<test::Drawn>& drawn = test::DrawnTexts();
        // ASSERT, since the loop below reads three entries.
        ASSERT_EQ(drawn.size(), 3u) << c.world;
        // In drawing order, with heights in grid units: the heading lies above the clickable band
        // of 168 to 532, the other two below it.
        const std::pair<const char*, float> expected[] = {{c.heading, 110.0f}, {"LE24", 546.0f}, {c.second, 578.0f}};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(drawn[i].text, expected[i].first) << c.world;
            // Scaled to the 640x480 screen: 110 becomes 68.75, 546 becomes 341.25 and 578 becomes
            // 361.25, all centred on x 320.
            EXPECT_FLOAT_EQ(drawn[i].y, expected[i].second * 0.625f) << c.world;
            EXPECT_FLOAT_EQ(drawn[i].x, 512.0f * 0.625f) << c.world;
            EXPECT_TRUE(drawn[i].centre) << c.world;
        }
    }
}

// The cursor follows the mouse and stays within the screen less 32 units at
// the right and the bottom.
TEST(ChapterChoice, TheCursorStaysOnTheScreen) {
    // From 100, a move of 520 lands exactly on the right limit of 620, and 521 is held there; -100
    // lands exactly on 0. The axes are limited separately, as the last row shows with y left at
    // 100.
    const struct {
        double dx, dy;
        float x, y;
    } cases[] = {
        {10, 20, 110, 120},      {-500, -500, 0, 0},   {1000, 1000, 640 - 20, 480 - 20},
        {520, 360, 620, 460},    {521, 361, 620, 460}, {-100, 0, 0, 100},
    };
    for (const auto& c : cases) {
        ScreensTree tree;
        ScreensTree::SetScreen(640, 480);   // 32 units are 20 pixels
        // The position is in pixels and the mouse's movement is added unscaled: 100 and 10 give
        // 110 even though the screen factor is 0.625.
        MainGame.m_fCursorX = MainGame.m_fCursorY = 100.0f;
        Mouse.m_Current.dX = c.dx;
        Mouse.m_Current.dY = c.dy;
        MainGame.UpdateCursor();
        EXPECT_FLOAT_EQ(MainGame.m_fCursorX, c.x) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(MainGame.m_fCursorY, c.y) << c.dx << "," << c.dy;
    }
}

}  // namespace
