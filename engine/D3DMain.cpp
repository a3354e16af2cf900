// The frame driver (stand-in: no device, nothing drawn).
#include "engine/D3DMain.h"

#include "app/CmdMgr.h"
#include "app/EInput.h"
#include "app/StandInCalls.h"
#include "engine/EEngine.h"
#include "engine/FocusMgr.h"
#include "game/CMainGame.h"
#include "platform/Keys.h"

D3DMain g_D3DMain;

void D3DMain::Init(plat::WindowHandle window) {
    NoteStandInCall("D3DMain::Init");
    m_bInitialized = window != nullptr;
    if (m_bInitialized) Engine.Init(window);
}

void D3DMain::Render() { NoteStandInCall("D3DMain::Render"); }

void D3DMain::Cleanup() {
    NoteStandInCall("D3DMain::Cleanup");
    MainGame.Shutdown();
    Engine.Shutdown();
    m_bInitialized = false;
}

int D3DMain::MsgProc(plat::WindowHandle, const plat::Event& event) {
    NoteStandInCall("D3DMain::MsgProc");
    if (!FocusMgr.m_bOnFocus) return 0;
    switch (event.kind) {
    case plat::EventKind::KeyDown:
        Engine.OnKeyDown(plat::VirtualKeyFromKey(event.keycode, event.scancode));
        break;
    case plat::EventKind::KeyUp:
        Engine.OnKeyUp(plat::VirtualKeyFromKey(event.keycode, event.scancode));
        break;
    case plat::EventKind::InputTick:
        Mouse.Poll();
        CmdMgr.PollKeyboard();
        break;
    default:
        break;
    }
    return 0;
}
