// Scripted actions: the conditions that let an object's action run, its
// triggers (the use key, contact, scripts, other actions) and its effects.
#include "engine/EEngineObject.h"

#include "base/CallNotes.h"

void EEngineObject::TriggerAction(HOBJECT h, bool byPlayer) {
    if (h) RunAction(h, byPlayer);
}

void EEngineObject::TriggerActionByName(const char* /*name*/) { NoteCall("EEngineObject::TriggerActionByName"); }

void EEngineObject::RunAction(HOBJECT h, bool /*byPlayer*/) {
    if (h) NoteCall("EEngineObject::RunAction");
}

int EEngineObject::GetActionAvailability(HOBJECT) { return 0; }

void EEngineObject::UpdateContactTriggers(HOBJECT) { NoteCall("EEngineObject::UpdateContactTriggers"); }
