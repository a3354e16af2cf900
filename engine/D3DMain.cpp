// The frame driver (stand-in: no device, nothing drawn).
#include "engine/D3DMain.h"

#include "app/CmdMgr.h"
#include "app/EInput.h"
#include "engine/CallNotes.h"
#include "engine/EEngine.h"
#include "engine/FocusMgr.h"
#include "game/CMainGame.h"
#include "platform/Keys.h"

// Turns the window's life cycle into engine calls: start-up hands the window on, shutdown leaves
// the game before the engine, and window messages become virtual-key or polling calls. Each of the
// four methods notes its name first, so a call log shows their order.
D3DMain g_D3DMain;
plat::gfx::Device* g_pD3DInterface = nullptr;

void D3DMain::Init(plat::WindowHandle window) {
    NoteCall("D3DMain::Init");
    // With a null window the engine is left untouched and the flag stays false.
    m_bInitialized = window != nullptr;
    if (m_bInitialized) Engine.Init(window);
}

void D3DMain::Render() { NoteCall("D3DMain::Render"); }

void D3DMain::Cleanup() {
    NoteCall("D3DMain::Cleanup");
    MainGame.Shutdown();
    NoteCall("EEngine::Shutdown");
    Engine.Shutdown();
    m_bInitialized = false;
}

int D3DMain::MsgProc(plat::WindowHandle, const plat::Event& event) {
    NoteCall("D3DMain::MsgProc");
    // Without focus every event stops here, input ticks included, so neither device is polled.
    if (!FocusMgr.m_bOnFocus) return 0;
    switch (event.kind) {
    case plat::EventKind::KeyDown:
        NoteCall("EEngine::OnKeyDown");
        Engine.OnKeyDown(plat::VirtualKeyFromKey(event.keycode, event.scancode));
        break;
    case plat::EventKind::KeyUp:
        NoteCall("EEngine::OnKeyUp");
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
