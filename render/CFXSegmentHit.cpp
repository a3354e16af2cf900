// The effects' segment test against the world, shared by explosions, streaks and
// the player's blast check.
#include "render/CFX.h"

#include "collision/EIntersectSegment.h"
#include "engine/GameView.h"

#include <cmath>

// Tests the segment from a to b and, on a hit, overwrites a with the hit point and b with the
// surface normal; otherwise both stay unchanged. Segments whose axis differences add up to less
// than 1 count as misses. The filter's parameters travel through the global g_FXSegmentHit, so
// tests must not overlap. Without ignore1 the player's body is ignored.
bool CFX::FindSegmentHit(Vec3* a, Vec3* b, HOBJECT ignore1, bool skipEffects, HOBJECT ignore2,
                         bool skipCharacters, bool skipDead) {
    if (!a || !b) return false;
    if (std::fabs(b->x - a->x) + std::fabs(b->y - a->y) + std::fabs(b->z - a->z) < 1.0f) return false;
    g_FXSegmentHit = FXSegmentHitParams{ignore1 ? ignore1 : GameView.playerBody, ignore2, skipEffects, skipCharacters,
                                        skipDead};
    const Vec3 start = *a, end = *b;
    const SegmentHit result = IntersectSegment.FirstHit(start, end, {.m_pFilter = FilterFXSegmentHit});
    g_FXSegmentHit = FXSegmentHitParams{};
    if (!result.m_bHit) return false;
    *a = result.m_vPoint;
    *b = result.m_vNormal;
    return true;
}
