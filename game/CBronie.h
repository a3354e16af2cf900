// CBronie: the player's first-person weapons. Stand-in doing the least: the aim
// blend the mouse reads and the reset the engine asks for; the weapons come
// with the game's own work.
#pragma once
#include "engine/ObjectSlot.h"

class CBronie {
public:
    virtual ~CBronie() = default;

    // The weapon in the player's hands: its record names its engine object.
    struct Weapon {
        HOBJECT m_hObject = nullptr;
    };

    void ResetToIdle() {}
    void Render() {}   // the weapons' drawing step at the end of the scene
    // World entry and exit and the per-frame step: no weapons yet, nothing to do.
    void OnEnterWorld() {}
    void OnExitWorld() {}
    void Update() {}

    Weapon* m_pCurrentWeapon = nullptr;   // null: empty hands

    // 0..1, raised while the player aims in; the mouse slows down by it.
    float m_fAimBlend = 0.0f;
};

extern CBronie Bronie;
