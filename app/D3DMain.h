// D3DMain: the graphics device and the frame driver. It creates the full-screen
// device with its format fallbacks, settles the depth-stencil format for the
// stencil shadows, writes what the device can do into the settings, sets the
// default render states, initialises the engine, draws each frame and routes
// the window's key and input-tick messages to the engine and the input devices.
#pragma once
#include "engine/DeviceGlobals.h"
#include "platform/Window.h"
#include "platform/gfx/Device.h"
#include "platform/mesh/DeviceMeshBackend.h"

#include <cstdint>
#include <functional>
#include <memory>

class D3DMain {
public:
    // Which graphics system the device comes from: OpenGL unless a test hands
    // in a recording one.
    using GraphicsMaker = std::function<std::unique_ptr<plat::gfx::Graphics>()>;

    D3DMain();
    virtual ~D3DMain();
    D3DMain(const D3DMain&) = delete;
    D3DMain& operator=(const D3DMain&) = delete;
    // Lets the device go and forgets the graphics maker and the minimum
    // depth and stencil bits: back to the start, before Init.
    void Reset();

    // Creates the device and runs EEngine::Init; `m_bInitialized` tells the
    // program entry whether it worked.
    void Init(plat::WindowHandle window);
    // One frame: pre-render steps, clear, scene, menu or game, console, present.
    // Draws nothing while the device is lost or before the focus flag is set.
    void Render();
    // Leaves the world, the game and the engine and lets the device go.
    void Cleanup();
    // While the device has focus: key presses and releases to the engine, the
    // input tick to the mouse and then the keyboard. Always 0.
    int MsgProc(plat::WindowHandle window, const plat::Event& event);

    // The default render states and fog index 0; after creation and every reset.
    void InitRenderStates();
    // The first depth-stencil format (D16, D15S1, D24X8, D24S8, D24X4S4, D32)
    // that has at least the minimum depth and stencil bits and goes with back
    // buffers of the adapter format.
    bool FindStencilFormat(plat::gfx::Format adapterFormat, plat::gfx::Format* out);
    // Pixel shader model and stencil support into the settings.
    void CheckDeviceCaps();
    // The adapter's driver and description to the trace.
    void LogAdapter();

    void SetGraphicsMaker(GraphicsMaker maker) { m_MakeGraphics = std::move(maker); }
    plat::gfx::Graphics* GetGraphics() const { return m_pD3D.get(); }

    uint32_t m_dwMinDepthBits = 0;
    uint32_t m_dwMinStencilBits = 0;
    bool m_bInitialized = false;

private:
    // The presentation parameters every creation and reset uses.
    plat::gfx::PresentParams FillPresentParams(plat::gfx::Format backBuffer, plat::gfx::Format depthStencil) const;
    void ReleaseDevice();
    // The phases of Init, in order. False from a phase ends Init there.
    // The graphics system, its display mode and the adapter to the trace.
    bool OpenGraphics();
    // The device, trying three back-buffer formats and then software vertex
    // processing (the no-light mode); pp is what the device was made with.
    bool CreateDeviceWithFallbacks(plat::WindowHandle window, plat::gfx::PresentParams& pp);
    // The device made current for the engine and the meshes.
    void AdoptDevice();
    // A depth-stencil format with 4 stencil bits, else 1; m_bStencil says
    // whether one was found.
    void SettleStencilFormat(plat::gfx::Format adapterFormat, plat::gfx::Format* depthStencil);
    // The device reset to the stencil format, else to D16 without stencil;
    // false (the device let go) when neither reset works.
    bool ResetWithStencil(plat::gfx::PresentParams& pp, plat::gfx::Format adapterFormat,
                          plat::gfx::Format depthStencil);
    // Vertex declarations, the main render target, the first frame, the
    // device's capabilities, the engine and the render states.
    void FinishInit(plat::WindowHandle window, bool wantedStencilShadows);

    GraphicsMaker m_MakeGraphics;
    std::unique_ptr<plat::gfx::Graphics> m_pD3D;
    std::unique_ptr<plat::gfx::Device> m_pd3dDevice;
    // Meshes make and draw their GPU copies on this device while it lives.
    std::unique_ptr<plat::DeviceMeshBackend> m_pMeshBackend;
};

extern D3DMain g_D3DMain;
