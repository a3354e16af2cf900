// BezierMgr: the Bezier paths of the world and the objects that travel them.
// A path is a chain of named nodes; each node starts a cubic segment to its
// next node with two control points of its own. The manager reads and writes
// the world's ".bzr" file, measures every segment with an arc-length table so
// that motion runs at constant speed, and moves the engine objects whose
// Bezier movement is on.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

// One node of a path: the start of its segment, the segment's shape and length,
// and what the motion reads at the node.
struct BezierNode {
    static constexpr int kNameBytes = 112;    // at most 111 characters
    static constexpr int kTextBytes = 128;    // at most 127 characters
    static constexpr int kValues = 5;
    static constexpr int kArcEntries = 501;   // curve parameter at arc length k/500, k = 0..500

    char name[kNameBytes] = "";               // found without regard to case
    Vec3 pos{};                               // world position, start of the segment
    Vec3 fixed_rotation{};                    // degrees (x pitch, y yaw, z roll) while this is the current node
    Vec3 interpolation_rotation{};            // degrees, moved linearly toward the next node's
    Vec3 ksztalt1{};                          // first control point
    Vec3 ksztalt2{};                          // second control point
    // [0] speed in units per second, [1] roll in degrees, both interpolated
    // along the segment; [2..4] are kept and written, nothing reads them.
    float values[kValues] = {};
    double length = 0;                        // to the next node; 0 without one
    uint8_t dont_follow = 0;                  // an object on this segment keeps its orientation
    uint8_t emit_bomb = 0;
    char gameai_set[kTextBytes] = "";         // script variable set when an object reaches the node
    char gameai_unset[kTextBytes] = "";       // and the one unset
    char give_action_to_mesh[kTextBytes] = "";   // engine object whose action then runs
    uint8_t blocker = 0;                      // objects that do not pass blockers stop here
    uint8_t dont_render = 0;                  // the debug drawing skips this segment
    uint8_t pause_in_node = 0;                // an object reaching the node waits there
    float pause_pause_time = 0;               // for so many seconds
    double arcTable[kArcEntries] = {};
    BezierNode* nextInPath = nullptr;         // the segment's end; null at a path's end
    BezierNode* next = nullptr;               // the manager's list
    uint8_t visited = 0;                      // scratch flag of the path walks
    int32_t nr = 0;
    int32_t next_in_path_nr = 0;
};

// What a path evaluation gives for one distance along a path.
struct BezierPathPoint {
    Vec3 position{};
    float speed = 0;                          // node speed interpolated along the segment
    float roll = 0;                           // degrees
    Vec3 rotation{};                          // interpolation_rotation moved along the segment
    bool dontFollow = false;                  // the segment keeps the object's orientation
    bool end = false;                         // the walk left the path or went once around it
    int32_t emitCount = 0;
    BezierNode* current = nullptr;            // the node whose segment holds the point
};

// The class and its one global object share the name (`BezierMgr.FindNode`);
// say `class BezierMgr` where the type itself is meant.
class BezierMgr {
public:
    static constexpr int kLineChars = 256;
    static constexpr unsigned kLoadSteps = 40000;   // samples per segment when a file is read
    static constexpr unsigned kEditSteps = 1000;    // samples per segment at each use in edit mode
    static constexpr uint32_t kCurveColour = 0xFF00EAFE;

    BezierMgr() = default;
    BezierMgr(const BezierMgr&) = delete;
    BezierMgr& operator=(const BezierMgr&) = delete;
    virtual ~BezierMgr() { DeleteAllNodes(); }
    // Every node freed and the edit flag cleared.
    void Reset();

    // --- nodes and the path file (world/BezierMgr.cpp) ---
    // The first node in list order of that name (ASCII case ignored); null for
    // a null or empty name or none.
    BezierNode* FindNode(const char* name) const;
    BezierNode* FindNodeByNr(int nr) const;
    BezierNode* FirstNode() const { return m_pNodes; }
    // A zeroed node at the head of the list; null when memory runs out.
    BezierNode* CreateNode();
    void DeleteAllNodes();
    // Reads a ".bzr" file (a data-tree name) and adds its nodes; false when it
    // cannot be opened. Nodes already in the list stay.
    bool LoadNodes(const char* path);
    // Numbers every node 1, 2, 3 ... in list order and writes them all; the
    // file is replaced in one step. 1 when written, 0 (and no file) otherwise.
    int SaveNodes(const char* path);

    // Editing operations: nothing in the game calls them.
    bool DeleteNode(BezierNode* node);
    void LinkNodes(BezierNode* a, BezierNode* b);
    void ReversePath(BezierNode* start);
    void SetValueAlongPath(BezierNode* start, unsigned index);
    // Debug drawing of one segment (segments lines and an arrowhead) or of
    // every drawable segment.
    void DrawCurve(BezierNode* node, unsigned segments);
    void DrawAllCurves(unsigned segments);

    // --- curves and tables (world/BezierMgrCurves.cpp) ---
    // The point of the node's segment at parameter t of d: the node's own
    // position below 0, the next node's above d.
    void GetCurvePoint(const BezierNode* node, double t, double d, Vec3* out) const;
    double ComputeSegmentLength(const BezierNode* node, unsigned steps) const;
    // Needs the node's length computed first.
    void BuildArcLengthTable(BezierNode* node, unsigned steps) const;

    // --- motion (level/BezierMgrMotion.cpp) ---
    // Once a frame: every object whose Bezier movement runs goes on along its
    // path; on the first frame after a world load the objects start.
    void UpdateMovingObjects();
    // After a saved game was loaded: every moving object to its stored place,
    // with no event and no change of state.
    void PlaceMovingObjects();
    // Point and unit direction at a distance along the path of the named start
    // node; (0, 0, 0) and (0, 0, 1) for a name that names no node.
    void GetPathPoint(const char* startNode, double distance, Vec3* position, Vec3* direction, double lookAhead);
    // The sum of the path's segment lengths, each node once; 0 for no node.
    double GetPathLength(const char* startNode);
    // The point at *distance along the path of start. A negative distance is
    // taken as 0; *distance comes back shortened by a lap when the point lies on
    // a closed path's second round, 0 when it lies beyond an open path's end,
    // and held at a blocker node the first time the walk passes more blockers
    // than *blockerCount (which is then raised).
    void EvaluatePath(BezierNode* start, double* distance, BezierPathPoint* out, int32_t* blockerCount = nullptr);
    // EvaluatePath, then the orientation of an object at that point: the start
    // orientation, the node's fixed rotation, the interpolated rotation and the
    // direction toward the point lookAhead further on, rolled about that
    // direction. The orientation stays as it came on a dont_follow segment, at
    // the path's end, or when the point ahead is closer than one unit.
    void EvaluatePathPose(BezierNode* start, double* distance, ERotation* orientation, BezierPathPoint* out,
                          int32_t* blockerCount, const Quat& startOrientation, float lookAhead);

    uint8_t m_bEditMode = 0;   // set by nothing in the game: every evaluation measures its segment again

private:
    void ClearVisited();
    void FireNodeEvents(HOBJECT h, BezierNode* node);
    void StopAtBlocker(HOBJECT h, BezierNode* blocker);
    void BlockerWalk(HOBJECT h, BezierNode* from, BezierNode* skip, BezierNode* until);
    void MoveObject(HOBJECT h, float dt);

    BezierNode* m_pNodes = nullptr;   // the newest node first
    int m_nNodes = 0;                 // counted each frame: bounds the walks of the motion
};

inline class BezierMgr BezierMgr;
