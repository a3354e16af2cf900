// The per-pass joint solve: bodies brought onto their joint points where that is
// free, the velocity impulse of point joints, corner damping and the angular
// cap; the distance, drift and alignment operations; a lamp hanging on its hook
// through a second of frames.
#include "tests/physics/JointTestSupport.h"

#include <cmath>

using jointtest::ApproachSpeed;
using jointtest::Gap;
using jointtest::JointScene;
using jointtest::SetMotion;

namespace {

const double kZero[3] = {0, 0, 0};

TEST(JointSolve, ABodyIsBroughtToItsHookFullyHalfwayOrNotAtAll) {
    struct Case {
        const char* name;
        float wallFrom, wallTo;   // a wall across x, none when equal
        double expectedX;
    };
    // The crate (half size 16) starts at x = 0 and its place on the hook is at
    // x = 40; halfway it spans x 4..36, at the hook 24..56.
    const Case cases[] = {
        {"free: the whole way", 0, 0, 40},
        {"the hook's place is taken: halfway", 50, 60, 20},
        {"both taken: it stays", 30, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointScene scene;
        scene.Sockets("crate", "socket top 0 0 16\n");
        scene.Sockets("hook", "socket eye 0 0 -10\n");
        ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 124, 0});
        HOBJECT hook = JointScene::AddHook("hook", {40, 150, 0});
        if (c.wallFrom != c.wallTo) scene.AddBlock("wall", {c.wallFrom, 0, -100}, {c.wallTo, 300, 100});
        ASSERT_NE(crate, nullptr);
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(crate->m_hObject, "top", hook, "eye", JT_POINT, 10, "top", "eye"));

        RigidBodyJointsMgr.m_bResolvePositions = true;
        RigidBodyJointsMgr.SolveJoints();
        EXPECT_NEAR(crate->m_State.x[0], c.expectedX, 1e-9);
        EXPECT_NEAR(crate->m_State.x[1], 124, 1e-9);
        const ERigidBodyJoint& j = RigidBodyJointsMgr.m_Joints[0];
        if (c.expectedX == 40) EXPECT_LT(Gap(j), 1e-9);

        // Without the switch nothing is moved.
        crate->m_State.x[0] = 0;
        RigidBodyJointsMgr.m_bResolvePositions = false;
        RigidBodyJointsMgr.SolveJoints();
        EXPECT_EQ(crate->m_State.x[0], 0);
    }
}

TEST(JointSolve, ASleepingBodyOrOneAboveTheLastLevelIsNotMoved) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "asleep" : "level 4");
        JointScene scene;
        scene.Sockets("hook", "socket eye 0 0 -10\n");
        ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 124, 0});
        HOBJECT hook = JointScene::AddHook("hook", {40, 150, 0});
        ASSERT_NE(crate, nullptr);
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(crate->m_hObject, nullptr, hook, "eye", JT_POINT, 10, nullptr, "eye"));
        if (variant == 0) {
            crate->SetAsleep();
            RigidBodyJointsMgr.m_Joints[0].m_bActive = true;   // the other side's wake
        } else {
            crate->SetJointLevel(4);
        }
        RigidBodyJointsMgr.m_bResolvePositions = true;
        RigidBodyJointsMgr.SolveJoints();
        EXPECT_EQ(crate->m_State.x[0], 0);
    }
}

TEST(JointSolve, TheImpulseStopsMotionAlongTheJointOnly) {
    JointScene scene;
    scene.Sockets("crate", "socket top 0 0 16\n");
    scene.Sockets("hook", "socket eye 0 0 -10\n");
    ERigidBodyPhysics* crate = scene.AddBody("crate", {40, 124, 0});
    HOBJECT hook = JointScene::AddHook("hook", {40, 150, 0});
    ASSERT_NE(crate, nullptr);
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(crate->m_hObject, "top", hook, "eye", JT_POINT, 10, "top", "eye"));
    // Falling and drifting sideways, hung at its top: the hook's axis points down.
    const double v[3] = {3, -50, 0};
    SetMotion(*crate, v, kZero);
    crate->SetAsleep();   // joint impulses reach sleeping bodies too
    ERigidBodyJoint& j = RigidBodyJointsMgr.m_Joints[0];
    j.m_bActive = true;
    RigidBodyJointsMgr.UpdateJointPoints();
    EXPECT_TRUE(RigidBodyJointsMgr.ApplyJointImpulse(&j));
    EXPECT_NEAR(j.m_dImpulse, -50 * 8.0, 1e-9);
    EXPECT_NEAR(crate->m_State.v[0], 3, 1e-9);
    EXPECT_NEAR(crate->m_State.v[1], 0, 1e-9);

    j.m_iKind = JT_MAX_DISTANCE;
    EXPECT_FALSE(RigidBodyJointsMgr.ApplyJointImpulse(&j));
}

TEST(JointSolve, TwoJoinedBodiesStopApproachingAtTheirPoint) {
    jointtest::TwoMovingBodies two;
    ASSERT_NE(two.joint, nullptr);
    ASSERT_GT(std::fabs(ApproachSpeed(*two.joint)), 1.0);
    const double momentum = two.a->m_State.P[0] + two.b->m_State.P[0];
    RigidBodyJointsMgr.ApplyJointImpulse(two.joint);
    EXPECT_NEAR(ApproachSpeed(*two.joint), 0, 1e-9);
    EXPECT_NEAR(two.a->m_State.P[0] + two.b->m_State.P[0], momentum, 1e-9);
}

// A crate joined to a hook at its own centre with no sockets and no axes: the
// joints have no direction and give no impulse, so a pass only damps and caps.
ERigidBodyPhysics* CrateOnAHook(JointScene& scene, int joints) {
    ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 100, 0});
    HOBJECT hook = JointScene::AddHook("hook", {0, 100, 0});
    for (int k = 0; crate && k < joints; ++k)
        if (!RigidBodyJointsMgr.AddJoint(crate->m_hObject, nullptr, hook, nullptr, JT_POINT, 10, nullptr, nullptr))
            return nullptr;
    return crate;
}

TEST(JointSolve, CornerDampingAndTheAngularCap) {
    struct Case {
        const char* name;
        double speed;      // every corner's speed, along x
        float limit;       // the body's joint damping limit
        int joints;        // joints of the body in the pass
        double impulse;    // expected at each corner, per unit of the corner's velocity
    };
    const Case cases[] = {
        {"slow: its own speed counts", 0.5, 1.0f, 1, -0.0005},
        {"fast: the limit counts", 2.0, 1.0f, 1, -0.001},
        {"a limit of 0 damps nothing", 2.0, 0.0f, 1, 0},
        {"two joints: damped once", 2.0, 1.0f, 2, -0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointScene scene;
        ERigidBodyPhysics* crate = CrateOnAHook(scene, c.joints);
        ASSERT_NE(crate, nullptr);
        crate->m_Params.jointValue = c.limit;
        const double v[3] = {c.speed, 0, 0};
        SetMotion(*crate, v, kZero);
        RigidBodyJointsMgr.SolveJoints();
        // Eight corners, each a tiny step after the one before.
        const double change = 8 * c.impulse * c.speed;
        EXPECT_NEAR(crate->m_State.P[0] - 8 * c.speed, change, 0.01 * std::fabs(change) + 1e-12);
    }
}

TEST(JointSolve, TheAngularSpeedIsCappedAtFiveAwakeOrAsleep) {
    struct Case {
        const char* name;
        double spin;
        bool awake;
        double expected;
    };
    const Case cases[] = {
        {"5.0 stays", 5.0, true, 5.0},
        {"6.0 is cut to 5.0", 6.0, true, 5.0},
        {"asleep too", 6.0, false, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointScene scene;
        ERigidBodyPhysics* crate = CrateOnAHook(scene, 1);
        ASSERT_NE(crate, nullptr);
        crate->m_Params.jointValue = 0;   // no damping, only the cap
        const double v[3] = {1, 2, 3};
        const double w[3] = {0, c.spin * 0.6, c.spin * 0.8};
        SetMotion(*crate, v, w);
        if (!c.awake) {
            crate->SetAsleep();
            RigidBodyJointsMgr.m_Joints[0].m_bActive = true;
        }
        RigidBodyJointsMgr.SolveJoints();
        const ERigidBodyState& s = crate->m_State;
        EXPECT_NEAR(rb::Length(s.omega), c.expected, 1e-9);
        EXPECT_NEAR(s.omega[2] / s.omega[1], 0.8 / 0.6, 1e-9);
        // L follows omega; the linear momentum is left alone.
        double omega[3];
        rb::MulMatVec(omega, s.Iinv, s.L);
        EXPECT_NEAR(rb::Distance(omega, s.omega), 0, 1e-9);
        EXPECT_NEAR(s.P[2], 3 * 8.0, 1e-9);
    }
}

TEST(JointSolve, DistanceLimitsPushOnlyWhenTheAnchorsMoveTheWrongWay) {
    struct Case {
        const char* name;
        int kind;
        double value;
        double gap;        // anchors apart along x: B at x = 0, A at x = gap
        double speedA;     // A's velocity along x
        double expected;   // A's momentum change along x
    };
    const Case cases[] = {
        {"max: within half the limit", JT_MAX_DISTANCE, 10, 4.0, 1, 0},
        {"max: growing pull beyond half", JT_MAX_DISTANCE, 10, 7.5, 1, -7.5},
        {"max: full pull beyond the limit", JT_MAX_DISTANCE, 10, 12, 1, -15},
        {"max: already coming back", JT_MAX_DISTANCE, 10, 12, -1, 0},
        {"point joints use their value too", JT_POINT, 10, 12, 1, -15},
        {"min: too close and closing", JT_MIN_DISTANCE, 10, 5, -1, 1},
        {"min: too close but parting", JT_MIN_DISTANCE, 10, 5, 1, 0},
        {"min: far enough", JT_MIN_DISTANCE, 10, 12, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointScene scene;
        ERigidBodyPhysics* a = scene.AddBody("crate", {float(c.gap), 100, 0});
        ERigidBodyPhysics* b = scene.AddBody("other", {0, 100, 0});
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(a->m_hObject, nullptr, b->m_hObject, nullptr, c.kind, c.value, nullptr, nullptr));
        const double v[3] = {c.speedA, 0, 0};
        SetMotion(*a, v, kZero);
        ERigidBodyJoint& j = RigidBodyJointsMgr.m_Joints[0];
        RigidBodyJointsMgr.UpdateJointPoints();
        const double before = a->m_State.P[0];
        RigidBodyJointsMgr.ApplyDistanceLimit(&j);
        RigidBodyJointsMgr.ApplyMinimumDistance(&j);
        EXPECT_NEAR(a->m_State.P[0] - before, c.expected, 1e-9);
        EXPECT_NEAR(b->m_State.P[0], -c.expected, 1e-9);
    }
}

TEST(JointSolve, APointJointsDistanceLimitIsNeverBelowATenth) {
    JointScene scene;
    ERigidBodyPhysics* a = scene.AddBody("crate", {0, 100, 0});
    HOBJECT hook = JointScene::AddHook("hook", {0, 200, 0});
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(a->m_hObject, nullptr, hook, nullptr, JT_POINT, 0, nullptr, nullptr));
    RigidBodyJointsMgr.ApplyDistanceLimit(&RigidBodyJointsMgr.m_Joints[0]);
    EXPECT_EQ(RigidBodyJointsMgr.m_Joints[0].m_dValue, 0.1);
}

TEST(JointSolve, DriftIsMeasuredFromTheStoredPointsAndPushedBack) {
    JointScene scene;
    ERigidBodyPhysics* a = scene.AddBody("crate", {0, 100, 0});
    ERigidBodyPhysics* b = scene.AddBody("other", {40, 100, 0});
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(a->m_hObject, nullptr, b->m_hObject, nullptr, JT_POINT, 10, nullptr, nullptr));
    ERigidBodyJoint& j = RigidBodyJointsMgr.m_Joints[0];
    RigidBodyJointsMgr.StorePreviousPoints();
    EXPECT_EQ(j.m_vPrevWorldAnchorB[0], 40);
    EXPECT_EQ(j.m_vPrevPoint[0], 20);

    a->m_State.x[0] = 2;
    RigidBodyJointsMgr.ComputeDriftMomenta();
    // Each anchor drifts towards where the other's was.
    EXPECT_EQ(j.m_vDriftA[0], 38);
    EXPECT_EQ(j.m_vDriftB[0], -40);
    EXPECT_NEAR(j.m_vDriftMomentumA[0], 38 * 8 / 0.025, 1e-9);

    // The pull closes the anchors' gap: 38 units, 0.0001 of it per 0.025 s per mass.
    RigidBodyJointsMgr.ApplyDriftImpulses();
    EXPECT_NEAR(a->m_State.P[0], 38 * 0.0001 * 8 / 0.025, 1e-9);
    EXPECT_NEAR(b->m_State.P[0], -38 * 0.0001 * 8 / 0.025, 1e-9);
}

TEST(JointSolve, AlignmentMovesHalfwayAndTurnsThePointOntoTheTarget) {
    ERigidBodyPhysics body;
    physicstest::MakeFreeBody(body);
    const double point[3] = {10, 0, 0}, target[3] = {0, 10, 0};
    RigidBodyJointsMgr.AlignBodyPoint(&body, point, target);
    const ERigidBodyState& s = body.m_State;
    EXPECT_NEAR(s.x[0], -5, 1e-12);
    EXPECT_NEAR(s.x[1], 5, 1e-12);
    // From the new centre the point, moved along, lay along +x; the target is
    // at 45 degrees: the body turns an eighth about +z.
    const double c = std::sqrt(0.5);
    EXPECT_NEAR(s.R[0], c, 1e-12);   // the body's x axis, turned
    EXPECT_NEAR(s.R[3], c, 1e-12);
    EXPECT_NEAR(s.R[8], 1, 1e-12);
    body.m_bConstructed = 0;
}

TEST(JointSolve, AHungLampStaysOnItsHookThroughASecondOfFrames) {
    JointScene scene;
    scene.Sockets("lamp", "socket top 0 0 16\n");
    scene.Sockets("hook", "socket eye 0 0 -10\n");
    HOBJECT hook = JointScene::AddHook("hook", {0, 200, 0});
    // Tilted and off its place: it swings once it hangs.
    RigidBodyPhysicsParams params = physicstest::BoxParams(8.0f);
    params.jointSwitch = 1;
    std::snprintf(params.szJointToObject, sizeof params.szJointToObject, "hook");
    std::snprintf(params.szJointMySocket, sizeof params.szJointMySocket, "top");
    std::snprintf(params.szJointObjectSocket, sizeof params.szJointObjectSocket, "eye");
    HOBJECT lamp = JointScene::AddBodyObject("lamp", {-16, -16, -16}, {16, 16, 16}, {20, 170, 0}, params, {1, 1, 1},
                                             ERotation(0, 0, 0.5f));
    ASSERT_TRUE(lamp && hook && JointScene::GiveBody(lamp));
    EXPECT_EQ(RigidBodySimulation.AddMissingJoints(), 1);
    ERigidBodyPhysics* body = nullptr;
    ASSERT_TRUE(RigidBodySimulation.GetPhysics(lamp, &body));
    body->WakeUp();

    double lowest = 1e9, highest = -1e9;
    for (int frame = 0; frame < 50; ++frame) {
        RigidBodySimulation.StepFrame();
        EXPECT_LT(Gap(RigidBodyJointsMgr.m_Joints[0]), 2.0) << "frame " << frame;
        lowest = std::min(lowest, body->m_State.x[0]);
        highest = std::max(highest, body->m_State.x[0]);
    }
    // It swings rather than hanging still or falling away.
    EXPECT_GT(highest - lowest, 2.0);
    EXPECT_GT(body->m_State.x[1], 150.0);
}

}   // namespace
