// The joint limits of the rag doll as data. Every limit is a list of plane
// groups: three particles A, B and O lay a plane with the normal
// N = (A - O) x (B - O), and each pair (P, Q) of the group must keep
// (P - Q) . N on one side of zero. Hinges (knees, hips, elbows) are broken below
// zero, the shape limits of the segments above zero. A violated pair meets at
// its midpoint and, where the group pushes, is then set apart along N.
//
// ECharacterRagDollLimits.cpp walks this table with one routine; it is public so
// tools and tests can read the human figure's limits.
#pragma once

#include <cstdint>
#include <span>

enum class JointLimitSense : uint8_t {
    Below,   // a pair is broken when (P - Q) . N < 0
    Above,   // a pair is broken when (P - Q) . N > 0
};

struct JointLimitPair {
    const char* p = nullptr;
    const char* q = nullptr;
};

// The push vector K = N * first (* second when there are two factors).
struct JointLimitPush {
    int count = 0;   // 0, 1 or 2 factors
    float first = 0, second = 0;
};

struct JointLimitGroup {
    static constexpr int kMaxPairs = 6;
    const char* a = nullptr;
    const char* b = nullptr;
    const char* o = nullptr;
    JointLimitSense sense = JointLimitSense::Below;
    JointLimitPush push;
    JointLimitPair pairs[kMaxPairs];   // the used ones first, then empty entries

    constexpr int NumPairs() const {
        int n = 0;
        while (n < kMaxPairs && pairs[n].p) ++n;
        return n;
    }
};

// One public limit operation and its run of groups in the table.
struct JointLimitOperation {
    const char* name;
    int firstGroup;
    int numGroups;
};

// Every group, operation after operation (knees, hips, elbows, torso, head,
// thighs, calves, upper arms and forearms, left before right).
std::span<const JointLimitGroup> JointLimitGroups();
// The sixteen operations in table order (not the order a relaxation pass runs
// them in; see ECharacterRagDoll::ApplyJointLimits).
std::span<const JointLimitOperation> JointLimitOperations();
// The head particles kept at least kNeckMinDistance from their torso partners
// (head first, torso second).
std::span<const JointLimitPair> NeckSpacingPairs();
inline constexpr float kNeckMinDistance = 30.0f;
