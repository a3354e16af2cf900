// Each bone's twist axis from the bind pose, and the bones turned towards the
// rag doll's targets. For now they leave the skeleton as it is.
#include "skin/ESkinMesh.h"

void ESkinMesh::SetupTwistAxes() {}
void ESkinMesh::InverseKinematics() {}
