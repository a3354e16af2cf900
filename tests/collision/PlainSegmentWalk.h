// The segment query's mesh search written as the plain walk that the trees
// replaced: every entry of the searched table in order through the bounds tests
// and the filter, candidates nearest box first, and in each mesh every subset
// box in order. The query must give its answers exactly, to the bit.
#pragma once
#include "base/Geometry.h"
#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "multi/CMulti.h"
#include "platform/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace coltest {

struct PlainMeshAnswer {
    bool hit = false;
    HOBJECT object = nullptr;
    uint32_t face = 0;
    float distance = 0;
    Vec3 point, normal;   // world space; the normal unit
};

// Where a segment enters a mesh's turned box, as the query has always found it:
// the six face planes, then the box's twelve triangles in order through
// SegmentTriangleHit until two crossings lie apart.
inline bool PlainEntersObjectBox(const Vec3& start, const Vec3& end, const Vec3 c[8], float* entry) {
    static constexpr int kTriangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {0, 7, 4}, {0, 3, 7},
                                              {1, 5, 6}, {1, 2, 6}, {0, 1, 5}, {0, 5, 4}, {3, 2, 6}, {3, 6, 7}};
    const Vec3 e = c[0] - c[4], f = c[0] - c[1], g = c[0] - c[3];
    const Vec3 dirs[6] = {e, -e, f, -f, g, -g};
    const Vec3* points[6] = {&c[0], &c[4], &c[0], &c[1], &c[0], &c[3]};
    bool startOut = false, endOut = false;
    for (int i = 0; i < 6; ++i) {
        const bool s = Dot(dirs[i], start - *points[i]) > 0;
        const bool t = Dot(dirs[i], end - *points[i]) > 0;
        if (s && t) return false;
        startOut |= s;
        endOut |= t;
    }
    if (!startOut && !endOut) {
        *entry = 0;
        return true;
    }
    float found[12];
    int n = 0;
    for (const auto& tri : kTriangles) {
        Vec3 point;
        float t = 0;
        if (!SegmentTriangleHit(start, end, c[tri[0]], c[tri[1]], c[tri[2]], &point, &t)) continue;
        found[n++] = t;
        if (n == 2 && std::fabs(found[0] - found[1]) > 0.001f) {
            *entry = std::fmin(found[0], found[1]);
            return true;
        }
    }
    if (n == 0) return false;
    float smallest = found[0];
    for (int i = 1; i < n; ++i) smallest = std::fmin(smallest, found[i]);
    *entry = (startOut && !endOut) || (startOut && endOut && n >= 3) ? smallest : 0;
    return true;
}

inline PlainMeshAnswer PlainMeshWalk(const IntersectQuery& q) {
    PlainMeshAnswer best;
    const Vec3 start = *q.m_pStart, end = *q.m_pEnd;
    for (float v : {start.x, start.y, start.z, end.x, end.y, end.z})
        if (!std::isfinite(v)) return best;
    const Vec3 dir = end - start;
    const float length = Length(dir), lengthSq = LengthSq(dir);
    const Vec3 segMin = Minimize(start, end), segMax = Maximize(start, end);
    const EIntersectSegment& s = IntersectSegment;
    const IntersectTableEntry* table = q.m_bCanSeeThru ? s.m_CanSeeThruObjects : s.m_IntersectObjects;
    const unsigned count = q.m_bCanSeeThru ? s.m_Max_CanSeeThru : s.m_Max_Intersect;

    struct Candidate {
        float entry;
        HOBJECT h;
        bool tested;
    };
    std::vector<Candidate> candidates;
    for (unsigned i = 0; i < count; ++i) {
        const IntersectTableEntry& e = table[i];
        if (!e.m_bUsed) continue;
        Vec3 nearest = start;
        if (lengthSq != 0) {
            const float t = Dot(e.m_vCenter - start, dir) / lengthSq;
            nearest = t <= 0 ? start : t >= 1 ? end : start + dir * t;
        }
        if (LengthSq(e.m_vCenter - nearest) > e.m_fRadiusSq) continue;
        if (!BoxesOverlap(e.m_vMin, e.m_vMax, segMin, segMax)) continue;
        if (!SegmentIntersectsBox(start, end, e.m_vMin, e.m_vMax)) continue;
        const HOBJECT h = e.m_hObject;
        if (Multi.IsSinglePlayer() && h->m_bOccluded && !q.m_bTestHidden) continue;
        if (q.m_pFilter && q.m_pFilter != DefaultIntersectFilter && !q.m_pFilter(h, q.m_hUser)) continue;
        const EMesh* mesh = CollisionMeshOf(h);
        float entry = 0;
        if (!mesh || !PlainEntersObjectBox(start, end, mesh->m_vWorldCorners, &entry)) continue;
        candidates.push_back({entry, h, false});
    }

    Vec3 towards;
    for (size_t round = 0; round < candidates.size(); ++round) {
        Candidate* next = nullptr;
        for (Candidate& c : candidates)
            if (!c.tested && (!next || c.entry < next->entry)) next = &c;
        if (best.hit && length > 0 && best.distance / length < next->entry) break;
        next->tested = true;
        const MeshCollisionRecord* r = CollisionMgr.GetRecord(next->h);
        const EMesh* mesh = CollisionMeshOf(next->h);
        if (!r || !mesh || !r->m_bInvertible) continue;
        const FaceCrossing c = CollisionFaceTree::WalkSubsets(*r, TransformPoint(start, r->m_mInvWorld),
                                                              TransformPoint(end, r->m_mInvWorld));
        if (!c.hit) continue;
        const float distance = c.t * length;
        if (best.hit && distance > best.distance) continue;
        best = {true, next->h, c.face, distance, TransformPoint(c.point, mesh->m_mWorld), {}};
        towards = TransformPoint(c.point + c.normal, mesh->m_mWorld) - best.point;
    }
    const float n = Length(towards);
    best.normal = n == 0 ? Vec3{0, 1, 0} : towards / n;
    return best;
}

// The texture id of the subset holding a mesh's face: the last range that holds it.
inline uint32_t TextureOfFace(HOBJECT h, uint32_t face) {
    const EMesh* mesh = CollisionMeshOf(h);
    uint32_t texture = 0;
    if (mesh && mesh->m_pMesh)
        for (const plat::AttributeRange& range : mesh->m_pMesh->m_AttribTable)
            if (face >= range.FaceStart && face - range.FaceStart < range.FaceCount && range.AttribId < uint32_t(EMesh::kMaxSubsets))
                texture = uint32_t(mesh->m_TextureIDs[range.AttribId]);
    return texture;
}

// The query's answer against the plain walk's: a mesh answer is the walk's to
// the bit; a skinned mesh answers only when it lies nearer than the walk's hit;
// no answer means the walk found nothing either.
inline testing::AssertionResult SameAsPlainWalk(const IntersectQuery& q, const IntersectResult& r) {
    const PlainMeshAnswer w = PlainMeshWalk(q);
    auto failure = [&](const char* what) {
        return testing::AssertionFailure()
               << what << " for (" << q.m_pStart->x << ", " << q.m_pStart->y << ", " << q.m_pStart->z << ") to ("
               << q.m_pEnd->x << ", " << q.m_pEnd->y << ", " << q.m_pEnd->z << "): query " << int(r.m_bHit)
               << " object " << r.m_hObject << " face " << r.m_iFace << " at " << r.m_fDistance << ", walk "
               << w.hit << " object " << w.object << " face " << w.face << " at " << w.distance;
    };
    if (!r.m_bHit) return w.hit ? failure("missed") : testing::AssertionSuccess();
    if (r.m_bSkinMesh) return w.hit && !(r.m_fDistance < w.distance) ? failure("skinned behind") : testing::AssertionSuccess();
    if (!w.hit) return failure("hit nothing the walk hits");
    if (r.m_hObject != w.object || r.m_iFace != w.face || r.m_fDistance != w.distance) return failure("another hit");
    if (!(r.m_vPoint == w.point) || !(r.m_vNormal == w.normal)) return failure("another point or normal");
    if (r.m_iTexture != TextureOfFace(w.object, w.face)) return failure("another texture");
    return testing::AssertionSuccess();
}

}  // namespace coltest
