// The simulation's tests on small real worlds: crates and floors made as static
// meshes of the engine table, bodies built from the unit-cube prefab, and
// bodies made in code for the rules that need no engine object.
#pragma once
#include "engine/EEngine.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Random.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <string>

namespace simtest {

class SimScene : public physicstest::PhysicsScene {
public:
    // A started world with the box prefab, a known random sequence and a
    // frame of 0.02 s.
    SimScene() {
        MakeBoxPrefab();
        RigidBodySimulation.Init();
        plat::SeedRandom(1);
        EngineTestAccess::FrameTime() = 0.02f;
    }

    // A crate centred on its origin at `position`, asking for a box body of the
    // mass; its body is not made yet.
    static HOBJECT AddCrate(const char* name, const Vec3& position, const Vec3& half = {16, 16, 16},
                            float mass = 8.0f, bool pushable = true) {
        RigidBodyPhysicsParams params = physicstest::BoxParams(mass);
        params.generalSwitch = pushable ? 1 : 0;
        return AddBodyObject(name, -half, half, position, params);
    }

    // A solid box of the world from min to max.
    HOBJECT AddBlock(const char* name, const Vec3& min, const Vec3& max) {
        const Vec3 centre = (min + max) * 0.5f;
        const std::string model = "block" + std::to_string(m_nBlocks++) + ".x";
        coltest::MakeBox(model, min - centre, max - centre);
        HOBJECT h = AddMesh(model.c_str(), centre, OF_COLLIDE | OF_PLAYER_TRIANGLES);
        if (h) Engine.SetObjectName(h, name);
        return h;
    }

    // The object's body, added as the world entry adds it.
    static ERigidBodySlot* GiveBody(HOBJECT h) {
        h->pPhysicsBody = RigidBodySimulation.AddObject(h);
        return static_cast<ERigidBodySlot*>(h->pPhysicsBody);
    }

private:
    int m_nBlocks = 0;
};

// A body made in code in a slot of its own: a unit of mass with a unit
// inertia, at rest at the origin, asleep. It moves no engine object.
inline ERigidBodySlot* BareSlot() {
    auto* body = new ERigidBodyPhysics;
    physicstest::MakeFreeBody(*body, 1, 1, 1, 1, false);
    ERigidBodySlot* slot = RigidBodySimulation.TakeSlot(body);
    if (!slot) delete body;
    return slot;
}

inline uint32_t IndexOf(const ERigidBodySlot* slot) { return uint32_t(slot - RigidBodySimulation.m_Slots); }

}  // namespace simtest
