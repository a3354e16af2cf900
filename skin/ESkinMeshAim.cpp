// Procedural aim and the flinch of a hit, multiplied into the spine bones after
// the layers are sampled. For now they leave the skeleton as the layers posed
// it.
#include "skin/ESkinMesh.h"

void ESkinMesh::SetAimPitch(float) {}
void ESkinMesh::SetAimPitchSpeed(float) {}
void ESkinMesh::SetAimYaw(float) {}
void ESkinMesh::SetAimYawSpeed(float) {}
void ESkinMesh::GetAimPitch(float*) const {}
void ESkinMesh::GetAimPitchSpeed(float*) const {}
void ESkinMesh::GetAimYaw(float*) const {}
void ESkinMesh::GetAimYawSpeed(float*) const {}
void ESkinMesh::StartHitReaction(const IntersectResult*) {}
bool ESkinMesh::IsInHitReaction() const { return false; }
void ESkinMesh::ApplyAim() {}
void ESkinMesh::ApplyRecoilX() {}
void ESkinMesh::ApplyRecoilY() {}
