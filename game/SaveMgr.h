// SaveMgr: the saved games in "save\" (".sav" with a ".bmp" picture beside each),
// the quick save "_quick" and the automatic save "_auto". A stand-in doing the
// least until the saved games are built: nothing is written, there is no save
// to load, each request is noted for whoever watches the calls and the
// automatic saves asked for are counted.
#pragma once
#include "base/CallNotes.h"

// The class and its one global object share the name (`SaveMgr.QuickLoad()`);
// say `class SaveMgr` where the type itself is meant.
class SaveMgr {
public:
    static constexpr const char* kQuickName = "_quick";
    static constexpr const char* kAutoName = "_auto";

    virtual ~SaveMgr() = default;

    void QuickSave();
    void QuickLoad();
    void AutoLoad();
    // The world file the named save was made in, copied into out; false when
    // there is no such save (always, for now).
    bool GetSaveWorld(const char* name, char* out, int capacity);

    // The save named "_auto". Nothing is written yet; the request is counted.
    void AutoSave() {
        NoteCall("SaveMgr::AutoSave");
        ++m_nAutoSavesRequested;
    }

    bool m_bLoadedFromSave = false;   // the current world was entered by loading a save
    int m_nAutoSavesRequested = 0;
};

extern class SaveMgr SaveMgr;
