// The main loop and the window procedure over a recording graphics device and
// the recording stand-ins: the order of one frame, passes that stop early,
// events against frames, and the quit routine reached from a close with or
// without focus.
#include "tests/app/ShellTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using plat::EventKind;

// A shell whose device, engine and focus are up, as after WinMain's start-up.
class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        test::ShellTree::InitRecordingDevice();
        ASSERT_TRUE(g_D3DMain.m_bInitialized);
        EngineTestAccess::Initialized() = true;
        FocusMgr.m_bOnFocus = true;
    }
    // Runs the loop for exactly one pass.
    Calls OnePass(const plat::Event* pending = nullptr) {
        EngineTestAccess::Quit() = true;
        StartRecordingStandInCalls();
        RunMainLoop(pending);
        return StopRecordingStandInCalls();
    }
    test::ShellTree tree;
};

TEST_F(MainLoop, AFrameRunsItsStepsInOrderAndSwitchesWorldsAfterDrawing) {
    GameSettings.Debug = 1;
    Engine.StartWorld("worlds\\next.w");
    Engine.SetWorldReady(true);
    Calls calls = OnePass();
    EXPECT_EQ(calls, (Calls{"EEngine::Update", "CMainGame::Update", "ELensFlare::Update", "EEngine::PreRender",
                            "ERenderer::PreRenderScene", "SpriteMgr::Update", "CFX::UpdateSprites", "EEngine::Render",
                            "CMainGame::Render", "EEngine::ProcessStartWorld"}));
    EXPECT_EQ(g_pD3DInterface->Calls().Count(plat::gfx::CallKind::Present), 1u);
    EXPECT_STREQ(Engine.WorldToStart(), "");
    bool announced = false;   // the engine prints its own lines after the loop's
    for (int i = 0; i < Console::kLines; ++i) announced |= Console.GetLine(i) == "Starting world worlds\\next.w";
    EXPECT_TRUE(announced);
}

TEST_F(MainLoop, PassesThatStopEarlyOrDrawNothing) {
    const Calls upToLensFlare = {"EEngine::Update", "CMainGame::Update", "ELensFlare::Update"};
    Calls withRender = upToLensFlare;
    for (const char* step : {"EEngine::PreRender", "ERenderer::PreRenderScene", "SpriteMgr::Update",
                             "CFX::UpdateSprites", "EEngine::Render", "CMainGame::Render"})
        withRender.push_back(step);
    Calls withMenu = upToLensFlare;
    withMenu.push_back("EEngine::Render");
    withMenu.push_back("CMenu::Render");
    struct Case {
        const char* what;
        bool lost, engineRuns, worldReady, menu;
        Calls expected;
        size_t presents;
    } cases[] = {
        {"engine clock did not advance", false, false, true, false, {"EEngine::Update"}, 0},
        {"world not ready, menu off: nothing drawn", false, true, false, false, upToLensFlare, 0},
        {"world ready", false, true, true, false, withRender, 1},
        {"menu on", false, true, false, true, withMenu, 1},
        // Lost while focused: the focus handling lets go, no frame runs.
        {"device lost", true, true, true, false, {"EEffectMgr::OnLostDevice"}, 0},
    };
    for (const Case& c : cases) {
        g_pD3DInterface->ForceLoss(c.lost);
        EngineTestAccess::Initialized() = c.engineRuns;
        Engine.SetWorldReady(c.worldReady);
        Menu.m_bOn = c.menu;
        Console.Print("");
        g_pD3DInterface->Calls().Clear();
        EXPECT_EQ(OnePass(), c.expected) << c.what;
        EXPECT_EQ(g_pD3DInterface->Calls().Count(plat::gfx::CallKind::Present), c.presents) << c.what;
        for (int i = 0; i < Console::kLines; ++i)
            EXPECT_NE(Console.GetLine(i).rfind("Starting world", 0), 0u) << "no world switch was asked for";
    }
    EXPECT_FALSE(FocusMgr.m_bOnFocus);
}

TEST_F(MainLoop, APassThatHandlesAnEventRunsNoFrame) {
    test::InjectKey(plat::DIK_W, true);
    EXPECT_EQ(OnePass(), (Calls{"EEngine::OnKeyDown"}));
    // With the queue empty the next pass is a frame.
    EXPECT_EQ(OnePass().front(), "EEngine::Update");
}

// Escape reaches the menu through the window's key events as a virtual key:
// its press closes the menu over a loaded world; without a world it walks from
// the main page to the quit page and from any other page back to the main one.
// The release changes nothing.
TEST_F(MainLoop, EscapeInTheMenuClosesItOverAWorldOrWalksItsPages) {
    struct Case {
        const char* what;
        bool worldLoaded;
        int key;
        int page;
        bool stillOn;
        int pendingPage;   // -1 none
    } cases[] = {
        {"Escape over a world", true, plat::DIK_ESCAPE, CMenu::kPageOptions, false, -1},
        {"no world, the main page: the quit page", false, plat::DIK_ESCAPE, CMenu::kPageMain, true, CMenu::kPageQuit},
        {"no world, the quit page: the main page", false, plat::DIK_ESCAPE, CMenu::kPageQuit, true, CMenu::kPageMain},
        {"another key", true, plat::DIK_RETURN, CMenu::kPageMain, true, -1},
    };
    for (const Case& c : cases) {
        Menu.Off();
        EngineTestAccess::WorldLoaded() = c.worldLoaded;
        Menu.On();
        ASSERT_TRUE(Menu.IsOn()) << c.what;
        // The opening seen and the main page built, then the case's page shown.
        Menu.m_Background.m_bOpeningSeen = true;
        Menu.m_Background.m_iStage = 0;
        Menu.BuildPage();
        Menu.m_iPage = c.page;
        test::InjectKey(c.key, true);
        EXPECT_EQ(OnePass(), (Calls{"EEngine::OnKeyDown"})) << c.what;
        EXPECT_EQ(Menu.IsOn(), c.stillOn) << c.what;
        EXPECT_EQ(GameSettings.m_bGameActive, !c.stillOn) << c.what;
        EXPECT_EQ(Menu.m_iPendingPage, c.pendingPage) << c.what;
        test::InjectKey(c.key, false);
        EXPECT_EQ(OnePass(), (Calls{"EEngine::OnKeyUp"})) << c.what;
        EXPECT_EQ(Menu.IsOn(), c.stillOn) << c.what << ": the release changes nothing";
        EXPECT_EQ(Menu.m_iPendingPage, c.pendingPage) << c.what;
    }
    EngineTestAccess::WorldLoaded() = false;
    Menu.Off();
}

TEST_F(MainLoop, TheEventTakenBeforeTheLoopIsHandled) {
    plat::Event key;
    key.kind = EventKind::KeyUp;
    key.scancode = plat::ScancodeFromDik(plat::DIK_E);
    EXPECT_EQ(OnePass(&key), (Calls{"EEngine::OnKeyUp"}));
}

TEST_F(MainLoop, AQuitEventEndsTheLoopWithoutAFrame) {
    test::InjectKind(EventKind::Quit);
    StartRecordingStandInCalls();
    EXPECT_EQ(RunMainLoop(nullptr), kExitOk);
    EXPECT_TRUE(StopRecordingStandInCalls().empty());
}

TEST_F(MainLoop, ClosingTheWindowShutsDownOnceAndEndsTheLoop) {
    test::InjectKind(EventKind::Close);
    StartRecordingStandInCalls();
    RunMainLoop(nullptr);   // the close posts the quit event that ends the loop
    Calls calls = StopRecordingStandInCalls();
    EXPECT_EQ(calls, (Calls{"EEngine::OnExitWorld", "CMainGame::Shutdown", "EEngine::Shutdown"}));
    EXPECT_TRUE(g_bQuitDone);
    EXPECT_EQ(g_pD3DInterface, nullptr) << "the device was let go";

    // The steps after the loop call the quit routine again: it does nothing.
    StartRecordingStandInCalls();
    QuitApplication();
    EXPECT_TRUE(StopRecordingStandInCalls().empty());
}

TEST_F(MainLoop, ACloseWithoutFocusStillQuits) {
    FocusMgr.m_bOnFocus = false;   // the device is lost
    plat::Event close;
    close.kind = EventKind::Close;
    StartRecordingStandInCalls();
    EXPECT_EQ(MainWndProc(nullptr, close), 0);
    EXPECT_EQ(StopRecordingStandInCalls(), (Calls{"EEngine::OnExitWorld", "CMainGame::Shutdown", "EEngine::Shutdown"}));
    plat::Event next;
    ASSERT_TRUE(plat::PeekEvent(next));
    EXPECT_EQ(next.kind, EventKind::Quit);
}

TEST_F(MainLoop, WithoutFocusTheWindowPassesInputBy) {
    FocusMgr.m_bOnFocus = false;
    plat::Event key;
    key.kind = EventKind::KeyDown;
    StartRecordingStandInCalls();
    MainWndProc(nullptr, key);
    EXPECT_TRUE(StopRecordingStandInCalls().empty());
    EXPECT_FALSE(g_bQuitDone);
}

TEST_F(MainLoop, TheInputTickPollsMouseAndKeyboard) {
    ASSERT_TRUE(plat::InitVideo());
    EInput.Create();
    CmdMgr.SetDefaultConfig();
    CmdMgr.CreateKeyboard(nullptr);
    MainGame.SetWorldFrame(200);
    Mouse.Init(nullptr);
    plat::StopInputTick();   // ticks come from the test
    test::InjectKey(plat::DIK_SPACE, true);
    plat::Event motion;
    motion.kind = EventKind::MouseMotion;
    motion.dx = 25;
    plat::InjectEvent(motion);
    test::InjectKind(EventKind::InputTick);
    test::InjectKind(EventKind::Quit);
    RunMainLoop(nullptr);
    EXPECT_TRUE(CmdMgr.IsActionDown(8, 0));
    EXPECT_EQ(Mouse.m_Current.dX, 25.0);
}

} // namespace
