// CMenu: the full-screen menu that replaces the game view while it is on.
// Stand-in doing the least: only the on flag; the pages, drawing and key
// handling come with the menu's own work.
#pragma once

class CMenu {
public:
    virtual ~CMenu() = default;

    // On clears and Off sets the settings' game-running flag.
    void On();
    void Off();
    bool IsOn() const { return m_bOn; }
    void Render();   // draws the menu in place of the game (nothing yet)

    bool m_bOn = false;
};

extern CMenu Menu;
