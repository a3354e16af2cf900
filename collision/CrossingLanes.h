// The segment-against-triangle crossing test (crossing::CrossPrepared) on four
// triangles side by side, for the loops of the segment query that test several
// triangles at once: the turned box's corner triangles and a face tree's leaf.
// One triangle after another, most of their time went on branches that each
// triangle takes its own way. Each lane makes exactly the scalar test's
// operations in its order, so its answer and parameter are the same to the bit;
// a lane the scalar test would leave early is only masked out, and the
// infinities or NaNs it may compute meanwhile are never read.
#pragma once
#include "base/TriangleCrossing.h"
#include "platform/math/Math.h"

#include <cstdint>

namespace lanes {

using Floats = float __attribute__((vector_size(16)));
using Mask = int32_t __attribute__((vector_size(16)));   // all bits set in a lane for true

struct Vec {
    Floats x, y, z;
};

inline Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Floats Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// |v| < bound as std::fabs compares it: false for a NaN.
inline Mask Within(Floats v, float bound) { return (v < bound) & (v > -bound); }

struct Crossings {
    Mask crossed;   // the lanes whose triangle the segment crosses
    Floats t;       // each lane's parameter, meaningful where crossed
    Vec point;      // each lane's crossing point, meaningful where crossed
};

// CrossPrepared for the triangles of the four lanes (first corner a, edges e1
// and e2 from it, their cross product n; the edges' dot products made as
// crossing::EdgeDots makes them) and the segment from p0 to p1.
inline Crossings Cross(const Vec3& p0, const Vec3& p1, const Vec& a, const Vec& e1, const Vec& e2, const Vec& n) {
    const Vec3 d = crossing::Sub(p1, p0);
    const Floats d0 = n.x * (p0.x - a.x) + n.y * (p0.y - a.y) + n.z * (p0.z - a.z);
    const Floats d1 = n.x * (p1.x - a.x) + n.y * (p1.y - a.y) + n.z * (p1.z - a.z);
    Mask refused = ~(-d0 * d1 > 0);
    const Floats den0 = n.x * d.x + n.y * d.y + n.z * d.z;
    refused |= Within(den0, crossing::kParallel);
    const Floats t = -d0 / den0;
    refused |= (t < 0) | (t > 1);
    const Vec p{p0.x + t * d.x, p0.y + t * d.y, p0.z + t * d.z};
    const Vec w = Sub(p, a);
    const Floats uu = Dot(e1, e1), vv = Dot(e2, e2), uv = Dot(e1, e2);
    const Floats wu = Dot(w, e1), wv = Dot(w, e2);
    const Floats den = uv * uv - uu * vv;
    refused |= den == 0;
    const Floats s = (uv * wv - vv * wu) / den;
    refused |= (s < 0) | (s > 1);
    const Floats r = (uv * wu - uu * wv) / den;
    refused |= (r < 0) | (s + r > 1);
    return {~refused, t, p};
}

}  // namespace lanes
