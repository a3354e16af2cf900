// The object filters.
#include "engine/ObjectFilters.h"

#include "game/CPlayer.h"

// Predicates that decide whether a segment or collision query counts a candidate object: true
// accepts it, false lets the query pass through. They receive the candidate and the object making
// the query, and most refuse null, the player and ladders through the small helpers below.
// FilterFXSegmentHit needs more than those two arguments, so it reads this shared global, which
// has to be filled before its query runs.
FXSegmentHitParams g_FXSegmentHit;

namespace {

// The null check keeps a null object from matching while there is no player body.
bool IsPlayer(HOBJECT h) { return h && h == Player.Body(); }

// Dereferences h, so filters test the candidate for null first.
bool IsLadder(HOBJECT h) { return h->pActionParams && h->pActionParams->IntAt(ActionParams::kLadder) != 0; }

// Equality against a bit test: a kind of KIND_ITEM plus another bit fails KindIs(KIND_ITEM) but
// passes KindHas.
bool KindIs(HOBJECT h, uint32_t kind) { return h->m_nKind == kind; }
bool KindHas(HOBJECT h, uint32_t bit) { return (h->m_nKind & bit) != 0; }

}  // namespace

bool DefaultIntersectFilter(HOBJECT, HOBJECT) { return false; }

bool FilterExcludePlayer(HOBJECT c, HOBJECT) {
    return c && !IsPlayer(c) && !KindIs(c, KIND_PLAYER_BODY) && !IsLadder(c);
}

// Closed means neither moving nor arrived, so a door counts only while it rests at its start.
bool FilterClosedDoors(HOBJECT c, HOBJECT) {
    if (!c || !c->pActionParams || !c->pActionParams->IntAt(ActionParams::kDoor)) return false;
    return !c->m_Action.running && !c->m_Action.atDestination;
}

bool FilterStaticWorld(HOBJECT c, HOBJECT user) {
    return c && !IsPlayer(c) && c != user && c->m_nType != OT_SKINMESH && !KindIs(c, KIND_ITEM) && !IsLadder(c);
}

bool FilterNoActorsNoItems(HOBJECT c, HOBJECT user) {
    return c && !IsPlayer(c) && c != user && !KindIs(c, KIND_ITEM) && !KindIs(c, KIND_DEAD_CHARACTER) &&
           !KindIs(c, KIND_MULTI_PLAYER) && !IsLadder(c);
}

bool FilterWorldObjects(HOBJECT c, HOBJECT user) {
    return c && c->m_bWorldObject && c != user && !IsPlayer(c) && !(c->m_nFlags2 & OF2_GROUND_LIT);
}

bool FilterExcludeSelfAndLadders(HOBJECT c, HOBJECT user) { return c && c != user && !IsLadder(c); }

bool FilterExcludeSelf(HOBJECT c, HOBJECT user) { return c && c != user; }

bool FilterMeshesExcludePlayer(HOBJECT c, HOBJECT user) {
    return c && (c->m_nType == OT_MESH || c->m_nType == OT_SKINMESH) && !IsPlayer(c) && c != user && !IsLadder(c);
}

// Items are refused by bit here, so a mesh that combines KIND_ITEM with other kinds is refused
// too.
bool FilterStaticMeshes(HOBJECT c, HOBJECT user) {
    return c && c->m_nType == OT_MESH && !IsPlayer(c) && c != user && !KindIs(c, KIND_CHARACTER) &&
           !KindIs(c, KIND_MULTI_PLAYER) && !KindHas(c, KIND_ITEM) && !IsLadder(c);
}

bool FilterActorsItemsAndBodies(HOBJECT c, HOBJECT user) {
    if (!c) return false;
    if (IsPlayer(c)) return true;   // even when the player makes the query
    if (c == user) return false;
    // Anything with a physics body counts, whatever its kind.
    return KindIs(c, KIND_CHARACTER) || KindIs(c, KIND_DEAD_CHARACTER) || KindIs(c, KIND_MULTI_PLAYER) ||
           KindHas(c, KIND_ITEM) || c->pPhysicsBody != nullptr;
}

bool FilterFXSegmentHit(HOBJECT c, HOBJECT) {
    const FXSegmentHitParams& p = g_FXSegmentHit;
    // The null test comes first, so an unset ignore1 or ignore2 excludes nothing.
    if (!c || c == p.ignore1 || c == p.ignore2 || c->m_bKilled || IsLadder(c)) return false;
    if (p.ignoreEffectMeshes && KindIs(c, KIND_EFFECT_MESH)) return false;
    if (p.ignoreCharacters && (KindIs(c, KIND_CHARACTER) || KindIs(c, KIND_MULTI_PLAYER))) return false;
    if (p.ignoreDead && KindIs(c, KIND_DEAD_CHARACTER)) return false;
    return true;
}
