// A fresh program shell for one test: every global back to its start on a temp
// data tree (AppTree), a device on the recording graphics back end, an engine
// clock that steps, and injected input events.
#pragma once
#include "app/D3DMain.h"
#include "app/StartUpDialog.h"
#include "app/WinMain.h"
#include "base/CallNotes.h"
#include "engine/FocusMgr.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/VideoMemory.h"
#include "platform/Window.h"
#include "platform/gfx/Device.h"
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
    ShellTree() { SetSources(); }
    ~ShellTree() {
        StopRecordingStandInCalls();
        // The device goes before the video system under it.
        ResetAllGlobals();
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
    static void SetSources() {
        // Every pass of the loop sees the clock move by a hundredth of a second.
        auto now = std::make_shared<double>(0.0);
        plat::SetPerfSecondsSource([now] { return *now += 0.01; });
        // The device set-up asks for free video memory: no GL for that here.
        plat::SetVideoMemoryQuery([] { return plat::VideoMemoryInfo{256ull << 20, 128ull << 20, true, true}; });
        StopRecordingStandInCalls();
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
