// The end of the campaign: what opening the end-game screen does, the menu as
// its only exit, the credits table's limits, and the rising list as drawn.
#include "tests/game/ScreensTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::GameTree;
using test::ScreensTree;

TEST(Credits, TheEndGameScreenOpensOnceWithItsPictureMusicAndCredits) {
    ScreensTree tree(true);
    GameAI.SetVariable("end_game");
    MainGame.Update();
    EXPECT_TRUE(MainGame.m_bEndGameActive);
    EXPECT_FALSE(GameAI.IsVariableSet("end_game"));
    EXPECT_EQ(ScreensTree::PictureWidth(), test::kEndGameWidth);
    EXPECT_EQ(GameTree::Only({"CSoundMgr::StopAllSounds", "CMainGame::PlayMusic"}),
              (std::vector<std::string>{"CSoundMgr::StopAllSounds", "CMainGame::PlayMusic"}));
    EXPECT_STREQ(MainGame.GetMusicName(), "music\\MineExit.ogg");
    EXPECT_EQ(MainGame.m_fCreditsOffset, 768.0f);
    ASSERT_GT(MainGame.GetCreditsCount(), 0);
    EXPECT_STRNE(MainGame.GetCreditsLine(0), "");

    // The next frame runs the screen, not the opening again.
    MainGame.m_fCreditsOffset = 100.0f;
    MainGame.Update();
    EXPECT_EQ(GameTree::Count("CMainGame::EndGame"), 1);
    EXPECT_EQ(GameTree::Count("CMainGame::UpdateEndGame"), 1);
    EXPECT_EQ(MainGame.m_fCreditsOffset, 100.0f);
}

TEST(Credits, OnlyTheMenuLeadsAway) {
    ScreensTree tree;
    MainGame.EndGame();
    // Clicks anywhere, the OK place included, do nothing.
    for (const auto& [x, y] : {std::pair{500.0f, 720.0f}, std::pair{800.0f, 300.0f}}) {
        ScreensTree::MouseTo(x, y, true);
        MainGame.UpdateEndGame();
    }
    EXPECT_TRUE(MainGame.m_bEndGameActive);
    EXPECT_EQ(GameTree::Count("EEngine::StartWorld"), 0);
    EXPECT_FALSE(Menu.IsOn());

    EngineTestAccess::SwitchingWorld() = true;
    GameTree::HoldAction(CMainGame::kActionMenu, true);
    MainGame.UpdateEndGame();
    EXPECT_FALSE(Menu.IsOn()) << "not while a world switch is pending";
    EngineTestAccess::SwitchingWorld() = false;
    MainGame.UpdateEndGame();
    EXPECT_TRUE(Menu.IsOn());
}

TEST(Credits, TheTableHoldsAtMost127LinesOf127Characters) {
    GameTree tree;
    MainGame.AddCreditsLine(nullptr);
    EXPECT_EQ(MainGame.GetCreditsCount(), 0);
    const std::string longLine(200, 'x');
    MainGame.AddCreditsLine(longLine.c_str());
    EXPECT_EQ(std::string(MainGame.GetCreditsLine(0)), std::string(127, 'x'));
    for (int i = 1; i < 200; ++i) MainGame.AddCreditsLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(MainGame.GetCreditsCount(), 127);
    EXPECT_STREQ(MainGame.GetCreditsLine(126), "line 126");
    EXPECT_STREQ(MainGame.GetCreditsLine(127), "") << "the last row stays empty";

    // Filling starts the table again.
    MainGame.FillCredits();
    const int filled = MainGame.GetCreditsCount();
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, 127);
    EXPECT_STREQ(MainGame.GetCreditsLine(filled), "");
}

// Lines whose top lies above -64 pixels or below the screen are skipped; the
// others are drawn centred at 740 units, a black copy 2 units (horizontal
// factor) right and below first. Then the list rises 16 units a second.
TEST(Credits, TheListDrawsTheLinesOnTheScreenAndRises) {
    ScreensTree tree;
    GameSettings.m_fScaleX = 0.5f;   // the factors differ, so each is seen where it belongs
    GameSettings.m_fScaleY = 1.0f;
    for (int i = 0; i < 30; ++i) MainGame.AddCreditsLine(("L" + std::to_string(i)).c_str());
    MainGame.m_fCreditsOffset = -96.0f;   // line 0 at -96, 1 at -64 ... 27 at 768, 28 at 800
    EngineTestAccess::FrameTime() = 0.25f;
    MainGame.RenderEndGame();

    const std::vector<test::Drawn>& drawn = test::DrawnTexts();
    ASSERT_EQ(drawn.size(), 2u * 27u);
    for (int line = 1; line <= 27; ++line) {
        const test::Drawn& shadow = drawn[size_t(2 * (line - 1))];
        const test::Drawn& text = drawn[size_t(2 * (line - 1) + 1)];
        const float y = -96.0f + 32.0f * float(line);
        const std::string name = "L" + std::to_string(line);
        EXPECT_EQ(shadow.text, name);
        EXPECT_EQ(text.text, name);
        EXPECT_EQ(shadow.color, 0xFF000000u) << name;
        EXPECT_EQ(text.color, 0xFFBDDCF2u) << name;
        EXPECT_FLOAT_EQ(text.x, 370.0f) << name;
        EXPECT_FLOAT_EQ(text.y, y) << name;
        EXPECT_FLOAT_EQ(shadow.x, 371.0f) << name;
        EXPECT_FLOAT_EQ(shadow.y, y + 1.0f) << name;
        EXPECT_TRUE(text.centre && shadow.centre) << name;
    }
    EXPECT_FLOAT_EQ(MainGame.m_fCreditsOffset, -100.0f);

    // With the vertical factor the list starts below a smaller screen.
    test::DrawnTexts().clear();
    MainGame.m_fCreditsOffset = 768.0f;
    GameSettings.m_fScaleY = 0.625f;
    MainGame.RenderEndGame();
    ASSERT_EQ(test::DrawnOf({"L0"}).size(), 2u) << "the first line at 480, the bottom";
    EXPECT_EQ(test::DrawnTexts().size(), 2u);
}

}  // namespace
