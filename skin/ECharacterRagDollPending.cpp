// Stand-ins while the rag doll is being built: each group is replaced by the
// file its owner writes. This file goes away when all groups are gone.
#include "skin/ECharacterRagDoll.h"

#include "base/CallNotes.h"

// --- rdstep: ECharacterRagDollStep.cpp and ECharacterRagDollPosture.cpp ---
void ECharacterRagDoll::Update() {}
void ECharacterRagDoll::Step() {}
void ECharacterRagDoll::Integrate() {}
void ECharacterRagDoll::RelaxDistances() {}
void ECharacterRagDoll::RelaxSelfCollisions() {}
void ECharacterRagDoll::RelaxDistanceList() {}
void ECharacterRagDoll::RelaxDistanceListWeighted() {}
void ECharacterRagDoll::RelaxSelfCollisionList() {}
void ECharacterRagDoll::RelaxSelfCollisionListWeighted() {}
bool ECharacterRagDoll::IsLyingFlat() const { return false; }
void ECharacterRagDoll::RollOffSide() {}
void ECharacterRagDoll::CheckTwist() {}
bool ECharacterRagDoll::CheckStop() { return m_bActive != 0; }
bool ECharacterRagDoll::IsSpineStuck() { return false; }

// --- rdworld: ECharacterRagDollWorld.cpp ---
void ECharacterRagDoll::GatherCollisionTriangles() {}
void ECharacterRagDoll::CollideWithWorld() {}
bool ECharacterRagDoll::SegmentHitsWorld(const Vec3*, const Vec3*) const { return false; }
void ECharacterRagDoll::GetParticleBounds(Vec3*, Vec3*) const {}
void ECharacterRagDoll::DumpRightCalfParticles() {}
