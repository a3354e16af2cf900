// Stand-ins while the rag doll is being built: each group is replaced by the
// file its owner writes. This file goes away when all groups are gone.
#include "skin/ECharacterRagDoll.h"

#include "base/CallNotes.h"

// --- rdfiles: ECharacterRagDollFiles.cpp and ECharacterRagDollSave.cpp ---
bool ECharacterRagDoll::Init(const char*, ESkinMesh*) { return false; }
void ECharacterRagDoll::Shutdown() {}
void ECharacterRagDoll::Start(float, bool) {}
void ECharacterRagDoll::Wake() { NoteCall("ECharacterRagDoll::Wake"); }
void ECharacterRagDoll::Stop() { m_bActive = 0; }
bool ECharacterRagDoll::LoadParticles(const char*) { return false; }
bool ECharacterRagDoll::LoadDistanceConstraints(const char*) { return false; }
bool ECharacterRagDoll::LoadSelfCollisionConstraints(const char*) { return false; }
void ECharacterRagDoll::MeasureRestLengths() {}
void ECharacterRagDoll::MeasureSelfCollisionLimits() {}
void ECharacterRagDoll::MoveParticle(ZParticle*, const Vec3*) {}
void ECharacterRagDoll::MoveParticleByName(const char*, const Vec3*) {}
void ECharacterRagDoll::MoveParticleOfBone(const char*, const Vec3*) {}
void ECharacterRagDoll::PlaceParticle(const char*, const Vec3*) {}
void ECharacterRagDoll::GetHeadPosition(Vec3*) const {}
void ECharacterRagDoll::MoveHeadTo(const Vec3*) {}
void ECharacterRagDoll::StartBlendToPose(float) {}
void ECharacterRagDoll::UpdateBlend() {}
bool ECharacterRagDoll::Save(FILE*) const { return false; }
bool ECharacterRagDoll::Load(FILE*) { return false; }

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
