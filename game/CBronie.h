// CBronie: the player's first-person weapons. Stand-in doing the least: the aim
// blend the mouse reads and the reset the engine asks for; the weapons come
// with the game's own work.
#pragma once

class CBronie {
public:
    virtual ~CBronie() = default;

    void ResetToIdle() {}

    // 0..1, raised while the player aims in; the mouse slows down by it.
    float m_fAimBlend = 0.0f;
};

extern CBronie Bronie;
