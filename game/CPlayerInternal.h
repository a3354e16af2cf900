// Small helpers the player's source files share, and what the game folder's
// other files reach of the player beyond its public face.
#pragma once
#include "game/CPlayer.h"
#include "platform/Random.h"
#include "platform/math/Math.h"

namespace player_detail {

// A random unit axis: each component a random sign times a random fraction,
// then normalised (the zero vector stays zero).
inline Vec3 RandomAxis() {
    Vec3 v;
    for (int i = 0; i < 3; ++i) {
        const float sign = (plat::Random() & 1) ? -1.0f : 1.0f;
        v[i] = sign * float(plat::Random() & 0xFFFF) / 65536.0f;
    }
    return Normalize(v);
}

}  // namespace player_detail

// The player's state the weapon, the items and the saved games use.
struct PlayerInternal {
    // The half size of the box of the body in use: what touches an item.
    static const Vec3& BoxHalf() { return Player.m_vBoxHalf; }
    // 0..4: how far a ladder lowers the weapon in view.
    static float LadderWeaponBlend() { return Player.m_fLadderWeaponBlend; }
    // A load into another world runs the player's first update again.
    static void RepeatFirstUpdate() { Player.m_bFirstUpdateDone = false; }
    // The quick keys' latches after a load: a key still held counts as held.
    static void LatchQuickKeys(bool saveHeld, bool loadHeld) {
        Player.m_bQuickSaveKey = saveHeld;
        Player.m_bQuickLoadKey = loadHeld;
    }
};
