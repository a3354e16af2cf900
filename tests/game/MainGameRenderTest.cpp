// The game's drawing: which screen a frame shows, the connecting screen's
// animation, and the loading progress counted until the world is drawn.
#include "tests/game/MainGameTestSupport.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

namespace {

using test::GameTree;
using Names = std::vector<std::string>;

// Used as a filter on the recorded calls: the result keeps the order in which the calls were made,
// not the order of this list. A screen missing here would go unnoticed by the test, so a new one
// has to be added.
const Names kScreens = {"CMainGame::RenderLevelEnd", "CMainGame::RenderChapterChoice", "CMainGame::RenderEndGame",
                        "CMainGame::RenderConnecting", "CMainGame::RenderWaiting", "CMulti::Render",
                        "HeroChatter::Render", "CPlayer::Render", "Panel::Render", "CItemMgr::Render",
                        "CutScene::Render", "CMainGame::RenderEndDemo"};
const Names kPlay = {"HeroChatter::Render", "CPlayer::Render", "Panel::Render", "CItemMgr::Render"};

// Each expected list is in drawing order, and the comparison is exact, so an extra screen fails a
// case just as a missing one does.
TEST(MainGameRender, EachFrameShowsTheFirstMatchingScreen) {
    struct Case {
        const char* what;
        // Runs after the case's GameTree is built, because the tree puts the globals back to their
        // start and would undo earlier changes.
        void (*setUp)();
        Names expected;
    } cases[] = {
        {"play", [] {}, kPlay},
        {"level end", [] { MainGame.m_bLevelEndActive = true; }, {"CMainGame::RenderLevelEnd"}},
        {"chapter choice", [] { MainGame.m_bChapterChoiceActive = true; }, {"CMainGame::RenderChapterChoice"}},
        {"end game", [] { MainGame.m_bEndGameActive = true; }, {"CMainGame::RenderEndGame"}},
        {"mode-0 host waiting at 150",
         [] {
             MultiTestAccess::SetRole(NetRole::Server);
             MultiTestAccess::ServerReady() = true;
             // Sets the counter directly instead of running 150 updates, so no staged step has run
             // and no other call is in the record.
             MainGame.SetWorldFrame(150);
         },
         {"CMainGame::RenderConnecting"}},
        {"mode-0 client at 150 plays",
         [] {
             // The same frame as the case before with only the role changed: the client gets the
             // play screens, with the session's drawing after them.
             MultiTestAccess::SetRole(NetRole::Client);
             MainGame.SetWorldFrame(150);
         },
         {"HeroChatter::Render", "CPlayer::Render", "Panel::Render", "CItemMgr::Render", "CMulti::Render"}},
        {"team mode waiting, session lost",
         [] {
             MultiTestAccess::SetRole(NetRole::Client);
             MultiTestAccess::Session().m_iGameMode = 2;
             MultiTestAccess::SessionLost() = true;
             // The game has not been started, so at 300 the waiting screen replaces play; the
             // session still draws after it, even when it is lost.
             MainGame.SetWorldFrame(300);
         },
         {"CMainGame::RenderWaiting", "CMulti::Render"}},
        {"game over: the scoreboard alone",
         [] {
             MultiTestAccess::SetRole(NetRole::Server);
             MultiTestAccess::GameStarted() = true;
             MultiTestAccess::GameOver() = true;
         },
         {"CMulti::Render"}},
        {"cutscene and end of demo over play",
         [] {
             // The cutscene is drawn between the chatter and the player, and the end-of-demo
             // screen comes last, over the rest.
             test::SetCutScenePlaying(true);
             GameSettings.m_bGameEnded = true;
         },
         {"HeroChatter::Render", "CutScene::Render", "CPlayer::Render", "Panel::Render", "CItemMgr::Render",
          "CMainGame::RenderEndDemo"}},
    };
    for (const Case& c : cases) {
        GameTree tree;
        c.setUp();
        MainGame.Render();
        EXPECT_EQ(GameTree::Only(kScreens), c.expected) << c.what;
    }
    GameTree tree;
    // The only difference from the "play" case, so an empty result is due to this flag.
    MainGame.m_bInitialized = false;
    MainGame.Render();
    EXPECT_TRUE(GameTree::Only(kScreens).empty()) << "nothing before Init";
}

// A loaded game starts faded to black and the player's keys stay off above
// half the fade: the drawn frames must run it down, unless a scripted
// blackout or a lost mission raises it instead.
TEST(MainGameRender, TheBlackFadeOfALoadRunsDownInTwoSecondsUnlessHeld) {
    // Five frames of 0.5 s are drawn, each moving the fade by 0.25. Free, it goes from 1 to 0.75
    // and then stops at 0 instead of reaching -0.25. Held, it rises to 1 + 5 * 0.25 = 2.25, so it
    // is not capped at 1.
    struct Case {
        const char* what;
        bool blackout, missionLost;
        float expected;
    } cases[] = {
        {"free", false, false, 0.0f},
        {"scripted blackout", true, false, 2.25f},
        {"mission lost", false, true, 2.25f},
    };
    for (const Case& c : cases) {
        GameTree tree;
        MainGame.SetWorldFrame(CMainGame::kFirstDrawnFrame);   // the HUD draws from here on
        Panel.SetFade(1.0f);
        Panel.SetFadeOut(c.blackout);
        Panel.SetMissionLost(c.missionLost);
        EngineTestAccess::FrameTime() = 0.5f;
        Panel.Update();   // the HUD's frame time, as the game's update gives it
        MainGame.Render();
        // Checked after one frame because the final 0 alone would also fit a faster fade.
        if (!c.blackout && !c.missionLost) EXPECT_FLOAT_EQ(Panel.Fade(), 0.75f) << c.what;
        for (int i = 0; i < 4; ++i) MainGame.Render();
        EXPECT_FLOAT_EQ(Panel.Fade(), c.expected) << c.what;
    }
}

TEST(MainGameRender, TheConnectingAnimationStepsEveryHalfSecondAndWraps) {
    GameTree tree;
    MultiTestAccess::SetRole(NetRole::Server);
    MultiTestAccess::ServerReady() = true;
    MainGame.SetWorldFrame(150);
    EngineTestAccess::FrameTime() = 0.125f;   // the timer runs at twice the frame time
    int steps = 0;
    // Taken from the field itself, so the picture shown at the start is not counted as a step.
    int last = MainGame.m_iConnectFrame;
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        MainGame.Render();
        if (MainGame.m_iConnectFrame != last) {
            ++steps;
            last = MainGame.m_iConnectFrame;
            seen.push_back(last);
        }
    }
    // 0.25 per frame: the timer passes 1 (1.25) on every fifth frame.
    EXPECT_EQ(steps, 8);
    // After 6 the animation goes back to 1, not to 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 1, 2}));
}

} // namespace
