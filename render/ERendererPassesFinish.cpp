// The passes that finish the lit scene: the strobe lights (muzzle flashes and
// explosions), the fog over every object by its fog index, and the additive
// and stain surfaces, each for static meshes and skinned models.
#include "render/ERendererPasses.h"
#include "render/RendererInternal.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "platform/gfx/Device.h"
#include "skin/ESkinMesh.h"

using namespace passes;

namespace {

// The object must exist, since its flags are read without a separate null test here.
bool Fogged(HOBJECT h) { return InView(h) && !(h->m_nFlags2 & OF2_NO_FOG); }

efekt* FindSkinnedEffect() {
    efekt* fx = FindPassEffect("skinnedmesh");
    if (!fx) Console.Print("No skinnedmesh effect!");
    return fx;
}

} // namespace

// Adds the strobe lights in one walk over the textures, using the positions already stored in
// m_vStroboPos. Static users draw by subset and skinned users through RenderUnskinned, whether or
// not they are marked rigid.
void ERenderer::RenderStrobo() {
    efekt* fx = FindPassEffect("strobo");
    if (!fx) {
        Console.Print("No strobo.fx found!");
        return;
    }
    TraceTechs("ERenderer::RenderStrobo");
    NoteCall("ERenderer::RenderStrobo");
    Effect& e = *fx->effect;
    SetCameraParameters(*fx);
    static_assert(sizeof m_vStroboPos == 60, "five positions of three floats");
    // The positions go over as one block of 5 x 3 x 4 = 60 bytes. Another number of lights breaks
    // the assertion above, a reminder that the size of the shader's array has to match.
    e.SetValue(fx->g_LightPos, m_vStroboPos, sizeof m_vStroboPos);
    e.SetVector(fx->g_LightDiffuse, Vec4{1.0f, 0.9f, 0.7f, 1.0f});
    e.SetFloat(fx->g_LightRange, 400.0f);
    e.SetFloat(fx->g_LightPower, 3.0f);
    // Cleared before SetTechnique so that the choice made here does not depend on what an earlier
    // pass left in the field.
    m_pCurrentTechnique = nullptr;
    SetTechnique(&e, fx->tech);
    for (int i = 0; m_FrameAllTextures[i]; ++i) {
        strtexture* t = m_FrameAllTextures[i];
        // The normal map test is required and not just a saving: bindTexture below dereferences
        // m_pNormalMap without looking.
        if (!t->m_pNormalMap || t->m_bWater || t->m_bAnimated || !OpaqueTexture(t)) continue;
        auto bindTexture = [&] {
            e.SetTexture(fx->g_Texture, t->m_pTexture.Get());
            e.SetTexture(fx->g_Normal, t->m_pNormalMap->m_pTexture.Get());
            e.SetFloat(fx->g_fNormalDensity, t->m_fNormalDensity);
        };
        bool first = true;
        for (strlistameshy* n = t->m_pMeshUsers; n; n = n->next) {
            plat::Mesh* mesh = DrawableUser(n);
            if (!mesh) continue;
            if (first) bindTexture(), first = false;
            // Asked for at each mesh because skinned users of the previous texture may have been
            // drawn in between; it changes the device only when another declaration is current.
            UseMeshVertexDeclaration();
            SetObjectMatrices(*fx, *n->m_pMesh, false);
            DrawSubset(e, *mesh, n->m_iSubset);
        }
        first = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            // OF2_NO_SKY_LIGHT keeps a skinned user out of the strobe light as well. Static users
            // are not tested for it.
            if (!n->m_pSkinMesh || !InView(n->m_hObject) || (n->m_hObject->m_nFlags2 & OF2_NO_SKY_LIGHT)) continue;
            if (first) bindTexture(), first = false;
            n->m_pSkinMesh->RenderUnskinned(t->m_iID, n->m_iMaterial, fx);
        }
    }
    TraceTechs("ERenderer::RenderStrobo");
}

// Draws fog over static meshes and rigid parts with opaque textures. Subsets left out by
// DrawPlainSubsets are reported through m_bFogTransparent, which is only ever raised here and not
// lowered. Users that are not rigid belong to RenderSkinMeshesFog.
void ERenderer::RenderSceneFog() {
    UseMeshVertexDeclaration();
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    TraceTechs("ERenderer::RenderSceneFog");
    NoteCall("ERenderer::RenderSceneFog");
    Effect& e = *fx->effect;
    SetCameraParameters(*fx);
    m_pCurrentTechnique = nullptr;
    SetTechnique(&e, fx->RenderFog);
    // One cache serves both loops, as they draw with the same effect. For objects with fog indices
    // 2, 2, 5 it loads values twice.
    FogCache fog;
    for (int i = kMeshSlotsFirst; i < g_nMeshSlotsEnd && i < kSkinSlotsFirst; ++i) {
        HOBJECT h = &Engine.Objects()[i];
        EMesh* mesh = DrawableMeshSlot(h);
        if (!mesh || !Fogged(h)) continue;
        SetObjectMatrices(*fx, *mesh, false);
        // Matrices and fog have to be in place before DrawPlainSubsets, which opens the effect's
        // passes and then draws without further settings.
        fog.Apply(*fx, h);
        if (DrawPlainSubsets(e, *mesh)) m_bFogTransparent = true;
    }
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        if (!OpaqueTexture(t)) continue;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!n->m_pSkinMesh || !n->m_bRigid || !Fogged(n->m_hObject)) continue;
            fog.Apply(*fx, n->m_hObject);
            n->m_pSkinMesh->RenderUnskinned(t->m_iID, n->m_iMaterial, fx);
        }
    }
    TraceTechs("ERenderer::RenderSceneFog");
}

// Fogs transparent surfaces subset by subset. Here the texture is bound, which RenderSceneFog does
// not do, and this forces the walk by texture. Nothing happens when transparent drawing is
// switched off.
void ERenderer::RenderSceneFogT() {
    if (!GameSettings.DrawTransparent) return;
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneFogT");
    Effect& e = *fx->effect;
    SetCameraParameters(*fx);
    m_pCurrentTechnique = nullptr;
    SetTechnique(&e, fx->RenderFogT);
    FogCache fog;
    for (int i = 0; m_FrameAllTextures[i]; ++i) {
        strtexture* t = m_FrameAllTextures[i];
        if (!t->m_bTransparent || t->m_bWater) continue;
        bool first = true;
        for (strlistameshy* n = t->m_pMeshUsers; n; n = n->next) {
            plat::Mesh* mesh = DrawableUser(n);
            // Meshes with a lightmap get no fog from this pass, and objects flagged OF2_NO_FOG are
            // left out too.
            if (!mesh || n->m_pMesh->m_nLightmapTexture || !Fogged(n->m_hObject)) continue;
            if (first) e.SetTexture(fx->g_Texture, t->m_pTexture.Get()), first = false;
            SetObjectMatrices(*fx, *n->m_pMesh, false);
            fog.Apply(*fx, n->m_hObject);
            DrawSubset(e, *mesh, n->m_iSubset);
        }
        // The skinned list binds the texture for itself, because the static list may have ended
        // without a single draw.
        first = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!n->m_pSkinMesh || !Fogged(n->m_hObject)) continue;
            if (first) e.SetTexture(fx->g_Texture, t->m_pTexture.Get()), first = false;
            fog.Apply(*fx, n->m_hObject);
            n->m_pSkinMesh->RenderUnskinned(t->m_iID, n->m_iMaterial, fx);
        }
    }
}

// Fogs the users that RenderSceneFog passes over for not being rigid. The rule for textures is the
// same in both, so an opaque user falls to one pass or the other.
void ERenderer::RenderSkinMeshesFog() {
    efekt* fx = FindSkinnedEffect();
    if (!fx) return;
    NoteCall("ERenderer::RenderSkinMeshesFog");
    Effect& e = *fx->effect;
    SetTechniqueByName(e, "RenderFog");
    SetCameraParameters(*fx);
    FogCache fog;
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        if (!OpaqueTexture(t)) continue;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!n->m_pSkinMesh || n->m_bRigid || !Fogged(n->m_hObject)) continue;
            fog.Apply(*fx, n->m_hObject);
            n->m_pSkinMesh->Render(t->m_iID, n->m_iMaterial, fx);
        }
    }
}

namespace {

// The static additive and stain passes share their walk; stains skip meshes
// with a lightmap and fade with their object's fog distances.
void RunDecalPass(ERenderer& r, efekt& fx, bool stain) {
    // Runs as a free function, so it reaches the renderer's texture list and statistics through
    // RendererInternal. Setting the technique by name once is enough, since nothing in the walk
    // changes it.
    Effect& e = *fx.effect;
    SetTechniqueByName(e, stain ? "Stain" : "Additive");
    SetCameraParameters(fx);
    FogCache fog;
    for (int i = 0; RendererInternal::FrameMeshTextures(r)[i]; ++i) {
        strtexture* t = RendererInternal::FrameMeshTextures(r)[i];
        // Water is left out of both passes. An animated texture is refused as additive but
        // accepted as a stain: animated and additive is skipped with stain false, animated and
        // stain is drawn with stain true.
        if (t->m_bWater || (stain ? !t->m_bStain : (!t->m_bAdditive || t->m_bAnimated))) continue;
        bool first = true;
        for (strlistameshy* n = t->m_pMeshUsers; n; n = n->next) {
            plat::Mesh* mesh = DrawableUser(n);
            if (!mesh || (stain && n->m_pMesh->m_nLightmapTexture)) continue;
            r.UseMeshVertexDeclaration();
            if (first) e.SetTexture(fx.g_Texture, t->m_pTexture.Get()), first = false;
            // World-view is requested here, unlike in the fog passes, so g_mWorldView is fresh for
            // each object.
            SetObjectMatrices(fx, *n->m_pMesh, true);
            // Passing false for colour loads the two distances but leaves g_FogColor untouched.
            // The additive pass sends no fog values.
            if (stain) fog.Apply(fx, n->m_hObject, false);
            CountSubset(RendererInternal::Stats(r), *n->m_pMesh, n->m_iSubset);
            DrawSubset(e, *mesh, n->m_iSubset);
        }
    }
}

// The skinned additive and stain passes. A user without a model is passed
// over; the users after it are still drawn.
void RunSkinnedDecalPass(ERenderer& r, efekt& fx, bool stain) {
    // Differs from the static walk in more than its list: it applies no fog, keeps no subset
    // statistics and does not look at the water or animated flags.
    Effect& e = *fx.effect;
    SetTechniqueByName(e, stain ? "Stain" : "Additive");
    SetCameraParameters(fx);
    for (int i = 0; RendererInternal::FrameSkinTextures(r)[i]; ++i) {
        strtexture* t = RendererInternal::FrameSkinTextures(r)[i];
        if (stain ? !t->m_bStain : !t->m_bAdditive) continue;
        bool first = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            // Rigid users are left out, because Render with the skinned effect is meant for the
            // others. A texture whose users all fail this test is never bound.
            if (!n->m_pSkinMesh || n->m_bRigid || !InView(n->m_hObject)) continue;
            if (first) e.SetTexture(fx.g_Texture, t->m_pTexture.Get()), first = false;
            n->m_pSkinMesh->Render(t->m_iID, n->m_iMaterial, &fx);
        }
    }
}

} // namespace

// Static half of the additive surfaces. A missing ambient effect ends it silently, while the
// skinned half prints a console line.
void ERenderer::RenderSceneAdditive() {
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneAdditive");
    RunDecalPass(*this, *fx, false);
}

// Skinned half of the additive surfaces, with FindSkinnedEffect reporting a missing effect.
void ERenderer::RenderSkinMeshesAdditive() {
    efekt* fx = FindSkinnedEffect();
    if (!fx) return;
    NoteCall("ERenderer::RenderSkinMeshesAdditive");
    RunSkinnedDecalPass(*this, *fx, false);
}

// Same walk as RenderSceneAdditive; the true argument selects the stain technique, the stain
// textures, the lightmap test and the fog distances.
void ERenderer::RenderSceneStain() {
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneStain");
    RunDecalPass(*this, *fx, true);
}

// Same walk as RenderSkinMeshesAdditive, switched to the stain technique and the stain textures.
void ERenderer::RenderSkinMeshesStain() {
    efekt* fx = FindSkinnedEffect();
    if (!fx) return;
    NoteCall("ERenderer::RenderSkinMeshesStain");
    RunSkinnedDecalPass(*this, *fx, true);
}
