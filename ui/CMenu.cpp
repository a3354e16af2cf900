// The menu (stand-in: only switched on and off).
#include "ui/CMenu.h"

#include "base/GameSettings.h"
#include "base/CallNotes.h"

CMenu Menu;

void CMenu::On() {
    NoteCall("CMenu::On");
    if (m_bOn) return;
    m_bOn = true;
    GameSettings.m_bGameActive = false;
}

void CMenu::Off() {
    if (!m_bOn) return;
    m_bOn = false;
    GameSettings.m_bGameActive = true;
}

void CMenu::Render() { NoteCall("CMenu::Render"); }
