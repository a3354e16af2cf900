// The looping sound an object plays while the camera is near, and the voice
// lines of actions. (Still the least: each only notes its call.)
#include "engine/EEngineObject.h"

#include "base/CallNotes.h"

void EEngineObject::UpdateObjectSound(HOBJECT) { NoteCall("EEngineObject::UpdateObjectSound"); }
void EEngineObject::PlayVoice(HOBJECT) { NoteCall("EEngineObject::PlayVoice"); }
