// The save manager (stand-in: requests are noted, nothing is saved or loaded).
#include "game/SaveMgr.h"

#include "base/CallNotes.h"

class SaveMgr SaveMgr;

void SaveMgr::QuickSave() { NoteCall("SaveMgr::QuickSave"); }
void SaveMgr::QuickLoad() { NoteCall("SaveMgr::QuickLoad"); }
void SaveMgr::AutoLoad() { NoteCall("SaveMgr::AutoLoad"); }

bool SaveMgr::GetSaveWorld(const char* /*name*/, char* out, int capacity) {
    if (out && capacity > 0) out[0] = '\0';
    return false;
}
