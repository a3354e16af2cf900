// CMenu: the main menu. A stand-in doing the least until the menus are built:
// it only knows whether it is on.
#pragma once

class CMenu {
public:
    virtual ~CMenu() = default;

    bool IsOn() const { return m_bOn; }
    void OnKeyDown(int /*state*/, int /*key*/) {}
    void OnKeyUp(int /*key*/) {}

    bool m_bOn = false;
    int m_nState = 0;   // the menu page
};

inline CMenu Menu;
