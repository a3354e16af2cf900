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

// --- rdlimits: ECharacterRagDollLimits.cpp ---
void ECharacterRagDoll::ApplyJointLimits() {}
void ECharacterRagDoll::LimitLeftKnee() {}
void ECharacterRagDoll::LimitRightKnee() {}
void ECharacterRagDoll::LimitLeftHip() {}
void ECharacterRagDoll::LimitRightHip() {}
void ECharacterRagDoll::LimitLeftElbow() {}
void ECharacterRagDoll::LimitRightElbow() {}
void ECharacterRagDoll::KeepTorsoShape() {}
void ECharacterRagDoll::KeepHeadShape() {}
void ECharacterRagDoll::KeepLeftThighShape() {}
void ECharacterRagDoll::KeepRightThighShape() {}
void ECharacterRagDoll::KeepLeftCalfShape() {}
void ECharacterRagDoll::KeepRightCalfShape() {}
void ECharacterRagDoll::KeepLeftUpperArmShape() {}
void ECharacterRagDoll::KeepLeftForearmShape() {}
void ECharacterRagDoll::KeepRightUpperArmShape() {}
void ECharacterRagDoll::KeepRightForearmShape() {}
void ECharacterRagDoll::WeldHipParticles() {}
void ECharacterRagDoll::ReportTorsoDamage() const {}

// --- rdworld: ECharacterRagDollWorld.cpp ---
void ECharacterRagDoll::GatherCollisionTriangles() {}
void ECharacterRagDoll::CollideWithWorld() {}
bool ECharacterRagDoll::SegmentHitsWorld(const Vec3*, const Vec3*) const { return false; }
void ECharacterRagDoll::GetParticleBounds(Vec3*, Vec3*) const {}
void ECharacterRagDoll::DumpRightCalfParticles() {}
