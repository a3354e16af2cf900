// Bitmap fonts: the glyph map and widths readers, the text state, and the
// glyph quads of immediate and prebuilt text.
#include "render/EFont.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/DeviceGlobals.h"
#include "platform/Files.h"
#include "platform/gfx/Device.h"
#include "render/ERenderer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace plat::gfx;

// Turns strings into textured quads, six vertices a glyph, in screen pixels. Init fills the font
// slots from the texture registry and text files, then reads the advances, and makes one shared
// vertex buffer. DrawText overwrites that buffer and draws from it in the same call, while
// CreateText lays glyphs into a buffer of the text's own for RenderText to draw repeatedly.
// Neither drawing path sets blending or vertex format, so SetRenderStates must come before them.
// The object hides the class of the same name, hence `class EFont` wherever the type is meant.
class EFont EFont;

namespace {
TextObserver g_textObserver = nullptr;
TextObserver g_createdTextObserver = nullptr;
}

// Holds a single observer; a caller that replaces one must keep the returned pointer to put it
// back.
TextObserver SetTextObserver(TextObserver observer) {
    TextObserver previous = g_textObserver;
    g_textObserver = observer;
    return previous;
}

TextObserver SetCreatedTextObserver(TextObserver observer) {
    TextObserver previous = g_createdTextObserver;
    g_createdTextObserver = observer;
    return previous;
}

namespace {

constexpr int kGlyphLine = 17;    // characters a glyph map read takes
constexpr int kWidthsLine = 255;
constexpr int kRows = 16;
constexpr unsigned kGlyphsPerRow = 16;
// A glyph's width in the widths file: 32nds of its cell, the whole cell at most.
constexpr int kCellWidth = 32;

// The texture range of a glyph's cell: immediate text and prebuilt text were
// tuned with slightly different insets, and the atlases are made for both.
struct CellInsets {
    float left, right, top, bottom;
};
// Both ranges span 31/512 of the texture, the prebuilt one shifted right by 1/512. For the cell at
// u = 1/16, immediate text samples 33/512 to 64/512 and prebuilt text 34/512 to 65/512.
constexpr CellInsets kDrawInsets{1.0f / 512, 1.0f / 16, 1.0f / 512, 1.0f / 16};
constexpr CellInsets kPrebuiltInsets{1.0f / 256, 1.0f / 16 + 1.0f / 512, 1.0f / 512, 1.0f / 16};

// Writes two triangles that share the edge from top left to bottom right. The draws use no index
// buffer, so those two corners are written twice, and every glyph must take exactly six vertices
// for the 2 * count triangle counts to hold.
void WriteGlyph(TLVertex* v, float px, float py, float w, float h, float u, float vv, const CellInsets& in,
                uint32_t color) {
    const float uL = u + in.left, uR = u + in.right, vT = vv + in.top, vB = vv + in.bottom;
    v[0] = {px, py, 1.0f, 1.0f, color, uL, vT};
    v[1] = {px, py + h, 1.0f, 1.0f, color, uL, vB};
    v[2] = {px + w, py + h, 1.0f, 1.0f, color, uR, vB};
    v[3] = {px + w, py + h, 1.0f, 1.0f, color, uR, vB};
    v[4] = {px + w, py, 1.0f, 1.0f, color, uR, vT};
    v[5] = {px, py, 1.0f, 1.0f, color, uL, vT};
}

// Lays the string's glyphs out from the pen; returns the glyph count. At most
// capacity - 1 glyphs; the last of them adds no advance.
unsigned LayGlyphs(const strFont& f, const char* text, float px, float py, float w, float h, uint32_t color,
                   const CellInsets& insets, TLVertex* out, unsigned capacity) {
    unsigned count = 0;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // A character the font lacks has u = 2, while real cells reach 15/16 at most. It takes
        // neither a quad nor any advance.
        if (f.u[c] > 1.0f) continue;
        WriteGlyph(out + size_t(count) * 6, px, py, w, h, f.u[c], f.v[c], insets, color);
        // With a capacity of 256 this stops after 255 glyphs, within the buffer. GetTextWidth cuts
        // off at the same glyph, so change both together or long aligned text will shift.
        if (++count >= capacity - 1) break;
        // Only the pen moves by the glyph's own width; the quad stays w wide. With w = 16 and a
        // width of 24 the next glyph starts 12 pixels on, over the right part of this cell.
        px += w * f.width[c] / 32.0f;
    }
    return count;
}

} // namespace

void strFont::Reset() {
    m_bLoaded = false;
    m_iTexture = 0;
    m_pTexture = nullptr;
    for (int i = 0; i < 256; ++i) {
        u[i] = kMissing;
        v[i] = kMissing;
        width[i] = 32.0f;
    }
    m_fSize = 8.0f;
    m_fWidthFactor = 0.5f;
}

EFont::EFont() = default;

EFont::~EFont() = default;

// Widths are read after the fonts because LoadFont sets every advance back to 32. In the other
// order the widths files would have no effect.
void EFont::Init() {
    NoteCall("EFont::Init");
    const float sx = GameSettings.m_fScaleX;
    LoadFont(0, "system.tga", "misc\\fonts\\system.txt", 20.0f * sx, 0.55f);
    LoadFont(1, "hand.tga", "misc\\fonts\\hand.txt", 33.0f * sx, 0.5f);
    LoadFont(2, "neat.tga", "misc\\fonts\\neat.txt", 33.0f * sx, 0.5f);
    LoadGlyphWidths(2, "misc\\fonts\\neat_s.txt", "misc\\fonts\\neat.txt");
    LoadGlyphWidths(1, "misc\\fonts\\hand_s.txt", "misc\\fonts\\hand.txt");
    LoadGlyphWidths(0, "misc\\fonts\\system_s.txt", "misc\\fonts\\system.txt");
    m_pVB.Reset();
    if (Device* d = g_pD3DInterface) {
        if (!Succeeded(d->CreateVertexBuffer(m_nCapacity * 6 * sizeof(TLVertex), kUsageWriteOnly, m_dwFVF,
                                             Pool::Managed, m_pVB)))
            m_pVB.Reset();
    }
    // Set whatever the loads above returned. A slot or buffer that failed is caught later, by
    // Usable and by the buffer check in DrawText.
    m_bLoaded = true;
}

// Clearing each slot's loaded flag matters for the next Init, since LoadFont skips a slot that is
// still loaded. Texts from CreateText keep their own buffers and must still go through DeleteText.
void EFont::Release() {
    NoteCall("EFont::Release");
    for (strFont& f : m_Fonts) f.Reset();
    m_pVB.Reset();
    m_bLoaded = false;
}

// Fills an empty slot once; a loaded slot is left alone. Every check that can fail comes before
// the first write, so a failed load leaves the slot as it was.
void EFont::LoadFont(unsigned slot, const char* texture, const char* glyphMap, float size, float widthFactor) {
    if (slot >= unsigned(kSlots) || !texture || !glyphMap || size == 0.0f || m_Fonts[slot].m_bLoaded) return;
    strFont& f = m_Fonts[slot];
    if (!FileExists(glyphMap)) {
        TraceTechs("Error: No description file!");
        return;
    }
    int id = Renderer.GetTextureID(texture);
    if (id == 0) {
        TraceTechs("Error: Font texture failed!");
        return;
    }
    strtexture* record = Renderer.GetTextureByID(unsigned(id));
    if (!record || !record->m_pTexture) {
        TraceTechs("Error: Find font texture failed!");
        return;
    }
    FILE* file = plat::OpenFile(glyphMap, "rb");
    if (!file) {
        TraceTechs("Error: Can't open description file!");
        return;
    }
    char line[kGlyphLine + 1];
    for (int row = 0; row < kRows && ReadTextLine(file, line, kGlyphLine); ++row) {
        for (unsigned p = 0; p < kGlyphsPerRow && line[p]; ++p) {
            const auto c = static_cast<unsigned char>(line[p]);
            // Column and row become the cell's top left corner: the second character of the fifth
            // line gets u = 1/16 and v = 4/16. A character listed twice keeps its last cell.
            f.u[c] = float(p) / 16.0f;
            f.v[c] = float(row) / 16.0f;
        }
    }
    std::fclose(file);
    for (float& w : f.width) w = 32.0f;
    f.m_iTexture = id;
    f.m_pTexture = record->m_pTexture.Get();
    f.m_bLoaded = true;
    f.m_fSize = size;
    f.m_fWidthFactor = widthFactor;
    TraceTechs("Font Created OK");
}

// Reads the glyph map again, in step with the widths file, because the font stores cells by
// character and not the characters of each row. Without a widths file the advances stay as they
// are.
void EFont::LoadGlyphWidths(unsigned slot, const char* widths, const char* glyphMap) {
    if (slot >= unsigned(kSlots) || !widths || !glyphMap) return;
    strFont& f = m_Fonts[slot];
    FILE* map = plat::OpenFile(glyphMap, "rb");
    if (!map) {
        TraceTechs("Error: Can't open description file!");
        return;
    }
    FILE* numbers = plat::OpenFile(widths, "rb");
    if (!numbers) {
        std::fclose(map);
        return;
    }
    char glyphs[kGlyphLine + 1];
    char line[kWidthsLine + 1];
    for (int row = 0; row < kRows; ++row) {
        // Both files move on by one line each turn, which keeps numbers and glyphs paired. The
        // first to end stops the reading, and later rows keep their widths.
        if (!ReadTextLine(map, glyphs, kGlyphLine) || !ReadTextLine(numbers, line, kWidthsLine)) break;
        // Every glyph of the row takes the next number; an empty widths line
        // still gives its first glyph a 0 (which becomes 1). A width is in
        // 32nds of the glyph's cell: a row with a number that is not one, or
        // wider than the cell, is refused whole and its glyphs keep theirs.
        TextRecord record("EFont::LoadGlyphWidths", widths, row + 1);
        // Held back until the whole row has been checked, so a refused row changes no glyph.
        float rowWidths[kGlyphsPerRow];
        unsigned taken = 0;
        const char* w = line;
        for (unsigned p = 0; p < kGlyphsPerRow && glyphs[p]; ++p) {
            const int value = record.Int(w, 0, kCellWidth, "glyph width");
            // Values below 31 gain one: 0 becomes 1 and 30 becomes 31, while 31 and 32 stay.
            rowWidths[taken++] = float(value < 31 ? value + 1 : value);
            while (IsBlank(*w)) ++w;
            while (*w && !IsBlank(*w)) ++w;
            while (IsBlank(*w)) ++w;
            // A row with fewer numbers than glyphs ends here, and its remaining glyphs keep their
            // widths.
            if (!*w) break;
        }
        if (record.Refused()) continue;
        for (unsigned p = 0; p < taken; ++p) f.width[static_cast<unsigned char>(glyphs[p])] = rowWidths[p];
    }
    std::fclose(numbers);
    std::fclose(map);
}

// Stage 0 multiplies the texture by the vertex colour, in colour and alpha, and the later stages
// are switched off so nothing else mixes in. Filtering is reset here too, so a caller wanting
// linear text must call SetFiltering(true) afterwards.
void EFont::SetRenderStates() {
    Device* d = g_pD3DInterface;
    if (!d) return;
    SetFiltering(false);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
    d->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    d->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
    d->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    d->SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    for (uint32_t s = 1; s < 8; ++s) {
        d->SetTextureStageState(s, TextureStageState::ColorOp, kTopDisable);
        d->SetTextureStageState(s, TextureStageState::AlphaOp, kTopDisable);
    }
    d->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    d->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    d->SetRenderState(RenderState::BlendOp, kBlendOpAdd);
    d->SetRenderState(RenderState::AlphaRef, 6);
    d->SetRenderState(RenderState::AlphaTestEnable, 0);
    d->SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::CullMode, kCullNone);
    d->SetProgram(nullptr);
    d->SetFVF(m_dwFVF);
}

void EFont::SetFiltering(bool linear) {
    Device* d = g_pD3DInterface;
    if (!d) return;
    const uint32_t filter = linear ? kTexfLinear : kTexfNone;
    for (uint32_t s = 0; s < 2; ++s) {
        d->SetSamplerState(s, SamplerState::MagFilter, filter);
        d->SetSamplerState(s, SamplerState::MinFilter, filter);
        d->SetSamplerState(s, SamplerState::MipFilter, filter);
    }
}

// The slot is tested first, which keeps the array access in range.
bool EFont::Usable(unsigned slot, const char* text) const {
    return slot < unsigned(kSlots) && m_Fonts[slot].m_bLoaded && text && *text;
}

// Must use the same cell width and advances as DrawText, which aligns by this result. With a cell
// 11 pixels wide, two glyphs of width 16 measure 5.5 each, 11 in all.
float EFont::GetTextWidth(const char* text, unsigned slot, float size) const {
    if (!Usable(slot, text)) return 0.0f;
    const strFont& f = m_Fonts[slot];
    const float w = size * GameSettings.FontSizeCoef * f.m_fSize * f.m_fWidthFactor;
    float advance = 0.0f;
    unsigned count = 0;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (f.u[c] > 1.0f) continue;
        if (++count >= m_nCapacity - 1) break;
        advance += w * f.width[c] / 32.0f;
    }
    return advance;
}

void EFont::DrawText(const char* text, float x, float y, uint32_t color, unsigned slot, float size, bool centre,
                     bool alignRight) {
    // Told before the font is checked, so a test sees what a screen asks for
    // without loading fonts.
    if (g_textObserver && text) g_textObserver({text, x, y, color, slot, size, centre, alignRight});
    if (!Usable(slot, text)) return;
    Device* d = g_pD3DInterface;
    if (!d || !m_pVB) return;
    const strFont& f = m_Fonts[slot];
    const float h = size * GameSettings.FontSizeCoef * f.m_fSize;
    const float w = h * f.m_fWidthFactor;
    // Centring wins when both flags are set. For a text 100 wide at x = 320 the pen starts at 270
    // centred, or at 220 aligned right.
    if (centre) x -= GetTextWidth(text, slot, size) / 2.0f;
    else if (alignRight) x -= GetTextWidth(text, slot, size);

    void* p = nullptr;
    if (!Succeeded(m_pVB->Lock(0, 0, &p, 0)) || !p) {
        m_pVB->Unlock();
        return;
    }
    // The pen starts on whole pixels, so immediate text stays crisp. (A huge
    // size can put it beyond any int: truncated as a float, it just lies off
    // the screen.)
    unsigned count = LayGlyphs(f, text, std::trunc(x), std::trunc(y), w, h, color, kDrawInsets,
                               static_cast<TLVertex*>(p), m_nCapacity);
    m_pVB->Unlock();
    // A text made up wholly of characters the font lacks passes Usable but lays no glyphs.
    if (count == 0) return;
    Renderer.SetTexture(0, unsigned(f.m_iTexture));
    d->SetStreamSource(0, m_pVB.Get(), 0, sizeof(TLVertex));
    d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2 * count);
}

// The caller owns the result and frees it with DeleteText; null means nothing was made. Unlike
// DrawText it keeps the pen's fractions and offers no alignment. Size, colour and position are
// fixed in the vertices, so a later change of FontSizeCoef needs a new text.
EText* EFont::CreateText(const char* text, float x, float y, uint32_t color, unsigned slot, float size) {
    if (!Usable(slot, text)) return nullptr;
    Device* d = g_pD3DInterface;
    if (!d) return nullptr;
    const strFont& f = m_Fonts[slot];
    const float h = size * GameSettings.FontSizeCoef * f.m_fSize;
    const float w = h * f.m_fWidthFactor;
    auto* t = new EText();
    if (!Succeeded(d->CreateVertexBuffer(m_nCapacity * 6 * sizeof(TLVertex), kUsageWriteOnly, m_dwFVF,
                                         Pool::Managed, t->m_pVB))) {
        delete t;
        return nullptr;
    }
    void* p = nullptr;
    if (!Succeeded(t->m_pVB->Lock(0, 0, &p, 0)) || !p) {
        t->m_pVB->Unlock();
        delete t;
        return nullptr;
    }
    // Copied so that RenderText needs no font slot.
    t->m_iTexture = f.m_iTexture;
    t->m_nGlyphs = LayGlyphs(f, text, x, y, w, h, color, kPrebuiltInsets, static_cast<TLVertex*>(p), m_nCapacity);
    t->m_pVB->Unlock();
    // Told only once the text exists, whereas DrawText tells its observer before any check.
    if (g_createdTextObserver) g_createdTextObserver({text, x, y, color, slot, size, false, false});
    return t;
}

void EFont::RenderText(EText* text) {
    Device* d = g_pD3DInterface;
    if (!text || !text->m_pVB || !d || text->m_nGlyphs == 0) return;
    Renderer.SetTexture(0, unsigned(text->m_iTexture));
    d->SetStreamSource(0, text->m_pVB.Get(), 0, sizeof(TLVertex));
    d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2 * text->m_nGlyphs);
}

void EFont::DeleteText(EText* text) { delete text; }
