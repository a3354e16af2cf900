// VisBlockers: the world's visibility blockers. A stand-in doing the least until
// they are built: it counts the blockers made, at most 50.
#pragma once
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

class VisBlockers {
public:
    static constexpr int MAX_VISIBILITY_BLOCKERS = 50;

    virtual ~VisBlockers() = default;

    void Clear() { m_nBlockers = 0; }
    // Takes a blocker from the mesh object; false for a null handle or a full table.
    bool AddBlocker(HOBJECT h);

    int m_nBlockers = 0;
    // Whether the blockers hide the skinned mesh from the eye: never, while
    // there are none.
    bool IsSkinMeshHidden(const Vec3* /*eye*/, HOBJECT /*skinnedMesh*/) const { return false; }
};

inline class VisBlockers VisBlockers;
