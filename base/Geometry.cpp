// Geometry helpers: points, rotations between directions, matrix angles, and the
// segment, triangle, sphere and box tests.
#include "base/Geometry.h"

#include <algorithm>
#include <cmath>

// Geometry built in layers: point and angle helpers first, then the segment-triangle tests, which
// all go through CrossingTest, then the sphere and box tests. The box tests look for an end point
// inside before they try faces or edges, and the triangle-box tests combine the segment-box and
// segment-triangle tests in both directions. BoxCorners, kBoxEdges and kBoxTriangles share one
// corner numbering, so a change to one must be carried into the others and into
// SegmentIntersectsCornerBox.
Vec3 TransformPoint(const Vec3& p, const Mat4& m) {
    const Vec4 r = Transform(p, m);
    return {r.x, r.y, r.z};
}

Vec3 PerpendicularVector(const Vec3& v) {
    const float len = Length(v);
    // Written as a negated comparison so that a NaN length also ends here, before the division by
    // v[k].
    if (!(len > 0)) return {};
    int k = 0;
    if (std::fabs(v.y) > std::fabs(v[k])) k = 1;
    if (std::fabs(v.z) > std::fabs(v[k])) k = 2;
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    Vec3 out;
    out[i] = len;
    out[j] = len;
    // Example: v = (0, 3, 4) has length 5 and k = 2, so out = (5, 5, -(5 * 3) / 4) = (5, 5,
    // -3.75), and the dot product is 15 - 15 = 0.
    out[k] = -(len * (v[i] + v[j])) / v[k];
    return out;
}

void RotationBetweenVectors(const Vec3& from, const Vec3& to, Mat4* outMatrix, Vec3* outAxis, float* outAngle) {
    Vec3 axis = Cross(from, to);
    const float fromLen = Length(from), toLen = Length(to);
    // Directions too short to normalise are replaced by +X for the start and +Z for the target,
    // which keeps the divisions away from zero.
    const Vec3 a = fromLen > 0.001f ? from / fromLen : Vec3{1, 0, 0};
    const Vec3 b = toLen > 0.001f ? to / toLen : Vec3{0, 0, 1};
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    const float angle = std::acos(std::clamp(Dot(a, b), -1.0f, 1.0f));
    // Parallel, opposite or nearly equal directions leave the cross product too
    // short to trust; any axis perpendicular to the start direction will do.
    if (Length(axis) < 0.01f || Length(a - b) < 0.1f) axis = PerpendicularVector(a);
    if (outMatrix) *outMatrix = MatrixRotationAxis(axis, angle);
    // The axis goes out at whatever length it has; a caller that needs a unit axis must normalise
    // it.
    if (outAxis) *outAxis = axis;
    if (outAngle) *outAngle = angle;
}

namespace {

// The angle in [0, 2 pi) whose sine and cosine are (s, c); 0 when the pair is
// too short to have a direction.
float AngleOf(float s, float c) {
    s = std::clamp(s, -1.0f, 1.0f);
    c = std::clamp(c, -1.0f, 1.0f);
    if (!(std::fabs(s) + std::fabs(c) > 0.01f)) return 0;
    float angle;
    // asin alone covers only -90 to 90 degrees, so the signs of s and c pick the quarter. For 30
    // degrees mirrored: (0.5, -0.866) gives 180 - 30 = 150, and (-0.5, 0.866) gives 360 - 30 =
    // 330.
    if (s >= 0)
        angle = c >= 0 ? std::asin(s) : kPi - std::asin(s);
    else
        angle = c < 0 ? kPi + std::asin(-s) : kTwoPi - std::asin(-s);
    // A sine just below zero rounds 2 pi - tiny up to 2 pi itself: that is 0.
    return angle < kTwoPi ? angle : 0;
}

// With row vectors each row is the image of one axis: (1, 0, 0) goes to r0. The fourth row stays
// as Mat4 constructs it.
Mat4 RowsMatrix(const Vec3& r0, const Vec3& r1, const Vec3& r2) {
    Mat4 m;
    m.SetRow(0, r0, 0);
    m.SetRow(1, r1, 0);
    m.SetRow(2, r2, 0);
    return m;
}

} // namespace

// Follows the images of +Z and +Y and peels off yaw, then pitch, then roll; each step works on
// axes already turned back by the one before, so the order is fixed. A translation in m would be
// added to both axes, so m must hold a rotation only.
void AnglesFromMatrix(const Mat4& m, float* outPitch, float* outYaw, float* outRoll) {
    Vec3 f = TransformPoint({0, 0, 1}, m);
    Vec3 u = TransformPoint({0, 1, 0}, m);

    // Turn the yaw back so that the forward axis lies in the YZ plane, then the
    // pitch so that it lies on +Z; what is left of the up axis is the roll.
    Vec3 v = Normalize({f.x, 0, f.z});
    float s = v.x, c = v.z;
    // A forward axis along Y has no horizontal part to measure. The turn is then skipped, yaw
    // reads 0, and the roll takes up the whole turn about that axis.
    if (std::fabs(s) + std::fabs(c) > 0.01f) {
        const Mat4 unyaw = RowsMatrix({c, 0, s}, {0, 1, 0}, {-s, 0, c});
        f = TransformPoint(f, unyaw);
        u = TransformPoint(u, unyaw);
    }
    const float yaw = AngleOf(s, c);

    v = Normalize({0, f.y, f.z});
    // The minus sign makes a positive pitch tip the forward axis towards -Y: (0, -1, 0) gives 90
    // degrees and (0, 1, 0) gives 270.
    s = -v.y;
    c = v.z;
    if (std::fabs(s) + std::fabs(c) > 0.01f) {
        const Mat4 unpitch = RowsMatrix({1, 0, 0}, {0, c, -s}, {0, s, c});
        f = TransformPoint(f, unpitch);
        u = TransformPoint(u, unpitch);
    }
    const float pitch = AngleOf(s, c);

    v = Normalize({u.x, u.y, 0});
    const float roll = AngleOf(-v.x, v.y);

    if (outPitch) *outPitch = pitch;
    if (outYaw) *outYaw = yaw;
    if (outRoll) *outRoll = roll;
}

// ---- segment against triangle ----------------------------------------------------

namespace {

using crossing::CrossOf;
using crossing::CrossPrepared;
using crossing::DotOf;
using crossing::Sub;

// The normal is the raw cross product, twice the triangle's area in length, so small triangles
// count as degenerate whatever their shape: two legs of 0.009 at a right angle give 0.000081,
// below the limit.
template <class V, class S> bool Degenerate(const V& n) {
    const S eps = static_cast<S>(0.0001);
    return std::fabs(n.x) < eps && std::fabs(n.y) < eps && std::fabs(n.z) < eps;
}

// With givenNormal null the normal is (b - a) x (c - a) and a degenerate triangle
// misses.
template <class V, class S>
bool CrossingTest(const V& p0, const V& p1, const V& a, const V& b, const V& c, const V* givenNormal,
                  S parallelEpsilon, V* outPoint, S* outT) {
    const V e1 = Sub(b, a), e2 = Sub(c, a);
    V n;
    if (givenNormal) {
        n = *givenNormal;
    } else {
        n = CrossOf(e1, e2);
        if (Degenerate<V, S>(n)) return false;
    }
    // The edge dot products are passed as a callable, so they are worked out only if CrossPrepared
    // asks for them.
    return CrossPrepared(p0, p1, a, e1, e2, n, [&] { return crossing::EdgeDots(e1, e2); }, parallelEpsilon, outPoint,
                         outT);
}

using crossing::kParallel;

} // namespace

bool SegmentCrossesTriangle(const Vec3& p0, const Vec3& p1, const Vec3& a, const Vec3& b, const Vec3& c) {
    return CrossingTest<Vec3, float>(p0, p1, a, b, c, nullptr, kParallel, nullptr, nullptr);
}

// The parallel tolerance applies to the dot product with this normal, so its length matters: a
// unit normal and the raw cross product of the same triangle can give different answers for a
// nearly parallel segment.
bool SegmentCrossesTriangleWithNormal(const Vec3& p0, const Vec3& p1, const Vec3& a, const Vec3& b,
                                      const Vec3& c, const Vec3& normal) {
    return CrossingTest<Vec3, float>(p0, p1, a, b, c, &normal, kParallel, nullptr, nullptr);
}

bool SegmentTriangleHit(const Vec3& p0, const Vec3& p1, const Vec3& a, const Vec3& b, const Vec3& c,
                        Vec3* outPoint, float* outT) {
    return CrossingTest<Vec3, float>(p0, p1, a, b, c, nullptr, kParallel, outPoint, outT);
}

// Uses the same degenerate test and the same unnormalised normal as CrossingTest, so that a
// prepared triangle is refused exactly when an unprepared one would be.
bool PrepareTriangle(const Vec3& a, const Vec3& b, const Vec3& c, PreparedTriangle* out) {
    const Vec3 e1 = Sub(b, a), e2 = Sub(c, a);
    const Vec3 n = CrossOf(e1, e2);
    if (Degenerate<Vec3, float>(n)) return false;
    const auto dots = crossing::EdgeDots(e1, e2);
    *out = {a, e1, e2, n, dots.uu, dots.vv, dots.uv};
    return true;
}

// Only the parallel tolerance is tighter here; the degenerate limit stays at 0.0001.
bool SegmentTriangleHitDouble(const Vec3d& p0, const Vec3d& p1, const Vec3d& a, const Vec3d& b, const Vec3d& c,
                              Vec3d* outPoint, double* outT) {
    return CrossingTest<Vec3d, double>(p0, p1, a, b, c, nullptr, 1e-8, outPoint, outT);
}

// ---- spheres ---------------------------------------------------------------------

bool SegmentTouchesSphere(const Vec3& p0, const Vec3& p1, const Vec3& centre, float radius) {
    const Vec3 d = p1 - p0;
    const float len2 = LengthSq(d);
    float dist2;
    if (len2 > -0.001f && len2 < 0.001f) {
        dist2 = LengthSq(centre - p0);
    } else {
        // Projects the centre onto the segment's line. From (0, 0, 0) to (10, 0, 0) with the
        // centre at (4, 3, 0), t = 40 / 100 = 0.4 and the squared distance is 9, so a radius of 3
        // just touches.
        const float t = Dot(d, centre - p0) / len2;
        if (t <= 0)
            dist2 = LengthSq(centre - p0);
        else if (t >= 1)
            dist2 = LengthSq(centre - p1);
        else
            dist2 = LengthSq(centre - (p0 + d * t));
    }
    return !(radius * radius < dist2);
}

// Solves |p0 + d t - centre| = radius as a quadratic in t. From (0, 0, 0) to (10, 0, 0), centre
// (5, 0, 0), radius 2: a = 100, b = -100, k = 21, disc = 1600, which gives t1 = 0.3 and t2 = 0.7;
// 0.3 is returned.
bool SegmentSphereIntersection(const Vec3& p0, const Vec3& p1, const Vec3& centre, float radius, float* outT) {
    const Vec3 d = p1 - p0;
    const float a = LengthSq(d);
    const float b = 2 * Dot(d, p0 - centre);
    const float k = LengthSq(p0) + LengthSq(centre) - 2 * Dot(p0, centre) - radius * radius;
    const float disc = b * b - 4 * a * k;
    // For a tiny segment a can underflow to 0 while disc does not, so a is tested by itself before
    // the divisions.
    if (!(disc > 0) || a == 0) return false;
    const float root = std::sqrt(disc);
    const float t1 = (-b - root) / (2 * a);
    const float t2 = (root - b) / (2 * a);
    // The entry point, or the exit point for a segment that starts inside.
    const float t = (t1 >= 0 && (t2 < 0 || t1 <= t2)) ? t1 : t2;
    // A segment wholly inside the sphere exits beyond t = 1 and misses here, although
    // SegmentTouchesSphere accepts it. On a miss *outT is left alone.
    if (t < 0 || t > 1) return false;
    if (outT) *outT = t;
    return true;
}

// ---- boxes -----------------------------------------------------------------------

const int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Each pair of rows is one face, in the order min z, max z, min x, max x, max y, min y.
const int kBoxTriangles[12][3] = {{0, 1, 2}, {2, 3, 0}, {5, 4, 7}, {7, 6, 5}, {4, 0, 3}, {3, 7, 4},
                                  {1, 5, 6}, {6, 2, 1}, {3, 2, 6}, {6, 7, 3}, {4, 5, 1}, {1, 0, 4}};

void BoxCorners(const Vec3& min, const Vec3& max, Vec3 out[8]) {
    out[0] = {min.x, min.y, min.z};
    out[1] = {max.x, min.y, min.z};
    out[2] = {max.x, max.y, min.z};
    out[3] = {min.x, max.y, min.z};
    out[4] = {min.x, min.y, max.z};
    out[5] = {max.x, min.y, max.z};
    out[6] = {max.x, max.y, max.z};
    out[7] = {min.x, max.y, max.z};
}

namespace {

bool WithinOnAxis(const Vec3& p, const Vec3& min, const Vec3& max, int axis) {
    return p[axis] >= min[axis] && p[axis] <= max[axis];
}

bool InsideBox(const Vec3& p, const Vec3& min, const Vec3& max) {
    return WithinOnAxis(p, min, max, 0) && WithinOnAxis(p, min, max, 1) && WithinOnAxis(p, min, max, 2);
}

// Within the box on the two axes other than `axis`.
bool WithinOtherAxes(const Vec3& p, const Vec3& min, const Vec3& max, int axis) {
    return WithinOnAxis(p, min, max, (axis + 1) % 3) && WithinOnAxis(p, min, max, (axis + 2) % 3);
}

} // namespace

bool SegmentIntersectsBox(const Vec3& p0, const Vec3& p1, const Vec3& min, const Vec3& max) {
    if (InsideBox(p0, min, max) || InsideBox(p1, min, max)) return true;
    const Vec3 d = p1 - p0;
    for (int axis = 0; axis < 3; ++axis) {
        // A segment that does not move along this axis cannot cross its two planes, and the
        // division below would be by zero.
        if (d[axis] == 0) continue;
        for (float plane : {min[axis], max[axis]}) {
            const float t = (plane - p0[axis]) / d[axis];
            // Only the other two axes are checked, because rounding may leave the point slightly
            // off the plane it was computed for.
            if (t >= 0 && t <= 1 && WithinOtherAxes(p0 + d * t, min, max, axis)) return true;
        }
    }
    return false;
}

// Both directions are needed: a large triangle can slice through the box with all its edges
// outside, and only the box edges find it. The corners must be those of the same min and max.
bool TriangleIntersectsBoxCorners(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& min, const Vec3& max,
                                  const Vec3 corners[8]) {
    if (SegmentIntersectsBox(a, b, min, max) || SegmentIntersectsBox(b, c, min, max) ||
        SegmentIntersectsBox(c, a, min, max))
        return true;
    for (const auto& e : kBoxEdges)
        if (SegmentCrossesTriangle(corners[e[0]], corners[e[1]], a, b, c)) return true;
    return false;
}

bool TriangleIntersectsBox(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& min, const Vec3& max) {
    Vec3 corners[8];
    BoxCorners(min, max, corners);
    return TriangleIntersectsBoxCorners(a, b, c, min, max, corners);
}

// The limit of 30 points comes from 12 box edges plus 3 triangle edges times 3 axes times 2 faces.
// Points are not compared with each other, so the same place can be listed twice, and those past
// the capacity are dropped silently.
bool TriangleBoxIntersectionPoints(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& min, const Vec3& max,
                                   const Vec3 corners[8], int* count, Vec3* points, int capacity) {
    if (!count || !points || *count < 0) return false;
    const int first = *count;
    auto append = [&](const Vec3& p) {
        if (*count < capacity) points[(*count)++] = p;
    };

    for (const auto& e : kBoxEdges) {
        Vec3 p;
        float t;
        if (SegmentTriangleHit(corners[e[0]], corners[e[1]], a, b, c, &p, &t)) append(p);
    }

    const Vec3* ends[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (const auto& edge : ends) {
        const Vec3& start = *edge[0];
        const Vec3 d = *edge[1] - start;
        // The axis order decides the order of the points in the array.
        for (int axis : {0, 2, 1}) {
            if (d[axis] == 0) continue;
            const float lo = std::min(start[axis], (*edge[1])[axis]);
            const float hi = std::max(start[axis], (*edge[1])[axis]);
            for (int side = 0; side < 2; ++side) {
                const float plane = side == 0 ? min[axis] : max[axis];
                if (plane < lo || plane > hi) continue;
                const float t = (plane - start[axis]) / d[axis];
                // The max-z face leaves out the edge's end point, which the next
                // edge starts from.
                const bool excludeEnd = axis == 2 && side == 1;
                if (t < 0 || t > 1 || (excludeEnd && t == 1)) continue;
                const Vec3 p = start + d * t;
                if (WithinOtherAxes(p, min, max, axis)) append(p);
            }
        }
    }
    // False also for a triangle wholly inside the box, which crosses no face, and when the array
    // was already full.
    return *count > first;
}

bool SegmentIntersectsCornerBox(const Vec3& p0, const Vec3& p1, const Vec3 corners[8]) {
    // Two face planes per edge at corner 0, outward normals; a segment wholly on
    // the outer side of one face misses.
    bool p0Inside = true, p1Inside = true;
    // Corners 4, 1 and 3 are the neighbours of corner 0. Only signs are used, so n needs no unit
    // length: with corner 0 at x = 0 and corner 1 at x = 2, a point at x = 3 gives -6 and +2,
    // outside the second face.
    for (int k : {4, 1, 3}) {
        const Vec3 n = corners[0] - corners[k];
        const float faces[2][2] = {{Dot(n, p0 - corners[0]), Dot(n, p1 - corners[0])},
                                   {Dot(-n, p0 - corners[k]), Dot(-n, p1 - corners[k])}};
        for (const auto& v : faces) {
            if (v[0] > 0 && v[1] > 0) return false;
            if (v[0] > 0) p0Inside = false;
            if (v[1] > 0) p1Inside = false;
        }
    }
    if (p0Inside || p1Inside) return true;
    // Both ends are outside, but of different faces, so the segment may pass through or slip by a
    // corner; the surface triangles decide.
    for (const auto& tri : kBoxTriangles)
        if (SegmentCrossesTriangle(p0, p1, corners[tri[0]], corners[tri[1]], corners[tri[2]])) return true;
    return false;
}

// The second loop is needed for a box a lying wholly inside b, since no edge of b then touches a.
bool CornerBoxesIntersect(const Vec3 a[8], const Vec3 b[8]) {
    for (const auto& e : kBoxEdges)
        if (SegmentIntersectsCornerBox(b[e[0]], b[e[1]], a)) return true;
    for (const auto& e : kBoxEdges)
        if (SegmentIntersectsCornerBox(a[e[0]], a[e[1]], b)) return true;
    return false;
}
