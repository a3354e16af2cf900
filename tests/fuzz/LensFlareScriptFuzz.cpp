// The lens flare's script as world entry reads it: eleven entries of five
// lines (texture, brightness, axis position, size, additive), each sprite made
// through the engine. The flare is then followed for a few frames looking at
// the sun, straight on and off centre, its sprites filled and drawn, and
// released again as world exit does.
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "render/ELensFlare.h"
#include "render/ERenderer.h"
#include "render/SpriteMgr.h"
#include "tests/fuzz/FuzzGraphics.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/flare.txt", data, size);
    input.Write("flare.tga", fuzz::kSmallTga, sizeof fuzz::kSmallTga);

    fuzz::GameDevice();
    GameSettings.SetDefaults();
    Renderer.Init();
    SpriteMgr.Init();
    LensFlare.Reset();
    CopyText(LensFlare.m_szScriptName, sizeof LensFlare.m_szScriptName, "scripts\\flare.txt");
    LensFlare.LoadScript();
    // A script taken gives every sprite a brightness with a fourth root, a
    // place within the world's reach and a size no wider than the world.
    if (LensFlare.m_bLoaded)
        for (int i = 0; i < ELensFlare::kSprites; ++i) {
            const std::string sprite = "lens flare sprite " + std::to_string(i);
            if (!fuzz::Within(LensFlare.m_fBrightness[i], 0, 1.0e6))
                fuzz::Implausible(sprite + " brightness " + std::to_string(LensFlare.m_fBrightness[i]));
            if (!fuzz::Within(LensFlare.m_fAxis[i], -1.0e6, 1.0e6))
                fuzz::Implausible(sprite + " place " + std::to_string(LensFlare.m_fAxis[i]));
            if (!fuzz::Within(LensFlare.m_fSize[i], 0, 1.0e6))
                fuzz::Implausible(sprite + " size " + std::to_string(LensFlare.m_fSize[i]));
        }

    const Vec3 eye{0, 100, 0};
    const Vec3 sunlight{0, -0.5f, -1};
    Camera.SetPosition(&eye);
    Camera.m_fFarZ = 10000;
    Env.SetLensFlareDirection(&sunlight);
    EngineTestAccess::FrameTime() = 0.05f;
    for (const Vec3& look : {Vec3{0, 0.5f, 1}, Vec3{0.3f, 0.4f, 1}, Vec3{0, 1, 0}}) {
        const ERotation view(look);
        Camera.SetOrientation(&view);
        LensFlare.Update();
        SpriteMgr.Update();
        SpriteMgr.Render();
    }

    LensFlare.Release();
    SpriteMgr.Release();
    Engine.Reset();
    Renderer.Shutdown();
    Renderer.Destroy();
    return 0;
}
