// Definitions still being written, grouped by the file that will hold them.
// Each group goes when its file lands; the file goes with the last group.
#include "physics/ERigidBodyJointsMgr.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/ERigidBodySolvers.h"

#include "base/CallNotes.h"
#include "platform/Bytes.h"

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
