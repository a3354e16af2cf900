// CFX: live effects. A stand-in doing the least until the effects are built: no
// effect is started.
#pragma once
#include "engine/ObjectSlot.h"

class CFX {
public:
    virtual ~CFX() = default;

    strFX* StartFX(const char* /*name*/, const Vec3& /*position*/) { return nullptr; }
    void RemoveFX(strFX*) {}
    void SetFXPosition(strFX*, const Vec3&) {}
    void SetFXColor(strFX*, uint32_t /*argb*/) {}   // the blinking of a light tints its effect
    void Render() {}
    void UpdateSprites() {}
};

inline CFX FX;
