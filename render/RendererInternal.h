// What the renderer's own files share beyond its public face (render/ERenderer.h):
// the texture descriptions the data-tree scan and the texture script make, and
// the frame's state the scene passes' helpers read and write. No other folder
// includes it; the tests may.
#pragma once
#include "render/ERenderer.h"

// One .tga or .dds file of the data tree with the settings the texture script
// gives it. A doubly linked list, the newest at the head.
struct strtexturepaths {
    static constexpr int kNameSize = 256;
    static constexpr int kPathSize = 1024;
    static constexpr unsigned kMaxAnimationFrames = 127;
    static constexpr int kFrameNameSize = 128;
    using FrameName = char[kFrameNameSize];

    char m_szFileName[kNameSize] = "";      // without directory
    char m_szPath[kPathSize] = "";          // as found by the scan, ".\..."
    char m_szStem[kNameSize] = "";          // the file name without its last four characters
    char m_szEffect[kNameSize] = "";        // stored only
    char m_szEnvironmentMap[kNameSize] = "";
    char m_szNormalMap[kNameSize] = "";
    char m_szNormalMap2[kNameSize] = "";    // stored only
    char m_szNormalMap3[kNameSize] = "";    // stored only
    char m_szNormalMask[kNameSize] = "";    // stored only
    float m_fNormalDensity = 1.0f;
    std::unique_ptr<FrameName[]> m_pAnimationFrames;   // made at the first frame line
    float m_fAnimationSpeed = 1.0f;                     // seconds per frame
    unsigned m_nAnimationFrames = 0;
    char m_szAddWaterMap[kNameSize] = "";
    float m_fAddWaterParam = 1.0f;
    float m_fAddWaterDensity = 1.0f;
    bool m_bWater = false;
    float m_fWaterHeight = 16.0f;
    float m_fWaterColor[3] = {1.0f, 1.0f, 1.0f};
    float m_fWaterFogFar = 20000.0f;
    float m_fWaterFogNear = 0.0f;
    float m_fWaterTransparency = 1.0f;
    bool m_bTga = false;
    strtexturepaths* m_pPairedDds = nullptr;   // the .dds twin that is loaded for this name
    bool m_bDescribed = false;                 // a "texture" line named it
    bool m_bPriority = false;                  // full resolution in low-resolution mode
    bool m_bTransparent = false;
    bool m_bTranslucent = false;
    bool m_bAdditive = false;
    bool m_bStain = false;
    bool m_b2Sided = false;
    bool m_bDoNotRender = false;
    bool m_bSpecular = false;
    float m_fSpecularPower = 1.05f;
    float m_fSpecularCone = 24.0f;
    bool m_bNoFog = false;
    bool m_bNoLight = false;
    bool m_bFullyBrightInNormalMask = false;
    char m_szDetailMap[kNameSize] = "";
    float m_fDetailDensity = 16.0f;
    char m_szGrassMap[kNameSize] = "";
    int m_iMaterial = MATERIAL_CEMENT;
    strtexturepaths* prev = nullptr;
    strtexturepaths* next = nullptr;
};

// The renderer's insides for the helpers of its scene passes (free functions of
// its ERenderer*.cpp files, handed the renderer).
struct RendererInternal {
    static void SetTechnique(ERenderer& r, plat::effect::Effect* effect, EffectHandle technique) {
        r.SetTechnique(effect, technique);
    }
    static plat::gfx::VertexDeclaration* SkinVertexDeclaration(ERenderer& r) { return r.SkinVertexDeclaration(); }
    static plat::gfx::VertexDeclaration* SkinShadowVertexDeclaration(ERenderer& r) {
        return r.SkinShadowVertexDeclaration();
    }
    // The frame's null-terminated texture lists.
    static strtexture* const* FrameMeshTextures(const ERenderer& r) { return r.m_FrameMeshTextures; }
    static strtexture* const* FrameSkinTextures(const ERenderer& r) { return r.m_FrameSkinTextures; }
    static strtexture* const* FrameAllTextures(const ERenderer& r) { return r.m_FrameAllTextures; }
    static ERenderer::PolygonStats& Stats(ERenderer& r) { return r.m_Stats; }
    static float FrameTime(const ERenderer& r) { return r.m_fFrameTime; }
    // A texture left for the translucent ("T0") or the transparent ("T") pass.
    static void LeaveForLaterPass(ERenderer& r, bool translucent) {
        if (translucent) r.m_bHasTranslucent = true;
        else r.m_bHasTransparent = true;
    }
};
