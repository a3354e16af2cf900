// A fresh program shell for one test: the foundation's temp data tree (AppTree)
// plus the shell's globals, the stand-ins it drives and the input devices, all
// back to their start values before and after; a device on the recording
// graphics back end, an engine clock that steps, and injected input events.
#pragma once
#include "app/CmdMgr.h"
#include "app/EInput.h"
#include "app/StartUpDialog.h"
#include "app/WinMain.h"
#include "base/CallNotes.h"
#include "engine/D3DMain.h"
#include "engine/FocusMgr.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/VideoMemory.h"
#include "platform/gfx/Device.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "tests/app/AppTestSupport.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The calls the program makes of the components around the shell and the
// device, in order, as each component notes itself when it is called. Inner
// calls note themselves too; only the names these tests watch are kept.
inline std::vector<std::string>& RecordedCalls() {
    static std::vector<std::string> calls;
    return calls;
}

inline void RecordWatchedCall(const char* call) {
    static const char* const kWatched[] = {
        "CFX::UpdateSprites", "CMainGame::Init", "CMainGame::Render", "CMainGame::Shutdown", "CMainGame::Update",
        "CMenu::Render", "CMulti::OnEngineShutdown", "CMulti::OnEngineStart", "EEffectMgr::OnLostDevice",
        "EEffectMgr::OnResetDevice", "EEngine::LoseFocus", "EEngine::OnExitWorld", "EEngine::OnKeyDown",
        "EEngine::OnKeyUp", "EEngine::OnResetDevice", "EEngine::PreRender", "EEngine::ProcessStartWorld",
        "EEngine::Render", "EEngine::Shutdown", "EEngine::Update", "ELensFlare::Update",
        "ERenderer::PreRenderScene", "SpriteMgr::Update",
    };
    for (const char* name : kWatched)
        if (std::strcmp(name, call) == 0) RecordedCalls().emplace_back(call);
}

inline void StartRecordingStandInCalls() {
    RecordedCalls().clear();
    SetCallObserver(RecordWatchedCall);
}

inline std::vector<std::string> StopRecordingStandInCalls() {
    SetCallObserver(nullptr);
    std::vector<std::string> calls;
    calls.swap(RecordedCalls());
    return calls;
}

namespace test {

class ShellTree : public AppTree {
public:
    ShellTree() { Reset(); }
    ~ShellTree() {
        Reset();
        Restore();
        plat::ShutdownVideo();
    }

    // Takes every waiting event, so the input devices see them.
    static void Pump() {
        plat::Event e;
        while (plat::PeekEvent(e)) {}
    }

    // D3DMain::Init on the recording back end, answering from `script`.
    static void InitRecordingDevice(std::shared_ptr<plat::gfx::RecordingScript> script = nullptr) {
        if (!script) script = std::make_shared<plat::gfx::RecordingScript>();
        g_D3DMain.SetGraphicsMaker([script] { return plat::gfx::Graphics::CreateRecording(script); });
        g_D3DMain.Init(nullptr);
    }

private:
    static void Reset() {
        // Every pass of the loop sees the clock move by a hundredth of a second.
        auto now = std::make_shared<double>(0.0);
        plat::SetPerfSecondsSource([now] { return *now += 0.01; });
        // The device set-up asks for free video memory: no GL for that here.
        plat::SetVideoMemoryQuery([] { return plat::VideoMemoryInfo{256ull << 20, 128ull << 20, true, true}; });
        StopRecordingStandInCalls();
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

    static void Restore() {
        plat::SetPerfSecondsSource({});
        plat::SetVideoMemoryQuery({});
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
