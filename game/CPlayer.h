// CPlayer: the player. A stand-in doing the least until the game core is built:
// it holds the player's body object that the object filters look for.
#pragma once
#include "engine/ObjectSlot.h"

class CPlayer {
public:
    virtual ~CPlayer() = default;

    HOBJECT m_hBody = nullptr;   // the player's body object
};

inline CPlayer Player;
