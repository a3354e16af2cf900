// The ambient passes (opaque, transparent "T" and translucent "T0") that give
// every visible textured surface its ambient light with its normal, detail,
// environment and add-water maps and animated textures, and the water pass.
#include "render/ERendererPasses.h"
#include "render/RendererInternal.h"

#include "base/CallNotes.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "platform/gfx/Device.h"
#include "skin/ESkinMesh.h"

#include <cmath>

using namespace passes;
namespace gfx = plat::gfx;

namespace {

// Decides two things at once: which technique family is used and which textures RunAmbientPass
// accepts.
enum class AmbientKind { Opaque, Transparent, Translucent };

// The cached technique handles of one ambient family ("", "T" or "T0").
struct AmbientFamily {
    // FamilyOf fills these fields by position. All have the same type, so a changed order here
    // without the same change in its three lists would still compile and pick wrong techniques.
    EffectHandle environmentalWater, environmentalDetailWater, environmental, environmentalDetail, fullyBright,
        detailFullyBright, plain, detail;
};

AmbientFamily FamilyOf(const efekt& fx, AmbientKind kind) {
    switch (kind) {
    case AmbientKind::Transparent:
        return {fx.RenderSceneAmbientEnvironmentalWaterT, fx.RenderSceneAmbientEnvironmentalDetailWaterT,
                fx.RenderSceneAmbientEnvironmentalT,      fx.RenderSceneAmbientEnvironmentalDetailT,
                fx.RenderSceneAmbientFullyBrightT,        fx.RenderSceneAmbientDetailFullyBrightT,
                fx.RenderSceneAmbientT,                   fx.RenderSceneAmbientDetailT};
    case AmbientKind::Translucent:
        return {fx.RenderSceneAmbientEnvironmentalWaterT0, fx.RenderSceneAmbientEnvironmentalDetailWaterT0,
                fx.RenderSceneAmbientEnvironmentalT0,      fx.RenderSceneAmbientEnvironmentalDetailT0,
                fx.RenderSceneAmbientFullyBrightT0,        fx.RenderSceneAmbientDetailFullyBrightT0,
                fx.RenderSceneAmbientT0,                   fx.RenderSceneAmbientDetailT0};
    // Opaque leaves the switch and takes the handles without a suffix, returned below.
    case AmbientKind::Opaque: break;
    }
    return {fx.RenderSceneAmbientEnvironmentalWater, fx.RenderSceneAmbientEnvironmentalDetailWater,
            fx.RenderSceneAmbientEnvironmental,      fx.RenderSceneAmbientEnvironmentalDetail,
            fx.RenderSceneAmbientFullyBright,        fx.RenderSceneAmbientDetailFullyBright,
            fx.RenderSceneAmbient,                   fx.RenderSceneAmbientDetail};
}

// The common set-up of the ambient and water passes.
void SetCommonParameters(const efekt& fx) {
    SetCameraParameters(fx);
    // The lights debug view writes this parameter in the same "ambient" effect and leaves the last
    // object's value there; without the reset it would tint the next frame's ambient pass.
    fx.effect->SetFloat(fx.g_fDebugLights, 0.0f);
}

void SetFixedSkyLightDirection(const efekt& fx) {
    // The squares 0.0025 + 1 + 0.0025 add up to 1.005, so dividing by this root gives a unit
    // vector of about (0.05, -0.998, 0.05), pointing almost straight down.
    const float length = std::sqrt(1.005f);
    fx.effect->SetVector(fx.g_SkyLightDir, Vec4{0.05f / length, -1.0f / length, 0.05f / length, 1.0f});
}

// The texture of the current animation frame: 0 is the texture's own.
gfx::Texture* CurrentFrame(const strtexture* t) {
    // Frame 1 is stored at index 0, hence the minus one below. A number above kMaxFrames falls
    // back to the texture's own picture instead of reading past the array.
    if (t->m_iCurrentFrame == 0 || t->m_iCurrentFrame > strtexture::kMaxFrames) return t->m_pTexture.Get();
    return t->m_pFrames[t->m_iCurrentFrame - 1].Get();
}

} // namespace

// Binds a texture's maps and chooses its technique (first row that applies:
// add-water, environment, fully bright, plain; each with detail when on).
static void BindAmbientTexture(ERenderer& r, const efekt& fx, const strtexture* t, AmbientKind kind,
                               bool bindTexture) {
    Effect& e = *fx.effect;
    // Animated textures pass false, because their caller binds the picture of the current frame
    // itself right after this call.
    if (bindTexture) {
        e.SetTexture(fx.g_Texture, t->m_pTexture.Get());
        // The normal map is bound only for textures with a fully bright mask or an environment
        // map.
        if (t->m_pNormalMap && (t->m_bFullyBrightInNormalMask || t->m_pEnvironmentMap))
            e.SetTexture(fx.g_Normal, t->m_pNormalMap->m_pTexture.Get());
    }
    e.SetFloat(fx.g_fNormalDensity, t->m_fNormalDensity);
    e.SetFloat(fx.g_fFullyBrightInNormalMask, t->m_bFullyBrightInNormalMask ? 1.0f : 0.0f);
    // The detail map must exist and its option must be on; this one result later selects the
    // detail variant in every branch.
    const bool detail = t->m_pDetailMap && GameSettings.m_bVideoOption5;
    if (detail) {
        e.SetTexture(fx.g_Detail, t->m_pDetailMap->m_pTexture.Get());
        e.SetFloat(fx.g_fDetailDensity, t->m_fDetailDensity);
    }
    if (kind == AmbientKind::Transparent) {
        // Culling is device state that lasts from one texture to the next, so it is set both ways:
        // a one-sided texture after a two-sided one needs its culling back.
        if (gfx::Device* d = g_pD3DInterface)
            d->SetRenderState(gfx::RenderState::CullMode, t->m_b2Sided ? gfx::kCullNone : gfx::kCullCCW);
    }
    const AmbientFamily f = FamilyOf(fx, kind);
    const bool envOption = GameSettings.m_bVideoOption4;
    EffectHandle technique;
    // With the environment option off, a texture with an add-water or environment map falls
    // through to the fully bright or plain technique.
    if (t->m_pAddWaterMap && envOption) {
        if (t->m_pEnvironmentMap) e.SetTexture(fx.g_Environmental, t->m_pEnvironmentMap->m_pCubeTexture.Get());
        e.SetTexture(fx.g_AddWaterNormal, t->m_pAddWaterMap->m_pTexture.Get());
        const float time = Engine.TotalTime(), p = t->m_fAddWaterParam, d = t->m_fAddWaterDensity;
        // A slow swing whose size grows with both parameters: p = 2 and d = 0.5 give at most
        // 0.0018 either way.
        e.SetFloat("g_SinF", std::sin(1.125f * time) * 0.0018f * p * d);
        // The root makes this swing grow more slowly with p: p = 4 and d = 1 give at most 0.006. A
        // negative p is raised to 0 first, since its root would be NaN.
        e.SetFloat("g_LevelTime", std::sin(0.65f * time) * 0.003f * d * std::sqrt(std::max(p, 0.0f)));
        e.SetFloat("g_AddWaterParam", p);
        e.SetFloat("g_fAddWaterDensity", d);
        technique = detail ? f.environmentalDetailWater : f.environmentalWater;
    } else if (t->m_pEnvironmentMap && envOption) {
        e.SetTexture(fx.g_Environmental, t->m_pEnvironmentMap->m_pCubeTexture.Get());
        technique = detail ? f.environmentalDetail : f.environmental;
    } else if (t->m_bFullyBrightInNormalMask) {
        technique = detail ? f.detailFullyBright : f.fullyBright;
    } else {
        technique = detail ? f.detail : f.plain;
    }
    // Goes through the renderer's cache, so neighbouring textures with the same technique cause a
    // single switch.
    RendererInternal::SetTechnique(r, &e, technique);
}

namespace {

// The animation of a texture advances by the frame's time each time the
// opaque pass binds it, that is once per static user drawn, and only while it
// is playing: a texture with several users in view runs that many times faster.
void AdvanceAnimation(strtexture* t, float frameTime) {
    if (!t->m_bPlaying) return;
    t->m_fAnimationTime += frameTime;
    if (t->m_fAnimationTime > t->m_fAnimationSpeed) {
        // The time starts again from 0 and the excess is dropped, so one call moves at most one
        // frame. At a speed of 0.1 and steps of 0.06 the second call reaches 0.12 and changes the
        // picture.
        t->m_fAnimationTime = 0.0f;
        ++t->m_iCurrentFrame;
        // Frame numbers run from 0 to m_nFrames inclusive, because 0 is the texture's own picture:
        // with m_nFrames at 3 the order is 0, 1, 2, 3, 0.
        if (t->m_iCurrentFrame > t->m_nFrames) t->m_iCurrentFrame = 0;
    }
}

// The ambient passes share their walk over the frame's textures.
void RunAmbientPass(ERenderer& r, efekt& fx, AmbientKind kind) {
    Effect& e = *fx.effect;
    SetCommonParameters(fx);
    SetFixedSkyLightDirection(fx);
    RendererInternal::SetTechnique(r, &e, fx.RenderSceneAmbient);
    const bool opaque = kind == AmbientKind::Opaque;
    // The combined list is needed because a texture may have mesh users, rigid skinned users or
    // both, and the two loops below serve them in turn.
    for (int i = 0; RendererInternal::FrameAllTextures(r)[i]; ++i) {
        strtexture* t = RendererInternal::FrameAllTextures(r)[i];
        // Water has its own pass and technique, RenderSceneAmbientWater.
        if (t->m_bWater) continue;
        if (opaque) {
            if (t->m_bAdditive || t->m_bStain) continue;
        } else {
            if (t->m_bAnimated) continue;
            if (kind == AmbientKind::Transparent ? !t->m_bTransparent : !t->m_bTranslucent) continue;
        }
        const bool animated = opaque && t->m_bAnimated;
        bool first = true;
        for (strlistameshy* n = t->m_pMeshUsers; n; n = n->next) {
            plat::Mesh* mesh = DrawableUser(n);
            if (!mesh) continue;
            HOBJECT h = n->m_hObject;
            // Tested per user, after DrawableUser, so a later pass is asked for only when
            // something it would draw is really in view.
            if (opaque && (t->m_bTranslucent || t->m_bTransparent)) {
                // Noted for their own passes; both flags count as translucent.
                RendererInternal::LeaveForLaterPass(r, t->m_bTranslucent);
                continue;
            }
            // Animated textures get white instead of the object's ambient colour, so they show at
            // full brightness whatever the surroundings.
            e.SetVector(fx.g_AmbientLightDiffuse, animated ? Vec4{1, 1, 1, 1} : AmbientColour(h));
            // Meshes in the opaque pass never use the sky light here; in the other two passes each
            // object may refuse it by its flag. Rigid skinned users below follow only the flag.
            e.SetBool(fx.g_UseSkyLight, !opaque && !(h->m_nFlags2 & OF2_NO_SKY_LIGHT));
            SetObjectMatrices(fx, *n->m_pMesh, true);
            if (animated) {
                // The order matters: advance first, then bind the maps, then set the picture, so
                // that the user is drawn with the new frame. Other textures are bound once, for
                // their first user.
                AdvanceAnimation(t, RendererInternal::FrameTime(r));
                BindAmbientTexture(r, fx, t, kind, false);
                e.SetTexture(fx.g_Texture, CurrentFrame(t));
            } else if (first) {
                BindAmbientTexture(r, fx, t, kind, true);
            }
            first = false;
            CountSubset(RendererInternal::Stats(r), *n->m_pMesh, n->m_iSubset);
            DrawSubset(e, *mesh, n->m_iSubset);
            CountObjectFaces(h, *n->m_pMesh, RendererInternal::Stats(r).m_nRenderedMeshPolygons);
        }
        // The skinned users bind again even after mesh users, since an animated texture has left
        // one of its frames in g_Texture.
        first = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            // Only rigid users are drawn here; those that deform need the skinned passes.
            if (!n->m_pSkinMesh || !n->m_bRigid || !InView(n->m_hObject)) continue;
            HOBJECT h = n->m_hObject;
            if (opaque && (t->m_bTranslucent || t->m_bTransparent)) {
                RendererInternal::LeaveForLaterPass(r, t->m_bTranslucent);
                continue;
            }
            e.SetVector(fx.g_AmbientLightDiffuse, AmbientColour(h));
            e.SetBool(fx.g_UseSkyLight, !(h->m_nFlags2 & OF2_NO_SKY_LIGHT));
            if (first) {
                BindAmbientTexture(r, fx, t, kind, true);
                first = false;
            }
            n->m_pSkinMesh->RenderUnskinned(t->m_iID, n->m_iMaterial, &fx);
        }
    }
}

} // namespace

void ERenderer::RenderSceneAmbient() {
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneAmbient");
    UseMeshVertexDeclaration();
    RunAmbientPass(*this, *fx, AmbientKind::Opaque);
}

void ERenderer::RenderSceneAmbientTransparent() {
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneAmbientTransparent");
    RunAmbientPass(*this, *fx, AmbientKind::Transparent);
    // Later passes expect back faces culled again.
    if (gfx::Device* d = g_pD3DInterface) d->SetRenderState(gfx::RenderState::CullMode, gfx::kCullCCW);
}

void ERenderer::RenderSceneAmbientTranslucent() {
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneAmbientTranslucent");
    // Runs after the lights, from RenderTranslucentPasses, and only when the opaque pass has noted
    // a translucent texture in view.
    RunAmbientPass(*this, *fx, AmbientKind::Translucent);
}

void ERenderer::RenderSceneAmbientWater() {
    if (!GameSettings.DrawWater) return;
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneAmbientWater");
    Effect& e = *fx->effect;
    SetCommonParameters(*fx);
    // No object is given, so all water shares one ambient colour instead of taking each object's
    // own index.
    e.SetVector(fx->g_AmbientLightDiffuse, AmbientColour(nullptr));
    uint32_t fog = 0;
    Env.GetFogColor(&fog, 0);
    e.SetVector("g_FogColor", ColourOf(fog));
    Vec3 toSun;
    Env.GetLensFlareDirection(&toSun);
    float length = Length(toSun);
    // A zero direction is divided by 1 and stays zero, which avoids a division by zero. Normally
    // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    if (length == 0.0f) length = 1.0f;
    e.SetVector(fx->g_SkyLightDir, Vec4{toSun.x / length, toSun.y / length, toSun.z / length, 1.0f});
    uint32_t sky = 0;
    Env.GetSkyLightColor(&sky);
    // Black as the sky light colour removes that light from the water when m_bNoWaterSpecular is
    // set.
    e.SetVector(fx->g_SkyLightDiffuse, m_bNoWaterSpecular ? Vec4{0, 0, 0, 1} : ColourOf(sky));
    const float time = Engine.TotalTime();
    // Walks the mesh list only, so water on a skinned mesh is not drawn by this pass.
    for (int i = 0; m_FrameMeshTextures[i]; ++i) {
        strtexture* t = m_FrameMeshTextures[i];
        if (!t->m_bWater || t->m_bAnimated) continue;
        bool first = true;
        for (strlistameshy* n = t->m_pMeshUsers; n; n = n->next) {
            plat::Mesh* mesh = DrawableUser(n);
            if (!mesh) continue;
            UseMeshVertexDeclaration();
            SetObjectMatrices(*fx, *n->m_pMesh, true);
            // The maps and water values belong to the texture and are set for its first drawable
            // user only; the matrices above change with every user.
            if (first) {
                first = false;
                e.SetTexture(fx->g_Texture, t->m_pTexture.Get());
                if (t->m_pNormalMap) e.SetTexture(fx->g_Normal, t->m_pNormalMap->m_pTexture.Get());
                e.SetFloat(fx->g_fNormalDensity, t->m_fNormalDensity);
                if (t->m_pEnvironmentMap)
                    e.SetTexture(fx->g_Environmental, t->m_pEnvironmentMap->m_pCubeTexture.Get());
                e.SetVector(fx->g_WaterColor, Vec4{t->m_fWaterColor[0], t->m_fWaterColor[1], t->m_fWaterColor[2], 0});
                e.SetFloat("g_SinF", std::sin(0.25f * time));
                e.SetFloat("g_WaterHeight", t->m_fWaterHeight);
                e.SetFloat("g_LevelTime", time);
                // Two offsets that grow steadily at different rates, the second starting half a
                // unit ahead: at time 1000 they are 0.04 and 0.55.
                e.SetFloat("g_FalaX", 0.00004f * time);
                e.SetFloat("g_FalaZ", 0.00005f * time + 0.5f);
                e.SetFloat("g_WaterFogFar", t->m_fWaterFogFar);
                e.SetFloat("g_WaterFogNear", t->m_fWaterFogNear);
                e.SetFloat("g_WaterTransparent", t->m_fWaterTransparency);
                // Every water texture uses this same handle, so after the first one the cache lets
                // the call return at once.
                SetTechnique(&e, fx->RenderSceneAmbientWater);
            }
            DrawSubset(e, *mesh, n->m_iSubset);
            CountObjectFaces(n->m_hObject, *n->m_pMesh, m_Stats.m_nRenderedMeshPolygons);
        }
    }
}
