// Stand-ins doing the least for the object steps that have work of their own
// still to come: scripted actions and their movement, deaths, shooters,
// lasers, object sounds, respawners and scripted camera positions. Each names
// its call for anyone watching; a death marks the object killed so it is not
// handled twice.
#include "engine/EEngineObject.h"

#include "base/CallNotes.h"

void EEngineObject::RunAction(HOBJECT h, bool /*byPlayer*/) {
    if (h) NoteCall("EEngineObject::RunAction");
}

void EEngineObject::HandleDeath(HOBJECT h, const IntersectResult* /*hit*/, const IntersectResult* /*hit2*/) {
    if (!h || h->m_bKilled || !h->pDeathParams) return;
    NoteCall("EEngineObject::HandleDeath");
    h->m_bKilled = 1;
}

void EEngineObject::UpdateObjectSound(HOBJECT) { NoteCall("EEngineObject::UpdateObjectSound"); }
void EEngineObject::UpdateLaser(HOBJECT) { NoteCall("EEngineObject::UpdateLaser"); }
void EEngineObject::UpdateShooter(HOBJECT) { NoteCall("EEngineObject::UpdateShooter"); }
void EEngineObject::UpdateActionMovement(HOBJECT) { NoteCall("EEngineObject::UpdateActionMovement"); }
void EEngineObject::UpdateContactTriggers(HOBJECT) { NoteCall("EEngineObject::UpdateContactTriggers"); }
void EEngineObject::UpdateRespawner(HOBJECT) { NoteCall("EEngineObject::UpdateRespawner"); }
void EEngineObject::UpdateCameraPositioning() { NoteCall("EEngineObject::UpdateCameraPositioning"); }

// No cache file is ever found, so the world entry builds the data and writes it.
bool EEngineObject::HasRespawnerData() { return false; }
void EEngineObject::ReadRespawnerData() { NoteCall("EEngineObject::ReadRespawnerData"); }
void EEngineObject::BuildRespawnerData() { NoteCall("EEngineObject::BuildRespawnerData"); }
void EEngineObject::WriteRespawnerData() { NoteCall("EEngineObject::WriteRespawnerData"); }
