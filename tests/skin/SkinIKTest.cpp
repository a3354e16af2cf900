// The rag-doll pose of a skinned instance: the twist axis and bind pole each
// steering child gets from the bind pose, and the inverse kinematics that
// turns the rag doll's targets back into bone matrices. A small hand-made
// skeleton with turned bones shows each rule; the sample soldier shows the
// whole skeleton of a real model.
#include "base/Geometry.h"
#include "skin/ESkinMesh.h"
#include "tests/skin/SkinTestSupport.h"
#include "tools/chargen/Soldier.h"

#include <cmath>
#include <string>
#include <vector>

using skintest::SkinTree;

namespace {

testing::AssertionResult NearVec(const Vec3& a, const Vec3& b, float eps) {
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Rotation rows within `turn`, the position row within `place`.
testing::AssertionResult NearPose(const Mat4& a, const Mat4& b, float turn, float place) {
    for (int r = 0; r < 3; ++r) {
        if (!NearVec(a.Row3(r), b.Row3(r), turn)) return NearVec(a.Row3(r), b.Row3(r), turn) << " in row " << r;
    }
    return NearVec(a.Row3(3), b.Row3(3), place) << " in the position";
}

// The skeleton, parents first, with the bind transforms of the model:
//   0 Scene                   the model's top frame
//   1   Bip01                 turned about y: the body faces a little aside
//   2     Bip01_Pelvis        on Bip01 (no offset)
//   3       Bip01_L_Thigh     turned to point down-left along its own x
//   4       Bip01_Spine       the middle of three children: it steers the pelvis
//   5       Bip01_R_Thigh     turned to point down-right along its own x
//   6         Bip01_L_Calf    (under L_Thigh)
//   7           (unnamed)     the calf's only child, a helper frame
//   8         Bip01_R_Calf    (under R_Thigh)
//   9         Bip01_Neck      (under Spine), tilted forward about x
//  10           Bip01_Head
//  11             Bip01_HeadNub  out to the front and right of the head
enum { SCENE, ROOT, PELVIS, L_THIGH, SPINE, R_THIGH, L_CALF, HELPER, R_CALF, NECK, HEAD, HEADNUB, NUM_NODES };

class Skeleton {
public:
    Skeleton() {
        const struct {
            const char* name;
            int parent;
            Mat4 local;
            int slot;
        } defs[NUM_NODES] = {
            {"Scene", -1, Mat4{}, -1},
            {"Bip01", SCENE, MatrixRotationY(0.4f) * MatrixTranslation(0, 90, 0), BONE_ROOT},
            {"Bip01_Pelvis", ROOT, Mat4{}, BONE_PELVIS},
            {"Bip01_L_Thigh", PELVIS, MatrixRotationZ(-1.75f) * MatrixTranslation(-10, -5, 0), BONE_L_THIGH},
            {"Bip01_Spine", PELVIS, MatrixTranslation(0, 8, 0), BONE_SPINE},
            {"Bip01_R_Thigh", PELVIS, MatrixRotationZ(-1.3f) * MatrixTranslation(10, -5, 0), BONE_R_THIGH},
            {"Bip01_L_Calf", L_THIGH, MatrixTranslation(40, 0, 0), BONE_L_CALF},
            {"", L_CALF, MatrixTranslation(35, 0, 0), -1},
            {"Bip01_R_Calf", R_THIGH, MatrixTranslation(40, 0, 0), BONE_R_CALF},
            {"Bip01_Neck", SPINE, MatrixRotationX(0.3f) * MatrixTranslation(0, 50, 0), BONE_NECK},
            {"Bip01_Head", NECK, MatrixTranslation(0, 10, 0), BONE_HEAD},
            {"Bip01_HeadNub", HEAD, MatrixTranslation(12, 0, 5), BONE_HEADNUB},
        };
        for (int i = 0; i < NUM_NODES; ++i) {
            frames[i].Name = defs[i].name;
            frames[i].TransformationMatrix = defs[i].local;
            frames[i].iFrameIdx = i;
            strSkinMeshNode& node = nodes[i];
            std::snprintf(node.szName, sizeof node.szName, "%s", defs[i].name);
            node.iIndex = i;
            node.iParent = defs[i].parent;
            node.pFrame = &frames[i];
            node.mLocal = defs[i].local;
            if (defs[i].slot >= 0) mesh.m_pBones[defs[i].slot] = &node;
            // Children in table order: the first one, then each next sibling.
            if (node.iParent < 0) continue;
            strSkinMeshNode& parent = nodes[node.iParent];
            if (parent.iFirstChild < 0) {
                parent.iFirstChild = i;
            } else {
                int32_t last = parent.iFirstChild;
                while (nodes[last].iNextSibling >= 0) last = nodes[last].iNextSibling;
                nodes[last].iNextSibling = i;
            }
            ++parent.iNumChildren;
        }
        mesh.m_pNodes = nodes;
        mesh.m_iNumNodes = NUM_NODES;
        mesh.UpdateNodeMatrices();
        for (int i = 0; i < NUM_NODES; ++i) bind[i] = nodes[i].mCombined;
    }
    ~Skeleton() {
        mesh.m_pNodes = nullptr;
        mesh.m_iNumNodes = 0;
    }
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    ESkinMesh mesh;
    ESkinMeshFrame frames[NUM_NODES];
    strSkinMeshNode nodes[NUM_NODES];
    Mat4 bind[NUM_NODES];
};

// Every target where the bind pose has the bone, and every twist pointing
// from the bone to its bind pole, as a rag doll lying in the bind pose would
// write them.
void TargetsAtBindPose(strSkinMeshNode* nodes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        strSkinMeshNode& node = nodes[i];
        const Vec3 at = node.mCombined.Row3(3);
        node.vIKTarget = at;
        node.vRagDollTwist =
            node.iParent >= 0 ? TransformPoint(node.vBindPole, nodes[node.iParent].mCombined) - at : Vec3{};
    }
}

// The same pose turned about a pivot: targets moved, twists turned.
void TurnTargets(strSkinMeshNode& node, const Vec3& pivot, const Mat4& turn) {
    node.vIKTarget = TransformPoint(node.vIKTarget - pivot, turn) + pivot;
    node.vRagDollTwist = TransformPoint(node.vRagDollTwist, turn);
}

TEST(SkinTwistAxes, TheSecondOfThreeChildrenSteersAndOnlyItGetsAnAxisAndAPole) {
    Skeleton s;
    s.mesh.SetupTwistAxes();
    // The middle child of the pelvis took the body axis most nearly across
    // its bone; its brothers keep what a fresh node has.
    EXPECT_EQ(s.nodes[SPINE].iRagDollAxis, 2);
    EXPECT_NE(s.nodes[SPINE].vBindPole, (Vec3{0, 1, 0}));
    for (int brother : {L_THIGH, R_THIGH}) {
        EXPECT_EQ(s.nodes[brother].iRagDollAxis, 0) << s.nodes[brother].szName;
        EXPECT_EQ(s.nodes[brother].vBindPole, (Vec3{0, 1, 0})) << s.nodes[brother].szName;
    }
}

TEST(SkinTwistAxes, EachSteeringChildTakesTheBodyAxisMostNearlyAcrossItsBoneAndAPoleTowardsIt) {
    Skeleton s;
    s.mesh.SetupTwistAxes();
    // The body frame of the bind pose: the thighs give the side, the neck
    // above the hips the up.
    const Vec3 side = s.bind[R_THIGH].Row3(3) - s.bind[L_THIGH].Row3(3);
    const Vec3 up = s.bind[NECK].Row3(3) - s.bind[ROOT].Row3(3);
    const Vec3 forward = Cross(side, up);
    const Vec3 axes[3] = {Normalize(forward), Normalize(up), Normalize(Cross(up, forward))};

    const struct {
        int node;
        int axis;
        const char* why;
    } cases[] = {
        {ROOT, 2, "straight up: forward and right tie, the later wins"},
        {SPINE, 2, "straight up from the pelvis"},
        {NECK, 2, "straight up"},
        {HEAD, 2, "tilted forward: right is the one across it"},
        {L_CALF, 0, "down and to the side: forward is across it"},
        {R_CALF, 0, "down and to the other side"},
        {HELPER, 0, "along the calf, named or not"},
        {HEADNUB, 1, "out to the side and front: up is across it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const strSkinMeshNode& child = s.nodes[c.node];
        const Mat4& parent = s.bind[child.iParent];
        EXPECT_EQ(child.iRagDollAxis, c.axis) << child.szName;
        // The pole lies on the circle about the bone through the child's bind
        // place, and from the child it points, to within the search's degree,
        // where that body axis leans off the bone.
        const Vec3 offset = s.frames[c.node].TransformationMatrix.Row3(3);
        EXPECT_NEAR(Dot(child.vBindPole - offset, offset), 0.0f, 1e-3f * LengthSq(offset)) << child.szName;
        EXPECT_NEAR(Length(child.vBindPole - offset), Length(PerpendicularVector(offset)), 1e-3f) << child.szName;
        const Vec3 bone = Normalize(s.bind[c.node].Row3(3) - parent.Row3(3));
        const Vec3 lean = Normalize(axes[c.axis] - bone * Dot(axes[c.axis], bone));
        const Vec3 pole = Normalize(TransformPoint(child.vBindPole, parent) - s.bind[c.node].Row3(3));
        EXPECT_GT(Dot(pole, lean), std::cos(0.6f * kPi / 180)) << child.szName;
    }
    // A child on its parent's place has no bone of its own: it keeps its
    // parent's axis and pole.
    EXPECT_EQ(s.nodes[PELVIS].iRagDollAxis, s.nodes[ROOT].iRagDollAxis);
    EXPECT_EQ(s.nodes[PELVIS].vBindPole, s.nodes[ROOT].vBindPole);
}

TEST(SkinTwistAxes, WithoutTheBonesOfTheBodyFrameNothingIsChosen) {
    for (int missing : {BONE_L_THIGH, BONE_R_THIGH, BONE_ROOT, BONE_NECK}) {
        Skeleton s;
        s.mesh.m_pBones[missing] = nullptr;
        s.mesh.SetupTwistAxes();
        for (const strSkinMeshNode& node : s.nodes) {
            EXPECT_EQ(node.iRagDollAxis, 0) << missing << " " << node.szName;
            EXPECT_EQ(node.vBindPole, (Vec3{0, 1, 0})) << missing << " " << node.szName;
        }
    }
}

TEST(SkinInverseKinematics, TargetsAtTheBindPoseGiveTheBindPoseBack) {
    Skeleton s;
    s.mesh.SetupTwistAxes();
    TargetsAtBindPose(s.nodes, NUM_NODES);
    s.mesh.InverseKinematics();
    for (int i = 0; i < NUM_NODES; ++i) {
        EXPECT_TRUE(NearPose(s.nodes[i].mCombined, s.bind[i], 2e-3f, 2e-2f)) << s.nodes[i].szName;
        EXPECT_TRUE(NearPose(s.nodes[i].mLocal, s.frames[i].TransformationMatrix, 2e-3f, 2e-2f)) << s.nodes[i].szName;
    }
}

TEST(SkinInverseKinematics, TheSampleSoldierInItsBindPoseStaysInIt) {
    SkinTree tree;
    ASSERT_TRUE(chargen::WriteSoldier(tree.Root()));
    ESkinMesh soldier;
    soldier.Create(chargen::kSoldierModel);
    ASSERT_TRUE(soldier.m_bCreated) << tree.ConsoleText();
    // Creation chose the twist axes: a forearm held out sideways in the
    // T-pose rolls about the body's up, its pole straight above the elbow.
    strSkinMeshNode* forearm = nullptr;
    ASSERT_TRUE(soldier.FindNode("Bip01_L_Forearm", &forearm));
    EXPECT_EQ(forearm->iRagDollAxis, 1);
    const Vec3 pole = TransformPoint(forearm->vBindPole, soldier.m_pNodes[forearm->iParent].mCombined);
    EXPECT_GT(Dot(Normalize(pole - forearm->mCombined.Row3(3)), Vec3{0, 1, 0}), 0.9999f);

    std::vector<Mat4> bind;
    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) bind.push_back(soldier.m_pNodes[i].mCombined);
    TargetsAtBindPose(soldier.m_pNodes, soldier.m_iNumNodes);
    soldier.InverseKinematics();
    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i)
        EXPECT_TRUE(NearPose(soldier.m_pNodes[i].mCombined, bind[i], 2e-3f, 5e-2f)) << soldier.m_pNodes[i].szName;
    EXPECT_FALSE(tree.ConsoleSaid("ERROR in InverseKinematics()"));
}

TEST(SkinInverseKinematics, ALimbWhoseTargetsTurnAboutTheHipTurnsWholeWithItsTwist) {
    Skeleton s;
    s.mesh.SetupTwistAxes();
    TargetsAtBindPose(s.nodes, NUM_NODES);
    // The left leg swung forward and rolled: a turn about a slanted axis
    // through the hip. The thigh must swing its calf onto the target and roll
    // so that the calf's pole follows its twist.
    const Vec3 hip = s.bind[L_THIGH].Row3(3);
    const Mat4 turn = MatrixRotationAxis({0.3f, 0.5f, 0.8f}, 1.1f);
    for (int node : {L_THIGH, L_CALF, HELPER}) TurnTargets(s.nodes[node], hip, turn);
    s.mesh.InverseKinematics();

    const Mat4 aboutHip = MatrixTranslation(-hip) * turn * MatrixTranslation(hip);
    for (int node : {L_THIGH, L_CALF, HELPER})
        EXPECT_TRUE(NearPose(s.nodes[node].mCombined, s.bind[node] * aboutHip, 2e-3f, 5e-2f)) << s.nodes[node].szName;
    for (int node : {ROOT, PELVIS, SPINE, R_THIGH, R_CALF, NECK, HEAD, HEADNUB})
        EXPECT_TRUE(NearPose(s.nodes[node].mCombined, s.bind[node], 2e-3f, 2e-2f)) << s.nodes[node].szName;
}

TEST(SkinInverseKinematics, OnlyTheMiddleOfThreeChildrenTurnsTheirParent) {
    // Each child's target in turn moved forwards: the pelvis bends towards
    // the spine's, and the thighs' move only themselves.
    for (int moved : {L_THIGH, SPINE, R_THIGH}) {
        Skeleton s;
        s.mesh.SetupTwistAxes();
        TargetsAtBindPose(s.nodes, NUM_NODES);
        const Vec3 pelvis = s.bind[PELVIS].Row3(3);
        const Vec3 from = s.nodes[moved].vIKTarget - pelvis;
        s.nodes[moved].vIKTarget = pelvis + Normalize(from + Vec3{0, 0, 1} * Length(from)) * Length(from);
        s.mesh.InverseKinematics();
        const bool steers = moved == SPINE;
        EXPECT_EQ(bool(NearPose(s.nodes[PELVIS].mCombined, s.bind[PELVIS], 2e-3f, 2e-2f)), !steers)
            << s.nodes[moved].szName;
        EXPECT_TRUE(NearVec(s.nodes[SPINE].mCombined.Row3(3), s.nodes[SPINE].vIKTarget, 2e-2f))
            << s.nodes[moved].szName;
    }
}

TEST(SkinInverseKinematics, TheRootStandsOnItsTargetUnturnedAndAKeptBoneKeepsItsBindTransform) {
    Skeleton s;
    s.mesh.SetupTwistAxes();
    TargetsAtBindPose(s.nodes, NUM_NODES);
    // The whole body moved: the root takes its target as its place and no turn.
    const Vec3 moved{3, -4, 5};
    for (strSkinMeshNode& node : s.nodes) node.vIKTarget += moved;
    s.nodes[NECK].bKeepBindPose = 1;
    // The head's target pulled far off: a kept neck does not bend towards it.
    s.nodes[HEAD].vIKTarget += Vec3{30, 0, 0};
    s.mesh.InverseKinematics();
    EXPECT_EQ(s.nodes[SCENE].mCombined, MatrixTranslation(moved));
    EXPECT_EQ(s.nodes[NECK].mLocal, s.frames[NECK].TransformationMatrix);
    EXPECT_TRUE(NearPose(s.nodes[NECK].mCombined, s.bind[NECK] * MatrixTranslation(moved), 2e-3f, 5e-2f));
}

TEST(SkinInverseKinematics, ALeafKeepsItsBindTurnAndReachesItsTargetsDistance) {
    const struct {
        Vec3 bindOffset;
        float distance;   // of the target from the head
        Vec3 expected;    // the leaf's local translation
    } cases[] = {
        {{12, 0, 5}, 26, {24, 0, 10}},   // twice as far: twice the offset
        {{12, 0, 5}, 6.5f, {6, 0, 2.5f}},
        {{0, 0, 0}, 5, {5, 0, 0}},       // no offset to stretch: along x
    };
    for (const auto& c : cases) {
        Skeleton s;
        const Mat4 bind = MatrixRotationX(0.7f) * MatrixTranslation(c.bindOffset);
        s.frames[HEADNUB].TransformationMatrix = bind;
        s.mesh.SetupTwistAxes();
        TargetsAtBindPose(s.nodes, NUM_NODES);
        s.nodes[HEADNUB].vIKTarget = s.bind[HEAD].Row3(3) + Vec3{0, c.distance, 0};
        s.mesh.InverseKinematics();
        Mat4 expected = bind;
        expected.SetRow(3, c.expected, 1);
        EXPECT_TRUE(NearPose(s.nodes[HEADNUB].mLocal, expected, 1e-5f, 1e-4f)) << c.distance;
    }
}

TEST(SkinInverseKinematics, AnUnnamedOnlyChildLeavesItsParentALeaf) {
    // The helper frame's target moved across the calf: a calf that counts it
    // as a bone bends to put it there; one that does not keeps its bind turn.
    for (const char* name : {"", "Bip01_L_Foot"}) {
        SCOPED_TRACE(name);
        Skeleton s;
        std::snprintf(s.nodes[HELPER].szName, sizeof s.nodes[HELPER].szName, "%s", name);
        s.mesh.SetupTwistAxes();
        TargetsAtBindPose(s.nodes, NUM_NODES);
        const Vec3 knee = s.bind[L_CALF].Row3(3);
        const Vec3 across = Normalize(Cross(s.bind[HELPER].Row3(3) - knee, Vec3{0, 0, 1})) * 35.0f;
        s.nodes[HELPER].vIKTarget = knee + across;
        s.mesh.InverseKinematics();
        const bool leaf = name[0] == 0;
        EXPECT_EQ(bool(NearPose(s.nodes[L_CALF].mCombined, s.bind[L_CALF], 2e-3f, 2e-2f)), leaf);
        EXPECT_EQ(bool(NearVec(s.nodes[HELPER].mCombined.Row3(3), knee + across, 5e-2f)), !leaf);
        // Either way the helper itself is a leaf stretched to its target's distance.
        EXPECT_NEAR(Length(s.nodes[HELPER].mCombined.Row3(3) - knee), 35.0f, 1e-3f);
    }
}

TEST(SkinInverseKinematics, AChildTargetStraightBehindSwingsHalfATurnAboutAPerpendicular) {
    Skeleton s;
    s.mesh.SetupTwistAxes();
    TargetsAtBindPose(s.nodes, NUM_NODES);
    // The head's target mirrored through the neck: the bone has to point
    // exactly the other way, and their cross product vanishes.
    const Vec3 neck = s.bind[NECK].Row3(3);
    s.nodes[HEAD].vIKTarget = neck - (s.bind[HEAD].Row3(3) - neck);
    s.nodes[HEAD].vRagDollTwist = {};
    s.mesh.InverseKinematics();

    EXPECT_TRUE(NearVec(s.nodes[HEAD].mCombined.Row3(3), s.nodes[HEAD].vIKTarget, 1e-3f));
    // The swing alone (no twist was asked): half a turn about the
    // perpendicular of the bone's direction.
    Mat4 unbind;
    ASSERT_TRUE(MatrixInverse(s.frames[NECK].TransformationMatrix, &unbind));
    const Mat4 swing = s.nodes[NECK].mLocal * unbind;
    auto turned = [&](const Vec3& v) { return TransformPoint(v, swing) - swing.Row3(3); };
    const Vec3 bone = Normalize(s.frames[HEAD].TransformationMatrix.Row3(3));
    const Vec3 axis = Normalize(PerpendicularVector(bone));
    EXPECT_TRUE(NearVec(turned(axis), axis, 1e-4f));
    EXPECT_TRUE(NearVec(turned(bone), -bone, 1e-4f));
}

TEST(SkinInverseKinematics, ANodeWithoutAFrameIsNamedAndLeftAtIdentityWhileTheRestIsPlaced) {
    SkinTree tree;
    Skeleton s;
    s.mesh.SetupTwistAxes();
    TargetsAtBindPose(s.nodes, NUM_NODES);
    s.nodes[NECK].pFrame = nullptr;
    s.mesh.InverseKinematics();
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in InverseKinematics(): pMirrorFrame is NULL!"));
    EXPECT_EQ(s.nodes[NECK].mLocal, Mat4{});
    EXPECT_EQ(s.nodes[NECK].mCombined, Mat4{});
    // The head hangs from an identity parent.
    EXPECT_TRUE(NearVec(s.nodes[HEAD].mCombined.Row3(3), s.frames[HEAD].TransformationMatrix.Row3(3) *
                                                              (Length(s.bind[HEAD].Row3(3)) /
                                                               Length(s.frames[HEAD].TransformationMatrix.Row3(3))),
                        1e-2f));
    for (int node : {L_THIGH, L_CALF, R_CALF, SPINE})
        EXPECT_TRUE(NearPose(s.nodes[node].mCombined, s.bind[node], 2e-3f, 2e-2f)) << s.nodes[node].szName;
}

} // namespace
