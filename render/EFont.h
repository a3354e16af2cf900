// EFont: the bitmap fonts and the text drawn with them (global `EFont`). A
// font is a texture of 16 x 16 character cells, a glyph map that places each
// code page 1250 byte in a cell and a widths file with each glyph's advance.
// Text is drawn at once through one shared buffer (DrawText) or prebuilt into
// an EText with its own buffer and drawn many times (CreateText/RenderText).
#pragma once
#include "platform/gfx/Resources.h"
#include "render/ERect.h"

#include <cstdint>

// One loaded font.
struct strFont {
    static constexpr float kMissing = 2.0f;   // u and v of a character the font lacks

    bool m_bLoaded = false;
    int m_iTexture = 0;
    plat::gfx::BaseTexture* m_pTexture = nullptr;   // the registry's; only proves the texture exists
    float u[256];
    float v[256];
    float width[256];            // advance in 32nds of the glyph width
    float m_fSize = 8.0f;        // glyph height in pixels at size multiplier 1
    float m_fWidthFactor = 0.5f; // glyph width / glyph height

    strFont() { Reset(); }
    void Reset();
};

// One immediate text draw as asked for: tests of screens watch these through
// SetTextObserver instead of reading glyph vertices back. Nobody watches in
// the game.
struct DrawnText {
    const char* text;
    float x, y;
    uint32_t color;
    unsigned slot;
    float size;
    bool centre, alignRight;
};
using TextObserver = void (*)(const DrawnText& drawn);
// Returns the previous observer; null stops watching.
TextObserver SetTextObserver(TextObserver observer);
// The same for prebuilt texts as CreateText makes them (centre and alignRight
// false): tests of the HUD count and read its cached texts this way.
TextObserver SetCreatedTextObserver(TextObserver observer);

// A prebuilt string with its own vertex buffer.
class EText {
public:
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pVB;
    int m_iTexture = 0;
    unsigned m_nGlyphs = 0;
};

class EFont {
public:
    static constexpr int kSlots = 8;
    static constexpr uint32_t kFVF = ERect::kFVF;
    static constexpr unsigned kCapacity = 256;   // characters a buffer holds

    EFont();
    virtual ~EFont();
    EFont(const EFont&) = delete;
    EFont& operator=(const EFont&) = delete;

    // Loads "system" (slot 0), "hand" (1) and "neat" (2) and makes the shared
    // buffer. Callers call it only while IsLoaded is false.
    void Init();
    void Release();
    bool IsLoaded() const { return m_bLoaded; }
    void LoadFont(unsigned slot, const char* texture, const char* glyphMap, float size, float widthFactor);
    void LoadGlyphWidths(unsigned slot, const char* widths, const char* glyphMap);

    // The text state: nearest filtering, alpha blending, no depth, no culling.
    void SetRenderStates();
    // Closes a run of text draws; it leaves the device as it is, so the text
    // state stays until the next drawing code sets its own.
    void RestoreRenderStates() {}
    void SetFiltering(bool linear);

    void DrawText(const char* text, float x, float y, uint32_t color, unsigned slot, float size, bool centre,
                  bool alignRight);
    float GetTextWidth(const char* text, unsigned slot, float size) const;
    EText* CreateText(const char* text, float x, float y, uint32_t color, unsigned slot, float size);
    void RenderText(EText* text);
    void DeleteText(EText* text);

    const strFont& GetFont(unsigned slot) const { return m_Fonts[slot < kSlots ? slot : 0]; }
    const plat::gfx::VertexBuffer* GetSharedBuffer() const { return m_pVB.Get(); }

private:
    bool Usable(unsigned slot, const char* text) const;

    bool m_bLoaded = false;
    uint32_t m_dwFVF = kFVF;
    unsigned m_nCapacity = kCapacity;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pVB;
    strFont m_Fonts[kSlots];
};

extern class EFont EFont;
