// The rag doll's least form: nothing is built, so nothing moves or is saved.
#include "skin/ECharacterRagDoll.h"

#include "base/CallNotes.h"

bool ECharacterRagDoll::Init(const char*, ESkinMesh*) { return false; }
void ECharacterRagDoll::Update() {}
void ECharacterRagDoll::Wake() { NoteCall("ECharacterRagDoll::Wake"); }
void ECharacterRagDoll::Shutdown() { m_bTwisted = false; }
bool ECharacterRagDoll::SaveGame(FILE*) const { return false; }
bool ECharacterRagDoll::LoadGame(FILE*) { return false; }
