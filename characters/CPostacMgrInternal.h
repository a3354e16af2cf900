// What the character manager's own files share: small sums about where
// characters and objects stand, and the walk's look-ahead that the partner's
// run to an object uses too. No other folder includes it.
#pragma once
#include "engine/EEngine.h"
#include "engine/ObjectSlot.h"
#include "game/CPlayer.h"
#include "platform/math/Math.h"
#include "skin/ESkinMesh.h"

// The point that far above (below, when negative) another.
inline Vec3 Raised(const Vec3& point, float height) { return {point.x, point.y + height, point.z}; }

// The horizontal part of a direction, unit (zero stays zero).
inline Vec3 Level(const Vec3& direction) { return Normalize(Vec3{direction.x, 0, direction.z}); }

inline Vec3 ObjectPosition(HOBJECT h) {
    Vec3 position{};
    Engine.GetObjectPosition(h, &position);
    return position;
}

// Any of the player's three bodies (the active, the standing, the crouching one).
inline bool IsPlayerBody(HOBJECT h) { return Player.IsPlayerObject(h); }

// A skinned body's own radius, else the object's range.
inline float BoundingRadius(HOBJECT h) {
    if (const ESkinMesh* skin = SkinMeshOf(h)) return skin->m_fRadius;
    return h->m_fRange;
}

// The character manager's step traces reach the console above this debug level.
inline constexpr int32_t kTraceAboveDebug = 3;

// A character's head stands this far above its feet: its eyes for sight
// lines, its ears for alarms.
inline constexpr float kEyeHeight = 96.0f;

// A walk looks this many waypoints ahead for a closed door, this far above the route.
inline constexpr int kDoorLookAhead = 3;
inline constexpr float kDoorTestHeight = 64.0f;
// A shooting phase's sight test on a new segment runs at once.
inline constexpr float kSightTestNow = 0.0001f;
