// CPlayer: the player. A stand-in doing the least until the game core is built:
// it holds the player's body objects that the object filters and the slide
// movement look for, and takes health changes without applying them.
#pragma once
#include "engine/ObjectSlot.h"

class CPlayer {
public:
    virtual ~CPlayer() = default;

    // A health change (negative = damage); the flag goes on to the death
    // handling. Nothing is applied until the game core exists.
    void HandleHealth(float /*change*/, bool /*flag*/) {}

    HOBJECT m_hBody = nullptr;           // the player's active body object
    HOBJECT m_hStandingBody = nullptr;   // the two collision bodies: standing
    HOBJECT m_hCrouchingBody = nullptr;  // and crouching

    // --- called by the game (stand-in until the player lands) ---
    void OnEnterWorld() {}
    void OnExitWorld() {}
    void PreUpdate() {}   // mouse look onto the camera
    void Update() {}
    void Render() {}      // draws nothing
    // --- end ---
};

inline CPlayer Player;
