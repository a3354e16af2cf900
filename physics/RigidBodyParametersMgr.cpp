// The inertia-tensor files' stand-in: it notes its start and keeps no entry.
#include "physics/RigidBodyParametersMgr.h"

#include "base/CallNotes.h"

class RigidBodyParametersMgr RigidBodyParametersMgr;

int RigidBodyParametersMgr::Init() {
    NoteCall("RigidBodyParametersMgr::Init");
    return 0;
}
