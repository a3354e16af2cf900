// The joint limits of the human figure. The knees, hips and elbows bend one way
// only, and the torso, the head and every limb segment keep their eight
// particles from folding through themselves. Each limit is a run of plane groups
// in one table (see ECharacterRagDollLimits.h) walked by one routine; the names
// in the table are turned into named-particle indices once, so a relaxation pass
// reaches every particle through m_NamedPositions without looking up a name.
//
// The limits keep no state: each reads and writes only current positions, and
// leaves the previous ones alone, so a correction also changes the velocity the
// next integration derives. All arithmetic is in single precision.
#include "skin/ECharacterRagDollLimits.h"

#include "base/Console.h"
#include "skin/ECharacterRagDoll.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr JointLimitSense kBelow = JointLimitSense::Below;
constexpr JointLimitSense kAbove = JointLimitSense::Above;
constexpr JointLimitPush kNoPush{};
// The front plane of the torso pushes with two factors, one after the other;
// its side plane and the thighs' planes with one.
constexpr JointLimitPush kTorsoFrontPush{2, 0.025f, 0.05f};
constexpr JointLimitPush kTorsoSidePush{1, 0.005f, 0.0f};
constexpr JointLimitPush kThighPush{1, 0.004f, 0.0f};

// A, B, O, sense, push, then the pairs (P, Q) in the order they are tested.
constexpr JointLimitGroup kGroups[] = {
    // LimitLeftKnee: the calf and knee stay in front of the thigh.
    {"L_udo3", "L_udo2", "L_udo4", kBelow, kNoPush,
     {{"L_kolano1", "L_udo1"}, {"L_kolano2", "L_udo2"}}},
    {"L_udo3", "L_kolano2", "L_udo4", kBelow, kNoPush,
     {{"L_kolano3", "L_kolano1"}, {"L_kolano4", "L_kolano2"}}},
    {"L_kolano6", "L_kolano4", "L_kolano5", kBelow, kNoPush,
     {{"L_lydka1", "L_kolano3"}, {"L_lydka2", "L_kolano4"}}},
    // LimitRightKnee: the left knee with P_ for L_.
    {"P_udo3", "P_udo2", "P_udo4", kBelow, kNoPush,
     {{"P_kolano1", "P_udo1"}, {"P_kolano2", "P_udo2"}}},
    {"P_udo3", "P_kolano2", "P_udo4", kBelow, kNoPush,
     {{"P_kolano3", "P_kolano1"}, {"P_kolano4", "P_kolano2"}}},
    {"P_kolano6", "P_kolano4", "P_kolano5", kBelow, kNoPush,
     {{"P_lydka1", "P_kolano3"}, {"P_lydka2", "P_kolano4"}}},
    // LimitLeftHip: the buttock and thigh against the pelvis.
    {"miednica6", "L_miednica2", "L_miednica3", kBelow, kNoPush,
     {{"L_poldupek2", "L_miednica3"}, {"L_poldupek1", "miednica6"}, {"L_udo9", "miednica5"}}},
    {"L_poldupek3", "L_udo8", "L_poldupek4", kBelow, kNoPush,
     {{"L_udo6", "L_poldupek4"}, {"L_udo5", "L_poldupek3"}}},
    // LimitRightHip: its pelvis plane and pairs are its own; the thigh group mirrors the left.
    {"P_miednica4", "miednica5", "miednica6", kBelow, kNoPush,
     {{"P_poldupek2", "miednica6"}, {"P_poldupek1", "P_miednica4"}, {"P_udo8", "miednica5"}}},
    {"P_poldupek3", "P_udo8", "P_poldupek4", kBelow, kNoPush,
     {{"P_udo6", "P_poldupek4"}, {"P_udo5", "P_poldupek3"}}},
    // LimitLeftElbow: the forearm and elbow stay to one side of the upper arm.
    {"L_lokiec1", "L_ramie2", "L_ramie6", kBelow, kNoPush,
     {{"L_lokiec1", "L_ramie7"}, {"L_lokiec2", "L_ramie3"}}},
    {"L_ramie2", "L_lokiec1", "L_lokiec2", kBelow, kNoPush,
     {{"L_lokiec3", "L_lokiec1"}, {"L_lokiec4", "L_lokiec2"}}},
    {"L_lokiec5", "L_lokiec3", "L_lokiec4", kBelow, kNoPush,
     {{"L_przedramie6", "L_lokiec3"}, {"L_przedramie5", "L_lokiec4"}}},
    // LimitRightElbow: the left elbow with P_ for L_ and A and B exchanged, since the
    // right arm is the mirror image and its normals turn the other way.
    {"P_ramie2", "P_lokiec1", "P_ramie6", kBelow, kNoPush,
     {{"P_lokiec1", "P_ramie7"}, {"P_lokiec2", "P_ramie3"}}},
    {"P_lokiec1", "P_ramie2", "P_lokiec2", kBelow, kNoPush,
     {{"P_lokiec3", "P_lokiec1"}, {"P_lokiec4", "P_lokiec2"}}},
    {"P_lokiec3", "P_lokiec5", "P_lokiec4", kBelow, kNoPush,
     {{"P_przedramie6", "P_lokiec3"}, {"P_przedramie5", "P_lokiec4"}}},
    // KeepTorsoShape: front and side planes, both pushing the corrected pair apart.
    {"P_tulow1", "L_tulow4", "P_tulow4", kAbove, kTorsoFrontPush,
     {{"P_tulow2", "P_tulow1"}, {"P_tulow3", "P_tulow4"}, {"L_tulow2", "L_tulow1"}, {"L_tulow3", "L_tulow4"}}},
    {"L_tulow2", "P_tulow1", "P_tulow2", kAbove, kTorsoSidePush,
     {{"P_tulow4", "P_tulow1"}, {"P_tulow3", "P_tulow2"}, {"L_tulow3", "L_tulow2"}, {"L_tulow4", "L_tulow1"}}},
    // KeepHeadShape (followed by the neck spacing).
    {"glowa1", "glowa3", "glowa4", kAbove, kNoPush,
     {{"glowa5", "glowa1"}, {"glowa6", "glowa2"}, {"glowa7", "glowa3"}, {"glowa8", "glowa4"}}},
    {"glowa6", "glowa1", "glowa5", kAbove, kNoPush,
     {{"glowa8", "glowa5"}, {"glowa7", "glowa6"}, {"glowa3", "glowa2"}, {"glowa4", "glowa1"}}},
    {"glowa7", "glowa2", "glowa6", kAbove, kNoPush,
     {{"glowa5", "glowa6"}, {"glowa8", "glowa7"}, {"glowa4", "glowa3"}, {"glowa1", "glowa2"}}},
    // KeepLeftThighShape
    {"L_udo6", "L_udo9", "L_udo5", kAbove, kThighPush,
     {{"L_udo1", "L_udo9"}, {"L_udo2", "L_udo8"}, {"L_udo4", "L_udo6"}, {"L_udo3", "L_udo5"}}},
    {"L_udo8", "L_udo1", "L_udo9", kAbove, kThighPush,
     {{"L_udo5", "L_udo9"}, {"L_udo6", "L_udo8"}, {"L_udo4", "L_udo2"}, {"L_udo3", "L_udo1"}}},
    {"L_udo6", "L_udo2", "L_udo8", kAbove, kThighPush,
     {{"L_udo9", "L_udo8"}, {"L_udo5", "L_udo6"}, {"L_udo3", "L_udo4"}, {"L_udo1", "L_udo2"}}},
    // KeepRightThighShape
    {"P_udo6", "P_udo9", "P_udo5", kAbove, kThighPush,
     {{"P_udo1", "P_udo9"}, {"P_udo2", "P_udo8"}, {"P_udo4", "P_udo6"}, {"P_udo3", "P_udo5"}}},
    {"P_udo8", "P_udo1", "P_udo9", kAbove, kThighPush,
     {{"P_udo5", "P_udo9"}, {"P_udo6", "P_udo8"}, {"P_udo4", "P_udo2"}, {"P_udo3", "P_udo1"}}},
    {"P_udo6", "P_udo2", "P_udo8", kAbove, kThighPush,
     {{"P_udo9", "P_udo8"}, {"P_udo5", "P_udo6"}, {"P_udo3", "P_udo4"}, {"P_udo1", "P_udo2"}}},
    // KeepLeftCalfShape
    {"L_lydka7", "L_lydka1", "L_lydka8", kAbove, kNoPush,
     {{"L_lydka3", "L_lydka1"}, {"L_lydka4", "L_lydka2"}, {"L_lydka6", "L_lydka7"}, {"L_lydka5", "L_lydka8"}}},
    {"L_lydka2", "L_lydka3", "L_lydka1", kAbove, kNoPush,
     {{"L_lydka8", "L_lydka1"}, {"L_lydka7", "L_lydka2"}, {"L_lydka6", "L_lydka4"}, {"L_lydka5", "L_lydka3"}}},
    {"L_lydka7", "L_lydka4", "L_lydka2", kAbove, kNoPush,
     {{"L_lydka1", "L_lydka2"}, {"L_lydka8", "L_lydka7"}, {"L_lydka5", "L_lydka6"}, {"L_lydka3", "L_lydka4"}}},
    // KeepRightCalfShape: the left calf with P_ for L_; its second plane also holds
    // the lower knee particles.
    {"P_lydka7", "P_lydka1", "P_lydka8", kAbove, kNoPush,
     {{"P_lydka3", "P_lydka1"}, {"P_lydka4", "P_lydka2"}, {"P_lydka6", "P_lydka7"}, {"P_lydka5", "P_lydka8"}}},
    {"P_lydka2", "P_lydka3", "P_lydka1", kAbove, kNoPush,
     {{"P_lydka8", "P_lydka1"}, {"P_lydka7", "P_lydka2"}, {"P_lydka6", "P_lydka4"}, {"P_lydka5", "P_lydka3"},
      {"P_kolano6", "P_kolano3"}, {"P_kolano5", "P_kolano4"}}},
    {"P_lydka7", "P_lydka4", "P_lydka2", kAbove, kNoPush,
     {{"P_lydka1", "P_lydka2"}, {"P_lydka8", "P_lydka7"}, {"P_lydka5", "P_lydka6"}, {"P_lydka3", "P_lydka4"}}},
    // KeepLeftUpperArmShape
    {"L_ramie1", "L_ramie8", "L_ramie5", kAbove, kNoPush,
     {{"L_ramie6", "L_ramie5"}, {"L_ramie7", "L_ramie8"}, {"L_ramie3", "L_ramie4"}, {"L_ramie2", "L_ramie1"}}},
    {"L_ramie6", "L_ramie1", "L_ramie5", kAbove, kNoPush,
     {{"L_ramie8", "L_ramie5"}, {"L_ramie7", "L_ramie6"}, {"L_ramie3", "L_ramie2"}, {"L_ramie4", "L_ramie1"}}},
    {"L_ramie7", "L_ramie5", "L_ramie8", kAbove, kNoPush,
     {{"L_ramie1", "L_ramie5"}, {"L_ramie2", "L_ramie6"}, {"L_ramie3", "L_ramie7"}, {"L_ramie4", "L_ramie8"}}},
    // KeepLeftForearmShape
    {"L_przedramie8", "L_przedramie6", "L_przedramie7", kAbove, kNoPush,
     {{"L_przedramie4", "L_przedramie7"}, {"L_przedramie3", "L_przedramie6"}, {"L_przedramie2", "L_przedramie5"},
      {"L_przedramie1", "L_przedramie8"}}},
    {"L_przedramie6", "L_przedramie2", "L_przedramie3", kAbove, kNoPush,
     {{"L_przedramie4", "L_przedramie3"}, {"L_przedramie7", "L_przedramie6"}, {"L_przedramie8", "L_przedramie5"},
      {"L_przedramie1", "L_przedramie2"}}},
    {"L_przedramie6", "L_przedramie4", "L_przedramie7", kAbove, kNoPush,
     {{"L_przedramie1", "L_przedramie4"}, {"L_przedramie2", "L_przedramie3"}, {"L_przedramie5", "L_przedramie6"},
      {"L_przedramie8", "L_przedramie7"}}},
    // KeepRightUpperArmShape
    {"P_ramie8", "P_ramie1", "P_ramie5", kAbove, kNoPush,
     {{"P_ramie6", "P_ramie5"}, {"P_ramie7", "P_ramie8"}, {"P_ramie3", "P_ramie4"}, {"P_ramie2", "P_ramie1"}}},
    {"P_ramie5", "P_ramie2", "P_ramie6", kAbove, kNoPush,
     {{"P_ramie8", "P_ramie5"}, {"P_ramie7", "P_ramie6"}, {"P_ramie3", "P_ramie2"}, {"P_ramie4", "P_ramie1"}}},
    {"P_ramie8", "P_ramie6", "P_ramie7", kAbove, kNoPush,
     {{"P_ramie1", "P_ramie5"}, {"P_ramie2", "P_ramie6"}, {"P_ramie3", "P_ramie7"}, {"P_ramie4", "P_ramie8"}}},
    // KeepRightForearmShape
    {"P_przedramie5", "P_przedramie7", "P_przedramie6", kAbove, kNoPush,
     {{"P_przedramie4", "P_przedramie7"}, {"P_przedramie3", "P_przedramie6"}, {"P_przedramie2", "P_przedramie5"},
      {"P_przedramie1", "P_przedramie8"}}},
    {"P_przedramie7", "P_przedramie1", "P_przedramie4", kAbove, kNoPush,
     {{"P_przedramie3", "P_przedramie4"}, {"P_przedramie6", "P_przedramie7"}, {"P_przedramie5", "P_przedramie8"},
      {"P_przedramie2", "P_przedramie1"}}},
    {"P_przedramie7", "P_przedramie3", "P_przedramie6", kAbove, kNoPush,
     {{"P_przedramie1", "P_przedramie4"}, {"P_przedramie2", "P_przedramie3"}, {"P_przedramie5", "P_przedramie6"},
      {"P_przedramie8", "P_przedramie7"}}},
};

// Which operation runs which groups: in table order, each starting where the
// one before ended.
constexpr JointLimitOperation kOperations[] = {
    {"LimitLeftKnee", 0, 3},          {"LimitRightKnee", 3, 3},         {"LimitLeftHip", 6, 2},
    {"LimitRightHip", 8, 2},          {"LimitLeftElbow", 10, 3},        {"LimitRightElbow", 13, 3},
    {"KeepTorsoShape", 16, 2},        {"KeepHeadShape", 18, 3},         {"KeepLeftThighShape", 21, 3},
    {"KeepRightThighShape", 24, 3},   {"KeepLeftCalfShape", 27, 3},     {"KeepRightCalfShape", 30, 3},
    {"KeepLeftUpperArmShape", 33, 3}, {"KeepLeftForearmShape", 36, 3},  {"KeepRightUpperArmShape", 39, 3},
    {"KeepRightForearmShape", 42, 3},
};
enum Operation : int {
    kLeftKnee,
    kRightKnee,
    kLeftHip,
    kRightHip,
    kLeftElbow,
    kRightElbow,
    kTorso,
    kHead,
    kLeftThigh,
    kRightThigh,
    kLeftCalf,
    kRightCalf,
    kLeftUpperArm,
    kLeftForearm,
    kRightUpperArm,
    kRightForearm,
    kNumOperations,
};

constexpr bool OperationsCoverTheTable() {
    int next = 0;
    for (const JointLimitOperation& op : kOperations) {
        if (op.firstGroup != next || op.numGroups <= 0) return false;
        next += op.numGroups;
    }
    return next == int(std::size(kGroups));
}
static_assert(std::size(kOperations) == kNumOperations);
static_assert(OperationsCoverTheTable(), "every group belongs to exactly one operation, in table order");

// The head against the top of the torso, so the neck cannot fold into the chest.
constexpr JointLimitPair kNeckPairs[] = {
    {"glowa5", "P_tulow1"},
    {"glowa6", "L_tulow1"},
    {"glowa7", "L_tulow4"},
    {"glowa8", "P_tulow4"},
};
constexpr float kNeckMinDistance2 = kNeckMinDistance * kNeckMinDistance;

// The hip joints closed up: each pair meets at its midpoint, in this order.
constexpr JointLimitPair kWeldPairs[] = {
    {"L_udo5", "L_poldupek3"},      {"L_udo6", "L_poldupek4"},      {"L_poldupek1", "miednica6"},
    {"L_poldupek2", "L_miednica3"}, {"L_poldupek1", "L_poldupek3"}, {"L_poldupek2", "L_poldupek4"},
    {"P_udo5", "P_poldupek3"},      {"P_udo6", "P_poldupek4"},      {"P_poldupek1", "P_miednica4"},
    {"P_poldupek2", "miednica6"},   {"P_poldupek1", "P_poldupek3"}, {"P_poldupek2", "P_poldupek4"},
};

// The table with names replaced by named-particle indices (-1: not a named
// particle, which the table never holds).
struct IndexPair {
    int16_t p = -1, q = -1;
};
struct IndexGroup {
    int16_t a = -1, b = -1, o = -1;
    bool above = false;
    JointLimitPush push;
    int numPairs = 0;
    IndexPair pairs[JointLimitGroup::kMaxPairs];
};
struct IndexTables {
    IndexGroup groups[std::size(kGroups)];
    IndexPair neck[std::size(kNeckPairs)];
    IndexPair weld[std::size(kWeldPairs)];
};

IndexPair ToIndices(const JointLimitPair& pair) {
    return {int16_t(FindNamedParticleIndex(pair.p)), int16_t(FindNamedParticleIndex(pair.q))};
}

IndexTables BuildIndexTables() {
    IndexTables t;
    for (size_t g = 0; g < std::size(kGroups); ++g) {
        const JointLimitGroup& from = kGroups[g];
        IndexGroup& to = t.groups[g];
        to.a = int16_t(FindNamedParticleIndex(from.a));
        to.b = int16_t(FindNamedParticleIndex(from.b));
        to.o = int16_t(FindNamedParticleIndex(from.o));
        to.above = from.sense == kAbove;
        to.push = from.push;
        to.numPairs = from.NumPairs();
        for (int i = 0; i < to.numPairs; ++i) to.pairs[i] = ToIndices(from.pairs[i]);
    }
    for (size_t i = 0; i < std::size(kNeckPairs); ++i) t.neck[i] = ToIndices(kNeckPairs[i]);
    for (size_t i = 0; i < std::size(kWeldPairs); ++i) t.weld[i] = ToIndices(kWeldPairs[i]);
    return t;
}

const IndexTables& Indices() {
    static const IndexTables tables = BuildIndexTables();
    return tables;
}

using NamedPositions = Vec3* const (&)[kNumNamedParticles];

// A rag doll that was not built from complete files has unbound names; what
// names them is passed over.
Vec3* At(NamedPositions positions, int index) { return index < 0 ? nullptr : positions[index]; }

// One plane group. The normal and the push are taken once, before any pair
// moves, and hold for the whole group even when a pair moves A, B or O. A group
// whose three particles lie on one line has a zero normal and corrects nothing.
void ApplyGroup(NamedPositions positions, const IndexGroup& g) {
    const Vec3* a = At(positions, g.a);
    const Vec3* b = At(positions, g.b);
    const Vec3* o = At(positions, g.o);
    if (!a || !b || !o) return;
    const Vec3 n = Cross(*a - *o, *b - *o);
    Vec3 k{};
    if (g.push.count > 0) {
        k = n * g.push.first;
        if (g.push.count > 1) k = k * g.push.second;
    }
    for (int i = 0; i < g.numPairs; ++i) {
        Vec3* p = At(positions, g.pairs[i].p);
        Vec3* q = At(positions, g.pairs[i].q);
        if (!p || !q) continue;
        const float d = Dot(*p - *q, n);
        const bool broken = g.above ? d > 0.0f : d < 0.0f;
        if (!broken) continue;
        // Both ends move by the same amount: the pair meets at its midpoint and,
        // with a push, is set apart to the allowed side, (P - Q) . N = -2 K . N.
        const Vec3 m = (*p + *q) * 0.5f;
        if (g.push.count > 0) {
            *p = m - k;
            *q = m + k;
        } else {
            *p = m;
            *q = m;
        }
    }
}

void ApplyOperation(NamedPositions positions, Operation op) {
    const JointLimitOperation& run = kOperations[op];
    const IndexTables& t = Indices();
    for (int g = run.firstGroup; g < run.firstGroup + run.numGroups; ++g) ApplyGroup(positions, t.groups[g]);
}

// Pairs closer than the minimum are pushed apart the way the distance
// relaxation does it, without a square root: f = r^2 / (s + r^2) - 0.5 of the
// separation to each end. A pair on one point stays there.
void KeepNeckSpacing(NamedPositions positions) {
    for (const IndexPair& pair : Indices().neck) {
        Vec3* head = At(positions, pair.p);
        Vec3* torso = At(positions, pair.q);
        if (!head || !torso) continue;
        Vec3 d = *head - *torso;
        const float s = Dot(d, d);
        if (!(s < kNeckMinDistance2)) continue;
        const float f = kNeckMinDistance2 / (s + kNeckMinDistance2) - 0.5f;
        d = d * f;
        *torso -= d;
        *head += d;
    }
}

} // namespace

std::span<const JointLimitGroup> JointLimitGroups() { return kGroups; }
std::span<const JointLimitOperation> JointLimitOperations() { return kOperations; }
std::span<const JointLimitPair> NeckSpacingPairs() { return kNeckPairs; }

// The order one relaxation pass runs them in; each sees what the ones before
// it left.
void ECharacterRagDoll::ApplyJointLimits() {
    LimitLeftKnee();
    LimitRightKnee();
    LimitLeftHip();
    LimitRightHip();
    LimitLeftElbow();
    LimitRightElbow();
    KeepTorsoShape();
    KeepHeadShape();
    KeepLeftCalfShape();
    KeepLeftThighShape();
    KeepRightCalfShape();
    KeepRightThighShape();
    KeepLeftForearmShape();
    KeepLeftUpperArmShape();
    KeepRightForearmShape();
    KeepRightUpperArmShape();
}

void ECharacterRagDoll::LimitLeftKnee() { ApplyOperation(m_NamedPositions, kLeftKnee); }
void ECharacterRagDoll::LimitRightKnee() { ApplyOperation(m_NamedPositions, kRightKnee); }
void ECharacterRagDoll::LimitLeftHip() { ApplyOperation(m_NamedPositions, kLeftHip); }
void ECharacterRagDoll::LimitRightHip() { ApplyOperation(m_NamedPositions, kRightHip); }
void ECharacterRagDoll::LimitLeftElbow() { ApplyOperation(m_NamedPositions, kLeftElbow); }
void ECharacterRagDoll::LimitRightElbow() { ApplyOperation(m_NamedPositions, kRightElbow); }
void ECharacterRagDoll::KeepTorsoShape() { ApplyOperation(m_NamedPositions, kTorso); }

void ECharacterRagDoll::KeepHeadShape() {
    ApplyOperation(m_NamedPositions, kHead);
    KeepNeckSpacing(m_NamedPositions);
}

void ECharacterRagDoll::KeepLeftThighShape() { ApplyOperation(m_NamedPositions, kLeftThigh); }
void ECharacterRagDoll::KeepRightThighShape() { ApplyOperation(m_NamedPositions, kRightThigh); }
void ECharacterRagDoll::KeepLeftCalfShape() { ApplyOperation(m_NamedPositions, kLeftCalf); }
void ECharacterRagDoll::KeepRightCalfShape() { ApplyOperation(m_NamedPositions, kRightCalf); }
void ECharacterRagDoll::KeepLeftUpperArmShape() { ApplyOperation(m_NamedPositions, kLeftUpperArm); }
void ECharacterRagDoll::KeepLeftForearmShape() { ApplyOperation(m_NamedPositions, kLeftForearm); }
void ECharacterRagDoll::KeepRightUpperArmShape() { ApplyOperation(m_NamedPositions, kRightUpperArm); }
void ECharacterRagDoll::KeepRightForearmShape() { ApplyOperation(m_NamedPositions, kRightForearm); }

void ECharacterRagDoll::WeldHipParticles() {
    for (const IndexPair& pair : Indices().weld) {
        Vec3* p = At(m_NamedPositions, pair.p);
        Vec3* q = At(m_NamedPositions, pair.q);
        if (!p || !q) continue;
        const Vec3 m = (*p + *q) * 0.5f;
        *p = m;
        *q = m;
    }
}

void ECharacterRagDoll::ReportTorsoDamage() const {
    if (m_bLowerTorsoDamaged) Console.Print("Dolny Tulow damaged!");
    if (m_bUpperTorsoDamaged) Console.Print("Gorny Tulow damaged!");
}
