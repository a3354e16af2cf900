// Definitions still being written, grouped by the file that will hold them.
// Each group goes when its file lands; the file goes with the last group.
#include "physics/ERigidBodyJointsMgr.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/ERigidBodySolvers.h"

#include "base/CallNotes.h"
#include "platform/Bytes.h"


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
