// SaveMgr: the saved games in "save\" (".sav" with a ".bmp" picture beside each),
// the quick save "_quick" and the automatic save "_auto". A stand-in doing the
// least until the saved games are built: nothing is written or loaded, each
// request is noted for whoever watches the calls, the automatic saves asked for
// are counted, and of a save file only the header's world is read.
#pragma once
#include "base/CallNotes.h"

#include <cstdint>

// The class and its one global object share the name (`SaveMgr.QuickLoad()`);
// say `class SaveMgr` where the type itself is meant.
class SaveMgr {
public:
    static constexpr const char* kQuickName = "_quick";
    static constexpr const char* kAutoName = "_auto";
    static constexpr int32_t kVersion = 9;   // the first field of every save file

    virtual ~SaveMgr() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    void QuickSave();
    void QuickLoad();
    void AutoLoad();
    // The world file the named save was made in ("save\<name>.sav": the
    // version, the hero flag, the difficulty, then the world), copied into out;
    // false and out empty when there is no such save or its header is damaged
    // (a console line says which).
    bool GetSaveWorld(const char* name, char* out, int capacity);

    // The save named "_auto". Nothing is written yet; the request is counted.
    void AutoSave() {
        NoteCall("SaveMgr::AutoSave");
        ++m_nAutoSavesRequested;
    }

    bool m_bLoadedFromSave = false;   // the current world was entered by loading a save
    int m_nAutoSavesRequested = 0;
    // A saved game is being loaded into the world being entered: its blocks,
    // not the world file, give the items.
    bool m_bBlocksLoading = false;
};

extern class SaveMgr SaveMgr;
