// SpriteMgr: draws the world's sprite objects (OT_SPRITE engine objects, such
// as the glows lights make for themselves and the lens flare). Sprites are
// grouped by texture: one group holds up to 128 sprites and one vertex buffer
// per blend mode, so each texture and mode costs one draw call. The engine owns
// the objects; the manager owns one record per sprite, reached from the slot.
#pragma once
#include "base/ERotation.h"
#include "engine/ObjectFlags.h"
#include "engine/ObjectSlot.h"
#include "platform/gfx/Device.h"
#include "platform/math/Math.h"
#include "render/Vertices.h"

#include <cstdint>

// The flags a sprite reads are the object's two words (engine/ObjectFlags.h):
// OF_VISIBLE, OF_ORIENTED_SPRITE, OF_ALWAYS_TEST and OF_NOT_LIT (no depth test
// for the whole group, read from the group's record 0) of the first, the
// SPRITE_* bits of the second.

struct strSprites;

// One sprite.
struct strSingleSprite {
    HOBJECT object = nullptr;
    Vec3 position{};
    Vec3 size{1, 1, 1};           // x width, y height
    ERotation rotation{};
    uint32_t color = 0xFFFFFFFF;  // ARGB
    bool used = false;
    Vec3 forward{0, 0, 1}, up{0, 1, 0}, right{1, 0, 0};
    uint32_t objectFlags = 0;
    uint32_t spriteFlags = 0;
    float visibilityCountdown = 0;   // seconds to the next visibility test
    bool visible = false;
    strSprites* group = nullptr;
};

// The sprites of one texture.
struct strSprites {
    static constexpr int MAX_SINGLE_SPRITES = 128;
    enum Pass { kAdditive = 0, kMultiply = 1, kNormal = 2, kPasses = 3 };

    bool hidden = false;   // the last added sprite had SPRITE_HIDDEN_GROUP
    int texture = 0;
    strSingleSprite records[MAX_SINGLE_SPRITES];
    int used = 0;
    int drawn[kPasses] = {};
    plat::gfx::Ref<plat::gfx::VertexBuffer> buffers[kPasses];   // null: that mode not drawn
    strSprites* prev = nullptr;
    strSprites* next = nullptr;
};

class SpriteMgr {
public:
    static constexpr int kTextureIds = 1024;
    using Vertex = SpriteVertex;   // drawn with kSpriteVertexFVF

    SpriteMgr() = default;
    virtual ~SpriteMgr();
    SpriteMgr(const SpriteMgr&) = delete;
    SpriteMgr& operator=(const SpriteMgr&) = delete;
    // Every group freed and the manager not ready (tests).
    void Reset() { Release(); }

    void Init();      // world entry
    void Release();   // world exit: every group freed
    void Update();    // before the scene: visibility and vertex buffers
    void Render();    // inside the scene, after the effects

    // From EEngine::AddObject: the sprite record, set into the slot's two
    // sprite pointers. Nothing when either pointer is null or DrawSprites is off.
    void AddSprite(HOBJECT h, const ObjectDesc* desc);
    // From EEngine::DeleteObject: the record is freed; its group stays.
    void RemoveSprite(HOBJECT h);
    void SetPosition(HOBJECT h, const Vec3* position);
    void GetPosition(HOBJECT h, Vec3* out) const;
    void SetColor(HOBJECT h, uint32_t argb);
    void GetColor(HOBJECT h, uint32_t* out) const;
    void SetRotation(HOBJECT h, const ERotation* rotation);
    void GetRotation(HOBJECT h, ERotation* out) const;
    void SetScale(HOBJECT h, const Vec3* scale);
    void GetScale(HOBJECT h, Vec3* out) const;
    void SetObjectFlags(HOBJECT h, uint32_t flags);
    void SetSpriteFlags(HOBJECT h, uint32_t flags);

    // The record of a sprite object; null for none.
    static strSingleSprite* RecordOf(HOBJECT h);

    strSprites* m_pGroups = nullptr;            // newest first
    strSprites* m_pByTexture[kTextureIds] = {};
    float m_fFrameTime = 0;
    Vec3 m_vCameraPosition{}, m_vCameraUp{0, 1, 0}, m_vCameraRight{1, 0, 0}, m_vCameraForward{0, 0, 1};
    float m_fFarZ = 0;
    bool m_bReady = false;

private:
    void UpdateVisibility();
    void FillBuffers();
};

extern class SpriteMgr SpriteMgr;
