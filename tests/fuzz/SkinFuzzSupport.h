// What the skinned-model descriptor targets share: a model folder whose ".x"
// file holds only named frames, loaded through the manager as the game loads a
// model, so that the base reads its companion files the way it always does
// without spending each input on preparing meshes.
#pragma once
#include "base/FileCacheManager.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshAnimation.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>

namespace fuzz {

inline constexpr const char* kSkinModel = "models\\fuzz\\fuzz.x";

// The soldier's frame names and, beside them, more frames than the node
// physics table holds, so a line can name a frame past its end.
inline const std::string& SkinSkeletonX() {
    static const std::string text = [] {
        std::string x = "xof 0303txt 0032\nFrame zolnierz {\n Frame Bip01 {\n  Frame Bip01_Pelvis {\n"
                        "   Frame Bip01_Spine { Frame Bip01_Spine1 { Frame Bip01_Neck { Frame Bip01_Head {\n"
                        "    Frame Bip01_HeadNub {} } } } }\n"
                        "   Frame Bip01_R_Thigh { Frame Bip01_R_Calf { Frame Bip01_R_Foot {} } }\n"
                        "   Frame manierka {}\n  }\n }\n";
        for (int i = 0; i < MAX_NODE_PHYSICS + 4; ++i) x += " Frame f" + std::to_string(i) + " {}\n";
        return x + "}\n";
    }();
    return text;
}

// An animation file with no tracks: enough for the descriptions to name.
inline void WriteEmptyAnimation(const Input& input, const char* file) {
    const uint8_t bytes[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xB2, 0x40, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    input.Write(std::string("models/fuzz/animations/") + file, bytes, sizeof bytes);
}

// What a target asserts of the loaded model base (its Plausible checks).
using SkinBaseCheck = void (*)(const ESkinMeshBase& base);

// Loads the model with whatever companion files the input wrote, checks what
// the readers kept, looks at it, and lets go of everything again.
inline void LoadSkinModelAndRelease(SkinBaseCheck check = nullptr) {
    ESkinMesh instance;
    if (SkinMeshMgr.LoadSkinMesh(kSkinModel, &instance) && instance.m_pBase) {
        ESkinMeshBase& base = *instance.m_pBase;
        if (check) check(base);
        for (const auto& animation : base.m_Animations) base.FindAnimation(animation->szName);
        for (strSkinMeshSocket* s = base.m_pSockets; s; s = s->pNext) base.FindFrame(s->szBoneName);
        SkinMeshMgr.ReleaseSkinMesh(instance.m_pBase);
    }
    SkinMeshMgr.DeleteAllSkinMeshes();
    SkinMeshAnimation.Shutdown();
    FileCacheManager.Shutdown();
}

// One input as the companion file `file` (below the model's folder, with
// slashes) of the model, and the model loaded with it; `animations` gives the
// model three empty animations for the file to name.
inline void ReadSkinModelFile(const char* file, const uint8_t* data, size_t size, bool animations = false,
                              SkinBaseCheck check = nullptr) {
    Input input;
    input.Write("models/fuzz/fuzz.x", SkinSkeletonX());
    if (animations)
        for (const char* name : {"czujna_nuda_DEFAULT.bin", "dol_idzie_przod.bin", "gora_bron_n.bin"})
            WriteEmptyAnimation(input, name);
    input.Write(std::string("models/fuzz/") + file, data, size);
    LoadSkinModelAndRelease(check);
}

} // namespace fuzz
