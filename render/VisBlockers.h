// VisBlockers: the world's visibility blockers. A stand-in doing the least until
// they are built.
#pragma once
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

class VisBlockers {
public:
    virtual ~VisBlockers() = default;

    void Clear() {}
    // Whether the blockers hide the skinned mesh from the eye: never, while
    // there are none.
    bool IsSkinMeshHidden(const Vec3* /*eye*/, HOBJECT /*skinnedMesh*/) const { return false; }
};

inline class VisBlockers VisBlockers;
