// The engine object: for now the world request and the shell's entry points.
#include "engine/EEngine.h"

#include "app/CmdMgr.h"
#include "app/Console.h"
#include "app/GameSettings.h"
#include "app/EInput.h"
#include "app/StandInCalls.h"
#include "app/TextUtils.h"
#include "engine/FocusMgr.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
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

// The frame time from the clock: the previous frame's length, at most half a
// second, times the game speed; false when the clock has not moved.
bool EEngine::CountTimes() {
    float t = float(plat::PerfSeconds());
    if (t == m_fLastTime) return false;
    m_fFrameTime = t - m_fLastTime;
    if (m_fFrameTime > 0.5f) m_fFrameTime = 0.5f;
    m_fLastTime = t;
    m_fFpsWindowTime += m_fFrameTime;
    ++m_nFpsWindowFrames;
    if (m_fFpsWindowTime > 0.05f) {
        m_fFPS = float(m_nFpsWindowFrames) / m_fFpsWindowTime;
        m_fFpsWindowTime = 0.0f;
        m_nFpsWindowFrames = 0;
    }
    m_fFrameTime *= GameSettings.GlobalTimeSpeed;
    return true;
}

bool EEngine::Update() {
    NoteStandInCall("EEngine::Update");
    if (!FocusMgr.m_bOnFocus || !m_bInitialized || !CountTimes()) return false;
    ++m_nFrame;
    if (!CmdMgr.m_bAcquired && !Menu.IsOn()) CreateKeyboard();
    return true;
}

bool EEngine::ProcessStartWorld(const char* fileName) {
    NoteStandInCall("EEngine::ProcessStartWorld");
    char name[kMaxWorldName + 1];
    CopyText(name, sizeof name, fileName);
    m_bWorldReady = false;
    m_bSwitchingWorld = true;
    m_WorldToStart[0] = 0;
    if (m_bWorldLoaded) OnExitWorld();
    m_bWorldLoaded = false;
    if (!name[0]) {
        m_bSwitchingWorld = false;
        return false;
    }
    if (!plat::IsSafeDataName(name)) {
        Console.PrintConcat2("World name leaves the data tree, refused: ", name);
        m_bSwitchingWorld = false;
        return false;
    }
    // No world loader yet: the world is an empty scene, ready at once.
    m_bWorldLoaded = true;
    m_bWorldReady = true;
    m_nFrame = 0;
    m_bSwitchingWorld = false;
    return true;
}

void EEngine::PreRender() { NoteStandInCall("EEngine::PreRender"); }

void EEngine::Render() { NoteStandInCall("EEngine::Render"); }

void EEngine::OnExitWorld() {
    NoteStandInCall("EEngine::OnExitWorld");
    ReleaseKeyboard();
}

void EEngine::LoseFocus() { NoteStandInCall("EEngine::LoseFocus"); }

void EEngine::OnResetDevice() { NoteStandInCall("EEngine::OnResetDevice"); }

void EEngine::InitMouse() { Mouse.Init(m_hWnd); }

void EEngine::ReleaseMouse() { Mouse.Release(); }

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
