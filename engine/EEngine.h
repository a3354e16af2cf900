// EEngine: the engine object table and its lifecycle. For now only the world
// request the console makes and the entry points the program shell calls; the
// engine's own work fills this class.
#pragma once
#include "platform/Window.h"

class EEngine {
public:
    static constexpr int kMaxWorldName = 128;

    virtual ~EEngine() = default;

    // Records a world switch; the main loop performs it.
    void StartWorld(const char* fileName);

    char m_WorldToStart[kMaxWorldName + 1] = "";   // empty: no request
    bool m_bWorldReady = false;
    bool m_bSwitchingWorld = false;

    // ---- What the program shell calls (stand-in, doing the least) ----------
    // Init keeps the window and brings the mouse up; Update runs a frame
    // whenever the engine is up and the device has focus (it also makes the
    // keyboard the first time, outside the menu); ProcessStartWorld only takes
    // the request down, since no world can be loaded yet.
    void Init(plat::WindowHandle window);
    void Shutdown();
    bool Update();                                 // false: nothing ran
    bool ProcessStartWorld(const char* fileName);  // false: no world loaded
    void RequestQuit() { m_bQuit = true; }         // the main loop ends after the pass
    void OnKeyDown(int key);                       // virtual-key codes from the window
    void OnKeyUp(int key);
    void CreateKeyboard();
    void ReleaseKeyboard();

    bool m_bInitialized = false;
    plat::WindowHandle m_hWnd = nullptr;
    bool m_bKeyboardCreated = false;
    bool m_bQuit = false;
    int m_nFrame = 0;
    // ---- end of the shell's block -------------------------------------------
};

extern EEngine Engine;
