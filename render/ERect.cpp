// Screen quads: the vertex buffer, the 2D state block and drawing.
#include "render/ERect.h"

#include "engine/DeviceGlobals.h"
#include "platform/gfx/Device.h"
#include "render/ERenderer.h"

#include <algorithm>
#include <cstring>

using namespace plat::gfx;

namespace {

// The states a quad saves, in the order of saving and of restoring.
struct QuadState {
    bool stage;   // a texture-stage state of stage 0, else a render state
    uint32_t id;
};
// Save and Restore walk this table by index, so entry i belongs to m_Values[i]. It must cover each
// render state and stage 0 state that SetRenderStates, SetBlendMode and RenderTextureOnly change.
// A list shorter than kCount would still compile, its tail silently becoming render state 0.
constexpr QuadState kQuadStates[SavedQuadStates::kCount] = {
    {false, uint32_t(RenderState::AlphaBlendEnable)},
    {true, uint32_t(TextureStageState::AlphaArg1)},
    {true, uint32_t(TextureStageState::AlphaArg2)},
    {true, uint32_t(TextureStageState::AlphaOp)},
    {true, uint32_t(TextureStageState::ColorArg1)},
    {true, uint32_t(TextureStageState::ColorArg2)},
    {true, uint32_t(TextureStageState::ColorOp)},
    {false, uint32_t(RenderState::SrcBlend)},
    {false, uint32_t(RenderState::DestBlend)},
    {false, uint32_t(RenderState::BlendOp)},
    {false, uint32_t(RenderState::AlphaRef)},
    {false, uint32_t(RenderState::AlphaTestEnable)},
    {false, uint32_t(RenderState::AlphaFunc)},
    {false, uint32_t(RenderState::CullMode)},
    {false, uint32_t(RenderState::ZWriteEnable)},
    {false, uint32_t(RenderState::ZEnable)},
};

void SetRS(Device& d, RenderState s, uint32_t v) { d.SetRenderState(s, v); }
void SetTSS0(Device& d, TextureStageState s, uint32_t v) { d.SetTextureStageState(0, s, v); }

// The states both ways of drawing a quad share: blending order, alpha test,
// no culling and no depth.
void SetCommonQuadStates(Device& d) {
    SetRS(d, RenderState::BlendOp, kBlendOpAdd);
    // With the greater-or-equal test below, a pixel of alpha 5 is dropped and one of alpha 6 is
    // drawn, so nearly invisible parts of a picture cost no blending.
    SetRS(d, RenderState::AlphaRef, 6);
    SetRS(d, RenderState::AlphaTestEnable, 1);
    SetRS(d, RenderState::AlphaFunc, kCmpGreaterEqual);
    SetRS(d, RenderState::CullMode, kCullNone);
    // Without depth, quads cover each other purely in the order they are drawn.
    SetRS(d, RenderState::ZWriteEnable, 0);
    SetRS(d, RenderState::ZEnable, 0);
}

} // namespace

// A second Save before Restore overwrites the first set of values, so brackets on the same object
// must not nest.
void SavedQuadStates::Save() {
    Device* d = g_pD3DInterface;
    if (!d) return;
    for (int i = 0; i < kCount; ++i) {
        const QuadState& s = kQuadStates[i];
        if (s.stage) d->GetTextureStageState(0, TextureStageState(s.id), &m_Values[i]);
        else d->GetRenderState(RenderState(s.id), &m_Values[i]);
    }
    m_bSaved = true;
}

// The saved flag stays set, so a repeated call writes the same values again.
void SavedQuadStates::Restore() const {
    Device* d = g_pD3DInterface;
    if (!d || !m_bSaved) return;
    for (int i = 0; i < kCount; ++i) {
        const QuadState& s = kQuadStates[i];
        if (s.stage) d->SetTextureStageState(0, TextureStageState(s.id), m_Values[i]);
        else d->SetRenderState(RenderState(s.id), m_Values[i]);
    }
}

ERect::ERect() = default;

ERect::~ERect() { Release(); }

void ERect::Create(const char* texture, float x1, float y1, float x2, float y2, uint32_t color) {
    // Releasing first means a failed Create leaves the quad not created instead of still drawing
    // its old picture.
    if (m_bCreated) Release();
    // A texture whose file is missing keeps its id in the registry, but the
    // quad draws nothing with it.
    int id = Renderer.GetTextureID(texture);
    const strtexture* record = Renderer.GetTextureByID(unsigned(id));
    if (id == 0 || !record || !record->m_pTexture) return;
    m_iTexture = id;
    m_fX1 = x1;
    m_fY1 = y1;
    m_fX2 = x2;
    m_fY2 = y2;
    m_dwColor = color;
    Device* d = g_pD3DInterface;
    if (!d || !Succeeded(d->CreateVertexBuffer(kVertices * sizeof(TLVertex), kUsageWriteOnly, kFVF, Pool::Managed,
                                               m_pVB))) {
        m_pVB.Reset();
        return;
    }
    // Set before the vertices are written, because WriteVertices returns at once while this is
    // false.
    m_bCreated = true;
    WriteVertices();
}

// Texture id, rectangle and colour keep their last values; the texture itself stays with the
// registry.
void ERect::Release() {
    m_pVB.Reset();
    m_bCreated = false;
}

void ERect::SetRect(float x1, float y1, float x2, float y2) {
    if (!m_bCreated) return;
    m_fX1 = x1;
    m_fY1 = y1;
    m_fX2 = x2;
    m_fY2 = y2;
    WriteVertices();
}

// Before Create this only stores the colour, and a successful Create then replaces it with its
// own.
void ERect::SetColor(uint32_t color) {
    m_dwColor = color;
    WriteVertices();
}

void ERect::SetAlpha(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // The fraction is cut off: 0.5 gives 127.5 and so 127, while 1.0 gives 255. The clamp above
    // keeps the result within one byte.
    uint32_t a = uint32_t(alpha * 255.0f);
    // Alpha is the top byte: 0xFFFF8000 at alpha 0.5 becomes 0x7FFF8000.
    m_dwColor = (m_dwColor & 0x00FFFFFFu) | (a << 24);
    WriteVertices();
}

void ERect::WriteVertices() {
    if (!m_bCreated || !m_pVB) return;
    void* p = nullptr;
    // When the lock fails the buffer keeps its old picture, but the members already hold the new
    // values, so the next successful write catches up.
    if (!Succeeded(m_pVB->Lock(0, 0, &p, 0)) || !p) return;
    const uint32_t c = m_dwColor;
    const TLVertex v[kVertices] = {
        {m_fX1, m_fY1, 1.0f, 1.0f, c, 0.0f, 0.0f}, {m_fX1, m_fY2, 1.0f, 1.0f, c, 0.0f, 1.0f},
        {m_fX2, m_fY2, 1.0f, 1.0f, c, 1.0f, 1.0f}, {m_fX2, m_fY2, 1.0f, 1.0f, c, 1.0f, 1.0f},
        {m_fX2, m_fY1, 1.0f, 1.0f, c, 1.0f, 0.0f}, {m_fX1, m_fY1, 1.0f, 1.0f, c, 0.0f, 0.0f},
    };
    std::memcpy(p, v, sizeof v);
    m_pVB->Unlock();
}

// The corners go only into the buffer, not into the members. A later SetRect, SetColor or SetAlpha
// rewrites the plain rectangle over them, so set the colour first and the corners last.
void ERect::SetCorners(float tlx, float tly, float trx, float try_, float brx, float bry, float blx, float bly,
                       float uLeft, float uRight, float vTop, float vBottom, float depth) {
    if (!m_bCreated || !m_pVB) return;
    void* p = nullptr;
    if (!Succeeded(m_pVB->Lock(0, 0, &p, 0)) || !p) return;
    const uint32_t c = m_dwColor;
    const TLVertex tl{tlx, tly, depth, depth, c, uLeft, vTop};
    const TLVertex tr{trx, try_, depth, depth, c, uRight, vTop};
    const TLVertex br{brx, bry, depth, depth, c, uRight, vBottom};
    const TLVertex bl{blx, bly, depth, depth, c, uLeft, vBottom};
    // These triangles wind the opposite way to those of WriteVertices; both show because culling
    // is off while quads are drawn.
    const TLVertex v[kVertices] = {tl, br, bl, tl, tr, br};
    std::memcpy(p, v, sizeof v);
    m_pVB->Unlock();
}

void ERect::SetRenderStates(bool additive) {
    Device* d = g_pD3DInterface;
    if (!d) return;
    // Must come before the first change below, or Restore would put back the quad's own states.
    m_SavedStates.Save();
    SetRS(*d, RenderState::AlphaBlendEnable, 1);
    SetTSS0(*d, TextureStageState::AlphaArg1, kTaTexture);
    SetTSS0(*d, TextureStageState::AlphaArg2, kTaDiffuse);
    SetTSS0(*d, TextureStageState::AlphaOp, kTopModulate);
    SetTSS0(*d, TextureStageState::ColorArg1, kTaTexture);
    SetTSS0(*d, TextureStageState::ColorArg2, kTaDiffuse);
    SetTSS0(*d, TextureStageState::ColorOp, kTopModulate);
    // The additive source is multiplied by itself: a channel of 0.5 adds 0.25 to the screen. Alpha
    // then only decides the alpha test and does not dim the picture; SetBlendMode's additive mode
    // does scale by alpha.
    SetRS(*d, RenderState::SrcBlend, additive ? kBlendSrcColor : kBlendSrcAlpha);
    SetRS(*d, RenderState::DestBlend, additive ? kBlendOne : kBlendInvSrcAlpha);
    SetCommonQuadStates(*d);
    // A picture ends at its own edges: wrapping, the filter would pull the
    // opposite edge's texels into the first row and column (a rim at the
    // bottom of a picture drawn as a line along its top).
    d->GetSamplerState(0, SamplerState::AddressU, &m_SavedAddress[0]);
    d->GetSamplerState(0, SamplerState::AddressV, &m_SavedAddress[1]);
    m_bAddressSaved = true;
    d->SetSamplerState(0, SamplerState::AddressU, kAddressClamp);
    d->SetSamplerState(0, SamplerState::AddressV, kAddressClamp);
    for (uint32_t s = 0; s < 2; ++s) {
        d->SetSamplerState(s, SamplerState::MagFilter, kTexfLinear);
        d->SetSamplerState(s, SamplerState::MinFilter, kTexfLinear);
        d->SetSamplerState(s, SamplerState::MipFilter, kTexfLinear);
    }
    // Stage 0's result is the final colour; a later stage left enabled by other drawing would
    // alter it.
    for (uint32_t s = 1; s < 8; ++s) {
        d->SetTextureStageState(s, TextureStageState::ColorOp, kTopDisable);
        d->SetTextureStageState(s, TextureStageState::AlphaOp, kTopDisable);
    }
    d->SetFVF(kFVF);
    // With no program bound, the texture-stage states set above decide the colour.
    d->SetProgram(nullptr);
}

// Switches blending between quads inside a SetRenderStates bracket. It saves nothing itself, since
// both factors are in the saved table.
void ERect::SetBlendMode(bool additive) {
    Device* d = g_pD3DInterface;
    if (!d) return;
    SetRS(*d, RenderState::SrcBlend, kBlendSrcAlpha);
    SetRS(*d, RenderState::DestBlend, additive ? kBlendOne : kBlendInvSrcAlpha);
}

// Sets neither blending nor vertex format, so it belongs between SetRenderStates and
// RestoreRenderStates; several quads can share one bracket.
void ERect::Render() {
    Device* d = g_pD3DInterface;
    if (!m_bCreated || !m_pVB || !d) return;
    Renderer.SetTexture(0, unsigned(m_iTexture));
    d->SetStreamSource(0, m_pVB.Get(), 0, sizeof(TLVertex));
    d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
}

// Puts back the table's states and stage 0's addressing. Filters, the later stages, the vertex
// format and the program stay as SetRenderStates left them.
void ERect::RestoreRenderStates() {
    m_SavedStates.Restore();
    Device* d = g_pD3DInterface;
    if (!d || !m_bAddressSaved) return;
    d->SetSamplerState(0, SamplerState::AddressU, m_SavedAddress[0]);
    d->SetSamplerState(0, SamplerState::AddressV, m_SavedAddress[1]);
}

void ERect::RenderTextureOnly(bool bindTexture, bool textureAlpha) {
    Device* d = g_pD3DInterface;
    if (!m_bCreated || !m_pVB || !d) return;
    // A local copy keeps m_SavedStates untouched, so this draw can also happen inside a
    // SetRenderStates bracket.
    SavedQuadStates saved;
    saved.Save();
    SetRS(*d, RenderState::AlphaBlendEnable, textureAlpha ? 1 : 0);
    if (textureAlpha) {
        SetTSS0(*d, TextureStageState::AlphaArg1, kTaTexture);
        SetTSS0(*d, TextureStageState::AlphaArg2, kTaCurrent);
    }
    // With texture alpha the quad's own alpha is ignored, so SetAlpha does not fade this draw.
    SetTSS0(*d, TextureStageState::AlphaOp, textureAlpha ? kTopSelectArg1 : kTopDisable);
    SetTSS0(*d, TextureStageState::ColorArg1, kTaTexture);
    SetTSS0(*d, TextureStageState::ColorArg2, kTaDiffuse);
    SetTSS0(*d, TextureStageState::ColorOp, kTopSelectArg1);
    SetRS(*d, RenderState::SrcBlend, kBlendSrcAlpha);
    SetRS(*d, RenderState::DestBlend, kBlendInvSrcAlpha);
    SetCommonQuadStates(*d);
    d->SetFVF(kFVF);
    d->SetProgram(nullptr);
    // Without binding, the quad shows whatever texture the caller has put on stage 0.
    if (bindTexture) Renderer.SetTexture(0, unsigned(m_iTexture));
    d->SetStreamSource(0, m_pVB.Get(), 0, sizeof(TLVertex));
    d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    saved.Restore();
}
