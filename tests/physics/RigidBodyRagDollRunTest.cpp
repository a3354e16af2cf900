// The running rigid-body rag doll: the skeleton pose written from its parts
// for five seconds, the timer that then puts it to sleep, a wake that moves
// the bodies without resuming the pose, the killing shot applied once, and
// parts that fall onto a floor and stay on it.
#include "tests/physics/RigidBodyRagDollSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using RD = ERigidBodyRagDoll;
using namespace rbragdoll;

// Where a named bone's node goes: a socket of a part.
struct FromSocket {
    int slot;
    int part;
    const char* socket;
};
const FromSocket kSocketBones[] = {
    {BONE_ROOT, RD::TORSO, "bottom"},          {BONE_HEAD, RD::TORSO, "top"},
    {BONE_L_UPPERARM, RD::TORSO, "lewa_reka"}, {BONE_R_UPPERARM, RD::TORSO, "prawa_reka"},
    {BONE_L_FOREARM, RD::L_UPPERARM, "left"},  {BONE_R_FOREARM, RD::R_UPPERARM, "right"},
    {BONE_L_HAND, RD::L_FOREARM, "left"},      {BONE_R_HAND, RD::R_FOREARM, "right"},
    {BONE_L_THIGH, RD::TORSO, "lewe_udo"},     {BONE_R_THIGH, RD::TORSO, "prawe_udo"},
    {BONE_L_CALF, RD::L_THIGH, "bottom"},      {BONE_R_CALF, RD::R_THIGH, "bottom"},
    {BONE_L_FOOT, RD::L_CALF, "bottom"},       {BONE_R_FOOT, RD::R_CALF, "bottom"},
};

// The lowest of a part's eight corners.
float LowestCorner(HOBJECT part) {
    float lowest = 1e9f;
    for (const char* corner : {"joint0", "joint1", "joint2", "joint3", "joint4", "joint5", "joint6", "joint7"})
        lowest = std::min(lowest, RagDollScene::Socket(part, corner).y);
    return lowest;
}

// The character stands away from the world's origin, so that world and
// character space differ.
const Vec3 kFeet{60, 0, -30};

// A value no pose writes, to see whether an update wrote the pose.
const Vec3 kUnwritten{-9999, -9999, -9999};

class RunningRagDoll : public ::testing::Test {
protected:
    void Start(const IntersectResult* shot = nullptr) {
        scene.AddBlock("floor", {-400, -20, -400}, {400, 0, 400});
        HOBJECT h = scene.AddCharacter(kFeet);
        ASSERT_NE(h, nullptr) << scene.ConsoleText();
        skin = RagDollScene::SkinOf(h);
        skin->StartRigidBodyRagDoll(shot);
        ASSERT_NE(skin->m_pRigidBodyRagDoll, nullptr) << scene.ConsoleText();
        r = skin->m_pRigidBodyRagDoll;
    }
    int Awake() const {
        int n = 0;
        for (int part = 0; part < RD::kNumParts; ++part) n += r->Body(part) && r->Body(part)->IsAwake() ? 1 : 0;
        return n;
    }
    // Does an update write the pose?
    bool UpdateWrites() {
        skin->m_pBones[BONE_L_FOOT]->vRagDollTarget = kUnwritten;
        r->Update();
        return !Near(RagDollScene::Target(*skin, BONE_L_FOOT), kUnwritten);
    }

    RagDollScene scene;
    ESkinMesh* skin = nullptr;
    RD* r = nullptr;
};

TEST_F(RunningRagDoll, ThePoseFollowsThePartsForFiveSecondsThenTheBodiesSleepOnTheFloor) {
    Start();
    // The parts see the floor from the start, and only the floor: not one another.
    ASSERT_GT(r->m_iNumTriangles, 0u);
    for (uint32_t i = 0; i < r->m_iNumTriangles; ++i) EXPECT_STREQ(r->m_Triangles[i].hObject->m_szName, "floor") << i;
    const float standingTorso = RagDollScene::PositionOf(r->m_hParts[RD::TORSO]).y;

    double seconds = 0;
    int framesWritten = 0;
    while (r->m_bUpdating && seconds < 6) {
        RagDollScene::Frame(*skin);
        seconds += 0.02;
        if (!r->m_bUpdating) break;
        ++framesWritten;
        for (const FromSocket& b : kSocketBones)
            ASSERT_TRUE(Near(RagDollScene::Target(*skin, b.slot), RagDollScene::Socket(r->m_hParts[b.part], b.socket)))
                << SkinBoneName(b.slot) << " at " << seconds << " s";
        // The skeleton is built from the nodes in these frames, in world
        // space: rebuilding its matrices (as the engine does after moving an
        // instance) leaves it there.
        ASSERT_TRUE(Near(skin->m_pBones[BONE_L_FOOT]->mCombined.Row3(3), RagDollScene::Target(*skin, BONE_L_FOOT), 0.5f))
            << seconds << " s";
        skin->UpdateNodeMatrices();
        ASSERT_TRUE(Near(skin->m_pBones[BONE_L_FOOT]->mCombined.Row3(3), RagDollScene::Target(*skin, BONE_L_FOOT), 0.5f))
            << seconds << " s";
    }
    EXPECT_FALSE(r->m_bUpdating);
    EXPECT_NEAR(seconds, 5.02, 0.03) << "the pose stops once five seconds have passed";
    EXPECT_EQ(Awake(), 0);

    const Vec3 lastFoot = RagDollScene::Target(*skin, BONE_L_FOOT);
    RagDollScene::Frame(*skin);
    EXPECT_TRUE(Near(RagDollScene::Target(*skin, BONE_L_FOOT), lastFoot, 0)) << "a stopped rag doll writes nothing";

    for (int part = 0; part < RD::kNumParts; ++part) {
        SCOPED_TRACE(RD::PartName(part));
        EXPECT_GE(LowestCorner(r->m_hParts[part]), -1.0f) << "not below the floor";
    }
    EXPECT_LT(RagDollScene::PositionOf(r->m_hParts[RD::TORSO]).y, standingTorso - 20) << "the body came down";
    EXPECT_LT(LowestCorner(r->m_hParts[RD::TORSO]), 2.0f) << "the torso lies on the floor";
    EXPECT_GT(framesWritten, 240);
    EXPECT_FALSE(scene.ConsoleSaid("mesh_socket not found"));
}

TEST_F(RunningRagDoll, WithOneSecondFramesTheSeventhUpdateStopsAndAWakeDoesNotResume) {
    Start();
    EngineTestAccess::FrameTime() = 1.0f;
    for (int call = 1; call <= 7; ++call) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(UpdateWrites());
        EXPECT_DOUBLE_EQ(r->m_dSleepTimer, double(call));
        EXPECT_DOUBLE_EQ(r->m_dRunningTime, double(call));
        // Call six finds the timer at 5, which is not above 5.
        EXPECT_EQ(r->m_bUpdating, call < 7);
        EXPECT_EQ(Awake(), call < 7 ? 10 : 0);
    }
    EXPECT_FALSE(UpdateWrites());
    EXPECT_DOUBLE_EQ(r->m_dSleepTimer, 7.0) << "the eighth call does nothing";

    r->WakeAll();
    EXPECT_EQ(Awake(), 10);
    EXPECT_DOUBLE_EQ(r->m_dSleepTimer, 0.0);
    EXPECT_FALSE(UpdateWrites()) << "the bodies move, the pose stays where it stopped";
    EXPECT_FALSE(r->m_bUpdating);
}

TEST_F(RunningRagDoll, TheNodesBeyondTheNamedBonesFollowThem) {
    Start();
    r->WritePose();
    const ESkinMesh& s = *skin;
    auto t = [&](int slot) { return RagDollScene::Target(s, slot); };
    const ERotation torso = RagDollScene::RotationOf(r->m_hParts[RD::TORSO]);
    // The spine above the hips at its rest lengths (the pelvis at least one unit).
    EXPECT_TRUE(Near(t(BONE_PELVIS), t(BONE_ROOT) + torso.up * 1));
    EXPECT_TRUE(Near(t(BONE_SPINE), t(BONE_ROOT) + torso.up * 8));
    EXPECT_TRUE(Near(t(BONE_SPINE1), t(BONE_ROOT) + torso.up * 23));
    // The neck below the head, the head end three units beyond it.
    const Vec3 down = Normalize(t(BONE_HEAD) - RagDollScene::Socket(r->m_hParts[RD::HEAD], "top"));
    EXPECT_TRUE(Near(t(BONE_NECK), t(BONE_HEAD) + down * kNeckLength));
    EXPECT_TRUE(Near(t(BONE_HEADNUB), t(BONE_HEAD) + Normalize(t(BONE_HEAD) - t(BONE_NECK)) * 3));
    // Toes ahead of the feet, clavicles towards the head.
    EXPECT_TRUE(Near(t(BONE_L_TOE0), t(BONE_L_FOOT) + torso.forward * 10));
    EXPECT_TRUE(Near(t(BONE_R_TOE0NUB), t(BONE_R_FOOT) + torso.forward * 20));
    EXPECT_TRUE(Near(t(BONE_L_CLAVICLE), t(BONE_L_UPPERARM) + (t(BONE_HEAD) - t(BONE_L_UPPERARM)) * 0.7f));
    // Each finger node three units beyond its parent along the parent's bone;
    // a second finger starts where the first does.
    const Vec3 hand = Normalize(t(BONE_L_HAND) - t(BONE_L_FOREARM));
    EXPECT_TRUE(Near(t(BONE_L_FINGER0), t(BONE_L_HAND) + hand * 3));
    EXPECT_TRUE(Near(t(BONE_L_FINGER01), t(BONE_L_FINGER0) + hand * 3));
    strSkinMeshNode* second = nullptr;
    ASSERT_TRUE(s.FindNode("Bip01_L_Finger1", &second));
    EXPECT_TRUE(Near(second->vRagDollTarget, t(BONE_L_FINGER0)));
    // Every node's twist follows the torso's axis its selector names.
    for (uint32_t i = 0; i < s.m_iNumNodes; ++i) {
        const strSkinMeshNode& n = s.m_pNodes[i];
        const Vec3 axes[3] = {torso.forward, torso.up, torso.right};
        if (n.iRagDollAxis >= 0 && n.iRagDollAxis <= 2) EXPECT_TRUE(Near(n.vRagDollTwist, axes[n.iRagDollAxis])) << n.szName;
    }
}

TEST_F(RunningRagDoll, TheKillingShotIsAppliedOnce) {
    // Straight through the torso from behind, level.
    IntersectResult shot;
    shot.m_vSegmentStart = kFeet + Vec3{0, 120, -200};
    shot.m_vSegmentEnd = kFeet + Vec3{0, 120, 200};
    Start(&shot);
    EXPECT_EQ(r->m_KillingShot.m_vSegmentEnd, shot.m_vSegmentEnd);
    r->ApplyShot();
    EXPECT_TRUE(r->m_bShotApplied);
    const double dip = 180 / std::sqrt(1 + 0.15 * 0.15);
    const double atTorso[3] = {0, -0.15 * dip, dip};
    auto momentum = [&](int part) {
        const double* p = r->Body(part)->m_State.P;
        return Vec3{float(p[0]), float(p[1]), float(p[2])};
    };
    // The torso stands in the line of the shot; the head is above it.
    EXPECT_TRUE(Near(momentum(RD::TORSO), {0, float(atTorso[1]), float(atTorso[2] + 1200)}, 1e-2f));
    EXPECT_TRUE(Near(momentum(RD::HEAD), {0, float(atTorso[1]), float(atTorso[2])}, 1e-2f));

    const Vec3 torsoOnce = momentum(RD::TORSO);
    r->ApplyShot();
    EXPECT_TRUE(Near(momentum(RD::TORSO), torsoOnce, 0));
}

}   // namespace
