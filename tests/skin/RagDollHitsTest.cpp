// Hits, pushes and region impulses on the rag doll: which regions a hit on a
// zone sets and for how long, the reduction for a body already lying flat, how
// many steps a region pushes, the legs drifting apart, the one-unit limit on a
// step's impulses and a velocity given to the whole body.
#include "tests/skin/RagDollTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ragdolltest::NamedRagDoll;
using ragdolltest::P;

// Drives the rag doll through its hit and push calls, then reads back its region table and
// particle positions. A hit fills two parallel arrays, a time and an impulse per region;
// ApplyRegionImpulses then moves the particles of each region that still has time and counts that
// time down by m_fTimeStep, so a test that steps the doll sets the time step first. Particles
// start at the origin unless a test places them, so a position can be read directly as the
// distance moved. The last tests bypass the region table: a velocity for the whole body and the
// direct group pushes change positions at once.
enum { HEAD = 0, UPPER = 1, LOWER = 2, LARM = 3, RARM = 4, LLEG = 5, RLEG = 6 };

// Compares each component on its own, not the distance between the points. A NaN component makes
// its comparison false, so a failed normalisation shows up as a mismatch.
bool Near(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

std::string Text(const Vec3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Leftovers of an earlier hit in every region, so a test sees them cleared.
void FillRegions(ECharacterRagDoll& r) {
    // The table has twelve slots, more than the seven named above, so the unnamed ones get
    // leftovers too and must also come back cleared.
    for (int i = 0; i < 12; ++i) {
        r.m_fRegionImpulseTime[i] = 9.0f;
        r.m_vRegionImpulse[i] = Vec3{7, 7, 7};
    }
}

// One region a hit must set. The factor scales the unit hit direction, and a negative one pushes
// the region against the hit, as with the upper torso when a leg is struck.
struct Expected {
    int region;
    float seconds;
    float factor;
};

// The time limit depends on the zone: 1.2 s for legs and chest, 0.5 s for the belly, 1.0 s for the
// head. "glowa" at 0.99 sets HEAD and UPPER, but at exactly 1.0 HEAD alone. The arm zones have no
// secondary region at either time tried.
TEST(RagDollHit, EachZoneSetsItsRegionsAndTheEarlyOnesOnlyStrictlyBeforeTheLimit) {
    struct Case {
        const char* zone;
        float t;
        std::vector<Expected> regions;
    };
    // Rows sit just below a limit and exactly on it, so a change from "before" to "up to" fails
    // here. The mixed spelling shows that upper and lower case in a zone name make no difference.
    const Case cases[] = {
        {"lewa_reka", 0, {{LARM, 0.5f, 0.42f}}},
        {"PRAWA_REKA", 5, {{RARM, 0.5f, 0.42f}}},
        {"Lewa_Noga", 1.19f, {{LLEG, 0.2f, 0.3f}, {UPPER, 0.6f, -0.9f}}},
        {"lewa_noga", 1.2f, {{LLEG, 0.2f, 0.3f}}},
        {"prawa_noga", 0, {{RLEG, 0.2f, 0.3f}, {UPPER, 0.6f, -0.9f}}},
        {"gorny_tulow", 0, {{UPPER, 0.6f, 0.3f}, {LARM, 0.35f, 0.4f}, {RARM, 0.35f, 0.4f}}},
        {"gorny_tulow", 1.2f, {{UPPER, 0.6f, 0.3f}}},
        {"dolny_tulow", 0.49f, {{LOWER, 0.7f, 0.37f}, {LARM, 0.35f, -0.4f}, {RARM, 0.35f, -0.4f}}},
        {"Manierka", 0, {{LOWER, 0.7f, 0.37f}, {LARM, 0.35f, -0.4f}, {RARM, 0.35f, -0.4f}}},
        {"menazka", 0.3f, {{LOWER, 0.7f, 0.37f}, {LARM, 0.35f, -0.4f}, {RARM, 0.35f, -0.4f}}},
        {"ladownica1", 0.5f, {{LOWER, 0.7f, 0.37f}}},
        {"LADOWNICA2", 0, {{LOWER, 0.7f, 0.37f}, {LARM, 0.35f, -0.4f}, {RARM, 0.35f, -0.4f}}},
        {"glowa", 0.99f, {{HEAD, 0.6f, 0.93f}, {UPPER, 0.46f, 0.83f}}},
        {"GLOWA", 1.0f, {{HEAD, 0.6f, 0.93f}}},
        // Anything the table does not name hits the chest.
        {"tulow", 1.19f, {{UPPER, 0.6f, 0.3f}, {LARM, 0.35f, 0.4f}, {RARM, 0.35f, 0.4f}}},
        {"", 0, {{UPPER, 0.6f, 0.3f}, {LARM, 0.35f, 0.4f}, {RARM, 0.35f, 0.4f}}},
        {"glowa2", 2, {{UPPER, 0.6f, 0.3f}}},
        {nullptr, 0, {{UPPER, 0.6f, 0.3f}, {LARM, 0.35f, 0.4f}, {RARM, 0.35f, 0.4f}}},
    };
    const Vec3 direction{0, 0, -5};   // any length: only its direction counts
    // The direction above brought to unit length. A leg hit at 1.19 s therefore leaves n * -0.9 =
    // (0, 0, 0.9) in UPPER, opposite to the hit.
    const Vec3 n{0, 0, -1};
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the null zone gets a printable
        // label.
        SCOPED_TRACE(std::string(c.zone ? c.zone : "(null)") + " at t = " + std::to_string(c.t));
        auto r = NamedRagDoll();
        FillRegions(*r);
        r->m_fSimTime = c.t;
        r->Hit(c.zone, &direction);
        for (int region = 0; region < 12; ++region) {
            // Zero stands for a region the row does not list: its 9 seconds and its (7, 7, 7) must
            // both be gone after the hit.
            float seconds = 0, factor = 0;
            for (const Expected& e : c.regions)
                if (e.region == region) seconds = e.seconds, factor = e.factor;
            EXPECT_FLOAT_EQ(r->m_fRegionImpulseTime[region], seconds) << "region " << region;
            EXPECT_TRUE(Near(r->m_vRegionImpulse[region], n * factor))
                << "region " << region << ": " << Text(r->m_vRegionImpulse[region]);
        }
    }
}

TEST(RagDollHit, APushIsABellyHit) {
    // Length 5, so the unit direction is (0.6, 0, 0.8).
    const Vec3 direction{3, 0, 4};
    for (float t : {0.0f, 0.5f}) {
        auto r = NamedRagDoll();
        FillRegions(*r);
        r->m_fSimTime = t;
        r->Push(&direction);
        EXPECT_FLOAT_EQ(r->m_fRegionImpulseTime[LOWER], 0.7f);
        EXPECT_TRUE(Near(r->m_vRegionImpulse[LOWER], Vec3{0.6f, 0, 0.8f} * 0.37f));
        // Time is checked on one arm and impulse on the other, since a belly hit gives both arms
        // the same values. At exactly 0.5 s the arms are already left out.
        EXPECT_FLOAT_EQ(r->m_fRegionImpulseTime[LARM], t < 0.5f ? 0.35f : 0.0f) << t;
        EXPECT_TRUE(Near(r->m_vRegionImpulse[RARM], t < 0.5f ? Vec3{0.6f, 0, 0.8f} * -0.4f : Vec3{})) << t;
        EXPECT_EQ(r->m_fRegionImpulseTime[UPPER], 0.0f);
    }
}

// For the head the time falls to a tenth, 0.6 to 0.06 s, and the impulse to a fifth, 0.93 to
// 0.186. UPPER stays at zero for another reason: two seconds is past the head's 1.0 s limit.
TEST(RagDollHit, ABodyLyingFlatAtTheStartBarelyReactsForThreeSeconds) {
    const Vec3 direction{1, 0, 0};
    auto r = NamedRagDoll();
    r->m_fTimeStep = ECharacterRagDoll::kTimeStep;
    r->m_bLyingAtStart = 1;
    r->m_fSimTime = 2;
    r->Hit("glowa", &direction);
    EXPECT_NEAR(r->m_fRegionImpulseTime[HEAD], 0.06f, 1e-6f);
    EXPECT_TRUE(Near(r->m_vRegionImpulse[HEAD], Vec3{0.186f, 0, 0}));
    EXPECT_EQ(r->m_fRegionImpulseTime[UPPER], 0.0f);
    // Ten steps are more than 0.06 s can fill; the total must stop at three pushes, 0.558.
    for (int step = 0; step < 10; ++step) r->ApplyRegionImpulses();
    EXPECT_NEAR(P(*r, "glowa5").x, 3 * 0.186f, 1e-5f) << "three steps of 0.186";

    // The reduction ends at exactly three seconds, although m_bLyingAtStart is still set.
    r->m_fSimTime = 3;
    r->Hit("glowa", &direction);
    EXPECT_FLOAT_EQ(r->m_fRegionImpulseTime[HEAD], 0.6f);
    EXPECT_TRUE(Near(r->m_vRegionImpulse[HEAD], Vec3{0.93f, 0, 0}));
}

// A region pushes when its time is above zero at the start of a step, so the count is the time
// divided by the step, rounded up. For 0.5 s, 23 steps do not use the time up and the 24th still
// pushes with what is left.
TEST(RagDollHit, ARegionPushesOnEveryStepUntilItsTimeHasRunOutIncludingTheLastOne) {
    const std::pair<float, int> cases[] = {{0.5f, 24}, {0.2f, 10}, {0.35f, 17}, {0.46f, 22}, {0.6f, 28},
                                           {0.7f, 33}, {0.0f, 0}};
    for (auto [seconds, steps] : cases) {
        auto r = NamedRagDoll();
        r->m_fTimeStep = ECharacterRagDoll::kTimeStep;
        r->m_fRegionImpulseTime[HEAD] = seconds;
        // Far below the one-unit limit and along +y only, so each push shows as a strict rise of
        // glowa1.
        r->m_vRegionImpulse[HEAD] = Vec3{0, 0.01f, 0};
        int pushed = 0;
        // Longer than the longest case, 33 steps, so a region that went on pushing after its time
        // would be counted.
        for (int step = 0; step < 60; ++step) {
            const float before = P(*r, "glowa1").y;
            r->ApplyRegionImpulses();
            pushed += P(*r, "glowa1").y > before ? 1 : 0;
        }
        EXPECT_EQ(pushed, steps) << seconds << " s";
    }
}

// The second hit must wipe what the first left in HEAD, not merely overwrite the regions it sets
// itself.
TEST(RagDollHit, TwoHitsInARowLeaveOnlyTheSecond) {
    const Vec3 direction{0, 1, 0};
    auto r = NamedRagDoll();
    r->Hit("glowa", &direction);
    r->Hit("lewa_reka", &direction);
    for (int region = 0; region < 12; ++region) {
        EXPECT_EQ(r->m_fRegionImpulseTime[region], region == LARM ? 0.5f : 0.0f) << region;
        EXPECT_TRUE(Near(r->m_vRegionImpulse[region], region == LARM ? Vec3{0, 0.42f, 0} : Vec3{})) << region;
    }
}

TEST(RagDollHit, ANullDirectionChangesNothingAndAZeroOneStartsTheClocksWithoutAPush) {
    auto r = NamedRagDoll();
    r->m_fTimeStep = ECharacterRagDoll::kTimeStep;
    FillRegions(*r);
    // A null direction must be turned away before the table is cleared, or the leftovers would not
    // survive.
    r->Hit("glowa", nullptr);
    r->Push(nullptr);
    for (int region = 0; region < 12; ++region) {
        EXPECT_EQ(r->m_fRegionImpulseTime[region], 9.0f);
        EXPECT_TRUE(Near(r->m_vRegionImpulse[region], Vec3{7, 7, 7}));
    }

    // A zero vector has no direction to normalise. The hit still counts: old regions are cleared
    // and the new times set, but the impulses must be zero rather than NaN.
    const Vec3 zero{};
    r->Hit("glowa", &zero);
    EXPECT_FLOAT_EQ(r->m_fRegionImpulseTime[HEAD], 0.6f);
    EXPECT_FLOAT_EQ(r->m_fRegionImpulseTime[UPPER], 0.46f);
    EXPECT_EQ(r->m_fRegionImpulseTime[LARM], 0.0f);
    // Pinning the head turns the legs' drift off, so any movement found below could come only from
    // the region impulses.
    r->SetHeadPinned(true);
    r->ApplyRegionImpulses();
    for (int i = 0; i < r->m_iNumParticles; ++i) EXPECT_TRUE(Near(r->m_Particles[i].m_vPos, Vec3{})) << i;
    // The clock runs down by one step even though the impulse moved nothing.
    EXPECT_FLOAT_EQ(r->m_fRegionImpulseTime[HEAD], 0.6f - ECharacterRagDoll::kTimeStep);
}

// The left-to-right line of the body along +x: L_tulow1 at the origin,
// P_tulow1 ten units to its right.
std::unique_ptr<ECharacterRagDoll> BodyAlongX() {
    auto r = NamedRagDoll();
    r->m_fTimeStep = ECharacterRagDoll::kTimeStep;
    for (int i = 0; i < r->m_iNumParticles; ++i) r->m_Particles[i].m_vPos = Vec3{};
    P(*r, "P_tulow1") = Vec3{10, 0, 0};
    return r;
}

// No region has time here, so the drift acts alone: 0.07 a step, right leg towards +x and left
// towards -x. The torso line that gives the direction does not move, so a second step adds the
// same again, 0.14 in all.
TEST(RagDollRegionImpulses, TheLegsDriftApartOnEveryStepUnlessTheHeadIsPinned) {
    auto r = BodyAlongX();
    r->ApplyRegionImpulses();
    EXPECT_TRUE(Near(P(*r, "P_udo1"), Vec3{0.07f, 0, 0}));
    EXPECT_TRUE(Near(P(*r, "P_miednica4"), Vec3{0.07f, 0, 0}));
    EXPECT_TRUE(Near(P(*r, "L_udo1"), Vec3{-0.07f, 0, 0}));
    EXPECT_TRUE(Near(P(*r, "L_lydka3"), Vec3{})) << "the feet follow only through the constraints";
    EXPECT_TRUE(Near(P(*r, "glowa1"), Vec3{}));
    r->ApplyRegionImpulses();
    EXPECT_TRUE(Near(P(*r, "L_udo1"), Vec3{-0.14f, 0, 0}));

    auto pinned = BodyAlongX();
    pinned->SetHeadPinned(true);
    pinned->ApplyRegionImpulses();
    EXPECT_TRUE(Near(P(*pinned, "P_udo1"), Vec3{}));
}

// The limit applies to the sum of a particle's impulses and shortens it without turning it.
// L_tulow1 collects (0, 0.9, 0.9), about 1.27 long, and is scaled back to length 1.
TEST(RagDollRegionImpulses, NoParticleMovesMoreThanOneUnitInAStep) {
    // L_tulow1 takes the left arm's and the upper torso's pushes; the head is
    // pinned so the legs stay.
    auto r = BodyAlongX();
    r->SetHeadPinned(true);
    r->m_fRegionImpulseTime[LARM] = r->m_fRegionImpulseTime[UPPER] = r->m_fRegionImpulseTime[HEAD] = 1;
    r->m_vRegionImpulse[LARM] = Vec3{0, 0, 0.9f};
    r->m_vRegionImpulse[UPPER] = Vec3{0, 0.9f, 0};
    r->m_vRegionImpulse[HEAD] = Vec3{0, 3, 0};
    r->ApplyRegionImpulses();
    // Each component of a unit vector halfway between y and z, about 0.707.
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(Near(P(*r, "L_tulow1"), Vec3{0, h, h})) << Text(P(*r, "L_tulow1"));
    EXPECT_TRUE(Near(P(*r, "L_tulow2"), Vec3{0, h, h}));
    EXPECT_TRUE(Near(P(*r, "L_ramie1"), Vec3{0, 0, 0.9f})) << "under one unit nothing is cut";
    EXPECT_TRUE(Near(P(*r, "glowa3"), Vec3{0, 1, 0}));
    // Each particle's step start is where it stood before the impulses.
    EXPECT_TRUE(Near(r->m_NamedParticles[FindNamedParticleIndex("L_tulow1")]->m_vStepStartPos, Vec3{}));
    // A start away from the origin shows that the field was really recorded and not just left at
    // zero.
    EXPECT_TRUE(Near(r->m_NamedParticles[FindNamedParticleIndex("P_tulow1")]->m_vStepStartPos, Vec3{10, 0, 0}));

    // A leg's push and the legs' drift add up before the cut.
    auto legs = BodyAlongX();
    legs->m_fRegionImpulseTime[RLEG] = 1;
    legs->m_vRegionImpulse[RLEG] = Vec3{0.98f, 0, 0};
    P(*legs, "P_udo2") = Vec3{0, 0, 5};
    legs->ApplyRegionImpulses();
    EXPECT_TRUE(Near(P(*legs, "P_udo1"), Vec3{1, 0, 0})) << Text(P(*legs, "P_udo1"));
    EXPECT_TRUE(Near(P(*legs, "P_udo2"), Vec3{1, 0, 5}));

    // 0.5 + 0.07 stays under one unit, so the sum arrives uncut.
    auto small = BodyAlongX();
    small->m_fRegionImpulseTime[RLEG] = 1;
    small->m_vRegionImpulse[RLEG] = Vec3{0.5f, 0, 0};
    small->ApplyRegionImpulses();
    EXPECT_TRUE(Near(P(*small, "P_udo1"), Vec3{0.57f, 0, 0}));
}

TEST(RagDollAddVelocity, MovesEveryParticleAtOnceAndTheNextStepCarriesItOn) {
    auto r = NamedRagDoll();
    // Speed is held as the gap between current and previous position; making them equal starts the
    // body at rest.
    for (int i = 0; i < r->m_iNumParticles; ++i) r->m_Particles[i].m_vPrevPos = r->m_Particles[i].m_vPos;
    r->m_fRegionImpulseTime[HEAD] = 0.3f;
    const Vec3 up{0, 5, 0};
    // Moves the current positions and leaves the previous ones, which opens a gap of 5. The
    // one-unit limit on region impulses does not apply here.
    r->AddVelocity(&up);
    r->AddVelocity(nullptr);
    for (int i = 0; i < r->m_iNumParticles; ++i) {
        EXPECT_TRUE(Near(r->m_Particles[i].m_vPos, up)) << i;
        EXPECT_TRUE(Near(r->m_Particles[i].m_vPrevPos, Vec3{})) << i;
    }
    EXPECT_EQ(r->m_fRegionImpulseTime[HEAD], 0.3f) << "the region table is left alone";
    r->Integrate();
    // The 5 already moved, the same 5 carried on by the gap, and one step of gravity.
    EXPECT_NEAR(r->m_Particles[0].m_vPos.y, 10.0f + ECharacterRagDoll::kGravityPerStep, 1e-4f);
}

// A particle listed twice in a group would end at 4 instead of 2 and fail the comparison with d.
// The null push after the real one must add nothing.
TEST(RagDollGroupPush, EachGroupMovesItsOwnParticlesOnceEach) {
    struct Case {
        const char* what;
        void (ECharacterRagDoll::*push)(const Vec3*);
        // The full size of the group. The names beside it are samples, so this total is what
        // catches a particle missing from or added to the rest.
        int count;
        std::vector<const char*> members, outsiders;
    };
    // Groups can share particles, and a limb's group need not reach its end: L_tulow1 moves with
    // the left arm though it is a torso particle, and L_lydka3 belongs to the left foot but not to
    // the left leg.
    const Case cases[] = {
        {"head", &ECharacterRagDoll::PushHead, 8, {"glowa1", "glowa8"}, {"L_tulow1"}},
        {"upper torso", &ECharacterRagDoll::PushUpperTorso, 8, {"L_tulow2", "P_tulow4"}, {"miednica5"}},
        {"lower torso", &ECharacterRagDoll::PushLowerTorso, 10,
         {"miednica5", "miednica6", "L_miednica3", "P_miednica1", "P_miednica4", "L_tulow4", "P_tulow1"},
         {"L_tulow2", "P_tulow3", "P_miednica2"}},
        {"left arm", &ECharacterRagDoll::PushLeftArm, 22, {"L_tulow1", "L_ramie8", "L_lokiec6", "L_przedramie5"},
         {"L_przedramie4", "P_tulow1"}},
        {"right arm", &ECharacterRagDoll::PushRightArm, 22, {"P_tulow4", "P_ramie1", "P_przedramie8"},
         {"P_przedramie1", "L_ramie1"}},
        {"left leg", &ECharacterRagDoll::PushLeftLeg, 26, {"L_miednica2", "L_poldupek6", "L_udo9", "L_lydka8"},
         {"L_udo7", "L_lydka3", "P_udo1"}},
        {"right leg", &ECharacterRagDoll::PushRightLeg, 26, {"P_miednica4", "P_kolano1", "P_lydka2"},
         {"P_lydka5", "L_kolano1"}},
        {"left lower leg", &ECharacterRagDoll::PushLeftLowerLeg, 14, {"L_udo4", "L_lydka7"}, {"L_udo5"}},
        {"left foot", &ECharacterRagDoll::PushLeftFoot, 4, {"L_lydka3", "L_lydka6"}, {"L_lydka7"}},
        {"right lower leg", &ECharacterRagDoll::PushRightLowerLeg, 14, {"P_udo1", "P_lydka1"}, {"P_udo6"}},
        {"right foot", &ECharacterRagDoll::PushRightFoot, 4, {"P_lydka4"}, {"P_lydka2"}},
        {"left forearm", &ECharacterRagDoll::PushLeftForearm, 14, {"L_ramie2", "L_ramie7", "L_przedramie6"},
         {"L_ramie1", "L_ramie4"}},
        {"left hand", &ECharacterRagDoll::PushLeftHand, 4, {"L_przedramie1"}, {"L_przedramie5"}},
        {"right forearm", &ECharacterRagDoll::PushRightForearm, 14, {"P_ramie3", "P_ramie6", "P_lokiec1"},
         {"P_ramie5"}},
        {"right hand", &ECharacterRagDoll::PushRightHand, 4, {"P_przedramie4"}, {"P_przedramie8"}},
    };
    const Vec3 d{0, 2, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new doll for each group, since a shared one would carry earlier pushes into the count.
        auto r = NamedRagDoll();
        ((*r).*c.push)(&d);
        ((*r).*c.push)(nullptr);
        int moved = 0;
        for (int i = 0; i < r->m_iNumParticles; ++i) {
            const Vec3& p = r->m_Particles[i].m_vPos;
            if (Near(p, Vec3{})) continue;
            ++moved;
            EXPECT_TRUE(Near(p, d)) << r->m_Particles[i].m_szName << " moved " << Text(p);
        }
        EXPECT_EQ(moved, c.count);
        for (const char* name : c.members) EXPECT_TRUE(Near(P(*r, name), d)) << name;
        for (const char* name : c.outsiders) {
            if (FindNamedParticleIndex(name) < 0) continue;   // not a particle at all
            EXPECT_TRUE(Near(P(*r, name), Vec3{})) << name;
        }
    }
}

} // namespace
