// The rag doll against the world: once per step call the collision triangles
// around the body are gathered into the rag doll's own buffer; after every
// relaxation pass each bone segment (a distance constraint, tested as a line of
// no thickness) that crosses one of them is pushed out along the triangles'
// normals and then eased back towards where it came from.
#include "skin/ECharacterRagDoll.h"

#include "base/Console.h"
#include "base/Geometry.h"
#include "collision/ECollisionMgr.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "engine/ObjectFlags.h"
#include "skin/ECharacterRagDollGeometry.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMaxSweeps = 30;
constexpr unsigned kBackOffHalvings = 8;

// Triangles that cannot hold a body: small ones (every edge below 15) let a
// segment slip between them anyway, and slivers (one edge below 3, the other two
// above 40) are seams that push bones sideways. Edges are measured as sums of
// absolute coordinate differences, which is cheap and good enough here.
constexpr float kSmallEdge = 15;
constexpr float kSliverShortEdge = 3;
constexpr float kSliverLongEdge = 40;

float ManhattanLength(const Vec3& p, const Vec3& q) {
    return std::fabs(p.x - q.x) + std::fabs(p.y - q.y) + std::fabs(p.z - q.z);
}

bool IsSmallOrSliver(const CollisionTriangle& t) {
    const float e1 = ManhattanLength(t.vA, t.vB);
    const float e2 = ManhattanLength(t.vB, t.vC);
    const float e3 = ManhattanLength(t.vC, t.vA);
    if (e1 < kSmallEdge && e2 < kSmallEdge && e3 < kSmallEdge) return true;
    if (e1 < kSliverShortEdge && e2 > kSliverLongEdge && e3 > kSliverLongEdge) return true;
    if (e2 < kSliverShortEdge && e1 > kSliverLongEdge && e3 > kSliverLongEdge) return true;
    return e3 < kSliverShortEdge && e1 > kSliverLongEdge && e2 > kSliverLongEdge;
}

// The segment's box and the triangle's box share no point.
bool BoxesApart(const Vec3& lo, const Vec3& hi, const CollisionTriangle& t) {
    return lo.x > t.vAABBmax.x || lo.y > t.vAABBmax.y || lo.z > t.vAABBmax.z || hi.x < t.vAABBmin.x ||
           hi.y < t.vAABBmin.y || hi.z < t.vAABBmin.z;
}

bool Crosses(const Vec3& a, const Vec3& b, const CollisionTriangle& t) {
    return SegmentCrossesTriangleWithNormal(a, b, t.vA, t.vB, t.vC, t.vNormal);
}

// Sweeps over the triangles until one sweep crosses none, at most 30 times.
// Every crossed triangle pushes the segment one unit along its normal, so the
// body only ever moves the way the surfaces face, and takes the tag. The box
// either follows the pushes or stays where the segment started.
bool PushOut(Vec3& a, Vec3& b, int tag, unsigned count, CollisionTriangle* triangles, bool boxFollows) {
    Vec3 lo = Minimize(a, b), hi = Maximize(a, b);
    bool crossed = false;
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        bool crossedNow = false;
        for (unsigned i = 0; i < count; ++i) {
            CollisionTriangle& t = triangles[i];
            if (BoxesApart(lo, hi, t) || !Crosses(a, b, t)) continue;
            a += t.vNormal;
            b += t.vNormal;
            if (boxFollows) {
                lo += t.vNormal;
                hi += t.vNormal;
            }
            t.iTag = tag;
            crossedNow = true;
        }
        if (!crossedNow) break;
        crossed = true;
    }
    return crossed;
}

// The player's current body keeps out of the gathering: its collision bit is
// off while the manager collects and its whole first flag word comes back after.
class PlayerBodyOutOfCollision {
public:
    PlayerBodyOutOfCollision() : m_hBody(GameView.playerBody) {
        Engine.GetObjectFlags(m_hBody, &m_nSaved);
        Engine.SetObjectFlags(m_hBody, 0, OF_COLLIDE);
    }
    ~PlayerBodyOutOfCollision() { Engine.SetObjectFlags(m_hBody, m_nSaved, 0xFFFFFFFFu); }
    PlayerBodyOutOfCollision(const PlayerBodyOutOfCollision&) = delete;
    PlayerBodyOutOfCollision& operator=(const PlayerBodyOutOfCollision&) = delete;

private:
    HOBJECT m_hBody;
    uint32_t m_nSaved = 0;
};

} // namespace

// ---- the free helpers ------------------------------------------------------------

void ComputeCollisionTriangleBounds(CollisionTriangle* t) {
    if (!t) return;
    t->vAABBmin = Minimize(Minimize(t->vA, t->vB), t->vC);
    t->vAABBmax = Maximize(Maximize(t->vA, t->vB), t->vC);
    const Vec3 n = Cross(t->vB - t->vC, t->vA - t->vC);
    t->vNormal = Norm(n);
}

bool PushSegmentOutOfTriangles(Vec3* a, Vec3* b, int tag, unsigned count, CollisionTriangle* triangles) {
    if (!a || !b || !triangles) return false;
    return PushOut(*a, *b, tag, count, triangles, false);
}

bool BackOffSegment(Vec3* a, Vec3* b, const Vec3* step, unsigned halvings, int tag, unsigned count,
                    const CollisionTriangle* triangles) {
    if (!a || !b || !step) return true;
    Vec3 s = *step;
    for (unsigned k = 0; k < halvings; ++k) {
        const Vec3 movedA = *a + s, movedB = *b + s;
        bool blocked = false;
        for (unsigned i = 0; triangles && i < count && !blocked; ++i)
            blocked = triangles[i].iTag == tag && Crosses(movedA, movedB, triangles[i]);
        if (!blocked) {
            *a = movedA;
            *b = movedB;
        }
        s *= 0.5f;
    }
    return true;
}

// ---- the rag doll ------------------------------------------------------------------

void ECharacterRagDoll::GatherCollisionTriangles() {
    // Without its skinned mesh the rag doll has no box to gather in: the buffer
    // keeps what the last gathering left, as with world collision off.
    if (!m_pSkinMesh) return;

    PlayerBodyOutOfCollision playerBodyOut;

    const Vec3 centre = (m_pSkinMesh->m_vMin + m_pSkinMesh->m_vMax) * 0.5f;
    const Vec3 half = (m_pSkinMesh->m_vMax - m_pSkinMesh->m_vMin) * (0.5f * 1.1f);
    const Vec3 lo = centre - half, hi = centre + half;
    if (!m_pCollisionFinder)
        m_pCollisionFinder = CollisionMgr.AddBoxFinder(&lo, &hi);
    else
        CollisionMgr.UpdateBoxFinder(m_pCollisionFinder, &lo, &hi);

    // Gathered straight into the buffer and filtered in place: a kept
    // triangle never moves forward past one not yet looked at.
    CollisionTriangle* triangles = CollisionTriangles();
    unsigned gathered = 0;
    CollisionMgr.CollectTriangles(m_pCollisionFinder, &gathered, triangles, kMaxCollisionTriangles, COLLECT_RAGDOLL);

    m_iNumCollisionTrojkaty = 0;
    for (unsigned i = 0; i < gathered && i < unsigned(kMaxCollisionTriangles); ++i) {
        if (IsSmallOrSliver(triangles[i])) continue;
        triangles[m_iNumCollisionTrojkaty++] = triangles[i];
    }
    for (int i = 0; i < m_iNumCollisionTrojkaty; ++i) triangles[i].iTag = -1;
    m_iCollisionStamp = 0;
}

CollisionTriangle* ECharacterRagDoll::CollisionTriangles() {
    if (!m_CharacterCollisionTrojkaty)
        m_CharacterCollisionTrojkaty = std::make_unique<CollisionTriangle[]>(size_t(kMaxCollisionTriangles));
    return m_CharacterCollisionTrojkaty.get();
}

void ECharacterRagDoll::CollideWithWorld() {
    const unsigned count = m_CharacterCollisionTrojkaty
                               ? unsigned(std::clamp(m_iNumCollisionTrojkaty, 0, int(kMaxCollisionTriangles)))
                               : 0;
    CollisionTriangle* triangles = m_CharacterCollisionTrojkaty.get();
    for (strDistanceConstraint& c : m_DistanceConstraints) {
        if (c.pA && c.pB) {
            Vec3 a = c.pA->m_vPos, b = c.pB->m_vPos;
            const Vec3 a0 = a;
            // Each constraint tags what pushed it with a stamp of its own, so the
            // back-off tests only those few triangles.
            if (PushOut(a, b, m_iCollisionStamp, count, triangles, true)) {
                // Back towards where the segment came from, as far as it goes
                // without crossing again what pushed it, to 1/256 of the way.
                const Vec3 step = (a0 - a) * 0.5f;
                BackOffSegment(&a, &b, &step, kBackOffHalvings, m_iCollisionStamp, count, triangles);
                ++c.pA->m_iContacts;
                ++c.pB->m_iContacts;
            }
            c.pA->m_vPos = a;
            c.pB->m_vPos = b;
        }
        ++m_iCollisionStamp;
    }
}

bool ECharacterRagDoll::SegmentHitsWorld(const Vec3* a, const Vec3* b) const {
    if (!a || !b) return false;
    const Vec3 lo = Minimize(*a, *b), hi = Maximize(*a, *b);
    const int count =
        m_CharacterCollisionTrojkaty ? std::clamp(m_iNumCollisionTrojkaty, 0, int(kMaxCollisionTriangles)) : 0;
    for (int i = 0; i < count; ++i) {
        const CollisionTriangle& t = m_CharacterCollisionTrojkaty[i];
        if (!BoxesApart(lo, hi, t) && Crosses(*a, *b, t)) return true;
    }
    return false;
}

void ECharacterRagDoll::GetParticleBounds(Vec3* min, Vec3* max) const {
    if (!m_bActive || !min || !max || m_iNumParticles <= 0) return;
    const ZParticle* p = m_pFirstParticle;
    const Vec3 r0{p->m_fRadius, p->m_fRadius, p->m_fRadius};
    Vec3 lo = p->m_vPos - r0, hi = p->m_vPos + r0;
    for (p = p->m_pNext; p; p = p->m_pNext) {
        const Vec3 r{p->m_fRadius, p->m_fRadius, p->m_fRadius};
        lo = Minimize(lo, p->m_vPos - r);
        hi = Maximize(hi, p->m_vPos + r);
    }
    *min = lo;
    *max = hi;
}

void ECharacterRagDoll::DumpRightCalfParticles() {
    constexpr int kCalf = 8;
    ZParticle* calf[kCalf] = {};
    for (int i = 0; i < kCalf; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P_lydka%d", i + 1);
        const int index = FindNamedParticleIndex(name);
        calf[i] = index >= 0 ? m_NamedParticles[index] : nullptr;
        if (!calf[i]) {
            Console.Print("DumpRightCalfParticles: the right calf is not bound");
            return;
        }
    }
    const auto print = [&](const char* prefix) {
        Console.Print("########################################################");
        for (int i = 0; i < kCalf; ++i) {
            char line[160];
            const Vec3& v = calf[i]->m_vPos;
            std::snprintf(line, sizeof line, "%s m_v_P_lydka%d=(%f,%f,%f)", prefix, i + 1, double(v.x), double(v.y),
                          double(v.z));
            Console.Print(line);
        }
    };
    print("Akt");

    // The calf follows its first three particles as one rigid piece: the turn
    // that brings their last-step triangle's normal onto the current one, then
    // the turn about that normal that brings the first edge along, applied to
    // the last-step offsets from the three's centre.
    const Vec3& l0 = calf[0]->m_vLastPos;
    const Vec3& l1 = calf[1]->m_vLastPos;
    const Vec3& l2 = calf[2]->m_vLastPos;
    const Vec3& c0 = calf[0]->m_vPos;
    const Vec3& c1 = calf[1]->m_vPos;
    const Vec3& c2 = calf[2]->m_vPos;
    Mat4 toNormal, toEdge;
    RotationBetweenVectors(Cross(l1 - l0, l2 - l0), Cross(c1 - c0, c2 - c0), &toNormal, nullptr, nullptr);
    RotationBetweenVectors(TransformPoint(l1 - l0, toNormal), c1 - c0, &toEdge, nullptr, nullptr);
    const Vec3 lastCentre = (l0 + l1 + l2) / 3.0f;
    const Vec3 centre = (c0 + c1 + c2) / 3.0f;
    Vec3 moved[kCalf];
    for (int i = 0; i < kCalf; ++i)
        moved[i] = centre + TransformPoint(TransformPoint(calf[i]->m_vLastPos - lastCentre, toNormal), toEdge);
    for (int i = 0; i < kCalf; ++i) calf[i]->m_vPos = calf[i]->m_vPrevPos = moved[i];
    print("ROT");
}
