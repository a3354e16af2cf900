// D3DMain: the graphics device and the frame driver. It creates the device and
// initialises the engine, draws each frame and routes the window's key and
// input-tick messages to the engine and the input devices. Stand-in doing the
// least: there is no device yet, so set-up succeeds whenever the program has
// its window and a frame draws nothing.
#pragma once
#include "platform/Window.h"

namespace plat::gfx {
class Device;
}

// The device; null until one is made and after it is gone. The drawing
// components read it; whoever makes a device (the program, a test) stores it.
extern plat::gfx::Device* g_pD3DInterface;

class D3DMain {
public:
    virtual ~D3DMain() = default;

    // Creates the device and runs EEngine::Init; `m_bInitialized` tells the
    // program entry whether it worked.
    void Init(plat::WindowHandle window);
    void Render();
    // Leaves the game and the engine and lets the device go (the quit routine).
    void Cleanup();
    // While the device has focus: key presses and releases to the engine, the
    // input tick to the mouse and then the keyboard. Always 0.
    int MsgProc(plat::WindowHandle window, const plat::Event& event);

    bool m_bInitialized = false;
};

extern D3DMain g_D3DMain;
