// A fresh program shell for one test: the foundation's temp data tree (AppTree)
// plus the shell's globals, the stand-ins it drives and the input devices, all
// back to their start values before and after; and injected input events.
#pragma once
#include "app/CmdMgr.h"
#include "app/EInput.h"
#include "app/StartUpDialog.h"
#include "app/WinMain.h"
#include "engine/CallNotes.h"
#include "engine/D3DMain.h"
#include "engine/FocusMgr.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "tests/app/AppTestSupport.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <cstring>
#include <string>
#include <vector>

namespace test {

// The shell's view of the calls the program makes: only the components the
// shell drives itself are kept (the engine notes its own inner calls too).
inline std::vector<std::string>& RecordedShellCalls() {
    static std::vector<std::string> calls;
    return calls;
}

inline void RecordShellCall(const char* call) {
    static const char* const kShellCalls[] = {
        "CMainGame::Init", "CMainGame::Shutdown", "CMainGame::Update", "CMulti::OnEngineStart",
        "CMulti::OnEngineShutdown", "D3DMain::Cleanup", "D3DMain::Init", "D3DMain::MsgProc", "D3DMain::Render",
        "EEngine::OnKeyDown", "EEngine::OnKeyUp", "EEngine::ProcessStartWorld", "EEngine::Shutdown",
        "EEngine::Update", "ELensFlare::Update", "FocusMgr::Init", "FocusMgr::Shutdown",
        "FocusMgr::TestCooperativeLevel",
    };
    for (const char* name : kShellCalls)
        if (std::strcmp(name, call) == 0) RecordedShellCalls().emplace_back(call);
}

inline void StartRecordingShellCalls() {
    RecordedShellCalls().clear();
    SetCallObserver(RecordShellCall);
}

inline std::vector<std::string> StopRecordingShellCalls() {
    SetCallObserver(nullptr);
    std::vector<std::string> calls;
    calls.swap(RecordedShellCalls());
    return calls;
}

class ShellTree : public AppTree {
public:
    ShellTree() { Reset(); }
    ~ShellTree() {
        Reset();
        plat::ShutdownVideo();
    }

    // Takes every waiting event, so the input devices see them.
    static void Pump() {
        plat::Event e;
        while (plat::PeekEvent(e)) {}
    }

private:
    static void Reset() {
        StopRecordingShellCalls();
        Mouse.Release();
        CmdMgr.ReleaseKeyboard();
        std::memset(CmdMgr.m_KeyStates, 0, sizeof CmdMgr.m_KeyStates);
        std::memset(CmdMgr.m_KeyNames, 0, sizeof CmdMgr.m_KeyNames);
        std::memset(CmdMgr.m_Bindings, 0, sizeof CmdMgr.m_Bindings);
        Mouse.m_Current = MouseStats();
        Mouse.m_Saved = MouseStats();
        Mouse.m_hWnd = nullptr;
        EInput.m_bCreated = false;
        class FocusMgr focus;
        FocusMgr = focus;
        g_D3DMain = D3DMain();
        MainGame = CMainGame();
        Menu = CMenu();
        Bronie = CBronie();
        Engine.Reset();
        g_bQuitDone = false;
        g_hMainWindow = nullptr;
        StartUpCancelled = false;
        plat::ResetInput();
    }
};

inline void InjectKey(int dik, bool down) {
    plat::Event e;
    e.kind = down ? plat::EventKind::KeyDown : plat::EventKind::KeyUp;
    e.scancode = plat::ScancodeFromDik(dik);
    plat::InjectEvent(e);
}

inline void InjectKind(plat::EventKind kind) {
    plat::Event e;
    e.kind = kind;
    plat::InjectEvent(e);
}

} // namespace test
