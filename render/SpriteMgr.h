// SpriteMgr: the sprites of OT_SPRITE objects. A stand-in doing the least until
// the sprite manager is built: it hands out records that keep the values the
// engine sets and draws nothing.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"

#include <cstdint>

struct strSprites {
    bool used = false;
    HOBJECT owner = nullptr;
    Vec3 position{};
    ERotation rotation{};
    Vec3 scale{1, 1, 1};
    uint32_t flags = 0;
    uint32_t flags2 = 0;
    uint32_t color = 0xFFFFFFFF;   // ARGB
};

class SpriteMgr {
public:
    static constexpr int kMaxSprites = 1024;

    virtual ~SpriteMgr() = default;
    void Reset() { *this = SpriteMgr(); }   // every value back to its start

    void Init() { NoteCall("SpriteMgr::Init"); }
    void Update() { NoteCall("SpriteMgr::Update"); }
    void Release() { NoteCall("SpriteMgr::Release"); }
    void Render() { NoteCall("SpriteMgr::Render"); }

    // The sprite record and the typed object of a new sprite; false (both null)
    // when none is free.
    bool AddSprite(HOBJECT owner, const char* /*file*/, strSprites** record, void** object) {
        for (strSprites& s : m_Sprites) {
            if (s.used) continue;
            s = strSprites{};
            s.used = true;
            s.owner = owner;
            *record = &s;
            *object = &s;
            return true;
        }
        *record = nullptr;
        *object = nullptr;
        return false;
    }
    void RemoveSprite(strSprites* record) {
        NoteCall("SpriteMgr::RemoveSprite");
        if (record) *record = strSprites{};
    }

    strSprites m_Sprites[kMaxSprites];
};

inline class SpriteMgr SpriteMgr;
