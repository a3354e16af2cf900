// ECollisionMgr: the collision manager (global `CollisionMgr`). It keeps a copy
// of every static mesh's triangles in model and world space (three box levels:
// the object, subsets of at most 100 faces, each face), hands collision
// triangles to whatever moves a body through the world, and watches regions of
// the world for other components through finders (a box around a body, a
// light's sphere, a projector's or the camera's frustum) whose touch lists name
// the meshes and skinned meshes near them. Main thread only; fixed tables.
#pragma once
#include "base/ERotation.h"
#include "base/Geometry.h"
#include "collision/CollisionFaceTree.h"
#include "collision/CollisionTriangle.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace plat {
class Mesh;
}

inline constexpr int MAX_COLLISION_FINDERS = 1000;
inline constexpr int MAX_TOUCH_ENTRIES = 15000;
inline constexpr int MAX_MESH_COLLISION_RECORDS = 3000;   // record 0 is never used: 2999 meshes
inline constexpr int MAX_FACES_PER_SUBSET_BOX = 100;
inline constexpr float FINDER_REFRESH_MARGIN = 65.0f;
inline constexpr int COLLISION_CHART_ENTRIES = 30;

// Finder types.
inline constexpr int32_t FINDER_LIGHT_SPHERE = 0;
inline constexpr int32_t FINDER_PROJECTOR = 1;
inline constexpr int32_t FINDER_BOX = 2;

// Who collects triangles (CollectTriangles' mode).
inline constexpr int COLLECT_PLAYER = 0;
inline constexpr int COLLECT_RAGDOLL = 1;
inline constexpr int COLLECT_RIGID_BODY = 2;

// The precision levels of IsObjectInFinder.
inline constexpr int FINDER_LEVEL_OBJECTS_AABB = 0;
inline constexpr int FINDER_LEVEL_SUBSETS_AABB = 1;
inline constexpr int FINDER_LEVEL_TRIANGLES_AABB = 2;
inline constexpr int FINDER_LEVEL_EXACT = 3;

// A run of at most 100 consecutive faces of one subset with its boxes.
struct SubsetBox {
    Vec3 vLocalMin, vLocalMax;
    Vec3 vWorldMin, vWorldMax;
    uint32_t iFirstFace = 0;
    uint32_t iNumFaces = 0;
};

// The collision data of one registered mesh object.
struct MeshCollisionRecord {
    bool m_bUsed = false;
    HOBJECT m_hObject = nullptr;
    Vec3 m_vLocalMin, m_vLocalMax;         // the mesh's model-space box
    Vec3 m_vWorldMin, m_vWorldMax;         // around the eight world corners
    Vec3 m_vWorldCorners[8];               // BoxCorners order
    Mat4 m_mInvWorld;                      // world to model space, kept with every transform
    bool m_bInvertible = false;            // false while the world matrix has no inverse (a zero scale)
    uint32_t m_iNumVertices = 0;
    std::vector<Vec3> m_vLocalVertices;
    std::vector<Vec3> m_vWorldVertices;
    Mat4 m_mVerticesWorld;                 // the transform the world vertices and faces were last made with
    bool m_bVerticesMade = false;          // false while they are the model-space ones
    uint32_t m_faces = 0;
    std::vector<uint16_t> m_Indices;       // three per face
    std::vector<Vec3> m_vFaceLocalMin, m_vFaceLocalMax, m_vFaceLocalNormal;
    std::vector<Vec3> m_vFaceWorldMin, m_vFaceWorldMax, m_vFaceWorldNormal;
    uint32_t m_iNumSubsetBoxes = 0;
    std::vector<SubsetBox> m_SubsetBoxes;
    // The faces in a tree for the segment query, built with the rest of the
    // record and held in memory only; one tree serves every record made from
    // the same model data.
    std::shared_ptr<const CollisionFaceTree> m_pFaceTree;
    // Profiling values read by the charts.
    double m_dUpdateTime = 0, m_dUpdateTimeTotal = 0, m_dUpdateTimeAverage = 0;
    uint32_t num_transform_updates = 0;
    uint32_t num_updates = 0;
};

// One entry of a finder's touch list.
struct CollisionTouch {
    uint8_t m_bUsed = 0;
    HOBJECT hObject = nullptr;
    CollisionTouch* next = nullptr;
};

// A watched region; callers keep a pointer to it as their handle.
struct CollisionFinder {
    int32_t type = FINDER_BOX;
    Vec3 pos;                       // box or sphere centre, projector apex
    float radius = 0;               // sphere radius or projector range
    ERotation rotation;             // projector orientation
    float angle = 0;                // projector opening angle, radians
    Vec3 vLocalFrustum[8][3];       // projector: relative to pos
    Vec3 vWorldFrustum[8][3];       // projector: moved by pos
    Vec3 vFrustumNormals[8];        // projector: unit, pointing out
    Vec3 vAABBmin, vAABBmax;        // local box, relative to pos
    Vec3 vWorldMin, vWorldMax;      // pos + local box
    Vec3 vRefreshMin, vRefreshMax;  // world box at the last gathering, grown by the margin
    CollisionTouch* pTouching = nullptr;
    // The object slots on the touch list, so that asking whether an object is
    // on it costs the same however long the list is.
    std::bitset<kMaxObjects> touchingSlots;
    CollisionFinder* next = nullptr;
};

// One line of a profiling chart.
struct CollisionChartEntry {
    bool used = false;
    char szName[64] = "";
    char szPrefab[128] = "";
    double values[3] = {};
    int32_t counters[3] = {};
};

class ECollisionMgr {
public:
    ECollisionMgr();
    virtual ~ECollisionMgr() = default;
    ECollisionMgr(const ECollisionMgr&) = delete;
    ECollisionMgr& operator=(const ECollisionMgr&) = delete;

    // Back to the state of construction: every record, finder and touch entry
    // given back (finder handles held elsewhere become stale and are ignored).
    void Reset();

    // ---- mesh collision data ----
    void AddMesh(HOBJECT h);
    void UpdateObject(HOBJECT h);
    void RemoveObject(HOBJECT h);
    bool CollectTriangles(CollisionFinder* finder, unsigned* count, CollisionTriangle* buffer, unsigned max,
                          int mode);
    bool CollectTrianglesInBox(const Vec3* min, const Vec3* max, unsigned* count, CollisionTriangle* buffer,
                               unsigned maxCount, int mode);
    // CollectTriangles in the order a finder placed on the same box just now
    // would give them (its objects from the highest slot down), however the
    // kept finder's list grew, with the skinned meshes as they stand now: a
    // caller that moves one finder along gathers exactly what a new finder on
    // each box would have. Costs a walk of the skinned meshes' slots.
    bool CollectTrianglesInSlotOrder(CollisionFinder* finder, unsigned* count, CollisionTriangle* buffer,
                                     unsigned max, int mode);
    // Whether the object's world vertices and faces were made with this very
    // transform (false without a record).
    bool HasWorldVertices(HOBJECT h, const Mat4& world) const;
    // The object's collision record, or null when it has none.
    const MeshCollisionRecord* GetRecord(HOBJECT h) const;
    // The eight world-box corners of the object's record (BoxCorners order), or
    // null when the object has none.
    const Vec3* GetEntryCorners(HOBJECT h) const;
    int GetNumRecords() const;

    // ---- finders and touch lists ----
    CollisionFinder* AddBoxFinder(const Vec3* min, const Vec3* max);
    void UpdateBoxFinder(CollisionFinder* finder, const Vec3* min, const Vec3* max);
    CollisionFinder* AddProjectorFinder(const Vec3* position, const ERotation* orientation, float range,
                                        float angle);
    void UpdateProjectorFinder(CollisionFinder* finder, const Vec3* position, const ERotation* orientation,
                               float range, float angle);
    CollisionFinder* AddSphereFinder(const Vec3* centre, float radius);
    void UpdateSphereFinder(CollisionFinder* finder, const Vec3* centre, float radius);
    void RemoveFinder(CollisionFinder* finder);
    // Whether the handle is one of the live finders (a stale one is not).
    bool IsFinder(const CollisionFinder* finder) const { return IsLiveFinder(finder); }
    int GetNumTouching(CollisionFinder* finder);
    HOBJECT GetTouching(CollisionFinder* finder, int i);
    bool IsObjectInFinder(CollisionFinder* finder, HOBJECT h, int level);
    void RefreshTouching(CollisionFinder* finder);
    void UpdateTouchLists(HOBJECT h);
    // High-water counts of the two tables.
    unsigned GetFinderCount() const { return m_iMaxFinders; }
    unsigned GetTouchCount() const { return m_iMaxTouch; }

    // ---- projector frustum and precise tests ----
    static void BuildProjectorFrustum(const ERotation* orientation, float range, float angle,
                                      Vec3 triangles[8][3], Vec3 normals[8], Vec3* boxMin, Vec3* boxMax);
    static bool FrustumIntersectsBox(const Vec3 triangles[8][3], const Vec3 normals[8], const Vec3* min,
                                     const Vec3* max);
    bool SphereTouchesMesh(CollisionFinder* finder, HOBJECT h, int level);
    bool ProjectorTouchesMesh(CollisionFinder* finder, HOBJECT h, int level);

    // ---- diagnostics (developer tools; nothing in the game calls them) ----
    void PrintMeshes(const char* title, CollisionFinder* finder);
    void PrintFinderStats();
    void PrintTouchTable(const char* title);
    void RenderFinder(CollisionFinder* finder);
    void DrawFinderEdges(CollisionFinder* finder);
    void DrawFinderNormals(CollisionFinder* finder);
    void PrintProfile();
    void PrintCharts();
    void UpdateCharts(HOBJECT h);

    // Profiling totals (seconds) printed by PrintProfile; nothing adds to them yet.
    double m_dTimeSkinUpdate = 0, m_dTimeSkinRender = 0, m_dTimeUpdate = 0, m_dTimeCatch = 0;
    CollisionChartEntry m_Charts[3][COLLISION_CHART_ENTRIES];

private:
    // Finder table.
    uint8_t m_bFinderUsed[MAX_COLLISION_FINDERS] = {};
    CollisionFinder m_Finders[MAX_COLLISION_FINDERS];
    unsigned m_iMaxFinders = 0;
    unsigned m_iFirstFreeFinder = 0;   // no free entry lies below it
    CollisionFinder* m_pFinders = nullptr;
    // Touch table.
    CollisionTouch m_tTouchTable[MAX_TOUCH_ENTRIES];
    unsigned m_iMaxTouch = 0;
    unsigned m_iFirstFreeTouch = 0;
    // Mesh records and, per engine slot, the index of its record (0: none).
    MeshCollisionRecord m_Records[MAX_MESH_COLLISION_RECORDS];
    uint32_t m_SlotRecord[kMaxObjects] = {};
    // The face tree made last from each model, while some record holds it.
    std::map<const plat::Mesh*, std::weak_ptr<const CollisionFaceTree>> m_FaceTrees;
    double m_dLastProfile = 0;

    bool IsLiveFinder(const CollisionFinder* finder) const;
    CollisionFinder* TakeFinder();
    void InitFinder(CollisionFinder* f, int32_t type);
    CollisionTouch* TakeTouch();
    void FreeTouch(CollisionTouch* t);
    void AddTouching(CollisionFinder* f, HOBJECT h);
    void RemoveTouching(CollisionFinder* f, HOBJECT h);
    // The same, given the object's slot (CollisionSlotIndex).
    void AddTouching(CollisionFinder* f, HOBJECT h, int slot);
    void RemoveTouching(CollisionFinder* f, HOBJECT h, int slot);
    void ClearTouching(CollisionFinder* f);
    void PlaceProjector(CollisionFinder* f, const Vec3& position, const ERotation& orientation, float range,
                        float angle);
    MeshCollisionRecord* RecordOf(HOBJECT h);
    const MeshCollisionRecord* RecordOf(HOBJECT h) const;
    void FreeRecord(uint32_t index);
    MeshCollisionRecord* TakeRecord(HOBJECT h, int slot, const char* name);
    std::shared_ptr<const CollisionFaceTree> FaceTreeFor(const MeshCollisionRecord& r, const plat::Mesh* model);
    void TransformRecord(MeshCollisionRecord& r, const Mat4& world, bool full);
    bool AddMeshTriangles(const MeshCollisionRecord& r, const CollisionFinder& f, unsigned* count,
                          CollisionTriangle* buffer, unsigned max);
    bool AddBoxTriangles(HOBJECT h, const Vec3 corners[8], const CollisionFinder& f, unsigned* count,
                         CollisionTriangle* buffer, unsigned max);
    // One object's triangles inside the finder's box, by the collection mode.
    bool CollectObjectTriangles(HOBJECT h, const CollisionFinder& f, unsigned* count, CollisionTriangle* buffer,
                                unsigned max, int mode);
    std::vector<HOBJECT> m_SlotOrder;   // CollectTrianglesInSlotOrder's list, kept for its capacity
};

extern ECollisionMgr CollisionMgr;

// The engine slot index of a handle into the engine's object table, or -1.
int CollisionSlotIndex(HOBJECT h);
// The world box of a mesh or skinned-mesh object; false for other objects.
bool CollisionObjectBox(HOBJECT h, Vec3* min, Vec3* max);

// Distances in double precision for the exact finder tests.
double PointSegmentDistance(const Vec3d& p, const Vec3d& s, const Vec3d& e, Vec3d* nearest = nullptr);
double PointTriangleDistance(const Vec3d& p, const Vec3d& t1, const Vec3d& t2, const Vec3d& t3);
