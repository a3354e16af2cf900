// SaveMgr: saved games. A stand-in doing the least until the saved games are
// built: it keeps the flag saying the current world came from a saved game and
// counts the automatic saves asked for, writing nothing.
#pragma once

// The class and its one global object share the name (`SaveMgr.AutoSave`); say
// `class SaveMgr` where the type itself is meant.
class SaveMgr {
public:
    virtual ~SaveMgr() = default;

    // The save named "_auto". Nothing is written yet; the request is counted.
    void AutoSave() { ++m_nAutoSavesRequested; }

    bool m_bLoadedFromSave = false;   // the current world was entered by loading a save
    int m_nAutoSavesRequested = 0;
};

extern class SaveMgr SaveMgr;
