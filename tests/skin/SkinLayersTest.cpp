// The skinned instance's animation layers on a hand-built skeleton: starts by
// name, blending, sampling, speeds, the finished queries, world matrices and
// the bone palettes handed to the shared model.
#include "base/GameSettings.h"
#include "tests/skin/SkinLayersSupport.h"
#include "tests/skin/SkinTestSupport.h"

#include <gtest/gtest.h>

using namespace skinlayers;
using skintest::SkinTree;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const Mat4& a, const Mat4& b, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
}

// The angle between two orientations, radians.
float AngleBetween(const Quat& a, const Quat& b) {
    return 2 * std::acos(std::min(1.0f, std::fabs(Dot(QuaternionNormalize(a), QuaternionNormalize(b)))));
}

class SkinLayers : public ::testing::Test {
protected:
    SkinTree tree;
    std::vector<std::unique_ptr<strSkinAnimation>> anims = MakeRigAnimations();
    Rig rig{anims};
    ESkinMesh& mesh = rig.mesh;
};

} // namespace

TEST_F(SkinLayers, StartsFindTheAnimationByNameInAnyCaseAndIgnoreUnknownNames) {
    EXPECT_EQ(mesh.FindAnimationIndex("WaVe"), 2);
    EXPECT_EQ(mesh.FindAnimationIndex("run"), -1);
    EXPECT_EQ(mesh.FindAnimationIndex(nullptr), -1);
    EXPECT_TRUE(mesh.HasAnimation("LEAN"));
    EXPECT_FALSE(mesh.HasAnimation("run"));
    EXPECT_FALSE(mesh.HasAnimation(nullptr));

    mesh.PlayAnimationNow("Walk", true);
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PLAYING);
    EXPECT_EQ(mesh.m_Layers[0].iAnimation, 1u);
    rig.Frame(0.25f);
    // A name the model lacks, or none, leaves the playing animation alone.
    for (const char* name : {"run", static_cast<const char*>(nullptr)}) {
        mesh.SetAnimation(name, false, 0.5);
        mesh.PlayAnimationNow(name, false);
        mesh.SetAnimationPose(name, 0.5);
        mesh.SetUpperBodyAnimation(name, false, 0.5);
        mesh.SetFaceAnimationNow(name, false);
    }
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PLAYING);
    EXPECT_EQ(mesh.m_iLayerMode[1], LAYER_SWITCHED_OFF);
    EXPECT_EQ(mesh.m_Layers[0].iAnimation, 1u);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.25);
    EXPECT_EQ(mesh.m_Layers[0].bLoop, 1);

    // Pausing holds layer 0 where it is; resuming plays on.
    mesh.PauseAnimation();
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PAUSED);
    const Mat4 paused = rig.nodes[ROOT].mLocal;
    rig.Frames(3, 0.25f);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.25);
    EXPECT_EQ(rig.nodes[ROOT].mLocal, paused);
    mesh.ResumeAnimation();
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PLAYING);
    rig.Frame(0.25f);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.5);
    // Neither touches a layer in another mode.
    mesh.SetAnimationPose("walk", 0.5);
    mesh.ResumeAnimation();
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_HELD);
    mesh.PauseAnimation();
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_HELD);
}

TEST_F(SkinLayers, BlendOfZeroSamplesFromTimeZeroInTheSameUpdate) {
    mesh.SetAnimation("walk", true, 0);
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_BLENDING);
    EXPECT_EQ(mesh.m_Layers[0].dBlendRemaining, 0.0);

    rig.Frame(0.125f);
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PLAYING);
    EXPECT_EQ(mesh.m_Layers[0].dBlendRemaining, 0.0);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.125);
    ExpectNear(rig.WorldPosition(ROOT), {1.25f, 90, 0});
}

TEST_F(SkinLayers, ABlendMovesFromTheCurrentPoseToTheFirstFrameThenPlaysFromItsStart) {
    mesh.PlayAnimationNow("stand", true);
    rig.Frame(0.125f);
    ExpectNear(rig.nodes[SPINE].vCurS, {0.5f, 0.5f, 0.5f});

    mesh.SetAnimation("walk", true, 0.5);
    // The first frame of the new animation is sampled at once as the goal.
    ExpectNear(rig.nodes[SPINE].vBlendFromS, {0.5f, 0.5f, 0.5f});
    ExpectNear(rig.nodes[SPINE].vBlendToS, {1, 1, 1});
    ExpectNear(rig.nodes[ROOT].vBlendToT, {0, 90, 0});
    for (int frame = 1; frame <= 4; ++frame) {
        rig.Frame(0.125f);
        const float t = frame * 0.25f;
        EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_BLENDING) << frame;
        EXPECT_EQ(mesh.m_Layers[0].dTime, 0.0) << frame;
        ExpectNear(rig.nodes[SPINE].vCurS, Vec3{1, 1, 1} * (0.5f + 0.5f * t));
        ExpectNear(rig.WorldPosition(ARM), {0, 100 + 5 * (0.5f + 0.5f * t), 0});
    }
    // The update whose remaining time falls below zero plays from the start.
    rig.Frame(0.125f);
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PLAYING);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.125);
    ExpectNear(rig.WorldPosition(ROOT), {1.25f, 90, 0});
}

TEST_F(SkinLayers, NotFinishedWhileBlendingEvenWhenTheAnimationIsShorterThanTheBlend) {
    mesh.SetAnimation("chew", false, 1.0);   // a quarter of a second long
    for (int frame = 1; frame <= 8; ++frame) {
        rig.Frame(0.125f);
        EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_BLENDING);
        EXPECT_FALSE(mesh.IsAnimationFinished()) << frame;
    }
    rig.Frames(2, 0.125f);   // the blend ends, then the time reaches the end
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.25);
    EXPECT_FALSE(mesh.IsAnimationFinished());
    rig.Frame(0.125f);
    EXPECT_TRUE(mesh.IsAnimationFinished());
    // It stays on its last frame, still playing.
    rig.Frames(4, 0.125f);
    EXPECT_TRUE(mesh.IsAnimationFinished());
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PLAYING);
    ExpectNear(rig.nodes[JAW].vCurT, {0, 1, 2});
}

TEST_F(SkinLayers, ALoopingAnimationNeverFinishes) {
    mesh.PlayAnimationNow("chew", true);
    for (int frame = 0; frame < 40; ++frame) {
        rig.Frame(0.125f);
        EXPECT_FALSE(mesh.IsAnimationFinished()) << frame;
    }
    EXPECT_EQ(mesh.m_Layers[0].dTime, 5.0);
    // The pose wraps: a time of 5 is the animation's start.
    ExpectNear(rig.nodes[JAW].vCurT, {0, 2, 1});
}

TEST_F(SkinLayers, TheFinishedQueriesFollowEachLayersMode) {
    struct Case {
        int32_t mode;
        uint8_t finishedFlag;
        bool finished;
    } cases[] = {
        {LAYER_OFF, 0, true},           {LAYER_PLAYING, 0, false},       {LAYER_PLAYING, 1, true},
        {LAYER_PAUSED, 0, false},       {LAYER_PAUSED, 1, true},         {LAYER_HELD, 1, false},
        {LAYER_BLENDING, 1, false},     {LAYER_SWITCHED_OFF, 0, true},   {LAYER_RIGID_RAGDOLL, 0, true},
        {LAYER_PARTICLE_RAGDOLL, 0, true},
    };
    using Query = bool (ESkinMesh::*)() const;
    const Query queries[4] = {&ESkinMesh::IsAnimationFinished, &ESkinMesh::IsUpperBodyAnimationFinished,
                              &ESkinMesh::IsLowerBodyAnimationFinished, &ESkinMesh::IsFaceAnimationFinished};
    for (const Case& c : cases) {
        for (int layer = 0; layer < 4; ++layer) {
            for (int32_t& mode : mesh.m_iLayerMode) mode = LAYER_PLAYING;
            for (strAnimationLayer& l : mesh.m_Layers) l.bFinished = uint8_t(1 - c.finishedFlag);
            mesh.m_iLayerMode[layer] = c.mode;
            mesh.m_Layers[layer].bFinished = c.finishedFlag;
            EXPECT_EQ((mesh.*queries[layer])(), c.finished) << "mode " << c.mode << " layer " << layer;
        }
    }
}

TEST_F(SkinLayers, TheLaterLayersOverwriteTheirNodesAndAWholeBodyStartSwitchesThemOff) {
    mesh.PlayAnimationNow("walk", true);
    mesh.SetUpperBodyAnimation("wave", true, 0);
    mesh.SetLowerBodyAnimation("chew", true, 0);
    mesh.SetFaceAnimation("chew", true, 0);
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PLAYING);   // a partial start leaves the others alone
    rig.Frame(0.125f);
    for (int layer = 1; layer < 4; ++layer) EXPECT_EQ(mesh.m_iLayerMode[layer], LAYER_PLAYING);
    // Each node follows the last layer that owns it.
    ExpectNear(rig.nodes[ROOT].vCurT, {1.25f, 90, 0});                            // walk
    EXPECT_NEAR(AngleBetween(rig.nodes[ARM].qCurR, TurnY(kPi / 8)), 0, 1e-3f);   // wave at a quarter
    ExpectNear(rig.nodes[LEG].vCurT, {0, -40, 4});                               // chew at a half
    ExpectNear(rig.nodes[JAW].vCurT, {0, 1.5f, 1.5f});                           // chew at a half

    mesh.SetAnimation("walk", true, 0);
    for (int layer = 1; layer < 4; ++layer) EXPECT_EQ(mesh.m_iLayerMode[layer], LAYER_SWITCHED_OFF);
    rig.Frame(0.125f);
    // The whole body follows layer 0 again.
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.125);
    EXPECT_NEAR(AngleBetween(rig.nodes[ARM].qCurR, QuaternionSlerp(Quat{}, TurnY(kPi / 2), 0.125f)), 0, 1e-3f);
    ExpectNear(rig.nodes[LEG].vCurT, {0, -40, 0.5f});
    ExpectNear(rig.nodes[JAW].vCurT, {0, 2, 1});
    // A partial layer stays off until its own next start.
    mesh.SetUpperBodyAnimationNow("wave", false);
    EXPECT_EQ(mesh.m_iLayerMode[1], LAYER_PLAYING);
    EXPECT_EQ(mesh.m_iLayerMode[2], LAYER_SWITCHED_OFF);
    EXPECT_EQ(mesh.m_iLayerMode[3], LAYER_SWITCHED_OFF);
}

TEST_F(SkinLayers, SkinMeshSpeedZeroFreezesAnimationsAndBlends) {
    mesh.PlayAnimationNow("walk", true);
    rig.Frame(0.125f);
    mesh.SetUpperBodyAnimation("wave", true, 0.5);
    rig.Frame(0.125f);
    ASSERT_EQ(mesh.m_Layers[1].dBlendRemaining, 0.375);

    GameSettings.SkinMeshSpeed = 0;
    Mat4 before[NUM_NODES];
    for (int i = 0; i < NUM_NODES; ++i) before[i] = rig.nodes[i].mCombined;
    rig.Frames(5, 0.125f);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.25);
    EXPECT_EQ(mesh.m_Layers[1].dBlendRemaining, 0.375);
    EXPECT_EQ(mesh.m_iLayerMode[1], LAYER_BLENDING);
    for (int i = 0; i < NUM_NODES; ++i) EXPECT_EQ(rig.nodes[i].mCombined, before[i]) << rig.nodes[i].szName;

    // The console's speed scales the frame time of blends and animations alike.
    GameSettings.SkinMeshSpeed = 2;
    rig.Frame(0.125f);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.5);
    EXPECT_EQ(mesh.m_Layers[1].dBlendRemaining, 0.125);
}

TEST_F(SkinLayers, AnAnimationOfSpeedTwoPlaysTwiceAsFastButBlendsAtTheUsualPace) {
    anims[1]->dSpeed = 2.0;   // walk
    mesh.SetAnimation("walk", true, 0.25);
    rig.Frame(0.125f);
    EXPECT_EQ(mesh.m_Layers[0].dBlendRemaining, 0.125);
    rig.Frame(0.125f);
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_BLENDING);   // nothing remaining is not yet over
    rig.Frame(0.125f);
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PLAYING);
    EXPECT_EQ(mesh.m_Layers[0].dStep, 0.25);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.25);
    ExpectNear(rig.WorldPosition(ROOT), {2.5f, 90, 0});
    rig.Frame(0.125f);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.5);
}

TEST_F(SkinLayers, AHeldPoseIsSampledAtItsTimeAndTurnedByTheAnimationsOrientation) {
    anims[1]->mOrientation = MatrixRotationY(kPi / 2);
    mesh.SetUpperBodyAnimationNow("wave", true);
    mesh.SetAnimationPose("walk", 0.5);
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_HELD);
    EXPECT_EQ(mesh.m_iLayerMode[1], LAYER_SWITCHED_OFF);
    rig.nodes[JAW].pLink = nullptr;   // a node no animation names
    rig.nodes[JAW].mLocal = MatrixTranslation(7, 7, 7);
    rig.Frames(3, 0.125f);
    EXPECT_EQ(mesh.m_Layers[0].dTime, 0.5);
    EXPECT_FALSE(mesh.IsAnimationFinished());
    // Only the root carries the whole body's orientation.
    ExpectNear(rig.nodes[ROOT].mLocal, MatrixTranslation(5, 90, 0) * MatrixRotationY(kPi / 2));
    ExpectNear(rig.nodes[SPINE].mLocal, MatrixTranslation(0, 10, 0));
    EXPECT_EQ(rig.nodes[JAW].mLocal, Mat4{});
    EXPECT_EQ(rig.nodes[JAW].vCurT, Vec3{});
    EXPECT_EQ(rig.nodes[JAW].vCurS, (Vec3{1, 1, 1}));
}

TEST_F(SkinLayers, ABoneTheNewAnimationLacksKeepsItsChildrenInPlace) {
    // The spine is animated by walk, so it has a link field, but lean does not
    // move it: it blends to the rest pose at its full size.
    mesh.PlayAnimationNow("walk", true);
    rig.Frame(0.125f);
    mesh.SetAnimation("lean", true, 0.5);
    ExpectNear(rig.nodes[SPINE].vBlendToS, {1, 1, 1});
    for (int frame = 1; frame <= 6; ++frame) {
        rig.Frame(0.125f);
        ExpectNear(rig.nodes[SPINE].vCurS, {1, 1, 1});
        // The arm hangs from the spine at its own offset, which the blend
        // takes from 5 to 6 along y.
        const float t = std::min(1.0f, frame * 0.25f);
        const float armOffset = 5 + (frame > 4 ? 1.0f : t);
        EXPECT_NEAR(rig.WorldPosition(ARM).y - rig.WorldPosition(SPINE).y, armOffset, 1e-3f) << frame;
    }
    EXPECT_EQ(mesh.m_iLayerMode[0], LAYER_PLAYING);
    ExpectNear(rig.WorldPosition(SPINE), rig.WorldPosition(ROOT));
    ExpectNear(rig.WorldPosition(ARM), rig.WorldPosition(ROOT) + Vec3{0, 6, 0});
}

TEST_F(SkinLayers, WorldMatricesChainFromTheInstancesWorldAndTheParticleRagDollKeepsTheRoot) {
    mesh.m_mWorld = MatrixRotationY(kPi / 2) * MatrixTranslation(100, 0, 50);
    mesh.PlayAnimationNow("walk", true);
    rig.Frame(0.125f);
    const Mat4 root = rig.nodes[ROOT].mLocal * mesh.m_mWorld;
    ExpectNear(rig.nodes[ROOT].mCombined, root);
    ExpectNear(rig.nodes[ARM].mCombined, rig.nodes[ARM].mLocal * rig.nodes[SPINE].mLocal * root);
    ExpectNear(rig.nodes[LEG].mCombined, rig.nodes[LEG].mLocal * root);

    // In the particle rag doll the root's world matrix is the rag doll's.
    const Mat4 ragDollRoot = MatrixTranslation(-3, 4, 5);
    rig.nodes[ROOT].mCombined = ragDollRoot;
    mesh.m_iLayerMode[0] = LAYER_PARTICLE_RAGDOLL;
    mesh.UpdateNodeMatrices();
    EXPECT_EQ(rig.nodes[ROOT].mCombined, ragDollRoot);
    ExpectNear(rig.nodes[SPINE].mCombined, rig.nodes[SPINE].mLocal * ragDollRoot);
}

namespace {

// One skinned part over the rig, bones on the arm and the leg, two palette
// groups of three slots, and one rigid part on the jaw.
struct Parts {
    Parts() {
        skinned.pSkinInfo = std::make_shared<plat::SkinInfo>();
        skinned.NumBones = 2;
        skinned.BoneOffsetMatrices = {MatrixTranslation(0, -95, 0), MatrixScaling(2, 2, 2)};
        skinned.BoneFrameIndices = {ARM, LEG};
        skinned.NumAttributeGroups = 2;
        skinned.NumPaletteEntries = 3;
        skinned.BoneCombinations.resize(2);
        skinned.BoneCombinations[0].BoneId = {1, 0, plat::kNoBone};
        skinned.BoneCombinations[1].BoneId = {0, plat::kNoBone, plat::kNoBone};
        for (auto& palette : palettes)
            for (Mat4& m : palette) m = kUntouched;
        parts[0].iNode = ROOT;
        parts[0].pContainer = &skinned;
        parts[0].pPalettes[0] = palettes[0];
        parts[0].pPalettes[1] = palettes[1];
        parts[0].pBoneMatrices = bones;
        parts[1].iNode = JAW;
        parts[1].pContainer = &rigid;
    }
    static constexpr Mat4 kUntouched{{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}};
    ESkinMeshContainer skinned, rigid;
    Mat4 palettes[2][3];
    Mat4 bones[2];
    strSkinMeshPart parts[2];
};

} // namespace

TEST_F(SkinLayers, PalettesAreOffsetTimesCombinedAndSlotsWithoutABoneKeepTheirContents) {
    Parts p;
    mesh.m_pParts = p.parts;
    mesh.m_iNumParts = 2;
    mesh.m_mWorld = MatrixTranslation(10, 0, 0);
    mesh.PlayAnimationNow("walk", true);
    rig.Frame(0.5f);

    const Mat4 arm = p.skinned.BoneOffsetMatrices[0] * rig.nodes[ARM].mCombined;
    const Mat4 leg = p.skinned.BoneOffsetMatrices[1] * rig.nodes[LEG].mCombined;
    EXPECT_EQ(p.bones[0], arm);
    EXPECT_EQ(p.bones[1], leg);
    EXPECT_EQ(p.palettes[0][0], leg);
    EXPECT_EQ(p.palettes[0][1], arm);
    EXPECT_EQ(p.palettes[0][2], Parts::kUntouched);
    EXPECT_EQ(p.palettes[1][0], arm);
    EXPECT_EQ(p.palettes[1][1], Parts::kUntouched);
    EXPECT_EQ(p.palettes[1][2], Parts::kUntouched);
    // The bone offset takes the mesh's bind space to the bone's.
    ExpectNear(TransformCoord({0, 95, 0}, arm), rig.WorldPosition(ARM));
}

TEST_F(SkinLayers, BindingPointsTheSharedPartsAtThisInstancesMatrices) {
    Parts p;
    ESkinMeshFrame jawFrame;
    rig.nodes[JAW].pFrame = &jawFrame;
    mesh.m_pParts = p.parts;
    mesh.m_iNumParts = 2;
    mesh.PlayAnimationNow("walk", true);
    rig.Frame(0.25f);

    mesh.BindMatricesToModel();
    ASSERT_NE(p.skinned.ppCurrentPalettes, nullptr);
    EXPECT_EQ(p.skinned.ppCurrentPalettes[0], p.palettes[0]);
    EXPECT_EQ(p.skinned.ppCurrentPalettes[1], p.palettes[1]);
    EXPECT_EQ(p.skinned.pCurrentShadowPalette, p.bones);
    EXPECT_EQ(jawFrame.mCombined, rig.nodes[JAW].mCombined);
    EXPECT_EQ(p.rigid.ppCurrentPalettes, nullptr);
    rig.nodes[JAW].pFrame = nullptr;
}
