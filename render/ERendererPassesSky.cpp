// The sky-light passes: the sun's shadow map of the static world (drawn only
// after the sky projector moved, or when its targets were made again), the
// stencil volumes of what moves and is flagged for them, and the sun's light
// added over the ambient image where neither the map nor a volume shades it.
#include "render/ERendererPasses.h"
#include "render/RendererInternal.h"

#include "base/CallNotes.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "engine/Env.h"
#include "platform/gfx/Device.h"
#include "render/ESkyProjector.h"
#include "skin/ESkinMesh.h"

#include <algorithm>

using namespace passes;
namespace gfx = plat::gfx;

namespace {

// What still enters the map though out of view: the sun throws the shadows of
// objects behind the camera into the picture.
constexpr float kMapCasterReach = 3000.0f;
// Sky volumes of static meshes and rigid parts, and their length.
constexpr float kSkyVolumeRange = 4000.0f;
// Skinned models out of view still cast their sky volume this close.
constexpr float kSkinSkyVolumeReach = 2000.0f;
// Characters, dead characters and remote players this far away get the
// simple sun technique.
constexpr float kSkinSimpleSunRange = 320.0f;
// The bias of the map test per unit of the projector's bias factor.
constexpr float kShadowEpsilonPerFactor = 0.0037f;

// The sun's direction normalised (a zero direction stays zero).
Vec3 SkyDirection() {
    Vec3 direction;
    Env.GetSkyLightDirection(&direction);
    return Normalize(direction);
}

Vec4 SkyColour() {
    uint32_t colour = 0;
    Env.GetSkyLightColor(&colour);
    return ColourOf(colour);
}

// The sun's direction, colour and the length of the volumes.
void SetSkyVolumeParameters(const efekt& fx) {
    Effect& e = *fx.effect;
    const Vec3 d = SkyDirection();
    e.SetVector(fx.g_SkyLightDir, Vec4{d.x, d.y, d.z, 1.0f});
    e.SetVector(fx.g_SkyLightDiffuse, SkyColour());
    e.SetFloat(fx.g_fFarClip, kSkyVolumeRange);
}

// An object whose shadow may belong in the map: in view, or near enough
// beyond its range to throw a shadow into it, and not hidden behind a blocker.
bool NearForMap(const ObjectSlot& s) {
    return (s.m_bVisible || s.m_fCameraDistance - s.m_fRange <= kMapCasterReach) && !s.m_bOccluded;
}

bool SunLit(HOBJECT h) { return InView(h) && !(h->m_nFlags2 & OF2_NO_SKY_LIGHT); }

// The world matrices of a static mesh under the given view; the full
// transform comes from the camera, so the light lands on the depth the
// ambient image laid down.
void SetSunObjectMatrices(const efekt& fx, const EMesh& mesh, const Mat4& view) {
    Effect& e = *fx.effect;
    Mat4 world;
    mesh.GetWorldMatrix(world);
    const Mat4 worldView = world * view;
    e.SetMatrix(fx.g_mWorld, world);
    e.SetMatrix(fx.g_mWorldView, worldView);
    e.SetMatrix(fx.g_mWorldViewProjection, worldView * Camera.m_mProjection);
}

// A texture's maps for the sun and its technique. Transparent textures go
// without detail maps.
void BindSunMaterial(ERenderer& r, const efekt& fx, const strtexture* t, bool transparent) {
    Effect& e = *fx.effect;
    e.SetTexture(fx.g_Texture, t->m_pTexture.Get());
    if (t->m_pNormalMap) e.SetTexture(fx.g_Normal, t->m_pNormalMap->m_pTexture.Get());
    e.SetFloat(fx.g_fNormalDensity, t->m_fNormalDensity);
    const bool det = !transparent && t->m_pDetailMap && GameSettings.m_bVideoOption5;
    if (det) {
        e.SetTexture(fx.g_Detail, t->m_pDetailMap->m_pTexture.Get());
        e.SetFloat(fx.g_fDetailDensity, t->m_fDetailDensity);
    }
    const bool specular = t->m_bSpecular && GameSettings.m_bVideoOption3;
    if (specular) {
        e.SetFloat(fx.g_SpecularCone, t->m_fSpecularCone);
        e.SetFloat(fx.g_SpecularPower, t->m_fSpecularPower);
    }
    EffectHandle technique;
    if (transparent) technique = specular ? fx.techSpecT : fx.techT;
    else if (specular) technique = det ? fx.techSpecDet : fx.techSpec;
    else technique = det ? fx.techDet : fx.tech;
    RendererInternal::SetTechnique(r, &e, technique);
}

// Textures the sun lights: with a normal map, and none of the kinds that
// have passes of their own.
bool SunTexture(const strtexture* t) {
    return t->m_pNormalMap && !t->m_bWater && !t->m_bAnimated && !t->m_bAdditive && !t->m_bStain;
}

} // namespace

// ---- The step -----------------------------------------------------------------------------

void ERenderer::RenderSkyProjector() {
    ESkyProjector& sky = SkyProjector;
    if (!sky.m_bCreated) return;
    efekt* fx = FindPassEffect("skyprojector");
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !d) return;
    NoteCall("ERenderer::RenderSkyProjector");
    Effect& e = *fx->effect;

    // The map is drawn seen from the sun.
    e.SetVector(fx->g_vLightPos, Transform(sky.m_vEye, sky.m_mView));
    const Vec3 dirInSky = Normalize(TransformNormal(sky.m_vDirection, sky.m_mView));
    e.SetVector(fx->g_vLightDir, Vec4{dirInSky.x, dirInSky.y, dirInSky.z, 0.0f});
    e.SetMatrix(fx->g_mProj, sky.m_mProjection);
    e.SetVector(fx->g_LightPos, Vec4{sky.m_vEye.x, sky.m_vEye.y, sky.m_vEye.z, 0.0f});
    m_pCurrentTechnique = nullptr;
    e.SetMatrix(fx->g_mView, sky.m_mView);
    int size = 0;
    float biasFactor = 0;
    sky.GetShadowMapSize(&size);
    sky.GetParams(nullptr, nullptr, nullptr, &biasFactor);
    e.SetFloat(fx->SMAP_SIZE, float(size));
    e.SetFloat(fx->SMAP_SIZE1, size > 0 ? 1.0f / float(size) : 0.0f);
    e.SetFloat(fx->SHADOW_EPSILON, biasFactor * kShadowEpsilonPerFactor);

    // The map of the static world, kept until the projector moves. When its
    // targets cannot be had nothing is drawn (not into the frame either) and
    // the map stays stale, to be tried again next frame.
    if (GameSettings.RecalculateSkyShadow && (!sky.m_bMapValid || !sky.GetShadowTexture()) && sky.SetRenderTarget()) {
        SetTechniqueByName(e, "RenderShadow");
        m_bSkyStencilCasters = false;
        if (RenderSkyProjectorSceneShadow(sky.m_mView)) RenderSkyProjectorSceneShadowT(sky.m_mView);
        sky.RestoreRenderTarget();
        sky.m_bMapValid = true;
        ++sky.m_nMapsDrawn;
    }

    // The volumes of what moves; the stencil keeps them for the lit passes.
    d->Clear(gfx::kClearStencil, 0, 1.0f, 0);
    if (GameSettings.bUseStencilShadows) {
        if (m_bSkyStencilCasters) RenderSceneShadowsForSkyLight();
        if (GameSettings.m_bSkinMeshShadows) RenderSkinMeshesShadowsForSkyLight();
    }
    DepthBiasZero(*d);
    if (GameSettings.PrintPolygonCount) ClearCountedThisFrame();

    // The sun's light, seen from the camera.
    e.SetTexture(fx->g_txShadow, sky.GetShadowTexture());
    Mat4 viewInverse;
    if (!MatrixInverse(Camera.m_mView, &viewInverse)) viewInverse = Mat4{};
    e.SetMatrix(fx->g_mViewToLightProj, viewInverse * sky.m_mView * sky.m_mProjection);
    const Vec3 dirInView = Normalize(TransformNormal(sky.m_vDirection, Camera.m_mView));
    e.SetVector(fx->g_vLightDir, Vec4{dirInView.x, dirInView.y, dirInView.z, 0.0f});
    e.SetVector(fx->g_vLightPos, Transform(sky.m_vEye, Camera.m_mView));
    e.SetMatrix(fx->g_mProj, Camera.m_mProjection);
    e.SetMatrix(fx->g_mView, Camera.m_mView);
    e.SetVector(fx->g_LightDiffuse, SkyColour());
    float power = 0;
    Env.GetSkyLightPower(&power);
    e.SetFloat(fx->g_LightPower, power);
    e.SetVector(fx->g_CameraPosition, Vec4{Camera.m_vPosition.x, Camera.m_vPosition.y, Camera.m_vPosition.z, 0.0f});
    m_pCurrentTechnique = nullptr;

    const Mat4& view = Camera.m_mView;
    RenderSkyProjectorScene(view);
    RenderSkyProjectorSceneT(view);
    if (RenderSkyProjectorSkinMeshes(view, true, false)) RenderSkyProjectorSkinMeshes(view, true, true);
}

// ---- The shadow map ---------------------------------------------------------------------------

bool ERenderer::RenderSkyProjectorSceneShadow(const Mat4& skyView) {
    efekt* fx = FindPassEffect("skyprojector");
    if (!fx) return false;
    NoteCall("ERenderer::RenderSkyProjectorSceneShadow");
    TraceTechs("ERenderer::RenderSkyProjectorSceneShadow");
    Effect& e = *fx->effect;
    bool skipped = false;
    const int end = std::min<int>(g_nMeshSlotsEnd, kSkinSlotsFirst);
    for (int i = kMeshSlotsFirst; i < end; ++i) {
        ObjectSlot& s = Engine.Objects()[i];
        if (!s.m_bUsed || !NearForMap(s) || (s.m_nFlags2 & OF2_NO_SKY_SHADOW)) continue;
        if ((s.m_nFlags & OF_SKY_STENCIL) && GameSettings.bUseStencilShadows) {
            // Its shadow is a stencil volume, drawn every frame.
            m_bSkyStencilCasters = true;
            continue;
        }
        // A body the simulation moves would leave its shadow behind in the map.
        if (s.pPhysicsBody || s.m_nType != OT_MESH || !s.pObject) continue;
        const EMesh& mesh = *static_cast<EMesh*>(s.pObject);
        if (!mesh.GetVideoMesh()) continue;
        UseMeshVertexDeclaration();
        Mat4 world;
        mesh.GetWorldMatrix(world);
        e.SetMatrix(fx->g_mWorld, world);
        e.SetMatrix(fx->g_mWorldView, world * skyView);
        if (GameSettings.PrintPolygonCount)
            for (int k = 0; k < mesh.m_nSubsets; ++k)
                if (!mesh.m_SpecialPass[k]) CountSubset(m_Stats, mesh, unsigned(k));
        if (DrawPlainSubsets(e, mesh)) skipped = true;
    }
    TraceTechs("ERenderer::RenderSkyProjectorSceneShadow");
    return skipped;
}

void ERenderer::RenderSkyProjectorSceneShadowT(const Mat4& skyView) {
    if (!GameSettings.DrawTransparent) return;
    efekt* fx = FindPassEffect("skyprojector");
    if (!fx) return;
    NoteCall("ERenderer::RenderSkyProjectorSceneShadowT");
    Effect& e = *fx->effect;
    for (int i = 0; m_FrameMeshTextures[i]; ++i) {
        const strtexture* t = m_FrameMeshTextures[i];
        if (!t->m_pNormalMap || !t->m_bTransparent || t->m_bWater || t->m_bAdditive || t->m_bStain) continue;
        for (strlistameshy* n = t->m_pMeshUsers; n; n = n->next) {
            HOBJECT h = n->m_hObject;
            if (!n->m_pMesh || n->m_pMesh->m_nLightmapTexture || !h || !NearForMap(*h)) continue;
            if ((h->m_nFlags2 & OF2_NO_SKY_SHADOW) && GameSettings.bUseStencilShadows) continue;
            const plat::Mesh* video = n->m_pMesh->GetVideoMesh();
            if (!video) continue;
            UseMeshVertexDeclaration();
            Mat4 world;
            n->m_pMesh->GetWorldMatrix(world);
            e.SetMatrix(fx->g_mWorld, world);
            e.SetMatrix(fx->g_mWorldView, world * skyView);
            DrawSubset(e, *video, n->m_iSubset);
        }
    }
}

// ---- Sky volumes ------------------------------------------------------------------------------

void ERenderer::RenderSceneShadowsForSkyLight() {
    efekt* fx = FindPassEffect("skylight");
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !d) return;
    NoteCall("ERenderer::RenderSceneShadowsForSkyLight");
    TraceTechs("ERenderer::RenderSceneShadowsForSkyLight");
    Effect& e = *fx->effect;
    m_pCurrentTechnique = nullptr;
    SetSkyVolumeParameters(*fx);
    SetCameraParameters(*fx);
    d->SetVertexDeclaration(ShadowVertexDeclaration());
    const bool skinShadows = GameSettings.m_bSkinMeshShadows;
    const int meshEnd = std::min<int>(g_nMeshSlotsEnd, kSkinSlotsFirst);
    for (int i = kMeshSlotsFirst; i < meshEnd; ++i) {
        ObjectSlot& s = Engine.Objects()[i];
        if (!s.m_bUsed || !s.m_bVisible || !(s.m_nFlags & OF_SKY_STENCIL)) continue;
        if (s.m_nFlags2 & (OF2_NO_SKY_SHADOW | OF2_NO_SKY_LIGHT)) continue;
        if ((s.m_nFlags & OF_SKIN_SHADOWS_ONLY) && !skinShadows) continue;
        if (s.m_nType != OT_MESH || !s.pObject || s.m_fCameraDistance > kSkyVolumeRange) continue;
        const EMesh& mesh = *static_cast<EMesh*>(s.pObject);
        const plat::Mesh* shadow = mesh.m_pMesh ? mesh.m_pMesh->m_pShadowMesh.get() : nullptr;
        if (!shadow || (s.m_nFlags2 & OF2_SHADOW_W)) continue;
        SetTechnique(&e, fx->RenderShadowVolume);
        SetObjectMatrices(*fx, mesh, true);
        const uint32_t passCount = DrawSubset(e, *shadow, 0);
        if (GameSettings.PrintPolygonCount)
            m_Stats.m_nVisibleShadowPolygons += int32_t(passCount * shadow->GetNumFaces());
    }
    SetTechnique(&e, fx->RenderShadowVolume);
    if (skinShadows) {
        const int skinEnd = std::min<int>(g_nSkinSlotsEnd, kLightSlotsFirst);
        for (int i = kSkinSlotsFirst; i < skinEnd; ++i) {
            ObjectSlot& s = Engine.Objects()[i];
            if (!s.m_bUsed || !s.m_bVisible || !(s.m_nFlags & OF_SKY_STENCIL)) continue;
            if (s.m_nFlags2 & (OF2_NO_SKY_SHADOW | OF2_NO_SKY_LIGHT | OF2_SHADOW_W)) continue;
            auto* skin = s.m_nType == OT_SKINMESH ? static_cast<ESkinMesh*>(s.pObject) : nullptr;
            if (!skin || skin->m_fCameraDistance > kSkyVolumeRange) continue;
            skin->RenderShadowUnskinned(fx);
        }
    }
    TraceTechs("exiting ERenderer::RenderSceneShadowsForSkyLight");
}

void ERenderer::RenderSkinMeshesShadowsForSkyLight() {
    efekt* fx = FindPassEffect("skinnedskylight");
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !d) return;
    NoteCall("ERenderer::RenderSkinMeshesShadowsForSkyLight");
    TraceTechs("ERenderer::RenderSkinMeshesShadowsForSkyLight");
    m_pCurrentTechnique = nullptr;
    SetSkyVolumeParameters(*fx);
    DepthBiasZero(*d);
    SetCameraParameters(*fx);
    const int end = std::min<int>(g_nSkinSlotsEnd, kLightSlotsFirst);
    for (int i = kSkinSlotsFirst; i < end; ++i) {
        ObjectSlot& s = Engine.Objects()[i];
        if (!s.m_bUsed || !(s.m_bVisible || s.m_fCameraDistance <= kSkinSkyVolumeReach)) continue;
        if ((s.m_nFlags & (OF_SHADOW | OF_SKY_STENCIL)) != (OF_SHADOW | OF_SKY_STENCIL)) continue;
        if (s.m_nFlags2 & (OF2_NO_SKY_SHADOW | OF2_NO_SKY_LIGHT)) continue;
        auto* skin = s.m_nType == OT_SKINMESH ? static_cast<ESkinMesh*>(s.pObject) : nullptr;
        if (!skin || skin->m_fCameraDistance > kSkyVolumeRange) continue;
        DrawSkinShadowVolume(*this, *d, *fx, *skin, s.m_nFlags2 & OF2_SHADOW_W);
    }
    DepthBiasZero(*d);
    TraceTechs("exiting RenderSkinMeshesShadowsForSkyLight");
}

// ---- The sun's light ----------------------------------------------------------------------------

void ERenderer::RenderSkyProjectorScene(const Mat4& view) {
    efekt* fx = FindPassEffect("skyprojector");
    if (!fx) return;
    NoteCall("ERenderer::RenderSkyProjectorScene");
    RenderSunTextures(*fx, view, false);
}

void ERenderer::RenderSkyProjectorSceneT(const Mat4& view) {
    if (!GameSettings.DrawTransparent) return;
    efekt* fx = FindPassEffect("skyprojector");
    if (!fx) return;
    NoteCall("ERenderer::RenderSkyProjectorSceneT");
    RenderSunTextures(*fx, view, true);
}

// The sun's light on the static users and rigid parts of the frame's opaque
// or transparent textures. In the transparent pass an object whose sun
// shadow is a stencil volume is left out, and marks that such casters exist.
void ERenderer::RenderSunTextures(efekt& fx, const Mat4& view, bool transparent) {
    Effect& e = *fx.effect;
    for (int i = 0; m_FrameAllTextures[i]; ++i) {
        const strtexture* t = m_FrameAllTextures[i];
        if (!SunTexture(t) || t->m_bTransparent != transparent) continue;
        bool first = true;
        for (strlistameshy* n = t->m_pMeshUsers; n; n = n->next) {
            plat::Mesh* video = DrawableUser(n);
            if (!video || n->m_pMesh->m_nLightmapTexture || !SunLit(n->m_hObject)) continue;
            if (transparent && (n->m_hObject->m_nFlags & OF_SKY_STENCIL)) {
                m_bSkyStencilCasters = true;
                continue;
            }
            UseMeshVertexDeclaration();
            SetSunObjectMatrices(fx, *n->m_pMesh, view);
            if (first) {
                BindSunMaterial(*this, fx, t, transparent);
                first = false;
            }
            CountSubset(m_Stats, *n->m_pMesh, n->m_iSubset);
            DrawSubset(e, *video, n->m_iSubset);
            CountObjectFaces(n->m_hObject, *n->m_pMesh, m_Stats.m_nRenderedMeshPolygons);
        }
        first = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!n->m_pSkinMesh || !n->m_bRigid || !SunLit(n->m_hObject)) continue;
            // Rigid parts are static-mesh vertices.
            UseMeshVertexDeclaration();
            if (first) {
                BindSunMaterial(*this, fx, t, transparent);
                first = false;
            }
            n->m_pSkinMesh->RenderUnskinned(t->m_iID, n->m_iMaterial, &fx);
        }
    }
}

bool ERenderer::RenderSkyProjectorSkinMeshes(const Mat4& view, bool bindMaterial, bool transparentPass) {
    efekt* fx = FindPassEffect("skyprojector");
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !d) return false;
    NoteCall("ERenderer::RenderSkyProjectorSkinMeshes");
    Effect& e = *fx->effect;
    // The models blend into world space and take the view from there.
    e.SetMatrix(fx->g_mView, view);
    m_pCurrentTechnique = nullptr;
    bool otherKindMet = false;
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        const strtexture* t = m_FrameSkinTextures[i];
        if (t->m_bTranslucent || t->m_bAdditive || t->m_bStain) continue;
        const bool otherKind = t->m_bTransparent != transparentPass;
        if (otherKind && otherKindMet) continue;
        bool first = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!n->m_pSkinMesh || n->m_bRigid || !SunLit(n->m_hObject)) continue;
            if (otherKind) {
                // Left for the other pass.
                otherKindMet = true;
                break;
            }
            if (gfx::VertexDeclaration* decl = SkinVertexDeclaration(); decl && d->GetVertexDeclaration() != decl)
                d->SetVertexDeclaration(decl);
            if (first && bindMaterial) {
                first = false;
                const HOBJECT h = n->m_hObject;
                const uint32_t kind = h->m_nKind;
                const bool simple = h->m_fCameraDistance > kSkinSimpleSunRange &&
                                    (kind == KIND_CHARACTER || kind == KIND_DEAD_CHARACTER || kind == KIND_MULTI_PLAYER);
                e.SetTexture(fx->g_Texture, t->m_pTexture.Get());
                if (!simple) {
                    if (t->m_pNormalMap) e.SetTexture(fx->g_Normal, t->m_pNormalMap->m_pTexture.Get());
                    e.SetFloat(fx->g_fNormalDensity, t->m_fNormalDensity);
                }
                EffectHandle technique;
                if (simple) {
                    technique = fx->techSimple;
                } else if (t->m_bSpecular && GameSettings.m_bVideoOption3) {
                    e.SetFloat(fx->g_SpecularCone, t->m_fSpecularCone);
                    e.SetFloat(fx->g_SpecularPower, t->m_fSpecularPower);
                    technique = transparentPass ? fx->RenderSkinMeshSpecularT : fx->RenderSkinMeshSpecular;
                } else {
                    technique = transparentPass ? fx->RenderSkinMeshT : fx->RenderSkinMesh;
                }
                SetTechnique(&e, technique);
            }
            n->m_pSkinMesh->Render(t->m_iID, n->m_iMaterial, fx);
        }
    }
    return otherKindMet;
}
