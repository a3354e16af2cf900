// Device loss and regained focus.
#include "engine/FocusMgr.h"

#include "app/D3DMain.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEffectMgr.h"
#include "engine/EEngine.h"
#include "engine/EngineInternal.h"
#include "engine/Env.h"
#include "input/EInput.h"
#include "objects/EEngineObject.h"
#include "ui/CMenu.h"

class FocusMgr FocusMgr;

void FocusMgr::Init() { m_bOnFocus = true; }

void FocusMgr::Shutdown() {}

bool FocusMgr::TestCooperativeLevel() {
    if (!g_pD3DInterface) return false;
    switch (g_pD3DInterface->TestCooperativeLevel()) {
    case plat::gfx::Result::Ok:
        if (m_bOnFocus) return true;
        // The device came back without passing through "not reset": the
        // resources are still rebuilt, exactly once.
        Console.Print("*** TestCooperativeLevel()==D3D_OK, but m_bOnFocus==false!");
        GainFocus();
        return false;
    case plat::gfx::Result::DeviceLost:
        if (m_bOnFocus) LoseFocus();
        return false;
    case plat::gfx::Result::DeviceNotReset:
        Console.Print("hr==D3DERR_DEVICENOTRESET, trying to gain focus");
        GainFocus();
        return false;
    default:
        return true;
    }
}

void FocusMgr::LoseFocus() {
    Mouse.SaveStats();
    Env.GetFogColor(&m_SavedFogColor, 0);
    EngineInternal::ReleaseMouse();
    Engine.ReleaseKeyboard();
    EffectMgr.OnLostDevice();
    m_bOnFocus = false;
}

void FocusMgr::GainFocus() {
    TraceTechs("*** GainFocus");
    Engine.LoseFocus();
    g_pMainRenderTarget.Reset();   // a held back buffer would make the reset fail

    plat::gfx::Result reset = g_pD3DInterface ? g_pD3DInterface->Reset(g_PresentParams)
                                              : plat::gfx::Result::InvalidCall;
    if (!plat::gfx::Succeeded(reset)) {
        Console.Print("Reset failed!");
        switch (reset) {
        case plat::gfx::Result::InvalidCall: Console.Print("Invalid call!"); break;
        case plat::gfx::Result::OutOfVideoMemory: Console.Print("Out of video memory!"); break;
        case plat::gfx::Result::OutOfMemory: Console.Print("Out of memory!"); break;
        default: break;
        }
        Engine.RequestQuit();
        return;
    }

    EngineInternal::InitMouse();
    Mouse.RestoreStats();
    // The menu makes its keyboard itself.
    if (!Menu.IsOn()) {
        Engine.CreateKeyboard();
        Engine.ReleaseKeyboard();
        Engine.CreateKeyboard();
    }
    g_D3DMain.InitRenderStates();
    g_pD3DInterface->GetRenderTarget(0, g_pMainRenderTarget);

    float gamma = 1.0f;
    Camera.GetGamma(&gamma);
    Camera.SetGamma(gamma);   // builds the gamma ramp again
    Env.OnDeviceReset();
    Camera.ReapplyFarZ();
    EffectMgr.OnResetDevice();
    Engine.OnResetDevice();
    Console.ReapplyVariables();
    // Every light and projector lists again what it lights, as after a world
    // load: the lists and the lit tables made from them are built afresh for
    // the reset device.
    for (int i = kLightSlotsFirst; i < g_nLightSlotsEnd; ++i) {
        ObjectSlot& light = Engine.Objects()[i];
        if (light.m_bUsed && light.m_bHasLitList) EngineObject.RebuildLitList(&light);
    }
    Env.SetFogColor(m_SavedFogColor, 0);

    m_bOnFocus = true;
    TraceTechs("*** Focus gained");
    Console.Print("Focus gained");
}

void FocusMgr::Reset() { *this = FocusMgr(); }
