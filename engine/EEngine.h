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
    // Init keeps the window and brings the mouse up; Update counts the frame
    // time and runs a frame whenever the engine is up, the device has focus and
    // the clock moved (it also makes the keyboard the first time, outside the
    // menu). ProcessStartWorld stands in for the world loader: any name inside
    // the data tree gives an empty world that is ready at once.
    void Init(plat::WindowHandle window);
    void Shutdown();
    bool Update();                                 // false: nothing ran
    bool ProcessStartWorld(const char* fileName);  // false: no world loaded
    void RequestQuit() { m_bQuit = true; }         // the main loop ends after the pass
    void OnKeyDown(int key);                       // virtual-key codes from the window
    void OnKeyUp(int key);
    void CreateKeyboard();
    void ReleaseKeyboard();

    // What the frame driver and the focus handling call (stand-in: each only
    // notes the call, except for the mouse, which they bring up and down).
    void PreRender();
    void Render();
    void OnExitWorld();
    void LoseFocus();        // device lost: the engine's render targets go
    void OnResetDevice();    // device reset: they come back
    void InitMouse();
    void ReleaseMouse();
    float GetFrameTime() const { return m_fFrameTime; }
    bool CountTimes();

    bool m_bInitialized = false;
    bool m_bWorldLoaded = false;
    int m_nObjects = 0;
    float m_fLastTime = 0.0f;
    float m_fFrameTime = 0.0f;   // seconds, at most 0.5, times the game speed
    float m_fFPS = 0.0f;
    float m_fFpsWindowTime = 0.0f;
    int m_nFpsWindowFrames = 0;
    plat::WindowHandle m_hWnd = nullptr;
    bool m_bKeyboardCreated = false;
    bool m_bQuit = false;
    int m_nFrame = 0;
    // ---- end of the shell's block -------------------------------------------
};

extern EEngine Engine;
