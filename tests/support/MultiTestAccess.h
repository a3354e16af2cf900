// What tests set of the multiplayer session that only the session itself
// changes in play, set through the session's own operations.
#pragma once
#include "multi/CMulti.h"

struct MultiTestAccess {
    // This program's part in a session, GameView's copy with it.
    static void SetRole(NetRole role) { Multi.SetRole(role); }
};
