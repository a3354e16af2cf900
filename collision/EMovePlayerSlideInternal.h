// Small helpers shared by the slide movement's source files: the
// touch test of one triangle, the body box of an object and the saving and
// restoring of the collision bit of the bodies that must not collide with
// themselves.
#pragma once
#include "collision/CollisionCommon.h"
#include "collision/CollisionTriangle.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

namespace slide {

using ::BoxesOverlap;   // boxes that only touch overlap (collision/CollisionCommon.h)

// A triangle touches a box when its bounding box overlaps the box and the exact
// triangle-box test accepts it.
bool TriangleTouchesBox(const CollisionTriangle& t, const Vec3& min, const Vec3& max);

// The body box of an object: the local bounding box of its mesh, never rotated.
// False for a null object or one that is not a mesh with its mesh made.
bool BodyBox(HOBJECT object, Vec3* min, Vec3* max);

// Clears the collision bit (value 4) of up to two objects for a gathering and
// writes their whole flag words back when it goes out of scope or on Restore.
class CollisionBitOff {
public:
    CollisionBitOff(HOBJECT first, HOBJECT second);
    ~CollisionBitOff() { Restore(); }
    CollisionBitOff(const CollisionBitOff&) = delete;
    CollisionBitOff& operator=(const CollisionBitOff&) = delete;
    void Restore();

private:
    HOBJECT m_hObjects[2];
    uint32_t m_nSaved[2] = {0, 0};
    bool m_bRestored = false;
};

}  // namespace slide
