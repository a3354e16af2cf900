// Hits and pushes on the rag doll's body regions. For now nothing pushes the
// body.
#include "skin/ECharacterRagDoll.h"

void ECharacterRagDoll::Hit(const char*, const Vec3*) {}
void ECharacterRagDoll::Push(const Vec3*) {}
void ECharacterRagDoll::AddVelocity(const Vec3*) {}
void ECharacterRagDoll::ApplyRegionImpulses() {}
void ECharacterRagDoll::PushHead(const Vec3*) {}
void ECharacterRagDoll::PushUpperTorso(const Vec3*) {}
void ECharacterRagDoll::PushLowerTorso(const Vec3*) {}
void ECharacterRagDoll::PushLeftArm(const Vec3*) {}
void ECharacterRagDoll::PushRightArm(const Vec3*) {}
void ECharacterRagDoll::PushLeftLeg(const Vec3*) {}
void ECharacterRagDoll::PushRightLeg(const Vec3*) {}
void ECharacterRagDoll::PushLeftLowerLeg(const Vec3*) {}
void ECharacterRagDoll::PushLeftFoot(const Vec3*) {}
void ECharacterRagDoll::PushRightLowerLeg(const Vec3*) {}
void ECharacterRagDoll::PushRightFoot(const Vec3*) {}
void ECharacterRagDoll::PushLeftForearm(const Vec3*) {}
void ECharacterRagDoll::PushLeftHand(const Vec3*) {}
void ECharacterRagDoll::PushRightForearm(const Vec3*) {}
void ECharacterRagDoll::PushRightHand(const Vec3*) {}
