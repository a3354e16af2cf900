// Joints asked for by world parameters: made when both sides are ready, the
// pass that makes those left waiting, a saved-game load that rebuilds every
// body, and deleted objects taking their joints with them.
#include "tests/physics/JointTestSupport.h"
#include "tests/support/MemoryStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using jointtest::JointScene;

namespace {

// A crate whose parameters join its "top" socket to the partner's "eye".
HOBJECT AddJoinedCrate(const char* name, const char* partner, const Vec3& position) {
    RigidBodyPhysicsParams params = physicstest::BoxParams(8.0f);
    params.jointSwitch = 1;
    std::snprintf(params.szJointToObject, sizeof params.szJointToObject, "%s", partner);
    std::snprintf(params.szJointMySocket, sizeof params.szJointMySocket, "top");
    std::snprintf(params.szJointObjectSocket, sizeof params.szJointObjectSocket, "eye");
    return JointScene::AddBodyObject(name, {-16, -16, -16}, {16, 16, 16}, position, params);
}

ERigidBodyPhysics* BodyOf(HOBJECT h) {
    ERigidBodyPhysics* body = nullptr;
    RigidBodySimulation.GetPhysics(h, &body);
    return body;
}

const ERigidBodyJoint* JointOf(HOBJECT a, HOBJECT b) {
    for (const ERigidBodyJoint& j : RigidBodyJointsMgr.m_Joints)
        if (j.m_bUsed && j.m_hObjectA == a && j.m_hObjectB == b) return &j;
    return nullptr;
}

// A lamp on a hook without a body and a crate joined to a second crate, all
// joined as the prepared world has them.
struct HookAndChain {
    JointScene scene;
    HOBJECT hook = JointScene::AddHook("hook", {0, 200, 0});
    HOBJECT lamp = AddJoinedCrate("lamp", "hook", {0, 150, 0});
    HOBJECT first = AddJoinedCrate("first", "second", {100, 100, 0});
    HOBJECT second = JointScene::AddCrate("second", {100, 200, 0});
    bool ready = false;

    HookAndChain() {
        for (HOBJECT h : {hook, lamp, first, second})
            if (!h) return;
        for (HOBJECT h : {lamp, first, second})
            if (!JointScene::GiveBody(h)) return;
        RigidBodySimulation.AddMissingJoints();
        ready = JointOf(lamp, hook) && JointOf(first, second);
    }
};

TEST(JointWorld, AJointWaitsForItsPartnersBody) {
    for (bool partnerFirst : {false, true}) {
        SCOPED_TRACE(partnerFirst ? "partner first" : "joined crate first");
        JointScene scene;
        HOBJECT crate = AddJoinedCrate("crate", "Other", {0, 100, 0});
        HOBJECT other = JointScene::AddCrate("other", {0, 200, 0});
        ASSERT_TRUE(crate && other);
        if (partnerFirst) ASSERT_NE(JointScene::GiveBody(other), nullptr);
        ASSERT_NE(JointScene::GiveBody(crate), nullptr);
        EXPECT_EQ(JointOf(crate, other) != nullptr, partnerFirst);
        if (!partnerFirst) ASSERT_NE(JointScene::GiveBody(other), nullptr);

        const ERigidBodyJoint* joint = JointOf(crate, other);
        ASSERT_NE(joint, nullptr);
        // Both bodies, each listing the joint: not a crate hung on a fixed point.
        EXPECT_EQ(joint->m_pBodyA, BodyOf(crate));
        EXPECT_EQ(joint->m_pBodyB, BodyOf(other));
        EXPECT_EQ(BodyOf(other)->m_pJoints[0], joint);
        EXPECT_EQ(RigidBodySimulation.AddMissingJoints(), 0);
    }
}

TEST(JointWorld, APartnerWithoutBodyIsJoinedByThePassAfterPreparation) {
    JointScene scene;
    HOBJECT hook = JointScene::AddHook("hook", {0, 200, 0});
    HOBJECT lamp = AddJoinedCrate("lamp", "hook", {0, 150, 0});
    ASSERT_TRUE(hook && lamp && JointScene::GiveBody(lamp));
    EXPECT_EQ(JointOf(lamp, hook), nullptr);
    EXPECT_EQ(RigidBodySimulation.AddMissingJoints(), 1);
    ASSERT_NE(JointOf(lamp, hook), nullptr);
    EXPECT_EQ(JointOf(lamp, hook)->m_pBodyB, nullptr);

    // A joint taken away on purpose (a death, a scripted action) stays away.
    RigidBodySimulation.RemoveObjectJoints(lamp);
    EXPECT_EQ(RigidBodySimulation.AddMissingJoints(), 0);
    EXPECT_EQ(JointOf(lamp, hook), nullptr);
}

TEST(JointWorld, APartnerThatGetsItsBodyLateIsJoinedAgainWithIt) {
    JointScene scene;
    HOBJECT lamp = AddJoinedCrate("lamp", "late", {0, 150, 0});
    HOBJECT late = JointScene::AddCrate("late", {0, 250, 0});
    ASSERT_TRUE(lamp && late && JointScene::GiveBody(lamp));
    EXPECT_EQ(RigidBodySimulation.AddMissingJoints(), 1);
    ASSERT_NE(JointOf(lamp, late), nullptr);
    ASSERT_EQ(JointOf(lamp, late)->m_pBodyB, nullptr);

    ASSERT_NE(JointScene::GiveBody(late), nullptr);
    const ERigidBodyJoint* joint = JointOf(lamp, late);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->m_pBodyB, BodyOf(late));
    int used = 0;
    for (const ERigidBodyJoint& j : RigidBodyJointsMgr.m_Joints) used += j.m_bUsed ? 1 : 0;
    EXPECT_EQ(used, 1);
}

TEST(JointWorld, AfterALoadRebuildsTheBodiesThePassMakesEveryJointAgain) {
    HookAndChain world;
    ASSERT_TRUE(world.ready);
    const HOBJECT hook = world.hook, lamp = world.lamp, first = world.first, second = world.second;
    HOBJECT objects[] = {lamp, first, second};

    // The lamp has swung aside when the game is saved.
    BodyOf(lamp)->m_State.x[0] = 12;
    test::MemoryStream stream;
    for (HOBJECT h : objects) RigidBodySimulation.SaveGame(h, stream);
    stream.Rewind();

    // The load gives every object a new body before it reads the body's block.
    for (HOBJECT h : objects) {
        RigidBodySimulation.RemoveObject(h->pPhysicsBody);
        h->pPhysicsBody = nullptr;
        ASSERT_NE(JointScene::GiveBody(h), nullptr);
        EXPECT_TRUE(RigidBodySimulation.LoadGame(h, stream));
    }
    EXPECT_EQ(JointOf(lamp, hook), nullptr);
    EXPECT_EQ(RigidBodySimulation.AddMissingJoints(), 1);

    const ERigidBodyJoint* hung = JointOf(lamp, hook);
    const ERigidBodyJoint* chained = JointOf(first, second);
    ASSERT_TRUE(hung && chained);
    EXPECT_EQ(hung->m_pBodyA, BodyOf(lamp));
    EXPECT_EQ(chained->m_pBodyA, BodyOf(first));
    EXPECT_EQ(chained->m_pBodyB, BodyOf(second));
    EXPECT_EQ(BodyOf(lamp)->m_State.x[0], 12);
    int used = 0;
    for (const ERigidBodyJoint& j : RigidBodyJointsMgr.m_Joints) used += j.m_bUsed ? 1 : 0;
    EXPECT_EQ(used, 2);
}

TEST(JointWorld, AChainHungFromAHookHoldsTogetherWhileItSwings) {
    JointScene scene;
    scene.Sockets("upper", "socket top 0 0 16\nsocket bottom 0 0 -16\n");
    scene.Sockets("lower", "socket top 0 0 16\n");
    scene.Sockets("hook", "socket eye 0 0 -10\n");
    HOBJECT hook = JointScene::AddHook("hook", {0, 300, 0});
    // The lower crate hangs from the upper one, its anchor on the upper one's,
    // held aside.
    HOBJECT upper = AddJoinedCrate("upper", "hook", {0, 274, 0});
    RigidBodyPhysicsParams params = physicstest::BoxParams(8.0f);
    params.jointSwitch = 1;
    std::snprintf(params.szJointToObject, sizeof params.szJointToObject, "upper");
    std::snprintf(params.szJointMySocket, sizeof params.szJointMySocket, "top");
    std::snprintf(params.szJointObjectSocket, sizeof params.szJointObjectSocket, "bottom");
    HOBJECT lower = JointScene::AddBodyObject("lower", {-16, -16, -16}, {16, 16, 16},
                                              {16 * std::sin(0.5f), 258 - 16 * std::cos(0.5f), 0}, params, {1, 1, 1},
                                              ERotation(0, 0, 0.5f));
    ASSERT_TRUE(hook && upper && lower && JointScene::GiveBody(upper) && JointScene::GiveBody(lower));
    EXPECT_EQ(RigidBodySimulation.AddMissingJoints(), 1);
    // The joined crate ranks below its partner, the hung one does not.
    EXPECT_EQ(BodyOf(upper)->m_uJointLevel, 0u);
    EXPECT_EQ(BodyOf(lower)->m_uJointLevel, 1u);
    BodyOf(upper)->WakeUp();
    BodyOf(lower)->WakeUp();

    const double start = BodyOf(lower)->m_State.x[0];
    double farthest = 0;
    for (int frame = 0; frame < 100; ++frame) {
        RigidBodySimulation.StepFrame();
        double a[3], b[3];
        RigidBodyJointsMgr.CurrentAnchors(*JointOf(lower, upper), a, b);
        ASSERT_LT(rb::Distance(a, b), 2.0) << "frame " << frame;
        RigidBodyJointsMgr.CurrentAnchors(*JointOf(upper, hook), a, b);
        ASSERT_LT(rb::Distance(a, b), 2.0) << "frame " << frame;
        farthest = std::max(farthest, std::fabs(BodyOf(lower)->m_State.x[0] - start));
    }
    EXPECT_GT(farthest, 4.0) << "it swings";
}

TEST(JointWorld, ADeletedObjectLeavesNoJointBehind) {
    HookAndChain world;
    ASSERT_TRUE(world.ready);
    const HOBJECT hook = world.hook, lamp = world.lamp, first = world.first, second = world.second;
    ERigidBodyPhysics* lampBody = BodyOf(lamp);
    ERigidBodyPhysics* firstBody = BodyOf(first);

    // The hook has no body: only the engine's deletion can free its joints.
    Engine.DeleteObject(hook);
    EXPECT_EQ(JointOf(lamp, hook), nullptr);
    EXPECT_EQ(lampBody->m_pJoints[0], nullptr);
    Engine.DeleteObject(second);
    EXPECT_EQ(JointOf(first, second), nullptr);
    EXPECT_EQ(firstBody->m_pJoints[0], nullptr);
    for (const ERigidBodyJoint& j : RigidBodyJointsMgr.m_Joints) EXPECT_FALSE(j.m_bUsed);
    // The pass finds no partner to join to any more.
    EXPECT_EQ(RigidBodySimulation.AddMissingJoints(), 0);
}

}   // namespace
