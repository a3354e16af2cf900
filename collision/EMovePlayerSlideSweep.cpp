// The swept-box test (start box, end box and the six parallelepipeds swept by
// the box's faces against the buffered triangles), the sweep that finds how far
// a box gets along a move, and the slide that deflects the rest of the move along
// what it ran into.
#include "base/Geometry.h"
#include "collision/EMovePlayerSlide.h"
#include "collision/EMovePlayerSlideInternal.h"

using slide::BoxesOverlap;
using slide::TriangleTouchesBox;

namespace {

// The six face sweeps: the face's corners (BoxCorners numbering) and the axis
// its two ends are perpendicular to, in the order they are tested.
struct FaceSweepDef {
    int corners[4];
    int axis;
};
constexpr FaceSweepDef kFaceSweeps[6] = {
    {{0, 4, 7, 3}, 0},  // minimum x
    {{1, 5, 6, 2}, 0},  // maximum x
    {{3, 2, 6, 7}, 1},  // maximum y
    {{0, 1, 5, 4}, 1},  // minimum y
    {{0, 1, 2, 3}, 2},  // minimum z
    {{4, 5, 6, 7}, 2},  // maximum z
};

// The parallelepiped's edges and the twelve triangles its six faces split into.
constexpr int kSweepEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int kSweepTriangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {0, 7, 4}, {0, 3, 7},
                                        {1, 5, 6}, {1, 2, 6}, {0, 1, 5}, {0, 5, 4}, {3, 2, 6}, {3, 6, 7}};

// The six plane values of a point against a face sweep; above 0 is outside.
// The side planes of a z sweep take their cross products the other way round,
// so that every side normal points out of the parallelepiped.
void PlaneValues(const Vec3& v, const Vec3 c[8], int axis, float out[6]) {
    const bool z = axis == 2;
    auto side = [&](const Vec3& origin, const Vec3& p, const Vec3& q) {
        const Vec3 n = z ? Cross(q - origin, p - origin) : Cross(p - origin, q - origin);
        return Dot(n, v - origin);
    };
    out[0] = side(c[0], c[3], c[7]);
    out[1] = side(c[1], c[6], c[2]);
    out[2] = c[0][axis] <= v[axis] ? -1.0f : 1.0f;
    out[3] = v[axis] <= c[4][axis] ? -1.0f : 1.0f;
    out[4] = side(c[3], c[2], c[7]);
    out[5] = side(c[0], c[4], c[1]);
}

bool TriangleInFaceSweep(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3 corners[8], int axis) {
    float values[3][6];
    const Vec3* vertices[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
        PlaneValues(*vertices[k], corners, axis, values[k]);
        bool inside = true;
        for (float value : values[k]) inside = inside && !(value > 0);
        if (inside) return true;
    }
    for (int plane = 0; plane < 6; ++plane)
        if (values[0][plane] > 0 && values[1][plane] > 0 && values[2][plane] > 0) return false;
    for (const auto& e : kSweepEdges)
        if (SegmentCrossesTriangle(corners[e[0]], corners[e[1]], a, b, c)) return true;
    const Vec3* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (const auto& edge : edges)
        for (const auto& t : kSweepTriangles)
            if (SegmentCrossesTriangle(*edge[0], *edge[1], corners[t[0]], corners[t[1]], corners[t[2]])) return true;
    return false;
}

struct FaceSweep {
    Vec3 corners[8];
    Vec3 min, max;
    int axis;
};

}  // namespace

bool EMovePlayerSlide::TriangleInFaceSweepX(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3 corners[8]) {
    return TriangleInFaceSweep(*a, *b, *c, corners, 0);
}
bool EMovePlayerSlide::TriangleInFaceSweepY(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3 corners[8]) {
    return TriangleInFaceSweep(*a, *b, *c, corners, 1);
}
bool EMovePlayerSlide::TriangleInFaceSweepZ(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3 corners[8]) {
    return TriangleInFaceSweep(*a, *b, *c, corners, 2);
}

bool EMovePlayerSlide::SweptBoxHitsTriangles(const Vec3* start, const Vec3* end, const Vec3* boxMin,
                                             const Vec3* boxMax) {
    if (!start || !end || !boxMin || !boxMax) return false;
    const Vec3 startMin = *start + *boxMin, startMax = *start + *boxMax;
    const Vec3 endMin = *end + *boxMin, endMax = *end + *boxMax;
    Vec3 startCorners[8], endCorners[8];
    BoxCorners(startMin, startMax, startCorners);
    BoxCorners(endMin, endMax, endCorners);

    FaceSweep sweeps[6];
    for (int s = 0; s < 6; ++s) {
        const FaceSweepDef& def = kFaceSweeps[s];
        FaceSweep& sweep = sweeps[s];
        sweep.axis = def.axis;
        // The end whose face lies lower along the axis comes first.
        const bool startFirst = startCorners[def.corners[0]][def.axis] <= endCorners[def.corners[0]][def.axis];
        const Vec3* lower = startFirst ? startCorners : endCorners;
        const Vec3* upper = startFirst ? endCorners : startCorners;
        for (int k = 0; k < 4; ++k) {
            sweep.corners[k] = lower[def.corners[k]];
            sweep.corners[k + 4] = upper[def.corners[k]];
        }
        sweep.min = sweep.max = sweep.corners[0];
        for (const Vec3& p : sweep.corners) {
            sweep.min = Minimize(sweep.min, p);
            sweep.max = Maximize(sweep.max, p);
        }
    }

    for (uint32_t i = 0; i < m_iNumTriangles; ++i) {
        const CollisionTriangle& t = m_pTriangles[i];
        m_hTouched = t.hObject;
        if (TriangleTouchesBox(t, startMin, startMax)) return true;
        if (TriangleTouchesBox(t, endMin, endMax)) return true;
        for (const FaceSweep& sweep : sweeps)
            if (BoxesOverlap(t.vAABBmin, t.vAABBmax, sweep.min, sweep.max) &&
                TriangleInFaceSweep(t.vA, t.vB, t.vC, sweep.corners, sweep.axis))
                return true;
    }
    return false;
}

// ---- sweep and slide -------------------------------------------------------------

void ClipMoveAgainstPlane(const Vec3* move, const Vec3* normal, Vec3* out, float overbounce) {
    if (!move || !normal || !out) return;
    const float b = Dot(*move, *normal) * overbounce;
    Vec3 clipped = *move - *normal * b;
    for (int axis = 0; axis < 3; ++axis)
        if (clipped[axis] > -0.1f && clipped[axis] < 0.1f) clipped[axis] = 0;
    *out = clipped;
}

void EMovePlayerSlide::SweepBox(const Vec3* start, const Vec3* target, const Vec3* boxMin, const Vec3* boxMax,
                                bool wantNormal, SlideSweepResult* result) {
    if (!start || !target || !boxMin || !boxMax || !result) return;
    const Vec3 grow{1, 1, 1};
    const Vec3 needMin = Minimize(*start + *boxMin, *target + *boxMin) - grow;
    const Vec3 needMax = Maximize(*start + *boxMax, *target + *boxMax) + grow;
    EnsureRegion(&needMin, &needMax);

    SlideSweepResult& r = *result;
    r.stuck = false;
    if (!SweptBoxHitsTriangles(start, target, boxMin, boxMax)) {
        r.collided = false;
        r.end = *target;
        r.fraction = 1.0f;
        r.normal = Normalize(*start - *target);
        return;
    }

    r.collided = true;
    const Vec3 dir = Normalize(*target - *start);
    // Halving from the start: each test sweeps the whole way from the start to
    // the candidate, so a thin wall between two candidates is never skipped.
    Vec3 half = (*target - *start) * 0.5f;
    Vec3 cur = *start;
    float fraction = 0, share = 0.5f;
    bool advanced = false;
    for (int i = 0; i < 4; ++i) {
        const Vec3 candidate = cur + half;
        if (!SweptBoxHitsTriangles(start, &candidate, boxMin, boxMax)) {
            advanced = true;
            cur = candidate;
            fraction += share;
        }
        half *= 0.5f;
        share *= 0.5f;
    }
    if (!advanced && BoxTouchesTriangles(start, boxMin, boxMax)) {
        r.stuck = true;
        r.end = *start;
        r.fraction = 0;
        // No surface was run into; a zero normal reads as "not walkable" to
        // whoever looks at it.
        r.normal = Vec3{};
        return;
    }
    r.end = cur;
    r.fraction = fraction;
    if (!wantNormal) {
        r.normal = Vec3{0, 1, 0};
        return;
    }

    // Probes up to three units ahead of the stop point along a direction; the
    // first position where something touches gives the normal opposing it most.
    auto probe = [&](const Vec3& direction, Vec3* out) {
        for (int step = 1; step <= 3; ++step) {
            const Vec3 at = cur + direction * float(step);
            if (FindContactNormal(&at, boxMin, boxMax, &direction, out)) return true;
        }
        return false;
    };
    Vec3 forward{}, sideways{};
    const bool haveForward = probe(dir, &forward);
    bool haveSideways = false;
    if (dir.x != 0 && dir.z != 0) {
        const Vec3 h = Normalize(Vec3{dir.x, 0, dir.z});
        haveSideways = probe(h, &sideways);
        if (haveSideways) {
            sideways.y = 0;
            sideways = Normalize(sideways);
            if (sideways == Vec3{}) sideways = -dir;
        }
    }
    r.normal = haveSideways ? sideways : haveForward ? forward : -dir;
}

void EMovePlayerSlide::SlideBox(Vec3* pos, Vec3* move, const Vec3* boxMin, const Vec3* boxMax) {
    if (!pos || !move || !boxMin || !boxMax) return;
    Vec3 origin = *pos;
    Vec3 v = *move;
    const Vec3 first = *move;
    float time = 1;
    Vec3 planes[kBumpLimit];
    int numPlanes = 0;
    const int bumps = m_iBumpLimit < kBumpLimit ? m_iBumpLimit : kBumpLimit;

    for (int bump = 0; bump < bumps; ++bump) {
        SlideSweepResult r;
        const Vec3 to = origin + v * time;
        SweepBox(&origin, &to, boxMin, boxMax, true, &r);
        if (r.stuck) {
            v = Vec3{};
            break;
        }
        if (r.fraction > 0) {
            origin = r.end;
            numPlanes = 0;
        }
        if (!r.collided) break;
        time *= 1 - r.fraction;

        Vec3 n = r.normal;
        if (n.y < kWalkable) n.y = 0;   // steep surfaces count as walls
        planes[numPlanes++] = n;

        bool accepted = false;
        for (int i = 0; i < numPlanes && !accepted; ++i) {
            ClipMoveAgainstPlane(&v, &planes[i], &v, 1.01f);
            accepted = true;
            for (int j = 0; j < numPlanes; ++j)
                if (j != i && Dot(v, planes[j]) < 0) accepted = false;
        }
        if (!accepted) {
            if (numPlanes != 2) {
                v = Vec3{};
                break;
            }
            const Vec3 crease = Cross(planes[0], planes[1]);
            v = crease * Dot(crease, v);
        }
        if (Dot(v, first) <= 0) {
            v.x = 0;
            v.z = 0;
            break;
        }
    }
    *pos = origin;
    *move = v;
}
