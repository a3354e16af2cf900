// The game controller (stand-in: the key bindings and the first world request).
#include "game/CMainGame.h"

#include "app/CmdMgr.h"
#include "engine/CallNotes.h"
#include "app/GameSettings.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "ui/CMenu.h"

CMainGame MainGame;

void CMainGame::Init() {
    NoteCall("CMainGame::Init");
    CmdMgr.SetDefaultConfig();
    CmdMgr.LoadCfg();
    m_bInitialized = true;
    worldFrame = 0;
    if (GameSettings.StartMenu) Menu.On();
    else Engine.StartWorld(GameSettings.runworld);
}

// The least of the game's staged world entry: the world is counted in frames
// from its entry, and drawn from frame 200 on, when the game's set-up would be
// done.
void CMainGame::Update() {
    NoteCall("CMainGame::Update");
    if (!Engine.m_bWorldLoaded) return;
    ++worldFrame;
    if (worldFrame >= kFirstDrawnFrame) Engine.m_bWorldReady = true;
}

// Until the player exists, the view is put where the player would stand: at
// the world's start point, at eye height, looking along the world's forward.
void CMainGame::OnEnterWorld() {
    worldFrame = 0;
    HOBJECT start = Engine.FindObject("game_start_point");
    if (!start) return;
    Vec3 eye = start->m_vPosition;
    eye.y += kStandInEyeHeight;
    Camera.SetPosition(&eye);
    Camera.SetAngles(0.0f, 0.0f);
}

void CMainGame::Render() { NoteCall("CMainGame::Render"); }

void CMainGame::Shutdown() {
    NoteCall("CMainGame::Shutdown");
    m_bInitialized = false;
}
