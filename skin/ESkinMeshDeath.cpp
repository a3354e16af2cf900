// The death hand-over to the particle rag doll and the dead body's touches. For
// now the hand-over does not happen; only waking reaches the rag doll.
#include "skin/ESkinMesh.h"

#include "skin/ECharacterRagDoll.h"

bool ESkinMesh::CheckRagDollBones() { return false; }
void ESkinMesh::StartPhysicsOLD(float, float, bool, bool) {}
void ESkinMesh::WakeRagDoll() {
    if (m_pRagDoll) m_pRagDoll->Wake();
}
void ESkinMesh::RagDollHit(const SkinMeshHit*, const Vec3*) {}
void ESkinMesh::AddRagDollVelocity(const Vec3*) {}
void ESkinMesh::PushRagDoll(const Vec3*) {}
void ESkinMesh::StartRigidBodyRagDoll(const ERigidBodyState*) {}
void ESkinMesh::SwingDeadArms() {}
void ESkinMesh::RotateTargets(uint32_t, const Vec3*, const Mat4*) {}
void ESkinMesh::TiltDeadHead() {}
void ESkinMesh::TurnDeadHands() {}
void ESkinMesh::TurnDeadFeet() {}
