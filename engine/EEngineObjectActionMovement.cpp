// What an object does after its action ran: it slides and turns between its
// rest and destination states, a door swings with its knob, an action is
// passed on after its delay, and a scripted camera position runs its course.
#include "engine/EEngineObject.h"

#include "base/CallNotes.h"

void EEngineObject::UpdateActionMovement(HOBJECT) { NoteCall("EEngineObject::UpdateActionMovement"); }

void EEngineObject::RotateActionAxis(HOBJECT, float, float&, bool& moving) { moving = false; }

void EEngineObject::StartDoor(HOBJECT) { NoteCall("EEngineObject::StartDoor"); }

bool EEngineObject::UpdateDoor(HOBJECT) { return false; }

void EEngineObject::StartCameraPositioning(HOBJECT) { NoteCall("EEngineObject::StartCameraPositioning"); }

void EEngineObject::UpdateCameraPositioning() { NoteCall("EEngineObject::UpdateCameraPositioning"); }
