// The graphics device's creation and the frame driver.
#include "app/D3DMain.h"

#include "app/StartUpDialog.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "engine/FocusMgr.h"
#include "game/CMainGame.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "render/SpriteMgr.h"
#include "ui/CMenu.h"

#include <cstdio>
#include <utility>

using namespace plat::gfx;

// Creates the graphics device, moves it to a stencil format when one can be had, and draws the
// frames on it. Init runs the steps in order: open the graphics, create a device on D16, publish
// it, search for a stencil format, reset the device to it, then draw a first frame and start the
// engine. The steps share their findings through GameSettings: m_bStencil tells whether the depth
// buffer has stencil bits, and the shadows are let on only while it is set. Render draws through
// the published g_pD3DInterface, so it draws nothing before AdoptDevice has run. ReleaseDevice
// withdraws what was published, and Reset, Init, Cleanup and the destructor all rely on it.
D3DMain g_D3DMain;

namespace {

// Trace and "!error.txt" both.
void TraceError(const char* trace, const char* error) {
    TraceTechs(trace);
    WriteLog(error);
}

// The formats the stencil search tries, in order, with the most depth and
// stencil bits a request may ask for and still be answered by it.
struct StencilCandidate {
    Format format;
    // An upper bound: FindStencilFormat passes over a candidate when the wanted minimum is
    // greater. A request for 15 depth bits is met by D16, while one for 16 rules out D15S1.
    uint32_t maxDepth;
    uint32_t maxStencil;
};
constexpr StencilCandidate kStencilCandidates[] = {
    {Format::D16, 16, 0},   {Format::D15S1, 15, 1},   {Format::D24X8, 24, 0},
    {Format::D24S8, 24, 8}, {Format::D24X4S4, 24, 4}, {Format::D32, 32, 0},
};

// What a frame outside the menu prepares before the scene begins, in order,
// each followed by its line in "!techs.txt".
struct FrameStep {
    // A plain function pointer, so the lambdas in the table cannot capture anything; a step
    // reaches its component through a global.
    void (*run)();
    const char* traced;
};
constexpr FrameStep kPreRenderSteps[] = {
    {[] { Engine.PreRender(); }, "After Engine.Prerender()"},
    {[] { Renderer.PreRenderScene(); }, "After Renderer.PreRenderScene()"},
    {[] { SpriteMgr.Update(); }, "After SpriteMgr.Update()"},
    {[] { FX.UpdateSprites(); }, "After FX.UpdateSprites()"},
};

} // namespace

D3DMain::D3DMain() = default;

// Does nothing further when Cleanup or Reset has already let the device go, because ReleaseDevice
// returns early with nothing held.
D3DMain::~D3DMain() { ReleaseDevice(); }

// Puts the object back to its state before any Init. The graphics factory is forgotten too, so a
// caller that wants its own must set m_MakeGraphics after Reset and before Init.
void D3DMain::Reset() {
    ReleaseDevice();
    g_PresentParams = PresentParams{};
    m_dwMinDepthBits = m_dwMinStencilBits = 0;
    m_bInitialized = false;
    m_MakeGraphics = nullptr;
}

// Builds the parameters from the current settings and changes nothing, so it can be called again
// for the stencil reset. The settings it reads, m_bMultisampleSupported above all, must be settled
// before the call.
PresentParams D3DMain::FillPresentParams(Format backBuffer, Format depthStencil) const {
    PresentParams pp;
    // A negative side would turn into a huge number in the unsigned field, so it becomes 0: -1
    // gives 0 and not 4294967295.
    pp.backBufferWidth = uint32_t(GameSettings.screenwidth > 0 ? GameSettings.screenwidth : 0);
    pp.backBufferHeight = uint32_t(GameSettings.screenheight > 0 ? GameSettings.screenheight : 0);
    pp.backBufferFormat = backBuffer;
    pp.backBufferCount = 1;
    bool multisample = GameSettings.m_bMultisampleSupported && GameSettings.EnableAntialiasing;
    // Four samples or none: the count is the one CreateDeviceWithFallbacks asks the adapter about,
    // and the two must change together.
    pp.multiSamples = multisample ? 4 : 0;
    pp.multiSampleQuality = 0;
    // Full screen only when the start-up dialog chose it; otherwise a window
    // at the mode's size in the middle of the screen.
    pp.windowed = !StartUpFullScreen;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = depthStencil;
    pp.presentImmediately = true;
    return pp;
}

// Can be called again: the old device is released first. m_bInitialized turns true only in
// FinishInit, so after any early return it stays false.
void D3DMain::Init(plat::WindowHandle window) {
    m_bInitialized = false;
    ReleaseDevice();
    if (!OpenGraphics()) return;

    // Stencil shadows stay off until a stencil format is settled.
    bool wantedStencilShadows = GameSettings.bUseStencilShadows;
    // The player's wish waits in the local variable and FinishInit gives it back when there is
    // stencil. A return before that leaves the shadows off.
    GameSettings.bUseStencilShadows = false;

    PresentParams pp;
    if (!CreateDeviceWithFallbacks(window, pp)) return;
    // The format of the try that succeeded, which need not be the first choice. With 16-bit colour
    // it may be X1R5G5B5 instead of R5G6B5, and the stencil search and the reset must go by the
    // one in use.
    const Format adapterFormat = pp.backBufferFormat;
    TraceTechs("CreateDevice OK");
    AdoptDevice();

    Format depthStencil = Format::D16;
    SettleStencilFormat(adapterFormat, &depthStencil);
    TraceTechs("StencilFormat found");
    // Without a stencil format no reset is needed: the device stays on the D16 buffer it was
    // created with.
    if (GameSettings.m_bStencil && !ResetWithStencil(pp, adapterFormat, depthStencil)) return;

    FinishInit(window, wantedStencilShadows);
}

bool D3DMain::OpenGraphics() {
    // A factory set in m_MakeGraphics takes the place of the OpenGL one.
    m_pD3D = m_MakeGraphics ? m_MakeGraphics() : Graphics::CreateOpenGL();
    if (!m_pD3D) {
        TraceTechs("Invalid DX Version");
        plat::ShowMessageBox("Zq message", "DX9.0c or newer could not have been found!");
        return false;
    }
    TraceTechs("DirectX version OK");
    DisplayMode mode;
    if (!Succeeded(m_pD3D->GetAdapterDisplayMode(mode))) return false;
    TraceTechs("GetAdapterDisplayMode OK");
    LogAdapter();
    return true;
}

// Makes up to four tries and leaves in pp the parameters of the last one. For 16-bit colour the
// formats are R5G6B5, X1R5G5B5 and A1R5G5B5 with hardware vertex processing, then R5G6B5 with
// software processing and the no light mode. With a bitdepth of 32 each try asks for X8R8G8B8. The
// depth buffer is D16 throughout, as the stencil search comes later.
bool D3DMain::CreateDeviceWithFallbacks(plat::WindowHandle window, PresentParams& pp) {
    const bool deep = GameSettings.bitdepth == 32;
    Format backBuffer = deep ? Format::X8R8G8B8 : Format::R5G6B5;
    // The multisampling answer is taken before the parameters are filled, so
    // that an adapter without 4 samples gets a device without multisampling.
    GameSettings.m_bMultisampleSupported = m_pD3D->CheckMultiSample(backBuffer, false, 4);
    pp = FillPresentParams(backBuffer, Format::D16);
    GameSettings.m_iDepthStencilFormat = int32_t(Format::D16);

    Result created = m_pD3D->CreateDevice(window, VertexProcessing::Hardware, pp, m_pd3dDevice);
    if (!Succeeded(created)) {
        Console.Print("First Create failed, checking for different format");
        pp.backBufferFormat = deep ? Format::X8R8G8B8 : Format::X1R5G5B5;
        created = m_pD3D->CreateDevice(window, VertexProcessing::Hardware, pp, m_pd3dDevice);
    }
    if (!Succeeded(created)) {
        Console.Print("Second Create failed, checking for last different format");
        pp.backBufferFormat = deep ? Format::X8R8G8B8 : Format::A1R5G5B5;
        created = m_pD3D->CreateDevice(window, VertexProcessing::Hardware, pp, m_pd3dDevice);
    }
    if (!Succeeded(created)) {
        Console.Print("Switching to no light mode");
        Console.Print("Your video hardware seems to be not compatible with hardware TnL");
        Console.Print("You will not have light in the game, sorry.");
        pp.backBufferFormat = deep ? Format::X8R8G8B8 : Format::R5G6B5;
        created = m_pD3D->CreateDevice(window, VertexProcessing::Software, pp, m_pd3dDevice);
        GameSettings.m_bNoLightMode = true;
    }
    if (!Succeeded(created)) {
        TraceError("CreateDevice failed", "First CreateDevice failed");
        plat::ShowMessageBox("Kyrin2", TextKeys.GetText(">NoMode"));
        return false;
    }
    return true;
}

void D3DMain::AdoptDevice() {
    // A borrowed pointer: m_pd3dDevice keeps the ownership, and ReleaseDevice clears this one
    // before the device is destroyed.
    g_pD3DInterface = m_pd3dDevice.get();
    m_pMeshBackend = std::make_unique<plat::DeviceMeshBackend>(m_pd3dDevice.get());
    plat::SetMeshGpuBackend(m_pMeshBackend.get());
    Debug.InitVideoMemory();
}

// Searches twice, first for 4 stencil bits and then for 1, and records the outcome in m_bStencil.
// When both searches fail, depthStencil keeps the caller's value, D16.
void D3DMain::SettleStencilFormat(Format adapterFormat, Format* depthStencil) {
    // Stencil shadows need 4 stencil bits; 1 will do when 4 cannot be had.
    m_dwMinDepthBits = 15;
    // The 15 depth bits set above let D15S1 take part. With 4 stencil bits only D24S8 and D24X4S4
    // qualify; with 1 bit D15S1 joins them and is tried first.
    m_dwMinStencilBits = 4;
    GameSettings.m_bStencil = false;
    if (FindStencilFormat(adapterFormat, depthStencil)) {
        GameSettings.m_bStencil = true;
    } else {
        TraceError("4 bit stencil failed", "4-bit stencil failed");
        m_dwMinStencilBits = 1;
        if (FindStencilFormat(adapterFormat, depthStencil)) {
            GameSettings.m_bStencil = true;
        } else {
            TraceError("Second FindStencilFormat failed", "Second FindStencilFormat failed");
            Console.Print("Running game WITHOUT stencil shadows!");
        }
    }
}

// True means that the device is usable, not that it has stencil: after a fall back to D16 it also
// returns true, with m_bStencil cleared. False means that the device is already released, so the
// caller must not touch it.
bool D3DMain::ResetWithStencil(PresentParams& pp, Format adapterFormat, Format depthStencil) {
    // Filled anew from the settings, with the back buffer format of the working device; only the
    // depth format is meant to differ from the creation.
    pp = FillPresentParams(adapterFormat, depthStencil);
    GameSettings.m_iDepthStencilFormat = int32_t(depthStencil);
    TraceTechs("Setting mode WITH stencil support");
    if (!Succeeded(m_pd3dDevice->Reset(pp))) {
        TraceTechs("Stencil mode reset failed");
        pp.autoDepthStencilFormat = Format::D16;
        GameSettings.m_iDepthStencilFormat = int32_t(Format::D16);
        // D16 has no stencil: the shadows cannot run on it.
        GameSettings.m_bStencil = false;
        if (!Succeeded(m_pd3dDevice->Reset(pp))) {
            // The program ends: the device goes now, while its window and
            // the video system are still there.
            ReleaseDevice();
            return false;
        }
    }
    TraceTechs("Stencil mode reset OK!");
    return true;
}

void D3DMain::FinishInit(plat::WindowHandle window, bool wantedStencilShadows) {
    m_pd3dDevice->CreateVertexDeclaration(kMeshVertexElements, 6, g_pMeshVertexDecl);
    m_pd3dDevice->CreateVertexDeclaration(kSkinVertexElements, 7, g_pSkinVertexDecl);
    m_bInitialized = true;

    m_pd3dDevice->GetRenderTarget(0, g_pMainRenderTarget);
    g_PresentParams = m_pd3dDevice->GetPresentParams();

    // Must come before the first Render, which reads the flag to decide whether to clear the
    // stencil. CheckDeviceCaps may still switch the shadows off afterwards.
    if (wantedStencilShadows && GameSettings.m_bStencil) GameSettings.bUseStencilShadows = true;

    Render();
    TraceTechs("RenderTarget obtained OK");
    CheckDeviceCaps();
    TraceTechs("DeviceCaps checked");
    TraceTechs("DirectInput initialized");
    Engine.Init(window);
    TraceTechs("Engine initialized");
    InitRenderStates();
    TraceTechs("InitRenderStates setup");
    TraceTechs("Exiting D3DMain::Init");
}

// Gives the first candidate that has enough bits and that the adapter accepts with this colour
// format, so the order of the table is the order of preference. On failure *out is left untouched,
// and SettleStencilFormat relies on that.
bool D3DMain::FindStencilFormat(Format adapterFormat, Format* out) {
    if (!m_pD3D) return false;
    for (const StencilCandidate& c : kStencilCandidates) {
        if (m_dwMinDepthBits > c.maxDepth || m_dwMinStencilBits > c.maxStencil) continue;
        if (!m_pD3D->CheckDepthStencil(adapterFormat, c.format)) continue;
        if (out) *out = c.format;
        return true;
    }
    return false;
}

// Turns the device's capabilities into settings. The tests go upwards, so each branch knows the
// version is at least the previous bound: version 2.0 fails "below 2.0", passes "below 3.0" and
// sets m_bPixelShader20 without m_bPixelShader30.
void D3DMain::CheckDeviceCaps() {
    if (!m_pd3dDevice) return;
    DeviceCaps caps = m_pd3dDevice->GetDeviceCaps();
    uint32_t ps = caps.pixelShaderVersion;
    if (ps < ShaderVersion(1, 0)) {
        Console.Print("Pixel shading not supported");
    } else if (ps < ShaderVersion(2, 0)) {
        Console.Print("PixelShader model 2.0 not supported!");
    } else if (ps < ShaderVersion(3, 0)) {
        Console.Print("PixelShader model 2.0 detected.");
        GameSettings.m_bPixelShader30 = false;
    } else {
        Console.Print("PixelShader model 3.0 detected.");
        GameSettings.m_bPixelShader30 = true;
    }
    GameSettings.m_bPixelShader20 = ps >= ShaderVersion(2, 0);

    if (caps.stencilCaps == 0) Console.Print("Stencil NOT supported");
    // The capability can only take stencil away: a device without a stencil
    // buffer (no format was found) must not be told it has one.
    GameSettings.m_bStencil = GameSettings.m_bStencil && caps.stencilCaps != 0;
    if (!GameSettings.m_bStencil) GameSettings.bUseStencilShadows = false;
}

void D3DMain::LogAdapter() {
    // Without raporttechs the adapter is not even asked for its names.
    if (!m_pD3D || !GameSettings.raporttechs) return;
    AdapterIdentifier id = m_pD3D->GetAdapterIdentifier();
    char line[512];
    // Names too long for the buffer are cut to fit, with the ending zero kept.
    std::snprintf(line, sizeof line, "> Driver: %s", id.driver.c_str());
    TraceTechs(line);
    std::snprintf(line, sizeof line, "> Description: %s", id.description.c_str());
    TraceTechs(line);
}

void D3DMain::InitRenderStates() {
    // Only the device states need a device; the fog settings in Env below are made in either case.
    if (Device* d = m_pd3dDevice.get()) {
        d->SetRenderState(RenderState::ZEnable, 1);
        d->SetRenderState(RenderState::CullMode, kCullCCW);
        d->SetRenderState(RenderState::FillMode, GameSettings.m_bWireframe ? kFillWireframe : kFillSolid);
        d->SetRenderState(RenderState::Lighting, 0);
        d->SetRenderState(RenderState::ShadeMode, kShadeFlat);
        d->SetRenderState(RenderState::FogEnable, 0);
        d->SetRenderState(RenderState::DitherEnable, 0);
        d->SetRenderState(RenderState::Clipping, 1);
        d->SetRenderState(RenderState::NormalizeNormals, 0);
        d->SetRenderState(RenderState::SpecularEnable, 0);
        d->SetRenderState(RenderState::FogTableMode, kFogNone);
        d->SetRenderState(RenderState::FogVertexMode, kFogLinear);
        d->SetRenderState(RenderState::RangeFogEnable, 0);
    }
    Env.SetFogColor(0, 0);
    Env.SetFogFar(10000.0f, 0);
    Env.SetFogNear(0.0f, 0);
}

// Draws one frame, or only traces a line when the device is missing or not ready or the program
// has no focus. Init calls it too, for the first frame.
void D3DMain::Render() {
    Device* d = g_pD3DInterface;
    if (!d || !Succeeded(d->TestCooperativeLevel())) {
        TraceTechs("Wykryto defoka z D3DMain::Render");
        return;
    }
    if (!FocusMgr.m_bOnFocus) {
        TraceTechs("Proba wywolania D3DMain::Render z defoka!");
        return;
    }
    TraceTechs(" ");
    TraceTechs("D3DMain::Render()");

    // With the menu on these updates are left out, yet Engine.Render below still draws the world
    // behind it.
    if (!Menu.IsOn()) {
        for (const FrameStep& step : kPreRenderSteps) {
            step.run();
            TraceTechs(step.traced);
        }
    }

    // Checked again each frame, because the setting may have been turned on since: the clear below
    // must not ask for stencil on a buffer that has none.
    if (!GameSettings.m_bStencil) GameSettings.bUseStencilShadows = false;
    TraceTechs(GameSettings.bUseStencilShadows ? "bUseStencilShadows == true" : "bUseStencilShadows == false");

    d->MarkPass("clear");
    uint32_t background = 0;
    Camera.GetBackgroundColor(&background);
    // Depth is cleared to 1.0, the farthest value, and stencil to 0. The stencil bit is added only
    // while the shadows use it.
    uint32_t flags = kClearTarget | kClearZBuffer | (GameSettings.bUseStencilShadows ? kClearStencil : 0u);
    TraceTechs(Succeeded(d->Clear(flags, background, 1.0f, 0)) ? "g_pD3DInterface->Clear() OK"
                                                         : "g_pD3DInterface->Clear() failed");
    // A failed begin is only traced: the rest of the frame still runs.
    TraceTechs(Succeeded(d->BeginScene()) ? "g_pD3DInterface->BeginScene() OK" : "g_pD3DInterface->BeginScene() failed");

    Engine.Render();
    TraceTechs("After Engine.Render()");
    d->MarkPass("hud");
    if (Menu.IsOn()) Menu.Render();
    else MainGame.Render();
    TraceTechs("After MainGame.Render()");
    // Comes last so that its lines lie over the menu or the game's display. It also switches off
    // the cheats in a multiplayer session, so it is needed even when there is no text to draw.
    Console.Render();
    TraceTechs("After Console.Render()");

    d->MarkPass("present");
    TraceTechs(Succeeded(d->EndScene()) ? "g_pD3DInterface->EndScene() OK" : "g_pD3DInterface->EndScene() failed");
    TraceTechs(Succeeded(d->Present()) ? "g_pD3DInterface->Present() OK" : "g_pD3DInterface->Present() failed");
    TraceTechs("Exiting D3DMain::Render");
}

// The world, the game and the engine end first, while g_pD3DInterface still points to a living
// device; the device goes last.
void D3DMain::Cleanup() {
    Engine.OnExitWorld();
    MainGame.Shutdown();
    Engine.Shutdown();
    ReleaseDevice();
    m_bInitialized = false;
}

void D3DMain::ReleaseDevice() {
    // The published globals belong to the D3DMain that made the device.
    if (!m_pd3dDevice && !m_pD3D) return;
    // What was obtained from the device is let go before the device itself, and the device before
    // the graphics object that made it.
    g_pMainRenderTarget.Reset();
    g_pMeshVertexDecl.Reset();
    g_pSkinVertexDecl.Reset();
    // Cleared only when it points to this object's device, so that a device published by another
    // D3DMain stays in place.
    if (m_pd3dDevice && g_pD3DInterface == m_pd3dDevice.get()) g_pD3DInterface = nullptr;
    if (m_pMeshBackend) {
        // The backend holds the device's pointer, so it is unregistered and destroyed before the
        // device.
        plat::SetMeshGpuBackend(nullptr);
        m_pMeshBackend.reset();
    }
    m_pd3dDevice.reset();
    m_pD3D.reset();
}

int D3DMain::MsgProc(plat::WindowHandle, const plat::Event& event) {
    // Without focus every event is dropped, key releases and input ticks included.
    if (!FocusMgr.m_bOnFocus) return 0;
    switch (event.kind) {
    case plat::EventKind::KeyDown:
        Engine.OnKeyDown(plat::VirtualKeyFromKey(event.keycode, event.scancode));
        break;
    case plat::EventKind::KeyUp:
        Engine.OnKeyUp(plat::VirtualKeyFromKey(event.keycode, event.scancode));
        break;
    // Mouse and keyboard are polled on this tick, while the key events above go straight to the
    // engine.
    case plat::EventKind::InputTick:
        Mouse.Poll();
        CmdMgr.PollKeyboard();
        break;
    default:
        break;
    }
    return 0;
}
