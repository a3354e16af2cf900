// Drawing the live effects: sprites and blood drops are collected each frame
// into one batch per texture, written as quads and drawn in three blending
// passes; sparks and tracers are drawn as short three-bladed streaks along
// their motion from one shared buffer.
#include "render/CFX.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/GameView.h"
#include "platform/gfx/SavedStates.h"
#include "render/ERenderer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace plat::gfx;

namespace {

// A group buffer holds 128 quads of six vertices, the streak buffer 64 streaks
// of 18 vertices.
constexpr uint32_t kGroupBufferBytes = 0x4800;
constexpr uint32_t kStreakBufferBytes = 0x4800;
static_assert(kGroupBufferBytes == (CFX::kGroupItems + 1) * 6 * sizeof(CFX::SpriteVertex));
static_assert(kStreakBufferBytes == CFX::kMaxStreaks * CFX::kStreakVertices * sizeof(CFX::StreakVertex));

// Bullet holes and other limited effects are small: past this they are not
// worth a quad whatever their own range says.
constexpr float kLimitedRange = 960.0f;
// Beyond this a glow grows with the square root of its distance, so that it
// keeps its apparent size.
constexpr float kLightSpriteGrowFrom = 100.0f;

enum : int { kKindAdditive = 0, kKindMultiply = 1, kKindNormal = 2 };

// Streak colours: a hot head fading to a reddish tail; tracers that are not
// bright are mostly transparent.
constexpr uint32_t kStreakHead = 0xFFFFFFB0u, kStreakTail = 0xFFA07060u;
constexpr uint32_t kDimTracerHead = 0x2FB0B0A0u, kDimTracerTail = 0x2F807060u;
constexpr float kTailBlade = 0.35f, kHeadBlade = 0.45f, kHeadLength = 3.0f;
// The blades are a fraction of a unit wide, which is under a pixel from a
// hundred units on: there no pixel centre falls inside them and the streak
// is not drawn at all. Farther off they widen with the distance, so that the
// tail blade always spans this angle (radians; some 1.5 pixels of a
// 480-line picture).
constexpr float kMinBladeAngle = 0.003f;

// How much a streak's blades are widened at its camera distance.
float BladeScale(const strFX& fx) { return std::max(1.0f, fx.cameraDistance * kMinBladeAngle / kTailBlade); }

int BlendKindOf(uint32_t blendFlags) {
    if (blendFlags & FXBLEND_ADDITIVE) return kKindAdditive;
    if (blendFlags & FXBLEND_MULTIPLY) return kKindMultiply;
    return kKindNormal;
}

using plat::gfx::SavedStates;
constexpr SavedStates::Entry RS(RenderState s) { return SavedStates::Of(s); }
constexpr SavedStates::Entry TSS(TextureStageState s) { return SavedStates::Of(s); }

// The group's buffer, made on first use. A buffer made on a device that has
// since gone (a device recreated after a failed reset) is made again.
bool GroupBufferReady(CFX::SpriteGroup& group, Device& d) {
    if (group.buffer && group.buffer->GetDevice() == &d) return true;
    group.buffer.Reset();
    Ref<VertexBuffer> made;
    if (!Succeeded(d.CreateVertexBuffer(kGroupBufferBytes, kUsageWriteOnly, CFX::kSpriteFVF, Pool::Managed, made)))
        return false;
    group.buffer = made;
    return bool(group.buffer);
}

// What the quads of a frame are turned towards.
struct CameraAxes {
    Vec3 up, right;
};

// Writes the six vertices of one sprite: two triangles around its draw
// position, height along A and width along B.
void WriteQuad(CFX::SpriteVertex* v, const strFX& fx, const CameraAxes& camera) {
    float half = 0.5f;
    if (fx.lightSprite && fx.cameraDistance > kLightSpriteGrowFrom) half = std::sqrt(fx.cameraDistance) * 0.1f * 0.5f;
    Vec3 axisA, axisB;
    if (fx.drawFlags & FXDRAW_OWN_AXES) {
        axisA = fx.up;
        axisB = fx.right;
    } else if (fx.flat) {
        // Lying in the horizontal plane: height along x, width along z.
        axisA = {1, 0, 0};
        axisB = {0, 0, 1};
    } else {
        axisA = camera.up;
        axisB = camera.right;
    }
    const Vec3 a = axisA * (half * fx.size.y);
    const Vec3 b = axisB * (half * fx.size.x);
    const Vec3& p = fx.drawPosition;
    struct Corner {
        Vec3 at;
        float u, v;
    };
    const Corner corners[6] = {
        {p + a - b, 0, 0}, {p + a + b, 1, 0}, {p + b - a, 1, 1},
        {p + b - a, 1, 1}, {p - a - b, 0, 1}, {p + a - b, 0, 0},
    };
    for (const Corner& c : corners) *v++ = {c.at.x, c.at.y, c.at.z, fx.packedColor, c.u, c.v};
}

// The quads of one group into its buffer; the blend kind of the last sprite
// written decides how the whole group is drawn.
void WriteGroup(CFX::SpriteGroup& group, Device& d, const CameraAxes& camera) {
    group.quadCount = 0;
    if (group.itemCount <= 0 || !GroupBufferReady(group, d)) return;
    void* locked = nullptr;
    if (!Succeeded(group.buffer->Lock(0, 0, &locked, 0)) || !locked) return;
    auto* vertices = static_cast<CFX::SpriteVertex*>(locked);
    for (int i = 0; i < group.itemCount && group.quadCount < CFX::kGroupItems; ++i) {
        const strFX* fx = group.items[i];
        if (!fx || fx->cameraDistance > fx->range) continue;
        group.blendKind = BlendKindOf(fx->blendFlags);
        WriteQuad(vertices + group.quadCount * 6, *fx, camera);
        ++group.quadCount;
    }
    group.buffer->Unlock();
}

// Writes the 18 vertices of one streak: three blades trailing back to where
// the effect was two updates ago and three short ones ahead of it.
void WriteStreak(CFX::StreakVertex* v, const strFX& fx) {
    const bool dim = fx.type == FX_TRACER && !fx.brightTracer;
    const uint32_t head = dim ? kDimTracerHead : kStreakHead;
    const uint32_t tail = dim ? kDimTracerTail : kStreakTail;
    const Vec3& p = fx.position;
    const Vec3& u = fx.up;
    const Vec3& r = fx.right;
    auto blade = [&](const Vec3& rim, const Vec3& end) {
        *v++ = {p.x, p.y, p.z, head};
        *v++ = {rim.x, rim.y, rim.z, tail};
        *v++ = {end.x, end.y, end.z, tail};
    };
    const float scale = BladeScale(fx);
    const float tailBlade = kTailBlade * scale, headBlade = kHeadBlade * scale;
    const Vec3 behind = fx.history[1];
    blade(p + u * tailBlade, behind);
    blade(p + r * tailBlade - u * tailBlade, behind);
    blade(p - r * tailBlade - u * tailBlade, behind);
    const Vec3 ahead = p + fx.forward * kHeadLength;
    blade(p + u * headBlade, ahead);
    blade(p + r * headBlade - u * headBlade, ahead);
    blade(p - r * headBlade - u * headBlade, ahead);
}

void DrawStreaks(Device& d, VertexBuffer* buffer, int streaks) {
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::ShadeMode, kShadeGouraud);
    d.SetRenderState(RenderState::FogEnable, 0);
    d.SetRenderState(RenderState::ZEnable, 1);
    d.SetRenderState(RenderState::ZWriteEnable, 0);
    const SavedStates saved(d, {RS(RenderState::CullMode), TSS(TextureStageState::ColorOp),
                                TSS(TextureStageState::ColorArg1), TSS(TextureStageState::ColorArg2),
                                TSS(TextureStageState::AlphaOp), TSS(TextureStageState::AlphaArg1),
                                TSS(TextureStageState::AlphaArg2), RS(RenderState::AlphaBlendEnable),
                                RS(RenderState::SrcBlend), RS(RenderState::DestBlend), RS(RenderState::BlendOp)});
    d.SetRenderState(RenderState::CullMode, kCullNone);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    d.SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    d.SetRenderState(RenderState::DestBlend, kBlendOne);
    d.SetRenderState(RenderState::BlendOp, kBlendOpAdd);
    d.SetTransform(TransformState::World, Matrix4{});
    d.SetStreamSource(0, buffer, 0, sizeof(CFX::StreakVertex));
    d.SetFVF(CFX::kStreakFVF);
    d.SetTexture(0, nullptr);
    d.DrawPrimitive(PrimitiveType::TriangleList, 0, uint32_t(streaks) * 6);
    // Flat is the engine's default shading; the rest goes back as it was.
    d.SetRenderState(RenderState::ShadeMode, kShadeFlat);
    saved.Restore();
}

// Stage 0 and the blending of one pass over the sprite batches.
void SetPassStates(Device& d, int kind) {
    auto tss = [&d](TextureStageState s, uint32_t v) { d.SetTextureStageState(0, s, v); };
    tss(TextureStageState::ColorArg1, kTaTexture);
    tss(TextureStageState::ColorArg2, kTaDiffuse);
    if (kind == kKindMultiply) {
        // Texture plus colour: a white sprite leaves the scene as it is, a
        // black one multiplies it by the texture.
        tss(TextureStageState::ColorOp, kTopAdd);
        tss(TextureStageState::AlphaOp, kTopDisable);
    } else {
        tss(TextureStageState::ColorOp, kTopModulate);
        tss(TextureStageState::AlphaArg1, kTaTexture);
        tss(TextureStageState::AlphaArg2, kTaDiffuse);
        tss(TextureStageState::AlphaOp, kTopModulate);
    }
    const uint32_t src = kind == kKindMultiply ? kBlendZero : kind == kKindNormal ? kBlendSrcAlpha : kBlendSrcColor;
    const uint32_t dest = kind == kKindMultiply ? kBlendSrcColor : kind == kKindNormal ? kBlendInvSrcAlpha : kBlendOne;
    d.SetRenderState(RenderState::SrcBlend, src);
    d.SetRenderState(RenderState::DestBlend, dest);
    d.SetRenderState(RenderState::BlendOp, kBlendOpAdd);
}

// Blood drops without a texture collect in group 0: they draw with no
// texture at all, not with whatever was bound last.
void BindGroupTexture(Device& d, int id) {
    if (id == 0) d.SetTexture(0, nullptr);
    else Renderer.SetTexture(0, unsigned(id));
}

void DrawSpriteBatches(Device& d, CFX::SpriteGroup (&groups)[CFX::kGroups]) {
    const SavedStates saved = SaveBlendAndDepth(d);
    d.SetRenderState(RenderState::CullMode, kCullNone);
    d.SetRenderState(RenderState::ZWriteEnable, 0);
    d.SetTransform(TransformState::World, Matrix4{});
    for (uint32_t stage = 1; stage <= 4; ++stage) {
        d.SetTextureStageState(stage, TextureStageState::ColorOp, kTopDisable);
        d.SetTextureStageState(stage, TextureStageState::AlphaOp, kTopDisable);
    }
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::AlphaRef, 0);
    d.SetRenderState(RenderState::AlphaTestEnable, 0);
    d.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
    d.SetFVF(CFX::kSpriteFVF);

    uint32_t depthTest = d.GetRenderState(RenderState::ZEnable);
    for (int kind : {kKindMultiply, kKindNormal, kKindAdditive}) {
        SetPassStates(d, kind);
        for (int id = 0; id < CFX::kGroups; ++id) {
            CFX::SpriteGroup& group = groups[id];
            if (group.quadCount <= 0 || group.blendKind != kind || !group.items[0] || !group.buffer) continue;
            // Glows shine through what stands before them.
            const uint32_t wanted = (group.items[0]->drawFlags & FXDRAW_LIGHT_SPRITE) ? 0 : 1;
            if (wanted != depthTest) {
                d.SetRenderState(RenderState::ZEnable, wanted);
                depthTest = wanted;
            }
            BindGroupTexture(d, id);
            d.SetStreamSource(0, group.buffer.Get(), 0, sizeof(CFX::SpriteVertex));
            d.DrawPrimitive(PrimitiveType::TriangleList, 0, uint32_t(group.quadCount) * 2);
        }
    }
    saved.Restore();
    d.SetRenderState(RenderState::CullMode, kCullCCW);
}

} // namespace

void CFX::UpdateSprites() {
    NoteCall("CFX::UpdateSprites");
    // Collect: every sprite and blood drop that is to be seen joins the group
    // of its texture. Update clears the groups too, but a frame may be drawn
    // without one (the game paused with the menu shut): starting afresh keeps
    // the same sprites from joining twice.
    for (SpriteGroup& group : m_Groups) group.itemCount = 0;
    for (int slot = 1; slot < MAX_FX; ++slot) {
        strFX& fx = m_FX[slot];
        if (!fx.active || (fx.type != FX_SPRITE && fx.type != FX_BLOODDROP)) continue;
        const float range = fx.limited ? kLimitedRange : fx.range;
        const bool drawn = fx.visible && (!fx.lightSprite || fx.lightVisible) && fx.cameraDistance <= range &&
                           fx.texture >= 0 && fx.texture < kGroups;
        if (!drawn) {
            --m_nRendered;
            continue;
        }
        SpriteGroup& group = m_Groups[fx.texture];
        if (group.itemCount < kGroupItems) group.items[group.itemCount++] = &fx;
    }

    // Write: the quads of every group into its own buffer.
    Device* d = g_pD3DInterface;
    CameraAxes camera;
    Camera.GetRight(&camera.right);
    camera.up = Camera.m_vUp;
    for (SpriteGroup& group : m_Groups) {
        if (d) WriteGroup(group, *d, camera);
        else group.quadCount = 0;
    }
}

void CFX::BuildStreaks() {
    m_nStreaks = 0;
    if (!m_pStreakVB) return;
    void* locked = nullptr;
    if (!Succeeded(m_pStreakVB->Lock(0, 0, &locked, 0)) || !locked) return;
    auto* vertices = static_cast<StreakVertex*>(locked);
    const bool multiplayer = !GameView.IsSinglePlayer();
    for (const strFX& fx : m_FX) {
        if (m_nStreaks == kMaxStreaks) break;
        if (!fx.active || (fx.type != FX_SPARK && fx.type != FX_TRACER) || fx.cameraDistance > fx.range) continue;
        // In a network game a tracer waits for its second update before it shows.
        if (multiplayer && fx.type == FX_TRACER && fx.frames <= 1) continue;
        WriteStreak(vertices + m_nStreaks * kStreakVertices, fx);
        ++m_nStreaks;
    }
    m_pStreakVB->Unlock();
}

void CFX::Render() {
    NoteCall("CFX::Render");
    if (!GameSettings.DrawFX) return;
    Device* d = g_pD3DInterface;
    if (!d) return;
    TraceTechs("CFX::Render");
    if (m_nStreaks > 0 && m_pStreakVB) DrawStreaks(*d, m_pStreakVB.Get(), m_nStreaks);
    if (GameSettings.DrawSprites) DrawSpriteBatches(*d, m_Groups);
    TraceTechs("Exiting CFX::Render");
}

void CFX::CreateStreakBuffer() {
    ReleaseStreakBuffer();
    if (Device* d = g_pD3DInterface)
        d->CreateVertexBuffer(kStreakBufferBytes, kUsageWriteOnly, kStreakFVF, Pool::Managed, m_pStreakVB);
}

void CFX::ReleaseStreakBuffer() {
    m_pStreakVB.Reset();
    m_nStreaks = 0;
}
