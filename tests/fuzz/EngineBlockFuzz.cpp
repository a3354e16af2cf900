// The engine's block of a saved game, read as the game loads it onto a small
// world: the sample room's floor, a crate with a box body, a crate without
// one and a lamp, with the PESELs the seeds were written for. Whatever the
// block holds, it is refused whole or laid over the world; the world then
// runs a few frames and is saved again.
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/ObjectFlags.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Bytes.h"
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

HOBJECT Place(int32_t type, const char* file, const char* name, const Vec3& at, uint32_t peselIndex) {
    HOBJECT h = Engine.AddObjectFromFile(type, file, OF_DEFAULT, 0, &at, nullptr);
    if (!h) return nullptr;
    Engine.SetObjectName(h, name);
    h->m_bWorldObject = 1;
    h->m_Pesel = PESEL{1, 1, peselIndex};
    return h;
}

void Check(double value, double lo, double hi, const std::string& what) {
    if (!fuzz::Within(value, lo, hi)) fuzz::Implausible("engine block: " + what + " " + std::to_string(value));
}
void CheckVector(const Vec3& v, double reach, const std::string& what) {
    for (float c : {v.x, v.y, v.z}) Check(c, -reach, reach, what);
}

// What a block laid over the world leaves in an object: positions within the
// world's reach, speeds and lengths within the longest, delays within a day
// and the running clocks within a long session.
void Plausible(const ObjectSlot& s) {
    const std::string name = std::string(s.m_szName) + "'s ";
    const double reach = 1.0e6, day = 86400.0;
    CheckVector(s.m_vPosition, reach, name + "position");
    CheckVector(s.m_vBasePosition, reach, name + "base position");
    CheckVector(s.m_vLastPosition, reach, name + "last position");
    CheckVector(s.m_vVelocity, reach, name + "velocity");
    for (const Vec3& laser : s.m_vLaser) CheckVector(laser, reach, name + "laser");
    Check(s.m_fRange, -reach, reach, name + "range");
    Check(s.m_fElapsed, -1.0e7, 1.0e7, name + "time of its motion");
    Check(s.m_fKillCountdown, -day, day, name + "kill countdown");
    Check(s.m_fHalfConeCos, -1, 1, name + "half cone's cosine");
    Check(s.m_nLitCount, 0, MAX_LIT_OBJECTS, name + "lit count");
    for (float t : {s.m_Action.timeSinceStart, s.m_Action.giveActionTimer, s.m_Action.respawnTimer})
        Check(t, -1.0e7, 1.0e7, name + "action timer");
    if (s.pObjectSound) Check(s.pObjectSound->range, 0, reach, name + "sound range");
    if (s.pActionParams) Check(s.pActionParams->moving[4], -reach, reach, name + "action distance");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("save/fuzz.sav", data, size);
    for (const char* file : {"prefabs/special/rigidbody_box.x", "meshes/testroom/crate.x", "meshes/testroom/floor.x"})
        input.CopyFromSampleData(file);

    RigidBodySimulation.Init();
    Place(OT_MESH, "meshes\\testroom\\floor.x", "floor", {0, 0, 0}, 0);
    HOBJECT crate = Place(OT_MESH, "meshes\\testroom\\crate.x", "crate1", {-200, 32, 275}, 1);
    Place(OT_MESH, "meshes\\testroom\\crate.x", "crate2", {0, 32, 0}, 2);
    Place(OT_LIGHT, "", "lamp1", {0, 100, 0}, 2560);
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
        if (Engine.Load(f)) {
            for (const ObjectSlot& slot : Engine.Objects())
                if (slot.m_bUsed) Plausible(slot);
            CheckVector(EngineObject.m_vDirectionPointer, 1.0e6, "direction pointer");
        }
    }
    EngineTestAccess::FrameTime() = 1.0f / 60.0f;
    for (int frame = 0; frame < 3; ++frame) RigidBodySimulation.Update();
    {
        std::vector<uint8_t> again;
        plat::ByteWriter out(again);
        Engine.Save(out);
    }

    RigidBodySimulation.Clear();
    Engine.Reset();
    MeshMgr.DeleteAll();
    Renderer.DeleteAllTextures();
    EngineObject.Reset();
    return 0;
}
