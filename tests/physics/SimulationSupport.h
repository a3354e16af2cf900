// The simulation's tests on small real worlds: crates and floors made as static
// meshes of the engine table (their geometry handed to the mesh manager), the
// body prefab as a unit cube, and bodies built by hand for the rules that need
// no engine object.
#pragma once
#include "base/Console.h"
#include "engine/EEngine.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Random.h"
#include "tests/collision/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace simtest {

inline constexpr const char* kBoxPrefab = "prefabs\\special\\rigidbody_box.x";

class SimScene : public coltest::CollisionScene {
public:
    // The scene brings every global back to its start, before and after.
    SimScene() {
        // The prefab every box body is built from: a closed unit cube about its origin.
        coltest::MakeBox(kBoxPrefab, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        Install(kBoxPrefab);
        RigidBodySimulation.Init();
        plat::SeedRandom(1);
        Engine.m_fFrameTime = 0.02f;
    }

    // A crate centred on its origin at `position`, asking for a box body of the
    // mass; its body is not made yet.
    HOBJECT AddCrate(const char* name, const Vec3& position, const Vec3& half = {16, 16, 16}, float mass = 8.0f,
                     bool pushable = true) {
        const std::string model = NextModel();
        coltest::MakeBox(model, -half, half);
        HOBJECT h = AddMesh(model.c_str(), position, OF_COLLIDE | OF_PLAYER_TRIANGLES);
        if (!h) return nullptr;
        Engine.SetObjectName(h, name);
        RigidBodyPhysicsParams params;
        params.bodyKind = 1;
        params.generalValue = mass;
        params.generalSwitch = pushable ? 1 : 0;
        Engine.SetRigidBodyParams(h, &params);
        return h;
    }

    // A solid box of the world from min to max.
    HOBJECT AddBlock(const char* name, const Vec3& min, const Vec3& max) {
        const Vec3 centre = (min + max) * 0.5f;
        const std::string model = NextModel();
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

    // Console line n counted back from the newest (0 = the newest).
    static std::string Line(int back) { return Console.GetLine(Console.kLines - 1 - back); }

private:
    std::string NextModel() { return "simmodel" + std::to_string(m_nModels++) + ".x"; }
    int m_nModels = 0;
};

// A body made by hand in a slot of its own: a unit of mass with a unit
// inertia, at rest at the origin, asleep. Nothing moves an engine object.
inline ERigidBodySlot* BareSlot() {
    auto* body = new ERigidBodyPhysics;
    ERigidBodyState& s = body->m_State;
    s.mass = 1;
    for (int i = 0; i < 9; i += 4) s.Ibody[i] = s.Ibodyinv[i] = s.Iinv[i] = s.R[i] = 1;
    s.q[3] = 1;
    ERigidBodySlot* slot = RigidBodySimulation.TakeSlot(body);
    if (!slot) delete body;
    return slot;
}

inline uint32_t IndexOf(const ERigidBodySlot* slot) { return uint32_t(slot - RigidBodySimulation.m_Slots); }

}  // namespace simtest
