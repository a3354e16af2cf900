// Respawners and the per-world cache of their places on the navigation graph.
// (Still the least: no cache file is ever found, so the world entry builds the
// data and writes it; each step only notes its call.)
#include "engine/EEngineObject.h"

#include "base/CallNotes.h"

void EEngineObject::RespawnCharacter(HOBJECT) { NoteCall("EEngineObject::RespawnCharacter"); }
void EEngineObject::UpdateRespawner(HOBJECT) { NoteCall("EEngineObject::UpdateRespawner"); }
bool EEngineObject::HasRespawnerData() { return false; }
void EEngineObject::ReadRespawnerData() { NoteCall("EEngineObject::ReadRespawnerData"); }
void EEngineObject::BuildRespawnerData() { NoteCall("EEngineObject::BuildRespawnerData"); }
void EEngineObject::WriteRespawnerData() { NoteCall("EEngineObject::WriteRespawnerData"); }
