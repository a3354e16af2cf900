// Stateless geometry shared by every spatial component: point transforms, the
// rotation between two directions, angles of a rotation matrix, and the segment,
// triangle, sphere and box tests the collision code, the rag doll, the rigid
// bodies and the visibility blockers run.
//
// A segment runs from p0 (t = 0) to p1 (t = 1). Boxes are either a min and a max
// corner (axis-aligned) or eight corners in the order of BoxCorners. Comparisons
// against a box boundary are inclusive. The tolerances below are part of how
// collision behaves; keep them.
#pragma once

#include "base/TriangleCrossing.h"
#include "platform/math/Math.h"

// ---- points and directions ---------------------------------------------------

// (p, 1) * m without a perspective divide (the fourth column is ignored).
Vec3 TransformPoint(const Vec3& p, const Mat4& m);

// A vector perpendicular to v, not normalised: with k the coordinate of v of
// largest magnitude, the two others are |v| and out[k] solves out . v = 0.
// The zero vector has no perpendicular and gives the zero vector.
Vec3 PerpendicularVector(const Vec3& v);

// The rotation turning the direction of `from` into that of `to`. The axis is
// from x to before normalising; for (nearly) parallel or opposite directions it is
// replaced by a perpendicular of `from`. Each output is written when given.
void RotationBetweenVectors(const Vec3& from, const Vec3& to, Mat4* outMatrix, Vec3* outAxis, float* outAngle);

// Pitch (about X), yaw (about Y) and roll (about Z) of a rotation matrix, each in
// [0, 2 pi). Each output is written when given.
void AnglesFromMatrix(const Mat4& m, float* outPitch, float* outYaw, float* outRoll);

// ---- segments and triangles ----------------------------------------------------

// True when p0 and p1 lie strictly on opposite sides of the triangle's plane and
// the crossing point lies in the triangle, edges and corners included. False for a
// degenerate triangle (every component of its normal within 0.0001 of zero) and a
// segment parallel to the plane (|n . (p1 - p0)| < 0.0001).
bool SegmentCrossesTriangle(const Vec3& p0, const Vec3& p1, const Vec3& a, const Vec3& b, const Vec3& c);
// The same with the caller's normal and no degenerate-triangle test.
bool SegmentCrossesTriangleWithNormal(const Vec3& p0, const Vec3& p1, const Vec3& a, const Vec3& b,
                                      const Vec3& c, const Vec3& normal);
// The same test, also giving the parameter t of the crossing (written as soon as it
// is known, even when it then falls outside 0..1) and the point (written once t is
// within 0..1, even when the point then falls outside the triangle).
bool SegmentTriangleHit(const Vec3& p0, const Vec3& p1, const Vec3& a, const Vec3& b, const Vec3& c,
                        Vec3* outPoint, float* outT);

// The triangle prepared for many segments (SegmentPreparedTriangleHit in
// TriangleCrossing.h tests it); false, leaving *out unset, for a triangle the
// crossing test always refuses as degenerate.
bool PrepareTriangle(const Vec3& a, const Vec3& b, const Vec3& c, PreparedTriangle* out);

struct Vec3d {
    double x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const Vec3d&, const Vec3d&) = default;
};
// SegmentTriangleHit in double precision; the parallel tolerance is 1e-8.
bool SegmentTriangleHitDouble(const Vec3d& p0, const Vec3d& p1, const Vec3d& a, const Vec3d& b, const Vec3d& c,
                              Vec3d* outPoint, double* outT);

// ---- spheres -------------------------------------------------------------------

// True when some point of the segment is within radius of the centre (a segment
// shorter than about 0.03 counts as its start point).
bool SegmentTouchesSphere(const Vec3& p0, const Vec3& p1, const Vec3& centre, float radius);
// Where the segment meets the sphere's surface: the entry point, or the exit point
// when the segment starts inside. A segment that only grazes the surface misses.
bool SegmentSphereIntersection(const Vec3& p0, const Vec3& p1, const Vec3& centre, float radius, float* outT);

// ---- boxes ---------------------------------------------------------------------

// Corners 0-3 go round the min-z face, 4-7 round the max-z face in the same order:
// (min x, min y), (max x, min y), (max x, max y), (min x, max y).
void BoxCorners(const Vec3& min, const Vec3& max, Vec3 out[8]);
// The 12 edges and the 12 triangles (two per face, all wound the same way round)
// of a box, by corner index; the collision manager shares the triangle table.
extern const int kBoxEdges[12][2];
extern const int kBoxTriangles[12][3];

// True when an end point lies in the box or the segment meets one of its faces.
bool SegmentIntersectsBox(const Vec3& p0, const Vec3& p1, const Vec3& min, const Vec3& max);
// True when a triangle edge touches the box or a box edge crosses the triangle.
bool TriangleIntersectsBox(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& min, const Vec3& max);
bool TriangleIntersectsBoxCorners(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& min, const Vec3& max,
                                  const Vec3 corners[8]);
// Appends to points[*count...] the crossings of the box edges with the triangle,
// then the crossings of the triangle edges with the box faces, and advances *count;
// at most kMaxTriangleBoxPoints per call, and never past `capacity` entries in all.
// True when at least one point was appended.
inline constexpr int kMaxTriangleBoxPoints = 30;
bool TriangleBoxIntersectionPoints(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& min, const Vec3& max,
                                   const Vec3 corners[8], int* count, Vec3* points, int capacity);

// The segment against any parallelepiped given by eight corners.
bool SegmentIntersectsCornerBox(const Vec3& p0, const Vec3& p1, const Vec3 corners[8]);
// Two parallelepipeds by their corners; one wholly inside the other counts.
bool CornerBoxesIntersect(const Vec3 a[8], const Vec3 b[8]);
