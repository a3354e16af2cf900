// EIntersectSegment: the engine's only ray cast (global `IntersectSegment`).
// It answers what a segment hits first: a triangle of a registered mesh (tested
// in the mesh's own space against its collision record) or a hit sphere of a
// skinned mesh's skeleton. The records every caller shares (IntersectQuery,
// IntersectResult, SkinMeshHit) and the tables of objects the query searches
// live here. Main thread only; a query must not start while another runs.
#pragma once
#include "collision/IntersectObjectTree.h"
#include "engine/ObjectFilters.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

inline constexpr int MAX_INTERSECT_SEGMENT_OBJECTS = 4096;
inline constexpr int MAX_INTERSECT_SEGMENT_SKIN_MESHES = 1024;

// Body zone codes of a skinned-mesh hit.
inline constexpr int32_t ZONE_OTHER = 0;
inline constexpr int32_t ZONE_HEAD = 1;
inline constexpr int32_t ZONE_LEFT_ARM = 2;
inline constexpr int32_t ZONE_RIGHT_ARM = 3;
inline constexpr int32_t ZONE_LEFT_LEG = 4;
inline constexpr int32_t ZONE_RIGHT_LEG = 5;
// The code of a hit-sphere zone name ("glowa", "lewa_reka", ...), by the whole name.
int32_t ZoneCodeOfName(const char* zone);

// Whether the segment meets a mesh's box given by its eight world corners (which
// may be turned and scaled), and where it enters it: *entry is 0 for a segment
// that starts inside, and also when the crossings found cannot tell where it
// enters.
bool SegmentEntersObjectBox(const Vec3& start, const Vec3& end, const Vec3 corners[8], float* entry);

// What a segment query takes besides its two ends; unset fields keep these
// defaults. Callers name the fields they set:
//   {.m_pFilter = FilterStaticWorld, .m_hUser = self, .m_bCoarseFar = 1, .m_fCoarseDistance = 1.0f}
struct SegmentFilter {
    IntersectFilter m_pFilter = DefaultIntersectFilter;   // the default means "no filter"
    HOBJECT m_hUser = nullptr;                            // the filter's second argument
    uint8_t m_bCanSeeThru = 0;      // line of sight: meshes flagged CAN_SEE_THRU do not block
    uint8_t m_bCoarseFar = 0;       // skinned meshes farther than m_fCoarseDistance: hit on their sphere
    float m_fCoarseDistance = 5000.0f;
    uint8_t m_bTestHidden = 0;      // single player: also meshes the visibility blockers hide
};

// A segment query, filled by the caller: the two ends and the filter.
struct IntersectQuery : SegmentFilter {
    const Vec3* m_pStart = nullptr;
    const Vec3* m_pEnd = nullptr;
};

// What FirstHit and GroundBelow answer: whether the segment hit a surface the
// query could name (what Intersect() answers), and where and what. The other
// fields mean nothing without a hit.
struct SegmentHit {
    bool m_bHit = false;
    Vec3 m_vPoint;
    Vec3 m_vNormal;           // unit, against the segment's direction
    HOBJECT m_hObject = nullptr;
    uint32_t m_iTexture = 0;  // the renderer's texture id of the hit subset; 0 for skinned meshes
};

// The skinned-mesh pass's own result.
struct SkinMeshHit {
    static constexpr int kNodeBytes = 128;
    static constexpr int kZoneBytes = 64;

    uint8_t m_bHit;
    HOBJECT m_hObject;
    Vec3 m_vPoint;
    Vec3 m_vNormal;      // unit, against the segment's direction
    float m_fDistance;
    char m_szNode[kNodeBytes];
    char m_szZone[kZoneBytes];

    SkinMeshHit() { Clear(); }
    void Clear();
};

struct IntersectResult {
    static constexpr int kNodeBytes = 128;

    uint8_t m_bHit;
    Vec3 m_vPoint;
    float m_fDistance;
    Vec3 m_vNormal;
    HOBJECT m_hObject;
    uint32_t m_iFace;
    uint32_t m_iTexture;   // the renderer's texture id of the hit subset; 0 for skinned meshes
    Vec3 m_vSegmentStart;
    Vec3 m_vSegmentEnd;
    uint8_t m_bSkinMesh;
    int32_t m_iZone;
    char m_szNode[kNodeBytes];
    SkinMeshHit m_SkinHit;

    IntersectResult() { Clear(); }
    void Clear();
};

// An entry of the three tables: copies of an object's bounds and flag words.
struct IntersectTableEntry {
    uint8_t m_bUsed = 0;
    HOBJECT m_hObject = nullptr;
    Vec3 m_vCenter;
    float m_fRadiusSq = 0;   // mesh entries
    float m_fRadius = 0;     // skinned-mesh entries
    Vec3 m_vMin, m_vMax;
    uint32_t m_dwFlags = 0;
    uint32_t m_dwFlags2 = 0;
};

struct IntersectCandidate {
    float m_fEntry = 0;      // where the segment enters the mesh's box, 0..1
    HOBJECT m_hObject = nullptr;
    uint8_t m_bTested = 0;
};

class EIntersectSegment {
public:
    EIntersectSegment();
    virtual ~EIntersectSegment() = default;
    EIntersectSegment(const EIntersectSegment&) = delete;
    EIntersectSegment& operator=(const EIntersectSegment&) = delete;

    // Back to the state of construction: all three tables empty.
    void Reset();

    // ---- tables ----
    void Register(HOBJECT h);
    void Refresh(HOBJECT h);
    void Unregister(HOBJECT h);
    void RegisterAll();
    void AddObject(HOBJECT h);
    void AddSkinMesh(HOBJECT h);
    void UpdateObject(HOBJECT h);
    void UpdateSkinMesh(HOBJECT h);
    void RemoveSkinMesh(HOBJECT h);
    void RemoveFromIntersectTable(HOBJECT h);
    void RemoveFromCanSeeThruTable(HOBJECT h);
    void CheckIntersectTable();
    void CheckCanSeeThruTable();

    // ---- the query ----
    bool Intersect(const IntersectQuery* query, IntersectResult* result);
    // The skinned-mesh pass over the engine's slots that stops at the first hit.
    bool IntersectSkinMeshesFirstHit(const IntersectQuery* query, IntersectResult* result);
    // The query over the segment from `from` to `to`.
    SegmentHit FirstHit(const Vec3& from, const Vec3& to, const SegmentFilter& filter = {});
    // The query down the vertical through `point`, from `above` over it to
    // `below` under it: {x, y + above, z} to {x, y - below, z}.
    SegmentHit GroundBelow(const Vec3& point, float above, float below, const SegmentFilter& filter = {});

    // The tables, read by diagnostics and tests.
    unsigned m_Max_Intersect = 0;
    IntersectTableEntry m_IntersectObjects[MAX_INTERSECT_SEGMENT_OBJECTS];
    unsigned m_Max_CanSeeThru = 0;
    IntersectTableEntry m_CanSeeThruObjects[MAX_INTERSECT_SEGMENT_OBJECTS];
    unsigned m_Max_SkinMeshes = 0;
    IntersectTableEntry m_SkinMeshObjects[MAX_INTERSECT_SEGMENT_SKIN_MESHES];
    // Time counters printed by the collision manager's profile; nothing adds to them yet.
    double m_dTimeTotal = 0;
    double m_dTimeSkinMeshes = 0;
    // Per engine slot: its entry in m_IntersectObjects (m_SkinMeshObjects for a
    // skinned mesh) and in m_CanSeeThruObjects.
    uint32_t m_SlotIntersect[kMaxObjects] = {};
    uint32_t m_SlotCanSeeThru[kMaxObjects] = {};

private:
    // Working state of the running query.
    IntersectCandidate m_Candidates[MAX_INTERSECT_SEGMENT_OBJECTS];
    unsigned m_iNumCandidates = 0;
    // The entries of the searched table along the segment, in table order.
    uint16_t m_Gathered[MAX_INTERSECT_SEGMENT_OBJECTS];
    // The two mesh tables' entries in trees, kept in step with the tables.
    IntersectObjectTree m_IntersectTree;
    IntersectObjectTree m_CanSeeThruTree;
    Vec3 m_vStart, m_vEnd, m_vDir;
    float m_fLength = 0;
    Vec3 m_vSegMin, m_vSegMax;
    bool m_bQueryRunning = false;

    // Clears the result and takes the query's segment; false (nothing running)
    // for a segment that is not finite.
    bool BeginQuery(const IntersectQuery& q, IntersectResult* result);
    unsigned GatherEntries(IntersectObjectTree& tree, unsigned count);
    bool IntersectMesh(HOBJECT h, IntersectResult* result);
    void IntersectSkinMeshes(const IntersectQuery& query, SkinMeshHit* hit);
    bool TakeSkinHit(const Vec3& centre, float radius, SkinMeshHit* hit, HOBJECT h, const char* node,
                     const char* zone);
    bool PassesSkinTests(const IntersectQuery& query, HOBJECT h, const Vec3& centre, float radius,
                         const Vec3& min, const Vec3& max, uint32_t flags, uint32_t flags2) const;
    bool Trusted(const IntersectTableEntry* table, unsigned count, uint32_t index, HOBJECT h) const;
    void RemoveFromTable(IntersectTableEntry* table, unsigned* count, const uint32_t* slotIndices, HOBJECT h);
    void RemoveEverywhere(IntersectTableEntry* table, unsigned* count, HOBJECT h);
    bool EnterMesh(IntersectTableEntry* table, unsigned* count, uint32_t* slotIndices, HOBJECT h);
    IntersectObjectTree& TreeOf(const IntersectTableEntry* table);
    void StoreMeshEntry(IntersectTableEntry* table, unsigned index, HOBJECT h);
    void FreeMeshEntry(IntersectTableEntry* table, unsigned index);
    void CheckTable(bool canSeeThru);
};

static_assert(IntersectObjectTree::kMaxEntries == MAX_INTERSECT_SEGMENT_OBJECTS);

extern EIntersectSegment IntersectSegment;
