// Stand-ins while the rag doll is being built: each group is replaced by the
// file its owner writes. This file goes away when all groups are gone.
#include "skin/ECharacterRagDoll.h"

#include "base/CallNotes.h"

// --- rdfiles: ECharacterRagDollFiles.cpp and ECharacterRagDollSave.cpp ---
bool ECharacterRagDoll::Init(const char*, ESkinMesh*) { return false; }
void ECharacterRagDoll::Shutdown() {}
void ECharacterRagDoll::Start(float, bool) {}
// Unlike the empty bodies around it, this leaves a trace through NoteCall, so a caller that wakes
// the body shows up by name.
void ECharacterRagDoll::Wake() { NoteCall("ECharacterRagDoll::Wake"); }
// Clears the flag and nothing else: particles keep their positions, and the next CheckStop returns
// false because it reads the same m_bActive.
void ECharacterRagDoll::Stop() { m_bActive = 0; }
// The three loaders report failure without opening the named file, so a caller has to handle false
// as the ordinary result.
bool ECharacterRagDoll::LoadParticles(const char*) { return false; }
bool ECharacterRagDoll::LoadDistanceConstraints(const char*) { return false; }
bool ECharacterRagDoll::LoadSelfCollisionConstraints(const char*) { return false; }
void ECharacterRagDoll::MeasureRestLengths() {}
void ECharacterRagDoll::MeasureSelfCollisionLimits() {}
void ECharacterRagDoll::MoveParticle(ZParticle*, const Vec3*) {}
void ECharacterRagDoll::MoveParticleByName(const char*, const Vec3*) {}
void ECharacterRagDoll::MoveParticleOfBone(const char*, const Vec3*) {}
void ECharacterRagDoll::PlaceParticle(const char*, const Vec3*) {}
// The output vector is not written, so the caller must give it a value before the call or it reads
// whatever was there.
void ECharacterRagDoll::GetHeadPosition(Vec3*) const {}
void ECharacterRagDoll::MoveHeadTo(const Vec3*) {}
void ECharacterRagDoll::StartBlendToPose(float) {}
void ECharacterRagDoll::UpdateBlend() {}
bool ECharacterRagDoll::Save(FILE*) const { return false; }
// Reads nothing and returns false, so the file position stays where it was, matching Save, which
// writes no bytes.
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
// The result means "still running", not "has stopped": m_bActive of 1 gives true, and 0 after Stop
// gives false. No clock advances here, so time alone cannot end the run.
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
// No particle moves here, neither for the head planes nor for the neck spacing.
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
