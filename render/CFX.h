// CFX: live effects. A stand-in doing the least until the effects are built: no
// effect is started.
#pragma once
#include "base/CallNotes.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

class CFX {
public:
    virtual ~CFX() = default;

    strFX* StartFX(const char* /*name*/, const Vec3& /*position*/) { return nullptr; }
    void RemoveFX(strFX*) { NoteCall("CFX::RemoveFX"); }
    void SetFXPosition(strFX*, const Vec3&) { NoteCall("CFX::SetFXPosition"); }
    // The blinking of a light tints its effect.
    void SetFXColor(strFX*, uint32_t /*argb*/) { NoteCall("CFX::SetFXColor"); }
    void Render() { NoteCall("CFX::Render"); }
    void UpdateSprites() { NoteCall("CFX::UpdateSprites"); }

    // Tests the segment a -> b against the world's objects, leaving out ignore1
    // (the player's body when null), ignore2, ladders and killed objects, and on
    // request effect meshes, characters and dead characters. Segments shorter
    // than 1 (sum of the axis distances) never hit. On a hit, a becomes the hit
    // point and b the surface normal.
    bool FindSegmentHit(Vec3* a, Vec3* b, HOBJECT ignore1, bool skipEffects, HOBJECT ignore2, bool skipCharacters,
                        bool skipDead);
    // World entry and exit and the per-frame step of the live effects: none yet.
    void OnEnterWorld() { NoteCall("CFX::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CFX::OnExitWorld"); }
    void Update() { NoteCall("CFX::Update"); }
};

inline CFX FX;
