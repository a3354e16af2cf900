// ELensFlare: the sun's lens flare, updated once per pass of the main loop.
// Stand-in doing the least: there is no flare until the sprites and the flare
// scripts exist. It keeps the script name a world file gives it.
#pragma once
#include "base/CallNotes.h"

class ELensFlare {
public:
    static constexpr int kScriptNameBytes = 256;

    virtual ~ELensFlare() = default;
    void Reset() { *this = ELensFlare(); }   // every value back to its start

    void Update();
    void LoadScript() { NoteCall("ELensFlare::LoadScript"); }
    void Release() { NoteCall("ELensFlare::Release"); }

    // Empty at program start and not cleared between worlds.
    char m_szScriptName[kScriptNameBytes] = "";
};

extern ELensFlare LensFlare;
