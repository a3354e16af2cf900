// Stand-in, doing the least: the collision manager as the static meshes call it.
// It keeps no collision entries yet, so no object has entry corners and a move
// changes nothing; the collision subsystem replaces this file.
#pragma once

#include "engine/ObjectSlot.h"

class ECollisionMgr {
public:
    virtual ~ECollisionMgr() = default;

    // After a move: re-sorts the object into the finders and re-transforms its
    // collision data. Nothing to do without entries.
    void UpdateObject(HOBJECT) {}
    // The eight world-box corners of the object's collision entry (BoxCorners
    // order), or null when the object has no entry.
    const Vec3* GetEntryCorners(HOBJECT) const { return nullptr; }
};

extern ECollisionMgr CollisionMgr;
