// The menu (stand-in: switched on and off, Escape back to the game).
#include "ui/CMenu.h"

#include "base/GameSettings.h"
#include "base/CallNotes.h"
#include "engine/EEngine.h"
#include "game/SaveMgr.h"
#include "platform/Keys.h"

CMenu Menu;

void CMenu::On() {
    NoteCall("CMenu::On");
    if (m_bOn) return;
    // The game as it looked when the menu opened: the picture of a save made from it.
    SaveMgr.CaptureThumbnail();
    m_bOn = true;
    m_bEscapeDown = false;
    GameSettings.m_bGameActive = false;
}

void CMenu::Off() {
    if (!m_bOn) return;
    m_bOn = false;
    SaveMgr.ReleaseThumbnail();
    GameSettings.m_bGameActive = true;
}

void CMenu::OnKeyDown(int, int key) {
    NoteCall("CMenu::OnKeyDown");
    if (key == plat::VK_ESCAPE) m_bEscapeDown = true;
}

void CMenu::OnKeyUp(int key) {
    NoteCall("CMenu::OnKeyUp");
    if (key != plat::VK_ESCAPE || !m_bEscapeDown) return;
    m_bEscapeDown = false;
    if (Engine.m_bWorldLoaded) Off();
}

void CMenu::Render() { NoteCall("CMenu::Render"); }

void CMenu::Reset() { *this = CMenu(); }
