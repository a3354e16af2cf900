// CMenu: the full-screen menu that replaces the game view while it is on.
// Stand-in doing the least: the on flag and the page number; the pages, drawing
// and key handling come with the menu's own work.
#pragma once
#include "base/CallNotes.h"

class CMenu {
public:
    virtual ~CMenu() = default;

    // On clears and Off sets the settings' game-running flag.
    void On();
    void Off();
    bool IsOn() const { return m_bOn; }
    void OnKeyDown(int /*state*/, int /*key*/) { NoteCall("CMenu::OnKeyDown"); }
    void OnKeyUp(int /*key*/) { NoteCall("CMenu::OnKeyUp"); }
    void Render();   // draws the menu in place of the game (nothing yet)
    // The pages' per-frame step and world hooks: nothing yet.
    void Update() { NoteCall("CMenu::Update"); }
    void OnEnterWorld() { NoteCall("CMenu::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CMenu::OnExitWorld"); }

    bool m_bOn = false;
    int m_nState = 0;   // the menu page
};

extern CMenu Menu;
