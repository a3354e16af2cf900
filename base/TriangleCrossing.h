// The segment-against-triangle crossing test's one body, written once for float
// and double vectors, and its form for a prepared triangle, kept inline so that
// loops over many faces run it without a call. Geometry.h holds the other forms;
// every form runs this body, so they agree to the bit.
#pragma once
#include "platform/math/Math.h"

#include <cmath>

namespace crossing {

template <class V> V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
template <class V> auto DotOf(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
template <class V> V CrossOf(const V& a, const V& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Below this |n . (p1 - p0)| a single-precision segment counts as parallel.
inline constexpr float kParallel = 0.0001f;

// The crossing given what is derived from the triangle alone: its first corner
// a, edges e1 and e2 from it and their cross product n; `dots` gives the edges'
// dot products (uu, vv, uv), asked for only once the segment crosses the plane
// within its length.
template <class V, class S, class Dots>
bool CrossPrepared(const V& p0, const V& p1, const V& a, const V& e1, const V& e2, const V& n, Dots dots,
                   S parallelEpsilon, V* outPoint, S* outT) {
    const S d0 = DotOf(n, Sub(p0, a));
    const S d1 = DotOf(n, Sub(p1, a));
    // Strictly opposite sides: an end point in the plane does not cross it.
    if (!(-d0 * d1 > 0)) return false;
    const V d = Sub(p1, p0);
    const S den0 = DotOf(n, d);
    if (std::fabs(den0) < parallelEpsilon) return false;
    const S t = -d0 / den0;
    if (outT) *outT = t;
    if (t < 0 || t > 1) return false;
    const V p{p0.x + t * d.x, p0.y + t * d.y, p0.z + t * d.z};
    if (outPoint) *outPoint = p;

    const V w = Sub(p, a);
    const auto [uu, vv, uv] = dots();
    const S wu = DotOf(w, e1), wv = DotOf(w, e2);
    const S den = uv * uv - uu * vv;
    // Only a caller's normal can come with a degenerate triangle; without this the
    // divisions below give NaN, which passes every range test.
    if (den == 0) return false;
    const S s = (uv * wv - vv * wu) / den;
    if (s < 0 || s > 1) return false;
    const S r = (uv * wu - uu * wv) / den;
    if (r < 0 || s + r > 1) return false;
    return true;
}

// The edges' dot products as the test takes them.
template <class V> auto EdgeDots(const V& e1, const V& e2) {
    struct Dots {
        decltype(DotOf(e1, e1)) uu, vv, uv;
    };
    return Dots{DotOf(e1, e1), DotOf(e2, e2), DotOf(e1, e2)};
}

}  // namespace crossing

// A triangle with what the crossing test derives from its corners alone, for
// code that tests many segments against the same triangle (PrepareTriangle in
// Geometry.h makes one). The test gives SegmentTriangleHit's answers to the bit.
struct PreparedTriangle {
    Vec3 a, e1, e2, n;
    float uu = 0, vv = 0, uv = 0;
};

inline bool SegmentPreparedTriangleHit(const Vec3& p0, const Vec3& p1, const PreparedTriangle& tri, Vec3* outPoint,
                                       float* outT) {
    struct Dots {
        float uu, vv, uv;
    };
    return crossing::CrossPrepared(
        p0, p1, tri.a, tri.e1, tri.e2, tri.n, [&tri] { return Dots{tri.uu, tri.vv, tri.uv}; }, crossing::kParallel,
        outPoint, outT);
}
