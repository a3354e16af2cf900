// The slide movement's one object, the triangle cache with its region rule and
// the box and segment queries on it, and the space and ground queries other
// subsystems ask.
#include "collision/EMovePlayerSlide.h"

#include "base/Console.h"
#include "base/Geometry.h"
#include "characters/CPostacMgr.h"
#include "collision/EMovePlayerSlideInternal.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/GameView.h"

#include <algorithm>
#include <cstdio>

// Answers what a box or segment touches, using a buffer of triangles collected for one
// axis-aligned region. EnsureRegion widens that region when a query reaches outside it and refills
// the buffer through a finder that is kept between calls, while GatherBox replaces the region for
// a single question. The queries then scan the buffer in order, mostly stopping at the first
// match. Buffer and region are shared, so each gather overwrites the previous triangles and any
// pointer into them. FindContactNormal and HighestContactPoint don't gather and need a region that
// already covers their box.
EMovePlayerSlide MovePlayerSlide;

// ---- shared helpers ----------------------------------------------------------------

namespace slide {

bool TriangleTouchesBox(const CollisionTriangle& t, const Vec3& min, const Vec3& max) {
    // The cheap bounds test comes first, so the exact triangle test runs only for triangles whose
    // own box overlaps.
    return BoxesOverlap(t.vAABBmin, t.vAABBmax, min, max) && TriangleIntersectsBox(t.vA, t.vB, t.vC, min, max);
}

// The box is relative to the object's position; callers add a position to both corners. On failure
// neither output is written.
bool BodyBox(HOBJECT object, Vec3* min, Vec3* max) {
    if (!object || object->m_nType != OT_MESH || !object->pObject) return false;
    const auto* mesh = static_cast<const EMesh*>(object->pObject);
    *min = mesh->m_vMin;
    *max = mesh->m_vMax;
    return true;
}

CollisionBitOff::CollisionBitOff(HOBJECT first, HOBJECT second) : m_hObjects{first, second} {
    // Both flag words are saved before either is changed. If the same object were passed twice,
    // clearing inside this loop would save the second copy without its collision bit.
    for (int i = 0; i < 2; ++i) Engine.GetObjectFlags(m_hObjects[i], &m_nSaved[i]);
    for (HOBJECT h : m_hObjects) Engine.SetObjectFlags(h, 0, OF_COLLIDE);
}

void CollisionBitOff::Restore() {
    // Only the first call writes. A repeated one would put the old flags back over changes made
    // since.
    if (m_bRestored) return;
    m_bRestored = true;
    // The full mask restores the whole word, so any other flag changed on these objects in the
    // meantime is undone too.
    for (int i = 0; i < 2; ++i) Engine.SetObjectFlags(m_hObjects[i], m_nSaved[i], 0xFFFFFFFFu);
}

}  // namespace slide

using slide::BoxesOverlap;
using slide::TriangleTouchesBox;

// ---- the object -----------------------------------------------------------------

EMovePlayerSlide::EMovePlayerSlide() : m_pTriangles(new CollisionTriangle[kMaxTriangles]{}) {}

EMovePlayerSlide::~EMovePlayerSlide() {
    delete[] m_pTriangles;
    m_pTriangles = nullptr;
    m_iNumTriangles = 0;
}

// Only the filled part of the buffer is touched; what lies beyond m_iNumTriangles is left from
// earlier gathers and isn't read.
void EMovePlayerSlide::ClearTags() {
    for (uint32_t i = 0; i < m_iNumTriangles; ++i) m_pTriangles[i].iTag = 0;
}

// ---- the region rule ----------------------------------------------------------------

void EMovePlayerSlide::GatherRegion() {
    // The finder follows the region: its list of the objects around is made
    // again only when the region leaves the margin it was last made with, and
    // objects moving meanwhile keep it current. Gathered in slot order, the
    // buffer holds what a finder placed on the region just now would give.
    if (CollisionMgr.IsFinder(m_pFinder) && m_pFinder->type == FINDER_BOX)
        CollisionMgr.UpdateBoxFinder(m_pFinder, &m_vRegionMin, &m_vRegionMax);
    else
        m_pFinder = CollisionMgr.AddBoxFinder(&m_vRegionMin, &m_vRegionMax);
    unsigned count = 0;
    CollisionMgr.CollectTrianglesInSlotOrder(m_pFinder, &count, m_pTriangles, kMaxTriangles, kMode);
    // The clamp keeps every later scan inside the buffer, even if the count comes back larger than
    // its capacity.
    m_iNumTriangles = std::min(count, kMaxTriangles);
}

// Replaces the region instead of widening it and leaves m_pFinder where it was; the next
// GatherRegion moves that finder to the region of that moment.
void EMovePlayerSlide::GatherBox(const Vec3& min, const Vec3& max) {
    m_vRegionMin = min;
    m_vRegionMax = max;
    unsigned count = 0;
    CollisionMgr.CollectTrianglesInBox(&m_vRegionMin, &m_vRegionMax, &count, m_pTriangles, kMaxTriangles, kMode);
    m_iNumTriangles = std::min(count, kMaxTriangles);
}

void EMovePlayerSlide::EnsureRegion(const Vec3* neededMin, const Vec3* neededMax) {
    if (!neededMin || !neededMax) return;
    const Vec3& a = *neededMin;
    const Vec3& b = *neededMax;
    const bool outside = a.x < m_vRegionMin.x || a.y < m_vRegionMin.y || a.z < m_vRegionMin.z ||
                         b.x > m_vRegionMax.x || b.y > m_vRegionMax.y || b.z > m_vRegionMax.z;
    // Touching the border still counts as inside, so asking again for a box that was just gathered
    // costs nothing.
    if (!outside) return;
    // The region grows to the union and doesn't shrink here. With x from 0 to 10 and a box needing
    // 8 to 12, it becomes 0 to 12, and the whole buffer is collected anew, not just the added
    // strip.
    m_vRegionMin = Minimize(m_vRegionMin, a);
    m_vRegionMax = Maximize(m_vRegionMax, b);
    GatherRegion();
}

// ---- box and segment queries on the buffer ---------------------------------------------

template <class Accept>
const CollisionTriangle* EMovePlayerSlide::FirstTouching(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax,
                                                         Accept accept) {
    if (!pos || !boxMin || !boxMax) return nullptr;
    const Vec3 min = *pos + *boxMin;
    const Vec3 max = *pos + *boxMax;
    // Must come before the scan, since it may refill the buffer and change m_iNumTriangles.
    EnsureRegion(&min, &max);
    for (uint32_t i = 0; i < m_iNumTriangles; ++i) {
        const CollisionTriangle& t = m_pTriangles[i];
        // The caller's condition is asked only about triangles that really touch. The answer is
        // the first in buffer order, not the nearest, and the pointer holds until the next gather.
        if (TriangleTouchesBox(t, min, max) && accept(t)) return &t;
    }
    return nullptr;
}

bool EMovePlayerSlide::BoxTouchesTriangles(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax) {
    return FirstTouching(pos, boxMin, boxMax, [](const CollisionTriangle&) { return true; }) != nullptr;
}

bool EMovePlayerSlide::FindContactNormal(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax, const Vec3* dir,
                                         Vec3* out) {
    if (!pos || !boxMin || !boxMax || !dir || !out) return false;
    const Vec3 min = *pos + *boxMin;
    const Vec3 max = *pos + *boxMax;
    const CollisionTriangle* best = nullptr;
    float bestDot = 0;
    for (uint32_t i = 0; i < m_iNumTriangles; ++i) {
        const CollisionTriangle& t = m_pTriangles[i];
        if (!TriangleTouchesBox(t, min, max)) continue;
        // The smallest product marks the surface most opposed to the movement. For dir (1, 0, 0),
        // a wall with normal (-1, 0, 0) gives -1 and beats a floor with normal (0, 1, 0), which
        // gives 0. On a tie the earlier triangle stays.
        const float d = Dot(t.vNormal, *dir);
        if (!best || d < bestDot) {
            best = &t;
            bestDot = d;
        }
    }
    if (!best) return false;
    *out = best->vNormal;
    return true;
}

bool EMovePlayerSlide::FacingContact(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax, Vec3* out,
                                     bool dump) {
    // Which side of the plane pos is on decides, so it is computed in double.
    const CollisionTriangle* t = FirstTouching(pos, boxMin, boxMax, [pos](const CollisionTriangle& c) {
        // Projects the way from pos to the plane onto the normal. For a floor at y = 0 with its
        // normal up, pos at y = 5 gives -5 and is accepted, pos at y = -5 gives 5 and is passed
        // over. Zero, with pos on the plane, is accepted.
        const double facing = (double(c.vA.x) - pos->x) * c.vNormal.x + (double(c.vA.y) - pos->y) * c.vNormal.y +
                              (double(c.vA.z) - pos->z) * c.vNormal.z;
        return facing <= 0;
    });
    if (!t) return false;
    // The normal is optional: a caller may pass null to learn only whether there is such a
    // contact.
    if (out) *out = t->vNormal;
    if (dump) {
        char line[128];
        Console.Print(" ");
        std::snprintf(line, sizeof line, " # COLLISION object_name: %s", t->hObject ? t->hObject->m_szName : "");
        Console.Print(line);
        if (t->hObject && t->hObject->m_nType == OT_MESH) Console.Print(" # COLLISION type: mesh");
        if (t->hObject && t->hObject->m_nType == OT_SKINMESH) Console.Print(" # COLLISION type: skinmesh");
        Console.Print(" ");
    }
    return true;
}

HOBJECT EMovePlayerSlide::SegmentHitsMesh(const Vec3* from, const Vec3* to) {
    if (!from || !to) return nullptr;
    const Vec3 min = Minimize(*from, *to);
    const Vec3 max = Maximize(*from, *to);
    EnsureRegion(&min, &max);
    // Stops at the first crossed mesh in buffer order, which need not be the one closest to the
    // start of the segment.
    for (uint32_t i = 0; i < m_iNumTriangles; ++i) {
        const CollisionTriangle& t = m_pTriangles[i];
        if (!BoxesOverlap(t.vAABBmin, t.vAABBmax, min, max)) continue;
        if (!SegmentCrossesTriangle(*from, *to, t.vA, t.vB, t.vC)) continue;
        // Skinned meshes stand in the buffer as boxes around their bodies; they
        // never block the way to a free place.
        if (t.hObject && t.hObject->m_nType == OT_MESH) return t.hObject;
    }
    return nullptr;
}

void EMovePlayerSlide::ReleaseFinder(bool release) {
    if (!release) return;
    CollisionMgr.RemoveFinder(m_pFinder);
    // Forgotten at once, so that GatherRegion doesn't go on with a finder that has been removed.
    // The region and the triangles already collected stay.
    m_pFinder = nullptr;
    // The loader calls this after placing the body at its loaded position; a
    // continuation left from before the load would carry the body along the
    // old direction without any collision test, through walls.
    m_bContinuing = false;
    m_vContinueDir = Vec3{};
    m_fContinueRemaining = 0;
}

// ---- queries nothing in the game asks yet ------------------------------------------------

bool EMovePlayerSlide::HighestContactPoint(Vec3* out, const Vec3* boxMin, const Vec3* boxMax, const Vec3* start,
                                           const Vec3* end) {
    if (!out || !boxMin || !boxMax || !start || !end) return false;
    // One box around both end positions stands for the whole move, so on a diagonal it also takes
    // in corners the moving box would not pass.
    const Vec3 min = Minimize(*start + *boxMin, *end + *boxMin);
    const Vec3 max = Maximize(*start + *boxMax, *end + *boxMax);
    Vec3 corners[8];
    BoxCorners(min, max, corners);
    *out = min;
    bool any = false;
    for (uint32_t i = 0; i < m_iNumTriangles; ++i) {
        const CollisionTriangle& t = m_pTriangles[i];
        Vec3 points[kMaxTriangleBoxPoints];
        int count = 0;
        if (!TriangleBoxIntersectionPoints(t.vA, t.vB, t.vC, min, max, corners, &count, points,
                                           kMaxTriangleBoxPoints))
            continue;
        any = true;
        for (int k = 0; k < count; ++k)
            if (points[k].y > out->y) *out = points[k];
    }
    return any;
}

HOBJECT EMovePlayerSlide::TouchingSkinMesh(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax) {
    const CollisionTriangle* t = FirstTouching(pos, boxMin, boxMax, [](const CollisionTriangle& c) {
        // The type is part of the condition, not checked afterwards, so a level mesh touched
        // earlier in the buffer can't hide a skinned one behind it.
        return c.hObject && c.hObject->m_nType == OT_SKINMESH;
    });
    return t ? t->hObject : nullptr;
}

HOBJECT EMovePlayerSlide::TouchingCharacter(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax) {
    const CollisionTriangle* t = FirstTouching(pos, boxMin, boxMax, [](const CollisionTriangle& c) {
        // The flag is tested first, which spares the character lookup for objects that are not
        // player bodies.
        return c.hObject && c.hObject->m_bPlayerBody && PostacMgr.FindCharacterByObject(c.hObject);
    });
    return t ? t->hObject : nullptr;
}

bool EMovePlayerSlide::TouchingOtherObject(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax) {
    return FirstTouching(pos, boxMin, boxMax, [](const CollisionTriangle& c) {
               // Triangles without an object are ignored, and level meshes count as well as
               // skinned ones.
               return c.hObject && !c.hObject->m_bPlayerBody;
           }) != nullptr;
}

// ---- space and ground queries -------------------------------------------------------------

bool EMovePlayerSlide::IsSpaceFree(HOBJECT object, const Vec3* pos) {
    Vec3 boxMin, boxMax;
    // An object without a mesh has no box to test: that reads as "not free".
    if (!object || !pos || !slide::BodyBox(object, &boxMin, &boxMax)) return false;
    // The margin keeps the tested box well inside the gathered region. BoxTouchesTriangles then
    // has no reason to gather again, which would happen outside the block that leaves the player's
    // bodies out.
    const Vec3 grow{10, 10, 10};
    {
        // The player's standing and crouching bodies are left out whichever object is asked about,
        // so the player doesn't make a place count as taken.
        slide::CollisionBitOff own(GameView.playerStandingBody, GameView.playerCrouchingBody);
        GatherBox(*pos + boxMin - grow, *pos + boxMax + grow);
    }
    return !BoxTouchesTriangles(pos, &boxMin, &boxMax);
}

bool EMovePlayerSlide::HasGroundBelow(HOBJECT object) {
    Vec3 boxMin, boxMax;
    if (!object || !slide::BodyBox(object, &boxMin, &boxMax)) return false;
    Vec3 p;
    Engine.GetObjectPosition(object, &p);
    // The box is tested one unit lower than it stands. With the position at y = 50 and boxMin.y at
    // -9, its bottom is tested at 40, while the gather reaches down to 39.
    const Vec3 below = p - Vec3{0, 1, 0};
    const Vec3 grow{1, 1, 1};
    {
        // Without this the object's own triangles would be in the buffer and the lowered box would
        // touch them.
        slide::CollisionBitOff own(object, nullptr);
        GatherBox(Minimize(p + boxMin, below + boxMin) - grow, Maximize(p + boxMax, below + boxMax) + grow);
    }
    return BoxTouchesTriangles(&below, &boxMin, &boxMax);
}

bool EMovePlayerSlide::TestBoxCollision(HOBJECT object, const Vec3* from, const Vec3* to) {
    Vec3 boxMin, boxMax;
    if (!object || !from || !to || !slide::BodyBox(object, &boxMin, &boxMax)) return false;
    const Vec3 grow{1, 1, 1};
    {
        slide::CollisionBitOff own(object, nullptr);
        // Both end boxes are enclosed, so everything between them is in the buffer as well.
        GatherBox(Minimize(*from + boxMin, *to + boxMin) - grow, Maximize(*from + boxMax, *to + boxMax) + grow);
    }
    // Cleared before the sweep and again after a miss, so an object from an earlier test, or one
    // noted during a sweep that found nothing, isn't taken for a hit.
    m_hTouched = nullptr;
    const bool result = SweptBoxHitsTriangles(from, to, &boxMin, &boxMax);
    if (!result) m_hTouched = nullptr;
    return result;
}
