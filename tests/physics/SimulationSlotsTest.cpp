// Bodies in slots: taking and freeing slots, the high-water mark, the handles
// that lead from engine objects to bodies, and the world's start and clear.
#include "tests/physics/SimulationSupport.h"

#include "physics/ERigidBodyJointsMgr.h"
#include "base/TextUtils.h"
#include "physics/RigidBodyParametersMgr.h"
#include "platform/Clock.h"

#include <cstdio>
#include <string>

namespace {

using physicstest::CallWatch;
using simtest::BareSlot;
using simtest::IndexOf;
using simtest::SimScene;

TEST(SimulationSlots, FreedSlotsAreReusedLowestFirstAndTheHighWaterMarkShrinks) {
    SimScene scene;
    ERigidBodySlot* s0 = BareSlot();
    ERigidBodySlot* s1 = BareSlot();
    ERigidBodySlot* s2 = BareSlot();
    ERigidBodySlot* s3 = BareSlot();
    ASSERT_TRUE(s0 && s1 && s2 && s3);
    EXPECT_EQ(IndexOf(s3), 3u);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 4u);

    // A new body is asleep, was never counted awake, and points back to its slot.
    EXPECT_FALSE(s0->pBody->IsAwake());
    EXPECT_EQ(s0->pBody->m_pSlot, s0);
    EXPECT_EQ(s0->iLastResult, ERigidBodySimulation::kNoStepYet);
    EXPECT_EQ(RigidBodySimulation.m_iNumAwake, 0);

    RigidBodySimulation.RemoveObject(s1);   // a lower slot: the mark stays
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 4u);
    EXPECT_FALSE(s1->bUsed);
    EXPECT_EQ(s1->pBody, nullptr);
    RigidBodySimulation.RemoveObject(s3);   // the top slot: down to the next in use + 1
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 3u);
    RigidBodySimulation.RemoveObject(s2);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 1u);
    RigidBodySimulation.RemoveObject(s2);   // already free: nothing
    RigidBodySimulation.RemoveObject(nullptr);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 1u);

    EXPECT_EQ(BareSlot(), s1);   // the freed lower slot first
    EXPECT_EQ(BareSlot(), s2);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 3u);
    RigidBodySimulation.RemoveObject(s0);
    RigidBodySimulation.RemoveObject(s1);
    RigidBodySimulation.RemoveObject(s2);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 0u);
}

TEST(SimulationSlots, WhenAllSlotsAreTakenANewBodyIsRefusedSilently) {
    SimScene scene;
    HOBJECT crate = scene.AddCrate("crate", {0, 100, 0});
    ASSERT_NE(crate, nullptr);
    for (uint32_t i = 0; i < ERigidBodySimulation::kMaxSlots; ++i) ASSERT_NE(BareSlot(), nullptr) << i;
    ERigidBodyPhysics extra;
    EXPECT_EQ(RigidBodySimulation.TakeSlot(&extra), nullptr);
    const std::string newest = SimScene::Line(0);
    const int objects = Engine.GetObjectCount();

    EXPECT_EQ(RigidBodySimulation.AddObject(crate), nullptr);
    EXPECT_EQ(SimScene::Line(0), newest);
    // The object is left as it was: no construction object, its collision kept.
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    EXPECT_EQ(crate->pPhysicsBody2, nullptr);
    EXPECT_EQ(crate->m_nFlags & OF_COLLIDE, uint32_t(OF_COLLIDE));
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, ERigidBodySimulation::kMaxSlots);
}

TEST(SimulationSlots, AnObjectWithoutBodyParametersGetsNoBody) {
    SimScene scene;
    HOBJECT block = scene.AddBlock("wall", {0, 0, 0}, {10, 10, 10});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(RigidBodySimulation.AddObject(block), nullptr);
    EXPECT_EQ(RigidBodySimulation.AddObject(nullptr), nullptr);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 0u);
}

TEST(SimulationSlots, TheMovedAndTheConstructionObjectLeadToTheSameBody) {
    SimScene scene;
    HOBJECT crate = scene.AddCrate("crate", {0, 100, 0});
    ERigidBodySlot* slot = SimScene::GiveBody(crate);
    ASSERT_NE(slot, nullptr);
    ERigidBodyPhysics* body = slot->pBody;
    HOBJECT construction = body->m_hConstructionObj;
    ASSERT_NE(construction, nullptr);
    EXPECT_EQ(construction->pPhysicsBody2, slot);
    EXPECT_EQ(construction->pPhysicsBody, nullptr);
    EXPECT_EQ(crate->pPhysicsBody2, nullptr);

    ERigidBodyPhysics* found = nullptr;
    EXPECT_TRUE(RigidBodySimulation.GetPhysics(crate, &found));
    EXPECT_EQ(found, body);
    found = nullptr;
    EXPECT_TRUE(RigidBodySimulation.GetPhysics(construction, &found));
    EXPECT_EQ(found, body);
    ERigidBodySlot* foundSlot = nullptr;
    EXPECT_TRUE(RigidBodySimulation.GetSlot(construction, &foundSlot));
    EXPECT_EQ(foundSlot, slot);
    // Without a handle the object is found by searching the bodies.
    crate->pPhysicsBody = nullptr;
    found = nullptr;
    EXPECT_TRUE(RigidBodySimulation.GetPhysics(crate, &found));
    EXPECT_EQ(found, body);
    crate->pPhysicsBody = slot;

    EXPECT_FALSE(RigidBodySimulation.GetPhysics(crate, nullptr));
    found = body;
    EXPECT_FALSE(RigidBodySimulation.GetPhysics(nullptr, &found));
    EXPECT_EQ(found, nullptr);
}

TEST(SimulationSlots, AHandleLeftOnAFreedOrReusedSlotFindsNothing) {
    SimScene scene;
    HOBJECT a = scene.AddCrate("a", {0, 100, 0});
    HOBJECT b = scene.AddCrate("b", {200, 100, 0});
    ERigidBodySlot* slot = SimScene::GiveBody(a);
    ASSERT_NE(slot, nullptr);
    HOBJECT construction = slot->pBody->m_hConstructionObj;

    RigidBodySimulation.RemoveObject(slot);
    // The slot's handles are cleared with it, and the construction object is gone.
    EXPECT_EQ(a->pPhysicsBody, nullptr);
    EXPECT_FALSE(construction->m_bUsed);

    // A copy kept elsewhere of the old handle: the freed slot has no body.
    a->pPhysicsBody = slot;
    ERigidBodyPhysics* found = reinterpret_cast<ERigidBodyPhysics*>(a);
    EXPECT_FALSE(RigidBodySimulation.GetPhysics(a, &found));
    EXPECT_EQ(found, nullptr);
    // The slot taken again by another object's body.
    ASSERT_EQ(SimScene::GiveBody(b), slot);
    EXPECT_FALSE(RigidBodySimulation.GetPhysics(a, &found));
    EXPECT_TRUE(RigidBodySimulation.GetPhysics(b, &found));
    // A used slot that somehow lost its body.
    ERigidBodySlot* bare = BareSlot();
    ERigidBodyPhysics* kept = bare->pBody;
    bare->pBody = nullptr;
    a->pPhysicsBody = bare;
    EXPECT_FALSE(RigidBodySimulation.GetPhysics(a, &found));
    bare->pBody = kept;
    a->pPhysicsBody = nullptr;
}

TEST(SimulationSlots, DeletingTheObjectRemovesItsBody) {
    SimScene scene;
    HOBJECT crate = scene.AddCrate("crate", {0, 100, 0});
    ERigidBodySlot* slot = SimScene::GiveBody(crate);
    ASSERT_NE(slot, nullptr);
    HOBJECT construction = slot->pBody->m_hConstructionObj;
    Engine.DeleteObject(crate);
    EXPECT_FALSE(slot->bUsed);
    EXPECT_FALSE(construction->m_bUsed);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 0u);
}

TEST(SimulationSlots, ClearRemovesEveryBodyOnlyOnceStarted) {
    SimScene scene;
    HOBJECT a = scene.AddCrate("a", {0, 100, 0});
    HOBJECT b = scene.AddCrate("b", {200, 100, 0});
    ERigidBodySlot* sa = SimScene::GiveBody(a);
    ERigidBodySlot* sb = SimScene::GiveBody(b);
    ASSERT_TRUE(sa && sb);

    RigidBodySimulation.m_bInitialised = false;
    RigidBodySimulation.Clear();
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 2u);
    RigidBodySimulation.m_bInitialised = true;
    RigidBodySimulation.Clear();
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 0u);
    EXPECT_FALSE(sa->bUsed || sb->bUsed);
    EXPECT_EQ(a->pPhysicsBody, nullptr);
    EXPECT_EQ(b->pPhysicsBody, nullptr);
}

TEST(SimulationSlots, InitClearsTheWorldSeedsTheGeneratorFromTheClockAndLoadsTheTensors) {
    SimScene scene;
    ASSERT_NE(BareSlot(), nullptr);
    plat::SetPerfSecondsSource([] { return -12.3456; });
    InertiaParameters crate;
    CopyText(crate.m_szMeshFileName, sizeof crate.m_szMeshFileName, "prefabs\\crate.x");
    crate.m_Ibody[0] = crate.m_Ibody[4] = crate.m_Ibody[8] = 1;
    crate.m_MapOldVerticesToNew = crate.m_MapNewVerticesToOld = {0};
    scene.Write("!opt/rigid_body_physics_parameters/prefabs_crate.txt", RigidBodyParametersMgr::FormatParameters(crate));
    EXPECT_TRUE(RigidBodySimulation.Init());
    EXPECT_EQ(RigidBodyParametersMgr.GetNumFiles(), 1);
    EXPECT_TRUE(RigidBodySimulation.m_bInitialised);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, 0u);
    // The whole part of 100 times the absolute time.
    const int drawn = plat::Random();
    plat::SeedRandom(1234);
    EXPECT_EQ(drawn, plat::Random());
}

TEST(SimulationSlots, AJoinSwitchJoinsTheBodyOnlyWhenItsPartnerIsFound) {
    SimScene scene;
    HOBJECT partner = scene.AddBlock("beam", {100, 0, 0}, {120, 20, 20});
    HOBJECT crate = scene.AddCrate("crate", {0, 100, 0});
    RigidBodyPhysicsParams params;
    Engine.GetRigidBodyParams(crate, &params);
    params.jointSwitch = 1;
    params.jointValue = 3.0f;
    std::snprintf(params.szJointToObject, sizeof params.szJointToObject, "BEAM");
    Engine.SetRigidBodyParams(crate, &params);
    ASSERT_NE(partner, nullptr);

    EXPECT_NE(SimScene::GiveBody(crate), nullptr);
    // A partner that is not there leaves the body unjoined.
    HOBJECT lonely = scene.AddCrate("lonely", {300, 100, 0});
    std::snprintf(params.szJointToObject, sizeof params.szJointToObject, "nobody");
    Engine.SetRigidBodyParams(lonely, &params);
    EXPECT_NE(SimScene::GiveBody(lonely), nullptr);
    // The beam has no body: the joint waits for the pass after preparation.
    EXPECT_EQ(RigidBodySimulation.AddMissingJoints(), 1);
    EXPECT_TRUE(RigidBodyJointsMgr.HasJoint(crate, partner));
    // The world file's joint value is the body's damping limit, not the joint's.
    EXPECT_EQ(RigidBodyJointsMgr.m_Joints[0].m_dValue, 10.0);
    EXPECT_EQ(RigidBodyJointsMgr.m_Joints[1].m_bUsed, false);
}

}  // namespace
