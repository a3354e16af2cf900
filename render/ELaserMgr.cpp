// Laser beams: the slot table, the beams' and the dust's geometry and drawing.
#include "render/ELaserMgr.h"

#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "base/GameSettings.h"
#include "base/Geometry.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "platform/gfx/SavedStates.h"
#include "render/ERenderer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace plat::gfx;

ELaserMgr LaserMgr;

namespace {

constexpr uint32_t kBeamBufferBytes = 0x12000;   // every slot's 12 vertices
constexpr uint32_t kDustBufferBytes = 0x90000;   // 4096 specks of 6 vertices
static_assert(kBeamBufferBytes == ELaserMgr::kMaxLasers * ELaserMgr::kBeamVertices * sizeof(ELaserMgr::Vertex));
static_assert(kDustBufferBytes == (ELaserMgr::kMaxDust + 1) * 6 * sizeof(ELaserMgr::Vertex));

constexpr float kBeamHalfWidth = 0.4f;
// The fewest pixels a beam stands across on the screen (its bright core about
// a third of that): a bar thinner than a pixel falls between the pixel
// centres and breaks up into dots.
constexpr float kMinBeamPixels = 5.0f;
constexpr float kDustStep = 6.0f;   // units between specks along a beam

// The flicker: a new alpha of 64..126 every frame.
uint32_t FlickerAlpha() { return uint32_t(64 + RandomInt() % 63) << 24; }

// The right axis of a beam looking from start to end. The orientation takes
// another axis for a beam along world up, and keeps its start value for a
// beam of no length, so the side always has width and is never NaN.
Vec3 SideOf(const Vec3& start, const Vec3& end) {
    ERotation look;
    look.SetDirection(end - start);
    return look.right;
}

// The beam's own colour at full strength: the callers' colours are dim
// (0x400000 a sight, 0x600000 a tripwire), and the glow's source-colour
// blend squares them (a sixteenth of full red for a sight); the hue is what
// they choose.
uint32_t FullStrength(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const uint32_t top = std::max({r, g, b});
    if (top == 0) return 0;
    return (r * 255 / top) << 16 | (g * 255 / top) << 8 | (b * 255 / top);
}

// Half the width a beam needs at a point to stand kMinBeamPixels across in the
// current view, and never less than its own half-width. A point behind the
// eye keeps the beam's own.
float HalfWidthAt(const Vec3& p) {
    const Vec3 view = TransformPoint(p, Camera.m_mView);
    const Mat4& projection = Camera.m_mProjection;
    const float w = view.x * projection.m[0][3] + view.y * projection.m[1][3] + view.z * projection.m[2][3] +
                    projection.m[3][3];
    const float scale = projection.m[1][1] * float(GameSettings.screenheight);
    if (!(w > 0.0f) || !(scale > 0.0f)) return kBeamHalfWidth;
    return std::max(kBeamHalfWidth, kMinBeamPixels * w / scale);
}

// Dust glows brighter than its beam: each channel times 2.5, kept to its
// low byte (a channel above 0x66 wraps round to a dim value).
uint32_t DustColour(uint32_t beam) {
    uint32_t dust = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t channel = (((beam >> shift) & 0xFF) * 5 / 2) & 0xFF;
        dust |= channel << shift;
    }
    return dust;
}

bool CreateBuffer(uint32_t bytes, Ref<VertexBuffer>& out) {
    out.Reset();
    Device* d = g_pD3DInterface;
    return d && Succeeded(d->CreateVertexBuffer(bytes, kUsageWriteOnly, kSpriteVertexFVF, Pool::Managed, out)) && out;
}

ELaserMgr::Vertex At(const Vec3& p, uint32_t colour, float u, float v) { return {p.x, p.y, p.z, colour, u, v}; }

}  // namespace

ELaserMgr::ELaserMgr() { Reset(); }

void ELaserMgr::Reset() {
    for (int i = 0; i < kMaxLasers; ++i) m_Lasers[i] = strLaser{false, i};
    m_pBeamVB.Reset();
    m_pDustVB.Reset();
    m_nBeams = m_nDust = 0;
    m_nBeamTexture = m_nDustTexture = 0;
}

int ELaserMgr::AddLaser(const Vec3& start, const Vec3& end, uint32_t colour, bool flag) { NoteCall("ELaserMgr::AddLaser");
    for (int i = 0; i < kMaxLasers; ++i) {
        if (m_Lasers[i].used) continue;
        m_Lasers[i] = strLaser{true, i, colour, flag, start, end, SideOf(start, end)};
        return i;
    }
    return kMaxLasers;
}

void ELaserMgr::SetLaser(int index, const Vec3& start, const Vec3& end) {
    if (index < 0 || index >= kMaxLasers) return;
    strLaser& beam = m_Lasers[index];
    beam.start = start;
    beam.end = end;
    beam.side = SideOf(start, end);
}

void ELaserMgr::RemoveLaser(int index) { NoteCall("ELaserMgr::RemoveLaser");
    if (index >= 0 && index < kMaxLasers) m_Lasers[index].used = false;
}

void ELaserMgr::RemoveAll() {
    for (strLaser& l : m_Lasers) l.used = false;
}

void ELaserMgr::Init() { NoteCall("ELaserMgr::Init");
    for (int i = 0; i < kMaxLasers; ++i) {
        m_Lasers[i].used = false;
        m_Lasers[i].index = i;
    }
    m_nBeams = m_nDust = 0;
    m_nBeamTexture = Renderer.GetTextureID("spr_laser_bialy.tga");
    m_nDustTexture = Renderer.GetTextureID("spr_pylek_lasera_bialy.tga");
    CreateBuffer(kBeamBufferBytes, m_pBeamVB);
    CreateBuffer(kDustBufferBytes, m_pDustVB);
}

void ELaserMgr::Release() { NoteCall("ELaserMgr::Release");
    RemoveAll();
    m_pBeamVB.Reset();
    m_pDustVB.Reset();
    m_nBeams = m_nDust = 0;
}

void ELaserMgr::Update() { NoteCall("ELaserMgr::Update");
    BuildBeams();
    ScatterDust();
    BuildDust();
}

// Two crossed quads per beam, one standing and one lying along the side axis,
// so the bar has body seen from above as well as from the side.
void ELaserMgr::BuildBeams() {
    if (!m_pBeamVB) return;
    m_nBeams = 0;
    void* data = nullptr;
    if (!Succeeded(m_pBeamVB->Lock(0, 0, &data, 0)) || !data) return;
    Vertex* out = static_cast<Vertex*>(data);
    for (const strLaser& beam : m_Lasers) {
        if (!beam.used) continue;
        const uint32_t c = FullStrength(beam.colour & 0xFFFFFF) | FlickerAlpha();
        const Vec3& s = beam.start;
        const Vec3& e = beam.end;
        // Each end as wide as the view needs there: far off, the bar widens
        // to stay a line on the screen.
        const float hs = HalfWidthAt(s), he = HalfWidthAt(e);
        const Vec3 ys{0, hs, 0}, ye{0, he, 0};
        const Vec3 ws = beam.side * hs, we = beam.side * he;
        const Vertex quads[kBeamVertices] = {
            At(s + ys, c, 0, 0), At(e + ye, c, 0, 1), At(s - ys, c, 1, 0),
            At(s - ys, c, 1, 0), At(e + ye, c, 0, 1), At(e - ye, c, 1, 1),
            At(s + ws, c, 1, 0), At(e + we, c, 1, 1), At(s - ws, c, 0, 0),
            At(s - ws, c, 0, 0), At(e + we, c, 1, 1), At(e - we, c, 0, 1),
        };
        std::memcpy(out + m_nBeams * kBeamVertices, quads, sizeof quads);
        ++m_nBeams;
    }
    m_pBeamVB->Unlock();
}

// A speck every few units along each beam, a little off the line and anywhere
// within its step, so the haze shimmers.
void ELaserMgr::ScatterDust() {
    m_nDust = 0;
    for (const strLaser& beam : m_Lasers) {
        if (!beam.used) continue;
        const Vec3 along = beam.end - beam.start;
        const float length = Length(along);
        const Vec3 direction = length > 0 ? along / length : along;
        const uint32_t colour = DustColour(beam.colour);
        for (float t = kDustStep; t < length; t += kDustStep) {
            Vec3 jitter;
            jitter.x = RandomSpread(1.0f);
            jitter.y = RandomSpread(1.0f);
            jitter.z = RandomSpread(1.0f);
            const Vec3 speck = beam.start + direction * (t + RandomFloat(kDustStep)) + jitter;
            if (AddDust(speck, colour)) break;
        }
    }
}

bool ELaserMgr::AddDust(const Vec3& position, uint32_t colour) {
    if (m_nDust >= kMaxDust) return true;
    m_DustPositions[m_nDust] = position;
    m_DustColours[m_nDust] = colour;
    ++m_nDust;
    return false;
}

// Each speck a small square facing the camera, of a new size every frame.
void ELaserMgr::BuildDust() {
    if (!m_pDustVB || m_nDust <= 0) return;
    void* data = nullptr;
    if (!Succeeded(m_pDustVB->Lock(0, 0, &data, 0)) || !data) return;
    Vertex* out = static_cast<Vertex*>(data);
    ERotation view;
    Camera.GetRotation(&view);
    Vec3 right;
    Camera.GetRight(&right);
    const Vec3 up = view.up;
    for (int i = 0; i < m_nDust; ++i) {
        const Vec3& p = m_DustPositions[i];
        const float h = RandomFloat(0.6f) + 0.2f;
        const uint32_t c = m_DustColours[i] | FlickerAlpha();
        const Vec3 q1 = p - up * h - right * h;
        const Vec3 q2 = p - up * h + right * h;
        const Vec3 q3 = p + up * h + right * h;
        const Vec3 q4 = p + up * h - right * h;
        const Vertex quad[6] = {
            At(q1, c, 0, 0), At(q3, c, 1, 1), At(q4, c, 0, 1),
            At(q1, c, 0, 0), At(q2, c, 1, 0), At(q3, c, 1, 1),
        };
        std::memcpy(out + i * 6, quad, sizeof quad);
    }
    m_pDustVB->Unlock();
}

void ELaserMgr::Render() { NoteCall("ELaserMgr::Render");
    Device* d = g_pD3DInterface;
    if (!d || !m_pBeamVB || m_nBeams <= 0) return;

    // The beams glow over the scene: they add light, are hidden behind walls
    // but never hide what lies behind them.
    const SavedStates saved = SaveBlendAndDepth(*d);

    d->SetRenderState(RenderState::CullMode, kCullNone);
    d->SetRenderState(RenderState::ZEnable, 1);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    d->SetTransform(TransformState::World, Matrix4{});
    SetStageOps(*d, 0, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse);
    SetAdditiveBlending(*d);

    Renderer.SetTexture(0, unsigned(m_nBeamTexture));
    d->SetStreamSource(0, m_pBeamVB.Get(), 0, sizeof(Vertex));
    d->SetFVF(kSpriteVertexFVF);
    d->DrawPrimitive(PrimitiveType::TriangleList, 0, uint32_t(m_nBeams) * 4);
    if (m_pDustVB && m_nDust > 0) {
        Renderer.SetTexture(0, unsigned(m_nDustTexture));
        d->SetStreamSource(0, m_pDustVB.Get(), 0, sizeof(Vertex));
        d->DrawPrimitive(PrimitiveType::TriangleList, 0, uint32_t(m_nDust) * 2);
    }

    saved.Restore();
    d->SetRenderState(RenderState::CullMode, kCullCCW);
}
