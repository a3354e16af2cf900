// The collision manager's finders and touch table: regions watched for other
// components, each with the list of mesh and skinned-mesh objects near it,
// kept current both when a finder moves and when an object moves.
#include "base/CallNotes.h"
#include "base/Console.h"
#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"
#include "engine/EEngine.h"
#include "render/VisBlockers.h"

#include <cstdint>

// ---- the two tables ---------------------------------------------------------------

bool ECollisionMgr::IsLiveFinder(const CollisionFinder* finder) const {
    if (!finder) return false;
    // A handle is trusted only when it is one of our live entries: a stale or
    // foreign pointer does nothing.
    const auto at = reinterpret_cast<uintptr_t>(finder);
    // Addresses are compared as integers because ordering or subtracting pointers that may not
    // belong to the same array has no defined result.
    const auto first = reinterpret_cast<uintptr_t>(&m_Finders[0]);
    // An address below the table is refused before the subtraction, which would wrap round in
    // unsigned arithmetic. The remainder refuses an address inside an entry rather than at its
    // start.
    if (at < first || (at - first) % sizeof(CollisionFinder) != 0) return false;
    const uintptr_t index = (at - first) / sizeof(CollisionFinder);
    // The range test comes first so that the used flags are not read past the table for a far-off
    // address.
    return index < m_iMaxFinders && m_bFinderUsed[index];
}

CollisionFinder* ECollisionMgr::TakeFinder() {
    // No slot below m_iFirstFreeFinder is free, so the scan can start there. m_iMaxFinders is one
    // past the highest used slot. With slots 0 to 2 used and slot 1 then freed, the next call
    // returns 1, and the one after scans past 2, returns 3 and raises the maximum to 4.
    unsigned i = m_iFirstFreeFinder;
    while (i < m_iMaxFinders && m_bFinderUsed[i]) ++i;
    // A full table is refused before anything is written, so the failed call leaves the list and
    // both marks as they were.
    if (i >= MAX_COLLISION_FINDERS) {
        Console.Print("CRITICAL ERROR in ECollisionMgr:: Finder Table Size Exceeded!");
        return nullptr;
    }
    if (i == m_iMaxFinders) ++m_iMaxFinders;
    m_iFirstFreeFinder = i + 1;
    m_bFinderUsed[i] = 1;
    CollisionFinder* f = &m_Finders[i];
    // The slot starts with no list and no bits, so the ClearTouching in InitFinder has nothing to
    // free.
    f->pTouching = nullptr;
    f->touchingSlots.reset();
    f->next = m_pFinders;
    m_pFinders = f;
    return f;
}

void ECollisionMgr::InitFinder(CollisionFinder* f, int32_t type) {
    f->type = type;
    f->radius = 0;
    f->angle = 0;
    f->rotation = ERotation{};
    // A refresh box shrunk to the origin cannot contain a world box that has any extent, so the
    // first RefreshTouching for such a finder builds its list.
    f->vRefreshMin = f->vRefreshMax = Vec3{};
    ClearTouching(f);
}

// Hands out entries by the same two marks as TakeFinder. The caller must fill in the object and
// link the entry into a list, as nothing else refers to it yet.
CollisionTouch* ECollisionMgr::TakeTouch() {
    unsigned i = m_iFirstFreeTouch;
    while (i < m_iMaxTouch && m_tTouchTable[i].m_bUsed) ++i;
    if (i >= MAX_TOUCH_ENTRIES) {
        Console.Print("CRITICAL ERROR in ECollisionMgr:: Touch Table Size Exceeded!");
        return nullptr;
    }
    if (i == m_iMaxTouch) ++m_iMaxTouch;
    m_iFirstFreeTouch = i + 1;
    CollisionTouch* t = &m_tTouchTable[i];
    t->m_bUsed = 1;
    return t;
}

// The entry must belong to m_tTouchTable, since its index comes from its address. Resetting it
// also wipes its next pointer, so callers have to read that or unlink the entry beforehand.
void ECollisionMgr::FreeTouch(CollisionTouch* t) {
    const unsigned i = unsigned(t - m_tTouchTable);
    *t = CollisionTouch{};
    // Lowering the mark keeps the rule that no free entry lies below it; without this TakeTouch
    // would pass over the hole.
    if (i < m_iFirstFreeTouch) m_iFirstFreeTouch = i;
    while (m_iMaxTouch > 0 && !m_tTouchTable[m_iMaxTouch - 1].m_bUsed) --m_iMaxTouch;
}

namespace {

// Whether the object is on the finder's touch list: by its slot's bit, or by
// walking the list for a handle that is not a slot of the table.
bool OnTouchList(const CollisionFinder* f, HOBJECT h, int slot) {
    // For an object with a slot the bit alone decides, so the bit and the list must change
    // together in the methods below.
    if (slot >= 0) return f->touchingSlots[size_t(slot)];
    for (const CollisionTouch* t = f->pTouching; t; t = t->next)
        if (t->hObject == h) return true;
    return false;
}

} // namespace

void ECollisionMgr::AddTouching(CollisionFinder* f, HOBJECT h) { AddTouching(f, h, CollisionSlotIndex(h)); }

void ECollisionMgr::AddTouching(CollisionFinder* f, HOBJECT h, int slot) {
    // This keeps an object from being listed twice and makes repeated calls harmless.
    if (OnTouchList(f, h, slot)) return;
    CollisionTouch* t = TakeTouch();
    // When the table is full the object is left off the list, and returning before the bit is set
    // keeps the two in agreement.
    if (!t) return;
    t->hObject = h;
    // New entries go to the head, so GetTouching(f, 0) returns the latest one added.
    t->next = f->pTouching;
    f->pTouching = t;
    if (slot >= 0) f->touchingSlots.set(size_t(slot));
}

void ECollisionMgr::RemoveTouching(CollisionFinder* f, HOBJECT h) { RemoveTouching(f, h, CollisionSlotIndex(h)); }

void ECollisionMgr::RemoveTouching(CollisionFinder* f, HOBJECT h, int slot) {
    if (!OnTouchList(f, h, slot)) return;
    if (slot >= 0) f->touchingSlots.reset(size_t(slot));
    // Holding the address of the link rather than the entry lets the head be removed like any
    // other entry. After a removal the link already points to the following entry, so it advances
    // only when nothing was removed.
    CollisionTouch** link = &f->pTouching;
    while (CollisionTouch* t = *link) {
        if (t->hObject == h) {
            *link = t->next;
            // This has to come after the relinking above, because FreeTouch clears t->next.
            FreeTouch(t);
        } else {
            link = &t->next;
        }
    }
}

void ECollisionMgr::ClearTouching(CollisionFinder* f) {
    CollisionTouch* t = f->pTouching;
    f->pTouching = nullptr;
    f->touchingSlots.reset();
    while (t) {
        // Read before FreeTouch wipes the entry, or the rest of the list would be lost and its
        // entries would stay marked as used.
        CollisionTouch* next = t->next;
        FreeTouch(t);
        t = next;
    }
}

// ---- finders ---------------------------------------------------------------------------

CollisionFinder* ECollisionMgr::AddBoxFinder(const Vec3* min, const Vec3* max) {
    if (!min || !max) return nullptr;
    CollisionFinder* f = TakeFinder();
    if (!f) return nullptr;
    // The type must be set before the update call, which ignores a finder of another type. The
    // slot may still carry the type of its last use.
    InitFinder(f, FINDER_BOX);
    UpdateBoxFinder(f, min, max);
    return f;
}

void ECollisionMgr::UpdateBoxFinder(CollisionFinder* f, const Vec3* min, const Vec3* max) {
    if (!IsLiveFinder(f) || f->type != FINDER_BOX || !min || !max) return;
    // The corners are stored relative to the centre as well as in world space. Corners (0,0,0) and
    // (4,2,6) give pos (2,1,3) and a local box from (-2,-1,-3) to (2,1,3). They are taken as given
    // and not sorted.
    f->pos = (*min + *max) * 0.5f;
    f->vAABBmin = *min - f->pos;
    f->vAABBmax = *max - f->pos;
    f->vWorldMin = *min;
    f->vWorldMax = *max;
    RefreshTouching(f);
}

CollisionFinder* ECollisionMgr::AddSphereFinder(const Vec3* centre, float radius) {
    if (!centre) return nullptr;
    CollisionFinder* f = TakeFinder();
    if (!f) return nullptr;
    InitFinder(f, FINDER_LIGHT_SPHERE);
    f->rotation.SetYawPitchRoll(0, 0, 0);
    UpdateSphereFinder(f, centre, radius);
    return f;
}

void ECollisionMgr::UpdateSphereFinder(CollisionFinder* f, const Vec3* centre, float radius) {
    if (!IsLiveFinder(f) || f->type != FINDER_LIGHT_SPHERE || !centre) return;
    f->pos = *centre;
    f->radius = radius;
    f->vAABBmin = Vec3{-radius, -radius, -radius};
    f->vAABBmax = Vec3{radius, radius, radius};
    // The world box must be in place before RefreshTouching, which looks only at that box and not
    // at the radius.
    f->vWorldMin = f->pos + f->vAABBmin;
    f->vWorldMax = f->pos + f->vAABBmax;
    RefreshTouching(f);
}

void ECollisionMgr::PlaceProjector(CollisionFinder* f, const Vec3& position, const ERotation& orientation,
                                   float range, float angle) {
    f->pos = position;
    f->radius = range;
    f->rotation = orientation;
    f->angle = angle;
    // The frustum, its normals and its box are built around the origin for this rotation, then
    // moved to the position. The normals need no move, since shifting a shape leaves its
    // directions unchanged.
    BuildProjectorFrustum(&orientation, range, angle, f->vLocalFrustum, f->vFrustumNormals, &f->vAABBmin,
                          &f->vAABBmax);
    f->vWorldMin = position + f->vAABBmin;
    f->vWorldMax = position + f->vAABBmax;
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c) f->vWorldFrustum[i][c] = f->vLocalFrustum[i][c] + position;
    RefreshTouching(f);
}

CollisionFinder* ECollisionMgr::AddProjectorFinder(const Vec3* position, const ERotation* orientation, float range,
                                                   float angle) {
    if (!position || !orientation) return nullptr;
    CollisionFinder* f = TakeFinder();
    if (!f) return nullptr;
    InitFinder(f, FINDER_PROJECTOR);
    PlaceProjector(f, *position, *orientation, range, angle);
    return f;
}

void ECollisionMgr::UpdateProjectorFinder(CollisionFinder* f, const Vec3* position, const ERotation* orientation,
                                          float range, float angle) {
    if (!IsLiveFinder(f) || f->type != FINDER_PROJECTOR || !position || !orientation) return;
    PlaceProjector(f, *position, *orientation, range, angle);
}

void ECollisionMgr::RemoveFinder(CollisionFinder* f) {
    NoteCall("ECollisionMgr::RemoveFinder");
    if (!IsLiveFinder(f)) return;
    // The entries go back to the table while the list can still be reached; otherwise they would
    // stay used with no finder owning them.
    ClearTouching(f);
    for (CollisionFinder** link = &m_pFinders; *link; link = &(*link)->next)
        if (*link == f) {
            *link = f->next;
            break;
        }
    f->next = nullptr;
    const unsigned i = unsigned(f - m_Finders);
    m_bFinderUsed[i] = 0;
    // The first mark drops to the freed slot and the maximum then shrinks past free slots at the
    // end. With slots 0 to 2 used, removing 1 leaves the maximum at 3, and removing 2 next brings
    // it down to 1.
    if (i < m_iFirstFreeFinder) m_iFirstFreeFinder = i;
    while (m_iMaxFinders > 0 && !m_bFinderUsed[m_iMaxFinders - 1]) --m_iMaxFinders;
}

// Counts the listed objects, including those that are only inside the refresh margin and not yet
// in the finder's own box.
int ECollisionMgr::GetNumTouching(CollisionFinder* f) {
    if (!IsLiveFinder(f)) return 0;
    int n = 0;
    for (CollisionTouch* t = f->pTouching; t; t = t->next) ++n;
    return n;
}

// Walks from the head on each call and returns null for an index past the end. Indices shift
// whenever an object is added or removed, so they should not be kept across updates.
HOBJECT ECollisionMgr::GetTouching(CollisionFinder* f, int i) {
    if (!IsLiveFinder(f) || i < 0) return nullptr;
    for (CollisionTouch* t = f->pTouching; t; t = t->next, --i)
        if (i == 0) return t->hObject;
    return nullptr;
}

void ECollisionMgr::RefreshTouching(CollisionFinder* f) {
    if (!IsLiveFinder(f)) return;
    // While the world box stays inside the refresh box, edges included, the list still covers it
    // and the table scan is saved. A finder of unchanged size can thus drift up to
    // FINDER_REFRESH_MARGIN along each axis before a rebuild. Objects that move meanwhile are
    // handled by UpdateTouchLists.
    if (f->vWorldMin.x >= f->vRefreshMin.x && f->vWorldMin.y >= f->vRefreshMin.y && f->vWorldMin.z >= f->vRefreshMin.z &&
        f->vWorldMax.x <= f->vRefreshMax.x && f->vWorldMax.y <= f->vRefreshMax.y && f->vWorldMax.z <= f->vRefreshMax.z)
        return;
    ClearTouching(f);
    const Vec3 margin{FINDER_REFRESH_MARGIN, FINDER_REFRESH_MARGIN, FINDER_REFRESH_MARGIN};
    f->vRefreshMin = f->vWorldMin - margin;
    f->vRefreshMax = f->vWorldMax + margin;
    // Only meshes and skinned meshes have a box, and each type lives in its
    // own range of the table, used only up to that range's end: the two used
    // ranges, in table order.
    for (const SlotRange range : {MeshRange(), SkinRange()})
        for (int i = range.first; i < range.end; ++i) {
            const HOBJECT h = Engine.GetObject(i);
            Vec3 min, max;
            if (h->m_bUsed && CollisionObjectBox(h, &min, &max) &&
                BoxesOverlap(min, max, f->vRefreshMin, f->vRefreshMax))
                AddTouching(f, h);
        }
}

// The counterpart of RefreshTouching for an object that moves. It tests against the same widened
// boxes, not the finders' world boxes, so that both routes agree on who is listed. Adding a listed
// object or removing an unlisted one does nothing.
void ECollisionMgr::UpdateTouchLists(HOBJECT h) {
    Vec3 min, max;
    if (!CollisionObjectBox(h, &min, &max)) return;
    // The object's slot, the same for every finder, is found once.
    const int slot = CollisionSlotIndex(h);
    for (CollisionFinder* f = m_pFinders; f; f = f->next) {
        if (BoxesOverlap(min, max, f->vRefreshMin, f->vRefreshMax))
            AddTouching(f, h, slot);
        else
            RemoveTouching(f, h, slot);
    }
}

bool ECollisionMgr::IsObjectInFinder(CollisionFinder* f, HOBJECT h, int level) {
    if (!IsLiveFinder(f) || !h) return false;
    // The list is the first filter: an object not on it is refused without any box test, so the
    // answer depends on the lists being current.
    const bool listed = OnTouchList(f, h, CollisionSlotIndex(h));
    if (!listed || (f->type != FINDER_LIGHT_SPHERE && f->type != FINDER_PROJECTOR)) return false;
    Vec3 min, max;
    if (!CollisionObjectBox(h, &min, &max)) return false;
    const bool projector = f->type == FINDER_PROJECTOR;
    // Skinned meshes have no finer levels here: the requested level is ignored and the object's
    // box decides. One that VisBlockers reports hidden from the finder's position is out.
    if (h->m_nType == OT_SKINMESH) {
        if (VisBlockers.IsSkinMeshHidden(&f->pos, h)) return false;
        return BoxesOverlap(min, max, f->vWorldMin, f->vWorldMax) &&
               (!projector || FrustumIntersectsBox(f->vWorldFrustum, f->vFrustumNormals, &min, &max));
    }
    // The list was made with the margin, so the object is tested again against the finder's real
    // box. That cheap test runs before the frustum test, and both must pass before the finer mesh
    // levels are tried.
    if (!BoxesOverlap(min, max, f->vWorldMin, f->vWorldMax)) return false;
    if (projector && !FrustumIntersectsBox(f->vWorldFrustum, f->vFrustumNormals, &min, &max)) return false;
    if (level == FINDER_LEVEL_OBJECTS_AABB) return true;
    return projector ? ProjectorTouchesMesh(f, h, level) : SphereTouchesMesh(f, h, level);
}
