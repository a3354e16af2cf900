// ERect: a textured, coloured rectangle on the screen, in pixels, drawn as two
// pre-transformed triangles. Screens are laid out on a 1024 x 768 grid and
// scaled to pixels by the callers (GameSettings.m_fScaleX / m_fScaleY).
#pragma once
#include "platform/gfx/Resources.h"
#include "render/Vertices.h"

#include <cstdint>

// The device states a 2D draw changes, saved before and written back after:
// render states and texture-stage states of stage 0.
class SavedQuadStates {
public:
    static constexpr int kCount = 16;
    void Save();
    void Restore() const;   // nothing when nothing was saved

private:
    uint32_t m_Values[kCount] = {};
    bool m_bSaved = false;
};

class ERect {
public:
    static constexpr uint32_t kFVF = kTLVertexFVF;
    static constexpr int kVertices = 6;

    ERect();
    // Releases the vertex buffer as well: an owner that forgets Release does
    // not leak it.
    virtual ~ERect();
    ERect(const ERect&) = delete;
    ERect& operator=(const ERect&) = delete;

    // Loads the texture through the registry; a missing texture leaves the
    // quad not created (and drawing nothing).
    void Create(const char* texture, float x1, float y1, float x2, float y2, uint32_t color);
    void Release();
    void SetRect(float x1, float y1, float x2, float y2);
    void SetColor(uint32_t color);
    void SetAlpha(float alpha);   // clamped to 0..1; the RGB bytes stay
    // Free corners: top-left, top-right, bottom-right, bottom-left, the texture
    // range and the depth (z and rhw).
    void SetCorners(float tlx, float tly, float trx, float try_, float brx, float bry, float blx, float bly,
                    float uLeft, float uRight, float vTop, float vBottom, float depth);
    void SetRenderStates(bool additive);
    void SetBlendMode(bool additive);
    void Render();
    void RestoreRenderStates();
    // A self-contained draw whose colour comes from the texture alone.
    void RenderTextureOnly(bool bindTexture, bool textureAlpha);

    bool IsCreated() const { return m_bCreated; }
    int GetTextureID() const { return m_iTexture; }
    uint32_t GetColor() const { return m_dwColor; }
    const plat::gfx::VertexBuffer* GetVertexBuffer() const { return m_pVB.Get(); }

private:
    void WriteVertices();

    uint32_t m_dwFVF = kFVF;
    SavedQuadStates m_SavedStates;
    // Stage 0's texture addressing, clamped while the quad's states are set
    // and put back with them.
    uint32_t m_SavedAddress[2] = {};
    bool m_bAddressSaved = false;
    bool m_bCreated = false;
    int m_iTexture = 0;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pVB;
    float m_fX1 = 0.0f, m_fY1 = 0.0f, m_fX2 = 0.0f, m_fY2 = 0.0f;
    uint32_t m_dwColor = 0;
};
