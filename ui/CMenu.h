// CMenu: the full-screen menu that replaces the game view while it is on.
// Stand-in doing the least: the on flag, the page number and Escape back to
// the game; the pages, drawing and key handling come with the menu's own work.
#pragma once
#include "base/CallNotes.h"

class CMenu {
public:
    virtual ~CMenu() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // On clears and Off sets the settings' game-running flag.
    void On();
    void Off();
    bool IsOn() const { return m_bOn; }
    // Until the pages exist, Escape pressed and let go while the menu is on
    // returns to the game running in the world (none running: it stays on).
    // The press that opened the menu does not count: its release must not
    // close it again at once.
    void OnKeyDown(int state, int key);
    void OnKeyUp(int key);
    void Render();   // draws the menu in place of the game (nothing yet)
    // The pages' per-frame step and world hooks: nothing yet.
    void Update() { NoteCall("CMenu::Update"); }
    void OnEnterWorld() { NoteCall("CMenu::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CMenu::OnExitWorld"); }

    bool m_bOn = false;
    int m_nState = 0;   // the menu page
    bool m_bEscapeDown = false;   // Escape went down while the menu was on
};

extern CMenu Menu;
