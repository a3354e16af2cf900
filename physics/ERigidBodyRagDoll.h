// ERigidBodyRagDoll: a dead body made of rigid bodies joined at the bones. Only
// the skinned instance's hooks exist so far: nothing in the game creates one,
// so it never becomes active.
#pragma once

class ERigidBodyRagDoll {
public:
    // Lets go of the bodies; the instance calls it before deleting the rag doll.
    void Destroy() { m_bActive = false; }
    // One step of the simulation, writing the bones' targets.
    void Update() {}

    bool m_bActive = false;   // the bodies move and the skeleton follows them
};
