// Shooters (objects that fire at a target) and laser tripwires.
// (Still the least: each step only notes its call.)
#include "engine/EEngineObject.h"

#include "base/CallNotes.h"

void EEngineObject::UpdateShooter(HOBJECT) { NoteCall("EEngineObject::UpdateShooter"); }
void EEngineObject::UpdateLaser(HOBJECT) { NoteCall("EEngineObject::UpdateLaser"); }
