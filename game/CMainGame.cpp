// The game controller (stand-in: the key bindings and the first world request).
#include "game/CMainGame.h"

#include "app/CmdMgr.h"
#include "engine/CallNotes.h"
#include "app/GameSettings.h"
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

void CMainGame::OnEnterWorld() { worldFrame = 0; }

void CMainGame::Render() { NoteCall("CMainGame::Render"); }

void CMainGame::Shutdown() {
    NoteCall("CMainGame::Shutdown");
    m_bInitialized = false;
}
