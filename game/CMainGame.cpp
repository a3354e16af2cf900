// The game controller (stand-in: only the key bindings at the start).
#include "game/CMainGame.h"

#include "app/CmdMgr.h"
#include "engine/CallNotes.h"

CMainGame MainGame;

void CMainGame::Init() {
    NoteCall("CMainGame::Init");
    CmdMgr.SetDefaultConfig();
    CmdMgr.LoadCfg();
    m_bInitialized = true;
    worldFrame = 0;
}

void CMainGame::Update() { NoteCall("CMainGame::Update"); }

void CMainGame::Shutdown() {
    NoteCall("CMainGame::Shutdown");
    m_bInitialized = false;
}
