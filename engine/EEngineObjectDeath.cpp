// The death of an engine object by its death parameters.
// (Still the least: the object is marked killed so it is not handled twice.)
#include "engine/EEngineObject.h"

#include "base/CallNotes.h"

void EEngineObject::HandleDeath(HOBJECT h, const IntersectResult* /*hit*/, const IntersectResult* /*hit2*/) {
    if (!h || h->m_bKilled || !h->pDeathParams) return;
    NoteCall("EEngineObject::HandleDeath");
    h->m_bKilled = 1;
}
