// The rag doll's joint limits: the table of the human figure, the plane-group
// rule (sense, midpoint, push, a normal fixed for the whole group), the neck
// spacing, the order a relaxation pass runs them in, and the two operations the
// game does not call.
#include "skin/ECharacterRagDollLimits.h"

#include "tests/skin/RagDollTestSupport.h"
#include "tests/skin/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using ragdolltest::NamedRagDoll;
using ragdolltest::P;

using Pose = std::array<Vec3, kNumNamedParticles>;

Pose Snapshot(ECharacterRagDoll& r) {
    Pose pose;
    for (int i = 0; i < kNumNamedParticles; ++i) pose[i] = *r.m_NamedPositions[i];
    return pose;
}

void Apply(ECharacterRagDoll& r, const Pose& pose) {
    for (int i = 0; i < kNumNamedParticles; ++i) *r.m_NamedPositions[i] = pose[i];
}

// A scattered body: every named particle somewhere in a 40-unit box, so most
// groups have a proper plane and many pairs are on the wrong side of it.
Pose ScatteredPose(uint32_t seed) {
    Pose pose;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 40.0f - 20.0f;
    };
    for (Vec3& v : pose) {
        v.x = next();
        v.y = next();
        v.z = next();
    }
    return pose;
}

struct Placed {
    const char* name;
    Vec3 at;
};

// A rag doll with every named particle at the origin except the ones given.
std::unique_ptr<ECharacterRagDoll> Placing(std::initializer_list<Placed> placed) {
    auto r = NamedRagDoll();
    for (const Placed& p : placed) P(*r, p.name) = p.at;
    return r;
}

void ExpectNear(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

std::string Mirrored(const char* name) {
    std::string s = name;
    if (s.starts_with("L_")) s[0] = 'P';
    return s;
}

const JointLimitOperation& Operation(const char* name) {
    for (const JointLimitOperation& op : JointLimitOperations())
        if (std::string(op.name) == name) return op;
    ADD_FAILURE() << "no operation " << name;
    return JointLimitOperations()[0];
}

std::span<const JointLimitGroup> GroupsOf(const char* name) {
    const JointLimitOperation& op = Operation(name);
    return JointLimitGroups().subspan(op.firstGroup, op.numGroups);
}

// --- The table ---------------------------------------------------------------

TEST(RagDollLimitsTable, HoldsFortyFiveGroupsOf152PairsOver115NamedParticles) {
    int pairs = 0;
    std::set<std::string> names;
    for (const JointLimitGroup& g : JointLimitGroups()) {
        for (const char* n : {g.a, g.b, g.o}) names.insert(n);
        EXPECT_TRUE(std::string(g.a) != g.o && std::string(g.b) != g.o && std::string(g.a) != g.b)
            << "a plane through " << g.a << ", " << g.b << ", " << g.o;
        for (int i = 0; i < g.NumPairs(); ++i) {
            names.insert(g.pairs[i].p);
            names.insert(g.pairs[i].q);
        }
        pairs += g.NumPairs();
    }
    EXPECT_EQ(JointLimitGroups().size(), 45u);
    EXPECT_EQ(pairs, 152);
    EXPECT_EQ(names.size(), 115u);
    for (const std::string& n : names) EXPECT_GE(FindNamedParticleIndex(n.c_str()), 0) << n;
    for (const JointLimitPair& pair : NeckSpacingPairs()) {
        EXPECT_TRUE(names.count(pair.p) && names.count(pair.q)) << pair.p << ", " << pair.q;
    }
}

TEST(RagDollLimitsTable, EachOperationHasItsGroupsPairsSenseAndPush) {
    struct Push {
        int count;
        float first, second;
    };
    const Push none{0, 0, 0}, thigh{1, 0.004f, 0};
    struct Row {
        const char* op;
        JointLimitSense sense;
        std::vector<int> pairs;
        std::vector<Push> push;
    };
    const auto below = JointLimitSense::Below, above = JointLimitSense::Above;
    const Row rows[] = {
        {"LimitLeftKnee", below, {2, 2, 2}, {none, none, none}},
        {"LimitRightKnee", below, {2, 2, 2}, {none, none, none}},
        {"LimitLeftHip", below, {3, 2}, {none, none}},
        {"LimitRightHip", below, {3, 2}, {none, none}},
        {"LimitLeftElbow", below, {2, 2, 2}, {none, none, none}},
        {"LimitRightElbow", below, {2, 2, 2}, {none, none, none}},
        {"KeepTorsoShape", above, {4, 4}, {{2, 0.025f, 0.05f}, {1, 0.005f, 0}}},
        {"KeepHeadShape", above, {4, 4, 4}, {none, none, none}},
        {"KeepLeftThighShape", above, {4, 4, 4}, {thigh, thigh, thigh}},
        {"KeepRightThighShape", above, {4, 4, 4}, {thigh, thigh, thigh}},
        {"KeepLeftCalfShape", above, {4, 4, 4}, {none, none, none}},
        {"KeepRightCalfShape", above, {4, 6, 4}, {none, none, none}},
        {"KeepLeftUpperArmShape", above, {4, 4, 4}, {none, none, none}},
        {"KeepLeftForearmShape", above, {4, 4, 4}, {none, none, none}},
        {"KeepRightUpperArmShape", above, {4, 4, 4}, {none, none, none}},
        {"KeepRightForearmShape", above, {4, 4, 4}, {none, none, none}},
    };
    ASSERT_EQ(JointLimitOperations().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.op);
        EXPECT_STREQ(JointLimitOperations()[i].name, row.op);
        std::span<const JointLimitGroup> groups = GroupsOf(row.op);
        ASSERT_EQ(groups.size(), row.pairs.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            EXPECT_EQ(groups[g].NumPairs(), row.pairs[g]) << "group " << g + 1;
            EXPECT_EQ(groups[g].sense, row.sense) << "group " << g + 1;
            EXPECT_EQ(groups[g].push.count, row.push[g].count) << "group " << g + 1;
            EXPECT_EQ(groups[g].push.first, row.push[g].first) << "group " << g + 1;
            EXPECT_EQ(groups[g].push.second, row.push[g].second) << "group " << g + 1;
        }
    }
}

// The right side is written out on its own; where it mirrors the left, a slip
// of one name on either side shows here.
TEST(RagDollLimitsTable, RightSideMirrorsTheLeftWhereTheFigureDoes) {
    auto expectMirrored = [](const JointLimitGroup& left, const JointLimitGroup& right, bool swapAB, int pairs) {
        EXPECT_EQ(Mirrored(swapAB ? left.b : left.a), right.a);
        EXPECT_EQ(Mirrored(swapAB ? left.a : left.b), right.b);
        EXPECT_EQ(Mirrored(left.o), right.o);
        for (int i = 0; i < pairs; ++i) {
            EXPECT_EQ(Mirrored(left.pairs[i].p), right.pairs[i].p) << "pair " << i + 1;
            EXPECT_EQ(Mirrored(left.pairs[i].q), right.pairs[i].q) << "pair " << i + 1;
        }
    };
    struct Row {
        const char* left;
        const char* right;
        bool swapAB;
    };
    for (const Row& row : {Row{"LimitLeftKnee", "LimitRightKnee", false},
                           Row{"KeepLeftThighShape", "KeepRightThighShape", false},
                           Row{"KeepLeftCalfShape", "KeepRightCalfShape", false},
                           Row{"LimitLeftElbow", "LimitRightElbow", true}}) {
        SCOPED_TRACE(row.right);
        std::span<const JointLimitGroup> left = GroupsOf(row.left), right = GroupsOf(row.right);
        ASSERT_EQ(left.size(), right.size());
        for (size_t g = 0; g < left.size(); ++g) {
            SCOPED_TRACE(g + 1);
            expectMirrored(left[g], right[g], row.swapAB, left[g].NumPairs());
        }
    }
    // The right calf's side plane also holds the lower knee.
    const JointLimitGroup& calf = GroupsOf("KeepRightCalfShape")[1];
    ASSERT_EQ(calf.NumPairs(), 6);
    EXPECT_STREQ(calf.pairs[4].p, "P_kolano6");
    EXPECT_STREQ(calf.pairs[4].q, "P_kolano3");
    EXPECT_STREQ(calf.pairs[5].p, "P_kolano5");
    EXPECT_STREQ(calf.pairs[5].q, "P_kolano4");
    // Only the hips' thigh planes mirror each other.
    expectMirrored(GroupsOf("LimitLeftHip")[1], GroupsOf("LimitRightHip")[1], false, 2);
}

// --- One operation alone ----------------------------------------------------

// Each operation touches only the particles of its own joint or segment: on a
// scattered body every one of them moves something, and nothing outside its
// part of the figure.
TEST(RagDollLimits, EachOperationMovesOnlyItsOwnPartOfTheBody) {
    using Op = void (ECharacterRagDoll::*)();
    struct Row {
        const char* name;
        Op op;
        std::vector<std::string> stems;
    };
    const Row rows[] = {
        {"LimitLeftKnee", &ECharacterRagDoll::LimitLeftKnee, {"L_udo", "L_kolano", "L_lydka"}},
        {"LimitRightKnee", &ECharacterRagDoll::LimitRightKnee, {"P_udo", "P_kolano", "P_lydka"}},
        {"LimitLeftHip", &ECharacterRagDoll::LimitLeftHip, {"miednica", "L_miednica", "L_poldupek", "L_udo"}},
        {"LimitRightHip", &ECharacterRagDoll::LimitRightHip, {"miednica", "P_miednica", "P_poldupek", "P_udo"}},
        {"LimitLeftElbow", &ECharacterRagDoll::LimitLeftElbow, {"L_ramie", "L_lokiec", "L_przedramie"}},
        {"LimitRightElbow", &ECharacterRagDoll::LimitRightElbow, {"P_ramie", "P_lokiec", "P_przedramie"}},
        {"KeepTorsoShape", &ECharacterRagDoll::KeepTorsoShape, {"L_tulow", "P_tulow"}},
        {"KeepHeadShape", &ECharacterRagDoll::KeepHeadShape, {"glowa", "L_tulow", "P_tulow"}},
        {"KeepLeftThighShape", &ECharacterRagDoll::KeepLeftThighShape, {"L_udo"}},
        {"KeepRightThighShape", &ECharacterRagDoll::KeepRightThighShape, {"P_udo"}},
        {"KeepLeftCalfShape", &ECharacterRagDoll::KeepLeftCalfShape, {"L_lydka"}},
        {"KeepRightCalfShape", &ECharacterRagDoll::KeepRightCalfShape, {"P_lydka", "P_kolano"}},
        {"KeepLeftUpperArmShape", &ECharacterRagDoll::KeepLeftUpperArmShape, {"L_ramie"}},
        {"KeepLeftForearmShape", &ECharacterRagDoll::KeepLeftForearmShape, {"L_przedramie"}},
        {"KeepRightUpperArmShape", &ECharacterRagDoll::KeepRightUpperArmShape, {"P_ramie"}},
        {"KeepRightForearmShape", &ECharacterRagDoll::KeepRightForearmShape, {"P_przedramie"}},
    };
    const Pose scattered = ScatteredPose(27);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto r = NamedRagDoll();
        Apply(*r, scattered);
        (r.get()->*row.op)();
        int moved = 0;
        for (int i = 0; i < kNumNamedParticles; ++i) {
            if (*r->m_NamedPositions[i] == scattered[i]) continue;
            ++moved;
            const std::string name = kRagDollParticleNames[i];
            bool own = false;
            for (const std::string& stem : row.stems) own = own || name.starts_with(stem);
            EXPECT_TRUE(own) << name << " moved";
        }
        EXPECT_GT(moved, 0);
        // Only current positions change.
        for (int i = 0; i < r->m_iNumParticles; ++i) EXPECT_EQ(r->m_Particles[i].m_vPrevPos, Vec3{});
    }
}

// LimitLeftKnee's first plane lies through L_udo3 (A), L_udo2 (B) and L_udo4
// (O) and keeps (L_kolano1 - L_udo1) . N from going below zero. L_kolano2 is
// put on the line through A and O so the second plane has no normal and only
// the first group acts.
TEST(RagDollLimits, AHingePairBelowItsPlaneMeetsAtItsMidpoint) {
    struct Row {
        const char* what;
        Vec3 a;        // L_udo3
        float z;       // height of L_kolano1 above the plane
        bool meets;
    };
    const Row rows[] = {
        {"on the plane", {10, 0, 0}, 0.0f, false},
        {"just below", {10, 0, 0}, -1e-5f, true},
        {"well below", {10, 0, 0}, -3.0f, true},
        {"above", {10, 0, 0}, 3.0f, false},
        {"A on O: no normal", {0, 0, 0}, -3.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Vec3 knee{4, 5, row.z}, thigh{2, 3, 0};
        auto r = Placing({{"L_udo3", row.a},
                          {"L_udo2", {0, 10, 0}},
                          {"L_kolano2", {5, 0, 0}},
                          {"L_kolano1", knee},
                          {"L_udo1", thigh}});
        const Pose before = Snapshot(*r);
        r->LimitLeftKnee();
        if (row.meets) {
            ExpectNear(P(*r, "L_kolano1"), {3, 4, row.z * 0.5f}, "L_kolano1");
            EXPECT_EQ(P(*r, "L_kolano1"), P(*r, "L_udo1"));
        } else {
            EXPECT_EQ(Snapshot(*r), before);
        }
        // The second pair lies in the plane and stays.
        EXPECT_EQ(P(*r, "L_kolano2"), (Vec3{5, 0, 0}));
        EXPECT_EQ(P(*r, "L_udo2"), (Vec3{0, 10, 0}));
    }
}

// A pushing group leaves the corrected pair strictly on the allowed side:
// (P - Q) . N = -2 K . N with K = N * factor, measured against the normal of
// the positions before the correction (in the last row the pair moves O).
TEST(RagDollLimits, APushingGroupSetsTheBrokenPairApartAlongItsNormal) {
    struct Row {
        const char* what;
        void (ECharacterRagDoll::*op)();
        std::vector<Placed> placed;
        const char *a, *b, *o, *p, *q;
        float factor;
        Vec3 wantP, wantQ;
    };
    const Row rows[] = {
        {"torso front plane, two factors",
         &ECharacterRagDoll::KeepTorsoShape,
         {{"P_tulow1", {10, 0, 0}}, {"L_tulow4", {0, 10, 0}}, {"L_tulow1", {0, 10, 0}}, {"P_tulow2", {10, 0, 1}}},
         "P_tulow1", "L_tulow4", "P_tulow4", "P_tulow2", "P_tulow1", 0.025f * 0.05f,
         {10, 0, 0.375f}, {10, 0, 0.625f}},
        {"torso side plane",
         &ECharacterRagDoll::KeepTorsoShape,
         {{"L_tulow2", {10, 0, 0}}, {"P_tulow1", {0, 10, 0}}, {"P_tulow3", {0, 0, 2}}},
         "L_tulow2", "P_tulow1", "P_tulow2", "P_tulow3", "P_tulow2", 0.005f,
         {0, 0, 0.5f}, {0, 0, 1.5f}},
        {"left thigh, the pair moves O",
         &ECharacterRagDoll::KeepLeftThighShape,
         {{"L_udo6", {10, 0, 0}}, {"L_udo9", {0, 10, 0}}, {"L_udo3", {0, 0, 1}}},
         "L_udo6", "L_udo9", "L_udo5", "L_udo3", "L_udo5", 0.004f,
         {0, 0, 0.1f}, {0, 0, 0.9f}},
        {"right thigh",
         &ECharacterRagDoll::KeepRightThighShape,
         {{"P_udo6", {10, 0, 0}}, {"P_udo9", {0, 10, 0}}, {"P_udo3", {0, 0, 1}}},
         "P_udo6", "P_udo9", "P_udo5", "P_udo3", "P_udo5", 0.004f,
         {0, 0, 0.1f}, {0, 0, 0.9f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto r = NamedRagDoll();
        for (const Placed& p : row.placed) P(*r, p.name) = p.at;
        const Vec3 n = Cross(P(*r, row.a) - P(*r, row.o), P(*r, row.b) - P(*r, row.o));
        ASSERT_GT(Dot(P(*r, row.p) - P(*r, row.q), n), 0.0f) << "the pair starts on the wrong side";
        (r.get()->*row.op)();
        ExpectNear(P(*r, row.p), row.wantP, row.p);
        ExpectNear(P(*r, row.q), row.wantQ, row.q);
        const float after = Dot(P(*r, row.p) - P(*r, row.q), n);
        EXPECT_NEAR(after, -2.0f * row.factor * Dot(n, n), 1e-3f);
        EXPECT_LT(after, 0.0f);
    }
}

// KeepHeadShape's second plane lies through glowa6 (A), glowa1 (B) and glowa5
// (O). Its first pair (glowa8, glowa5) moves glowa5 by half a unit; the pairs
// after it are still tested against the normal from before that move, under
// which (glowa3, glowa2) is broken and (glowa4, glowa1) is not; against a
// normal taken afresh it would be the other way round.
TEST(RagDollLimits, AGroupKeepsItsNormalWhenAPairMovesOneOfItsPlaneParticles) {
    const Vec3 far{0, -1000, 0};   // the torso, out of the neck's reach
    auto r = Placing({{"glowa6", {10, 0, 0}},
                      {"glowa7", {10, 0, 0}},   // on glowa6: the third plane has no normal
                      {"glowa1", {0, 10, 0}},
                      {"glowa8", {0, 0, 2}},
                      {"glowa3", {5, 10, 0}},
                      {"glowa4", {5, 10, 0}},   // on glowa3: the first plane has no normal
                      {"glowa2", {25, 10, -0.1f}},
                      {"P_tulow1", far},
                      {"L_tulow1", far},
                      {"L_tulow4", far},
                      {"P_tulow4", far}});
    r->KeepHeadShape();
    EXPECT_EQ(P(*r, "glowa8"), (Vec3{0, 0, 1}));
    EXPECT_EQ(P(*r, "glowa5"), (Vec3{0, 0, 1}));
    ExpectNear(P(*r, "glowa3"), {15, 10, -0.05f}, "glowa3");
    EXPECT_EQ(P(*r, "glowa3"), P(*r, "glowa2"));
    EXPECT_EQ(P(*r, "glowa4"), (Vec3{5, 10, 0}));
    EXPECT_EQ(P(*r, "glowa1"), (Vec3{0, 10, 0}));
    EXPECT_EQ(P(*r, "glowa6"), (Vec3{10, 0, 0}));
}

TEST(RagDollLimits, TheNeckKeepsTheHeadThirtyUnitsFromTheTorso) {
    struct Row {
        const char* head;
        const char* torso;
        Vec3 apart;        // head minus torso
        float wantApart;   // length afterwards; 0 for a pair left where it was
    };
    const Row rows[] = {
        {"glowa5", "P_tulow1", {9, 12, 0}, 24},
        {"glowa6", "L_tulow1", {0, 9, 12}, 24},
        {"glowa7", "L_tulow4", {12, 0, 9}, 24},
        {"glowa8", "P_tulow4", {-9, 0, -12}, 24},
        {"glowa5", "P_tulow1", {18, 0, 24}, 0},    // exactly 30
        {"glowa8", "P_tulow4", {0, 31, 0}, 0},
        {"glowa6", "L_tulow1", {0, 0, 0}, 0},      // one point: no direction to push along
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.head) + " " + std::to_string(Length(row.apart)));
        const Vec3 torso{1, 2, 3};
        auto r = Placing({{row.torso, torso}, {row.head, torso + row.apart}});
        const Pose before = Snapshot(*r);
        r->KeepHeadShape();
        if (row.wantApart == 0) {
            EXPECT_EQ(Snapshot(*r), before);
            continue;
        }
        // Both move by 0.3 of their separation, away from each other.
        ExpectNear(P(*r, row.head), torso + row.apart * 1.3f, row.head);
        ExpectNear(P(*r, row.torso), torso - row.apart * 0.3f, row.torso);
        EXPECT_NEAR(Length(P(*r, row.head) - P(*r, row.torso)), row.wantApart, 1e-4f);
    }
}

// --- The pass ---------------------------------------------------------------

// Limits that share particles (the knee and the thigh, the hip and the thigh,
// the elbow and the arm, the torso and the neck) give different bodies in
// different orders; ApplyJointLimits is the one order a relaxation pass uses.
TEST(RagDollLimits, APassRunsTheSixteenInItsFixedOrder) {
    using Op = void (ECharacterRagDoll::*)();
    const std::vector<Op> passOrder = {
        &ECharacterRagDoll::LimitLeftKnee,         &ECharacterRagDoll::LimitRightKnee,
        &ECharacterRagDoll::LimitLeftHip,          &ECharacterRagDoll::LimitRightHip,
        &ECharacterRagDoll::LimitLeftElbow,        &ECharacterRagDoll::LimitRightElbow,
        &ECharacterRagDoll::KeepTorsoShape,        &ECharacterRagDoll::KeepHeadShape,
        &ECharacterRagDoll::KeepLeftCalfShape,     &ECharacterRagDoll::KeepLeftThighShape,
        &ECharacterRagDoll::KeepRightCalfShape,    &ECharacterRagDoll::KeepRightThighShape,
        &ECharacterRagDoll::KeepLeftForearmShape,  &ECharacterRagDoll::KeepLeftUpperArmShape,
        &ECharacterRagDoll::KeepRightForearmShape, &ECharacterRagDoll::KeepRightUpperArmShape,
    };
    auto runInOrder = [](const Pose& start, const std::vector<Op>& order) {
        auto r = NamedRagDoll();
        Apply(*r, start);
        for (Op op : order) (r.get()->*op)();
        return Snapshot(*r);
    };
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Pose start = ScatteredPose(seed);
        auto r = NamedRagDoll();
        Apply(*r, start);
        r->ApplyJointLimits();
        EXPECT_EQ(Snapshot(*r), runInOrder(start, passOrder));
        // The body is one where order shows.
        EXPECT_NE(Snapshot(*r), runInOrder(start, {passOrder.rbegin(), passOrder.rend()}));
    }
}

TEST(RagDollLimits, ARagDollWithoutNamedParticlesIsLeftAlone) {
    auto empty = std::make_unique<ECharacterRagDoll>();
    empty->ApplyJointLimits();
    empty->WeldHipParticles();
    EXPECT_EQ(empty->m_iNumParticles, 0);
}

// --- Not called by the game -------------------------------------------------

// Twelve pairs meet at their midpoints one after the other, so a particle in
// two pairs carries the first meeting into the second.
TEST(RagDollLimits, WeldingTheHipsMeetsTwelvePairsInTurn) {
    auto r = Placing({{"miednica6", {8, 0, 0}},
                      {"L_udo6", {0, 16, 0}},
                      {"L_miednica3", {0, 0, 16}},
                      {"P_udo5", {0, 0, 8}},
                      {"P_miednica4", {16, 0, 0}},
                      {"P_udo6", {0, 16, 0}},
                      {"L_poldupek5", {7, 7, 7}}});
    r->WeldHipParticles();
    const Placed want[] = {
        {"L_udo5", {0, 0, 0}},       {"L_poldupek3", {2, 0, 0}}, {"L_udo6", {0, 8, 0}},
        {"L_poldupek4", {0, 4, 4}},  {"L_poldupek1", {2, 0, 0}}, {"miednica6", {2, 0, 0}},
        {"L_poldupek2", {0, 4, 4}},  {"L_miednica3", {0, 0, 8}}, {"P_udo5", {0, 0, 4}},
        {"P_poldupek3", {4, 0, 2}},  {"P_udo6", {0, 8, 0}},      {"P_poldupek4", {1, 4, 0}},
        {"P_poldupek1", {4, 0, 2}},  {"P_miednica4", {8, 0, 0}}, {"P_poldupek2", {1, 4, 0}},
        {"L_poldupek5", {7, 7, 7}},
    };
    for (const Placed& w : want) EXPECT_EQ(P(*r, w.name), w.at) << w.name;
}

TEST(RagDollLimits, TorsoDamageIsReportedLowerFirst) {
    skintest::SkinTree tree;
    struct Row {
        int32_t lower, upper;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {0, 0, {}},
        {1, 0, {"Dolny Tulow damaged!"}},
        {0, 7, {"Gorny Tulow damaged!"}},
        {1, 1, {"Dolny Tulow damaged!", "Gorny Tulow damaged!"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.lower) + " " + std::to_string(row.upper));
        auto r = std::make_unique<ECharacterRagDoll>();
        r->m_bLowerTorsoDamaged = row.lower;
        r->m_bUpperTorsoDamaged = row.upper;
        Console.Print("--");
        r->ReportTorsoDamage();
        std::vector<std::string> printed;
        for (int i = Console::kLines - 1; i >= 0 && Console.GetLine(i) != "--"; --i)
            printed.insert(printed.begin(), Console.GetLine(i));
        EXPECT_EQ(printed, row.lines);
    }
}

} // namespace
