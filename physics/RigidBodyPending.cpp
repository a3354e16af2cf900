// Definitions still being written, grouped by the file that will hold them.
// Each group goes when its file lands; the file goes with the last group.
#include "physics/ERigidBodyJointsMgr.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/ERigidBodySolvers.h"

#include "base/CallNotes.h"
#include "platform/Bytes.h"

// ==== rbbody: ERigidBodyState.cpp, ERigidBodyPhysics.cpp, ERigidBodyPhysicsSave.cpp,
// ==== ERigidBodyConstruction.cpp, ERigidBodySolvers.cpp
void ERigidBodyState::Write(ByteWriter&) const {}
void ERigidBodyState::Read(ByteReader&) {}
ERigidBodyPhysics::ERigidBodyPhysics() = default;
ERigidBodyPhysics::~ERigidBodyPhysics() = default;
bool ERigidBodyPhysics::Create(HOBJECT) { return false; }
bool ERigidBodyPhysics::Init() { return false; }
void ERigidBodyPhysics::Release() {}
void ERigidBodyPhysics::GetConstructionObject(HOBJECT* out) const { if (out) *out = nullptr; }
void ERigidBodyPhysics::GetObject(HOBJECT* out) const { if (out) *out = nullptr; }
CollisionFinder* ERigidBodyPhysics::GetFinder() const { return nullptr; }
void ERigidBodyPhysics::GetState(ERigidBodyState* out) const { if (out) *out = m_State; }
void ERigidBodyPhysics::SetState(const ERigidBodyState*, bool) {}
void ERigidBodyPhysics::SetNewState(ERigidBodyState*) const {}
void ERigidBodyPhysics::ComputeForceAndTorque() {}
void ERigidBodyPhysics::ComputeDerivative(double, ERigidBodyDerivative*) {}
void ERigidBodyPhysics::Integrate(double, double, ERigidBodyState*, bool) {}
void ERigidBodyPhysics::StopMotion() {}
void ERigidBodyPhysics::ApplyImpulse(const double*, const double*) {}
void ERigidBodyPhysics::WakeUp() {}
void ERigidBodyPhysics::KeepAwake() {}
void ERigidBodyPhysics::WakeUpSilent() {}
void ERigidBodyPhysics::Sleep() {}
void ERigidBodyPhysics::SetAsleep() {}
void ERigidBodyPhysics::UpdateEngineObject() {}
void ERigidBodyPhysics::SaveGame(FILE*) const {}
bool ERigidBodyPhysics::LoadGame(FILE*) { return false; }
void ERigidBodyPhysics::WriteSaveBlock(ByteWriter&) const {}
bool ERigidBodyPhysics::ReadSaveBlock(ByteReader&) { return false; }
ERigidBodyGauss RigidBodyGauss;
ERigidBodyQP RigidBodyQP;
bool ERigidBodyGauss::Elimination(unsigned) { return false; }
bool ERigidBodyQP::ComputeForces(unsigned, const double*, const double*, bool) { return false; }
bool ERigidBodyQP::CheckMatrix() { return false; }
void ERigidBodyQP::DriveToZero(int) {}
void ERigidBodyQP::FDirection(int) {}
void ERigidBodyQP::MaxStep(int) {}

// ==== rbsim: ERigidBodySimulation.cpp, ERigidBodySimulationSave.cpp
ERigidBodySimulation RigidBodySimulation;
ERigidBodySimulation::ERigidBodySimulation() = default;
ERigidBodySimulation::~ERigidBodySimulation() = default;
void ERigidBodySimulation::Reset() {}
bool ERigidBodySimulation::Init() {
    NoteCall("ERigidBodySimulation::Init");
    return true;
}
void ERigidBodySimulation::Clear() { NoteCall("ERigidBodySimulation::Clear"); }
void ERigidBodySimulation::Update() { NoteCall("ERigidBodySimulation::Update"); }
void* ERigidBodySimulation::AddObject(HOBJECT) { return nullptr; }
void ERigidBodySimulation::RemoveObject(void*) { NoteCall("ERigidBodySimulation::RemoveObject"); }
void ERigidBodySimulation::RemoveObjectJoints(HOBJECT) {}
bool ERigidBodySimulation::GetPhysics(HOBJECT, ERigidBodyPhysics** out) {
    if (out) *out = nullptr;
    return false;
}
bool ERigidBodySimulation::GetSlot(HOBJECT, ERigidBodySlot** out) {
    if (out) *out = nullptr;
    return false;
}
void ERigidBodySimulation::SetJointLevel(HOBJECT, int) {}
void ERigidBodySimulation::ApplyImpulse(HOBJECT, const double*, const double*) {}
void ERigidBodySimulation::ApplyImpulseFloat(HOBJECT, const Vec3*, const Vec3*) {}
ERigidBodySlot* ERigidBodySimulation::TakeSlot(ERigidBodyPhysics*) { return nullptr; }
void ERigidBodySimulation::InitSlot(ERigidBodySlot*, ERigidBodyPhysics*) {}
void ERigidBodySimulation::StepFrame() {}
bool ERigidBodySimulation::CheckSleep(uint32_t) { return false; }
int32_t ERigidBodySimulation::StepBody(uint32_t, double, double, double* advanced) {
    if (advanced) *advanced = 0;
    return kStuck;
}
void ERigidBodySimulation::SaveGame(HOBJECT, FILE*) {}
bool ERigidBodySimulation::LoadGame(HOBJECT, FILE*) { return false; }

// ==== rbresponse: ERigidBodyResponse.cpp
int32_t ERigidBodySimulation::ResolveContacts(uint32_t, const ERigidBodyState*) { return kTouchedNoImpulse; }
void ERigidBodySimulation::ClassifyContacts(ContactRaport*, int) {}
bool ERigidBodySimulation::ResolveCollisionsSimultaneous() { return false; }
void ERigidBodySimulation::ResolveCollisionsSequential() {}
void ERigidBodySimulation::PlayImpactSounds(uint32_t) {}
void ERigidBodySimulation::NudgeAlongNormals(uint32_t, bool, double, double, double) {}
bool ERigidBodySimulation::RandomBounce(uint32_t) { return false; }
void ERigidBodySimulation::PushOutOfPenetration(uint32_t, ERigidBodyState*) {}
bool ERigidBodySimulation::Unstick(uint32_t) { return false; }
void ERigidBodySimulation::WakeTouchingGroup(HOBJECT) {}
double ERigidBodySimulation::BoxGap(HOBJECT, HOBJECT) { return 0; }
bool ERigidBodySimulation::NudgeAlongNormalsRetry(uint32_t) { return false; }
void ERigidBodySimulation::ResolveRestingContacts() {}
double ERigidBodySimulation::ComputeRestingCoupling(const ERigidBodyContact*, const ERigidBodyContact*) { return 0; }
void ERigidBodySimulation::ComputeRestingBias() {}
void ERigidBodySimulation::ComputeNormalDerivative(const ERigidBodyContact*, double out[3]) {
    out[0] = out[1] = out[2] = 0;
}
void ERigidBodySimulation::SeparateContactBodies() {}
void ERigidBodySimulation::ShowContactPoints() {}
void RigidBodyPointVelocity(const ERigidBodyState&, const double*, double out[3]) { out[0] = out[1] = out[2] = 0; }
void ScaleAngularVelocity(ERigidBodyState*, double) {}
