// A .x model file, text or binary, as the game reads it: the whole file's
// frames, meshes, skin weights and animation sets, as the skinned meshes will
// take them; then as a static mesh placed in the world, which the mesh manager
// merges, optimises and keeps in its "!opt\" cache, whose textures the
// renderer asks for, and whose shadow volume is built when it casts a shadow.
// A second load, as on the next start, must read the cache the first wrote.
#include "engine/EEngine.h"
#include "engine/EEngineObject.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/ObjectFlags.h"
#include "platform/mesh/XFile.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Under "prefabs", so the mesh is also recentred.
constexpr const char* kMesh = "prefabs\\fuzz.x";

bool PlaceMesh() {
    HOBJECT h = Engine.AddObjectFromFile(OT_MESH, kMesh, OF_DEFAULT | OF_SHADOW, 0, nullptr, nullptr);
    if (h) EngineObject.PrepareObjectForWorld(h);
    Engine.Reset();
    return h != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("prefabs/fuzz.x", data, size);

    plat::XFileData file;
    plat::LoadXFile(kMesh, plat::kMeshSystemMem, file);

    if (PlaceMesh()) {
        MeshMgr.DeleteAll();
        // The source is gone: only the cache can give the mesh now.
        input.Write("prefabs/fuzz.x", "");
        if (!PlaceMesh()) {
            std::fprintf(stderr, "fuzz: the optimised mesh cache written for this file does not read back\n");
            std::abort();
        }
    }
    MeshMgr.DeleteAll();
    Renderer.DeleteAllTextures();
    EngineObject.Reset();
    return 0;
}
