// The joints solved as one system: the bounded impulses of a group, the
// couplings of joints through shared bodies, the global pass's damping and its
// limits, direction rates and biases.
#include "tests/physics/JointTestSupport.h"

#include <cmath>
#include <vector>

using jointtest::ApproachSpeed;
using jointtest::JointScene;
using jointtest::SetMotion;

namespace {

const double kZero[3] = {0, 0, 0};

// A crate hung at its top from a hook above it; the joint's direction is the
// hook's axis, straight down through the crate's centre.
struct Hung {
    JointScene scene;
    ERigidBodyPhysics* crate = nullptr;
    HOBJECT hook = nullptr;
    ERigidBodyJoint* joint = nullptr;

    Hung() {
        scene.Sockets("crate", "socket top 0 0 16\n");
        scene.Sockets("hook", "socket eye 0 0 -10\n");
        crate = scene.AddBody("crate", {40, 124, 0});
        hook = JointScene::AddHook("hook", {40, 150, 0});
        if (crate && RigidBodyJointsMgr.AddJoint(crate->m_hObject, "top", hook, "eye", JT_POINT, 10, "top", "eye"))
            joint = &RigidBodyJointsMgr.m_Joints[0];
        RigidBodyJointsMgr.UpdateJointPoints();
    }
};

TEST(JointGlobal, AGroupOfOneGivesTheJointImpulseBoundedAtFifty) {
    struct Case {
        const char* name;
        double fall;       // downward speed of the crate
        double expected;   // the impulse along the hook's axis (down)
    };
    const Case cases[] = {
        {"within the bound", 2, -16},
        {"70 is cut to 50", -8.75, 50},
        {"-80 is cut to -50", 10, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hung hung;
        ASSERT_NE(hung.joint, nullptr);
        const double v[3] = {0, -c.fall, 0};
        SetMotion(*hung.crate, v, kZero);
        ERigidBodyJoint* group[] = {hung.joint};
        EXPECT_TRUE(RigidBodyJointsMgr.SolveJointGroup(1, group));
        EXPECT_NEAR(hung.joint->m_dImpulse, c.expected, 1e-9);
        EXPECT_NEAR(hung.crate->m_State.P[1], -c.fall * 8 - c.expected, 1e-9);
    }
}

TEST(JointGlobal, AGroupOfOneMatchesTheSingleJointImpulse) {
    jointtest::TwoMovingBodies two;
    ASSERT_NE(two.joint, nullptr);
    ERigidBodyPhysics* a = two.a;
    ERigidBodyPhysics* b = two.b;
    ERigidBodyJoint& j = *two.joint;
    const ERigidBodyState startA = a->m_State, startB = b->m_State;

    RigidBodyJointsMgr.ApplyJointImpulse(&j);
    const double single = j.m_dImpulse;
    const ERigidBodyState singleA = a->m_State;
    ASSERT_GT(std::fabs(single), 1.0);
    ASSERT_LT(std::fabs(single), 50.0);

    a->m_State = startA;
    b->m_State = startB;
    ERigidBodyJoint* group[] = {&j};
    ASSERT_TRUE(RigidBodyJointsMgr.SolveJointGroup(1, group));
    EXPECT_NEAR(j.m_dImpulse, single, 1e-9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a->m_State.P[i], singleA.P[i], 1e-9);
        EXPECT_NEAR(a->m_State.L[i], singleA.L[i], 1e-9);
    }
}

TEST(JointGlobal, JointsSharingABodyAreSolvedTogether) {
    // A chain a - b - c, and a joint a - c alongside: b is the second body of
    // the first joint and the first of the second, so the sides differ.
    JointScene scene;
    scene.Sockets("a", "socket s 16 3 0\n");
    scene.Sockets("b", "socket s -16 0 1\nsocket t 16 -2 0\n");
    scene.Sockets("c", "socket s -16 0 4\n");
    ERigidBodyPhysics* a = scene.AddBody("a", {0, 100, 0});
    ERigidBodyPhysics* b = scene.AddBody("b", {40, 104, 0});
    ERigidBodyPhysics* c = scene.AddBody("c", {80, 97, 3});
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(a->m_hObject, "s", b->m_hObject, "s", JT_POINT, 10, "s", "s"));
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(b->m_hObject, "t", c->m_hObject, "s", JT_POINT, 10, "t", "s"));
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(c->m_hObject, "s", a->m_hObject, "s", JT_POINT, 10, "s", "s"));
    const double v[3][3] = {{5, -2, 1}, {-4, 1, 0}, {1, 3, -2}};
    const double w[3][3] = {{0.3, -0.2, 0.5}, {0, 0.7, -0.1}, {-0.4, 0, 0.2}};
    ERigidBodyPhysics* bodies[] = {a, b, c};
    for (int i = 0; i < 3; ++i) SetMotion(*bodies[i], v[i], w[i]);
    RigidBodyJointsMgr.UpdateJointPoints();
    ERigidBodyJoint* joints[] = {&RigidBodyJointsMgr.m_Joints[0], &RigidBodyJointsMgr.m_Joints[1],
                                 &RigidBodyJointsMgr.m_Joints[2]};

    // Both ways of computing a coupling agree, whatever sides the bodies are on;
    // joints with no body in common do not couple.
    for (ERigidBodyJoint* first : joints)
        for (ERigidBodyJoint* second : joints)
            EXPECT_NEAR(RigidBodyJointsMgr.CouplingCoefficient(first, second),
                        RigidBodyJointsMgr.CouplingCoefficientDirect(first, second), 1e-12);

    for (const ERigidBodyJoint* j : joints) ASSERT_GT(std::fabs(ApproachSpeed(*j)), 0.5);
    ASSERT_TRUE(RigidBodyJointsMgr.SolveJointGroup(3, joints));
    for (const ERigidBodyJoint* j : joints) EXPECT_NEAR(ApproachSpeed(*j), 0, 1e-9);

    HOBJECT loose = JointScene::AddHook("loose", {0, 300, 0});
    ERigidBodyPhysics* d = scene.AddBody("d", {0, 300, 100});
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(d->m_hObject, nullptr, loose, nullptr, JT_POINT, 10, nullptr, nullptr));
    EXPECT_EQ(RigidBodyJointsMgr.CouplingCoefficient(joints[0], &RigidBodyJointsMgr.m_Joints[3]), 0.0);
    EXPECT_EQ(RigidBodyJointsMgr.CouplingCoefficientDirect(joints[0], &RigidBodyJointsMgr.m_Joints[3]), 0.0);
}

TEST(JointGlobal, GroupsTooLargeOrSingularApplyNothing) {
    Hung hung;
    ASSERT_NE(hung.joint, nullptr);
    const double v[3] = {0, -3, 0};
    SetMotion(*hung.crate, v, kZero);
    hung.joint->m_dImpulse = 7;
    std::vector<ERigidBodyJoint*> many(99, hung.joint);
    EXPECT_FALSE(RigidBodyJointsMgr.SolveJointGroup(99, many.data()));
    EXPECT_EQ(hung.joint->m_dImpulse, 7);
    EXPECT_EQ(hung.crate->m_State.P[1], -24);

    // No direction: nothing to solve for, and the body keeps its motion.
    rb::Set(hung.joint->m_vDirection, 0, 0, 0);
    ERigidBodyJoint* group[] = {hung.joint};
    EXPECT_FALSE(RigidBodyJointsMgr.SolveJointGroup(1, group));
    EXPECT_EQ(hung.joint->m_dImpulse, 0);
    EXPECT_EQ(hung.crate->m_State.P[1], -24);
}

TEST(JointGlobal, ThePassDampsCornersUpToAHundredthAndNothingWithoutActiveJoints) {
    struct Case {
        const char* name;
        double speed;
        bool active;
        double impulse;   // at each corner, per unit of the corner's velocity
    };
    const Case cases[] = {
        {"slow corners: their own speed", 0.005, true, -0.005},
        {"fast corners: a hundredth", 2.0, true, -0.01},
        {"no active joint: nothing at all", 2.0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointScene scene;
        ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 100, 0});
        HOBJECT hook = JointScene::AddHook("hook", {0, 100, 0});
        ASSERT_NE(crate, nullptr);
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(crate->m_hObject, nullptr, hook, nullptr, JT_POINT, 10, nullptr, nullptr));
        RigidBodyJointsMgr.m_Joints[0].m_bActive = c.active;
        const double v[3] = {c.speed, 0, 0};
        SetMotion(*crate, v, kZero);
        // The body's own limit plays no part here.
        crate->m_Params.jointValue = 0;
        RigidBodyJointsMgr.SolveJointsGlobal();
        const double change = 8 * c.impulse * c.speed;
        EXPECT_NEAR(crate->m_State.P[0] - 8 * c.speed, change, 0.02 * std::fabs(change) + 1e-12);
        EXPECT_EQ(crate->m_State.x[0], 0);
    }
}

TEST(JointGlobal, FreedJointsAreNotSolvedAndTheJointListIsBounded) {
    Hung hung;
    ASSERT_NE(hung.joint, nullptr);
    // A joint freed with its fields left as they were, naming a moving body.
    ERigidBodyPhysics* other = hung.scene.AddBody("other", {200, 100, 0});
    HOBJECT beam = JointScene::AddHook("beam", {200, 150, 0});
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(other->m_hObject, nullptr, beam, nullptr, JT_POINT, 10, nullptr, nullptr));
    ERigidBodyJoint& freed = RigidBodyJointsMgr.m_Joints[1];
    RigidBodyJointsMgr.UpdateJointPoints();
    RigidBodyJointsMgr.RemoveJoints(beam);
    rb::Set(freed.m_vDirection, 1, 0, 0);
    const double v[3] = {3, 0, 0};
    SetMotion(*other, v, kZero);
    other->m_Params.jointValue = 0;
    RigidBodyJointsMgr.SolveJointsGlobal();
    EXPECT_EQ(other->m_State.P[0], 24);

    // 101 joints: the first 100 are solved, the pass says once that it left one out.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(hung.crate->m_hObject, "top", hung.hook, "eye", JT_POINT, 10, "top", "eye"));
    RigidBodyJointsMgr.m_Joints[99].m_dImpulse = 123;
    RigidBodyJointsMgr.m_Joints[100].m_dImpulse = 123;
    RigidBodyJointsMgr.SolveJointsGlobal();
    EXPECT_EQ(RigidBodyJointsMgr.m_Joints[99].m_dImpulse, 0);
    EXPECT_EQ(RigidBodyJointsMgr.m_Joints[100].m_dImpulse, 123);
    EXPECT_EQ(JointScene::Line(0), "ERigidBodyJointsMgr: over 100 joints, some left unsolved");
    Console.Print("-");
    RigidBodyJointsMgr.SolveJointsGlobal();
    EXPECT_EQ(JointScene::Line(0), "-");
}

TEST(JointGlobal, DirectionRatesAndBiases) {
    Hung hung;
    ASSERT_NE(hung.joint, nullptr);
    ERigidBodyJoint& j = *hung.joint;
    double out[3] = {9, 9, 9};
    // Form 1 turns with the second body, and the hook has none.
    RigidBodyJointsMgr.DirectionRate(&j, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);

    // Form 2: the cross product of a vector turning with the first body and
    // a fixed one; its rate, across the direction.
    const double w[3] = {0, 0, 2};
    SetMotion(*hung.crate, kZero, w);
    j.m_iForm = 2;
    rb::Set(j.m_vAux1, 1, 0, 0);
    rb::Set(j.m_vAux2, 0, 1, 0);
    rb::Set(j.m_vDirection, 0, 0, 1);
    RigidBodyJointsMgr.DirectionRate(&j, out);
    // (omega x aux1) x aux2 = (0, 2, 0) x (0, 1, 0) = 0: aux1 turns towards aux2.
    EXPECT_NEAR(rb::Length(out), 0, 1e-12);
    rb::Set(j.m_vAux2, 0, 0, 1);
    rb::Set(j.m_vDirection, 0, -1, 0);
    RigidBodyJointsMgr.DirectionRate(&j, out);
    EXPECT_NEAR(out[0], 2, 1e-12);
    EXPECT_NEAR(out[1], 0, 1e-12);

    j.m_iForm = 3;
    rb::Set(out, 9, 9, 9);
    RigidBodyJointsMgr.DirectionRate(&j, out);
    EXPECT_EQ(out[0], 9);

    // A body at rest under gravity: its point accelerates down, against the
    // upward direction.
    j.m_iForm = 1;
    SetMotion(*hung.crate, kZero, kZero);
    hung.crate->ComputeForceAndTorque();
    rb::Set(j.m_vDirection, 0, 1, 0);
    const ERigidBodyJoint* list[] = {&j};
    double bias = 0;
    RigidBodyJointsMgr.JointBias(1, list, &bias);
    EXPECT_NEAR(bias, -kRigidBodyGravity, 1e-9);
}

}   // namespace
