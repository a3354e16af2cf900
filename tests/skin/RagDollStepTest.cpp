// The rag doll's step: the clock of fixed steps, Verlet integration with its
// restart after a contact, the two relaxations, the number of passes, and the
// head pin.
#include "skin/ESkinMesh.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/skin/RagDollStepSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using physicstest::CallWatch;
using ragdolltest::FrameTime;
using ragdolltest::P;
using ragdolltest::RunningRagDoll;

constexpr float g = ECharacterRagDoll::kGravityPerStep;
constexpr float kStep = ECharacterRagDoll::kTimeStep;
constexpr const char* kUpdateBones = "ECharacterRagDoll::UpdateBones";

void ExpectVec(const Vec3& got, const Vec3& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A particle outside the named set: no joint limit ever moves it.
ZParticle& AddLoose(ECharacterRagDoll& r, const char* name, const Vec3& at) {
    EXPECT_TRUE(r.AddParticle(name, nullptr, true, 3.0f, ""));
    ZParticle& p = *r.FindParticle(name);
    p.m_vPos = p.m_vPrevPos = p.m_vLastPos = at;
    return p;
}

long StepsRun(const ECharacterRagDoll& r) { return std::lround(r.m_fSimTime / kStep); }

TEST(RagDollStep, AnInactiveRagDollIsLeftExactlyAsItWas) {
    auto r = RunningRagDoll();
    r->m_bActive = 0;
    r->m_fTimeAccumulator = -0.007f;
    r->m_fSimTime = 1.5f;
    r->m_bStepped = 1;
    r->m_dElapsed = 2.25;
    r->m_vHeadPin = {9, 9, 9};
    ZParticle& moving = AddLoose(*r, "kamien", {1, 2, 3});
    moving.m_vPrevPos = {0, 2, 3};
    FrameTime frame(0.1f);
    CallWatch watch;

    r->Update();

    EXPECT_EQ(r->m_fTimeAccumulator, -0.007f);
    EXPECT_EQ(r->m_fSimTime, 1.5f);
    EXPECT_EQ(r->m_bStepped, 1);
    EXPECT_EQ(r->m_dElapsed, 2.25);
    EXPECT_EQ(r->m_vHeadPin, (Vec3{9, 9, 9}));
    EXPECT_EQ(moving.m_vPos, (Vec3{1, 2, 3}));
    EXPECT_EQ(moving.m_vPrevPos, (Vec3{0, 2, 3}));
    EXPECT_EQ(CallWatch::Count(kUpdateBones), 0);
}

// Every frame adds twice its length; up to two steps per Step call, and what
// is left beyond four steps in a frame is dropped.
TEST(RagDollStep, StepsPerFrameFollowTheDoubledClock) {
    const struct {
        float frame;
        int frames;
        long totalSteps;
        long fewestPerFrame, mostPerFrame;
    } cases[] = {
        {0.01f, 100, 94, 0, 1},    // about 0.93 a frame
        {0.03f, 100, 280, 2, 3},   // about 2.79 a frame
        {0.1f, 10, 40, 4, 4},      // capped; the rest is dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        auto r = RunningRagDoll();
        FrameTime frame(c.frame);
        for (int i = 0; i < c.frames; ++i) {
            const long before = StepsRun(*r);
            r->Update();
            const long steps = StepsRun(*r) - before;
            EXPECT_GE(steps, c.fewestPerFrame);
            EXPECT_LE(steps, c.mostPerFrame);
            // Between frames the clock owes less than one step and is never ahead.
            EXPECT_LE(r->m_fTimeAccumulator, 0.0f);
            EXPECT_GT(r->m_fTimeAccumulator, -kStep);
        }
        EXPECT_EQ(StepsRun(*r), c.totalSteps);
    }
}

TEST(RagDollStep, AFramePastFourStepsEndsWithNothingOwed) {
    auto r = RunningRagDoll();
    FrameTime frame(0.1f);
    r->Update();
    EXPECT_EQ(r->m_fTimeAccumulator, 0.0f);
    EXPECT_EQ(r->m_bStepped, 1);
}

// The stop rules' clock runs only in frames whose second Step call stepped; a
// step in the first call alone does not count.
TEST(RagDollStep, ShortFramesAdvanceTheStopClockOnlyWhenTheSecondCallStepped) {
    auto r = RunningRagDoll();
    FrameTime frame(0.005f);
    int framesWithSteps = 0, framesCounted = 0;
    for (int i = 0; i < 100; ++i) {
        const float simBefore = r->m_fSimTime;
        r->Update();
        framesWithSteps += r->m_fSimTime > simBefore ? 1 : 0;
        framesCounted += r->m_bStepped ? 1 : 0;
    }
    EXPECT_GT(framesCounted, 0);
    EXPECT_LT(framesCounted, framesWithSteps);
    EXPECT_NEAR(r->m_dElapsed, framesCounted * double(0.005f), 1e-9);
}

TEST(RagDollStep, IntegrationFallsFromRestAndKeepsTheOtherVelocity) {
    auto r = RunningRagDoll();
    ZParticle& still = AddLoose(*r, "kamien", {3, 100, -2});
    ZParticle& sliding = AddLoose(*r, "kamien2", {0, 0, 0});
    sliding.m_vPrevPos = {-0.5f, 0, 0};
    int steps = 0;
    for (int n : {1, 2, 3, 10}) {
        while (steps < n) {
            r->Integrate();
            ++steps;
        }
        SCOPED_TRACE(n);
        ExpectVec(still.m_vPos, {3, 100 + g * float(n * (n + 1) / 2), -2}, 1e-4f);
        EXPECT_NEAR(sliding.m_vPos.x, 0.5f * float(n), 1e-5f);
    }
}

TEST(RagDollStep, AFreeParticleFallsOneStepAtATimeThroughTheWholeFrame) {
    auto r = RunningRagDoll();
    ZParticle& stone = AddLoose(*r, "kamien", {0, 50, 0});
    FrameTime frame(0.1f);
    for (int i = 0; i < 3; ++i) r->Update();   // 12 steps
    EXPECT_NEAR(stone.m_vPos.y, 50 + g * 78, 1e-4f);
    EXPECT_EQ(stone.m_vLastPos, stone.m_vPos);
}

TEST(RagDollStep, AContactRestartsTheParticleFromRestUnderGravityAlone) {
    auto r = RunningRagDoll();
    ZParticle& p = AddLoose(*r, "kamien", {1, 10, 1});
    p.m_vPrevPos = {0, 12, 0};   // was moving fast
    p.m_iContacts = 2;

    r->Integrate();
    EXPECT_EQ(p.m_vPos, (Vec3{1, 10 + g, 1}));
    EXPECT_EQ(p.m_vPrevPos, (Vec3{1, 10, 1}));
    EXPECT_EQ(p.m_iContacts, 0u);

    // The old speed is gone: next step moves g plus one more g.
    r->Integrate();
    ExpectVec(p.m_vPos, {1, 10 + 3 * g, 1});
}

// Two named particles joined by one distance constraint of this rest length.
void JoinPair(ECharacterRagDoll& r, float rest) {
    ASSERT_TRUE(r.AddDistanceConstraint("L_udo1", "L_udo2", 0.5f, 0.5f, false, 0, 0, ""));
    r.m_DistanceConstraints.front().fRestLength = rest;
    r.m_DistanceConstraints.front().fRestLength2 = rest * rest;
    r.BuildDistanceTable();
    r.RefreshDistanceTable();
}

TEST(RagDollStep, RelaxDistancesCorrectsOnePairPerItsCase) {
    const struct {
        const char* what;
        Vec3 a, b;
        float rest;
        Vec3 wantA, wantB;
    } cases[] = {
        {"coincident: apart by 0.2 on every axis", {5, 5, 5}, {5, 5, 5}, 10, {4.9f, 4.9f, 4.9f}, {5.1f, 5.1f, 5.1f}},
        {"within 0.01 on every axis: nudged", {0, 0, 0}, {0.01f, -0.01f, 0.005f}, 10,
         {-0.1f, -0.1f, -0.1f}, {0.11f, 0.09f, 0.105f}},
        {"one axis past 0.01: the formula", {0, 0, 0}, {0.02f, 0, 0}, 0, {0.01f, 0, 0}, {0.01f, 0, 0}},
        {"twice the rest length: 0.3 each", {0, 0, 0}, {20, 0, 0}, 10, {6, 0, 0}, {14, 0, 0}},
        {"twice, on a diagonal", {0, 0, 0}, {12, 16, 0}, 10, {3.6f, 4.8f, 0}, {8.4f, 11.2f, 0}},
        {"at the rest length: untouched", {1, 2, 3}, {1, 12, 3}, 10, {1, 2, 3}, {1, 12, 3}},
        {"half the rest length: pushed apart", {0, 0, 0}, {0, 0, 5}, 10, {0, 0, -1.5f}, {0, 0, 6.5f}},
        {"rest length 0: onto the midpoint", {0, 0, 0}, {4, 2, 0}, 0, {2, 1, 0}, {2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = RunningRagDoll();
        JoinPair(*r, c.rest);
        P(*r, "L_udo1") = c.a;
        P(*r, "L_udo2") = c.b;
        r->RelaxDistances();
        ExpectVec(P(*r, "L_udo1"), c.wantA);
        ExpectVec(P(*r, "L_udo2"), c.wantB);
    }
}

TEST(RagDollStep, RelaxDistancesWalksTheNewestConstraintFirstOnMovedPositions) {
    auto r = RunningRagDoll();
    P(*r, "L_udo1") = {0, 0, 0};
    P(*r, "L_udo2") = {20, 0, 0};
    P(*r, "L_udo3") = {40, 0, 0};
    ASSERT_TRUE(r->AddDistanceConstraint("L_udo1", "L_udo2", 0.5f, 0.5f, false, 0, 0, ""));
    ASSERT_TRUE(r->AddDistanceConstraint("L_udo2", "L_udo3", 0.5f, 0.5f, false, 0, 0, ""));
    for (strDistanceConstraint& c : r->m_DistanceConstraints) c.fRestLength2 = 100;
    r->BuildDistanceTable();
    r->RefreshDistanceTable();

    r->RelaxDistances();

    // udo2-udo3 ran first, on the untouched pair: 0.3 of 20 each.
    ExpectVec(P(*r, "L_udo3"), {34, 0, 0});
    // udo1-udo2 then saw udo2 already at 26, not at 20.
    EXPECT_GT(P(*r, "L_udo1").x, 6.5f);
    EXPECT_NEAR(P(*r, "L_udo1").x + P(*r, "L_udo2").x, 26.0f, 1e-4f);
}

TEST(RagDollStep, RelaxSelfCollisionsOnlyPullsPairsBeyondTheirLimit) {
    const struct {
        const char* what;
        Vec3 b;
        Vec3 wantA, wantB;
    } cases[] = {
        {"closer than the limit", {5, 0, 0}, {0, 0, 0}, {5, 0, 0}},
        {"exactly at the limit", {10, 0, 0}, {0, 0, 0}, {10, 0, 0}},
        {"coincident: no nudge", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"twice the limit: 0.3 each", {20, 0, 0}, {6, 0, 0}, {14, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = RunningRagDoll();
        ASSERT_TRUE(r->AddSelfCollisionConstraint("L_lydka1", "P_lydka1", 0.5f, 0.5f, "L_lydka2", "P_lydka2", 0));
        r->m_SelfCollisionConstraints.front().fLimit = 10;
        r->m_SelfCollisionConstraints.front().fLimit2 = 100;
        r->BuildSelfCollisionTable();
        r->RefreshSelfCollisionTable();
        P(*r, "L_lydka1") = {0, 0, 0};
        P(*r, "P_lydka1") = c.b;
        r->RelaxSelfCollisions();
        ExpectVec(P(*r, "L_lydka1"), c.wantA);
        ExpectVec(P(*r, "P_lydka1"), c.wantB);
    }
}

// The relaxations over the constraint lists, kept for tools: the plain ones
// match the tables' formulas, the weighted ones move each end by its share of
// the exact error.
TEST(RagDollStep, TheListRelaxationsCorrectByFormulaOrByShares) {
    enum Op { Distance, DistanceWeighted, Self, SelfWeighted };
    const struct {
        const char* what;
        Op op;
        float b, shareA, shareB;
        float wantA, wantB;
    } cases[] = {
        {"distance, twice the length", Distance, 20, 0.5f, 0.5f, 6, 14},
        {"distance, both at length 0", Distance, 0, 0.5f, 0.5f, 0, 0},
        {"weighted distance, even shares", DistanceWeighted, 20, 0.5f, 0.5f, 5, 15},
        {"weighted distance, all on A", DistanceWeighted, 20, 1, 0, 10, 20},
        {"weighted distance, too close", DistanceWeighted, 5, 0.5f, 0.5f, -2.5f, 7.5f},
        {"weighted distance, coincident", DistanceWeighted, 0, 0.5f, 0.5f, 0, 0},
        {"maximum distance, beyond", Self, 20, 0.5f, 0.5f, 6, 14},
        {"maximum distance, within", Self, 5, 0.5f, 0.5f, 0, 5},
        {"weighted maximum distance, beyond", SelfWeighted, 20, 0.5f, 0.5f, 5, 15},
        {"weighted maximum distance, within", SelfWeighted, 5, 0.5f, 0.5f, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = RunningRagDoll();
        P(*r, "L_udo1") = {0, 0, 0};
        P(*r, "L_udo2") = {c.b, 0, 0};
        // Rest length 10 and limit 10, except for the coincident pair of length 0.
        const float length = c.b == 0 ? 0.0f : 10.0f;
        if (c.op == Distance || c.op == DistanceWeighted) {
            ASSERT_TRUE(r->AddDistanceConstraint("L_udo1", "L_udo2", c.shareA, c.shareB, false, 0, 0, ""));
            r->m_DistanceConstraints.front().fRestLength = length;
            r->m_DistanceConstraints.front().fRestLength2 = length * length;
        } else {
            ASSERT_TRUE(r->AddSelfCollisionConstraint("L_udo1", "L_udo2", c.shareA, c.shareB, "L_udo3", "L_udo4", 0));
            r->m_SelfCollisionConstraints.front().fLimit = length;
            r->m_SelfCollisionConstraints.front().fLimit2 = length * length;
        }
        switch (c.op) {
            case Distance: r->RelaxDistanceList(); break;
            case DistanceWeighted: r->RelaxDistanceListWeighted(); break;
            case Self: r->RelaxSelfCollisionList(); break;
            case SelfWeighted: r->RelaxSelfCollisionListWeighted(); break;
        }
        ExpectVec(P(*r, "L_udo1"), {c.wantA, 0, 0});
        ExpectVec(P(*r, "L_udo2"), {c.wantB, 0, 0});
    }
}

// One step of a stretched pair outside the named set: one pass leaves exactly
// the first correction, four passes bring it to its length.
TEST(RagDollStep, WorldCollisionDecidesBetweenOneAndFourPasses) {
    const struct {
        uint8_t world;
        float separation, tolerance;
    } cases[] = {{0, 8.0f, 1e-4f}, {1, 10.0f, 0.01f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.world));
        coltest::CollisionScene scene;   // an empty world for the gathering
        ESkinMesh mesh;                  // its box is the gathering's
        auto r = RunningRagDoll();
        r->m_pSkinMesh = &mesh;
        r->m_bWorldCollision = c.world;
        ZParticle& a = AddLoose(*r, "kamien1", {0, 0, 0});
        ZParticle& b = AddLoose(*r, "kamien2", {20, 0, 0});
        ASSERT_TRUE(r->AddDistanceConstraint("kamien1", "kamien2", 0.5f, 0.5f, false, 0, 0, ""));
        r->m_DistanceConstraints.front().fRestLength2 = 100;
        r->BuildDistanceTable();
        r->RefreshDistanceTable();
        FrameTime frame(0.02f);   // one step

        r->Step();

        EXPECT_EQ(StepsRun(*r), 1);
        EXPECT_NEAR(b.m_vPos.x - a.m_vPos.x, c.separation, c.tolerance);
        EXPECT_EQ(a.m_vLastPos, a.m_vPos);
    }
}

TEST(RagDollStep, AStepThatRunsNoStepGathersNothingWritesNoBonesButThePinFollowsTheHead) {
    coltest::CollisionScene scene;   // an empty world
    ESkinMesh mesh;                  // gives the gathering its box
    auto r = RunningRagDoll();
    r->m_pSkinMesh = &mesh;
    r->m_bWorldCollision = 1;
    r->m_fTimeAccumulator = -0.02f;
    r->m_bStepped = 1;
    r->m_iNumCollisionTrojkaty = 7;   // what an earlier gathering left
    P(*r, "glowa8") = {1, 2, 3};
    ZParticle& stone = AddLoose(*r, "kamien", {0, 50, 0});
    FrameTime frame(0.01f);
    CallWatch watch;

    r->Step();

    EXPECT_NEAR(r->m_fTimeAccumulator, -0.01f, 1e-6f);
    EXPECT_EQ(r->m_bStepped, 0);
    EXPECT_EQ(r->m_fSimTime, 0.0f);
    EXPECT_EQ(r->m_iNumCollisionTrojkaty, 7);
    EXPECT_EQ(r->m_pCollisionFinder, nullptr);
    EXPECT_EQ(stone.m_vPos, (Vec3{0, 50, 0}));
    EXPECT_EQ(CallWatch::Count(kUpdateBones), 0);
    EXPECT_EQ(r->m_vHeadPin, (Vec3{1, 2, 3}));

    // The next call does step: it gathers the (empty) world and writes the
    // bones once for its steps.
    frame.Set(0.03f);
    r->Step();
    EXPECT_EQ(r->m_bStepped, 1);
    EXPECT_NE(r->m_pCollisionFinder, nullptr);
    EXPECT_EQ(r->m_iNumCollisionTrojkaty, 0);
    EXPECT_EQ(CallWatch::Count(kUpdateBones), 1);
    EXPECT_EQ(r->m_vHeadPin, P(*r, "glowa8"));
}

TEST(RagDollStep, APinnedHeadIsPutBackEveryPassAndThePinStays) {
    auto r = RunningRagDoll();
    r->m_bHeadPinned = 1;
    r->m_vHeadPin = {0, 100, 0};   // far from the torso: the neck leaves it alone
    P(*r, "glowa8") = {0, 60, 0};
    r->m_NamedParticles[kHeadParticle]->m_vPrevPos = {0, 60, 0};
    FrameTime frame(0.1f);

    r->Update();

    EXPECT_EQ(P(*r, "glowa8"), (Vec3{0, 100, 0}));
    EXPECT_EQ(r->m_vHeadPin, (Vec3{0, 100, 0}));

    // Between steps the head may be elsewhere; a pinned pin does not follow it.
    P(*r, "glowa8") = {5, 5, 5};
    r->m_fTimeAccumulator = -0.05f;
    frame.Set(0.01f);
    r->Step();
    EXPECT_EQ(r->m_bStepped, 0);
    EXPECT_EQ(r->m_vHeadPin, (Vec3{0, 100, 0}));
}

} // namespace
