// Building the rigid-body rag doll from a character's skeleton: the ten parts
// sized by his measures and placed and turned along his bones, their bodies
// and joints, the shoulder sockets at his shoulder height, and what a failed
// build or a destroy leaves behind.
#include "tests/physics/RigidBodyRagDollSupport.h"

#include "collision/ECollisionMgr.h"
#include "physics/ERigidBodyJointsMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace {

using RD = ERigidBodyRagDoll;
using namespace rbragdoll;

// The finder the collision manager hands out next (the lowest free one): a
// finder left behind takes its place.
const CollisionFinder* NextFinder() {
    const Vec3 min{0, 0, 0}, max{1, 1, 1};
    CollisionFinder* f = CollisionMgr.AddBoxFinder(&min, &max);
    CollisionMgr.RemoveFinder(f);
    return f;
}

TEST(RigidBodyRagDollBuild, TenPartsSizedByTheMeasuresStandAlongTheBones) {
    RagDollScene scene;
    HOBJECT h = scene.AddCharacter({100, 0, 50}, true);
    ASSERT_NE(h, nullptr) << scene.ConsoleText();
    ESkinMesh& skin = *RagDollScene::SkinOf(h);
    const int objectsBefore = Engine.GetObjectCount();

    skin.StartRigidBodyRagDoll(nullptr);
    ASSERT_NE(skin.m_pRigidBodyRagDoll, nullptr) << scene.ConsoleText();
    const RD& r = *skin.m_pRigidBodyRagDoll;
    EXPECT_TRUE(r.m_bBuilt);
    EXPECT_TRUE(r.m_bUpdating);
    EXPECT_EQ(r.m_pOwner, &skin);
    for (int32_t mode : skin.m_iLayerMode) EXPECT_EQ(mode, LAYER_RIGID_RAGDOLL);
    // Ten parts, each with its construction object.
    EXPECT_EQ(Engine.GetObjectCount(), objectsBefore + 20);
    EXPECT_EQ(RagDollScene::BodiesOf(&r), 10);

    const struct {
        int part;
        const char* name;
        Vec3 scale;
        double mass;
        uint32_t level;
    } parts[] = {
        {RD::TORSO, "tulow", {kShoulderWidth, kTorsoLength, 10}, 8, 0},
        {RD::HEAD, "glowa", {15, kHeadLength, 10}, 6, 1},
        {RD::L_UPPERARM, "lewe_ramie", {kUpperArm, 10, 10}, 7, 1},
        {RD::R_UPPERARM, "prawe_ramie", {kUpperArm, 10, 10}, 7, 1},
        {RD::L_FOREARM, "lewe_przedramie", {kForearm, 10, 10}, 7, 2},
        {RD::R_FOREARM, "prawe_przedramie", {kForearm, 10, 10}, 7, 2},
        {RD::L_THIGH, "lewe_udo", {10, kThigh, 10}, 7, 1},
        {RD::R_THIGH, "prawe_udo", {10, kThigh, 10}, 7, 1},
        {RD::L_CALF, "lewa_lydka", {10, kCalf, 10}, 7, 2},
        {RD::R_CALF, "prawa_lydka", {10, kCalf, 10}, 7, 2},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        HOBJECT part = r.m_hParts[p.part];
        ASSERT_NE(part, nullptr);
        EXPECT_STREQ(part->m_szName, p.name);
        EXPECT_FALSE(part->m_bWorldObject) << "not saved with the world";
        Vec3 scale;
        Engine.GetObjectScale(part, &scale.x, &scale.y, &scale.z);
        EXPECT_TRUE(Near(scale, p.scale, 1e-3f));
        const ERigidBodyPhysics* body = r.Body(p.part);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(part->pPhysicsBody, r.m_pBodies[p.part]);
        EXPECT_EQ(body->m_bRagDollPart, 1);
        EXPECT_EQ(body->m_pRagDoll, &r);
        EXPECT_TRUE(body->IsAwake());
        EXPECT_DOUBLE_EQ(body->m_State.mass, p.mass);
        EXPECT_EQ(body->m_uJointLevel, p.level);
        EXPECT_EQ(body->m_Params.jointValue, 0.0f) << "the joints do not damp the parts";
    }

    // The torso spans the hips to the head bone, facing where the character
    // faces; the shoulder and hip sockets sit on his bones.
    const Vec3 hips = Mid(RagDollScene::Bone(skin, BONE_L_THIGH), RagDollScene::Bone(skin, BONE_R_THIGH));
    HOBJECT torso = r.m_hParts[RD::TORSO];
    EXPECT_TRUE(Near(RagDollScene::Socket(torso, "top"), RagDollScene::Bone(skin, BONE_HEAD)));
    EXPECT_TRUE(Near(RagDollScene::Socket(torso, "bottom"), hips));
    EXPECT_TRUE(Near(RagDollScene::Socket(torso, "lewa_reka"), RagDollScene::Bone(skin, BONE_L_UPPERARM)));
    EXPECT_TRUE(Near(RagDollScene::Socket(torso, "prawa_reka"), RagDollScene::Bone(skin, BONE_R_UPPERARM)));
    const ERotation turn = RagDollScene::RotationOf(torso);
    EXPECT_TRUE(Near(turn.forward, {1, 0, 0}, 1e-4f));
    EXPECT_TRUE(Near(turn.right, {0, 0, -1}, 1e-4f));
    EXPECT_FALSE(scene.ConsoleSaid("nie znalazlem")) << "the sample socket set names every socket";

    // Fifty joints among the parts: the settling passes have closed the nine
    // hinges; the feet keep at least a calf from the hips.
    int kinds[3] = {};
    RigidBodyJointsMgr.UpdateJointPoints();
    auto isPart = [&](HOBJECT o) { return std::find(std::begin(r.m_hParts), std::end(r.m_hParts), o) != std::end(r.m_hParts); };
    for (const ERigidBodyJoint& j : RigidBodyJointsMgr.m_Joints) {
        if (!j.m_bUsed) continue;
        ASSERT_TRUE(j.m_iKind >= 0 && j.m_iKind <= 2);
        ++kinds[j.m_iKind];
        EXPECT_TRUE(isPart(j.m_hObjectA) && isPart(j.m_hObjectB));
        const std::string pair = std::string(j.m_hObjectA->m_szName) + "-" + j.m_hObjectB->m_szName;
        if (j.m_iKind == JT_POINT) {
            const double gap = std::hypot(j.m_vWorldAnchorA[0] - j.m_vWorldAnchorB[0],
                                          j.m_vWorldAnchorA[1] - j.m_vWorldAnchorB[1],
                                          j.m_vWorldAnchorA[2] - j.m_vWorldAnchorB[2]);
            EXPECT_LT(gap, 0.01) << pair;
        }
        if (j.m_iKind == JT_MIN_DISTANCE && j.m_hObjectB == torso) EXPECT_DOUBLE_EQ(j.m_dValue2, kCalf) << pair;
    }
    EXPECT_EQ(kinds[JT_POINT], 9);
    EXPECT_EQ(kinds[JT_MAX_DISTANCE], 38);
    EXPECT_EQ(kinds[JT_MIN_DISTANCE], 3);
    // The hips and knees hold the legs under the torso, where the skeleton has them.
    EXPECT_TRUE(Near(RagDollScene::Socket(r.m_hParts[RD::L_THIGH], "bottom"), RagDollScene::Bone(skin, BONE_L_CALF), 0.5f));
    EXPECT_TRUE(Near(RagDollScene::Socket(r.m_hParts[RD::R_CALF], "bottom"), RagDollScene::Bone(skin, BONE_R_FOOT), 0.5f));
    EXPECT_TRUE(Near(RagDollScene::Socket(r.m_hParts[RD::L_FOREARM], "left"), RagDollScene::Bone(skin, BONE_L_HAND), 0.5f));
}

// A character standing with his arms down and his elbows bent forward, as
// the soldier holds his weapon: the parts are hidden helpers, and each limb's
// part runs from the bone it hangs from to the next, its joint ends on them.
TEST(RigidBodyRagDollBuild, HiddenPartsLieAlongTheBonesOfArmsHeldDown) {
    RagDollScene scene;
    const Vec3 feet{-110, 0, 440};
    HOBJECT h = scene.AddCharacter(feet);
    ASSERT_NE(h, nullptr) << scene.ConsoleText();
    ESkinMesh& skin = *RagDollScene::SkinOf(h);
    // The arms turned down from the shoulders, their lengths kept.
    for (const float side : {-1.0f, 1.0f}) {
        const int upper = side < 0 ? BONE_L_UPPERARM : BONE_R_UPPERARM;
        const int fore = side < 0 ? BONE_L_FOREARM : BONE_R_FOREARM;
        const int hand = side < 0 ? BONE_L_HAND : BONE_R_HAND;
        const Vec3 shoulder = RagDollScene::Bone(skin, upper);
        const Vec3 elbow = shoulder + Normalize(Vec3{0.1f * side, -1, 0.15f}) * kUpperArm;
        const Vec3 wrist = elbow + Normalize(Vec3{-0.2f * side, -0.4f, 1}) * kForearm;
        skin.m_pBones[fore]->mCombined = MatrixTranslation(elbow);
        skin.m_pBones[hand]->mCombined = MatrixTranslation(wrist);
    }

    skin.StartRigidBodyRagDoll(nullptr);
    ASSERT_NE(skin.m_pRigidBodyRagDoll, nullptr) << scene.ConsoleText();
    const RD& r = *skin.m_pRigidBodyRagDoll;
    for (int part = 0; part < RD::kNumParts; ++part) {
        SCOPED_TRACE(RD::PartName(part));
        ASSERT_NE(r.m_hParts[part], nullptr);
        EXPECT_EQ(r.m_hParts[part]->m_nFlags & OF_VISIBLE, 0u) << "a helper is not drawn";
        EXPECT_EQ(r.m_hParts[part]->m_bVisible, 0);
    }

    const struct {
        int part;
        const char *from, *to;   // the part's sockets at the bone's start and end
        int fromBone, toBone;
    } limbs[] = {
        {RD::L_UPPERARM, "right", "left", BONE_L_UPPERARM, BONE_L_FOREARM},
        {RD::L_FOREARM, "right", "left", BONE_L_FOREARM, BONE_L_HAND},
        {RD::R_UPPERARM, "left", "right", BONE_R_UPPERARM, BONE_R_FOREARM},
        {RD::R_FOREARM, "left", "right", BONE_R_FOREARM, BONE_R_HAND},
        {RD::L_THIGH, "top", "bottom", BONE_L_THIGH, BONE_L_CALF},
        {RD::L_CALF, "top", "bottom", BONE_L_CALF, BONE_L_FOOT},
        {RD::R_THIGH, "top", "bottom", BONE_R_THIGH, BONE_R_CALF},
        {RD::R_CALF, "top", "bottom", BONE_R_CALF, BONE_R_FOOT},
    };
    for (const auto& limb : limbs) {
        SCOPED_TRACE(RD::PartName(limb.part));
        HOBJECT part = r.m_hParts[limb.part];
        EXPECT_TRUE(Near(RagDollScene::Socket(part, limb.from), RagDollScene::Bone(skin, limb.fromBone), 0.5f));
        EXPECT_TRUE(Near(RagDollScene::Socket(part, limb.to), RagDollScene::Bone(skin, limb.toBone), 0.5f));
    }
    // The calves hang below the thighs, the feet lowest.
    for (int calf : {RD::L_CALF, RD::R_CALF})
        EXPECT_LT(RagDollScene::PositionOf(r.m_hParts[calf]).y, RagDollScene::PositionOf(r.m_hParts[calf - 2]).y - 30);
}

// The ten part objects of a character's rag doll, made around a start point,
// with no bodies yet.
class RigidBodyRagDollParts : public ::testing::Test {
protected:
    void SetUp() override {
        HOBJECT h = scene.AddCharacter({0, 0, 0});
        ASSERT_NE(h, nullptr);
        skin = RagDollScene::SkinOf(h);
        r.m_pOwner = skin;
        ASSERT_TRUE(r.CreateParts(&start));
    }
    RagDollScene scene;
    ESkinMesh* skin = nullptr;
    RD r;
    const Vec3 start{5, 95, -3};
};

TEST_F(RigidBodyRagDollParts, BeforeSettlingTheHeadSitsOnItsBoneAndTheLimbsKeepTheirStartOffsets) {
    const ESkinMesh& skin = *this->skin;
    r.SetArmSockets();
    r.PlaceFromSkeleton();

    EXPECT_TRUE(Near(RagDollScene::PositionOf(r.m_hParts[RD::HEAD]),
                     Mid(RagDollScene::Bone(skin, BONE_HEAD), RagDollScene::Bone(skin, BONE_HEADNUB))));
    EXPECT_TRUE(Near(RagDollScene::RotationOf(r.m_hParts[RD::HEAD]).up, {0, 1, 0}, 1e-5f));
    EXPECT_TRUE(Near(RagDollScene::PositionOf(r.m_hParts[RD::TORSO]), {0, 153 - kTorsoLength / 2, 0}));
    const struct {
        int part;
        Vec3 offset;
        Vec3 alongBone;   // the part's right axis for arms, up axis for legs
        bool arm;
    } limbs[] = {
        {RD::L_UPPERARM, {-40, 25, 0}, {1, 0, 0}, true},   {RD::R_UPPERARM, {40, 25, 0}, {1, 0, 0}, true},
        {RD::L_FOREARM, {-60, 25, 0}, {1, 0, 0}, true},    {RD::R_FOREARM, {60, 25, 0}, {1, 0, 0}, true},
        {RD::L_THIGH, {-15, -25, 0}, {0, 1, 0}, false},    {RD::R_THIGH, {15, -25, 0}, {0, 1, 0}, false},
        {RD::L_CALF, {-15, -45, 0}, {0, 1, 0}, false},     {RD::R_CALF, {15, -45, 0}, {0, 1, 0}, false},
    };
    for (const auto& limb : limbs) {
        SCOPED_TRACE(RD::PartName(limb.part));
        EXPECT_TRUE(Near(RagDollScene::PositionOf(r.m_hParts[limb.part]), start + limb.offset));
        const ERotation turn = RagDollScene::RotationOf(r.m_hParts[limb.part]);
        EXPECT_TRUE(Near(limb.arm ? turn.right : turn.up, limb.alongBone, 1e-4f));
    }
    // The right shoulder is the left's mirror: the upper arm's left end (its
    // shoulder end) lies towards the body.
    EXPECT_LT(RagDollScene::Socket(r.m_hParts[RD::R_UPPERARM], "left").x,
              RagDollScene::Socket(r.m_hParts[RD::R_UPPERARM], "right").x);
    EXPECT_GT(RagDollScene::Socket(r.m_hParts[RD::L_UPPERARM], "right").x,
              RagDollScene::Socket(r.m_hParts[RD::L_UPPERARM], "left").x);
}

TEST_F(RigidBodyRagDollParts, TheLowerShoulderSocketsDropByHalfTheSpacingInTorsoUnits) {
    ESkinMesh& skin = *this->skin;
    const struct {
        float torsoLength, drop;
    } cases[] = {{0, 0.3f}, {50, 0.1f}, {kTorsoLength, 5 / kTorsoLength}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.torsoLength);
        skin.m_fBody[MEASURE_BODY_HEIGHT] = c.torsoLength;
        skin.m_fBody[MEASURE_TORSO_RATIO] = 0.25f;
        r.SetArmSockets();
        for (const char* name : {"lewa_reka", "lewa_reka1", "lewa_reka2", "prawa_reka", "prawa_reka1", "prawa_reka2"}) {
            Vec3 v;
            ASSERT_TRUE(MeshSocketsMgr.GetSocketVector(r.m_hParts[RD::TORSO], name, &v)) << name;
            EXPECT_FLOAT_EQ(v.z, 0.25f) << name;
        }
        for (const char* name : {"lewa_reka3", "lewa_reka4", "prawa_reka3", "prawa_reka4"}) {
            Vec3 v;
            ASSERT_TRUE(MeshSocketsMgr.GetSocketVector(r.m_hParts[RD::TORSO], name, &v)) << name;
            EXPECT_NEAR(v.z, 0.25f - c.drop, 1e-6) << name;
            // Across and in depth they keep what the sockets file says.
            EXPECT_EQ(std::fabs(v.x), 0.5f) << name;
            EXPECT_EQ(std::fabs(v.y), 0.5f) << name;
        }
    }
}

TEST(RigidBodyRagDollBuild, AFailedBuildRemovesEverythingItMade) {
    RagDollScene scene;
    HOBJECT h = scene.AddCharacter({0, 0, 0});
    ASSERT_NE(h, nullptr);
    ESkinMesh& skin = *RagDollScene::SkinOf(h);
    // Room in the simulation for four bodies only: the fifth part finds no slot.
    while (RigidBodySimulation.m_iNumSlots < ERigidBodySimulation::kMaxSlots - 4)
        ASSERT_NE(simtest::BareSlot(), nullptr);
    const int objects = Engine.GetObjectCount();
    const CollisionFinder* finder = NextFinder();
    const uint32_t slots = RigidBodySimulation.m_iNumSlots;

    skin.StartRigidBodyRagDoll(nullptr);
    EXPECT_EQ(skin.m_pRigidBodyRagDoll, nullptr);
    EXPECT_EQ(skin.m_iLayerMode[0], LAYER_OFF);
    EXPECT_TRUE(scene.ConsoleSaid("ERROR in RagDoll: no body for the part lewe_przedramie")) << scene.ConsoleText();
    // No part, body, construction object or finder is left, and so no body
    // points at the rag doll that is gone.
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    EXPECT_EQ(NextFinder(), finder);
    EXPECT_EQ(RigidBodySimulation.m_iNumSlots, slots);
    for (uint32_t i = 0; i < RigidBodySimulation.m_iNumSlots; ++i) {
        const ERigidBodySlot& s = RigidBodySimulation.m_Slots[i];
        if (s.bUsed && s.pBody) EXPECT_EQ(s.pBody->m_pRagDoll, nullptr) << i;
    }
    for (const char* name : {"tulow", "glowa", "lewe_ramie"}) EXPECT_EQ(Engine.FindObject(name), nullptr) << name;
    for (const ERigidBodyJoint& j : RigidBodyJointsMgr.m_Joints) EXPECT_FALSE(j.m_bUsed);
}

TEST(RigidBodyRagDollBuild, ASkeletonWithoutTheLimbBonesIsRefusedWithItsName) {
    RagDollScene scene;
    HOBJECT h = scene.AddCharacter({0, 0, 0});
    ASSERT_NE(h, nullptr);
    ESkinMesh& skin = *RagDollScene::SkinOf(h);
    const int objects = Engine.GetObjectCount();
    skin.m_pBones[BONE_R_FOOT] = nullptr;
    skin.StartRigidBodyRagDoll(nullptr);
    EXPECT_EQ(skin.m_pRigidBodyRagDoll, nullptr);
    EXPECT_TRUE(scene.ConsoleSaid("ERROR in RagDoll: the skeleton lacks the bone Bip01_R_Foot"));
    EXPECT_EQ(Engine.GetObjectCount(), objects);
}

TEST(RigidBodyRagDollBuild, DestroyTakesAwayABuiltRagDollAndLeavesAnUnbuiltOneAlone) {
    RagDollScene scene;
    HOBJECT h = scene.AddCharacter({0, 0, 0});
    ASSERT_NE(h, nullptr);
    ESkinMesh& skin = *RagDollScene::SkinOf(h);
    const int objects = Engine.GetObjectCount();
    const CollisionFinder* finder = NextFinder();

    RD never;
    never.m_pOwner = &skin;
    never.Destroy();
    EXPECT_EQ(never.m_pOwner, &skin) << "nothing was built, nothing is undone";

    RD r;
    r.m_pOwner = &skin;
    const Vec3 start = RagDollScene::Bone(skin, BONE_ROOT);
    ASSERT_TRUE(r.Create(&start, nullptr)) << scene.ConsoleText();
    EXPECT_EQ(Engine.GetObjectCount(), objects + 20);
    EXPECT_NE(NextFinder(), finder);
    r.Destroy();
    EXPECT_FALSE(r.m_bBuilt);
    EXPECT_EQ(r.m_pOwner, nullptr);
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    EXPECT_EQ(NextFinder(), finder);
    EXPECT_EQ(RagDollScene::BodiesOf(&r), 0);
    r.Destroy();   // a second time: nothing
    EXPECT_EQ(Engine.GetObjectCount(), objects);

    // Parts the engine deleted already (a world left) are not deleted twice,
    // nor are objects that took their slots since.
    r.m_pOwner = &skin;
    ASSERT_TRUE(r.Create(&start, nullptr));
    for (HOBJECT part : r.m_hParts) Engine.DeleteObject(part);
    HOBJECT stranger = RagDollScene::AddMesh(ERigidBodyRagDoll::kPartPrefab, {0, 0, 0});
    ASSERT_NE(stranger, nullptr);
    Engine.SetObjectName(stranger, "crate");
    const int left = Engine.GetObjectCount();
    r.Destroy();
    EXPECT_EQ(Engine.GetObjectCount(), left);
    EXPECT_TRUE(stranger->m_bUsed);
}

}   // namespace
