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

// The player's state the weapon, the items and the saved games use, and the
// steps the main game and the saved games run.
struct PlayerInternal {
    static constexpr int kActionMelee = CPlayer::kActionMelee;
    static constexpr int kActionQuickSave = CPlayer::kActionQuickSave;
    static constexpr int kActionQuickLoad = CPlayer::kActionQuickLoad;

    // The world's entry and exit and the frame, as the main game runs them.
    static void OnEnterWorld() { Player.OnEnterWorld(); }
    static void OnExitWorld() { Player.OnExitWorld(); }
    static void PreUpdate() { Player.PreUpdate(); }
    static void Update() { Player.Update(); }
    static void Render() { Player.Render(); }
    // The menu key went down since the last call (see CPlayer::MenuKeyPressed).
    static bool MenuKeyPressed() { return Player.MenuKeyPressed(); }
    // The hits the main game routes to the player.
    static bool BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter) {
        return Player.BulletHit(weapon, hit, shooter);
    }
    static void OnExplosion(const Vec3& centre, float power) { Player.OnExplosion(centre, power); }
    // The saved block (CPlayerSave.cpp).
    static bool SaveGame(plat::ByteWriter& out) { return Player.SaveGame(out); }
    static bool LoadGame(plat::ByteReader& in) { return Player.LoadGame(in); }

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
