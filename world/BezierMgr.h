// BezierMgr: the Bezier paths of the world. A stand-in doing the least until the
// paths are built: there are no nodes.
#pragma once
#include "base/CallNotes.h"

struct strBezierNode;

class BezierMgr {
public:
    virtual ~BezierMgr() = default;

    strBezierNode* FindNode(const char* /*name*/) { return nullptr; }
    void DeleteAllNodes() { NoteCall("BezierMgr::DeleteAllNodes"); }
    // Reads a world's path file; without the paths there is nothing to read.
    bool LoadNodes(const char* /*path*/) { return false; }
    // Moves every object travelling on a path, once a frame; no paths, nothing moves.
    void UpdateMovingObjects();
    // Writes every node into a path file; no paths, nothing written.
    int SaveNodes(const char* /*path*/) { return 0; }
    // After a saved game was loaded: every moving object to its stored place.
    void PlaceMovingObjects() { NoteCall("BezierMgr::PlaceMovingObjects"); }
};

inline void BezierMgr::UpdateMovingObjects() { NoteCall("BezierMgr::UpdateMovingObjects"); }

inline class BezierMgr BezierMgr;
