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
