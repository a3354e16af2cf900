// The sprite manager: records, groups, visibility, buffers and drawing.
#include "render/SpriteMgr.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "platform/gfx/SavedStates.h"
#include "render/ERenderer.h"

#include <cmath>

using namespace plat::gfx;

// Draws textured quads that face the camera or keep their own axes, grouped by texture so that the
// quads of one group and blend mode go out in a single draw call. AddSprite claims a record in its
// texture's group and ties it to the object; the setters then change that record through the
// object's pointer. In each frame Update has to come before Render: it copies the camera,
// refreshes visibility, and writes the quads and their counts, which Render reads. Release frees
// the groups and stops both until Init is called again.
class SpriteMgr SpriteMgr;

namespace {

constexpr uint32_t kVerticesPerQuad = 6;
// Room for a full group in one pass: 128 sprites of 6 vertices at 24 bytes make 18432 bytes.
constexpr uint32_t kBufferBytes = strSprites::MAX_SINGLE_SPRITES * kVerticesPerQuad * sizeof(SpriteMgr::Vertex);
static_assert(sizeof(SpriteMgr::Vertex) == 24 && kBufferBytes == 18432);

// A sprite 5120 units away is looked at again once a second.
constexpr float kRetestPerUnit = 1.0f / 5120.0f;
constexpr float kFarRange = 16000.0f;
// cos 60 degrees: the sprite must lie within this cone round the view.
constexpr float kFacingCosine = 0.5f;
// Sprites that grow with distance keep their own size up to here.
constexpr float kGrowFrom = 100.0f;

// The blend passes a sprite's second flag word puts it in.
bool InPass(uint32_t spriteFlags, int pass) {
    // A sprite with both flags passes both named cases and is drawn once in each; one with neither
    // flag falls to the default case.
    switch (pass) {
    case strSprites::kAdditive: return (spriteFlags & SPRITE_ADDITIVE) != 0;
    case strSprites::kMultiply: return (spriteFlags & SPRITE_MULTIPLY) != 0;
    default: return (spriteFlags & (SPRITE_ADDITIVE | SPRITE_MULTIPLY)) == 0;
    }
}

// A new group gets the buffer of every pass its first sprite's flags ask for;
// one that cannot be made stays null and that mode is not drawn. The group
// never gets further buffers, so a later sprite of another blend mode in it is
// not drawn.
void MakeBuffersFor(strSprites& group, uint32_t spriteFlags) {
    Device* d = g_pD3DInterface;
    if (!d) return;
    for (int pass = 0; pass < strSprites::kPasses; ++pass) {
        if (!InPass(spriteFlags, pass) || group.buffers[pass]) continue;
        Ref<VertexBuffer> buffer;
        if (Succeeded(d->CreateVertexBuffer(kBufferBytes, kUsageWriteOnly, kSpriteVertexFVF, Pool::Managed, buffer)))
            group.buffers[pass] = buffer;
    }
}

// FillBuffers reads the record's own axes, not its rotation, so every change of rotation has to be
// followed by this copy.
void CopyAxes(strSingleSprite& r) {
    r.forward = r.rotation.forward;
    r.up = r.rotation.up;
    r.right = r.rotation.right;
}

void SetStage0(Device& d, uint32_t colorOp, uint32_t colorArg2, uint32_t alphaArg2) {
    SetStageOps(d, 0, colorOp, kTaTexture, colorArg2, kTopModulate, kTaTexture, alphaArg2);
}

// Each case sets both blend factors, because the passes run one after another on the same device
// and would otherwise inherit the previous pair.
void SetPassStates(Device& d, int pass) {
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::BlendOp, kBlendOpAdd);
    switch (pass) {
    case strSprites::kAdditive:
        // The alpha test is left as the scene had it.
        SetStage0(d, kTopModulate, kTaCurrent, kTaDiffuse);
        // The source is multiplied by itself before it is added: a channel of 0.5 adds 0.25 to the
        // scene, so dark parts of the picture fade out quickly.
        d.SetRenderState(RenderState::SrcBlend, kBlendSrcColor);
        d.SetRenderState(RenderState::DestBlend, kBlendOne);
        break;
    case strSprites::kMultiply:
        // The colour comes from the texture alone, so a colour given through SetColor does not
        // tint a sprite in this pass.
        SetStage0(d, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        // The result is the scene times the texture: white leaves the scene as it was and black
        // turns it black.
        d.SetRenderState(RenderState::SrcBlend, kBlendZero);
        d.SetRenderState(RenderState::DestBlend, kBlendSrcColor);
        d.SetRenderState(RenderState::AlphaTestEnable, 0);
        d.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
        break;
    default:
        SetStage0(d, kTopModulate, kTaDiffuse, kTaCurrent);
        d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
        d.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
        d.SetRenderState(RenderState::AlphaRef, 0);
        d.SetRenderState(RenderState::AlphaTestEnable, 0);
        d.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
        break;
    }
}

} // namespace

SpriteMgr::~SpriteMgr() { Release(); }

// Only the lookup by texture is cleared, not the list of groups. Release has to run before a
// second Init, or the old groups stay in the list where AddSprite cannot find them.
void SpriteMgr::Init() {
    NoteCall("SpriteMgr::Init");
    for (strSprites*& g : m_pByTexture) g = nullptr;
    m_bReady = true;
}

void SpriteMgr::Release() {
    NoteCall("SpriteMgr::Release");
    for (strSprites* g = m_pGroups; g;) {
        strSprites* next = g->next;
        // A sprite object still standing keeps its slot but loses the record,
        // so deleting it later does not reach into the freed group.
        for (strSingleSprite& r : g->records) {
            // The object may have been given another record since, so its pointer is cleared only
            // while it still leads to this one.
            HOBJECT h = r.used ? r.object : nullptr;
            if (h && h->pSpriteRecord == &r) Engine.SetSpriteRecord(h, nullptr);
        }
        delete g;   // its buffers go with it
        g = next;
    }
    m_pGroups = nullptr;
    for (strSprites*& g : m_pByTexture) g = nullptr;
    m_bReady = false;
}

// --- per object ---

void SpriteMgr::AddSprite(HOBJECT h, const ObjectDesc* desc) {
    NoteCall("SpriteMgr::AddSprite");
    // With sprites switched off the object gets no record here, and switching them on later does
    // not make one.
    if (!h || !desc || !GameSettings.DrawSprites) return;
    TraceTechs(desc->fileName);
    const int texture = Renderer.GetTextureID(desc->fileName);
    // The id is used directly as an index into m_pByTexture, so anything outside the table is
    // turned away first.
    if (texture < 0 || texture >= kTextureIds) return;

    strSprites* group = m_pByTexture[texture];
    if (!group) {
        group = new strSprites();
        group->texture = texture;
        // New groups go in at the head of the list, so within a pass the group made last is drawn
        // first.
        group->next = m_pGroups;
        if (m_pGroups) m_pGroups->prev = group;
        m_pGroups = group;
        m_pByTexture[texture] = group;
        MakeBuffersFor(*group, desc->flags2);
    }

    strSingleSprite* record = nullptr;
    // The first free slot is taken, which lets removed sprites make room for new ones. Records
    // stay where they are, since objects hold pointers to them.
    for (strSingleSprite& r : group->records)
        if (!r.used) {
            record = &r;
            break;
        }
    // The group is full. The object is left without a record, so the setters and getters ignore
    // it.
    if (!record) {
        Engine.SetSpriteRecord(h, nullptr);
        TraceTechs(desc->fileName);
        TraceTechs("Przekroczono MAX_SINGLE_SPRITES");
        return;
    }

    *record = strSingleSprite{};
    // The slot was reset just above, so no countdown or visibility is carried over from the sprite
    // that held it before.
    record->used = true;
    ++group->used;
    record->objectFlags = desc->flags;
    record->spriteFlags = desc->flags2;
    record->position = desc->position;
    record->size = desc->scale;
    record->rotation = desc->rotation;
    CopyAxes(*record);
    record->color = 0xFFFFFFFF;
    record->object = h;
    record->group = group;
    Engine.SetSpriteRecord(h, record);
    // One flag serves the whole group and each addition writes it, so the sprite added last
    // decides whether Render skips this texture.
    group->hidden = (desc->flags2 & SPRITE_HIDDEN_GROUP) != 0;
}

void SpriteMgr::RemoveSprite(HOBJECT h) {
    NoteCall("SpriteMgr::RemoveSprite");
    strSingleSprite* r = h && h->m_bUsed ? RecordOf(h) : nullptr;
    // Clearing the used mark makes a second removal return here, so the group's count cannot drop
    // twice for one sprite. An emptied group keeps its buffers for later sprites of the same
    // texture.
    if (!r || !r->group || !r->used) return;
    --r->group->used;
    r->used = false;
}

// The object's pointer is cast to a sprite record, which holds only for OT_SPRITE objects; others
// and null give null. The setters then do nothing, and the getters leave the caller's value
// untouched.
strSingleSprite* SpriteMgr::RecordOf(HOBJECT h) {
    return h && h->m_nType == OT_SPRITE ? static_cast<strSingleSprite*>(h->pSpriteRecord) : nullptr;
}

void SpriteMgr::SetPosition(HOBJECT h, const Vec3* p) {
    if (strSingleSprite* r = RecordOf(h); r && p) r->position = *p;
}
void SpriteMgr::GetPosition(HOBJECT h, Vec3* out) const {
    if (const strSingleSprite* r = RecordOf(h); r && out) *out = r->position;
}
void SpriteMgr::SetColor(HOBJECT h, uint32_t argb) {
    if (strSingleSprite* r = RecordOf(h)) r->color = argb;
}
void SpriteMgr::GetColor(HOBJECT h, uint32_t* out) const {
    if (const strSingleSprite* r = RecordOf(h); r && out) *out = r->color;
}
void SpriteMgr::SetRotation(HOBJECT h, const ERotation* rotation) {
    strSingleSprite* r = RecordOf(h);
    if (!r || !rotation) return;
    r->rotation = *rotation;
    CopyAxes(*r);
}
void SpriteMgr::GetRotation(HOBJECT h, ERotation* out) const {
    if (const strSingleSprite* r = RecordOf(h); r && out) *out = r->rotation;
}
// FillBuffers takes x as the width and y as the height of the quad; z has no effect on it.
void SpriteMgr::SetScale(HOBJECT h, const Vec3* scale) {
    if (strSingleSprite* r = RecordOf(h); r && scale) r->size = *scale;
}
void SpriteMgr::GetScale(HOBJECT h, Vec3* out) const {
    if (const strSingleSprite* r = RecordOf(h); r && out) *out = r->size;
}
void SpriteMgr::SetObjectFlags(HOBJECT h, uint32_t flags) {
    if (strSingleSprite* r = RecordOf(h)) r->objectFlags = flags;
}
void SpriteMgr::SetSpriteFlags(HOBJECT h, uint32_t flags) {
    strSingleSprite* r = RecordOf(h);
    if (!r) return;
    // The group's buffers and its hidden flag stay as they were.
    r->spriteFlags = flags;
}

// --- each frame ---

void SpriteMgr::Update() {
    NoteCall("SpriteMgr::Update");
    if (!m_bReady || !GameSettings.DrawSprites) return;
    m_fFrameTime = Engine.GetFrameTime();
    Camera.GetPosition(&m_vCameraPosition);
    ERotation view;
    Camera.GetRotation(&view);
    m_vCameraUp = view.up;
    m_vCameraRight = view.right;
    m_vCameraForward = view.forward;
    Camera.GetFarZ(&m_fFarZ);
    // The order matters: FillBuffers reads the visible marks set here, and both work from the
    // camera values copied above.
    UpdateVisibility();
    FillBuffers();
}

void SpriteMgr::UpdateVisibility() {
    for (strSprites* g = m_pGroups; g; g = g->next) {
        for (strSingleSprite& r : g->records) {
            if (!r.used) continue;
            if (!(r.objectFlags & OF_ALWAYS_TEST)) {
                // Until the countdown runs out the sprite keeps its last visibility result.
                // OF_ALWAYS_TEST skips the wait and tests it in each update.
                r.visibilityCountdown -= m_fFrameTime;
                if (r.visibilityCountdown > 0) continue;
            }
            const Vec3 d = m_vCameraPosition - r.position;
            const float dist = Length(d);
            // The nearer the sprite, the sooner it is tested again: 2560 units away gives 2560 /
            // 5120 = 0.5 seconds.
            r.visibilityCountdown = dist * kRetestPerUnit;
            if (!(r.spriteFlags & SPRITE_FAR_RANGE)) {
                // The second test asks whether one step forward takes the camera further away.
                // With a sprite 10 units straight behind, the length grows from 10 to 11 and it is
                // hidden; with one 10 units ahead it shrinks to 9.
                if (dist > m_fFarZ || Length(d + m_vCameraForward) > dist) {
                    r.visible = false;
                    continue;
                }
            }
            // Behind the camera fails here too, whatever the range.
            const float length = dist == 0 ? 1.0f : dist;
            // The vector runs from the sprite to the camera, so a sprite straight ahead gives -1
            // and one at exactly 60 degrees gives -0.5, which already fails. At distance zero the
            // divisor of 1 avoids 0 / 0, and the dot product of 0 hides the sprite.
            r.visible = Dot(d / length, m_vCameraForward) < -kFacingCosine;
        }
    }
}

void SpriteMgr::FillBuffers() {
    for (strSprites* g = m_pGroups; g; g = g->next) {
        // The counts are cleared before anything can be skipped, so an empty group or a failed
        // lock leaves zero and Render does not draw last frame's quads.
        for (int& n : g->drawn) n = 0;
        if (g->used == 0) continue;
        for (int pass = 0; pass < strSprites::kPasses; ++pass) {
            VertexBuffer* buffer = g->buffers[pass].Get();
            void* memory = nullptr;
            if (!buffer || !Succeeded(buffer->Lock(0, 0, &memory, kLockDiscard | kLockNoOverwrite))) continue;
            if (!memory) {
                buffer->Unlock();
                continue;
            }
            auto* v = static_cast<Vertex*>(memory);
            // This count is also the place of the next quad, so quads are packed without gaps even
            // when records between them are skipped.
            int& drawn = g->drawn[pass];
            for (const strSingleSprite& r : g->records) {
                if (drawn >= strSprites::MAX_SINGLE_SPRITES) break;
                if (!r.used || !r.visible || !(r.objectFlags & OF_VISIBLE) || !InPass(r.spriteFlags, pass))
                    continue;
                const float range = (r.spriteFlags & SPRITE_FAR_RANGE) ? kFarRange : m_fFarZ;
                // The distance is checked again in each frame, because the visible mark may be
                // left over from before the last countdown began.
                const float dist = Length(m_vCameraPosition - r.position);
                if (dist > range) continue;
                float half = 0.5f;
                // Size grows with the square root of distance: at 100 units the half size is still
                // 0.5, so there is no jump, and at 400 it is 20 * 0.1 * 0.5 = 1, twice as large.
                if ((r.spriteFlags & SPRITE_GROWS) && dist > kGrowFrom) half = std::sqrt(dist) * 0.1f * 0.5f;
                const bool own = (r.objectFlags & OF_ORIENTED_SPRITE) != 0;
                const Vec3 a = (own ? r.up : m_vCameraUp) * (half * r.size.y);
                const Vec3 b = (own ? r.right : m_vCameraRight) * (half * r.size.x);
                const Vec3& p = r.position;
                // Here a points up and b right. The two triangles share the diagonal from the top
                // left to the bottom right corner, whose vertices are therefore written twice.
                const Vec3 corners[kVerticesPerQuad] = {p + (a - b), p + (a + b), p + (b - a),
                                                        p + (b - a), p + (-a - b), p + (a - b)};
                constexpr float u[kVerticesPerQuad] = {0, 1, 1, 1, 0, 0};
                constexpr float tv[kVerticesPerQuad] = {0, 0, 1, 1, 1, 0};
                Vertex* quad = v + drawn * kVerticesPerQuad;
                for (uint32_t i = 0; i < kVerticesPerQuad; ++i)
                    quad[i] = Vertex{corners[i].x, corners[i].y, corners[i].z, r.color, u[i], tv[i]};
                ++drawn;
            }
            buffer->Unlock();
        }
    }
}

void SpriteMgr::Render() {
    NoteCall("SpriteMgr::Render");
    Device* d = g_pD3DInterface;
    if (!m_bReady || !GameSettings.DrawSprites || !d) return;

    const SavedStates saved = SaveBlendAndDepth(*d);
    d->SetRenderState(RenderState::CullMode, kCullNone);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    // Remembers the depth test setting, so the loop changes it only when a group needs the other
    // one.
    bool depthTest = d->GetRenderState(RenderState::ZEnable) != 0;
    // The corners were computed in world space, so the world transform has to be the identity.
    d->SetTransform(TransformState::World, Matrix4{});
    for (uint32_t stage = 1; stage <= 4; ++stage) {
        d->SetTextureStageState(stage, TextureStageState::ColorOp, kTopDisable);
        d->SetTextureStageState(stage, TextureStageState::AlphaOp, kTopDisable);
    }

    // The pass is the outer loop, so its blend states are set once for all groups. Quads are not
    // sorted by distance.
    for (int pass = 0; pass < strSprites::kPasses; ++pass) {
        SetPassStates(*d, pass);
        for (strSprites* g = m_pGroups; g; g = g->next) {
            if (g->hidden || g->used == 0 || g->drawn[pass] == 0 || !g->buffers[pass]) continue;
            const bool wantDepth = !(g->records[0].objectFlags & OF_NOT_LIT);
            if (wantDepth != depthTest) {
                d->SetRenderState(RenderState::ZEnable, wantDepth ? 1 : 0);
                depthTest = wantDepth;
            }
            Renderer.SetTexture(0, unsigned(g->texture));
            d->SetStreamSource(0, g->buffers[pass].Get(), 0, sizeof(Vertex));
            d->SetProgram(nullptr);
            d->SetFVF(kSpriteVertexFVF);
            // Two triangles per quad: 5 quads give 10 triangles, read from 30 vertices.
            d->DrawPrimitive(PrimitiveType::TriangleList, 0, uint32_t(2 * g->drawn[pass]));
        }
    }

    saved.Restore();
    // Culling is left at kCullCCW, whatever it was before the call.
    d->SetRenderState(RenderState::CullMode, kCullCCW);
}
