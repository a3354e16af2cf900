// The small pieces the body's collision tests and contact searches share: the
// double-precision segment-triangle crossing on three-double vectors, closed
// boxes, and the walks over a body's interpenetrations.
#pragma once
#include "base/Console.h"
#include "base/Geometry.h"
#include "base/TriangleCrossing.h"
#include "collision/CollisionCommon.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodyState.h"
#include "physics/RigidBodyMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace rbgeo {

inline Vec3d ToVec3d(const double a[3]) { return Vec3d{a[0], a[1], a[2]}; }

// A triangle with what the crossing test derives from its corners alone, for
// many segments against one triangle. Hit is SegmentTriangleHitDouble's test,
// body and all (base/TriangleCrossing.h), so the answers agree to the bit.
struct PreparedTriangle {
    Vec3d a, e1, e2, n;
    bool degenerate = true;
    // The edges' dot products, as crossing::EdgeDots gives them.
    double uu = 0, vv = 0, uv = 0;

    PreparedTriangle() = default;
    PreparedTriangle(const double ca[3], const double cb[3], const double cc[3])
        : a(ToVec3d(ca)),
          e1(crossing::Sub(ToVec3d(cb), a)),
          e2(crossing::Sub(ToVec3d(cc), a)),
          n(crossing::CrossOf(e1, e2)),
          // A degenerate triangle misses, as SegmentTriangleHitDouble has it.
          degenerate(std::fabs(n.x) < 0.0001 && std::fabs(n.y) < 0.0001 && std::fabs(n.z) < 0.0001) {
        const auto dots = crossing::EdgeDots(e1, e2);
        uu = dots.uu;
        vv = dots.vv;
        uv = dots.uv;
    }

    // Does the segment pierce the triangle (border included)? The crossing
    // point is written on a hit; t whenever the test got as far as computing it.
    // Hit and HitMeasured answer most segments at once, where they are called.
    [[gnu::always_inline]] bool Hit(const double start[3], const double end[3], double outPoint[3],
                                    double* outT) const {
        if (degenerate) return false;
        // Most segments of a walk end on one side of the plane: told inline,
        // from the values the test starts with (t is still 0 then).
        if (!(-Side(start) * Side(end) > 0)) {
            if (outT) *outT = 0;
            return false;
        }
        return HitAcross(start, end, outPoint, outT);
    }

    // Hit for a segment whose ends lie strictly on opposite sides of the plane.
    bool HitAcross(const double start[3], const double end[3], double outPoint[3], double* outT) const {
        Vec3d point;
        double t = 0;
        const bool hit = crossing::CrossPrepared(
            ToVec3d(start), ToVec3d(end), a, e1, e2, n,
            [this] {
                struct Dots {
                    double uu, vv, uv;
                };
                return Dots{uu, vv, uv};
            },
            1e-8, &point, &t);
        if (outT) *outT = t;
        if (hit && outPoint) {
            outPoint[0] = point.x;
            outPoint[1] = point.y;
            outPoint[2] = point.z;
        }
        return hit;
    }

    // The first thing the test computes of an end point: its signed distance
    // to the plane, scaled by |n|. One point that ends several segments (a
    // corner shared by two edges, a centre every segment starts at) is
    // measured once and its value handed to HitMeasured.
    double Side(const double p[3]) const { return crossing::DotOf(n, crossing::Sub(ToVec3d(p), a)); }

    // Hit, for end points whose Side values are d0 and d1: the same steps on
    // the same values after those two, so the answers agree to the bit.
    [[gnu::always_inline]] bool HitMeasured(const double start[3], const double end[3], double d0, double d1,
                                            double outPoint[3], double* outT) const {
        if (degenerate) return false;
        // Most segments of a walk end on one side of the plane: told here,
        // before anything else is computed (t is still 0 then).
        if (!(-d0 * d1 > 0)) {
            if (outT) *outT = 0;
            return false;
        }
        return HitMeasuredAcross(start, end, d0, d1, outPoint, outT);
    }

    // HitMeasured for a segment whose ends lie strictly on opposite sides.
    bool HitMeasuredAcross(const double start[3], const double end[3], double d0, double d1, double outPoint[3],
                           double* outT) const {
        Vec3d point;
        double t = 0;
        const bool hit = CrossMeasured(ToVec3d(start), ToVec3d(end), d0, d1, &point, &t);
        if (outT) *outT = t;
        if (hit && outPoint) {
            outPoint[0] = point.x;
            outPoint[1] = point.y;
            outPoint[2] = point.z;
        }
        return hit;
    }

private:
    // crossing::CrossPrepared after its two plane distances, step for step.
    bool CrossMeasured(const Vec3d& p0, const Vec3d& p1, double d0, double d1, Vec3d* outPoint, double* outT) const {
        // Strictly opposite sides: an end point in the plane does not cross it.
        if (!(-d0 * d1 > 0)) return false;
        const Vec3d d = crossing::Sub(p1, p0);
        const double den0 = crossing::DotOf(n, d);
        if (std::fabs(den0) < 1e-8) return false;
        const double t = -d0 / den0;
        *outT = t;
        if (t < 0 || t > 1) return false;
        const Vec3d p{p0.x + t * d.x, p0.y + t * d.y, p0.z + t * d.z};
        *outPoint = p;
        const Vec3d w = crossing::Sub(p, a);
        const double wu = crossing::DotOf(w, e1), wv = crossing::DotOf(w, e2);
        const double den = uv * uv - uu * vv;
        if (den == 0) return false;
        const double s = (uv * wv - vv * wu) / den;
        if (s < 0 || s > 1) return false;
        const double r = (uv * wu - uu * wv) / den;
        if (r < 0 || s + r > 1) return false;
        return true;
    }
};

// Whether the shortcuts of the collision walks are taken: candidates prepared
// once per test, and end points shared by several segments measured once.
// Off, every segment test prepares and measures on its own, as the general
// crossing test does: the tests compare the two ways on whole scenes.
inline bool s_bMeasureOnce = true;

// Does the segment pierce the triangle (border included)? As PreparedTriangle::Hit.
inline bool SegmentHit(const double start[3], const double end[3], const double a[3], const double b[3],
                       const double c[3], double outPoint[3], double* outT) {
    return PreparedTriangle(a, b, c).Hit(start, end, outPoint, outT);
}

// An axis-aligned box in doubles. Overlap tests are closed: touching counts.
struct Box {
    double min[3], max[3];

    static Box Around(const double p[3], double reach) {
        return {{p[0] - reach, p[1] - reach, p[2] - reach}, {p[0] + reach, p[1] + reach, p[2] + reach}};
    }
    static Box Of(const double a[3], const double b[3]) {
        Box box{{a[0], a[1], a[2]}, {a[0], a[1], a[2]}};
        box.Grow(b);
        return box;
    }
    static Box Of(const double a[3], const double b[3], const double c[3]) {
        Box box = Of(a, b);
        box.Grow(c);
        return box;
    }
    void Grow(const double p[3]) {
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], p[i]);
            max[i] = std::max(max[i], p[i]);
        }
    }
    bool Overlaps(const double otherMin[3], const double otherMax[3]) const {
        for (int i = 0; i < 3; ++i)
            if (max[i] < otherMin[i] || otherMax[i] < min[i]) return false;
        return true;
    }
    bool Overlaps(const Box& o) const { return Overlaps(o.min, o.max); }
    // Overlaps(o), told without a branch: the same six comparisons, all made.
    bool Meets(const Box& o) const {
        return !(max[0] < o.min[0]) & !(o.max[0] < min[0]) & !(max[1] < o.min[1]) & !(o.max[1] < min[1]) &
               !(max[2] < o.min[2]) & !(o.max[2] < min[2]);
    }
    bool Overlaps(const ERigidBodyTriangle& t) const { return Overlaps(t.boxMin, t.boxMax); }
};

// The three edges of a candidate, start and end, in the order c0-c1, c1-c2, c2-c0.
inline const double* EdgeStart(const ERigidBodyTriangle& t, int edge) {
    return edge == 0 ? t.c0 : edge == 1 ? t.c1 : t.c2;
}
inline const double* EdgeEnd(const ERigidBodyTriangle& t, int edge) {
    return edge == 0 ? t.c1 : edge == 1 ? t.c2 : t.c0;
}

// (a - c) x (b - c) made a unit vector (zero stays zero): the normal of a body
// face with corners a, b, c.
inline void FaceNormal(double out[3], const double a[3], const double b[3], const double c[3]) {
    double u[3], v[3];
    rb::Sub(u, a, c);
    rb::Sub(v, b, c);
    rb::Cross(out, u, v);
    rb::Normalize(out, out);
}

// The candidates that can pass a box test within a reach: those whose box
// meets it, in list order. Every test of a walk or a search compares a box
// that lies inside its reach with a candidate's box first, so a candidate left
// out here could never have passed that test: the walks give the same
// crossings in the same order on the shorter list. Each near candidate comes
// prepared for the segment test (Tri(k) for index[k]).
struct NearCandidates {
    // Off, every candidate is walked as before the cull: the tests compare
    // the two ways on whole scenes.
    static inline bool s_bCull = true;

    uint32_t count = 0;
    uint16_t index[ERigidBodyPhysics::kMaxCandidates];
    // The near candidates' boxes side by side, for the box tests of the walks.
    Box boxes[ERigidBodyPhysics::kMaxCandidates];

    NearCandidates(const ERigidBodyPhysics& body, const Box& reach) : m_pBody(&body) {
        const uint32_t n = std::min(body.m_iNumTrojkaty, ERigidBodyPhysics::kMaxCandidates);
        for (uint32_t c = 0; c < n; ++c) {
            const ERigidBodyTriangle& t = body.m_pTrojkaty[c];
            if (s_bCull && !reach.Overlaps(t)) continue;
            boxes[count] = Box{{t.boxMin[0], t.boxMin[1], t.boxMin[2]}, {t.boxMax[0], t.boxMax[1], t.boxMax[2]}};
            index[count++] = uint16_t(c);
        }
        // One list at a time uses the shared room; a list made while another
        // lives prepares its triangles at each test. A candidate is prepared
        // in the room when a test first needs it.
        if (s_bMeasureOnce && !s_bRoomTaken) {
            s_bRoomTaken = true;
            m_pPrepared = s_Room;
            std::fill(s_RoomReady, s_RoomReady + count, false);
        }
    }
    ~NearCandidates() {
        if (m_pPrepared) s_bRoomTaken = false;
    }
    NearCandidates(const NearCandidates&) = delete;
    NearCandidates& operator=(const NearCandidates&) = delete;

    const ERigidBodyTriangle& Tri(uint32_t k) const { return m_pBody->m_pTrojkaty[index[k]]; }

    // The positions k in the list whose box meets `box`, in list order, into
    // out (room for count); returns how many. Told without a branch per
    // candidate, so a walk's box tests cost no mispredictions.
    uint32_t Meeting(const Box& box, uint16_t* out) const {
        uint32_t n = 0;
        for (uint32_t k = 0; k < count; ++k) {
            out[n] = uint16_t(k);
            n += box.Meets(boxes[k]) ? 1u : 0u;
        }
        return n;
    }
    // As Meeting, over the positions `from` (in order) instead of the whole list.
    uint32_t Meeting(const Box& box, const uint16_t* from, uint32_t fromCount, uint16_t* out) const {
        uint32_t n = 0;
        for (uint32_t m = 0; m < fromCount; ++m) {
            out[n] = from[m];
            n += box.Meets(boxes[from[m]]) ? 1u : 0u;
        }
        return n;
    }

    // The k-th near candidate prepared; `made` holds it when the list has no room.
    const PreparedTriangle& Prepared(uint32_t k, PreparedTriangle& made) const {
        if (m_pPrepared) return InRoom(k);
        const ERigidBodyTriangle& t = Tri(k);
        made = PreparedTriangle(t.c0, t.c1, t.c2);
        return made;
    }

    // Does the segment pierce the k-th near candidate? As SegmentHit on its corners.
    bool Hit(uint32_t k, const double start[3], const double end[3], double outPoint[3], double* outT) const {
        if (m_pPrepared) return InRoom(k).Hit(start, end, outPoint, outT);
        const ERigidBodyTriangle& t = Tri(k);
        return PreparedTriangle(t.c0, t.c1, t.c2).Hit(start, end, outPoint, outT);
    }

private:
    // The k-th candidate prepared in the room, prepared now if not yet.
    const PreparedTriangle& InRoom(uint32_t k) const {
        if (!s_RoomReady[k]) {
            const ERigidBodyTriangle& t = Tri(k);
            m_pPrepared[k] = PreparedTriangle(t.c0, t.c1, t.c2);
            s_RoomReady[k] = true;
        }
        return m_pPrepared[k];
    }

    static inline bool s_bRoomTaken = false;
    static inline PreparedTriangle s_Room[ERigidBodyPhysics::kMaxCandidates];
    static inline bool s_RoomReady[ERigidBodyPhysics::kMaxCandidates];

    const ERigidBodyPhysics* m_pBody;
    PreparedTriangle* m_pPrepared = nullptr;
};

// The box of the body's particles at their current world positions (a point
// box at the origin for a body without particles).
inline Box ParticleBox(const ERigidBodyPhysics& body) {
    if (body.m_iNumParticles == 0 || !body.m_pParticles) return Box{{0, 0, 0}, {0, 0, 0}};
    Box box = Box::Of(body.m_pParticles[0].world, body.m_pParticles[0].world);
    for (uint32_t i = 1; i < body.m_iNumParticles; ++i) box.Grow(body.m_pParticles[i].world);
    return box;
}

inline Box Grown(Box box, double by) {
    for (int i = 0; i < 3; ++i) {
        box.min[i] -= by;
        box.max[i] += by;
    }
    return box;
}

// A walk's visit; one that takes the index of the body edge or face that
// crossed is given it too.
template <class Visit>
bool VisitEdge(Visit& visit, const ERigidBodyTriangle& t, const double* point, uint32_t edge) {
    if constexpr (std::is_invocable_v<Visit&, const ERigidBodyTriangle&, const double*, uint32_t>)
        return visit(t, point, edge);
    else
        return visit(t, point);
}
template <class Visit>
bool VisitFace(Visit& visit, const ERigidBodyTriangle& t, const double* normal, const double* point, uint32_t face) {
    if constexpr (std::is_invocable_v<Visit&, const ERigidBodyTriangle&, const double*, const double*, uint32_t>)
        return visit(t, normal, point, face);
    else
        return visit(t, normal, point);
}

// The two interpenetration walks at the particles' current world positions,
// over the candidates of a near list whose reach holds the particle box.
// Each calls visit for every crossing in enumeration order, with the crossing
// point; a visit that returns true ends the walk, and the walk says whether
// one did. Every segment test follows a closed box test.
//
// Body edges (faces give 0-1, 1-2, 2-0 in order) piercing a candidate:
// visit(candidate, point).
template <class Visit>
bool VisitEdgeCrossings(const ERigidBodyPhysics& body, const NearCandidates& near, const char* caller,
                        Visit&& visit) {
    if (body.m_iNumParticles == 0) return false;
    uint16_t meeting[ERigidBodyPhysics::kMaxCandidates];
    for (uint32_t e = 0; e < body.GetNumEdges(); ++e) {
        uint32_t i, j;
        body.GetEdgeParticles(e, &i, &j, caller);
        const double* a = body.m_pParticles[i].world;
        const double* b = body.m_pParticles[j].world;
        const Box box = Box::Of(a, b);
        const uint32_t meetingCount = near.Meeting(box, meeting);
        for (uint32_t m = 0; m < meetingCount; ++m) {
            const uint32_t k = meeting[m];
            const ERigidBodyTriangle& t = near.Tri(k);
            double point[3];
            if (near.Hit(k, a, b, point, nullptr) && VisitEdge(visit, t, point, e)) return true;
        }
    }
    return false;
}

// Candidate edges (c0-c1, c1-c2, c2-c0) piercing a body face:
// visit(candidate, the face's unit normal, point).
template <class Visit>
bool VisitFaceCrossings(const ERigidBodyPhysics& body, const NearCandidates& near, const char* caller,
                        Visit&& visit) {
    if (body.m_iNumParticles == 0) return false;
    uint16_t meeting[ERigidBodyPhysics::kMaxCandidates];
    for (uint32_t f = 0; f < body.m_iNumFaces; ++f) {
        uint32_t k[3];
        for (int n = 0; n < 3; ++n) body.GetEdgeParticles(f * 3 + n, &k[n], nullptr, caller);
        const double* p0 = body.m_pParticles[k[0]].world;
        const double* p1 = body.m_pParticles[k[1]].world;
        const double* p2 = body.m_pParticles[k[2]].world;
        double normal[3];
        FaceNormal(normal, p0, p1, p2);
        const Box box = Box::Of(p0, p1, p2);
        const PreparedTriangle face(p0, p1, p2);
        const uint32_t meetingCount = near.Meeting(box, meeting);
        for (uint32_t at = 0; at < meetingCount; ++at) {
            const ERigidBodyTriangle& t = near.Tri(meeting[at]);
            if (s_bMeasureOnce) {
                // Each corner ends two of the edges: measured once.
                const double side[3] = {face.Side(t.c0), face.Side(t.c1), face.Side(t.c2)};
                for (int edge = 0; edge < 3; ++edge) {
                    double point[3];
                    if (face.HitMeasured(EdgeStart(t, edge), EdgeEnd(t, edge), side[edge], side[(edge + 1) % 3], point,
                                         nullptr) &&
                        VisitFace(visit, t, normal, point, f))
                        return true;
                }
                continue;
            }
            for (int edge = 0; edge < 3; ++edge) {
                double point[3];
                if (face.Hit(EdgeStart(t, edge), EdgeEnd(t, edge), point, nullptr) &&
                    VisitFace(visit, t, normal, point, f))
                    return true;
            }
        }
    }
    return false;
}


}   // namespace rbgeo
