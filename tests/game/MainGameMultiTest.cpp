// The counter in a multiplayer session: the mode-0 host holds at 150, every
// player of the other modes holds at 300 until the host starts the game, and a
// client introduces itself at 99 or 199.
#include "tests/game/MainGameTestSupport.h"
#include "tests/support/MultiTestAccess.h"

#include <gtest/gtest.h>

namespace {

using test::GameTree;

void Session(int netMode, int sessionMode, bool hosting) {
    MultiTestAccess::SetRole(NetRole(netMode));
    MultiTestAccess::GameMode() = sessionMode;
    MultiTestAccess::Session().m_iGameMode = sessionMode;
    MultiTestAccess::Session().m_bHost = hosting;
    MultiTestAccess::ServerReady() = hosting;
}

TEST(MainGameMulti, TheModeZeroHostWaitsAt150UntilTheGameStarts) {
    GameTree tree;
    Session(1, 0, true);
    GameTree::RunFrames(400);
    EXPECT_EQ(MainGame.WorldFrame(), 150u);
    EXPECT_TRUE(Engine.WorldReady()) << "the connecting screen is drawn";
    EXPECT_EQ(GameTree::Count("CMulti::SendGameStarted"), 0);
    EXPECT_EQ(GameTree::Count("CPlayer::Update"), 0);

    // The menu key opens the menu while waiting.
    GameTree::HoldAction(CMainGame::kActionMenu, true);
    MainGame.Update();
    EXPECT_TRUE(Menu.IsOn());
    Menu.Off();
    GameTree::HoldAction(CMainGame::kActionMenu, false);

    // The joining hero's start reaches the host.
    MultiTestAccess::GameStarted() = true;
    MainGame.Update();
    EXPECT_EQ(MainGame.WorldFrame(), 151u);
}

TEST(MainGameMulti, AModeZeroClientStartsTheGameAt150AndIntroducesItselfAt99) {
    GameTree tree;
    Session(2, 0, false);
    GameTree::RunTo(160);
    EXPECT_EQ(MainGame.WorldFrame(), 160u);
    EXPECT_EQ(GameTree::FirstFrame("CMulti::SendGameStarted"), 150);
    EXPECT_EQ(GameTree::Count("CMulti::SendGameStarted"), 1);
    EXPECT_TRUE(MultiTestAccess::GameStarted());
    EXPECT_EQ(GameTree::FirstFrame("CMulti::SendIntroducing"), 99);
    EXPECT_EQ(GameTree::Count("CMulti::SendIntroducing"), 1);
}

TEST(MainGameMulti, InTheOtherModesEveryoneWaitsAt300ForTheHostsFire) {
    struct Case {
        const char* what;
        int netMode;
        bool hosting;
        long introducedAt;
    } cases[] = {
        {"host", 1, true, -1},
        {"client", 2, false, 199},
    };
    for (const Case& c : cases) {
        GameTree tree;
        Session(c.netMode, 2, c.hosting);
        GameTree::RunFrames(500);
        EXPECT_EQ(MainGame.WorldFrame(), 300u) << c.what;
        EXPECT_EQ(GameTree::FirstFrame("CMulti::SendIntroducing"), c.introducedAt) << c.what;

        // Fire starts the game only on the host; the counter moves on the frame after.
        GameTree::HoldAction(CMainGame::kActionFire, true);
        MainGame.Update();
        EXPECT_EQ(MainGame.WorldFrame(), 300u) << c.what;
        EXPECT_EQ(MultiTestAccess::GameStarted(), c.hosting) << c.what;
        MainGame.Update();
        EXPECT_EQ(MainGame.WorldFrame(), c.hosting ? 301u : 300u) << c.what;
    }
}

} // namespace
