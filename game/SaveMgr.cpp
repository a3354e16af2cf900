// The save manager (stand-in: requests are noted, nothing is saved or loaded;
// a save's header tells the world it was made in).
#include "game/SaveMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/SaveStream.h"
#include "platform/Files.h"

#include <cstdio>

class SaveMgr SaveMgr;

void SaveMgr::QuickSave() { NoteCall("SaveMgr::QuickSave"); }
void SaveMgr::QuickLoad() { NoteCall("SaveMgr::QuickLoad"); }
void SaveMgr::AutoLoad() { NoteCall("SaveMgr::AutoLoad"); }

bool SaveMgr::GetSaveWorld(const char* name, char* out, int capacity) {
    if (!out || capacity < 1) return false;
    out[0] = '\0';
    if (!name || !name[0]) return false;
    char path[300];
    std::snprintf(path, sizeof path, "save\\%s.sav", name);
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    int32_t version = 0;
    bool hero = false;
    int32_t difficulty = 0;
    const bool whole = ReadInt(f, &version) && version == kVersion && ReadBool(f, &hero) &&
                       ReadInt(f, &difficulty) && ReadString(f, out, capacity);
    std::fclose(f);
    if (whole) return true;
    out[0] = '\0';
    Console.PrintConcat2(path, " is not a saved game of this version or is damaged: its world is not read");
    return false;
}

void SaveMgr::Reset() { *this = SaveMgr(); }
