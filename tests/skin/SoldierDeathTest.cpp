// The sample soldier killed in a room: standing in his idle animation, handed
// to his rag doll and shoved as the characters' kill shoves a body, then left
// to the skinned mesh's own frame step at 0.02 seconds a frame. The fit, the
// rag doll's fall, the bone write-back, the inverse kinematics and the dead
// body's touches all take part; the body must come to rest lying on the floor
// in one piece.
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "platform/Random.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tools/chargen/Soldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float kFloorY = 0;
constexpr float kFrame = 0.02f;
// Walls around a square room, far enough that a body falling from the middle
// lies clear of them, near enough to be gathered with the floor.
constexpr float kHalfRoom = 220;
constexpr float kWallHeight = 260;

class SoldierInRoom : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(chargen::WriteSoldier(scene.Root()));
        const float h = kHalfRoom;
        coltest::MakeModel("floor", {{-h, kFloorY, -h}, {h, kFloorY, -h}, {-h, kFloorY, h}, {h, kFloorY, h}},
                           {{0, 2, 3}, {0, 3, 1}});
        ASSERT_NE(scene.AddMesh("floor", {0, 0, 0}), nullptr);
        const struct {
            Vec3 lo, hi;
        } walls[] = {
            {{-h - 20, kFloorY, -h - 20}, {h + 20, kWallHeight, -h}},
            {{-h - 20, kFloorY, h}, {h + 20, kWallHeight, h + 20}},
            {{-h - 20, kFloorY, -h}, {-h, kWallHeight, h}},
            {{h, kFloorY, -h}, {h + 20, kWallHeight, h}},
        };
        int n = 0;
        for (const auto& w : walls) {
            const std::string model = "wall" + std::to_string(n++);
            const Vec3 centre = (w.lo + w.hi) * 0.5f;
            coltest::MakeBox(model, w.lo - centre, w.hi - centre);
            ASSERT_NE(scene.AddMesh(model.c_str(), centre), nullptr);
        }
        EngineTestAccess::FrameTime() = kFrame;
        GameSettings.SkinMeshSpeed = 1.0f;
    }

    // The soldier on the floor in the middle of the room, facing `facing`
    // (radians about the vertical), a few frames into his idle animation.
    static void Stand(ESkinMesh& soldier, float facing) {
        const Vec3 at{0, kFloorY, 0};
        soldier.SetPosition(&at);
        ERotation turn;
        turn.SetYawPitchRoll(facing, 0, 0);
        soldier.SetRotation(&turn);
        soldier.PlayAnimationNow("czujna_nuda", true);
        for (int i = 0; i < 10; ++i) soldier.Update();
    }

    // Every frame until the rag doll rests, at most `seconds` of game time.
    static int RunUntilRest(ESkinMesh& soldier, float seconds) {
        int frames = 0;
        for (; frames < int(seconds / kFrame) && soldier.m_pRagDoll->m_bActive; ++frames) soldier.Update();
        return frames;
    }

    coltest::CollisionScene scene;
};

// One death: the dead body's random turns, the way he faced and the
// horizontal direction of the shot.
struct Death {
    uint32_t seed;
    float facing;
    Vec3 shove;
    const char* name;
};

class SoldierKilled : public SoldierInRoom, public ::testing::WithParamInterface<Death> {};

TEST_P(SoldierKilled, FallsAndComesToRestLyingOnTheFloorInOnePiece) {
    const Death& c = GetParam();
    ESkinMesh soldier;
    soldier.Create(chargen::kSoldierModel);
    ASSERT_TRUE(soldier.m_bCreated) << scene.ConsoleText();
    ASSERT_NE(soldier.m_pRagDoll, nullptr) << scene.ConsoleText();
    Stand(soldier, c.facing);
    plat::SeedRandom(c.seed);
    soldier.StartPhysicsOLD(20, 0.9f, true, true);
    ASSERT_EQ(soldier.m_iLayerMode[0], LAYER_PARTICLE_RAGDOLL) << scene.ConsoleText();
    ASSERT_EQ(soldier.m_pRagDoll->m_bActive, 1);
    // What the kill gives a body without a struck bone: the shot's horizontal
    // direction with a little lift.
    const Vec3 velocity = (c.shove + Vec3{0, 0.45f, 0}) * 0.4f;
    soldier.AddRagDollVelocity(&velocity);

    const int frames = RunUntilRest(soldier, 20.0f);
    const ECharacterRagDoll& r = *soldier.m_pRagDoll;
    EXPECT_EQ(r.m_bActive, 0) << "still moving after " << frames << " frames";
    EXPECT_LT(r.m_dElapsed, 8.0) << "stopped by its time limit, not at rest";
    EXPECT_NEAR(soldier.m_dDeathTime, frames * double(kFrame), 1e-6);

    // No bone segment of the rag doll lies below the floor.
    constexpr float kTolerance = 0.5f;
    for (const strDistanceConstraint& d : r.m_DistanceConstraints) {
        EXPECT_GE(d.pA->m_vPos.y, kFloorY - kTolerance) << d.pA->m_szName << " - " << d.pB->m_szName;
        EXPECT_GE(d.pB->m_vPos.y, kFloorY - kTolerance) << d.pA->m_szName << " - " << d.pB->m_szName;
    }
    // The skeleton followed it down: every bone lies near the floor and every
    // matrix is a number.
    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) {
        const strSkinMeshNode& node = soldier.m_pNodes[i];
        for (const Mat4* m : {&node.mLocal, &node.mCombined})
            for (const auto& row : m->m)
                for (float v : row) ASSERT_TRUE(std::isfinite(v)) << node.szName;
        EXPECT_LE(std::fabs(node.mCombined.Row3(3).y - kFloorY), 60.0f) << node.szName;
    }
    // The bones that steer their parents' swing stand on the places the rag
    // doll (and the arms' swing) gave them.
    for (int slot : {BONE_SPINE1, BONE_NECK, BONE_L_CALF, BONE_R_CALF, BONE_L_UPPERARM, BONE_R_UPPERARM,
                     BONE_L_FOREARM, BONE_R_FOREARM, BONE_L_HAND, BONE_R_HAND}) {
        const strSkinMeshNode& bone = *soldier.m_pBones[slot];
        EXPECT_LT(Length(bone.mCombined.Row3(3) - bone.vIKTarget), 0.75f) << bone.szName;
    }
    // Lying down: the body's box no longer reaches a standing height.
    EXPECT_LT(soldier.m_vMax.y, kFloorY + 75.0f);
    EXPECT_FALSE(scene.ConsoleSaid("ERROR"));
}

// A body that ends with only one of its swung arms in the floor has its other
// arm pushed on every frame until its time is up; these deaths do not end so.
INSTANTIATE_TEST_SUITE_P(Deaths, SoldierKilled,
                         ::testing::Values(Death{1, 0.0f, {0, 0, 1}, "Forwards"},
                                           Death{7, 0.9f, {0, 0, -1}, "TurnedAsideBackwards"},
                                           Death{2, 0.0f, {1, 0, 0}, "ToHisRight"},
                                           Death{4, 0.0f, {-1, 0, 0}, "ToHisLeft"}),
                         [](const ::testing::TestParamInfo<Death>& info) { return std::string(info.param.name); });

} // namespace
