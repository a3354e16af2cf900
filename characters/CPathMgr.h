// CPathMgr: the navigation graph the characters walk on. Each path is grown
// from a generator mesh by probing the world with a character-sized box, thinned
// out, cached beside the world in a ".pth" file and read back later;
// routes are searched over it and turned into points to walk.
#pragma once
#include "base/CallNotes.h"
#include "engine/EMesh.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <string>
#include <vector>

struct strpostac;   // characters/CPostacMgr.h

// One node of a path: a free character-sized box on the grid and the ground
// under it, linked to at most one neighbour per octant. Links are symmetric:
// B in octant k of A means A in octant k + 4 of B.
struct strPlace {
    static constexpr int kOctants = 8;
    static constexpr int32_t kNoNeighbour = 999999;   // a neighbour id of the cache: none

    Vec3 pos{};                                // centre of the free box
    Vec3 realpos{};                            // the ground point: where a character stands
    strPlace* neighbours[kOctants] = {};       // by octant, null where blocked
    int32_t neighbourIds[kOctants] = {};       // only while a cache file is read
    strPlace* next = nullptr;                  // list links, newest first
    strPlace* prev = nullptr;
    bool open = false;                         // search scratch: not visited yet / still a candidate
    float score = 0;                           // search scratch
    int32_t id = 0;                            // number of the place within its path
};

// Where a pointer held outside the graph points, by ids: its path's three
// and its place's (-1 for a pointer to a path itself); `at` numbers the
// pointer in the order the holders are walked.
struct strGraphRef {
    uint32_t at = 0;
    int32_t path[3] = {};
    int32_t place = -1;
};

// One path: the graph grown from one generator mesh.
struct strPath {
    int32_t m_pPath[3] = {};    // the generator mesh's PESEL: time, random, index
    Vec3 CenterPos{};           // where it was grown from
    float Radius = 0;           // no place farther than this from CenterPos grows neighbours
    strPlace* places = nullptr; // head of the place list, newest first
    strPath* next = nullptr;    // list links, newest first
    strPath* prev = nullptr;
    int32_t nextPlaceId = 0;    // the id the next new place gets; after thinning, the number of places
};

class CPathMgr {
public:
    static constexpr int kOctants = strPlace::kOctants;
    static constexpr int kMaxGrowthPlaces = 3200;     // no path grows past this many places
    static constexpr int kCacheIdTable = 4096;        // ids below this resolve through a table on load
    static constexpr int kMaxRoutePlaces = 32;        // the depth every route search is given
    static constexpr float kNoPlaceDistance = 1e8f;   // places this far or farther are "none"
    static constexpr const char* kProbeModel = "prefabs\\special\\postac.x";

    CPathMgr();
    ~CPathMgr();
    CPathMgr(const CPathMgr&) = delete;
    CPathMgr& operator=(const CPathMgr&) = delete;
    // Every member back to its start value, the graph freed (tests call it
    // between cases; the game never needs it).
    void Reset();

    // ---- pointers into the graph held outside it (CPathMgrHolders.cpp) ----
    // The characters (their path and place, the places of their route and its
    // goal) and the respawners (the path and place they bring characters in
    // at) point into the graph. Whatever frees graph memory lets go of the
    // pointers into it first (FreePaths, DeletePathOf), and reading the graph
    // anew finds each one again by the ids of its path and place (LoadPaths):
    // no holder is ever left pointing into freed memory.
    // Every held pointer into the graph as ids, in the order the holders are
    // walked (null ones and any pointing nowhere in the graph left out).
    std::vector<strGraphRef> KeepHeldPointers() const;
    // Points each holder of the list (KeepHeldPointers') at the path or place
    // of its ids in the graph as it is now, null where the graph has none.
    void FindHeldPointers(const std::vector<strGraphRef>& refs);
    // Lets go of every held pointer into the path, or into the whole graph
    // for null.
    void DropHeldPointers(const strPath* path);

    // ---- world entry and exit, the cache (CPathMgr.cpp, CPathMgrCache.cpp) ----
    // Makes the hidden probe object whose bounding box is the character-sized
    // box of every collision probe.
    void OnEnterWorld();
    // Deletes the probe object and frees the graph.
    void OnExitWorld();
    // The cache "<world>.pth" opens for reading (its first line is not
    // compared: a cache left from an edited world is used until deleted). A
    // damaged cache is removed with a console line, and the world's respawner
    // cache with it (it stores place ids of the graph).
    bool PathFileExists();
    // Reads the cache into the graph (lists come back in reverse file order).
    // A graph already held is freed first: kept, it would be there twice and
    // its grown places, which have no link ids, would be linked by the ids
    // read. What pointed into it points into the new one (a saved game loaded
    // into another world reads the graph once and the world's entry counter
    // reads it again while the loaded characters stand on it).
    void LoadPaths();
    // Writes the graph to the cache, atomically, numbers in the C locale.
    void SavePaths();
    // The cache's file name: the current world file's name with ".pth" appended.
    std::string PathFileName() const;
    // The byte sum of a file of the data tree as the cache's first line has
    // it for the start world (unsigned 32-bit sum); false when the file does
    // not open.
    static bool FileByteSum(const std::string& path, uint32_t* sum);

    // ---- growing a path (CPathMgrBuild.cpp) ----
    // Builds one path from a generator mesh standing at `start`.
    void CreatePathFor(const Vec3* start, const path_generation* record, HOBJECT generator);
    // Drops the path's one-way links, thins it and sets its place count.
    void PostProcesPath(strPath* path);
    // Only a path being grown is thinned: nothing holds pointers into it yet.
    void WytnijSrodkowe(strPath* path);
    // The probe box placed at the point touches a collision triangle.
    bool ProbeCollides(const Vec3* point);
    // A segment query ignoring the player's bodies and ladders; on a hit `from`
    // becomes the hit point. Water is passed through (its flag and point set)
    // and a blocker object (flag2 0x800) sets its flag.
    bool ProbeSegment(Vec3* from, const Vec3* to, bool* water, Vec3* waterPoint, bool* blocker);

    // ---- lists, lookups and octants (CPathMgr.cpp) ----
    strPath* NewPath();
    strPlace* NewPlace();
    // Frees the whole graph; the holders let go of it first.
    void FreePaths();
    // Frees the path grown from the mesh; the holders let go of it first.
    void DeletePathOf(HOBJECT mesh);
    strPath* FindPathById(int32_t id0, int32_t id1, int32_t id2);
    strPlace* FindPlaceById(strPath* path, int32_t id);
    strPlace* FindPlaceInFirstPath(int32_t id);
    strPlace* FindPlaceAt(strPath* path, const Vec3* point);
    strPlace* FindPlaceInBox(strPath* path, const Vec3* point);
    strPlace* FindPlaceContaining(const Vec3* point);
    static strPlace* Neighbour(strPlace* place, int octant);
    static strPlace* NeighbourInDirection(strPlace* place, const Vec3* direction);
    static int Octant(const Vec3* direction);
    static int OctantOfAngle(float angle);
    static float HeadingOfDirection(const Vec3* direction);
    static void TruncatePoint(Vec3* point);
    // The unit step of an octant on the grid (diagonals step on both axes).
    static Vec3 OctantStep(int octant);
    // Places of a path / paths in the graph.
    static int CountPlaces(const strPath* path);
    int CountPaths() const;

    // ---- searches (CPathMgrSearch.cpp) ----
    // The place nearest to the point over every path and its path; both null
    // when none is nearer than 1e8. The last argument is unused by the search.
    bool FindNearestPlace(const Vec3* position, strPath** path, strPlace** place, int = 1);
    // The nearest place over all paths to the character; sets its path and place.
    void FindPathAndPlaceFor(strpostac* character);
    // Among the places of `place`'s path, the one nearest to the point (nearer
    // than 99999, else the list head); null for a null place.
    strPlace* NearestPlaceInPath(strPlace* place, const Vec3* point);
    // The route from `start` toward the place nearest `goal`, and its points.
    void FillPathTo(strPlace* start, const Vec3* goal, strpostac* character, int maxDepth);
    bool FillRec(strPlace* place, strPlace* goalPlace, strpostac* character, int depth, int maxDepth);
    // Smoothed point path of a route (single player) / straight points (multiplayer).
    int BuildPathPoints(strpostac* character);
    void CopyPathPoints(strpostac* character);
    // -- path search: shared with the tactical estimates --
    // The route's points as characters walk them: straight in multiplayer
    // (CopyPathPoints), smoothed otherwise (BuildPathPoints).
    void MakePathPoints(strpostac* character);
    // Where a character is measured from: its body's position, or its feet
    // while it has no body.
    static Vec3 CharacterPoint(const strpostac* character);
    // The head of the list a place belongs to: its path's first place.
    static strPlace* FirstPlaceOf(strPlace* place);

    // ---- debug drawing (CPathMgrDebug.cpp) ----
    // Green link lines and blue upright ticks, while the path-debug switch is on.
    void RenderDebug();

    // The graph.
    strPath* m_pPaths = nullptr;   // head of the path list, newest first
    path_generation m_Generation;  // the record of the mesh being built
    Vec3 m_vBoxHalf{24, 60, 24};   // becomes 24, 55, 24 at the first build
    HOBJECT m_hProbe = nullptr;    // the hidden character-sized box
    Vec3 m_vStart{};               // start of the path being built
    bool m_bVerbose = false;       // the console lines of a build, for one generator only

private:
    // Frees the graph's memory and nothing else (the destructor's share: at
    // the program's end the holders may be gone already).
    void FreeGraph();
    void GrowFrom(strPlace* first, strPath* path);
    // Clears every link whose other end does not link back; the number
    // cleared.
    static int DropOneWayLinks(strPath* path);
};

extern CPathMgr PathMgr;
