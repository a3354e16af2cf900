// The base pass (depth and the base colour of every opaque subset), the
// transparent base pass, the depth passes of the depth of field and the two
// hands-light passes that light the first-person weapon.
#include "render/ERendererPasses.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "platform/gfx/Device.h"
#include "render/EPostProcess.h"
#include "skin/ESkinMesh.h"

#include <cmath>

using namespace passes;
namespace gfx = plat::gfx;

namespace {

// Without a device nothing is set. A two-sided texture draws with culling off so that its back
// faces show; others use kCullCCW, the mode RestoreCull puts back.
void SetCullFor(const strtexture* t) {
    if (gfx::Device* d = g_pD3DInterface) d->SetRenderState(gfx::RenderState::CullMode, t->m_b2Sided ? gfx::kCullNone : gfx::kCullCCW);
}

void RestoreCull() {
    if (gfx::Device* d = g_pD3DInterface) d->SetRenderState(gfx::RenderState::CullMode, gfx::kCullCCW);
}

// The weapon in the player's hands when it has its engine object.
HOBJECT HandsWeaponObject() {
    // Null stands for two cases, no current weapon and a weapon whose model is not set. Both
    // hands-light passes return early on it, which is why SetHandsLight reads the weapon without a
    // test.
    return Bronie.m_pCurrentWeapon ? Bronie.m_pCurrentWeapon->model : nullptr;
}

// The hands light: in front of and above the eye, in the weapon's ambient
// colour made unit length (black counts as white).
void SetHandsLight(const efekt& fx, HOBJECT weapon) {
    // With the eye at (0, 100, 0) looking along (0, 0, 1) the light sits at (0, 164, 12). The 64
    // units go up the world's y axis, so the lift does not tilt with the camera.
    Vec3 position = Camera.m_vPosition + Camera.m_vForward * 12.0f;
    position.y += 64.0f;
    uint32_t rgb = 0;
    Env.GetAmbientColor(&rgb, weapon->m_nAmbientIndex);
    Vec3 colour{float((rgb >> 16) & 255), float((rgb >> 8) & 255), float(rgb & 255)};
    // Black is replaced before Normalize because a zero vector has no direction. Red 0xFF0000
    // becomes (1, 0, 0), and white or a grey becomes about (0.577, 0.577, 0.577), so the ambient
    // colour gives the tint of the light but not its strength.
    if (colour.x == 0 && colour.y == 0 && colour.z == 0) colour = {1, 1, 1};
    colour = Normalize(colour);
    const Vec4 diffuse{colour.x, colour.y, colour.z, 0.0f};
    Effect& e = *fx.effect;
    // The sizes are bytes: three packed floats for the position, four for the colour. They must
    // change together with the types they describe.
    e.SetValue(fx.g_LightPos, &position, 12);
    e.SetValue(fx.g_LightDiffuse, &diffuse, 16);
    e.SetFloat(fx.g_LightRange, 128.0f);
    e.SetFloat(fx.g_LightPower, 3.0f);
}

bool HandsTexture(const strtexture* t) { return !t->m_bWater && OpaqueTexture(t); }

// The null test has to stay first, since the flag is read straight from the object.
bool HandsUser(HOBJECT h) { return h && (h->m_nFlags2 & 0x4000) && InView(h); }

} // namespace

// Draws static meshes slot by slot and then the rigid users of each skin texture. The result is
// true when something was held back for another pass: a subset marked in m_SpecialPass, or a
// visible rigid part with a transparent texture. It is false when the effect is missing, as
// nothing was looked at.
bool ERenderer::RenderSceneBase() {
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return false;
    TraceTechs("ERenderer::RenderSceneBase");
    NoteCall("ERenderer::RenderSceneBase");
    Effect& e = *fx->effect;
    e.SetMatrix(fx->g_mView, Camera.m_mView);
    e.SetMatrix(fx->g_mProj, Camera.m_mProjection);
    SetTechnique(&e, fx->RenderSceneBase);
    bool skipped = false;
    for (int i = kMeshSlotsFirst; i < g_nMeshSlotsEnd && i < kSkinSlotsFirst; ++i) {
        HOBJECT h = &Engine.Objects()[i];
        EMesh* mesh = DrawableMeshSlot(h);
        if (!mesh || !Shown(h)) continue;
        UseMeshVertexDeclaration();
        SetObjectMatrices(*fx, *mesh, false);
        if (DrawPlainSubsets(e, *mesh)) skipped = true;
        // An object is counted once however often it is drawn, because CountObjectFaces marks it;
        // the same mesh met again in a later pass adds nothing until the marks are cleared.
        CountObjectFaces(h, *mesh, m_Stats.m_nVisibleMeshPolygons);
    }
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        // These three kinds are passed over without setting skipped, so they do not show up in the
        // return value.
        if (t->m_bTranslucent || t->m_bAdditive || t->m_bStain) continue;
        // A transparent texture is walked only to find out whether it has a visible rigid user.
        // Once skipped is true the answer is known and the walk can be saved.
        if (t->m_bTransparent && skipped) continue;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!n->m_pSkinMesh || !n->m_bRigid || !InView(n->m_hObject)) continue;
            if (t->m_bTransparent) {
                // One visible user is enough to settle the result, so the rest of the list is left
                // alone.
                skipped = true;
                break;
            }
            n->m_pSkinMesh->RenderUnskinned(t->m_iID, n->m_iMaterial, fx);
        }
    }
    TraceTechs("exiting ERenderer::RenderSceneBase");
    return skipped;
}

// Goes texture by texture instead of slot by slot, because each transparent subset needs its own
// texture and cull mode. Texture and culling are set at the first user that really draws, so a
// texture with nothing in view costs no state changes.
void ERenderer::RenderSceneBaseTransparent() {
    if (!GameSettings.DrawTransparent) return;
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneBaseTransparent");
    Effect& e = *fx->effect;
    SetTechnique(&e, fx->RenderSceneBaseT);
    for (int i = 0; m_FrameAllTextures[i]; ++i) {
        strtexture* t = m_FrameAllTextures[i];
        if (!t->m_bTransparent || t->m_bTranslucent || t->m_bWater || t->m_bAdditive || t->m_bStain) continue;
        bool first = true;
        for (strlistameshy* n = t->m_pMeshUsers; n; n = n->next) {
            plat::Mesh* mesh = DrawableUser(n);
            if (!mesh) continue;
            if (first) {
                e.SetTexture(fx->g_Texture, t->m_pTexture.Get());
                SetCullFor(t);
                first = false;
            }
            SetObjectMatrices(*fx, *n->m_pMesh, false);
            DrawSubset(e, *mesh, n->m_iSubset);
            CountObjectFaces(n->m_hObject, *n->m_pMesh, m_Stats.m_nVisibleMeshPolygons);
        }
        // Starts over for the skinned list: the static list may have had no drawable user, in
        // which case nothing has been bound for this texture yet.
        first = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!n->m_pSkinMesh || !n->m_bRigid || !InView(n->m_hObject)) continue;
            if (first) {
                e.SetTexture(fx->g_Texture, t->m_pTexture.Get());
                SetCullFor(t);
                first = false;
            }
            n->m_pSkinMesh->RenderUnskinned(t->m_iID, n->m_iMaterial, fx);
        }
    }
    // A two-sided texture drawn last would otherwise leave culling off for whatever draws next.
    RestoreCull();
}

// Writes depth for static meshes and rigid parts; RenderSkinMeshesDepth takes the users of the
// same textures that are not rigid, so the two passes share the lists without drawing a user
// twice.
void ERenderer::RenderSceneDepth() {
    efekt* fx = FindPassEffect("ambient");
    if (!fx) return;
    TraceTechs("ERenderer::RenderSceneDepth");
    NoteCall("ERenderer::RenderSceneDepth");
    Effect& e = *fx->effect;
    UseMeshVertexDeclaration();
    // The focus values go to this effect here and to the skinned effect in RenderSkinMeshesDepth;
    // both need them, since each effect holds its own parameters.
    PostProcess.SetFocusParams(&e);
    SetTechnique(&e, "SceneDepth");
    for (int i = kMeshSlotsFirst; i < g_nMeshSlotsEnd && i < kSkinSlotsFirst; ++i) {
        HOBJECT h = &Engine.Objects()[i];
        EMesh* mesh = DrawableMeshSlot(h);
        if (!mesh) continue;
        Mat4 world;
        mesh->GetWorldMatrix(world);
        // The order is world, view, projection. Only the combined matrix is set, so a technique
        // used here cannot count on a fresh g_mWorld, as it could after SetObjectMatrices.
        e.SetMatrix(fx->g_mWorldViewProjection, world * Camera.m_mView * Camera.m_mProjection);
        DrawPlainSubsets(e, *mesh);
        CountObjectFaces(h, *mesh, m_Stats.m_nVisibleMeshPolygons);
    }
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        if (!OpaqueTexture(t)) continue;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next)
            if (n->m_pSkinMesh && n->m_bRigid && InView(n->m_hObject))
                n->m_pSkinMesh->RenderUnskinned(t->m_iID, n->m_iMaterial, fx);
    }
    TraceTechs("exiting ERenderer::RenderSceneDepth");
}

// Counterpart of RenderSceneDepth for users without m_bRigid, drawn through Render and the skinned
// effect. A missing effect prints its console line on each call.
void ERenderer::RenderSkinMeshesDepth() {
    efekt* fx = FindPassEffect("skinnedmesh");
    if (!fx) {
        Console.Print("No skinnedmesh effect!");
        return;
    }
    NoteCall("ERenderer::RenderSkinMeshesDepth");
    Effect& e = *fx->effect;
    PostProcess.SetFocusParams(&e);
    SetTechnique(&e, "RenderDepth");
    SetCameraParameters(*fx);
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        if (!OpaqueTexture(t)) continue;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next)
            if (n->m_pSkinMesh && !n->m_bRigid && InView(n->m_hObject))
                n->m_pSkinMesh->Render(t->m_iID, n->m_iMaterial, fx);
    }
}

// Lights the hands objects through RenderUnskinned. Setup is put off at two levels: camera and
// light wait for the first user of the whole call, maps and technique for the first user of each
// texture. With no hands object in view the effect's parameters stay untouched.
void ERenderer::RenderSceneHandsLight() {
    HOBJECT weapon = HandsWeaponObject();
    efekt* fx = FindPassEffect("light");
    if (!weapon || !fx) return;
    NoteCall("ERenderer::RenderSceneHandsLight");
    Effect& e = *fx->effect;
    UseMeshVertexDeclaration();
    bool firstUser = true;
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        if (!HandsTexture(t)) continue;
        bool firstOfTexture = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!n->m_pSkinMesh || !HandsUser(n->m_hObject)) continue;
            if (firstUser) {
                SetCameraParameters(*fx);
                SetHandsLight(*fx, weapon);
                firstUser = false;
            }
            if (firstOfTexture) {
                firstOfTexture = false;
                e.SetTexture(fx->g_Texture, t->m_pTexture.Get());
                if (t->m_pNormalMap) e.SetTexture(fx->g_Normal, t->m_pNormalMap->m_pTexture.Get());
                e.SetFloat(fx->g_fNormalDensity, t->m_fNormalDensity);
                // Each optional map needs both the texture's own map and its video option. The
                // three flags are kept because the technique below is chosen from them.
                const bool env = t->m_pEnvironmentMap && GameSettings.m_bVideoOption4;
                if (env) e.SetTexture(fx->g_Environmental, t->m_pEnvironmentMap->m_pCubeTexture.Get());
                const bool detail = t->m_pDetailMap && GameSettings.m_bVideoOption5;
                if (detail) {
                    e.SetTexture(fx->g_Detail, t->m_pDetailMap->m_pTexture.Get());
                    e.SetFloat(fx->g_fDetailDensity, t->m_fDetailDensity);
                }
                e.SetFloat(fx->g_fFullyBrightInNormalMask, t->m_bFullyBrightInNormalMask ? 1.0f : 0.0f);
                const bool specular = t->m_bSpecular && GameSettings.m_bVideoOption3;
                if (specular) {
                    e.SetFloat(fx->g_SpecularCone, t->m_fSpecularCone);
                    e.SetFloat(fx->g_SpecularPower, t->m_fSpecularPower);
                }
                // Chosen from the same flags that guarded the settings above, so a variant is
                // picked only after its values were set. With environment and specular on and
                // detail off the result is techSpecEnv; with all three off it is tech.
                EffectHandle technique = env ? (specular ? (detail ? fx->techSpecEnvDet : fx->techSpecEnv)
                                                     : (detail ? fx->techEnvDet : fx->techEnv))
                                             : (specular ? (detail ? fx->techSpecDet : fx->techSpec)
                                                     : (detail ? fx->techDet : fx->tech));
                SetTechnique(&e, technique);
            }
            n->m_pSkinMesh->RenderUnskinned(t->m_iID, n->m_iMaterial, fx);
        }
    }
}

// Counterpart of RenderSceneHandsLight for users that are not rigid. It has fewer variants: no
// detail map, no mix of environment and specular, and the video options are not consulted. Camera
// and light are set up front, before it is known whether a user will draw.
void ERenderer::RenderSkinMeshesHandsLight() {
    HOBJECT weapon = HandsWeaponObject();
    if (!weapon) return;
    efekt* fx = FindPassEffect("skinnedmesh");
    if (!fx) return;
    NoteCall("ERenderer::RenderSkinMeshesHandsLight");
    Effect& e = *fx->effect;
    SetCameraParameters(*fx);
    SetHandsLight(*fx, weapon);
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        if (!HandsTexture(t)) continue;
        bool firstOfTexture = true;
        const bool env = t->m_pEnvironmentMap != nullptr;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!n->m_pSkinMesh || n->m_bRigid || !HandsUser(n->m_hObject)) continue;
            if (firstOfTexture) {
                firstOfTexture = false;
                e.SetTexture(fx->g_Texture, t->m_pTexture.Get());
                if (t->m_pNormalMap) e.SetTexture(fx->g_Normal, t->m_pNormalMap->m_pTexture.Get());
                e.SetFloat(fx->g_fNormalDensity, t->m_fNormalDensity);
                if (env) e.SetTexture(fx->g_Environmental, t->m_pEnvironmentMap->m_pCubeTexture.Get());
                e.SetFloat(fx->g_fFullyBrightInNormalMask, t->m_bFullyBrightInNormalMask ? 1.0f : 0.0f);
            }
            // The environment map wins over specular, so a texture with both draws with techEnv
            // and its specular values are not sent.
            if (env) {
                SetTechniqueByName(e, "techEnv");
            } else if (t->m_bSpecular) {
                e.SetFloat(fx->g_SpecularCone, t->m_fSpecularCone);
                e.SetFloat(fx->g_SpecularPower, t->m_fSpecularPower);
                SetTechniqueByName(e, "techSpec");
            } else {
                SetTechniqueByName(e, "tech");
            }
            n->m_pSkinMesh->Render(t->m_iID, n->m_iMaterial, fx);
        }
    }
}
