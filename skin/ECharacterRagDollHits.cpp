// Hits and pushes on the rag doll's body regions. A hit does not move the body
// at once: it gives up to seven regions a displacement that every simulation
// step adds to the region's particles for a short time, so the Verlet step
// turns it into velocity. A velocity for the whole body is added at once.
#include "skin/ECharacterRagDoll.h"

#include "platform/Text.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The body regions, indices into the region table.
enum Region : int {
    REGION_HEAD = 0,
    REGION_UPPER_TORSO = 1,
    REGION_LOWER_TORSO = 2,
    REGION_LEFT_ARM = 3,
    REGION_RIGHT_ARM = 4,
    REGION_LEFT_LEG = 5,
    REGION_RIGHT_LEG = 6,
};
constexpr int kNumRegions = 12;

// One region set by a hit: how long it lasts and how much of the shot's
// direction it adds per step.
struct RegionPush {
    int region;
    float seconds;
    float factor;
};

// What a hit on a zone sets: its own region, and while the fall is young
// (simulated time strictly below the limit) up to two more.
struct ZoneReaction {
    std::array<const char*, 5> zones;
    RegionPush own;
    float limit;   // 0: no early reaction
    std::array<RegionPush, 2> early;
    int numEarly;
};

// A leg hit early in the fall throws the upper body back against the shot; a
// hit on the belly or the kit hanging on it swings both arms back; a chest hit
// swings both arms with the shot.
constexpr ZoneReaction kZoneReactions[] = {
    {{"lewa_reka"}, {REGION_LEFT_ARM, 0.5f, 0.42f}, 0, {}, 0},
    {{"prawa_reka"}, {REGION_RIGHT_ARM, 0.5f, 0.42f}, 0, {}, 0},
    {{"lewa_noga"}, {REGION_LEFT_LEG, 0.2f, 0.3f}, 1.2f, {{{REGION_UPPER_TORSO, 0.6f, -0.9f}}}, 1},
    {{"prawa_noga"}, {REGION_RIGHT_LEG, 0.2f, 0.3f}, 1.2f, {{{REGION_UPPER_TORSO, 0.6f, -0.9f}}}, 1},
    {{"gorny_tulow"},
     {REGION_UPPER_TORSO, 0.6f, 0.3f},
     1.2f,
     {{{REGION_LEFT_ARM, 0.35f, 0.4f}, {REGION_RIGHT_ARM, 0.35f, 0.4f}}},
     2},
    {{"dolny_tulow", "manierka", "menazka", "ladownica1", "ladownica2"},
     {REGION_LOWER_TORSO, 0.7f, 0.37f},
     0.5f,
     {{{REGION_LEFT_ARM, 0.35f, -0.4f}, {REGION_RIGHT_ARM, 0.35f, -0.4f}}},
     2},
    {{"glowa"}, {REGION_HEAD, 0.6f, 0.93f}, 1.0f, {{{REGION_UPPER_TORSO, 0.46f, 0.83f}}}, 1},
};
constexpr int kUpperTorsoRow = 4;   // any zone not in the table reacts like the chest
constexpr int kLowerTorsoRow = 5;   // a plain push
static_assert(std::string_view(kZoneReactions[kUpperTorsoRow].zones[0]) == "gorny_tulow");
static_assert(std::string_view(kZoneReactions[kLowerTorsoRow].zones[0]) == "dolny_tulow");

// A body that already lay flat when the rag doll started barely reacts during
// its first seconds.
constexpr float kLyingReactionSeconds = 3.0f;
constexpr float kLyingTimeScale = 0.1f;
constexpr float kLyingPushScale = 0.2f;

// The legs drift apart on every step the head is free.
constexpr float kLegSpreadPerStep = 0.07f;
// No particle moves further than this in the impulse phase of one step.
constexpr float kMaxImpulseMove = 1.0f;

int FindZoneRow(const char* zone) {
    for (int row = 0; row < int(std::size(kZoneReactions)); ++row)
        for (const char* name : kZoneReactions[row].zones)
            if (name && zone && plat::EqualNoCaseAscii(zone, name)) return row;
    return kUpperTorsoRow;
}

// Particles of a group written as runs of numbered names: "L_ramie", 1, 8
// stands for L_ramie1 to L_ramie8.
struct NameRun {
    const char* stem;
    int first, last;
};

// The named-particle indices of a group, resolved once.
class ParticleGroup {
public:
    ParticleGroup(std::initializer_list<NameRun> runs) {
        for (const NameRun& run : runs)
            for (int i = run.first; i <= run.last; ++i) {
                const int index = FindNamedParticleIndex((std::string(run.stem) + std::to_string(i)).c_str());
                if (index >= 0) m_Indices.push_back(index);
            }
    }
    void Push(Vec3* const* positions, const Vec3* d) const {
        if (!d) return;
        const Vec3 v = *d;
        for (int index : m_Indices)
            if (positions[index]) *positions[index] += v;
    }

private:
    std::vector<int> m_Indices;
};

enum GroupId : int {
    GROUP_HEAD, GROUP_UPPER_TORSO, GROUP_LOWER_TORSO, GROUP_LEFT_ARM, GROUP_RIGHT_ARM, GROUP_LEFT_LEG,
    GROUP_RIGHT_LEG, GROUP_LEFT_LOWER_LEG, GROUP_LEFT_FOOT, GROUP_RIGHT_LOWER_LEG, GROUP_RIGHT_FOOT,
    GROUP_LEFT_FOREARM, GROUP_LEFT_HAND, GROUP_RIGHT_FOREARM, GROUP_RIGHT_HAND, NUM_GROUPS
};

// The hand ends of the forearms and the foot ends of the calves are in no
// body region; they follow through the constraints.
const ParticleGroup& Group(GroupId id) {
    static const ParticleGroup groups[NUM_GROUPS] = {
        {{"glowa", 1, 8}},
        {{"L_tulow", 1, 4}, {"P_tulow", 1, 4}},
        {{"miednica", 5, 6}, {"L_miednica", 2, 3}, {"P_miednica", 1, 1}, {"P_miednica", 4, 4},
         {"L_tulow", 1, 1}, {"L_tulow", 4, 4}, {"P_tulow", 1, 1}, {"P_tulow", 4, 4}},
        {{"L_tulow", 1, 4}, {"L_ramie", 1, 8}, {"L_lokiec", 1, 6}, {"L_przedramie", 5, 8}},
        {{"P_tulow", 1, 4}, {"P_ramie", 1, 8}, {"P_lokiec", 1, 6}, {"P_przedramie", 5, 8}},
        {{"L_miednica", 2, 3}, {"L_poldupek", 1, 6}, {"L_udo", 1, 6}, {"L_udo", 8, 9}, {"L_kolano", 1, 6},
         {"L_lydka", 1, 2}, {"L_lydka", 7, 8}},
        {{"P_miednica", 1, 1}, {"P_miednica", 4, 4}, {"P_poldupek", 1, 6}, {"P_udo", 1, 6}, {"P_udo", 8, 9},
         {"P_kolano", 1, 6}, {"P_lydka", 1, 2}, {"P_lydka", 7, 8}},
        {{"L_udo", 1, 4}, {"L_kolano", 1, 6}, {"L_lydka", 1, 2}, {"L_lydka", 7, 8}},
        {{"L_lydka", 3, 6}},
        {{"P_udo", 1, 4}, {"P_kolano", 1, 6}, {"P_lydka", 1, 2}, {"P_lydka", 7, 8}},
        {{"P_lydka", 3, 6}},
        {{"L_ramie", 2, 3}, {"L_ramie", 6, 7}, {"L_lokiec", 1, 6}, {"L_przedramie", 5, 8}},
        {{"L_przedramie", 1, 4}},
        {{"P_ramie", 2, 3}, {"P_ramie", 6, 7}, {"P_lokiec", 1, 6}, {"P_przedramie", 5, 8}},
        {{"P_przedramie", 1, 4}},
    };
    return groups[id];
}

// Sets the region table from the zone's row; a new hit replaces whatever
// impulses are still running.
void ApplyZoneReaction(ECharacterRagDoll& r, const ZoneReaction& row, const Vec3* direction) {
    if (!direction) return;
    const Vec3 n = Normalize(*direction);
    for (int i = 0; i < kNumRegions; ++i) {
        r.m_fRegionImpulseTime[i] = 0;
        r.m_vRegionImpulse[i] = Vec3{};
    }
    const float t = r.m_fSimTime;
    auto set = [&](const RegionPush& p) {
        r.m_fRegionImpulseTime[p.region] = p.seconds;
        r.m_vRegionImpulse[p.region] = n * p.factor;
    };
    set(row.own);
    if (t < row.limit)
        for (int i = 0; i < row.numEarly; ++i) set(row.early[size_t(i)]);
    if (r.m_bLyingAtStart && t < kLyingReactionSeconds)
        for (int i = 0; i < kNumRegions; ++i) {
            r.m_fRegionImpulseTime[i] *= kLyingTimeScale;
            r.m_vRegionImpulse[i] *= kLyingPushScale;
        }
}

} // namespace

void ECharacterRagDoll::Hit(const char* zone, const Vec3* direction) {
    ApplyZoneReaction(*this, kZoneReactions[FindZoneRow(zone)], direction);
}

void ECharacterRagDoll::Push(const Vec3* direction) {
    ApplyZoneReaction(*this, kZoneReactions[kLowerTorsoRow], direction);
}

void ECharacterRagDoll::AddVelocity(const Vec3* velocity) {
    if (!velocity) return;
    for (int i = m_iNumParticles - 1; i >= 0; --i) m_Particles[i].m_vPos += *velocity;
}

void ECharacterRagDoll::ApplyRegionImpulses() {
    for (int i = 0; i < m_iNumParticles; ++i) m_Particles[i].m_vStepStartPos = m_Particles[i].m_vPos;

    // The step on which a region's time runs out still applies its push.
    struct Live {
        int region;
        void (ECharacterRagDoll::*push)(const Vec3*);
    };
    static constexpr Live kOrder[] = {
        {REGION_HEAD, &ECharacterRagDoll::PushHead},
        {REGION_LEFT_ARM, &ECharacterRagDoll::PushLeftArm},
        {REGION_RIGHT_ARM, &ECharacterRagDoll::PushRightArm},
        {REGION_LEFT_LEG, &ECharacterRagDoll::PushLeftLeg},
        {REGION_RIGHT_LEG, &ECharacterRagDoll::PushRightLeg},
        {REGION_UPPER_TORSO, &ECharacterRagDoll::PushUpperTorso},
        {REGION_LOWER_TORSO, &ECharacterRagDoll::PushLowerTorso},
    };
    for (const Live& live : kOrder) {
        if (m_fRegionImpulseTime[live.region] <= 0) continue;
        m_fRegionImpulseTime[live.region] -= m_fTimeStep;
        (this->*live.push)(&m_vRegionImpulse[live.region]);
    }

    // Left alone, a dead body's legs would stay closed; they drift apart along
    // the body's left-to-right line for as long as the rag doll runs.
    if (!m_bHeadPinned) {
        static const int kLeftShoulder = FindNamedParticleIndex("L_tulow1");
        static const int kRightShoulder = FindNamedParticleIndex("P_tulow1");
        const Vec3* left = m_NamedPositions[kLeftShoulder];
        const Vec3* right = m_NamedPositions[kRightShoulder];
        if (left && right) {
            const Vec3 s = Normalize(*right - *left) * kLegSpreadPerStep;
            const Vec3 back = -s;
            PushRightLeg(&s);
            PushLeftLeg(&back);
        }
    }

    int n = 0;
    for (ZParticle* p = m_pFirstParticle; p && n < m_iNumParticles; p = p->m_pNext, ++n) {
        const Vec3 d = p->m_vPos - p->m_vStepStartPos;
        const float length = Length(d);
        if (length > kMaxImpulseMove) p->m_vPos = p->m_vStepStartPos + d / length * kMaxImpulseMove;
    }
}

void ECharacterRagDoll::PushHead(const Vec3* d) { Group(GROUP_HEAD).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushUpperTorso(const Vec3* d) { Group(GROUP_UPPER_TORSO).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushLowerTorso(const Vec3* d) { Group(GROUP_LOWER_TORSO).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushLeftArm(const Vec3* d) { Group(GROUP_LEFT_ARM).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushRightArm(const Vec3* d) { Group(GROUP_RIGHT_ARM).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushLeftLeg(const Vec3* d) { Group(GROUP_LEFT_LEG).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushRightLeg(const Vec3* d) { Group(GROUP_RIGHT_LEG).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushLeftLowerLeg(const Vec3* d) { Group(GROUP_LEFT_LOWER_LEG).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushLeftFoot(const Vec3* d) { Group(GROUP_LEFT_FOOT).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushRightLowerLeg(const Vec3* d) { Group(GROUP_RIGHT_LOWER_LEG).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushRightFoot(const Vec3* d) { Group(GROUP_RIGHT_FOOT).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushLeftForearm(const Vec3* d) { Group(GROUP_LEFT_FOREARM).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushLeftHand(const Vec3* d) { Group(GROUP_LEFT_HAND).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushRightForearm(const Vec3* d) { Group(GROUP_RIGHT_FOREARM).Push(m_NamedPositions, d); }
void ECharacterRagDoll::PushRightHand(const Vec3* d) { Group(GROUP_RIGHT_HAND).Push(m_NamedPositions, d); }
