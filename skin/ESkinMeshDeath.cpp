// Aim, recoil, the rag doll's twist axes and inverse kinematics, and the dead
// body's touches. They leave the skeleton as the layers posed it for now.
#include "skin/ESkinMesh.h"

#include "skin/ECharacterRagDoll.h"

// Filled with the characters' aiming: turns the spine towards the aim angles.
void ESkinMesh::ApplyAim() {}
// Filled with the characters' aiming: the sideways kick of a hit.
void ESkinMesh::ApplyRecoilX() {}
// Filled with the characters' aiming: the upward kick of a hit.
void ESkinMesh::ApplyRecoilY() {}
// Filled with the rag-doll pose: each bone's twist axis from the bind pose.
void ESkinMesh::SetupTwistAxes() {}
// Filled with the rag-doll pose: bones placed at their IK targets.
void ESkinMesh::InverseKinematics() {}
// Filled with the rag-doll pose: the dead body's arms swinging out.
void ESkinMesh::SwingDeadArms() {}
// Filled with the rag-doll pose: the dead body's head settling.
void ESkinMesh::TiltDeadHead() {}
// Filled with the rag-doll pose: the dead body's hands going limp.
void ESkinMesh::TurnDeadHands() {}
// Filled with the rag-doll pose: the dead body's feet falling outwards.
void ESkinMesh::TurnDeadFeet() {}

void ESkinMesh::WakeRagDoll(ESkinMesh* mesh) {
    if (mesh && mesh->m_pRagDoll) mesh->m_pRagDoll->Wake();
}
