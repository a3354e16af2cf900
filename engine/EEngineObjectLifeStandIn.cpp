// Stand-ins doing the least for the object steps that have work of their own
// still to come: deaths, voices, shooters, lasers, object sounds and
// respawners. Each names its call for anyone watching; a death marks the
// object killed so it is not handled twice.
#include "engine/EEngineObject.h"

#include "base/CallNotes.h"

void EEngineObject::HandleDeath(HOBJECT h, const IntersectResult* /*hit*/, const IntersectResult* /*hit2*/) {
    if (!h || h->m_bKilled || !h->pDeathParams) return;
    NoteCall("EEngineObject::HandleDeath");
    h->m_bKilled = 1;
}

void EEngineObject::PlayVoice(HOBJECT) { NoteCall("EEngineObject::PlayVoice"); }
void EEngineObject::RespawnCharacter(HOBJECT) { NoteCall("EEngineObject::RespawnCharacter"); }
void EEngineObject::UpdateObjectSound(HOBJECT) { NoteCall("EEngineObject::UpdateObjectSound"); }
void EEngineObject::UpdateLaser(HOBJECT) { NoteCall("EEngineObject::UpdateLaser"); }
void EEngineObject::UpdateShooter(HOBJECT) { NoteCall("EEngineObject::UpdateShooter"); }
void EEngineObject::UpdateRespawner(HOBJECT) { NoteCall("EEngineObject::UpdateRespawner"); }

// No cache file is ever found, so the world entry builds the data and writes it.
bool EEngineObject::HasRespawnerData() { return false; }
void EEngineObject::ReadRespawnerData() { NoteCall("EEngineObject::ReadRespawnerData"); }
void EEngineObject::BuildRespawnerData() { NoteCall("EEngineObject::BuildRespawnerData"); }
void EEngineObject::WriteRespawnerData() { NoteCall("EEngineObject::WriteRespawnerData"); }
