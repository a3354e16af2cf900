// The object filters of segment queries: stateless predicates (candidate, user
// object) -> may the candidate be hit. The user object is the one on whose
// behalf the query is made; "the player" is the player's body object; a ladder
// is an object whose action is "action_ladder". A null candidate is refused.
#pragma once
#include "engine/ObjectSlot.h"

using IntersectFilter = bool (*)(HOBJECT candidate, HOBJECT user);

// The default filter value of a query, which the query takes as "no filter":
// it is never called, and answers false.
bool DefaultIntersectFilter(HOBJECT candidate, HOBJECT user);
bool FilterExcludePlayer(HOBJECT candidate, HOBJECT user);
bool FilterClosedDoors(HOBJECT candidate, HOBJECT user);
bool FilterStaticWorld(HOBJECT candidate, HOBJECT user);
bool FilterNoActorsNoItems(HOBJECT candidate, HOBJECT user);
bool FilterWorldObjects(HOBJECT candidate, HOBJECT user);
bool FilterExcludeSelfAndLadders(HOBJECT candidate, HOBJECT user);
bool FilterExcludeSelf(HOBJECT candidate, HOBJECT user);
bool FilterMeshesExcludePlayer(HOBJECT candidate, HOBJECT user);
bool FilterStaticMeshes(HOBJECT candidate, HOBJECT user);
bool FilterActorsItemsAndBodies(HOBJECT candidate, HOBJECT user);
bool FilterFXSegmentHit(HOBJECT candidate, HOBJECT user);

// What FilterFXSegmentHit leaves out; the effects set it just before a query.
struct FXSegmentHitParams {
    HOBJECT ignore1 = nullptr;
    HOBJECT ignore2 = nullptr;
    bool ignoreEffectMeshes = false;   // kind 4
    bool ignoreCharacters = false;     // kinds 2 and 32
    bool ignoreDead = false;           // kind 16
};
extern FXSegmentHitParams g_FXSegmentHit;
