// SaveMgr: the saved games in "save\" (".sav" with a ".bmp" picture beside each),
// the quick save "_quick", the automatic save "_auto", the slot list of the
// menu's load and save pages and the thumbnail stored beside the next save.
// A save file is a header, the components' blocks in one fixed order and a
// trailer; this class fixes that order and writes the header and trailer.
#pragma once
#include "base/CallNotes.h"
#include "input/EInput.h"
#include "render/ESurface.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <cstdio>

// One entry of the slot list: a save file found in "save\", or the new-save
// entry at the head of the save page.
struct SaveSlot {
    static constexpr int kPathBytes = 256;
    static constexpr int kTextBytes = 40;

    char savePath[kPathBytes] = "";      // "save\" and the file name
    char picturePath[kPathBytes] = "";   // the same with ".bmp" for ".sav"
    char name[kTextBytes] = "";          // the file name without ".sav"
    char description[kTextBytes] = "";
    char dateText[kTextBytes] = "";
    char difficultyText[kTextBytes] = "";
    char heroText[kTextBytes] = "";
    uint16_t time[8] = {};   // year, month, day of week, day, hour, minute, second, millisecond
    SaveSlot* next = nullptr;
    SaveSlot* previous = nullptr;
};

// The class and its one global object share the name (`SaveMgr.QuickLoad()`);
// say `class SaveMgr` where the type itself is meant.
class SaveMgr {
public:
    static constexpr const char* kQuickName = "_quick";
    static constexpr const char* kAutoName = "_auto";
    static constexpr int32_t kVersion = 9;   // the first field of every save file
    static constexpr int kThumbnailWidth = 640;
    static constexpr int kThumbnailHeight = 480;
    static constexpr int kWorldNameBytes = 256;
    static constexpr int kMaxSlotNumber = 0x7FFFFFFF;   // highestSlot stops here

    SaveMgr() = default;
    virtual ~SaveMgr();
    SaveMgr(const SaveMgr&) = delete;
    SaveMgr& operator=(const SaveMgr&) = delete;
    // Frees the slot list, lets the thumbnail go and puts every value back
    // to its start.
    void Reset();

    // --- the slot list (SaveMgrScan.cpp) ---
    // Rebuilds the list from "save\*.sav"; the number of files listed.
    int ScanSaves();
    // The new-save entry at the head of the list, named after the next slot number.
    void AddNewSlotEntry();
    void FreeFileList();
    // The file exists and has this version (">S13" / ">S14" otherwise).
    bool CheckSaveFile(const char* name);
    // The world file the named save was made in, copied into out; false and
    // out empty when there is no such save or its header is damaged (a
    // console line says which).
    bool GetSaveWorld(const char* name, char* out, int capacity);

    // --- saving (SaveMgr.cpp) ---
    // True when the save file was written whole and put in place (its
    // picture beside it is not needed for that); false when refused or failed,
    // the earlier save of that name then left as it was.
    bool Save(const char* name, bool quick, const char* description);
    // The quick-save key: a save named "_quick", or a console line (and,
    // where the player can see one, a subtitle) saying why none is made.
    void QuickSave();
    // A quick key pressed while the game takes no input from the player (a
    // scene or a script holds the camera, the world is still being set up):
    // nothing is saved or loaded, and a console line says why.
    void RefuseQuickKey(bool load, const char* why);
    // True when the automatic save was written; "AutoSave created" then.
    bool AutoSave();
    // The whole save, header to trailer, onto a stream: the file's bytes and
    // the in-memory copy a failed load returns to.
    bool WriteSaveStream(plat::ByteWriter& out, const char* name, bool quick, const char* description);
    void CaptureThumbnail();
    void ReleaseThumbnail() { m_Thumbnail.Release(); }

    // --- loading (SaveMgrLoad.cpp) ---
    // True when the save was laid over the game. False when it was refused
    // or found damaged: a game that ran goes on as it was; without one, a
    // world entered for the save is left again, so none is running.
    bool Load(const char* name);
    void QuickLoad();
    void AutoLoad();

    // --- start-up (SaveMgrScan.cpp) ---
    // Deletes what an interrupted write left in "save\": the temporary files
    // of a save or a save's picture ("*.sav.tmp", "*.bmp.tmp") that were
    // never put in place. Only the one running copy of the program writes
    // them, so at its start every one is stale. The number deleted.
    int RemoveStaleTemporaries();

    int32_t m_iVersion = kVersion;
    int32_t m_iHighestSlot = 0;
    // A saved game is being loaded into the world being entered: its blocks,
    // not the world file, give the items.
    bool m_bBlocksLoading = false;
    MouseStats m_MouseStats;   // the mouse state stored in the trailer
    // The current world was entered by loading a save; cleared at world exit.
    bool m_bLoadedFromSave = false;
    SaveSlot* m_pFileList = nullptr;
    ESurface m_Thumbnail;
    // Automatic saves asked for since the start (the game's frame steps count on it).
    int m_nAutoSavesRequested = 0;

private:
    // A quick or automatic save: nothing in multiplayer, while the player is
    // dead or the mission is lost; else the screen's picture beside it. True
    // when the save was written. Without sayRefusal any other refusal is
    // silent and comes before the screen is taken.
    bool SaveNow(const char* name, bool sayRefusal);
    // Null when a save may be made now; else the key of the subtitle that
    // says why not, or an empty key with silent set when nothing is shown.
    const char* SaveRefusal(bool* silent, const char** why = nullptr) const;
    // The refusal's console line, and its subtitle unless silent.
    static void SayRefusal(const char* key, bool silent, const char* why);
    void DrawLoadingFrame(const char* picture);
};

extern class SaveMgr SaveMgr;
