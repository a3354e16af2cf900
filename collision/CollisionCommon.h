// Small helpers shared by the collision manager and the segment query: the
// formatted console line and the typed payloads of engine objects.
#pragma once
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

class EMesh;
class ESkinMesh;

// One console line formatted like printf (bounded).
void CollisionPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The static mesh of an OT_MESH object, or null.
inline EMesh* CollisionMeshOf(HOBJECT h) {
    return h && h->m_nType == OT_MESH ? static_cast<EMesh*>(h->pObject) : nullptr;
}

// The vector divided by its length; the zero vector stays zero.
inline Vec3 UnitOrZero(const Vec3& v) {
    const float length = Length(v);
    return v / (length == 0 ? 1.0f : length);
}

// Boxes that only touch overlap.
inline bool BoxesOverlap(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax) {
    return !(aMax.x < bMin.x || aMax.y < bMin.y || aMax.z < bMin.z || bMax.x < aMin.x || bMax.y < aMin.y ||
             bMax.z < aMin.z);
}
inline bool PointInBox(const Vec3& p, const Vec3& min, const Vec3& max) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}
