// The joints' stand-in: it notes the calls it receives and makes no joint.
#include "physics/ERigidBodyJointsMgr.h"

#include "base/CallNotes.h"

ERigidBodyJointsMgr RigidBodyJointsMgr;

bool ERigidBodyJointsMgr::AddJoint(HOBJECT, const char*, HOBJECT, const char*, int, double, const char*, const char*) {
    NoteCall("ERigidBodyJointsMgr::AddJoint");
    return false;
}

void ERigidBodyJointsMgr::RemoveJoints(HOBJECT) { NoteCall("ERigidBodyJointsMgr::RemoveJoints"); }

void ERigidBodyJointsMgr::SolveJoints() {}
