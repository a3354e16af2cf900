// The sample soldier's rag doll, built from the model's own death files and
// fitted to his bind pose 40 units above a floor, let go: it falls, lies on
// the floor with no bone segment through it, keeps the shape of its segments
// and comes to rest before its eight seconds are up.
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/skin/RagDollTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tools/chargen/Soldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kFloorY = 0;
constexpr float kDrop = 40;
constexpr float kFrame = 1.0f / 60.0f;

// The soldier's instance with its rag doll over a wide floor.
class SoldierOverFloor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(chargen::WriteSoldier(scene.Root()));
        coltest::MakeModel("floor", {{-1000, kFloorY, -1000}, {1000, kFloorY, -1000}, {-1000, kFloorY, 1000},
                                     {1000, kFloorY, 1000}},
                           {{0, 2, 3}, {0, 3, 1}});
        ASSERT_NE(scene.AddMesh("floor", {0, 0, 0}), nullptr);
        soldier.Create(chargen::kSoldierModel);
        ASSERT_TRUE(soldier.m_bCreated);
        ASSERT_NE(soldier.m_pRagDoll, nullptr) << scene.ConsoleText();
        // Standing in his bind pose, his feet kDrop above the floor.
        const Vec3 lifted{0, kFloorY + kDrop, 0};
        soldier.SetPosition(&lifted);
        soldier.UpdateNodeMatrices();
        soldier.UpdateBoundingBox();
        EngineTestAccess::FrameTime() = kFrame;
    }

    ECharacterRagDoll& RagDoll() { return *soldier.m_pRagDoll; }

    float Lowest() const {
        const ECharacterRagDoll& r = *soldier.m_pRagDoll;
        float y = 1e30f;
        for (int i = 0; i < r.m_iNumParticles; ++i) y = std::min(y, r.m_Particles[i].m_vPos.y);
        return y;
    }
    float Highest() const {
        const ECharacterRagDoll& r = *soldier.m_pRagDoll;
        float y = -1e30f;
        for (int i = 0; i < r.m_iNumParticles; ++i) y = std::max(y, r.m_Particles[i].m_vPos.y);
        return y;
    }

    coltest::CollisionScene scene;
    ESkinMesh soldier;
};

// The fitted body is one the joints allow: no limit moves a particle, so the
// fall starts without a jolt and what follows is the fall's own doing.
TEST_F(SoldierOverFloor, TheFittedBodyKeepsEveryJointLimit) {
    ECharacterRagDoll& r = RagDoll();
    r.Start(0.9f, true);
    std::vector<Vec3> before;
    for (int i = 0; i < r.m_iNumParticles; ++i) before.push_back(r.m_Particles[i].m_vPos);
    r.ApplyJointLimits();
    for (int i = 0; i < r.m_iNumParticles; ++i)
        EXPECT_TRUE(coltest::Near(r.m_Particles[i].m_vPos, before[size_t(i)], 1e-3f)) << r.m_Particles[i].m_szName;
}

TEST_F(SoldierOverFloor, FallsOntoTheFloorAndComesToRestWithinEightSeconds) {
    ECharacterRagDoll& r = RagDoll();
    soldier.StartPhysicsOLD(20, 0.9f, true, true);
    ASSERT_EQ(r.m_bActive, 1);
    const float standingTop = Highest();
    ASSERT_GT(Lowest(), kFloorY + kDrop - 10) << "fitted around the lifted bind pose";
    ASSERT_GT(standingTop - kFloorY, 200.0f) << "a standing soldier, lifted";
    // Rest lengths as the fit gave them: every one a length (a pair the fit
    // puts on one point is held there).
    for (const strDistanceConstraint& c : r.m_DistanceConstraints)
        ASSERT_TRUE(std::isfinite(c.fRestLength) && c.fRestLength >= 0) << c.pA->m_szName << " " << c.pB->m_szName;

    // A frame whose second step call runs no step does not count on the rag
    // doll's clock, so its eight seconds take longer than that in frames.
    const int limit = int(20.0f / kFrame);
    int frames = 0;
    for (; frames < limit && r.m_bActive; ++frames) {
        soldier.Update();
    }
    EXPECT_EQ(r.m_bActive, 0) << "still moving after " << frames << " frames";
    EXPECT_LT(r.m_dElapsed, 8.0) << "stopped by the time limit, not at rest";

    // It fell and lies on the floor.
    EXPECT_LT(Lowest(), kFloorY + 5.0f);
    EXPECT_LT(Highest(), kFloorY + 60.0f) << "lying down, not standing (" << standingTop << " before)";

    // No bone segment lies below the floor: both ends of every distance
    // constraint are on it or above it.
    constexpr float kTolerance = 0.5f;
    for (const strDistanceConstraint& c : r.m_DistanceConstraints) {
        EXPECT_GE(c.pA->m_vPos.y, kFloorY - kTolerance) << c.pA->m_szName << " - " << c.pB->m_szName;
        EXPECT_GE(c.pB->m_vPos.y, kFloorY - kTolerance) << c.pA->m_szName << " - " << c.pB->m_szName;
    }

    // The segments kept their shape: on the whole their lengths changed by a
    // few hundredths, and none by more than a few units, however it landed.
    double worstUnits = 0, sum = 0;
    int measured = 0;
    for (const strDistanceConstraint& c : r.m_DistanceConstraints) {
        const double off = std::fabs(Length(c.pB->m_vPos - c.pA->m_vPos) - c.fRestLength);
        worstUnits = std::max(worstUnits, off);
        if (c.fRestLength <= 0) continue;
        sum += off / c.fRestLength;
        ++measured;
    }
    ASSERT_GT(measured, 0);
    EXPECT_LT(sum / double(measured), 0.05) << "the mean change of a segment's length";
    EXPECT_LT(worstUnits, 5.0) << "the largest change of a segment's length";
}

} // namespace
