// A skinned model's ".x" file taken as an object of the world takes it: the
// manager loads and prepares the model, an instance builds its node table,
// parts, palettes and bone slots from whatever frame tree the file gives, plays
// a few frames, answers bone and socket queries, saves its block and reads it
// back, and is destroyed with the model. A model it took must have every
// frame placed within the world's reach.
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "platform/CheckedNumbers.h"
#include "platform/Files.h"
#include "platform/mesh/MeshHierarchy.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <vector>
#include <cstdio>
#include <string>

namespace {

void PlausibleFrames(const plat::Frame* f) {
    const double reach = plat::meaning::kWorldReach;
    for (; f; f = f->pFrameSibling) {
        for (const auto& row : f->TransformationMatrix.m)
            for (float x : row)
                if (!fuzz::Within(x, -reach, reach))
                    fuzz::Implausible("frame \"" + f->Name + "\": transform entry " + std::to_string(x));
        PlausibleFrames(f->pFrameFirstChild);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("models/fuzz/fuzz.x", data, size);
    GameSettings.UpdateModels = true;
    GameSettings.SkinMeshSpeed = 1.0f;
    {
        ESkinMesh mesh;
        mesh.Create("models\\fuzz\\fuzz.x");
        if (mesh.m_bCreated) {
            if (mesh.m_pBase) PlausibleFrames(mesh.m_pBase->m_pFrameRoot);
            const Vec3 at{10, 0, 20};
            mesh.SetPosition(&at);
            EngineTestAccess::FrameTime() = 0.25f;
            for (int frame = 0; frame < 3; ++frame) mesh.Update();
            Vec3 p;
            mesh.GetNodePosition("Bip01_Head", &p);
            if (mesh.m_iNumNodes > 0) mesh.GetNodePosition(mesh.m_pNodes[mesh.m_iNumNodes - 1].szName, &p);
            std::vector<uint8_t> saved;
            plat::ByteWriter out(saved);
            mesh.SaveGame(out);
            plat::ByteReader in(saved);
            mesh.LoadGame(in);
            mesh.Update();
        }
    }
    SkinMeshMgr.DeleteAllSkinMeshes();
    SkinMeshAnimation.Shutdown();
    return 0;
}
