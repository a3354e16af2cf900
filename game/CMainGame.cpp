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

void CMainGame::Update() { NoteCall("CMainGame::Update"); }

void CMainGame::Render() { NoteCall("CMainGame::Render"); }

void CMainGame::Shutdown() {
    NoteCall("CMainGame::Shutdown");
    m_bInitialized = false;
}
