// ERigidBodyRagDoll: a dead body made of rigid bodies joined at the bones. Only
// the hooks of the skinned instance and of the rigid bodies exist so far:
// nothing in the game creates one, so it never becomes active.
#pragma once
#include "collision/CollisionTriangle.h"
#include "platform/math/Math.h"

#include <cstdint>

class ESkinMesh;
struct ERigidBodyState;

class ERigidBodyRagDoll {
public:
    // Builds the bodies at the start position from the initial state (or the
    // skeleton's pose when null); false when it cannot. Not yet: always false.
    bool Create(const Vec3* /*startPosition*/, const ERigidBodyState* /*initialState*/) { return false; }
    // Lets go of the bodies; the instance calls it before deleting the rag doll.
    void Destroy() { m_bActive = false; }
    // One step of the simulation, writing the bones' targets.
    void Update() {}
    // Wakes every body of the rag doll.
    void WakeAll() {}
    // The rag doll's own collision triangles, which its parts test against.
    const CollisionTriangle* GetTriangles(uint32_t* count) const {
        if (count) *count = 0;
        return nullptr;
    }

    ESkinMesh* m_pSkinMesh = nullptr;   // the owning instance
    bool m_bActive = false;   // the bodies move and the skeleton follows them
};
