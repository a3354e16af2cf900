// Stand-in, doing the least: the segment-query tables as the static meshes call
// them. No tables are kept yet; the collision subsystem replaces this file.
#pragma once

#include "engine/ObjectSlot.h"

class EIntersectSegment {
public:
    virtual ~EIntersectSegment() = default;

    // Refreshes the object's entry after its transform or flags changed.
    void Refresh(HOBJECT) {}
};

extern EIntersectSegment IntersectSegment;
