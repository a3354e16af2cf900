// CPathMgr: the navigation graph, paths of places the characters walk between.
// A stand-in doing the least until navigation is built: it keeps a small table
// of paths and their places that the searches look through, empty unless
// something fills it; the debug drawing draws nothing, building and reading a
// graph keep nothing and no cache file is written.
#pragma once
#include "base/CallNotes.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

struct path_generation;   // engine/EMesh.h

// A place of a path: its identifier and where it stands.
struct CPathPlace {
    int32_t m_nId = 0;
    Vec3 m_vPosition{};
};

// A path: three identifiers and its places.
struct CPath {
    static constexpr int kMaxPlaces = 32;
    int32_t m_nId[3] = {};
    CPathPlace m_Places[kMaxPlaces];
    int32_t m_nPlaces = 0;
};

class CPathMgr {
public:
    static constexpr int kMaxPaths = 16;

    virtual ~CPathMgr() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // The place nearest to the position over every path, with its path; false,
    // with both outputs null, when there is none.
    bool FindNearestPlace(const Vec3* position, CPath** path, CPathPlace** place, int);
    // The path with these three identifiers, or null.
    CPath* FindPathById(int32_t id0, int32_t id1, int32_t id2);
    // The place of the path with this identifier, or null (also for a null path).
    CPathPlace* FindPlaceById(CPath* path, int32_t id);
    // The graph as lines, while its debug switch is on.
    void RenderDebug() { NoteCall("CPathMgr::RenderDebug"); }

    void OnEnterWorld() { NoteCall("CPathMgr::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CPathMgr::OnExitWorld"); }
    // The world's graph goes: the table is emptied.
    void FreePaths();
    // The world's cache: its file name with ".pth" appended.
    bool PathFileExists() const;
    void LoadPaths() { NoteCall("CPathMgr::LoadPaths"); }
    void SavePaths() { NoteCall("CPathMgr::SavePaths"); }
    // One path grown from a generator mesh's position by its record.
    void CreatePathFor(const Vec3* /*start*/, const path_generation* /*record*/, HOBJECT /*generator*/) {
        NoteCall("CPathMgr::CreatePathFor");
    }

    // The graph: the first m_nPaths entries are in use.
    CPath m_Paths[kMaxPaths];
    int32_t m_nPaths = 0;
};

extern CPathMgr PathMgr;
