// GameLinks: what the per-object behaviour reads from and asks of the game side
// (world-entry counter, player, cutscenes, multiplayer session, Bezier paths).
// One table of settable entries, so the behaviour can be driven on its own; the
// program's entries call the game components as far as they exist and do the
// least where they do not yet.
#pragma once
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

struct GameLinks {
    // Frames since the current world was entered (the game's staged set-up).
    uint32_t (*worldFrame)();
    // The session role: 0 no multiplayer game, 1 server, 2 client.
    int32_t (*netMode)();
    bool (*cutscenePlaying)();
    // The player's position and body object (the body is the user object of
    // line-of-sight queries and carries `m_bPlayerBody`).
    Vec3 (*playerPosition)();
    HOBJECT (*playerBody)();
    // The object the player stands on (null: none), and the request that the
    // player's next movement step rebuild its collision data.
    HOBJECT (*playerPlatform)();
    void (*forceCollisionRefresh)();
    // The HUD's direction-pointer target in the player status record.
    void (*setDirectionPointerTarget)(const Vec3& target);
    // Multiplayer messages sent when a kill countdown expires, and the attacker
    // of record while a grenade's death is handled.
    void (*sendObjectDeath)(HOBJECT h);
    void (*sendGrenadeExplosion)(uint8_t thrower, int32_t throwerId, const char* effect, const Vec3& position);
    int32_t (*currentAttacker)();
    void (*setCurrentAttacker)(int32_t attacker);
    // Moves every object travelling on a Bezier path.
    void (*bezierUpdateMovingObjects)();
};

// The table in use, and back to the program's entries.
GameLinks& GameSide();
void ResetGameLinks();
