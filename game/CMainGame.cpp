// The game controller (stand-in: the key bindings and the first world request).
#include "game/CMainGame.h"

#include "app/CmdMgr.h"
#include "app/GameSettings.h"
#include "app/StandInCalls.h"
#include "engine/EEngine.h"
#include "ui/CMenu.h"

CMainGame MainGame;

void CMainGame::Init() {
    NoteStandInCall("CMainGame::Init");
    CmdMgr.SetDefaultConfig();
    CmdMgr.LoadCfg();
    m_bInitialized = true;
    worldFrame = 0;
    if (GameSettings.StartMenu) Menu.On();
    else Engine.StartWorld(GameSettings.runworld);
}

void CMainGame::Update() { NoteStandInCall("CMainGame::Update"); }

void CMainGame::Render() { NoteStandInCall("CMainGame::Render"); }

void CMainGame::Shutdown() {
    NoteStandInCall("CMainGame::Shutdown");
    m_bInitialized = false;
}
