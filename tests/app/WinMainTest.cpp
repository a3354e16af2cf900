// The main loop and the window procedure over the recording stand-ins: the
// order of one frame, passes that stop early, events against frames, and the
// quit routine reached from a close with or without focus.
#include "tests/app/ShellTestSupport.h"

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
        g_D3DMain.m_bInitialized = true;
        Engine.m_bInitialized = true;
        FocusMgr.m_bOnFocus = true;
    }
    // Runs the loop for exactly one pass.
    Calls OnePass(const plat::Event* pending = nullptr) {
        Engine.m_bQuit = true;
        test::StartRecordingShellCalls();
        RunMainLoop(pending);
        return test::StopRecordingShellCalls();
    }
    test::ShellTree tree;
};

TEST_F(MainLoop, AFrameRunsItsStepsInOrderAndSwitchesWorldsAfterDrawing) {
    GameSettings.Debug = 1;
    Engine.StartWorld("worlds\\next.w");
    Engine.m_bWorldReady = true;
    Calls calls = OnePass();
    EXPECT_EQ(calls, (Calls{"FocusMgr::TestCooperativeLevel", "EEngine::Update", "CMainGame::Update",
                            "ELensFlare::Update", "D3DMain::Render", "EEngine::ProcessStartWorld"}));
    EXPECT_STREQ(Engine.m_WorldToStart, "");
    bool announced = false;   // the engine prints its own lines after the loop's
    for (int i = 0; i < Console::kLines; ++i) announced |= Console.GetLine(i) == "Starting world worlds\\next.w";
    EXPECT_TRUE(announced);
}

TEST_F(MainLoop, PassesThatStopEarlyOrDrawNothing) {
    const Calls upToLensFlare = {"FocusMgr::TestCooperativeLevel", "EEngine::Update", "CMainGame::Update",
                                 "ELensFlare::Update"};
    Calls withRender = upToLensFlare;
    withRender.push_back("D3DMain::Render");
    struct Case {
        const char* what;
        bool focus, engineRuns, worldReady, menu;
        Calls expected;
    } cases[] = {
        {"device not usable", false, true, true, false, {"FocusMgr::TestCooperativeLevel"}},
        {"engine clock did not advance", true, false, true, false,
         {"FocusMgr::TestCooperativeLevel", "EEngine::Update"}},
        {"world not ready, menu off: nothing drawn", true, true, false, false, upToLensFlare},
        {"world ready", true, true, true, false, withRender},
        {"menu on", true, true, false, true, withRender},
    };
    for (const Case& c : cases) {
        FocusMgr.m_bOnFocus = c.focus;
        Engine.m_bInitialized = c.engineRuns;
        Engine.m_bWorldReady = c.worldReady;
        Menu.m_bOn = c.menu;
        Console.Print("");
        EXPECT_EQ(OnePass(), c.expected) << c.what;
        EXPECT_EQ(Console.GetLine(Console::kLines - 1), "") << "no world switch was asked for";
    }
}

TEST_F(MainLoop, APassThatHandlesAnEventRunsNoFrame) {
    test::InjectKey(plat::DIK_W, true);
    EXPECT_EQ(OnePass(), (Calls{"D3DMain::MsgProc", "EEngine::OnKeyDown"}));
    // With the queue empty the next pass is a frame.
    EXPECT_EQ(OnePass().front(), "FocusMgr::TestCooperativeLevel");
}

TEST_F(MainLoop, TheEventTakenBeforeTheLoopIsHandled) {
    plat::Event key;
    key.kind = EventKind::KeyUp;
    key.scancode = plat::ScancodeFromDik(plat::DIK_E);
    EXPECT_EQ(OnePass(&key), (Calls{"D3DMain::MsgProc", "EEngine::OnKeyUp"}));
}

TEST_F(MainLoop, AQuitEventEndsTheLoopWithoutAFrame) {
    test::InjectKind(EventKind::Quit);
    test::StartRecordingShellCalls();
    EXPECT_EQ(RunMainLoop(nullptr), kExitOk);
    EXPECT_TRUE(test::StopRecordingShellCalls().empty());
}

TEST_F(MainLoop, ClosingTheWindowShutsDownOnceAndEndsTheLoop) {
    test::InjectKind(EventKind::Close);
    test::StartRecordingShellCalls();
    RunMainLoop(nullptr);   // the close posts the quit event that ends the loop
    Calls calls = test::StopRecordingShellCalls();
    EXPECT_EQ(calls, (Calls{"D3DMain::MsgProc", "D3DMain::Cleanup", "CMainGame::Shutdown", "EEngine::Shutdown"}));
    EXPECT_TRUE(g_bQuitDone);

    // The steps after the loop call the quit routine again: it does nothing.
    test::StartRecordingShellCalls();
    QuitApplication();
    EXPECT_TRUE(test::StopRecordingShellCalls().empty());
}

TEST_F(MainLoop, ACloseWithoutFocusStillQuits) {
    FocusMgr.m_bOnFocus = false;   // the device is lost
    plat::Event close;
    close.kind = EventKind::Close;
    test::StartRecordingShellCalls();
    EXPECT_EQ(MainWndProc(nullptr, close), 0);
    EXPECT_EQ(test::StopRecordingShellCalls(), (Calls{"D3DMain::Cleanup", "CMainGame::Shutdown", "EEngine::Shutdown"}));
    plat::Event next;
    ASSERT_TRUE(plat::PeekEvent(next));
    EXPECT_EQ(next.kind, EventKind::Quit);
}

TEST_F(MainLoop, WithoutFocusTheWindowPassesInputBy) {
    FocusMgr.m_bOnFocus = false;
    plat::Event key;
    key.kind = EventKind::KeyDown;
    test::StartRecordingShellCalls();
    MainWndProc(nullptr, key);
    EXPECT_TRUE(test::StopRecordingShellCalls().empty());
    EXPECT_FALSE(g_bQuitDone);
}

TEST_F(MainLoop, TheInputTickPollsMouseAndKeyboard) {
    ASSERT_TRUE(plat::InitVideo());
    EInput.Create();
    CmdMgr.SetDefaultConfig();
    CmdMgr.CreateKeyboard(nullptr);
    MainGame.worldFrame = 200;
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
