// CPathMgr: the navigation graph, paths of places the characters walk between.
// A stand-in doing the least until navigation is built: there are no paths, so
// every search finds nothing, the debug drawing draws nothing, building and
// reading a graph keep nothing and no cache file is written.
#pragma once
#include "base/CallNotes.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

struct path_generation;   // engine/EMesh.h

// A place of a path (one identifier) and a path (three identifiers).
struct CPathPlace {
    int32_t m_nId = 0;
};
struct CPath {
    int32_t m_nId[3] = {};
};

class CPathMgr {
public:
    virtual ~CPathMgr() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // The place nearest to the position; false when there is none.
    bool FindNearestPlace(const Vec3* /*position*/, CPath** path, CPathPlace** place, int) {
        if (path) *path = nullptr;
        if (place) *place = nullptr;
        return false;
    }
    CPath* FindPathById(int32_t, int32_t, int32_t) { return nullptr; }
    CPathPlace* FindPlaceById(CPath* /*path*/, int32_t) { return nullptr; }
    // The graph as lines, while its debug switch is on.
    void RenderDebug() { NoteCall("CPathMgr::RenderDebug"); }

    void OnEnterWorld() { NoteCall("CPathMgr::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CPathMgr::OnExitWorld"); }
    void FreePaths() { NoteCall("CPathMgr::FreePaths"); }
    // The world's cache: its file name with ".pth" appended.
    bool PathFileExists() const;
    void LoadPaths() { NoteCall("CPathMgr::LoadPaths"); }
    void SavePaths() { NoteCall("CPathMgr::SavePaths"); }
    // One path grown from a generator mesh's position by its record.
    void CreatePathFor(const Vec3* /*start*/, const path_generation* /*record*/, HOBJECT /*generator*/) {
        NoteCall("CPathMgr::CreatePathFor");
    }
};

extern CPathMgr PathMgr;
