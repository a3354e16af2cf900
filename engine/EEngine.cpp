// The engine object: for now the world request and the shell's entry points.
#include "engine/EEngine.h"

#include "app/CmdMgr.h"
#include "app/EInput.h"
#include "app/StandInCalls.h"
#include "app/TextUtils.h"
#include "engine/FocusMgr.h"
#include "ui/CMenu.h"

EEngine Engine;

void EEngine::StartWorld(const char* fileName) {
    CopyText(m_WorldToStart, sizeof m_WorldToStart, fileName);
    m_bWorldReady = false;
    m_bSwitchingWorld = true;
}

// ---- What the program shell calls (stand-in, doing the least) ---------------

void EEngine::Init(plat::WindowHandle window) {
    NoteStandInCall("EEngine::Init");
    m_bInitialized = true;
    m_hWnd = window;
    Mouse.Init(window);
}

void EEngine::Shutdown() {
    NoteStandInCall("EEngine::Shutdown");
    Mouse.Release();
    ReleaseKeyboard();
    m_bInitialized = false;
}

bool EEngine::Update() {
    NoteStandInCall("EEngine::Update");
    if (!FocusMgr.m_bOnFocus || !m_bInitialized) return false;
    ++m_nFrame;
    if (!CmdMgr.m_bAcquired && !Menu.IsOn()) CreateKeyboard();
    return true;
}

bool EEngine::ProcessStartWorld(const char* fileName) {
    (void)fileName;
    NoteStandInCall("EEngine::ProcessStartWorld");
    m_bWorldReady = false;
    m_WorldToStart[0] = 0;
    m_bSwitchingWorld = false;
    return false;
}

void EEngine::OnKeyDown(int) { NoteStandInCall("EEngine::OnKeyDown"); }

void EEngine::OnKeyUp(int) { NoteStandInCall("EEngine::OnKeyUp"); }

void EEngine::CreateKeyboard() {
    CmdMgr.CreateKeyboard(m_hWnd);
    m_bKeyboardCreated = true;
}

void EEngine::ReleaseKeyboard() {
    if (!m_bKeyboardCreated) return;
    CmdMgr.ReleaseKeyboard();
    m_bKeyboardCreated = false;
}
