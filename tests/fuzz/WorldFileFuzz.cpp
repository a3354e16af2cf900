// A world file ("worlds\*.w") as the engine's world switch reads it: object
// blocks with their attribute lines and parameter blocks, legacy spellings and
// the world-wide settings, the text keys expanded. The sample room's meshes
// are loaded once and kept, as the mesh manager keeps a mesh for every object
// that shows it, so that mesh blocks naming them make objects whose lines are
// then read.
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EEngineObject.h"
#include "engine/EMeshMgr.h"
#include "engine/Env.h"
#include "render/ELensFlare.h"
#include "render/ERenderer.h"
#include "render/VisBlockers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/TempTree.h"
#include "world/EWorldMgr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The meshes of the sample world, named as it names them, and a visibility
// blocker (a crate under the blocker's name).
struct KeptMesh {
    const char* name;
    const char* sample;   // its file in the sample data tree
};
constexpr KeptMesh kKeptMeshes[] = {
    {"meshes\\testroom\\floor.x", "meshes/testroom/floor.x"},
    {"meshes\\testroom\\walls.x", "meshes/testroom/walls.x"},
    {"meshes\\testroom\\ceiling.x", "meshes/testroom/ceiling.x"},
    {"meshes\\testroom\\crate.x", "meshes/testroom/crate.x"},
    {"meshes\\testroom\\ramp.x", "meshes/testroom/ramp.x"},
    {"meshes\\testroom\\steps.x", "meshes/testroom/steps.x"},
    {"meshes\\testroom\\door.x", "meshes/testroom/door.x"},
    {"meshes\\testroom\\klamka.x", "meshes/testroom/klamka.x"},
    {"meshes\\testroom\\plate.x", "meshes/testroom/plate.x"},
    {"meshes\\testroom\\corridor.x", "meshes/testroom/corridor.x"},
    {"meshes\\testroom\\gamestartpoint.x", "meshes/testroom/gamestartpoint.x"},
    {"meshes\\testroom\\barrel.x", "meshes/testroom/barrel.x"},
    {"meshes\\testroom\\ball.x", "meshes/testroom/ball.x"},
    {"meshes\\testroom\\bracket.x", "meshes/testroom/bracket.x"},
    {"meshes\\testroom\\hook.x", "meshes/testroom/hook.x"},
    {"meshes\\testroom\\lamp.x", "meshes/testroom/lamp.x"},
    {"meshes\\testroom\\visibility_blocker.x", "meshes/testroom/crate.x"},
};

bool Kept(const strmesh* record) {
    for (const KeptMesh& kept : kKeptMeshes)
        if (MeshMgr.FindMesh(kept.name) == record) return true;
    return false;
}

// What the sample room's bodies are built from and joined by: the prefabs of
// their shapes and the sockets of their meshes; and the door's sockets, where
// its action puts its handle.
constexpr const char* kBodyFiles[] = {
    "prefabs/special/rigidbody_box.x", "prefabs/special/rigidbody_cylinder.x", "prefabs/special/rigidbody_sphere.x",
    "prefabs/object_physics/bracket_object_physics.x", "scripts/mesh_sockets/testroom_crate.txt",
    "scripts/mesh_sockets/testroom_hook.txt", "scripts/mesh_sockets/testroom_lamp.txt",
    "scripts/mesh_sockets/door.txt",
};

bool LoadKeptMeshes(const fuzz::Input& input) {
    for (const char* file : kBodyFiles) input.CopyFromSampleData(file);
    for (const KeptMesh& kept : kKeptMeshes) {
        const std::string bytes = test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + kept.sample);
        std::string relative = kept.name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        input.Write(relative, bytes);
        if (bytes.empty() || MeshMgr.AddMesh(kept.name) < 0) {
            std::fprintf(stderr, "fuzz: the sample mesh %s does not load\n", kept.sample);
            std::abort();
        }
    }
    return true;
}

// What a world leaves behind goes, except the kept meshes: the objects, the
// textures their meshes asked for, the world-wide settings, and any mesh an
// input made load (one whose file is the world file itself, say).
void LeaveWorld() {
    Engine.Reset();
    EngineObject.Reset();
    for (int i = 0; i < EMeshMgr::kMaxMeshes; ++i)
        if (strmesh* record = MeshMgr.GetMesh(i); record && !Kept(record)) MeshMgr.DeleteMesh(record);
    Renderer.DeleteAllTextures();
    Env.Reset();
    Camera.Reset();
    VisBlockers.Clear();
    LensFlare.Reset();
    WorldMgr.Reset();
    GameSettings.SetDefaults();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    static const bool meshesLoaded = LoadKeptMeshes(input);
    (void)meshesLoaded;
    input.CopyFromSampleData("scripts/text_keys.txt");
    input.Write("worlds/fuzz.w", data, size);
    TextKeys.Init();
    WorldMgr.LoadWorld("worlds\\fuzz.w");
    TextKeys.Shutdown();
    LeaveWorld();
    return 0;
}
