// CollisionTriangle: one collision triangle in world space, as the collision
// manager hands it to whatever moves a body through the world (the player's
// slide movement, rag dolls, rigid bodies). Callers own their buffers.
#pragma once
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

struct CollisionTriangle {
    Vec3 vA, vB, vC;             // the corners
    Vec3 vNormal;                // unit normal; zero for a degenerate triangle
    Vec3 vAABBmin, vAABBmax;     // the triangle's axis-aligned world box
    int32_t iTag;                // the caller's own word; the collection never writes it
    HOBJECT hObject;             // the object the triangle came from
};
