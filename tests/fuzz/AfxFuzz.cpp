// An effect file of "afx" as the effects read them at every world entry: the
// input is "afx\fuzz.afx" (its children may name it or nothing). The
// description it gives is then started, placed and as it stands, and its
// effects run a few frames: their children, fades, growth, spin and flight. A mesh effect is not started: the mesh readers
// have targets of their own.
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kFrames = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("afx/fuzz.afx", data, size);
    GameSettings.SetDefaults();
    FX.Reset();
    Renderer.DeleteAllTextures();
    Camera.m_fFarZ = 10000.0f;
    Engine.m_fFrameTime = 0.05f;

    FX.ReadAllDescriptions();
    const strFXDesc* desc = FX.FindDescription("fuzz");
    if (desc && desc->type != FX_MESH) {
        const Vec3 at{0, 0, 200};
        FX.AddFXAt(desc, &at, nullptr);
        FX.AddFX(desc);
        for (int i = 0; i < kFrames; ++i) FX.Update();
    }
    FX.RemoveAllFX();
    Renderer.DeleteAllTextures();
    return 0;
}
