// ERigidBodyRagDoll: a dead body made of rigid bodies joined at the bones. Only
// the hooks of the skinned instance and of the rigid bodies exist so far:
// nothing in the game creates one, so it never becomes active.
#pragma once
#include "collision/CollisionTriangle.h"

#include <cstdint>

class ERigidBodyRagDoll {
public:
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

    bool m_bActive = false;   // the bodies move and the skeleton follows them
};
