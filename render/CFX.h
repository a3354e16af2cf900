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
    void Render() {}
    void UpdateSprites() {}
    // World entry and exit and the per-frame step of the live effects: none yet.
    void OnEnterWorld() {}
    void OnExitWorld() {}
    void Update() {}
};

inline CFX FX;
