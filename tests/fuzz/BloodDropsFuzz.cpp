// The two blood-drop lists as the effects read them at every world entry: the
// input is both "scripts\BloodDrops.txt" and "scripts\BloodDropsOF.txt". Then
// a few drops are started, each taking one of the listed textures.
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/BloodDrops.txt", data, size);
    input.Write("scripts/BloodDropsOF.txt", data, size);
    GameSettings.SetDefaults();
    FX.Reset();
    Renderer.DeleteAllTextures();
    Camera.m_fFarZ = 10000.0f;

    FX.ReadBloodDrops();
    strFXDesc drop;
    drop.type = FX_BLOODDROP;
    for (int i = 0; i < 4; ++i) FX.AddFX(&drop);
    FX.RemoveAllFX();
    Renderer.DeleteAllTextures();
    return 0;
}
