// The projector frustum (a square pyramid from the apex capped by a flat pyramid
// beyond its far end), its test against boxes (the camera culls every object with
// it), and the precise sphere and projector tests against a mesh's triangles.
#include "base/Console.h"
#include "base/Geometry.h"
#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"

#include <cmath>

namespace {

// A point lies outside face i of the solid when it is in front of its plane.
bool OutsideFace(const Vec3& x, const Vec3 triangle[3], const Vec3& normal) {
    // Strictly greater than zero, so a point lying on the plane itself still counts as inside. Any
    // corner of the face would serve, as they share the plane; the normal has to point out of the
    // solid.
    return Dot(x - triangle[0], normal) > 0;
}

// Behind all eight planes means inside only because the solid is convex; a dented shape would need
// another test.
bool InsideSolid(const Vec3& x, const Vec3 triangles[8][3], const Vec3 normals[8]) {
    for (int i = 0; i < 8; ++i)
        if (OutsideFace(x, triangles[i], normals[i])) return false;
    return true;
}

// ---- double-precision vectors ----
Vec3d ToD(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3d Sub(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d Add(const Vec3d& a, const Vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3d Scale(const Vec3d& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double DotD(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3d CrossD(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double LengthD(const Vec3d& a) { return std::sqrt(DotD(a, a)); }

// The mesh faces a region may touch: one corner inside the region's box, or
// the face's box overlapping it.
bool CandidateFace(const MeshCollisionRecord& r, uint32_t face, const Vec3& min, const Vec3& max) {
    for (int c = 0; c < 3; ++c)
        if (PointInBox(r.m_vWorldVertices[r.m_Indices[face * 3 + c]], min, max)) return true;
    // A large face can span the region with its three corners outside it, so the boxes decide
    // here. That lets in faces that miss the region, which is why callers go on to a precise test.
    return BoxesOverlap(r.m_vFaceWorldMin[face], r.m_vFaceWorldMax[face], min, max);
}

}  // namespace

// Projects p onto the line through s and e and clamps the foot to the segment. For s=(0,0,0),
// e=(10,0,0), p=(3,4,0): q=100, t=30/100=0.3, the foot is (3,0,0) and the distance 4. `nearest`
// may be null.
double PointSegmentDistance(const Vec3d& p, const Vec3d& s, const Vec3d& e, Vec3d* nearest) {
    const Vec3d d = Sub(e, s);
    const double q = DotD(d, d);
    Vec3d n = s;
    // A segment shorter than about 0.0001 (squared length under 1e-8) is treated as the point s,
    // which avoids dividing by almost zero.
    if (!(q > -1e-8 && q < 1e-8)) {
        const double t = DotD(Sub(p, s), d) / q;
        n = t <= 0 ? s : t >= 1 ? e : Add(s, Scale(d, t));
    }
    if (nearest) *nearest = n;
    return LengthD(Sub(p, n));
}

// The smallest of the distances to the corners, to the edges and, when the perpendicular from p
// lands within the triangle, to its foot there.
double PointTriangleDistance(const Vec3d& p, const Vec3d& t1, const Vec3d& t2, const Vec3d& t3) {
    double d = LengthD(Sub(p, t1));
    d = std::fmin(d, LengthD(Sub(p, t2)));
    d = std::fmin(d, LengthD(Sub(p, t3)));
    d = std::fmin(d, PointSegmentDistance(p, t1, t2));
    d = std::fmin(d, PointSegmentDistance(p, t2, t3));
    d = std::fmin(d, PointSegmentDistance(p, t3, t1));
    Vec3d n = CrossD(Sub(t1, t3), Sub(t2, t3));
    const double length = LengthD(n);
    // A triangle without area has a zero normal; dividing by 1 keeps it zero instead of making it
    // NaN, and the corner and edge distances still stand.
    n = Scale(n, 1.0 / (length == 0 ? 1.0 : length));
    // d is already an upper bound for the distance to the triangle, so its plane is at most d
    // away. Going 10 further on both sides makes the segment cross the plane: with d=5 it runs
    // from 15 on one side of p to 15 on the other.
    const double reach = d + 10;
    Vec3d hit;
    double t;
    if (SegmentTriangleHitDouble(Sub(p, Scale(n, reach)), Add(p, Scale(n, reach)), t1, t2, t3, &hit, &t))
        d = std::fmin(d, LengthD(Sub(p, hit)));
    return d;
}

// The apex is placed at the origin and no position is added here, so triangles and box are
// relative to the apex. With range 100 and the turned axes at right angles, the square's centre
// lies 70.7 along forward, its half side h is 70.7 and the cap's tip W is at 115.
void ECollisionMgr::BuildProjectorFrustum(const ERotation* orientation, float range, float angle,
                                          Vec3 triangles[8][3], Vec3 normals[8], Vec3* boxMin, Vec3* boxMax) {
    if (!orientation || !triangles || !normals || !boxMin || !boxMax) return;
    const Vec3 f = UnitOrZero(orientation->forward);
    const Vec3 r = UnitOrZero(orientation->right);
    const Vec3 u = UnitOrZero(orientation->up);
    // The far square from the forward axis turned both ways about the up axis.
    ERotation left = *orientation, right = *orientation;
    left.RotateAxisAngle(&orientation->up, -angle / 2);
    right.RotateAxisAngle(&orientation->up, angle / 2);
    const Vec3 a = UnitOrZero(left.forward) * range;
    const Vec3 b = UnitOrZero(right.forward) * range;
    // The middle of the chord between the two turned axes, so the square lies nearer than `range`.
    // Half the chord's length then serves as half the height as well as half the width.
    const Vec3 m = (a + b) * 0.5f;
    const float h = Length(b - a) * 0.5f;

    const Vec3 A{};
    const Vec3 D = m + u * h + r * h;
    const Vec3 M = m - u * h - r * h;
    const Vec3 P = m + u * h - r * h;
    const Vec3 S = m - u * h + r * h;
    const Vec3 W = f * (1.15f * range);
    // Four sides around the apex first, then four cap faces around W. The corner order matters:
    // the cross product below has to give outward normals, and the check after it relies on the
    // split at index 4.
    const Vec3 corners[8][3] = {{A, D, P}, {A, P, M}, {A, M, S}, {A, S, D},
                                {W, P, D}, {W, M, P}, {W, S, M}, {W, D, S}};
    for (int i = 0; i < 8; ++i) {
        for (int c = 0; c < 3; ++c) triangles[i][c] = corners[i][c];
        const Vec3& k0 = corners[i][0];
        const Vec3& k1 = corners[i][1];
        const Vec3& k2 = corners[i][2];
        normals[i] = UnitOrZero(Cross(k2 - k1, k1 - k0));
        const float along = Dot(f, normals[i]);
        // Sides must face back towards the apex and cap faces forwards. A wrong normal is only
        // reported and stays in use, and the inside test would then be reversed for that face.
        if ((i < 4 && along > 0) || (i >= 4 && along < 0)) CollisionPrintf("ERROR: Przeciwny Normal, i=%d", i);
    }
    *boxMin = *boxMax = A;
    for (const Vec3& p : {D, M, P, S, W}) {
        *boxMin = Minimize(*boxMin, p);
        *boxMax = Maximize(*boxMax, p);
    }
}

// Goes from cheap to costly: a box corner inside the solid settles it as a hit, one face with the
// whole box in front of it settles it as a miss, and the rest is decided face by face. A null
// argument counts as no intersection.
bool ECollisionMgr::FrustumIntersectsBox(const Vec3 triangles[8][3], const Vec3 normals[8], const Vec3* min,
                                         const Vec3* max) {
    if (!triangles || !normals || !min || !max) return false;
    Vec3 corners[8];
    BoxCorners(*min, *max, corners);
    for (const Vec3& c : corners)
        if (InsideSolid(c, triangles, normals)) return true;
    for (int i = 0; i < 8; ++i) {
        bool allOutside = true;
        // All corners must be outside the same face; corners outside different faces prove
        // nothing, as the box may still cut through the solid.
        for (int c = 0; c < 8 && allOutside; ++c) allOutside = OutsideFace(corners[c], triangles[i], normals[i]);
        if (allOutside) return false;
    }
    for (int i = 0; i < 8; ++i) {
        const Vec3* t = triangles[i];
        // Catches a solid lying wholly within the box, where no box corner is inside the solid.
        if (PointInBox(t[0], *min, *max) || PointInBox(t[1], *min, *max) || PointInBox(t[2], *min, *max)) return true;
        if (TriangleIntersectsBoxCorners(t[0], t[1], t[2], *min, *max, corners)) return true;
    }
    return false;
}

// `level` sets how deep the test goes: overlap of a subset box, then of a single face, then the
// true distance to the triangle. The first hit at the chosen depth ends the search.
bool ECollisionMgr::SphereTouchesMesh(CollisionFinder* finder, HOBJECT h, int level) {
    if (!IsLiveFinder(finder) || finder->type != FINDER_LIGHT_SPHERE) {
        Console.Print("CollisionMgr:: Internal Error! Finder is NOT Light Sphere!");
        return false;
    }
    const MeshCollisionRecord* r = CollisionMeshOf(h) ? RecordOf(h) : nullptr;
    if (!r) return false;
    const Vec3 reach{finder->radius, finder->radius, finder->radius};
    const Vec3 min = finder->pos - reach, max = finder->pos + reach;
    const Vec3d centre = ToD(finder->pos);
    for (const SubsetBox& box : r->m_SubsetBoxes) {
        if (!BoxesOverlap(box.vWorldMin, box.vWorldMax, min, max)) continue;
        if (level == FINDER_LEVEL_SUBSETS_AABB) return true;
        for (uint32_t face = box.iFirstFace; face < box.iFirstFace + box.iNumFaces; ++face) {
            if (!CandidateFace(*r, face, min, max)) continue;
            if (level == FINDER_LEVEL_TRIANGLES_AABB) return true;
            const Vec3* v = r->m_vWorldVertices.data();
            const uint16_t* i = &r->m_Indices[face * 3];
            // The comparison is strict: with radius 5, a triangle exactly 5 away is not touched.
            if (double(finder->radius) > PointTriangleDistance(centre, ToD(v[i[0]]), ToD(v[i[1]]), ToD(v[i[2]])))
                return true;
        }
    }
    return false;
}

// Follows the same levels as the sphere test, with the frustum in place of the sphere's box.
// Frustum and mesh vertices are compared directly, so both must be in world space.
bool ECollisionMgr::ProjectorTouchesMesh(CollisionFinder* finder, HOBJECT h, int level) {
    if (!IsLiveFinder(finder) || finder->type != FINDER_PROJECTOR) {
        Console.Print("CollisionMgr:: Internal Error! Finder is NOT Projector!");
        return false;
    }
    const MeshCollisionRecord* r = CollisionMeshOf(h) ? RecordOf(h) : nullptr;
    if (!r) return false;
    const CollisionFinder& f = *finder;
    for (const SubsetBox& box : r->m_SubsetBoxes) {
        // The plain box overlap comes first because it is much cheaper than the frustum test and
        // drops boxes far from the projector.
        if (!BoxesOverlap(box.vWorldMin, box.vWorldMax, f.vWorldMin, f.vWorldMax) ||
            !FrustumIntersectsBox(f.vWorldFrustum, f.vFrustumNormals, &box.vWorldMin, &box.vWorldMax))
            continue;
        if (level == FINDER_LEVEL_SUBSETS_AABB) return true;
        for (uint32_t face = box.iFirstFace; face < box.iFirstFace + box.iNumFaces; ++face) {
            if (!CandidateFace(*r, face, f.vWorldMin, f.vWorldMax)) continue;
            const uint16_t* i = &r->m_Indices[face * 3];
            const Vec3 v[3] = {r->m_vWorldVertices[i[0]], r->m_vWorldVertices[i[1]], r->m_vWorldVertices[i[2]]};
            for (const Vec3& corner : v)
                if (InsideSolid(corner, f.vWorldFrustum, f.vFrustumNormals)) return true;
            for (const auto& t : f.vWorldFrustum)
                for (int e = 0; e < 3; ++e) {
                    // Both directions are needed: a frustum edge can pierce a big mesh triangle
                    // whose own edges miss the frustum, and a mesh edge can pierce a frustum face
                    // that no frustum edge reveals.
                    if (SegmentCrossesTriangle(t[e], t[(e + 1) % 3], v[0], v[1], v[2])) return true;
                    if (SegmentCrossesTriangle(v[e], v[(e + 1) % 3], t[0], t[1], t[2])) return true;
                }
        }
    }
    return false;
}
