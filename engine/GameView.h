// What the engine floor reads of the game floor's state: the network role, the
// world frame, the player's bodies and the cutscene's letterbox. The game
// floor's owners write it where their state changes (the multiplayer session,
// the main game, the player, the panel) and are its only writers; the engine
// floor reads it, so its files need no header of the floor above.
#pragma once
#include "engine/ObjectSlot.h"

#include <cstdint>

// This program's part in a network session.
enum class NetRole : int32_t {
    Single = 0,   // no session: single player
    Server = 1,   // this program hosts the session
    Client = 2,   // this program joined a host
};

class EGameView {
public:
    bool IsServer() const { return netRole == NetRole::Server; }
    bool IsClient() const { return netRole == NetRole::Client; }
    bool IsSinglePlayer() const { return netRole == NetRole::Single; }

    NetRole netRole = NetRole::Single;      // written by the multiplayer session
    uint32_t worldFrame = 0;                // the main game's frames since the current world was entered
    HOBJECT playerBody = nullptr;           // the player's body in use, standing or crouching
    HOBJECT playerStandingBody = nullptr;
    HOBJECT playerCrouchingBody = nullptr;
    bool letterbox = false;                 // the panel draws a cutscene's letterbox bars
};

inline EGameView GameView;
