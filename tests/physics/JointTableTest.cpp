// The joint table: anchors and axes from sockets, the joints refused, the full
// table, the bodies' packed joint lists and the removal of an object's joints.
#include "tests/physics/JointTestSupport.h"

#include <cmath>

using jointtest::JointScene;

namespace {

constexpr const char* kTableFull = "ERROR in ERigidBodyJointsMgr::AddJoint(): MAX_RIGIDBODY_JOINTS exceeded!";

int UsedJoints() {
    int n = 0;
    for (const ERigidBodyJoint& j : RigidBodyJointsMgr.m_Joints) n += j.m_bUsed ? 1 : 0;
    return n;
}

int Listed(const ERigidBodyPhysics& body) {
    int n = 0;
    while (n < ERigidBodyPhysics::kMaxJoints && body.m_pJoints[n]) ++n;
    return n;
}

void ExpectNear3(const double got[3], double x, double y, double z, double tolerance = 1e-9) {
    EXPECT_NEAR(got[0], x, tolerance);
    EXPECT_NEAR(got[1], y, tolerance);
    EXPECT_NEAR(got[2], z, tolerance);
}

TEST(JointTable, SocketVectorsAreScaledAndTurnedWithTheFileAxesSwapped) {
    JointScene scene;
    scene.Sockets("crate", "socket anchor 1 2 3\n");
    scene.Sockets("hook", "socket eye 1 2 3\n");
    ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 100, 0}, {2, 2, 2});
    // A quarter yaw turns local +x to -z and +z to +x.
    HOBJECT hook = JointScene::AddHook("hook", {0, 200, 0}, ERotation(3.14159265358979f / 2, 0, 0));
    ASSERT_NE(crate, nullptr);
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(crate->m_hObject, "anchor", hook, "eye", JT_POINT, 10.0, nullptr, nullptr));
    const ERigidBodyJoint& j = RigidBodyJointsMgr.m_Joints[0];
    // Until the first update the offsets are the stored vectors.
    ExpectNear3(j.m_vOffsetA, 1, 2, 3);

    EXPECT_EQ(RigidBodyJointsMgr.UpdateJointPoints(), 1u);
    // (1, 2, 3) names the local point (1, 3, 2): twice that on the scaled body.
    ExpectNear3(j.m_vOffsetA, 2, 6, 4);
    ExpectNear3(j.m_vOffsetB, 2, 3, -1, 1e-6);
    // Hung from a body-less object: the point is the hook's socket.
    ExpectNear3(j.m_vPoint, 2, 203, -1, 1e-5);
    ExpectNear3(j.m_vWorldAnchorA, 2, 106, 4);
}

TEST(JointTable, AxesFromSocketsOrTheDefaults) {
    struct Case {
        const char* name;
        const char* axisA;
        const char* axisB;
        double a[3];
        double b[3];
    };
    const Case cases[] = {
        {"axes as stored", "long", "long", {0, 5, 0}, {0, 5, 0}},
        {"shorter than 0.1: the defaults", "short", "short", {0, 0, 1}, {0, 0, -1}},
        {"missing: the defaults", "none", "none", {0, 0, 1}, {0, 0, -1}},
        {"no name: no axis", nullptr, nullptr, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointScene scene;
        scene.Sockets("crate", "socket long 0 5 0\nsocket short 0.05 0 0\n");
        scene.Sockets("other", "socket long 0 5 0\nsocket short 0.05 0 0\n");
        ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 100, 0});
        ERigidBodyPhysics* other = scene.AddBody("other", {100, 100, 0});
        ASSERT_TRUE(crate && other);
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(crate->m_hObject, nullptr, other->m_hObject, nullptr, JT_POINT, 1.0,
                                                c.axisA, c.axisB));
        ExpectNear3(RigidBodyJointsMgr.m_Joints[0].m_vLocalAxisA, c.a[0], c.a[1], c.a[2], 1e-6);
        ExpectNear3(RigidBodyJointsMgr.m_Joints[0].m_vLocalAxisB, c.b[0], c.b[1], c.b[2], 1e-6);
    }
}

TEST(JointTable, RefusedJointsLeaveTheTableAsItWas) {
    JointScene scene;
    ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 100, 0});
    HOBJECT hook = JointScene::AddHook("hook", {0, 200, 0});
    HOBJECT beam = JointScene::AddHook("beam", {100, 200, 0});
    ASSERT_NE(crate, nullptr);
    HOBJECT c = crate->m_hObject;

    Console.Print("before");
    EXPECT_FALSE(RigidBodyJointsMgr.AddJoint(c, nullptr, c, nullptr, JT_POINT, 1, nullptr, nullptr));
    EXPECT_FALSE(RigidBodyJointsMgr.AddJoint(nullptr, nullptr, nullptr, nullptr, JT_POINT, 1, nullptr, nullptr));
    EXPECT_EQ(JointScene::Line(0), "before") << "refused without a word";
    // Two objects without a body: the slot goes back, the next joint takes it.
    EXPECT_FALSE(RigidBodyJointsMgr.AddJoint(hook, nullptr, beam, nullptr, JT_POINT, 1, nullptr, nullptr));
    EXPECT_EQ(UsedJoints(), 0);
    EXPECT_EQ(Listed(*crate), 0);

    EXPECT_TRUE(RigidBodyJointsMgr.AddJoint(c, nullptr, hook, nullptr, JT_MIN_DISTANCE, 2.5, nullptr, nullptr));
    const ERigidBodyJoint& j = RigidBodyJointsMgr.m_Joints[0];
    EXPECT_TRUE(j.m_bUsed && j.m_bActive);
    EXPECT_EQ(j.m_iKind, JT_MIN_DISTANCE);
    EXPECT_EQ(j.m_dValue, 2.5);
    EXPECT_EQ(j.m_dValue2, 2.5);
    EXPECT_EQ(j.m_pBodyA, crate);
    EXPECT_EQ(j.m_pBodyB, nullptr);
    EXPECT_EQ(crate->m_pJoints[0], &j);
}

// A joint with one null object is taken, silently: its open end is a fixed
// point where the body's anchor lay when it was made, and the body hangs there.
TEST(JointTable, AJointWithOneNullObjectHoldsItsBodyWhereItWasMade) {
    for (bool bodyFirst : {true, false}) {
        SCOPED_TRACE(bodyFirst ? "body first" : "null object first");
        JointScene scene;
        scene.Sockets("crate", "socket top 0 0 16\n");
        ERigidBodyPhysics* crate = scene.AddBody("crate", {40, 124, 0});
        ASSERT_NE(crate, nullptr);
        HOBJECT c = crate->m_hObject;
        Console.Print("before");
        ASSERT_TRUE(bodyFirst ? RigidBodyJointsMgr.AddJoint(c, "top", nullptr, nullptr, JT_POINT, 10, "top", nullptr)
                              : RigidBodyJointsMgr.AddJoint(nullptr, nullptr, c, "top", JT_POINT, 10, nullptr, "top"));
        EXPECT_EQ(JointScene::Line(0), "before");
        const ERigidBodyJoint& j = RigidBodyJointsMgr.m_Joints[0];
        EXPECT_EQ(crate->m_pJoints[0], &j);
        ExpectNear3(j.m_vOpenPoint, 40, 140, 0);

        // It falls away a little; a pass with the switch on brings its anchor back.
        crate->m_State.x[0] = 30;
        crate->m_State.x[1] = 110;
        RigidBodyJointsMgr.m_bResolvePositions = true;
        RigidBodyJointsMgr.SolveJoints();
        ExpectNear3(j.m_vPoint, 40, 140, 0);
        EXPECT_NEAR(crate->m_State.x[0], 40, 1e-9);
        EXPECT_NEAR(crate->m_State.x[1], 124, 1e-9);
        RigidBodyJointsMgr.m_bResolvePositions = false;

        RigidBodyJointsMgr.RemoveJoints(c);
        EXPECT_EQ(UsedJoints(), 0);
    }
}

TEST(JointTable, AFullTableSaysSoAtEveryAttemptAndAFullListLeavesTheJointUnlisted) {
    JointScene scene;
    ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 100, 0});
    HOBJECT hook = JointScene::AddHook("hook", {0, 200, 0});
    ASSERT_NE(crate, nullptr);
    for (int i = 0; i < ERigidBodyJointsMgr::MAX_RIGIDBODY_JOINTS; ++i)
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(crate->m_hObject, nullptr, hook, nullptr, JT_POINT, 1, nullptr, nullptr));
    // The body lists its first 50; the others still work through the table.
    EXPECT_EQ(Listed(*crate), ERigidBodyPhysics::kMaxJoints);
    EXPECT_EQ(crate->m_pJoints[49], &RigidBodyJointsMgr.m_Joints[49]);

    for (int attempt = 0; attempt < 2; ++attempt) {
        Console.Print("-");
        EXPECT_FALSE(
            RigidBodyJointsMgr.AddJoint(crate->m_hObject, nullptr, hook, nullptr, JT_POINT, 1, nullptr, nullptr));
        EXPECT_EQ(JointScene::Line(0), kTableFull);
        EXPECT_EQ(JointScene::Line(1), "-");
    }
    EXPECT_EQ(UsedJoints(), ERigidBodyJointsMgr::MAX_RIGIDBODY_JOINTS);
}

TEST(JointTable, RemovingAnObjectsJointsKeepsEveryListPacked) {
    JointScene scene;
    ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 100, 0});
    ERigidBodyPhysics* other = scene.AddBody("other", {100, 100, 0});
    HOBJECT hook = JointScene::AddHook("hook", {0, 200, 0});
    ASSERT_TRUE(crate && other);
    // 50 joints on the crate, the 11th and the 31st to the other crate.
    for (int i = 0; i < ERigidBodyPhysics::kMaxJoints; ++i) {
        HOBJECT partner = (i == 10 || i == 30) ? other->m_hObject : hook;
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(crate->m_hObject, nullptr, partner, nullptr, JT_POINT, 1, nullptr, nullptr));
    }
    ASSERT_EQ(Listed(*other), 2);

    RigidBodyJointsMgr.RemoveJoints(other->m_hObject);
    EXPECT_EQ(Listed(*crate), 48);
    EXPECT_EQ(Listed(*other), 0);
    // The rest keep their order, moved up over the gaps.
    EXPECT_EQ(crate->m_pJoints[9], &RigidBodyJointsMgr.m_Joints[9]);
    EXPECT_EQ(crate->m_pJoints[10], &RigidBodyJointsMgr.m_Joints[11]);
    EXPECT_EQ(crate->m_pJoints[29], &RigidBodyJointsMgr.m_Joints[31]);
    EXPECT_EQ(crate->m_pJoints[47], &RigidBodyJointsMgr.m_Joints[49]);
    EXPECT_FALSE(RigidBodyJointsMgr.m_Joints[10].m_bUsed);
    EXPECT_FALSE(RigidBodyJointsMgr.HasJoint(crate->m_hObject, other->m_hObject));

    // A freed slot is the next one taken.
    ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(other->m_hObject, nullptr, hook, nullptr, JT_POINT, 1, nullptr, nullptr));
    EXPECT_EQ(other->m_pJoints[0], &RigidBodyJointsMgr.m_Joints[10]);

    // The body-less side's removal frees the joints from the bodies' lists too.
    RigidBodyJointsMgr.RemoveJoints(hook);
    EXPECT_EQ(Listed(*crate), 0);
    EXPECT_EQ(Listed(*other), 0);
    EXPECT_EQ(UsedJoints(), 0);
}

TEST(JointTable, JointPointsFollowTheJointLevels) {
    struct Case {
        const char* name;
        int levelA, levelB;
        double gapX;           // how far apart the two anchors are along x
        double point[3];
        double direction[3];
    };
    // Anchor A at x = 0, anchor B at x = -gapX; the axis sockets point up for A
    // and along +z for B.
    const Case cases[] = {
        {"equal levels: the midpoint", 0, 0, 10, {-5, 100, 0}, {1, 0, 0}},
        {"the lower level holds", 0, 1, 10, {0, 100, 0}, {1, 0, 0}},
        {"the lower level holds, other side", 2, 1, 10, {-10, 100, 0}, {1, 0, 0}},
        {"1.0 apart: the second axis", 0, 0, 1.0, {-0.5, 100, 0}, {0, 0, 1}},
        {"1.0 apart, A below: A's axis turned round", 0, 1, 1.0, {0, 100, 0}, {0, -1, 0}},
        {"a little more than 1.0: the anchors", 0, 0, 1.001, {-0.5005, 100, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointScene scene;
        scene.Sockets("crate", "socket up 0 0 3\n");
        scene.Sockets("other", "socket deep 0 2 0\n");
        ERigidBodyPhysics* a = scene.AddBody("crate", {0, 100, 0});
        ERigidBodyPhysics* b = scene.AddBody("other", {float(-c.gapX), 100, 0});
        ASSERT_TRUE(a && b);
        a->SetJointLevel(c.levelA);
        b->SetJointLevel(c.levelB);
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(a->m_hObject, nullptr, b->m_hObject, nullptr, JT_POINT, 1, "up", "deep"));
        RigidBodyJointsMgr.UpdateJointPoints();
        const ERigidBodyJoint& j = RigidBodyJointsMgr.m_Joints[0];
        ExpectNear3(j.m_vPoint, c.point[0], c.point[1], c.point[2], 1e-4);
        ExpectNear3(j.m_vDirection, c.direction[0], c.direction[1], c.direction[2], 1e-9);
    }
}

}   // namespace

namespace {

TEST(JointTable, APassTakesAThousandObjectsAndSaysOnceThatItLeftTheRestOut) {
    JointScene scene;
    ERigidBodyPhysics* crate = scene.AddBody("crate", {0, 100, 0});
    ASSERT_NE(crate, nullptr);
    coltest::MakeBox("hook.x", {-4, -4, -4}, {4, 4, 4});
    // 999 hooks and the crate fill the pass's list; the 1000th hook is one too many.
    for (int i = 0; i < 1000; ++i) {
        HOBJECT hook = JointScene::AddMesh("hook.x", {float(i), 300, 0}, OF_VISIBLE);
        ASSERT_NE(hook, nullptr);
        ASSERT_TRUE(RigidBodyJointsMgr.AddJoint(crate->m_hObject, nullptr, hook, nullptr, JT_POINT, 1, nullptr, nullptr));
    }
    const double v[3] = {1, 0, 0};
    jointtest::SetMotion(*crate, v, v);
    Console.Print("-");
    RigidBodyJointsMgr.SolveJoints();
    EXPECT_EQ(JointScene::Line(0), "ERigidBodyJointsMgr: over 1000 joined objects, some left unsolved");
    // The crate itself is listed first and still damped.
    EXPECT_LT(crate->m_State.P[0], 8.0);
    Console.Print("-");
    RigidBodyJointsMgr.SolveJoints();
    EXPECT_EQ(JointScene::Line(0), "-");
}

}   // namespace
