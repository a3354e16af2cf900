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
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/BloodDrops.txt", data, size);
    input.Write("scripts/BloodDropsOF.txt", data, size);
    GameSettings.SetDefaults();
    FX.Reset();
    Renderer.DeleteAllTextures();
    Camera.m_fFarZ = 10000.0f;

    FX.ReadBloodDrops();
    // Every name kept is a name: within its table, ended within its field,
    // no control byte in it.
    const struct {
        const char (*names)[CFX::kBloodNameBytes];
        int count;
        const char* what;
    } lists[] = {{FX.m_BloodDrops, FX.m_nBloodDrops, "blood drop"}, {FX.m_BloodStains, FX.m_nBloodStains, "blood stain"}};
    for (const auto& list : lists) {
        if (list.count < 0 || list.count > CFX::kBloodNames)
            fuzz::Implausible(std::string(list.what) + " count " + std::to_string(list.count));
        for (int i = 0; i < list.count; ++i) {
            const size_t length = strnlen(list.names[i], CFX::kBloodNameBytes);
            if (length == 0 || length == size_t(CFX::kBloodNameBytes))
                fuzz::Implausible(std::string(list.what) + " name " + std::to_string(i) + " empty or not ended");
            for (size_t k = 0; k < length; ++k)
                if (static_cast<unsigned char>(list.names[i][k]) < 0x20 || list.names[i][k] == 0x7F)
                    fuzz::Implausible(std::string(list.what) + " name " + std::to_string(i) + " holds a control byte");
        }
    }
    strFXDesc drop;
    drop.type = FX_BLOODDROP;
    for (int i = 0; i < 4; ++i) FX.AddFX(&drop);
    FX.RemoveAllFX();
    Renderer.DeleteAllTextures();
    return 0;
}
