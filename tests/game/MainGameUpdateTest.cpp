// The frame dispatch: the order of the gameplay step, the script end
// conditions and their precedence, the end-of-demo timer, the menu branch that
// freezes single player and clients but not a server, and the world switch's
// calls in their order (the navigation graph freed before the characters).
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "tests/game/MainGameTestSupport.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

namespace {

using test::GameTree;
using Names = std::vector<std::string>;

// The steps the dispatch tests watch, used only as a filter, so the order here does not matter.
// The menu and the end screens are included so that an exact comparison also proves they did not
// run.
const Names kGameplay = {"SaveMgr::AutoSave", "CutScene::Update", "Camera::Update",   "CPlayer::Update",
                         "GameAI::Update",    "CPostacMgr::Update", "CItemMgr::Update", "CBronie::Update",
                         "CFX::Update",       "HeroChatter::Update", "Opady::Update",   "Panel::Update",
                         "ERigidBodySimulation::Update", "CMulti::Update", "CMenu::Update",
                         "CMainGame::UpdateLevelEnd", "CMainGame::UpdateEndGame", "CMainGame::UpdateChapterChoice"};

// Compares the whole filtered record of one update, so a step that moves, repeats or disappears
// fails the test.
TEST(MainGameUpdate, TheGameplayStepRunsInItsFixedOrder) {
    GameTree tree;
    // Frame 250 lies past the staged steps at 151, 200 and 220, so everything that waits for a
    // world frame is already running.
    GameTree::RunTo(250);
    // The automatic save was made at 220; clearing its flag makes one due again, so that its
    // absence below is the cutscene's doing.
    MainGame.m_bAutosaveDone = false;
    test::SetCutScenePlaying(true);
    test::GameCalls().clear();
    MainGame.Update();
    // A playing cutscene puts the save off.
    EXPECT_EQ(GameTree::Only(kGameplay),
              (Names{"CutScene::Update", "Camera::Update", "CPlayer::Update", "GameAI::Update", "CPostacMgr::Update",
                     "CItemMgr::Update", "CBronie::Update", "CFX::Update", "HeroChatter::Update", "Opady::Update",
                     "Panel::Update", "ERigidBodySimulation::Update", "CMulti::Update"}));

    test::SetCutScenePlaying(false);
    test::GameCalls().clear();
    // The save put off by the cutscene is made in the first frame after it, ahead of every other
    // watched step.
    MainGame.Update();
    EXPECT_EQ(GameTree::Only(kGameplay).front(), "SaveMgr::AutoSave");

    // Without the game-running flag only the HUD, the physics and the session run.
    GameSettings.m_bGameActive = false;
    test::GameCalls().clear();
    MainGame.Update();
    EXPECT_EQ(GameTree::Only(kGameplay), (Names{"Panel::Update", "ERigidBodySimulation::Update", "CMulti::Update"}));
}

// Each pass takes away one condition: the first has no focus but is initialised, the second has
// focus but is not initialised.
TEST(MainGameUpdate, NothingRunsWithoutFocusOrBeforeInit) {
    for (bool focus : {false, true}) {
        GameTree tree;
        FocusMgr.m_bOnFocus = focus;
        MainGame.m_bInitialized = !focus;
        // Acts as a probe: if the update got as far as the script's end conditions, this variable
        // would request a quit.
        GameAI.SetVariable("quit");
        MainGame.Update();
        EXPECT_EQ(MainGame.WorldFrame(), 0u);
        EXPECT_FALSE(Engine.QuitRequested());
        EXPECT_EQ(GameTree::Count("CMainGame::Update"), 1) << "the frame is still named";
    }
}

// quit > multi_end > end_demo > end_game; each takes the whole frame.
TEST(MainGameUpdate, EndConditionsTakeTheFrameInTheirOrder) {
    // Each case sets several variables at once and expects only the winner's effect, so the order
    // of the checks is what is tested. The exception is multi_end with the level end already up:
    // it no longer takes the frame, and end_demo behind it gets its turn.
    struct Case {
        const char* what;
        std::vector<const char*> set;
        bool levelEndUp;
        bool quit, levelEnd, endDemo, endGame;
    } cases[] = {
        {"all four", {"quit", "multi_end", "end_demo", "end_game"}, false, true, false, false, false},
        {"multi_end first", {"multi_end", "end_demo", "end_game"}, false, false, true, false, false},
        {"multi_end with the level end up", {"multi_end", "end_demo"}, true, false, true, true, false},
        {"end_demo before end_game", {"end_demo", "end_game"}, false, false, false, true, false},
        {"end_game", {"end_game"}, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        GameTree tree;
        tree.Write("hud_kursor.tga", "");   // the level end's cursor: a missing texture would end the program
        for (const char* v : c.set) GameAI.SetVariable(v);
        // Set before the update, so in that case the flag expected afterwards is the one put here,
        // not one raised by multi_end.
        MainGame.m_bLevelEndActive = c.levelEndUp;
        MainGame.Update();
        EXPECT_EQ(Engine.QuitRequested(), c.quit) << c.what;
        EXPECT_EQ(MainGame.m_bLevelEndActive, c.levelEnd) << c.what;
        EXPECT_EQ(GameSettings.m_bGameEnded, c.endDemo) << c.what;
        EXPECT_EQ(GameSettings.m_bDemoEnded, c.endDemo) << c.what << ": the menu's own end-of-demo flag";
        EXPECT_EQ(MainGame.m_bEndGameActive, c.endGame) << c.what;
        // The end conditions return before the counter advances. This differs from the end
        // screens, under which it goes on counting.
        EXPECT_EQ(MainGame.WorldFrame(), 0u) << c.what << ": the counter stands";
        EXPECT_EQ(GameTree::Count("Camera::Update"), 0) << c.what << ": no gameplay";
    }
    GameTree tree;
    GameAI.SetVariable("end_game");
    MainGame.Update();
    EXPECT_FALSE(GameAI.IsVariableSet("end_game")) << "the end-game screen takes its variable";
}

TEST(MainGameUpdate, TheEndOfDemoQuitsAfterMoreThanFifteenSeconds) {
    GameTree tree;
    // 0.5 is exact in binary, so 30 frames add up to exactly 15 and the test can tell "more than"
    // from "at least": the 31st frame makes it 15.5 and quits.
    EngineTestAccess::FrameTime() = 0.5f;
    GameAI.SetVariable("end_demo");
    GameTree::RunFrames(30);
    EXPECT_FLOAT_EQ(GameSettings.m_fGameEndTimer, 15.0f);
    EXPECT_FALSE(Engine.QuitRequested());
    MainGame.Update();
    EXPECT_TRUE(Engine.QuitRequested());
}

// With the menu up single player and clients stand still; a server keeps its
// scripts (after frame 150), characters, items and session running, and on
// its end screens the session alone.
TEST(MainGameUpdate, TheMenuFreezesAllButAServer) {
    // The watched calls of a server's frame with the menu up, in the order they are made; the
    // cases before frame 151 and on an end screen are cut down from it.
    const Names server = {"CMenu::Update", "GameAI::Update", "CPostacMgr::Update", "CItemMgr::Update",
                          "CMulti::Update"};
    struct Case {
        const char* what;
        int netMode;
        uint32_t frame;
        bool endScreen;
        Names expected;
        bool timeRuns;
    } cases[] = {
        {"single player", 0, 200, false, {"CMenu::Update"}, false},
        {"client", 2, 200, false, {"CMenu::Update"}, false},
        {"server", 1, 200, false, server, true},
        {"server before 151", 1, 150, false, {"CMenu::Update", "CPostacMgr::Update", "CItemMgr::Update",
                                              "CMulti::Update"}, true},
        {"server on the level end", 1, 200, true, {"CMenu::Update", "CMulti::Update"}, true},
    };
    for (const Case& c : cases) {
        GameTree tree;
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MultiTestAccess::GameStarted() = true;
        // 150 and 200 lie on either side of the point where the scripts start, so only the second
        // lets GameAI::Update through on a server.
        MainGame.SetWorldFrame(c.frame);
        MainGame.m_bLevelEndActive = c.endScreen;
        Menu.On();
        // Cleared after the menu is opened, so that nothing noted while opening it counts towards
        // the frame.
        test::GameCalls().clear();
        MainGame.Update();
        EXPECT_EQ(GameTree::Only(kGameplay), c.expected) << c.what;
        EXPECT_EQ(MainGame.WorldFrame(), c.frame) << c.what << ": the counter stands";
        // The tree starts the play time at zero, so any value above it means that this one frame
        // was counted.
        EXPECT_EQ(PlayerStatus.m_fPlayTime > 0.0f, c.timeRuns) << c.what;
    }
}

TEST(MainGameUpdate, TheEndScreensReplaceTheGameplayStep) {
    struct Case {
        // A pointer to member lets one loop raise a different flag in each case.
        bool CMainGame::*flag;
        const char* step;
    } cases[] = {
        {&CMainGame::m_bLevelEndActive, "CMainGame::UpdateLevelEnd"},
        {&CMainGame::m_bEndGameActive, "CMainGame::UpdateEndGame"},
        {&CMainGame::m_bChapterChoiceActive, "CMainGame::UpdateChapterChoice"},
    };
    for (const Case& c : cases) {
        GameTree tree;
        MainGame.*c.flag = true;
        MainGame.Update();
        // The end screen's own step has to be the only one: the HUD, the physics and the session,
        // which run even when the game-running flag is off, stop here too.
        EXPECT_EQ(GameTree::Only(kGameplay), (Names{c.step})) << c.step;
        EXPECT_EQ(MainGame.WorldFrame(), 1u) << c.step << ": the counter still runs";
    }
}

TEST(MainGameUpdate, WorldEntryAndExitCallTheComponentsInOrder) {
    GameTree tree;
    GameAI.SetVariable("multi_end");
    // Everything the entry should reset is first set to the wrong value; on a fresh tree the
    // checks below would pass even if the entry did nothing.
    MainGame.m_bLevelEndActive = MainGame.m_bEndGameActive = MainGame.m_bAutosaveDone = true;
    MainGame.SetWorldFrame(500);
    MainGame.OnEnterWorld();
    EXPECT_EQ(GameTree::Only({"CFX::OnEnterWorld", "CMulti::OnEnterWorld", "GameAI::PrecacheSounds",
                              "CItemMgr::OnEnterWorld", "CPostacMgr::OnEnterWorld", "CPathMgr::OnEnterWorld",
                              "CBronie::OnEnterWorld", "CPlayer::OnEnterWorld", "Panel::OnEnterWorld",
                              "CMenu::OnEnterWorld", "HeroChatter::OnEnterWorld", "CutScene::OnEnterWorld"}),
              (Names{"CFX::OnEnterWorld", "CMulti::OnEnterWorld", "GameAI::PrecacheSounds", "CItemMgr::OnEnterWorld",
                     "CPostacMgr::OnEnterWorld", "CPathMgr::OnEnterWorld", "CBronie::OnEnterWorld",
                     "CPlayer::OnEnterWorld", "Panel::OnEnterWorld", "CMenu::OnEnterWorld",
                     "HeroChatter::OnEnterWorld", "CutScene::OnEnterWorld"}));
    // Each noted call carries the counter's value at that moment, so 0 here instead of 500 proves
    // the reset came before the call, not just before the end of the entry.
    EXPECT_EQ(GameTree::FirstFrame("Panel::OnEnterWorld"), 0) << "the counter restarts before the HUD";
    EXPECT_FALSE(MainGame.m_bLevelEndActive || MainGame.m_bEndGameActive || MainGame.m_bAutosaveDone);
    EXPECT_FALSE(GameAI.IsVariableSet("multi_end"));

    // The entry has put the counter at 0; a value other than zero is needed again to see when the
    // exit resets it.
    MainGame.SetWorldFrame(500);
    SaveMgr.m_bLoadedFromSave = true;
    MainGame.PlayMusic("music\\level.ogg");
    test::GameCalls().clear();
    MainGame.OnExitWorld();
    // The graph's own exit frees it too; the game frees it again once the
    // characters pointing into it are gone.
    const Names exitOrder = {"CutScene::OnExitWorld", "HeroChatter::OnExitWorld", "CPathMgr::OnExitWorld",
                             "CPathMgr::FreePaths", "GameAI::OnExitWorld", "CMenu::OnExitWorld", "CPostacMgr::OnExitWorld",
                             "CPathMgr::FreePaths", "Opady::Release", "CPlayer::OnExitWorld",
                             "CBronie::OnExitWorld", "CItemMgr::OnExitWorld", "CMulti::OnExitWorld",
                             "Panel::OnExitWorld", "CFX::OnExitWorld"};
    // The same list is the filter and the expected result. CPathMgr::FreePaths stands in it twice,
    // which changes nothing in the filter but demands exactly two calls in the record, at those
    // two places.
    EXPECT_EQ(GameTree::Only(exitOrder), exitOrder);
    // Together with the next check this places the reset: the first freeing of the graph still
    // sees 500 and Opady::Release already sees 0, so the counter is cleared between them.
    EXPECT_EQ(GameTree::FirstFrame("Opady::Release"), 0);
    EXPECT_EQ(GameTree::FirstFrame("CPathMgr::FreePaths"), 500);
    // A flag left set would make the next world look as if it came from a save, and it would get
    // no automatic save.
    EXPECT_FALSE(SaveMgr.m_bLoadedFromSave);
    EXPECT_STREQ(MainGame.GetMusicName(), "") << "the music stops";
}

// Leaving a world, the game frees the navigation graph (the graph's own exit)
// before it deletes the characters standing on it: the characters let go of
// the graph as it goes, so their deletion finds nothing pointing into freed
// places, and the second freeing finds nothing left.
TEST(MainGameUpdate, TheGraphGoesBeforeTheCharactersStandingOnIt) {
    // Builds the smallest graph, one path with one place, and stands one character on it.
    GameTree tree;
    strPath* path = PathMgr.NewPath();
    strPlace* place = PathMgr.NewPlace();
    path->places = place;
    strPostacDsc description;
    CopyText(description.name, sizeof description.name, "wrog");
    strpostac* c = PostacMgrTestAccess::NewCharacter(&description);
    ASSERT_NE(c, nullptr);
    c->pActPath = path;
    // All of these point into the graph, so any of them that the exit left set would point to
    // freed memory.
    c->pActPlace = c->places[0] = c->pGoalPlace = place;
    // Has to agree with the filled part of places, here the single entry at index 0.
    c->placeCount = 1;

    MainGame.OnExitWorld();
    EXPECT_EQ(GameTree::Only({"CPathMgr::OnExitWorld", "CPostacMgr::OnExitWorld"}),
              (Names{"CPathMgr::OnExitWorld", "CPostacMgr::OnExitWorld"}));
    EXPECT_EQ(PathMgr.m_pPaths, nullptr);
    // c is read after the exit, so this relies on a deleted character's record staying in place
    // with its used flag cleared.
    EXPECT_FALSE(c->used);
    EXPECT_EQ(c->pActPath, nullptr);
    EXPECT_EQ(c->pActPlace, nullptr);
    EXPECT_EQ(c->places[0], nullptr);
    EXPECT_EQ(c->pGoalPlace, nullptr);
}

// The two starts exclude each other: with the menu no world is requested and the theme plays,
// without it the current world is requested and there is no music yet.
TEST(MainGameUpdate, InitStartsTheWorldOrTheMenu) {
    for (bool startMenu : {false, true}) {
        GameTree tree;
        // The tree marks the game as initialised, so it is reset here; otherwise the check after
        // Init would prove nothing.
        MainGame.Reset();
        // Raised beforehand so that Init can be seen to lower it; the world must not count as
        // ready until its entry has been staged.
        Engine.SetWorldReady(true);
        GameSettings.StartMenu = startMenu;
        MainGame.Init();
        EXPECT_TRUE(MainGame.m_bInitialized);
        EXPECT_FALSE(Engine.WorldReady());
        EXPECT_EQ(Menu.IsOn(), startMenu);
        EXPECT_STREQ(Engine.WorldToStart(), startMenu ? "" : "worlds\\test.w");
        EXPECT_STREQ(MainGame.GetMusicName(), startMenu ? "music\\ZorvMainTheme.ogg" : "");
        EXPECT_NE(CmdMgr.m_Bindings[CMainGame::kActionMenu][0], 0) << "the key bindings are loaded";
        MainGame.Shutdown();
        EXPECT_FALSE(MainGame.m_bInitialized);
    }
}

} // namespace
