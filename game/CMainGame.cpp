// The game controller (stand-in: only the key bindings at the start).
#include "game/CMainGame.h"

#include "app/CmdMgr.h"
#include "app/StandInCalls.h"

CMainGame MainGame;

void CMainGame::Init() {
    NoteStandInCall("CMainGame::Init");
    CmdMgr.SetDefaultConfig();
    CmdMgr.LoadCfg();
    m_bInitialized = true;
    worldFrame = 0;
}

void CMainGame::Update() { NoteStandInCall("CMainGame::Update"); }

void CMainGame::Shutdown() {
    NoteStandInCall("CMainGame::Shutdown");
    m_bInitialized = false;
}
