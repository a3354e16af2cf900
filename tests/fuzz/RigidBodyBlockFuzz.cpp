// An engine object's physics block of a saved game, read as the game loads
// it: first into a crate with a box body (the sample room's crate on its
// floor), then what follows into a mesh without a body, whose block must be
// stepped over. The bodies then run a few frames and are saved again, as the
// game goes on after loading.
#include "engine/EEngine.h"
#include "engine/EEngineObject.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/ObjectFlags.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Files.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

HOBJECT Place(const char* file, const char* name, const Vec3& at) {
    HOBJECT h = Engine.AddObjectFromFile(OT_MESH, file, OF_DEFAULT, 0, &at, nullptr);
    if (h) Engine.SetObjectName(h, name);
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("save/fuzz.sav", data, size);
    for (const char* file : {"prefabs/special/rigidbody_box.x", "meshes/testroom/crate.x", "meshes/testroom/floor.x"})
        input.CopyFromSampleData(file);

    RigidBodySimulation.Init();
    Place("meshes\\testroom\\floor.x", "floor", {0, 0, 0});
    HOBJECT crate = Place("meshes\\testroom\\crate.x", "crate1", {-200, 32, 275});
    HOBJECT plain = Place("meshes\\testroom\\crate.x", "crate2", {0, 32, 0});
    if (crate) {
        // As "rigid_body_physics_general 1 8 1" gives it in a world file.
        RigidBodyPhysicsParams params;
        params.bodyKind = 1;
        params.generalValue = 8.0f;
        Engine.SetRigidBodyParams(crate, &params);
        crate->pPhysicsBody = RigidBodySimulation.AddObject(crate);
    }
    if (FILE* f = plat::OpenFile("save\\fuzz.sav", "rb")) {
        if (crate) RigidBodySimulation.LoadGame(crate, f);
        if (plain) RigidBodySimulation.LoadGame(plain, f);
        std::fclose(f);
    }
    Engine.m_fFrameTime = 1.0f / 60.0f;
    for (int frame = 0; frame < 3; ++frame) RigidBodySimulation.Update();
    if (FILE* out = plat::OpenFile("save\\again.sav", "wb")) {
        for (HOBJECT h : {crate, plain})
            if (h) RigidBodySimulation.SaveGame(h, out);
        std::fclose(out);
    }

    RigidBodySimulation.Clear();
    Engine.Reset();
    MeshMgr.DeleteAll();
    Renderer.DeleteAllTextures();
    EngineObject.Reset();
    return 0;
}
