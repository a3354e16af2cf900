// Writing the bones back from the particles: each bone's target, its twist
// direction and the keep-bind-pose flags of the extremities, on the sample
// soldier.
#include "tests/skin/RagDollFitSupport.h"
#include "tests/skin/RagDollTestSupport.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

using ragdollfit::ExpectNear;
using ragdollfit::SoldierRagDoll;

// The joints' targets are the centres of the rings the fit laid round them,
// so a write-back straight after a fit puts them on the bones, in any pose.
TEST_F(SoldierRagDoll, AfterAFitTheLimbJointsTargetTheirBones) {
    Pose(MatrixRotationY(-0.4f) * MatrixTranslation(20, 0, 60),
         {{"Bip01_L_Calf", MatrixRotationX(1.0f)},
          {"Bip01_R_Thigh", MatrixRotationX(-0.6f)},
          {"Bip01_L_Forearm", MatrixRotationY(0.9f)},
          {"Bip01_R_UpperArm", MatrixRotationZ(1.2f)}});
    Rag().FitToSkeleton();
    Rag().UpdateBones();
    for (const char* bone : {"Bip01_L_Calf", "Bip01_L_Foot", "Bip01_R_Calf", "Bip01_R_Foot", "Bip01_L_Forearm",
                             "Bip01_L_Hand", "Bip01_R_Forearm", "Bip01_R_Hand"}) {
        SCOPED_TRACE(bone);
        ExpectNear(Node(bone).vRagDollTarget, Bone(bone), 1e-3f);
    }
}

// The chest particles carry the neck, the clavicles, the upper arms and the
// spine; the thighs hang from the pelvis particles alone.
TEST_F(SoldierRagDoll, MovingTheChestSidewaysMovesTheUpperBodyButNotTheThighs) {
    Rag().FitToSkeleton();
    Rag().UpdateBones();
    const struct {
        const char* bone;
        float share;   // of the chest's move
    } cases[] = {
        {"Bip01_Neck", 1},         {"Bip01_L_Clavicle", 1},  {"Bip01_R_Clavicle", 1}, {"Bip01_L_UpperArm", 1},
        {"Bip01_R_UpperArm", 1},   {"Bip01", 0.09f},         {"Bip01_Pelvis", 0.15f}, {"Bip01_Spine", 0.25f},
        {"Bip01_Spine1", 0.53f},   {"Bip01_L_Thigh", 0},     {"Bip01_R_Thigh", 0},    {"Bip01_L_Calf", 0},
        {"Bip01_R_Foot", 0},
    };
    std::vector<Vec3> before;
    for (const auto& c : cases) before.push_back(Node(c.bone).vRagDollTarget);
    for (const char* side : {"L", "P"})
        for (int i = 1; i <= 4; ++i) P((std::string(side) + "_tulow" + std::to_string(i)).c_str()).x += 6;
    Rag().UpdateBones();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].bone);
        ExpectNear(Node(cases[i].bone).vRagDollTarget - before[i], Vec3{6 * cases[i].share, 0, 0}, 1e-3f);
    }
}

// Particles set by hand: the chest's sides centred on (-10, 50, 7) and
// (10, 50, 7), their lower edge at height 40 and upper at 60; the pelvis's
// halves centred on (-5, 0, 0) and (5, 2, 0). So the pelvis centre is (0, 1, 0),
// the spine U = (0, 49, 7), the shoulders' vector (20, 0, 0), the hips'
// (10, 2, 0), the neck point (0, 40 + 0.66 * 20, 7) and the crown (0, 70, 1.5).
class HandPlaced : public SoldierRagDoll {
protected:
    void SetUp() override {
        SoldierRagDoll::SetUp();
        for (const char* side : {"L", "P"}) {
            const float x = side[0] == 'L' ? -10.0f : 10.0f;
            for (int i = 1; i <= 4; ++i)
                P((std::string(side) + "_tulow" + std::to_string(i)).c_str()) = {x, i == 1 || i == 4 ? 40.0f : 60.0f, 7};
        }
        P("miednica5") = P("miednica6") = {0, 0, 0};
        P("L_miednica2") = P("L_miednica3") = {-10, 0, 0};
        P("P_miednica1") = P("P_miednica4") = {10, 4, 0};
        P("glowa4") = {0, 60, -5};
        P("glowa5") = {3, 70, 8};
        P("glowa6") = {-3, 70, 8};
        P("glowa7") = {-3, 70, -5};
        P("glowa8") = {3, 70, -5};
    }
};

// The trunk's bones on the line from the pelvis centre along the spine, the
// neck at two thirds up the chest, the head a fifth of the way on to the
// crown, the clavicles at 42 and 58 % from the left chest half to the right.
TEST_F(HandPlaced, TheTrunkBonesLieAlongTheSpineAndTheClaviclesBetweenTheChestHalves) {
    Rag().UpdateBones();
    const struct {
        const char* bone;
        Vec3 target;
    } cases[] = {
        {"zolnierz", {0, 1.49f, 0.07f}},       {"Bip01", {0, 5.41f, 0.63f}},
        {"Bip01_Pelvis", {0, 8.35f, 1.05f}},   {"Bip01_Spine", {0, 13.25f, 1.75f}},
        {"Bip01_Spine1", {0, 26.97f, 3.71f}},  {"Bip01_Neck", {0, 53.2f, 7}},
        {"Bip01_Head", {0, 56.728f, 5.845f}},  {"Bip01_HeadNub", {0, 70, 1.5f}},
        {"Bip01_L_Clavicle", {-1.6f, 50, 7}},  {"Bip01_R_Clavicle", {1.6f, 50, 7}},
        {"Bip01_L_UpperArm", {-10, 50, 7}},    {"Bip01_R_UpperArm", {10, 50, 7}},
        {"Bip01_L_Thigh", {-5, 0, 0}},         {"Bip01_R_Thigh", {5, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bone);
        ExpectNear(Node(c.bone).vRagDollTarget, c.target, 1e-4f);
    }
}

// A bone the model lacks is skipped; the head's tip is placed only with the
// head, and otherwise follows the body centre, the mean of the four halves.
TEST_F(HandPlaced, WithoutTheHeadItsTipFollowsTheBodyCentre) {
    strSkinMeshNode* const head = soldier.m_pBones[BONE_HEAD];
    soldier.m_pBones[BONE_HEAD] = nullptr;
    Node("Bip01_Head").vRagDollTarget = {7, 7, 7};
    Rag().UpdateBones();
    soldier.m_pBones[BONE_HEAD] = head;
    ExpectNear(Node("Bip01_HeadNub").vRagDollTarget, Vec3{0, 25.5f, 3.5f}, 1e-4f);
    ExpectNear(Node("Bip01_Head").vRagDollTarget, Vec3{0, 25.5f, 3.5f}, 1e-4f);
    ExpectNear(Node("Bip01_Neck").vRagDollTarget, Vec3{0, 53.2f, 7}, 1e-4f);
}

TEST_F(HandPlaced, EachNodeTakesItsTwistFromItsFrameByItsAxis) {
    const Vec3 up = Normalize(Vec3{0, 49, 7});
    const struct {
        const char* bone;
        int axis;
        Vec3 twist;
    } cases[] = {
        {"zolnierz", 1, up},   // the table's first node
        {"Bip01_Spine", 1, up},
        {"Bip01_Spine1", 0, Normalize(Vec3{0, -140, 980})},   // (20, 0, 0) x U
        {"Bip01_Neck", 2, {1, 0, 0}},                         // U x ((20, 0, 0) x U)
        {"Bip01_L_Clavicle", 2, {1, 0, 0}},
        {"Bip01_L_Forearm", 2, {1, 0, 0}},                    // arms from the chest
        {"Bip01_L_Thigh", 1, up},
        {"Bip01_L_Thigh", 2, Normalize(Vec3{10, 2, 0})},      // the hips, not squared to the spine
        {"Bip01_R_Foot", 0, Normalize(Vec3{14, -70, 490})},   // (10, 2, 0) x U
        {"Bip01_Head", 1, {3, 10, 0}},                        // glowa8 - glowa4, as it is
        {"Bip01_HeadNub", 0, {0, 0, 13}},                     // glowa5 - glowa8
        {"Bip01_Head", 2, {6, 0, 0}},                         // glowa8 - glowa7
        {"Bip01_Pelvis", 3, {7, 7, 7}},                       // no such axis: left alone
        {"Bip01_L_Finger1", 1, {7, 7, 7}},                    // not placed at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bone) + " axis " + std::to_string(c.axis));
        Node(c.bone).iRagDollAxis = c.axis;
        Node(c.bone).vRagDollTwist = {7, 7, 7};
        Rag().UpdateBones();
        ExpectNear(Node(c.bone).vRagDollTwist, c.twist, 1e-5f);
    }
}

bool Below(const ESkinMesh& mesh, int node, int ancestor) {
    for (; node >= 0; node = mesh.m_pNodes[node].iParent)
        if (node == ancestor) return true;
    return false;
}

// Hands, feet and the head's tip keep their bind pose with everything below
// them; every call starts the flags afresh.
TEST_F(SoldierRagDoll, TheExtremitiesAndWhatHangsFromThemKeepTheirBindPose) {
    Rag().FitToSkeleton();
    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) soldier.m_pNodes[i].bKeepBindPose = 1;
    Rag().UpdateBones();
    int flagged = 0;
    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) {
        const strSkinMeshNode& n = soldier.m_pNodes[i];
        bool extremity = false;
        for (const char* bone : {"Bip01_L_Hand", "Bip01_R_Hand", "Bip01_HeadNub", "Bip01_L_Foot", "Bip01_R_Foot"})
            extremity = extremity || Below(soldier, int(i), Node(bone).iIndex);
        EXPECT_EQ(n.bKeepBindPose, extremity ? 1 : 0) << n.szName;
        flagged += n.bKeepBindPose;
    }
    // Each hand with its three fingers of four bones, each foot with its toe
    // and its tip, the head's tip.
    EXPECT_EQ(flagged, 2 * 13 + 2 * 3 + 1);
}

// The flag goes on the node, all that hangs from it, and the siblings after
// it with theirs; earlier siblings and the parent keep theirs.
TEST_F(SoldierRagDoll, KeepingTheBindPoseReachesLaterSiblingsButNotEarlierOnes) {
    Rag().SetKeepBindPose(Node("Bip01_L_Finger1").iIndex);
    for (const char* bone : {"Bip01_L_Finger1", "Bip01_L_Finger12", "Bip01_L_Finger1Nub", "Bip01_L_Finger2",
                             "Bip01_L_Finger21", "Bip01_L_Finger2Nub"})
        EXPECT_EQ(Node(bone).bKeepBindPose, 1) << bone;
    for (const char* bone : {"Bip01_L_Hand", "Bip01_L_Finger0", "Bip01_L_Finger01", "Bip01_L_Finger0Nub",
                             "Bip01_R_Finger1", "Bip01_L_Forearm"})
        EXPECT_EQ(Node(bone).bKeepBindPose, 0) << bone;

    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) soldier.m_pNodes[i].bKeepBindPose = 0;
    Rag().SetKeepBindPose(int(soldier.m_iNumNodes));
    Rag().SetKeepBindPose(-1);
    ECharacterRagDoll alone;
    alone.SetKeepBindPose(0);
    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) EXPECT_EQ(soldier.m_pNodes[i].bKeepBindPose, 0);
}

// A bone the write-back does not place follows the body centre, the mean of
// the chest and pelvis halves: (0, (2 * 142 + 2 * 88.8704) / 4, 0) after the
// fit of the bind pose, the outer pelvis particles standing 1.7408 above the
// hips.
TEST_F(SoldierRagDoll, BonesNotPlacedFollowTheBodyCentre) {
    Rag().FitToSkeleton();
    Rag().UpdateBones();
    for (const char* bone : {"Bip01_L_Finger1", "Bip01_R_Finger0Nub", "Bip01_L_Toe0", "manierka"}) {
        SCOPED_TRACE(bone);
        ExpectNear(Node(bone).vRagDollTarget, Vec3{0, 115.4352f, 0}, 1e-3f);
    }
}

// The limb frames from targets set by hand: arms out sideways with the
// forearms bent forward, the left knee bent so the shin points back.
TEST_F(SoldierRagDoll, TheLimbFramesFollowTheTargets) {
    const struct {
        const char* bone;
        Vec3 target;
    } targets[] = {
        {"Bip01_L_UpperArm", {-18, 142, 0}}, {"Bip01_R_UpperArm", {18, 142, 0}}, {"Bip01_Spine", {0, 103, 0}},
        {"Bip01_L_Forearm", {-46, 142, 0}},  {"Bip01_L_Hand", {-46, 142, 26}},   {"Bip01_R_Forearm", {46, 142, 0}},
        {"Bip01_R_Hand", {46, 142, 26}},     {"Bip01_Neck", {0, 145, 0}},        {"Bip01_L_Thigh", {-10, 88, 0}},
        {"Bip01_R_Thigh", {10, 88, 0}},      {"Bip01_L_Calf", {-10, 48, 0}},     {"Bip01_L_Foot", {-10, 48, -40}},
        {"Bip01_R_Calf", {10, 48, 0}},       {"Bip01_R_Foot", {10, 8, 0}},
    };
    for (const auto& t : targets) Node(t.bone).vRagDollTarget = t.target;

    Vec3 left[6], right[6], leftCalf[3], rightCalf[3];
    Rag().GetLeftArmFrames(left);
    Rag().GetRightArmFrames(right);
    Rag().GetLeftCalfFrame(leftCalf);
    Rag().GetRightCalfFrame(rightCalf);
    // Upper arms along their rest directions: the body's right, up, forward.
    const Vec3 armRest[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Forearms turned a right angle forward: the left about +y, the right about -y.
    const Vec3 leftFore[3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    const Vec3 rightFore[3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    // The left shin turned back about +x; the right leg hangs straight.
    const Vec3 leftShin[3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ExpectNear(left[k], armRest[k], 1e-5f);
        ExpectNear(right[k], armRest[k], 1e-5f);
        ExpectNear(left[3 + k], leftFore[k], 1e-5f);
        ExpectNear(right[3 + k], rightFore[k], 1e-5f);
        ExpectNear(leftCalf[k], leftShin[k], 1e-5f);
        ExpectNear(rightCalf[k], armRest[k], 1e-5f);
    }
}

} // namespace
