// The death hand-over and the dead body's touches: the bones the rag doll
// needs, the values drawn at the hand-over in their fixed order, the arms'
// swing over the first moments and how it gives way to the world, and the
// turn of IK targets about a pivot.
#include "base/GameSettings.h"
#include "base/Geometry.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "platform/Random.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "tests/skin/RagDollStepSupport.h"
#include "tests/skin/SkinTestSupport.h"
#include "tools/chargen/Soldier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using skintest::SkinTree;

bool Near(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

float AngleBetween(const Vec3& a, const Vec3& b) {
    const float c = Dot(Normalize(a), Normalize(b));
    return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
}

std::string LastConsoleLine(const SkinTree& tree) {
    std::istringstream text(tree.ConsoleText());
    std::string line, last;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) last = line;
    }
    return last;
}

// The sample soldier, created, with its rag doll.
class DeadSoldier : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(chargen::WriteSoldier(tree.Root()));
        soldier.Create("models\\zolnierz\\zolnierz.x");
        ASSERT_TRUE(soldier.m_bCreated) << tree.ConsoleText();
        ASSERT_NE(soldier.m_pRagDoll, nullptr) << tree.ConsoleText();
    }

    SkinTree tree;
    ESkinMesh soldier;
};

TEST_F(DeadSoldier, AMissingBoneIsNamedAndTheBodyIsNotHandedOver) {
    struct Case {
        std::vector<int> missing;
        const char* named;
    };
    const Case cases[] = {
        {{BONE_ROOT}, "Bip01"},
        {{BONE_PELVIS}, "Bip01_Pelvis"},
        {{BONE_L_HAND}, "Bip01_L_Hand"},
        {{BONE_R_FINGER0}, "Bip01_R_Finger0"},
        {{BONE_L_FINGER0}, "Bip01_L_Finger0"},
        {{BONE_L_FINGER0, BONE_HEAD}, "Bip01_Head"},   // the first in slot order
    };
    const int32_t modes[4] = {soldier.m_iLayerMode[0], soldier.m_iLayerMode[1], soldier.m_iLayerMode[2],
                              soldier.m_iLayerMode[3]};
    ASSERT_TRUE(soldier.CheckRagDollBones()) << LastConsoleLine(tree);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        strSkinMeshNode* kept[NUM_BONE_SLOTS];
        for (int slot = 0; slot < NUM_BONE_SLOTS; ++slot) kept[slot] = soldier.m_pBones[slot];
        for (int slot : c.missing) soldier.m_pBones[slot] = nullptr;

        plat::SeedRandom(77);
        const int next = RandomInt();
        plat::SeedRandom(77);
        soldier.StartPhysicsOLD(20, 0.9f, true, true);
        const std::string said = LastConsoleLine(tree);
        EXPECT_TRUE(said.ends_with(std::string("ERROR in RagDoll: something wrong with node: ") + c.named)) << said;
        soldier.WakeRagDoll();
        EXPECT_EQ(RandomInt(), next) << "nothing was drawn";
        for (int layer = 0; layer < 4; ++layer) EXPECT_EQ(soldier.m_iLayerMode[layer], modes[layer]);
        EXPECT_EQ(soldier.m_pRagDoll->m_bActive, 0) << "neither started nor woken";
        EXPECT_EQ(soldier.m_dArmSwingAmpL, 0.0);
        EXPECT_EQ(soldier.m_dHeadTilt, 0.0);

        for (int slot = 0; slot < NUM_BONE_SLOTS; ++slot) soldier.m_pBones[slot] = kept[slot];
    }
}

TEST_F(DeadSoldier, TheHandOverDrawsItsValuesInAFixedOrderAndIgnoresItsArguments) {
    for (uint32_t seed : {1u, 4242u, 90001u}) {
        SCOPED_TRACE(seed);
        // What the generator gives from this seed on: the hand-over must take
        // exactly the first 21 values, in the order below.
        plat::SeedRandom(seed);
        std::vector<int> r;
        for (int i = 0; i < 22; ++i) r.push_back(RandomInt());

        soldier.m_dDeathTime = 3;
        soldier.m_dArmSwingL = soldier.m_dSpare1 = 1;
        plat::SeedRandom(seed);
        soldier.StartPhysicsOLD(-256, 0, false, false);   // what the callers pass changes nothing
        EXPECT_EQ(RandomInt(), r[21]);

        for (int layer = 0; layer < 4; ++layer) EXPECT_EQ(soldier.m_iLayerMode[layer], LAYER_PARTICLE_RAGDOLL);
        EXPECT_EQ(soldier.m_pRagDoll->m_bActive, 1);
        EXPECT_EQ(soldier.m_pRagDoll->m_bWorldCollision, 1);
        EXPECT_EQ(soldier.m_dDeathTime, 0.0);
        EXPECT_EQ(soldier.m_dArmSwingL, 0.0);
        EXPECT_EQ(soldier.m_dSpare1, 0.0);
        for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) {
            const strSkinMeshNode& n = soldier.m_pNodes[i];
            EXPECT_EQ(n.vRagDollTarget, n.mCombined.Row3(3)) << n.szName;
            EXPECT_EQ(n.vIKTarget, n.mCombined.Row3(3)) << n.szName;
        }

        // Four sizes from one half to just under one, then their four signs
        // (an even draw negates).
        auto size = [&](int i) { return double(r[size_t(i)] / 2) / 32767.0 + 0.5; };
        auto sign = [&](int i) { return r[size_t(i)] % 2 == 0 ? -1.0 : 1.0; };
        EXPECT_DOUBLE_EQ(soldier.m_dArmSwingAmpL, 1.50792 * size(0) * sign(4));
        EXPECT_DOUBLE_EQ(soldier.m_dArmSwingAmpR, 1.50792 * size(1) * sign(5));
        EXPECT_DOUBLE_EQ(soldier.m_dSpareAmp1, 0.56547 * size(2) * sign(6));
        EXPECT_DOUBLE_EQ(soldier.m_dSpareAmp2, 0.56547 * size(3) * sign(7));
        // The head and each hand: a size, a sign, one chance in nine of none.
        auto turn = [&](int i) {
            return r[size_t(i + 2)] % 9 == 0 ? 0.0 : (r[size_t(i)] / 32767.0 * 0.86 + 0.5) * sign(i + 1);
        };
        EXPECT_DOUBLE_EQ(soldier.m_dHeadTilt, turn(8));
        EXPECT_DOUBLE_EQ(soldier.m_dHandTurnL, turn(11));
        EXPECT_DOUBLE_EQ(soldier.m_dHandTurnR, turn(14));
        // Each foot: a size and a sign, never none.
        EXPECT_DOUBLE_EQ(soldier.m_dFootTurnL, r[17] / 32767.0 * 0.78 * sign(18));
        EXPECT_DOUBLE_EQ(soldier.m_dFootTurnR, r[19] / 32767.0 * 0.78 * sign(20));
    }
}

TEST_F(DeadSoldier, TheWrappersReachTheRagDollOnlyWithEverythingInPlace) {
    auto& r = *soldier.m_pRagDoll;
    SkinMeshHit hit;
    std::snprintf(hit.m_szZone, sizeof hit.m_szZone, "%s", "GLOWA");
    const Vec3 shot{0, 0, 2};
    soldier.RagDollHit(&hit, nullptr);
    soldier.RagDollHit(nullptr, &shot);
    EXPECT_EQ(r.m_fRegionImpulseTime[0], 0.0f);
    soldier.RagDollHit(&hit, &shot);
    EXPECT_FLOAT_EQ(r.m_fRegionImpulseTime[0], 0.6f);
    EXPECT_TRUE(Near(r.m_vRegionImpulse[0], Vec3{0, 0, 0.93f}));

    soldier.PushRagDoll(&shot);
    EXPECT_EQ(r.m_fRegionImpulseTime[0], 0.0f);
    EXPECT_FLOAT_EQ(r.m_fRegionImpulseTime[2], 0.7f);

    const Vec3 before = r.m_Particles[0].m_vPos;
    const Vec3 up{0, 5, 0};
    soldier.AddRagDollVelocity(nullptr);
    soldier.AddRagDollVelocity(&up);
    EXPECT_TRUE(Near(r.m_Particles[0].m_vPos, before + up));

    r.m_bActive = 0;
    soldier.WakeRagDoll();
    EXPECT_EQ(r.m_bActive, 1);
}

TEST_F(DeadSoldier, TheRigidBodyRagDollThatCannotBeBuiltLeavesTheBodyAlone) {
    const int32_t mode = soldier.m_iLayerMode[0];
    soldier.StartRigidBodyRagDoll(nullptr);
    EXPECT_EQ(soldier.m_pRigidBodyRagDoll, nullptr);
    EXPECT_EQ(soldier.m_iLayerMode[0], mode);
}

// A small standing body built by hand: the root with both thighs and both
// clavicles as its children, each clavicle holding its upper arm and hand.
// Arms hang straight down from the shoulders.
class HangingArms : public ::testing::Test {
protected:
    enum { ROOT, L_THIGH, R_THIGH, L_CLAV, R_CLAV, L_UPPER, L_HAND, R_UPPER, R_HAND, COUNT };

    void SetUp() override {
        struct NodeRow {
            const char* name;
            int parent, next, child;
            Vec3 at;
        };
        const NodeRow rows[COUNT] = {
            {"Bip01", -1, -1, L_THIGH, {0, 100, 0}},
            {"Bip01_L_Thigh", ROOT, R_THIGH, -1, {-10, 90, 0}},
            {"Bip01_R_Thigh", ROOT, L_CLAV, -1, {10, 90, 0}},
            {"Bip01_L_Clavicle", ROOT, R_CLAV, L_UPPER, {-5, 140, 0}},
            {"Bip01_R_Clavicle", ROOT, -1, R_UPPER, {5, 140, 0}},
            {"Bip01_L_UpperArm", L_CLAV, -1, L_HAND, {-20, 140, 0}},
            {"Bip01_L_Hand", L_UPPER, -1, -1, {-20, 100, 0}},
            {"Bip01_R_UpperArm", R_CLAV, -1, R_HAND, {20, 140, 0}},
            {"Bip01_R_Hand", R_UPPER, -1, -1, {20, 100, 0}},
        };
        nodes.resize(COUNT);
        for (int i = 0; i < COUNT; ++i) {
            strSkinMeshNode& n = nodes[size_t(i)];
            std::snprintf(n.szName, sizeof n.szName, "%s", rows[i].name);
            n.iIndex = i;
            n.iParent = rows[i].parent;
            n.iNextSibling = rows[i].next;
            n.iFirstChild = rows[i].child;
            n.mCombined = MatrixTranslation(rows[i].at);
            n.vIKTarget = rows[i].at;
        }
        mesh.m_pNodes = nodes.data();
        mesh.m_iNumNodes = COUNT;
        const std::pair<int, int> bones[] = {{BONE_ROOT, ROOT},         {BONE_L_THIGH, L_THIGH},
                                             {BONE_R_THIGH, R_THIGH},   {BONE_L_CLAVICLE, L_CLAV},
                                             {BONE_R_CLAVICLE, R_CLAV}, {BONE_L_UPPERARM, L_UPPER},
                                             {BONE_L_HAND, L_HAND},     {BONE_R_UPPERARM, R_UPPER},
                                             {BONE_R_HAND, R_HAND}};
        for (auto [slot, node] : bones) mesh.m_pBones[slot] = &nodes[size_t(node)];
        ragDoll = ragdolltest::NamedRagDoll();
        mesh.m_pRagDoll = ragDoll.get();
    }
    void TearDown() override {
        // The mesh was never created: it owns none of this.
        mesh.m_pNodes = nullptr;
        mesh.m_iNumNodes = 0;
        mesh.m_pRagDoll = nullptr;
        GameSettings.SkinMeshSpeed = 1.0f;
    }

    Vec3 Target(int node) const { return nodes[size_t(node)].vIKTarget; }
    void ResetTargets() {
        for (strSkinMeshNode& n : nodes) n.vIKTarget = n.mCombined.Row3(3);
    }
    // A level strip of floor at height 120 from x0 to x1, crossing the arms
    // that hang over it.
    void AddWorldAcross(float x0, float x1) {
        const Vec3 corners[2][3] = {{{x0, 120, -60}, {x1, 120, -60}, {x1, 120, 60}},
                                    {{x0, 120, -60}, {x1, 120, 60}, {x0, 120, 60}}};
        for (const auto& c : corners) {
            CollisionTriangle& t = ragDoll->CollisionTriangles()[ragDoll->m_iNumCollisionTrojkaty++];
            t = CollisionTriangle{};
            t.vA = c[0];
            t.vB = c[1];
            t.vC = c[2];
            ComputeCollisionTriangleBounds(&t);
        }
    }
    Vec3 Particle(const char* name) { return ragdolltest::P(*ragDoll, name); }

    std::vector<strSkinMeshNode> nodes;
    std::unique_ptr<ECharacterRagDoll> ragDoll;
    ESkinMesh mesh;
};

TEST_F(HangingArms, TheArmsSwingOutOverTheFirstMomentsTheRightOneALittleLater) {
    struct Case {
        double seconds, left, right;
    };
    const Case cases[] = {
        {-0.1, 0, 0},   {0, 0, 0},         {0.15, 0.5, 0.475},   {0.3, 1, 0.95},
        {0.31, 1, 0.31 * 0.95 / 0.3},      {0.316, 1, 1},        {5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ResetTargets();
        mesh.m_dArmSwingAmpL = mesh.m_dArmSwingAmpR = 0.8;
        mesh.m_dDeathTime = c.seconds;
        mesh.SwingDeadArms();
        EXPECT_NEAR(mesh.m_dArmSwingL, 0.8 * c.left, 1e-9);
        EXPECT_NEAR(mesh.m_dArmSwingR, 0.8 * c.right, 1e-9);
        // Each hand's target turns about its shoulder by the swing, in the
        // body's side plane, keeping its distance.
        const Vec3 downL = Vec3{-20, 100, 0} - Vec3{-20, 140, 0};
        const Vec3 nowL = Target(L_HAND) - Target(L_UPPER);
        EXPECT_TRUE(Near(Target(L_UPPER), Vec3{-20, 140, 0}));
        EXPECT_NEAR(Length(nowL), 40, 1e-3);
        EXPECT_NEAR(AngleBetween(downL, nowL), 0.8 * c.left, 1e-3);
        EXPECT_NEAR(nowL.z, 0, 1e-3);
        EXPECT_NEAR(AngleBetween(Target(R_HAND) - Target(R_UPPER), downL), 0.8 * c.right, 1e-3);
        // The thighs, the clavicles and the root stay.
        for (int n : {ROOT, L_THIGH, R_THIGH, L_CLAV, R_CLAV})
            EXPECT_TRUE(Near(Target(n), nodes[size_t(n)].mCombined.Row3(3))) << n;
    }
}

TEST_F(HangingArms, BothArmsInTheWorldLetTheSwingDieDown) {
    AddWorldAcross(-100, 100);
    ragdolltest::FrameTime frame(0.05f);
    struct Case {
        float speed;
        double left, right, leftAfter, rightAfter;
    };
    const Case cases[] = {
        {1.0f, 0.3, 0.25, 0.2, 0.15},
        {0.5f, 0.3, 0.25, 0.25, 0.2},
        {1.0f, 0.08, -0.05, 0, 0},   // below zero, even from a negative amplitude, is none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        ResetTargets();
        GameSettings.SkinMeshSpeed = c.speed;
        mesh.m_dDeathTime = 1;
        mesh.m_dArmSwingAmpL = c.left;
        mesh.m_dArmSwingAmpR = c.right;
        mesh.SwingDeadArms();
        EXPECT_NEAR(mesh.m_dArmSwingAmpL, c.leftAfter, 1e-6);
        EXPECT_NEAR(mesh.m_dArmSwingAmpR, c.rightAfter, 1e-6);
    }
    EXPECT_TRUE(Near(Particle("L_ramie1"), Vec3{}));
    EXPECT_TRUE(Near(Particle("P_ramie1"), Vec3{}));
}

TEST_F(HangingArms, OneArmInTheWorldPushesTheOtherArmsParticles) {
    // The body's front is +z, so its side axis, from the left shoulder to the
    // right, is +x.
    mesh.m_dDeathTime = 1;
    mesh.m_dArmSwingAmpL = mesh.m_dArmSwingAmpR = 0.1;
    AddWorldAcross(-60, -5);
    mesh.SwingDeadArms();
    EXPECT_TRUE(Near(Particle("P_ramie1"), Vec3{1, 0, 0}));
    EXPECT_TRUE(Near(Particle("P_tulow1"), Vec3{1, 0, 0}));
    EXPECT_TRUE(Near(Particle("L_ramie1"), Vec3{}));
    EXPECT_EQ(mesh.m_dArmSwingAmpL, 0.1) << "the amplitudes stay";

    ragDoll = ragdolltest::NamedRagDoll();
    mesh.m_pRagDoll = ragDoll.get();
    ResetTargets();
    AddWorldAcross(60, 5);
    mesh.SwingDeadArms();
    EXPECT_TRUE(Near(Particle("L_ramie1"), Vec3{-1, 0, 0}));
    EXPECT_TRUE(Near(Particle("P_ramie1"), Vec3{}));
}

TEST_F(HangingArms, RotateTargetsTurnsTheNodeItsLaterSiblingsAndAllTheirDescendants) {
    const Mat4 quarter = MatrixRotationY(float(M_PI / 2));
    const Vec3 pivot{0, 100, 0};
    // From the right thigh: itself, both clavicles after it and the arms
    // below them; the left thigh before it and the root stay.
    mesh.RotateTargets(R_THIGH, &pivot, &quarter);
    for (int n = 0; n < COUNT; ++n) {
        const Vec3 bind = nodes[size_t(n)].mCombined.Row3(3);
        const bool turned = n != ROOT && n != L_THIGH;
        const Vec3 expected = turned ? TransformPoint(bind - pivot, quarter) + pivot : bind;
        EXPECT_TRUE(Near(Target(n), expected)) << nodes[size_t(n)].szName;
        if (turned) EXPECT_FALSE(Near(Target(n), bind)) << nodes[size_t(n)].szName << " was on the axis";
    }

    // An upper arm has no later sibling: only it and its hand turn.
    ResetTargets();
    mesh.RotateTargets(L_UPPER, &pivot, &quarter);
    for (int n = 0; n < COUNT; ++n)
        EXPECT_EQ(Near(Target(n), nodes[size_t(n)].mCombined.Row3(3)), n != L_UPPER && n != L_HAND) << n;

    // A pivot that is a node's own target is read before anything turns.
    ResetTargets();
    const Mat4 sideways = MatrixRotationAxis({0, 0, 1}, float(M_PI / 2));
    mesh.RotateTargets(L_UPPER, &nodes[L_UPPER].vIKTarget, &sideways);
    EXPECT_TRUE(Near(Target(L_UPPER), Vec3{-20, 140, 0}));
    EXPECT_NEAR(Target(L_HAND).y, 140, 1e-3) << "the hanging hand now points sideways";
    EXPECT_NEAR(std::fabs(Target(L_HAND).x + 20), 40, 1e-3);

    ResetTargets();
    mesh.RotateTargets(COUNT, &pivot, &quarter);
    mesh.RotateTargets(ROOT, nullptr, &quarter);
    for (int n = 0; n < COUNT; ++n) EXPECT_TRUE(Near(Target(n), nodes[size_t(n)].mCombined.Row3(3)));
}

TEST_F(HangingArms, TheTurnsOfHeadHandsAndFeetNeedTheirBones) {
    nodes[L_HAND].mLocal = nodes[R_HAND].mLocal = MatrixTranslation({0, -40, 0});
    mesh.m_dHandTurnL = 0.5;
    mesh.m_dHandTurnR = -0.25;
    mesh.m_dHeadTilt = 1;
    mesh.m_dFootTurnL = 0.3;
    mesh.TiltDeadHead();   // no head bone: nothing
    mesh.TurnDeadFeet();   // no feet: nothing
    mesh.TurnDeadHands();
    // The turn comes after the bone's own transform.
    EXPECT_EQ(nodes[L_HAND].mLocal, MatrixTranslation({0, -40, 0}) * MatrixRotationX(0.5f));
    EXPECT_EQ(nodes[R_HAND].mLocal, MatrixTranslation({0, -40, 0}) * MatrixRotationX(-0.25f));

    // Only one foot bound: neither turns.
    mesh.m_pBones[BONE_L_FOOT] = &nodes[L_THIGH];
    mesh.TurnDeadFeet();
    EXPECT_EQ(nodes[L_THIGH].mLocal, Mat4{});
    mesh.m_pBones[BONE_HEAD] = &nodes[R_THIGH];
    mesh.TiltDeadHead();
    EXPECT_EQ(nodes[R_THIGH].mLocal, MatrixRotationX(1.0f));
}

} // namespace
