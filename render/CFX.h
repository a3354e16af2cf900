// CFX: live effects and effect descriptions. A stand-in doing the least until
// the effects are built: no effect is started and no description is read; the
// starts only note themselves, and the last description handed over is kept
// so that what a caller asked for can be read back.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

struct ItemDescription;

// Effect types (`strFXDesc::type`).
inline constexpr int32_t FX_NONE = 0;
inline constexpr int32_t FX_SPRITE = 1;
inline constexpr int32_t FX_MESH = 2;
inline constexpr int32_t FX_TRACER = 3;   // a bullet tracer, made only by code

// One effect description: for now the fields that code filling a description
// on its stack sets (the shooter's tracer), with the defaults of a new record.
struct strFXDesc {
    static constexpr int kNameBytes = 256;

    char name[kNameBytes] = "";
    int32_t type = FX_NONE;
    Vec3 position{};
    Vec3 scale{1, 1, 1};
    bool move = false;
    Vec3 velocity{};
    ERotation orientation{};
    bool useRotation = false;
    float lifeTime = 1.0f;            // seconds; negative: never ends by time
    float lifeTimeRandom = 0;
    float gravity = 0;
    const ItemDescription* weapon = nullptr;   // the weapon that fired a tracer
    HOBJECT owner = nullptr;                   // the object that fired it, left out of its hit test
    uint32_t objectFlags = 1;

    void Reset() {
        const HOBJECT keptOwner = owner;
        *this = strFXDesc{};
        owner = keptOwner;
    }
};

// One live effect: the fields a caller may write after a start.
struct strFX {
    char name[strFXDesc::kNameBytes] = "";
    bool active = false;
    HOBJECT meshObject = nullptr;   // the engine mesh of a mesh effect
    Vec3 position{};
    ERotation orientation{};
    bool rocket = false;
    const ItemDescription* weapon = nullptr;
    HOBJECT owner = nullptr;
};

class CFX {
public:
    virtual ~CFX() = default;
    // No start noted yet and no description kept.
    void Reset() {
        m_LastDesc = strFXDesc{};
        m_nStarts = 0;
    }

    strFX* StartFX(const char* /*name*/, const Vec3& /*position*/) { return nullptr; }
    // Starts an effect from a description, attached to the object's socket when
    // given. Nothing starts yet: the description is kept, and null comes back.
    strFX* AddFX(const strFXDesc* desc, HOBJECT /*attach*/ = nullptr, const char* /*socket*/ = nullptr,
                 bool /*follow*/ = false) {
        NoteCall("CFX::AddFX");
        if (!desc) return nullptr;
        m_LastDesc = *desc;
        ++m_nStarts;
        return nullptr;
    }
    // The description of that name at a point (offset) and orientation, or on
    // an object's socket. No description is read yet, so none is found.
    strFX* AddFXByName(const char* /*name*/, const Vec3* /*position*/, const ERotation* /*orientation*/) {
        NoteCall("CFX::AddFXByName");
        return nullptr;
    }
    strFX* AddFXAttached(const char* /*name*/, HOBJECT /*attach*/, const char* /*socket*/, bool /*follow*/) {
        NoteCall("CFX::AddFXAttached");
        return nullptr;
    }
    // A copy of the description moved to the point and, when given, turned.
    strFX* AddFXAt(const strFXDesc* desc, const Vec3* position, const ERotation* orientation) {
        NoteCall("CFX::AddFXAt");
        if (!desc) return nullptr;
        m_LastDesc = *desc;
        if (position) m_LastDesc.position += *position;
        if (orientation) m_LastDesc.orientation = *orientation;
        ++m_nStarts;
        return nullptr;
    }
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

    // What the starts were given: the last description and how many starts
    // from a description there were.
    strFXDesc m_LastDesc;
    int m_nStarts = 0;
};

inline CFX FX;
