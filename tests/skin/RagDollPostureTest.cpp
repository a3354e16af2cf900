// The rag doll's posture: lying flat, lying on the side and being rolled off
// it, the twisted head put back on the spine, and the rules that stop the
// simulation.
#include "base/Console.h"
#include "engine/EEngine.h"
#include "skin/ESkinMesh.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/skin/RagDollStepSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

using physicstest::CallWatch;
using ragdolltest::FrameTime;
using ragdolltest::P;
using ragdolltest::RunningRagDoll;

constexpr const char* kKeepBindPose = "ECharacterRagDoll::SetKeepBindPose";

// A skeleton of the 49 bone slots only, one node each, numbered by slot; the
// tests place the bones' rag-doll targets by hand.
struct Skeleton {
    ESkinMesh mesh;
    strSkinMeshNode nodes[NUM_BONE_SLOTS];

    Skeleton() {
        mesh.m_pNodes = nodes;
        mesh.m_iNumNodes = NUM_BONE_SLOTS;
        for (int slot = 0; slot < NUM_BONE_SLOTS; ++slot) {
            nodes[slot].iIndex = slot;
            mesh.m_pBones[slot] = &nodes[slot];
        }
    }
    ~Skeleton() { mesh.m_pNodes = nullptr; }
    Vec3& T(int slot) { return nodes[slot].vRagDollTarget; }
};

// The running rag doll of that skeleton's mesh.
std::unique_ptr<ECharacterRagDoll> RagDollOn(Skeleton& s) {
    auto r = RunningRagDoll();
    r->m_pSkinMesh = &s.mesh;
    return r;
}

void ExpectVec(const Vec3& got, const Vec3& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(RagDollPosture, LyingFlatNeedsThePelvisAndTorsoWithinLessThan23Units) {
    const struct {
        const char* what;
        const char* particle;
        float height;
        bool flat;
    } cases[] = {
        {"all level", "P_tulow4", 0, true},
        {"a torso particle 22.9 up", "P_tulow4", 22.9f, true},
        {"a torso particle exactly 23 up", "P_tulow4", 23, false},
        {"a pelvis particle 23 down", "miednica6", -23, false},
        {"the head 100 up: not counted", "glowa1", 100, true},
        {"a thigh 100 up: not counted", "L_udo1", 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = RunningRagDoll();
        P(*r, c.particle).y = c.height;
        EXPECT_EQ(r->IsLyingFlat(), c.flat);
    }
}

// A body lying along z, hips at (0, 25, 0) and shoulders at (0, 25, 50);
// `across` runs from the left to the right shoulder and from the left to the
// right thigh (or the other way for the thighs when `hipsAgainst`).
void LayBody(Skeleton& s, const Vec3& across, bool hipsAgainst) {
    const Vec3 shoulders{0, 25, 50}, hips{0, 25, 0};
    s.T(BONE_L_CLAVICLE) = shoulders - across * 0.5f;
    s.T(BONE_R_CLAVICLE) = shoulders + across * 0.5f;
    const Vec3 thighs = hipsAgainst ? -across : across;
    s.T(BONE_L_THIGH) = hips - thighs * 0.5f;
    s.T(BONE_R_THIGH) = hips + thighs * 0.5f;
}

// The roll turns about the hips-to-shoulders line (here +z) by 0.0012 radians
// a step, the sense set by the shoulder that is up, and lifts by 0.005. A
// particle 10 to the +x of that line rises or sinks by 10 sin(0.0012).
TEST(RagDollPosture, ABodyOnItsSideIsRolledAboutItsSpineAndLifted) {
    const float turn = 10 * std::sin(0.0012f);
    const struct {
        const char* what;
        double elapsed;
        Vec3 across;
        bool hipsAgainst;
        uint8_t onSide;
        int32_t sideUp;
        float rise;   // of the particle off the line; NAN: nothing moves
    } cases[] = {
        {"right shoulder up", 1.0, {0, 30, 0}, false, 1, 1, -turn + 0.005f},
        {"left shoulder up", 1.0, {0, -30, 0}, false, 1, 0, turn + 0.005f},
        {"right shoulder up in the first 0.3 s", 0.29, {0, 30, 0}, false, 0, 5, NAN},
        {"on the back", 1.0, {30, 0, 0}, false, 0, 5, NAN},
        {"hips turned against the shoulders", 1.0, {0, 30, 0}, true, 1, 1, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Skeleton s;
        auto r = RagDollOn(s);
        r->m_dElapsed = c.elapsed;
        r->m_iSideUp = 5;   // kept when the body is not on its side
        LayBody(s, c.across, c.hipsAgainst);
        ZParticle& off = *r->m_NamedParticles[FindNamedParticleIndex("L_udo1")];
        ZParticle& on = *r->m_NamedParticles[FindNamedParticleIndex("L_udo2")];
        off.m_vPos = off.m_vPrevPos = {10, 25, 25};
        on.m_vPos = on.m_vPrevPos = {0, 25, 30};

        r->RollOffSide();

        EXPECT_EQ(r->m_bOnSide, c.onSide);
        EXPECT_EQ(r->m_iSideUp, c.sideUp);
        if (std::isnan(c.rise)) {
            EXPECT_EQ(off.m_vPos, (Vec3{10, 25, 25}));
            EXPECT_EQ(on.m_vPos, (Vec3{0, 25, 30}));
        } else {
            EXPECT_NEAR(off.m_vPos.y - 25, c.rise, 1e-5f);
            EXPECT_NEAR(off.m_vPos.x, 10 * std::cos(0.0012f), 1e-5f);
            EXPECT_NEAR(off.m_vPos.z, 25, 1e-5f);
            ExpectVec(on.m_vPos, {0, 25.005f, 30});
            // Only positions move: the next integration makes it speed.
            EXPECT_EQ(off.m_vPrevPos, (Vec3{10, 25, 25}));
        }
    }
}

TEST(RagDollPosture, ShouldersAtExactlyThirtyDegreesAreNotOnTheSide) {
    // (x, 1, 0) with |.| exactly 2 in single precision: s.y is exactly 0.5.
    const Vec3 across{1.7320508f, 1, 0};
    ASSERT_EQ(Normalize(across).y, 0.5f);
    for (float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        Skeleton s;
        auto r = RagDollOn(s);
        r->m_dElapsed = 1.0;
        s.T(BONE_L_CLAVICLE) = {0, 10, 50};
        s.T(BONE_R_CLAVICLE) = {across.x, 10 + sign * across.y, 50};
        s.T(BONE_L_THIGH) = {0, 10, 0};
        s.T(BONE_R_THIGH) = {across.x, 10 + sign * across.y, 0};
        P(*r, "L_udo1") = {10, 25, 25};

        r->RollOffSide();

        EXPECT_EQ(r->m_bOnSide, 0);
        EXPECT_EQ(P(*r, "L_udo1"), (Vec3{10, 25, 25}));
    }
}

// A body on its back along +z: hips at the origin, shoulders and upper arms
// 50 up the spine, head, neck and head nub above, measured differently from
// where they stand so that a rewrite shows.
void LayStraight(Skeleton& s) {
    s.T(BONE_L_THIGH) = {-10, 0, 0};
    s.T(BONE_R_THIGH) = {10, 0, 0};
    s.T(BONE_L_CLAVICLE) = {-15, 0, 50};
    s.T(BONE_R_CLAVICLE) = {15, 0, 50};
    s.T(BONE_L_UPPERARM) = {-20, 0, 50};
    s.T(BONE_R_UPPERARM) = {20, 0, 50};
    s.T(BONE_NECK) = {0, 0, 60};
    s.T(BONE_HEAD) = {0, 0, 65};
    s.T(BONE_HEADNUB) = {0, 0, 75};
    s.mesh.m_fBody[MEASURE_BODY_HEIGHT] = 70;
    s.mesh.m_fBody[MEASURE_NECK_LENGTH] = 8;
    s.mesh.m_fBody[MEASURE_HEADNUB_LENGTH] = 12;
}

TEST(RagDollPosture, ATwistedBodyHasItsHeadPutBackOnTheSpine) {
    const struct {
        const char* what;
        void (*twist)(Skeleton&);
        bool twisted;
    } cases[] = {
        {"straight", [](Skeleton&) {}, false},
        {"hips turned round", [](Skeleton& s) { std::swap(s.T(BONE_L_THIGH), s.T(BONE_R_THIGH)); }, true},
        {"shoulders turned round", [](Skeleton& s) { std::swap(s.T(BONE_L_CLAVICLE), s.T(BONE_R_CLAVICLE)); }, true},
        {"upper arms turned round", [](Skeleton& s) { std::swap(s.T(BONE_L_UPPERARM), s.T(BONE_R_UPPERARM)); }, true},
        {"head down the spine", [](Skeleton& s) { s.T(BONE_HEADNUB) = {0, 0, 55}; }, true},
        {"head square to the spine", [](Skeleton& s) { s.T(BONE_HEADNUB) = {0, 10, 65}; }, false},
        {"hips square to the arms", [](Skeleton& s) {
             s.T(BONE_L_THIGH) = {0, -10, 0};
             s.T(BONE_R_THIGH) = {0, 10, 0};
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Skeleton s;
        LayStraight(s);
        c.twist(s);
        const Vec3 nub = s.T(BONE_HEADNUB);
        auto r = RagDollOn(s);
        CallWatch watch;

        r->CheckTwist();

        EXPECT_EQ(r->m_bTwisted, c.twisted ? 1 : 0);
        EXPECT_EQ(CallWatch::Count(kKeepBindPose), c.twisted ? 1 : 0);
        if (c.twisted) {
            // On the spine from the hips' midpoint, at the measured lengths.
            ExpectVec(s.T(BONE_HEAD), {0, 0, 70});
            ExpectVec(s.T(BONE_NECK), {0, 0, 62});
            ExpectVec(s.T(BONE_HEADNUB), {0, 0, 82});
        } else {
            EXPECT_EQ(s.T(BONE_HEAD), (Vec3{0, 0, 65}));
            EXPECT_EQ(s.T(BONE_NECK), (Vec3{0, 0, 60}));
            EXPECT_EQ(s.T(BONE_HEADNUB), nub);
        }
    }
}

TEST(RagDollPosture, TheTwistedFlagStaysOnceTheBodyStraightens) {
    Skeleton s;
    LayStraight(s);
    s.T(BONE_HEADNUB) = {0, 0, 55};
    auto r = RagDollOn(s);
    r->CheckTwist();
    ASSERT_EQ(r->m_bTwisted, 1);

    LayStraight(s);
    CallWatch watch;
    r->CheckTwist();
    EXPECT_EQ(r->m_bTwisted, 1);
    EXPECT_EQ(s.T(BONE_HEAD), (Vec3{0, 0, 65}));   // no longer rewritten
    EXPECT_EQ(CallWatch::Count(kKeepBindPose), 0);
}

TEST(RagDollPosture, WithoutAMeshOrItsBonesThePoseTestsDoNothing) {
    Skeleton s;
    LayStraight(s);
    s.T(BONE_HEADNUB) = {0, 0, 55};      // twisted
    s.mesh.m_pBones[BONE_NECK] = nullptr;
    s.mesh.m_pBones[BONE_R_THIGH] = nullptr;
    for (ESkinMesh* mesh : {static_cast<ESkinMesh*>(nullptr), &s.mesh}) {
        auto r = RunningRagDoll();
        r->m_pSkinMesh = mesh;
        r->m_dElapsed = 1.0;
        P(*r, "L_udo1") = {10, 25, 25};
        r->CheckTwist();
        r->RollOffSide();
        EXPECT_EQ(r->m_bTwisted, 0);
        EXPECT_EQ(P(*r, "L_udo1"), (Vec3{10, 25, 25}));
        EXPECT_FALSE(r->IsSpineStuck());
    }
}

// The stop rules, frame by frame. The root's x follows `x` (frame number in,
// history filled with frame 0's position as a start does); every frame's
// second Step stepped. Expected: the stop comes in the `nth` frame whose
// elapsed time at the test exceeds `after`.
TEST(RagDollPosture, TheStopRulesEndTheSimulation) {
    const struct {
        const char* what;
        float frame;
        uint8_t onSide;
        float (*x)(int);
        double after;
        int nth;
    } cases[] = {
        {"still on its back", 0.05f, 0, [](int) { return 0.0f; }, 2.0, 1},
        // The two samples after 2 s still span the fall.
        {"settled at 1.9 s on its back", 0.05f, 0, [](int i) { return float(std::min(i, 38)); }, 2.0, 3},
        // h is the step, 0.0215, for frames longer than a step: 4 h = 0.086.
        {"creeping under 4 h", 0.05f, 0, [](int i) { return 0.08f * float(i); }, 2.0, 3},
        {"creeping over 4 h, under 7.4 h", 0.05f, 0, [](int i) { return 0.09f * float(i); }, 4.0, 1},
        // h is the frame for frames shorter than a step: 4 h = 0.04.
        {"short frames, creeping under 4 h", 0.01f, 0, [](int i) { return 0.035f * float(i); }, 2.0, 3},
        {"short frames, creeping over 4 h", 0.01f, 0, [](int i) { return 0.05f * float(i); }, 4.0, 1},
        {"settled at 1.9 s on its side", 0.05f, 1, [](int i) { return float(std::min(i, 38)); }, 4.0, 3},
        {"creeping over 4 h on its side", 0.05f, 1, [](int i) { return 0.09f * float(i); }, 4.0, 3},
        // Between 4 and 5 s both tests sample, so the first one already sees
        // the last two positions the frame before: it stops one frame after
        // the root comes to rest.
        {"coming to rest at 4.2 s", 0.05f, 0, [](int i) { return 0.2f * float(std::min(i, 84)); }, 4.0, 6},
        {"moving on", 0.05f, 0, [](int i) { return float(i); }, 8.0, 1},
        {"moving on, on its side", 0.05f, 1, [](int i) { return float(i); }, 8.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Skeleton s;
        auto r = RagDollOn(s);
        r->m_bOnSide = c.onSide;
        for (Vec3& h : r->m_vRootHistory) h = {c.x(0), 0, 0};
        FrameTime frame(c.frame);
        int framesAfter = 0;
        for (int i = 0; i < 2000 && r->m_bActive; ++i) {
            s.T(BONE_ROOT) = {c.x(i), 0, 0};
            r->m_bStepped = 1;
            const double before = r->m_dElapsed;
            if (before > c.after) ++framesAfter;
            const bool active = r->CheckStop();
            EXPECT_EQ(active, r->m_bActive != 0);
            if (!active) {
                EXPECT_EQ(framesAfter, c.nth) << "stopped at " << before;
                EXPECT_NEAR(r->m_dElapsed, before + c.frame, 1e-6);
            }
        }
        EXPECT_EQ(r->m_bActive, 0);
    }
}

TEST(RagDollPosture, AFrameWhoseSecondStepRanNoStepDoesNotCount) {
    Skeleton s;
    auto r = RagDollOn(s);
    r->m_dElapsed = 9.0;   // past every limit
    s.T(BONE_ROOT) = {5, 5, 5};
    FrameTime frame(0.05f);
    r->m_bStepped = 0;

    EXPECT_TRUE(r->CheckStop());
    EXPECT_EQ(r->m_bActive, 1);
    EXPECT_EQ(r->m_dElapsed, 9.0);
    EXPECT_EQ(r->m_vRootHistory[2], (Vec3{}));
}

TEST(RagDollPosture, WithoutARootOnlyTheEightSecondLimitStops) {
    Skeleton s;
    s.mesh.m_pBones[BONE_ROOT] = nullptr;
    auto r = RagDollOn(s);
    FrameTime frame(0.05f);
    double stoppedAt = -1;
    for (int i = 0; i < 200 && r->m_bActive; ++i) {
        r->m_bStepped = 1;
        stoppedAt = r->m_dElapsed;
        r->CheckStop();
    }
    EXPECT_EQ(r->m_bActive, 0);
    EXPECT_GT(stoppedAt, 8.0);
    EXPECT_LT(stoppedAt, 8.0 + 0.05);
}

// The spine test reads the last gathering's triangles: head nub to neck, neck
// to root, root to between the calves, the first hit reported with the world
// clock.
TEST(RagDollPosture, ASpineThroughTheWorldIsReportedOnce) {
    Skeleton s;
    LayStraight(s);
    s.T(BONE_ROOT) = {0, 0, 0};
    s.T(BONE_L_CALF) = {-10, 0, -40};
    s.T(BONE_R_CALF) = {10, 0, -40};
    auto r = RagDollOn(s);
    EXPECT_FALSE(r->IsSpineStuck());

    // A wall across the spine between the root and the neck.
    CollisionTriangle& wall = r->CollisionTriangles()[0];
    wall.vA = {-100, -100, 30};
    wall.vB = {100, -100, 30};
    wall.vC = {0, 100, 30};
    wall.vNormal = {0, 0, 1};
    wall.vAABBmin = {-100, -100, 30};
    wall.vAABBmax = {100, 100, 30};
    r->m_iNumCollisionTrojkaty = 1;
    const float clock = Engine.TotalTime();
    EngineTestAccess::TotalTime() = 12.5f;
    EXPECT_TRUE(r->IsSpineStuck());
    EXPECT_EQ(Console.GetLine(Console::kLines - 1), "12.500000, kregoslup wbity");
    EngineTestAccess::TotalTime() = clock;

    // Moved off the spine's line: nothing is reported.
    wall.vA.x = wall.vB.x = wall.vC.x = 500;
    wall.vAABBmin.x = 400;
    wall.vAABBmax.x = 600;
    Console.Print("-");
    EXPECT_FALSE(r->IsSpineStuck());
    EXPECT_EQ(Console.GetLine(Console::kLines - 1), "-");
}

} // namespace
