// An engine object's physics block of a saved game, read as the game loads
// it: first into a crate with a box body (the sample room's crate on its
// floor), then what follows into a mesh without a body, whose block must be
// stepped over. The bodies then run a few frames and are saved again, as the
// game goes on after loading. A block the crate took must give its body a
// mass, a place, a turn and a speed a body can have.
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/ObjectFlags.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Bytes.h"
#include "platform/CheckedNumbers.h"
#include "platform/Files.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <string>

namespace {

void Numbers(const double* v, size_t n, double reach, const char* what) {
    for (size_t i = 0; i < n; ++i)
        if (!fuzz::Within(v[i], -reach, reach)) fuzz::Implausible(std::string("body ") + what + " " + std::to_string(v[i]));
}

void Plausible(const ERigidBodyPhysics& body) {
    const ERigidBodyState& s = body.m_State;
    if (!(s.mass > 0) || !fuzz::Within(s.mass, 0.0, 1e9)) fuzz::Implausible("body mass " + std::to_string(s.mass));
    Numbers(s.x, 3, plat::meaning::kWorldReach, "position");
    Numbers(s.q, 4, plat::meaning::kAngleReach, "orientation");
    Numbers(s.R, 9, plat::meaning::kAngleReach, "rotation");
    Numbers(s.v, 3, plat::meaning::kLongest, "speed");
    Numbers(&s.time, 1, plat::meaning::kDaySeconds, "time");
    for (const double* v : {s.Ibody, s.Ibodyinv, s.Iinv}) Numbers(v, 9, 1e30, "inertia");
    for (const double* v : {s.P, s.L, s.omega, s.force, s.torque}) Numbers(v, 3, 1e30, "momentum, spin or force");
    Numbers(&body.m_dAwakeTime, 1, plat::meaning::kDaySeconds, "awake time");
    Numbers(body.m_vLocalBoxMin, 3, plat::meaning::kWorldReach, "local box");
    Numbers(body.m_vLocalBoxMax, 3, plat::meaning::kWorldReach, "local box");
    if (body.m_bAwake > 1 || body.m_bRagDollPart > 1 || body.m_bWaitingForSilence > 1) fuzz::Implausible("body flag above 1");
}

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
    {
        plat::ByteReader f(data, size);
        ERigidBodyPhysics* body = nullptr;
        if (crate && RigidBodySimulation.LoadGame(crate, f) && RigidBodySimulation.GetPhysics(crate, &body) && body)
            Plausible(*body);
        if (plain) RigidBodySimulation.LoadGame(plain, f);
    }
    EngineTestAccess::FrameTime() = 1.0f / 60.0f;
    for (int frame = 0; frame < 3; ++frame) RigidBodySimulation.Update();
    {
        std::vector<uint8_t> again;
        plat::ByteWriter out(again);
        for (HOBJECT h : {crate, plain})
            if (h) RigidBodySimulation.SaveGame(h, out);
    }

    RigidBodySimulation.Clear();
    Engine.Reset();
    MeshMgr.DeleteAll();
    Renderer.DeleteAllTextures();
    EngineObject.Reset();
    return 0;
}
