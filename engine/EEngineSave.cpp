// The engine's block of a saved game. (Still the least: nothing is written
// and nothing is read.)
#include "engine/EEngine.h"

#include "base/CallNotes.h"

void EEngine::Save(FILE*) { NoteCall("EEngine::Save"); }
bool EEngine::Load(FILE*) {
    NoteCall("EEngine::Load");
    return false;
}
