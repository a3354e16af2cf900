// The segment query: a broad phase over the mesh table's entries along the
// segment, found through the table's tree (bounding sphere, boxes, hidden
// objects, the caller's filter, the oriented box with its entry point), the
// meshes tested nearest box first in their own space against their collision
// triangles through each mesh's face tree, the skinned meshes against their
// skeleton's hit spheres, and the merge of the two into one result.
#include "base/Console.h"
#include "base/Geometry.h"
#include "base/TextUtils.h"
#include "collision/CollisionCommon.h"
#include "collision/CrossingLanes.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "collision/SegmentSlabs.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/GameView.h"
#include "platform/CheckedNumbers.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The oriented box's twelve triangles in the order they are tested.
constexpr int kObjectBoxTriangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {0, 7, 4}, {0, 3, 7},
                                            {1, 5, 6}, {1, 2, 6}, {0, 1, 5}, {0, 5, 4}, {3, 2, 6}, {3, 6, 7}};

// SegmentTriangleHit's test on the box's twelve corner triangles, four side by
// side (CrossingLanes.h): the normal from the edges, refused when each of its
// components is within 0.0001 of zero, then the crossing. Bit k is set when
// triangle k crosses the segment, its parameter in t[k].
unsigned BoxTrianglesCrossed(const Vec3& p0, const Vec3& p1, const Vec3 c[8], float t[12]) {
    constexpr float kDegenerate = 0.0001f;
    unsigned crossed = 0;
    for (int first = 0; first < 12; first += 4) {
        // Built whole rather than lane by lane: a vector read back from four
        // separate stores waits for them.
        lanes::Vec corner[3];
        for (int k = 0; k < 3; ++k) {
            const Vec3& v0 = c[kObjectBoxTriangles[first][k]];
            const Vec3& v1 = c[kObjectBoxTriangles[first + 1][k]];
            const Vec3& v2 = c[kObjectBoxTriangles[first + 2][k]];
            const Vec3& v3 = c[kObjectBoxTriangles[first + 3][k]];
            corner[k] = {lanes::Floats{v0.x, v1.x, v2.x, v3.x}, lanes::Floats{v0.y, v1.y, v2.y, v3.y},
                         lanes::Floats{v0.z, v1.z, v2.z, v3.z}};
        }
        const lanes::Vec& a = corner[0];
        const lanes::Vec e1 = lanes::Sub(corner[1], a), e2 = lanes::Sub(corner[2], a);
        const lanes::Vec n = lanes::Cross(e1, e2);
        const lanes::Mask degenerate = lanes::Within(n.x, kDegenerate) & lanes::Within(n.y, kDegenerate) &
                                       lanes::Within(n.z, kDegenerate);
        const lanes::Crossings found = lanes::Cross(p0, p1, a, e1, e2, n);
        const lanes::Mask taken = found.crossed & ~degenerate;
        // Without a branch per lane: whether a box triangle is crossed is as
        // good as random.
        for (int lane = 0; lane < 4; ++lane) {
            t[first + lane] = found.t[lane];
            crossed |= (uint32_t(taken[lane]) & 1u) << (first + lane);
        }
    }
    return crossed;
}

bool Filtered(const IntersectQuery& q, HOBJECT h) {
    return q.m_pFilter && q.m_pFilter != DefaultIntersectFilter && !q.m_pFilter(h, q.m_hUser);
}

Vec3 BackAlongSegment(const Vec3& dir) {
    const float length = Length(dir);
    return -dir / (length == 0 ? 1.0f : length);
}

Vec3 NodePosition(const strSkinMeshNode& node) { return node.mCombined.Row3(3); }

// A far skinned mesh hit on its bounding sphere's centre.
void SetCoarseHit(SkinMeshHit* hit, HOBJECT h, const Vec3& centre, float distance, const Vec3& dir) {
    hit->m_bHit = 1;
    hit->m_hObject = h;
    hit->m_vPoint = centre;
    hit->m_vNormal = BackAlongSegment(dir);
    hit->m_fDistance = distance;
    CopyText(hit->m_szNode, sizeof hit->m_szNode, "Bip01");
    CopyText(hit->m_szZone, sizeof hit->m_szZone, "tulow");
}

// The result takes the skinned-mesh pass's hit.
bool TakeSkinHitAsResult(IntersectResult* result) {
    const SkinMeshHit& skin = result->m_SkinHit;
    result->m_bHit = 1;
    result->m_bSkinMesh = 1;
    result->m_hObject = skin.m_hObject;
    result->m_vPoint = skin.m_vPoint;
    result->m_vNormal = skin.m_vNormal;
    result->m_fDistance = skin.m_fDistance;
    CopyText(result->m_szNode, sizeof result->m_szNode, skin.m_szNode);
    result->m_iTexture = 0;
    result->m_iZone = ZoneCodeOfName(skin.m_szZone);
    return true;
}

// The query's segment for the broad phase's bounds tests.
struct SegmentBounds {
    Vec3 start, end, dir;
    Vec3 min, max;     // the segment's own box
    float lengthSq;

    // The bounds copied into the table entry: the bounding sphere around the
    // point of the segment nearest its centre, then the box.
    bool Met(const IntersectTableEntry& e) const {
        if (!e.m_bUsed) return false;
        Vec3 nearest = start;
        if (lengthSq != 0) {
            const float t = Dot(e.m_vCenter - start, dir) / lengthSq;
            nearest = t <= 0 ? start : t >= 1 ? end : start + dir * t;
        }
        if (LengthSq(e.m_vCenter - nearest) > e.m_fRadiusSq) return false;
        if (!BoxesOverlap(e.m_vMin, e.m_vMax, min, max)) return false;
        return SegmentIntersectsBox(start, end, e.m_vMin, e.m_vMax);
    }
};

// Keeps, in order, the gathered entries whose bounds the segment meets, and
// asks for each kept entry's object while the ones after it are tested.
unsigned KeepBoundsMet(const IntersectTableEntry* table, uint16_t* gathered, unsigned count,
                       const SegmentBounds& bounds) {
    unsigned passed = 0;
    for (unsigned k = 0; k < count; ++k) {
        const IntersectTableEntry& e = table[gathered[k]];
        if (!bounds.Met(e)) continue;
        gathered[passed++] = gathered[k];
        __builtin_prefetch(&e.m_hObject->m_bOccluded);
        __builtin_prefetch(&e.m_hObject->pObject);
    }
    return passed;
}

// A mesh object's turned box, asked for before it is read.
void PrefetchObjectBox(const ObjectSlot* object) {
    if (object->m_nType == OT_MESH && object->pObject) {
        const char* corners = reinterpret_cast<const char*>(static_cast<const EMesh*>(object->pObject)->m_vWorldCorners);
        __builtin_prefetch(corners);
        __builtin_prefetch(corners + sizeof(Vec3) * 8 - 1);
    }
}

// Each candidate's record and the top of its face tree lie apart in memory:
// they are all asked for before the first is searched, so that the waits
// overlap. Nothing runs between here and the searches that could change them.
void PrefetchCandidateRecords(const IntersectCandidate* candidates, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        if (const MeshCollisionRecord* r = CollisionMgr.GetRecord(candidates[i].m_hObject)) {
            __builtin_prefetch(&r->m_mInvWorld);
            if (r->m_pFaceTree) r->m_pFaceTree->Prefetch();
        }
}

// The mesh hit's normal made unit length and its surface named by the
// texture of the face's subset. A surface that cannot be named answers false;
// the result still describes the hit.
bool NameMeshHitSurface(IntersectResult* result) {
    const float length = Length(result->m_vNormal);
    result->m_vNormal = length == 0 ? Vec3{0, 1, 0} : result->m_vNormal / length;
    const HOBJECT h = result->m_hObject;
    if (!h || h->m_nType != OT_MESH) {
        Console.Print("ERROR in EIntersectSegment: bylo trafienie i trafiony HOBJECT nie jest meshem a powinien!");
        return false;
    }
    const EMesh* mesh = CollisionMeshOf(h);
    if (!mesh) {
        Console.Print("ERROR: EIntersectSegment, bylo trafienie i trafiony EMesh to NULL");
        return false;
    }
    if (!mesh->m_pMesh || mesh->m_pMesh->m_AttribTable.empty()) {
        Console.Print(" *** Fizyka *** EMeshMgr::strmesh nie posiada tablicy subsetow!");
        return false;
    }
    result->m_iTexture = 0;
    for (const plat::AttributeRange& range : mesh->m_pMesh->m_AttribTable)
        if (range.FaceStart <= result->m_iFace && result->m_iFace - range.FaceStart < range.FaceCount)
            result->m_iTexture = range.AttribId < uint32_t(EMesh::kMaxSubsets) ? uint32_t(mesh->m_TextureIDs[range.AttribId]) : 0;
    return true;
}

}  // namespace

bool SegmentEntersObjectBox(const Vec3& start, const Vec3& end, const Vec3 c[8], float* entry) {
    // Six face planes from corner differences; a point is outside a plane when
    // its value is positive.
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
    float crossings[12];
    const unsigned crossed = BoxTrianglesCrossed(start, end, c, crossings);
    float found[12];
    int n = 0;
    for (int k = 0; k < 12; ++k) {
        if (!(crossed & (1u << k))) continue;
        found[n++] = crossings[k];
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

unsigned EIntersectSegment::GatherEntries(IntersectObjectTree& tree, unsigned count) {
    const SegmentSlabs segment(m_vStart, m_vEnd);
    if (!segment.InRange()) {
        // Too large for the tree's margins: every entry, as they stand.
        for (unsigned i = 0; i < count; ++i) m_Gathered[i] = uint16_t(i);
        return count;
    }
    tree.Tidy();
    unsigned n = tree.Gather(segment, m_Gathered);
    std::sort(m_Gathered, m_Gathered + n);
    // Entries freed above the count are not part of the table any more.
    while (n > 0 && m_Gathered[n - 1] >= count) --n;
    return n;
}

bool EIntersectSegment::IntersectMesh(HOBJECT h, IntersectResult* result) {
    const MeshCollisionRecord* r = CollisionMgr.GetRecord(h);
    const EMesh* mesh = CollisionMeshOf(h);
    if (!r || !mesh || !r->m_bInvertible) return false;
    // What a hit reads once the search is done lies apart from what the search
    // reads: the world matrix and the model's subset table, which names the
    // surface. They are asked for now, so that the search covers the wait.
    __builtin_prefetch(&mesh->m_mWorld);
    if (mesh->m_pMesh) __builtin_prefetch(&mesh->m_pMesh->m_AttribTable);
    const Vec3 start = TransformPoint(m_vStart, r->m_mInvWorld);
    const Vec3 end = TransformPoint(m_vEnd, r->m_mInvWorld);
    const float limit = result->m_bHit ? result->m_fDistance : std::numeric_limits<float>::infinity();
    const FaceCrossing hit = r->m_pFaceTree ? r->m_pFaceTree->Nearest(*r, start, end, m_fLength, limit)
                                            : CollisionFaceTree::WalkSubsets(*r, start, end);
    if (!hit.hit) return false;
    const float distance = hit.t * m_fLength;
    if (result->m_bHit && distance > result->m_fDistance) return false;
    if (mesh->m_pMesh && !mesh->m_pMesh->m_AttribTable.empty()) {
        __builtin_prefetch(mesh->m_pMesh->m_AttribTable.data());
        __builtin_prefetch(mesh->m_TextureIDs);
    }
    result->m_bHit = 1;
    result->m_vPoint = TransformPoint(hit.point, mesh->m_mWorld);
    result->m_vNormal = TransformPoint(hit.point + hit.normal, mesh->m_mWorld) - result->m_vPoint;
    result->m_fDistance = distance;
    result->m_hObject = h;
    result->m_iFace = hit.face;
    return true;
}

bool EIntersectSegment::TakeSkinHit(const Vec3& centre, float radius, SkinMeshHit* hit, HOBJECT h, const char* node,
                                    const char* zone) {
    float t = 0;
    if (!SegmentTouchesSphere(m_vStart, m_vEnd, centre, radius) ||
        !SegmentSphereIntersection(m_vStart, m_vEnd, centre, radius, &t))
        return false;
    const Vec3 point = m_vStart + m_vDir * t;
    const float distance = Length(point - m_vStart);
    if (hit->m_bHit && !(hit->m_fDistance > distance)) return false;
    hit->m_bHit = 1;
    hit->m_hObject = h;
    hit->m_vPoint = point;
    hit->m_fDistance = distance;
    hit->m_vNormal = BackAlongSegment(m_vDir);
    CopyText(hit->m_szNode, sizeof hit->m_szNode, node);
    CopyText(hit->m_szZone, sizeof hit->m_szZone, zone);
    return true;
}

bool EIntersectSegment::PassesSkinTests(const IntersectQuery& q, HOBJECT h, const Vec3& centre, float radius,
                                        const Vec3& min, const Vec3& max, uint32_t flags, uint32_t flags2) const {
    if (!BoxesOverlap(min, max, m_vSegMin, m_vSegMax)) return false;
    if (q.m_bCanSeeThru ? (flags2 & CAN_SEE_THRU) != 0 : (flags & NOINTERSECT) != 0) return false;
    if (!SegmentTouchesSphere(m_vStart, m_vEnd, centre, radius)) return false;
    if (!SegmentIntersectsBox(m_vStart, m_vEnd, min, max)) return false;
    return !Filtered(q, h);
}

void EIntersectSegment::IntersectSkinMeshes(const IntersectQuery& q, SkinMeshHit* hit) {
    hit->Clear();
    for (unsigned i = 0; i < m_Max_SkinMeshes; ++i) {
        const IntersectTableEntry& e = m_SkinMeshObjects[i];
        if (!e.m_bUsed ||
            !PassesSkinTests(q, e.m_hObject, e.m_vCenter, e.m_fRadius, e.m_vMin, e.m_vMax, e.m_dwFlags, e.m_dwFlags2))
            continue;
        if (q.m_bCoarseFar) {
            const float d = Length(e.m_vCenter - m_vStart);
            if (d > q.m_fCoarseDistance && (!hit->m_bHit || d < hit->m_fDistance)) {
                SetCoarseHit(hit, e.m_hObject, e.m_vCenter, d, m_vDir);
                continue;
            }
        }
        const ESkinMesh* skin = SkinMeshOf(e.m_hObject);
        if (!skin || !skin->m_pNodes) continue;
        for (uint32_t n = 0; n < skin->m_iNumNodes; ++n) {
            const strSkinMeshNode& node = skin->m_pNodes[n];
            if (!node.Physics.bHitSphere) continue;
            if (!node.Physics.bSkipOwnSphere)
                TakeSkinHit(NodePosition(node), node.Physics.fRadius, hit, e.m_hObject, node.szName,
                            node.Physics.szZone);
            // The limb between the node and its parent: a sphere halfway.
            const int32_t p = node.iParent;
            if (p < 0 || uint32_t(p) >= skin->m_iNumNodes || !skin->m_pNodes[p].Physics.bHitSphere) continue;
            const strSkinMeshNode& parent = skin->m_pNodes[p];
            TakeSkinHit((NodePosition(node) + NodePosition(parent)) * 0.5f,
                        (node.Physics.fRadius + parent.Physics.fRadius) * 0.5f, hit, e.m_hObject, node.szName,
                        node.Physics.szZone);
        }
    }
}

bool EIntersectSegment::BeginQuery(const IntersectQuery& q, IntersectResult* result) {
    result->Clear();
    if (!plat::Finite(*q.m_pStart) || !plat::Finite(*q.m_pEnd)) return false;
    m_bQueryRunning = true;
    m_vStart = *q.m_pStart;
    m_vEnd = *q.m_pEnd;
    m_vDir = m_vEnd - m_vStart;
    m_fLength = Length(m_vDir);
    result->m_vSegmentStart = m_vStart;
    result->m_vSegmentEnd = m_vEnd;
    m_vSegMin = Minimize(m_vStart, m_vEnd);
    m_vSegMax = Maximize(m_vStart, m_vEnd);
    return true;
}

bool EIntersectSegment::Intersect(const IntersectQuery* query, IntersectResult* result) {
    if (!query || !result || !query->m_pStart || !query->m_pEnd) return false;
    if (m_bQueryRunning) {
        // A filter that starts a query of its own would overwrite this one's
        // working state.
        Console.Print("ERROR: EIntersectSegment::Intersect() called from a query filter, refused");
        return false;
    }
    const IntersectQuery& q = *query;
    if (!BeginQuery(q, result)) return false;
    m_iNumCandidates = 0;
    const IntersectTableEntry* table = q.m_bCanSeeThru ? m_CanSeeThruObjects : m_IntersectObjects;
    const unsigned count = q.m_bCanSeeThru ? m_Max_CanSeeThru : m_Max_Intersect;
    const SegmentBounds bounds{m_vStart, m_vEnd, m_vDir, m_vSegMin, m_vSegMax, LengthSq(m_vDir)};
    const bool singlePlayer = GameView.IsSinglePlayer();

    // Broad phase over the entries along the segment, in table order, cheapest
    // tests first: the bounds copied into the table, then what the object
    // itself says (hidden, the caller's filter, its turned box).
    const unsigned gathered = GatherEntries(q.m_bCanSeeThru ? m_CanSeeThruTree : m_IntersectTree, count);
    // Without a filter nothing can change the table while the query runs, so
    // the bounds tests run over all the entries first and the objects that pass
    // are fetched while the ones before them are tested: the objects lie apart
    // in memory, and waiting on each in turn costs more than the tests. A filter
    // may move or remove objects, so with one each entry is tested as it comes.
    const bool filtered = q.m_pFilter && q.m_pFilter != DefaultIntersectFilter;
    const unsigned passed = filtered ? gathered : KeepBoundsMet(table, m_Gathered, gathered, bounds);
    for (unsigned k = 0; k < passed; ++k) {
        const IntersectTableEntry& e = table[m_Gathered[k]];
        if (filtered ? !bounds.Met(e) : !e.m_bUsed) continue;
        // The next object's turned box, read below once this one is done.
        if (!filtered && k + 1 < passed) PrefetchObjectBox(table[m_Gathered[k + 1]].m_hObject);
        const HOBJECT h = e.m_hObject;
        if (singlePlayer && h->m_bOccluded && !q.m_bTestHidden) continue;
        if (Filtered(q, h)) continue;
        const EMesh* mesh = CollisionMeshOf(h);
        float entry = 0;
        if (!mesh || !SegmentEntersObjectBox(m_vStart, m_vEnd, mesh->m_vWorldCorners, &entry)) continue;
        m_Candidates[m_iNumCandidates++] = {entry, h, 0};
    }
    PrefetchCandidateRecords(m_Candidates, m_iNumCandidates);

    // Nearest box first; stop once the best hit lies before every box left.
    for (unsigned round = 0; round < m_iNumCandidates; ++round) {
        IntersectCandidate* next = nullptr;
        for (unsigned i = 0; i < m_iNumCandidates; ++i)
            if (!m_Candidates[i].m_bTested && (!next || m_Candidates[i].m_fEntry < next->m_fEntry))
                next = &m_Candidates[i];
        if (result->m_bHit && m_fLength > 0 && result->m_fDistance / m_fLength < next->m_fEntry) break;
        next->m_bTested = 1;
        IntersectMesh(next->m_hObject, result);
    }

    IntersectSkinMeshes(q, &result->m_SkinHit);
    m_bQueryRunning = false;

    SkinMeshHit& skin = result->m_SkinHit;
    if (skin.m_bHit && (!result->m_bHit || skin.m_fDistance < result->m_fDistance)) return TakeSkinHitAsResult(result);
    skin.m_bHit = 0;
    if (!result->m_bHit) return false;
    return NameMeshHitSurface(result);
}

bool EIntersectSegment::IntersectSkinMeshesFirstHit(const IntersectQuery* query, IntersectResult* result) {
    if (!query || !result || !query->m_pStart || !query->m_pEnd || m_bQueryRunning) return false;
    const IntersectQuery& q = *query;
    if (!BeginQuery(q, result)) return false;
    SkinMeshHit& hit = result->m_SkinHit;
    for (int s = 0; s < kMaxObjects && !hit.m_bHit; ++s) {
        const HOBJECT h = Engine.GetObject(s);
        const ESkinMesh* skin = h->m_bUsed ? SkinMeshOf(h) : nullptr;
        if (!skin || !PassesSkinTests(q, h, skin->m_vPosition, skin->m_fRadius, skin->m_vMin, skin->m_vMax,
                                      h->m_nFlags, h->m_nFlags2))
            continue;
        const float d = Length(skin->m_vPosition - m_vStart);
        if (q.m_bCoarseFar && d > q.m_fCoarseDistance) {
            SetCoarseHit(&hit, h, skin->m_vPosition, d, m_vDir);
            break;
        }
        for (uint32_t n = 0; skin->m_pNodes && n < skin->m_iNumNodes && !hit.m_bHit; ++n) {
            const strSkinMeshNode& node = skin->m_pNodes[n];
            if (node.Physics.bHitSphere)
                TakeSkinHit(NodePosition(node), node.Physics.fRadius, &hit, h, node.szName, node.Physics.szZone);
        }
    }
    m_bQueryRunning = false;
    return hit.m_bHit && TakeSkinHitAsResult(result);
}

SegmentHit EIntersectSegment::FirstHit(const Vec3& from, const Vec3& to, const SegmentFilter& filter) {
    IntersectQuery query;
    static_cast<SegmentFilter&>(query) = filter;
    query.m_pStart = &from;
    query.m_pEnd = &to;
    IntersectResult result;
    SegmentHit hit;
    hit.m_bHit = Intersect(&query, &result);
    hit.m_vPoint = result.m_vPoint;
    hit.m_vNormal = result.m_vNormal;
    hit.m_hObject = result.m_hObject;
    hit.m_iTexture = result.m_iTexture;
    return hit;
}

SegmentHit EIntersectSegment::GroundBelow(const Vec3& point, float above, float below, const SegmentFilter& filter) {
    const Vec3 from{point.x, point.y + above, point.z};
    const Vec3 to{point.x, point.y - below, point.z};
    return FirstHit(from, to, filter);
}
