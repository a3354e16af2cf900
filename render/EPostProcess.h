// EPostProcess: the frame's post-processing. The scene is drawn into a texture
// and reaches the back buffer through full-screen passes of the effect "dof":
// bloom (down-filtering, bright pass, separable blur, combine), depth of field
// focused by a ray along the view, and motion blur that blends with the
// previous frame after nearby explosions, hits, in slow motion and at death.
#pragma once
#include "platform/effect/Effect.h"
#include "platform/gfx/Resources.h"

#include <cstdint>

class EPostProcess {
public:
    // Frames after a world entry during which the scene goes straight to the
    // back buffer.
    static constexpr uint32_t kQuietFrames = 150;
    static constexpr int kFilterTaps = 12;
    static constexpr uint32_t kQuadStride = 24;   // x, y, z, w, u, v

    void Reset() { *this = EPostProcess(); }   // every value back to its start, targets let go

    // World entry: needs pixel shader 2.0; makes the quad's declaration and the
    // targets and converts the effect's pixel tables.
    void Create();
    // World exit (after ReleaseTargets).
    void Destroy();
    // The render targets at the screen size of the settings; also after a
    // device reset. The first one that cannot be made is named on the console
    // and the rest are not tried.
    void CreateTargets();
    // Device loss and world exit: every target let go.
    void ReleaseTargets();
    // Per frame: whether this frame blends with the previous one.
    void Update();
    // The scene's bracket: while every target exists (and the world has run its
    // first frames) the scene is drawn into the scene texture, cleared to the
    // frame's clear colour, else straight into the back buffer.
    void BeginScene();
    void EndScene();
    // The renderer's depth passes draw into the depth target between these;
    // BeginDepth says whether it is in force (when not, the passes are skipped).
    bool BeginDepth();
    void EndDepth();
    // The depth passes' focus values on their own effect.
    void SetFocusParams(plat::effect::Effect* effect);
    // Per frame: the focus follows what the view meets.
    void UpdateFocus();
    // After EndScene: the passes from the scene texture to the back buffer.
    void Render();

    void SetCoCSize(float size) { m_fCoCSize = size; }
    void SetBloomParams(float cone, float power) { m_fBloomCone = cone, m_fBloomPower = power; }
    void GetBloomParams(float* cone, float* power) const {
        if (cone) *cone = m_fBloomCone;
        if (power) *power = m_fBloomPower;
    }
    // The depth-of-field sampling disc in texels of the screen.
    void SetFilterTaps();
    // How the quad's pixel positions become clip positions.
    void SetViewportParams();
    // Every effect parameter annotated with `annotation` naming a table in
    // pixels gets that table in texels of a target 1/divisor of the screen.
    void ConvertPixelsToTexels(const char* annotation, uint32_t divisor);

    // True while every target exists.
    bool TargetsComplete() const;

    // The effect "dof" (the effect manager's) and its handles.
    plat::effect::Effect* m_pEffect = nullptr;
    plat::effect::Handle m_hBloomCone, m_hBloomPower, m_hSceneColor, m_hBloomBlur, m_hMotionBlurCoef, m_hBlurDepth,
        m_hMaxCoC, m_hFocalRange, m_hFocalDist, m_hViewportScale, m_hViewportBias, m_hFilterTaps;
    plat::effect::Handle m_hDownFilter, m_hBrightPass, m_hBloomHorizontal, m_hBloomVertical, m_hCombine,
        m_hMotionBlur, m_hToScreen, m_hFilterDoF;

    // The targets, in the order they are made.
    plat::gfx::Ref<plat::gfx::Texture> m_pMainTex;            // W x H: the scene as drawn
    plat::gfx::Ref<plat::gfx::Surface> m_pMainSurf;
    plat::gfx::Ref<plat::gfx::Texture> m_pDepthTex;           // W x H, G16R16F: blur amount and depth
    plat::gfx::Ref<plat::gfx::Surface> m_pDepthSurf;
    plat::gfx::Ref<plat::gfx::Texture> m_pTargetTex;          // W x H: the finished picture
    plat::gfx::Ref<plat::gfx::Surface> m_pTargetSurf;
    plat::gfx::Ref<plat::gfx::Texture> m_pBloomTex[2];        // W/16 x H/16: bright pass and blur
    plat::gfx::Ref<plat::gfx::Surface> m_pBloomSurf[2];
    plat::gfx::Ref<plat::gfx::Texture> m_pBloomTex2;          // W x H: the blur scaled up, then depth of field
    plat::gfx::Ref<plat::gfx::Surface> m_pBloomSurf2;
    plat::gfx::Ref<plat::gfx::Texture> m_pBloomTex3;          // W/4 x H/4: the first down-filtering
    plat::gfx::Ref<plat::gfx::Surface> m_pBloomSurf3;
    plat::gfx::Ref<plat::gfx::Texture> m_pMotionBlurTex;      // W x H: the previous frame
    plat::gfx::Ref<plat::gfx::Surface> m_pMotionBlurSurf;

    // Render target 0 as it was when a redirection began (held while it lasts).
    plat::gfx::Ref<plat::gfx::Surface> m_pSavedSceneTarget;
    plat::gfx::Ref<plat::gfx::Surface> m_pSavedDepthTarget;

    bool m_bHistoryValid = false;   // the previous frame's picture may be blended with
    uint32_t m_nWidth = 0, m_nHeight = 0;
    float m_fBloomCone = 4.0f;
    float m_fBloomPower = 0.35f;
    float m_fCoCSize = 4.0f;

    // The full-screen quad in pixels: a strip of two triangles, each corner half
    // a pixel before the pixel edges (the centres sit on whole numbers).
    float m_Quad[4][6] = {};
    plat::gfx::Ref<plat::gfx::VertexDeclaration> m_pDecl;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pQuadVB;

    float m_fTargetFocalDist = 2000.0f;
    float m_fFocalDist = 2000.0f;
    float m_fFocalRange = 0.0f;

    bool m_bCreated = false;
    bool m_bMotionBlur = true;      // this frame blends with the previous one
    bool m_bSceneCleared = false;   // the scene texture was cleared once
    bool m_bDepthCleared = false;   // the depth target was cleared once
    // This frame's scene went into the scene texture (Render has something to show).
    bool m_bSceneRedirected = false;
    // One more attempt at the targets is allowed: set when they are let go for
    // a device reset, used by the first Render that finds them incomplete.
    bool m_bMayRetryTargets = false;
    // The missing render target at the chain's end was named on the console
    // (once a world).
    bool m_bNoScreenTargetSaid = false;

private:
    bool Active() const;
    void LookUpHandles();
    void BuildQuad();
    // The targets let go (without counting the video memory they free).
    void ReleaseTargetsQuietly();
    // One full-screen step into the target with the technique.
    void DrawStep(plat::gfx::Surface* target, plat::effect::Handle technique);
    void Stretch(plat::gfx::Surface* from, plat::gfx::Surface* to);
};

inline EPostProcess PostProcess;
