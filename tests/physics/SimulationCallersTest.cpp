// What the engine asks of the simulation: a push that gives a mesh its body
// first, and a body made anew.
#include "tests/physics/SimulationSupport.h"

namespace {

using simtest::SimScene;

// The last two fields show which parameters the body was built from: switch 1 and mass 20 are the
// crate's own, switch 0 and mass 8 the defaults.
struct PushCase {
    const char* name;
    bool worldObject;
    bool flag;
    int32_t ownKind;   // the mesh's own body type (0: none)
    bool body;         // a body is made
    uint8_t generalSwitch;
    double mass;
};

TEST(SimulationCallers, APushGivesAMeshWithoutBodyOneAndAppliesItSixteenUnitsAboveIt) {
    const PushCase cases[] = {
        {"an object of the game's own takes the defaults", false, false, 0, true, 0, 8.0},
        {"a world object keeps its own parameters", true, false, 1, true, 1, 20.0},
        {"the flag gives a world object the defaults", true, true, 1, true, 0, 8.0},
        {"a world object without parameters gets no body", true, false, 0, false, 0, 0.0},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimScene scene;
        HOBJECT crate = scene.AddCrate("crate", {0, 100, 0}, {16, 16, 16}, 20.0f, true);
        RigidBodyPhysicsParams params;
        Engine.GetRigidBodyParams(crate, &params);
        // Written back into the engine before the push, because the push decides from the mesh's
        // stored parameters whether there is a body to make.
        params.bodyKind = c.ownKind;
        Engine.SetRigidBodyParams(crate, &params);
        crate->m_bWorldObject = c.worldObject ? 1 : 0;

        const Vec3 force{5, 0, 0};
        Engine.PutForceToObject(crate, &force, c.flag);
        ASSERT_EQ(crate->pPhysicsBody != nullptr, c.body);
        // The refused case ends here, as there is no body whose state could be read.
        if (!c.body) continue;
        ERigidBodyPhysics* body = nullptr;
        ASSERT_TRUE(RigidBodySimulation.GetPhysics(crate, &body));
        EXPECT_EQ(body->m_Params.bodyKind, 1);
        EXPECT_EQ(body->m_Params.generalSwitch, c.generalSwitch);
        EXPECT_DOUBLE_EQ(body->m_State.mass, c.mass);
        EXPECT_TRUE(body->IsAwake());
        // (0, 16, 0) x (5, 0, 0) = (0, 0, -80).
        EXPECT_DOUBLE_EQ(body->m_State.P[0], 5.0);
        EXPECT_NEAR(body->m_State.L[2], -80.0, 1e-9);
        EXPECT_NEAR(body->m_State.L[0], 0.0, 1e-9);

        // A second push goes to the same body.
        void* handle = crate->pPhysicsBody;
        // The force is added to the momentum as it stands, without a time step: 5 + 5 = 10. A body
        // made anew would show 5 again.
        Engine.PutForceToObject(crate, &force, c.flag);
        EXPECT_EQ(crate->pPhysicsBody, handle);
        EXPECT_DOUBLE_EQ(body->m_State.P[0], 10.0);
    }
}

TEST(SimulationCallers, OnlyMeshesArePushed) {
    SimScene scene;
    HOBJECT light = Engine.AddObjectFromFile(OT_LIGHT, "", 0, 0, nullptr, nullptr);
    ASSERT_NE(light, nullptr);
    const Vec3 force{5, 0, 0};
    // The flag is true, the setting that gives even a world object the defaults, so it is the kind
    // of object that stops the push here. A null handle must pass without effect as well.
    Engine.PutForceToObject(light, &force, true);
    Engine.PutForceToObject(nullptr, &force, true);
    EXPECT_EQ(light->pPhysicsBody, nullptr);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 0u);
}

TEST(SimulationCallers, RecreatingPhysicsReplacesTheBody) {
    SimScene scene;
    HOBJECT crate = scene.AddCrate("crate", {0, 100, 0});
    ERigidBodySlot* first = SimScene::GiveBody(crate);
    ASSERT_NE(first, nullptr);
    // Counted after the first body was made, so its construction object is included. An equal
    // count later means that one was deleted when the new one was added.
    const int objects = Engine.GetObjectCount();
    Engine.RecreatePhysics(crate, false);
    ASSERT_NE(crate->pPhysicsBody, nullptr);
    // The body is looked up again, since the one made first does not survive the call.
    ERigidBodyPhysics* body = nullptr;
    ASSERT_TRUE(RigidBodySimulation.GetPhysics(crate, &body));
    // One body, one construction object: the old ones went.
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 1u);
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    ASSERT_NE(body->m_hConstructionObj, nullptr);
    EXPECT_TRUE(body->m_hConstructionObj->m_bUsed);
    EXPECT_EQ(body->m_Params.generalSwitch, 0);   // the crate is not a world object: the defaults
}

}  // namespace
