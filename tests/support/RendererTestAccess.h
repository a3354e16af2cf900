// The renderer's insides for the tests (ERenderer befriends it): the frame's
// state a test sets up or looks at, and the passes and registry steps a test
// runs one by one. Everything else goes through the renderer's public face.
#pragma once
#include "render/ERenderer.h"
#include "render/RendererInternal.h"

// Lets tests prepare and inspect the global Renderer's private state and run single passes or
// texture steps on it. Most state comes back as a reference and can be written; the two
// transparency flags and the texture lists are for reading. A test sets the frame's state, calls
// one step and compares the state or the step's result.
struct RendererTestAccess {
    // Stands above the strobe accessors because their return types use it as the array size.
    static constexpr int kStrobes = ERenderer::kStrobes;
    static constexpr float kStroboParkedY = ERenderer::kStroboParkedY;

    // ---- State ---------------------------------------------------------------
    static int& TextureCounter() { return Renderer.m_nTextures; }
    static ERenderer::PolygonStats& Stats() { return Renderer.m_Stats; }
    // Writing here replaces the stored handle alone; SetTechnique runs the renderer's own method
    // for it.
    static EffectHandle& CurrentTechnique() { return Renderer.m_pCurrentTechnique; }
    static Vec3 (&StroboPos())[kStrobes] { return Renderer.m_vStroboPos; }
    static float (&StroboTime())[kStrobes] { return Renderer.m_fStroboTime; }
    static float& FrameTime() { return Renderer.m_fFrameTime; }
    static bool HasTransparent() { return Renderer.m_bHasTransparent; }
    // Returned by value, like HasTransparent, so an assignment to the result doesn't compile.
    static bool HasTranslucent() { return Renderer.m_bHasTranslucent; }
    static bool& SkyStencilCasters() { return Renderer.m_bSkyStencilCasters; }
    // The frame's null-terminated texture lists.
    static strtexture* const* FrameMeshTextures() { return Renderer.m_FrameMeshTextures; }
    // Walk the list until the null entry: A, B, null holds two textures, and a list that starts
    // with null is empty.
    static strtexture* const* FrameAllTextures() { return Renderer.m_FrameAllTextures; }
    static strtexture* const* UnusedTextures() { return Renderer.m_UnusedTextures; }
    // The table and TextureCounter() are separate members, so writing an entry by hand leaves the
    // count unchanged.
    static strtexture* (&TextureTable())[MAX_TEXTURES] { return Renderer.m_TextureTable; }
    static strtexturepaths* TexturePaths() { return Renderer.m_pTexturePaths; }

    // ---- Steps -----------------------------------------------------------------
    static void UpdateStrobes() { Renderer.UpdateStrobes(); }
    static void SetTechnique(plat::effect::Effect* effect, EffectHandle technique) {
        Renderer.SetTechnique(effect, technique);
    }
    static bool RenderSceneBase() { return Renderer.RenderSceneBase(); }
    static void RenderSceneAmbient() { Renderer.RenderSceneAmbient(); }
    static void RenderSceneLight(HOBJECT light) { Renderer.RenderSceneLight(light); }
    static bool RenderSkinMeshesBase() { return Renderer.RenderSkinMeshesBase(); }
    static void RenderSkinMeshesBaseTransparent() { Renderer.RenderSkinMeshesBaseTransparent(); }
    static void RenderSkinMeshesAmbient() { Renderer.RenderSkinMeshesAmbient(); }
    static void RenderSkinMeshesAmbientTransparent() { Renderer.RenderSkinMeshesAmbientTransparent(); }
    static plat::gfx::VertexDeclaration* SkinVertexDeclaration() { return Renderer.SkinVertexDeclaration(); }
    static plat::gfx::VertexDeclaration* SkinShadowVertexDeclaration() {
        return Renderer.SkinShadowVertexDeclaration();
    }
    static strtexture* FindTexture(const char* name) { return Renderer.FindTexture(name); }
    static void DeleteTexture(strtexture* texture) { Renderer.DeleteTexture(texture); }
    static void ExtractUsedTexture(const char* loadedFile, const char* strippedName) {
        Renderer.ExtractUsedTexture(loadedFile, strippedName);
    }
    static strtexturepaths* FindTextureDescription(const char* name) { return Renderer.FindTextureDescription(name); }
};
