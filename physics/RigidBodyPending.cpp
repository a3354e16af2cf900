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

// ==== rbcollide: ERigidBodyCollision.cpp, ERigidBodyContactSearch.cpp
void ERigidBodyPhysics::GatherCollisionTriangles(const ERigidBodyState*, const ERigidBodyState*, bool) {}
void ERigidBodyPhysics::UpdateCollisionTriangles(const ERigidBodyState*, const ERigidBodyState*) {}
bool ERigidBodyPhysics::IsCollision(const ERigidBodyState*, const ERigidBodyState*, bool) { return false; }
bool ERigidBodyPhysics::Get_First_Collision_Normal(const ERigidBodyState*, double*, bool) { return false; }
void ERigidBodyPhysics::ApplySegmentImpulse(const double*, const double*, const double*) {}
void ERigidBodyPhysics::WakeTouchedBodies(const ERigidBodyState*, const ERigidBodyState*) {}
void ERigidBodyPhysics::FlagSharedEdges() {}
bool ERigidBodyPhysics::IsSharedEdge(const double*, const double*, const double*, uint32_t) const { return false; }
void ERigidBodyPhysics::ComputeParticlePositions(const ERigidBodyState*) {}
void ERigidBodyPhysics::GetEdgeParticles(uint32_t, uint32_t* first, uint32_t* second, const char*) const {
    if (first) *first = 0;
    if (second) *second = 0;
}
double PointSegmentDistance(const double*, const double*, const double*, double*) { return 0; }
double NearestTriangleEdge(const double*, const double*, const double*, const double*, int* outIndex, bool) {
    if (outIndex) *outIndex = -1;
    return 0;
}
void QuaternionMultiplyDouble(double*, const double*, const double*) {}
void ClosestApproachPoints(const double*, const double*, const double*, const double*, double*, double*) {}
bool ClosestApproachDistance(const double*, const double*, const double*, const double*, double*, double*) {
    return true;
}
void PointTriangleDistance(const double*, const double*, const double*, const double*, double*) {}
bool IsNearExistingContact(bool, const ContactRaport*, const double*) { return false; }
void ERigidBodyPhysics::TestCollisions_NOWA_KONCEPJA(const ERigidBodyState*, const ERigidBodyState*, uint8_t* found,
                                                     ContactRaport*, bool) {
    if (found) *found = 0;
}
void ERigidBodyPhysics::TestCollisions(const ERigidBodyState*, const ERigidBodyState*, uint8_t* found,
                                       ContactRaport*) {
    if (found) *found = 0;
}

// ==== rbsim: ERigidBodySimulation.cpp, ERigidBodySimulationSave.cpp
void ERigidBodySimulation::SaveGame(HOBJECT, FILE*) {}
bool ERigidBodySimulation::LoadGame(HOBJECT, FILE*) { return false; }
