// EIntersectSegment: the segment-query tables. A stand-in doing the least until
// the collision subsystem is built: nothing is registered and nothing is hit.
#pragma once
#include "engine/ObjectSlot.h"

class EIntersectSegment {
public:
    virtual ~EIntersectSegment() = default;

    void Register(HOBJECT) {}
    void Unregister(HOBJECT) {}
    void RegisterAll() {}
    // Refreshes the object's entry after its transform or flags changed.
    void Refresh(HOBJECT) {}
};

extern EIntersectSegment IntersectSegment;
