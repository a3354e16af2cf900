// The projector passes: each stale shadow map drawn before the scene, and each
// projector's light added to the objects it lights. All draw with the effect
// "projector": the map holds, seen from the projector, the depth of what lies
// nearest; the light passes throw the projector's texture where the map says
// the surface is the one it sees.
#include "render/ERendererPasses.h"
#include "render/RendererInternal.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/EProjector.h"
#include "engine/LightTables.h"
#include "platform/gfx/Device.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cstring>

using namespace passes;
namespace gfx = plat::gfx;

namespace {

constexpr const char* kProjectorEffect = "projector";
// The map's depth tolerance per unit of the projector's surface distance.
constexpr float kShadowEpsilonPerUnit = 0.00007f;

// A small managed texture with every byte `fill`, made once per device: it
// outlives device loss and is made again for another device.
gfx::Texture* PlainTexture(gfx::Ref<gfx::Texture>& held, uint8_t fill) {
    gfx::Device* device = g_pD3DInterface;
    if (!device) return nullptr;
    if (held && held->GetDevice() == device) return held.Get();
    held.Reset();
    constexpr uint32_t kSide = 4;
    if (!gfx::Succeeded(device->CreateTexture(kSide, kSide, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, held)))
        return nullptr;
    gfx::LockedRect locked;
    if (gfx::Succeeded(held->LockRect(0, locked, nullptr, 0))) {
        for (uint32_t y = 0; y < kSide; ++y)
            std::memset(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch), fill, kSide * 4);
        held->UnlockRect(0);
    }
    return held.Get();
}

// Read in place of a shadow map whose targets could not be made: 0 everywhere,
// nothing in front of any surface, so the projector lights without shadows.
gfx::Texture* NoShadowMap() {
    static gfx::Ref<gfx::Texture> empty;
    return PlainTexture(empty, 0x00);
}

// The eye of a view matrix: the origin of view space in the world.
Vec3 EyeOf(const Mat4& view) {
    Mat4 inverse;
    if (!MatrixInverse(view, &inverse)) return Vec3{};
    return inverse.Row3(3);
}

// The values both steps give the effect alike: the projector's world
// position, its cone, the map's depth tolerance and size.
void SetProjectorValues(const efekt& fx, HOBJECT h, const EProjector& projector) {
    Effect& e = *fx.effect;
    e.SetVector(fx.g_LightPos, Vec4{h->m_vPosition.x, h->m_vPosition.y, h->m_vPosition.z, 0.0f});
    e.SetFloat(fx.g_fCosTheta, h->m_fHalfConeCos);
    e.SetFloat(fx.SHADOW_EPSILON, h->m_fSurfaceDistance * kShadowEpsilonPerUnit);
    int size = 0;
    projector.GetShadowMapSize(&size);
    e.SetFloat(fx.SMAP_SIZE, float(size));
}

// The projector's direction and position in the space of a view.
void SetLightInView(const efekt& fx, HOBJECT h, const Mat4& view) {
    const Vec3& forward = h->m_Rotation.forward;
    const Vec4 direction = Transform(Vec4{forward.x, forward.y, forward.z, 0.0f}, view);
    const Vec3 unit = Normalize(Vec3{direction.x, direction.y, direction.z});
    fx.effect->SetVector(fx.g_vLightDir, Vec4{unit.x, unit.y, unit.z, 0.0f});
    fx.effect->SetVector(fx.g_vLightPos, Transform(h->m_vPosition, view));
}

// "g_mWorld" and "g_mWorldView" of a placed mesh under the view.
void SetMeshMatrices(const efekt& fx, const EMesh& mesh, const Mat4& view) {
    Mat4 world;
    mesh.GetWorldMatrix(world);
    fx.effect->SetMatrix(fx.g_mWorld, world);
    fx.effect->SetMatrix(fx.g_mWorldView, world * view);
}

// The same for a lit pass, with "g_mWorldViewProjection" made exactly as the
// scene's first pass made it: the light is added only where the depth test
// finds the very depth that pass wrote.
void SetLitMeshMatrices(const efekt& fx, const EMesh& mesh, const Mat4& view) {
    SetObjectMatrices(fx, mesh, false);
    SetMeshMatrices(fx, mesh, view);
}

// Binds a static row's maps and chooses its technique. Transparency, detail
// and reflections do not change a projector's technique.
void BindProjectorMaterial(ERenderer& r, const efekt& fx, const strtexture* t) {
    Effect& e = *fx.effect;
    e.SetTexture(fx.g_Texture, t->m_pTexture.Get());
    if (t->m_pNormalMap) e.SetTexture(fx.g_Normal, t->m_pNormalMap->m_pTexture.Get());
    e.SetFloat(fx.g_fNormalDensity, t->m_fNormalDensity);
    const bool model3 = GameSettings.m_bVideoOption6;
    if (t->m_bSpecular && GameSettings.m_bVideoOption3) {
        e.SetFloat(fx.g_SpecularCone, t->m_fSpecularCone);
        e.SetFloat(fx.g_SpecularPower, t->m_fSpecularPower);
        RendererInternal::SetTechnique(r, &e, model3 ? fx.techSpec3 : fx.techSpec);
    } else {
        RendererInternal::SetTechnique(r, &e, model3 ? fx.tech3 : fx.tech);
    }
}

// Static rows the projector lights: normal-mapped textures with static users
// that are neither water, additive, stains nor animated.
bool ProjectorStaticRow(const strtexture* t) {
    return !t->m_bDoNotRender && t->m_pNormalMap && t->m_pMeshUsers && !t->m_bWater && !t->m_bAdditive &&
           !t->m_bStain && !t->m_bAnimated;
}

// Specular skinned rows: as the other skinned rows, animated ones included.
bool ProjectorSpecularSkinRow(const strtexture* t) { return t->m_bSpecular && OpaqueSkinLightRow(t); }

// The skinned passes name the missing effect.
efekt* SkinPassEffect() {
    efekt* fx = FindPassEffect(kProjectorEffect);
    if (!fx) Console.Print("No projector effect!");
    return fx;
}

void UseSkinDeclaration(ERenderer& r, gfx::Device& d) {
    if (gfx::VertexDeclaration* decl = RendererInternal::SkinVertexDeclaration(r);
        decl && d.GetVertexDeclaration() != decl)
        d.SetVertexDeclaration(decl);
}

// A skinned row's texture and its normal map (when it has one).
void BindSkinTextures(const efekt& fx, const strtexture* t) {
    fx.effect->SetTexture(fx.g_Texture, t->m_pTexture.Get());
    if (t->m_pNormalMap) fx.effect->SetTexture(fx.g_Normal, t->m_pNormalMap->m_pTexture.Get());
}

} // namespace

// ---- The shadow map --------------------------------------------------------------------

void ERenderer::RenderProjectorShadowMap(HOBJECT h) {
    EProjector* projector = ProjectorOf(h);
    efekt* fx = FindPassEffect(kProjectorEffect);
    if (!projector || !fx) return;
    NoteCall("ERenderer::RenderProjectorShadowMap");
    Effect& e = *fx->effect;
    SetLightInView(*fx, h, projector->m_mView);
    e.SetMatrix(fx->g_mProj, projector->m_mProjection);
    SetProjectorValues(*fx, h, *projector);
    m_pCurrentTechnique = nullptr;
    e.SetMatrix(fx->g_mView, projector->m_mView);
    projector->m_fIdleTime = 0;
    if (h->m_bProjectorDrawn && projector->GetShadowTexture()) return;

    // A map whose targets cannot be made stays stale: nothing is drawn into
    // the frame in its place, and the next frame tries again.
    if (!projector->SetRenderTarget()) return;
    // The map being drawn must not be bound for reading meanwhile.
    e.SetTexture(fx->g_txShadow, nullptr);
    SetTechniqueByName(e, "RenderShadow");
    RenderProjectorSceneShadow(projector->m_mView, h);
    SetTechniqueByName(e, "RenderSkinMeshShadow");
    RenderProjectorSkinMeshesShadow(projector->m_mView, h);
    Engine.SetProjectorDrawn(h);
    projector->RestoreRenderTarget();
}

void ERenderer::RenderProjectorSceneShadow(const Mat4& view, HOBJECT h) {
    efekt* fx = FindPassEffect(kProjectorEffect);
    if (!fx || !h) return;
    NoteCall("ERenderer::RenderProjectorSceneShadow");
    Effect& e = *fx->effect;
    // The whole lit list: a caster need not be in the camera's view.
    for (HOBJECT o : h->m_LitObjects) {
        if (!o || !o->m_bUsed || o->m_nType != OT_MESH || !(o->m_nFlags & OF_VISIBLE)) continue;
        if (o->m_nFlags2 & OF2_NO_PROJECTOR_SHADOW) continue;
        auto* mesh = static_cast<EMesh*>(o->pObject);
        const plat::Mesh* video = mesh ? mesh->GetVideoMesh() : nullptr;
        if (!video) continue;
        UseMeshVertexDeclaration();
        SetMeshMatrices(*fx, *mesh, view);
        uint32_t count = 0;
        if (!gfx::Succeeded(e.Begin(&count, 0))) continue;
        for (uint32_t p = 0; p < count; ++p) {
            if (!gfx::Succeeded(e.BeginPass(p))) continue;
            for (int s = 0; s < mesh->m_nSubsets; ++s) video->DrawSubset(unsigned(s));
            e.EndPass();
        }
        e.End();
    }
}

void ERenderer::RenderProjectorSkinMeshesShadow(const Mat4& view, HOBJECT h) {
    efekt* fx = SkinPassEffect();
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !h || !d) return;
    NoteCall("ERenderer::RenderProjectorSkinMeshesShadow");
    const Vec3 eye = EyeOf(view);
    fx->effect->SetValue(fx->g_CameraPosition, &eye, 12);
    // The skinned models in view this frame, in the pose they have now: the
    // map keeps it until it is drawn again.
    for (int i = 0; i < MAX_TEXTURES && m_FrameSkinTextures[i]; ++i) {
        const strtexture* t = m_FrameSkinTextures[i];
        if (!OpaqueTexture(t)) continue;
        for (const strlistaskinmeshy* user = t->m_pSkinMeshUsers; user; user = user->next) {
            HOBJECT o = user->m_hObject;
            if (!user->m_pSkinMesh || !o || !o->m_bVisible || (o->m_nFlags2 & OF2_NO_PROJECTOR_SHADOW)) continue;
            UseSkinDeclaration(*this, *d);
            user->m_pSkinMesh->Render(t->m_iID, user->m_iMaterial, fx);
        }
    }
}

// ---- The light -------------------------------------------------------------------------

void ERenderer::RenderSceneProjector(HOBJECT h) {
    EProjector* projector = ProjectorOf(h);
    efekt* fx = FindPassEffect(kProjectorEffect);
    if (!projector || !fx) return;
    NoteCall("ERenderer::RenderSceneProjector");
    Effect& e = *fx->effect;
    SetProjectorValues(*fx, h, *projector);
    projector->m_fIdleTime = 0;
    // Without its map (its targets could not be made, which the projector
    // has said) it lights what it lights as if nothing stood in the way.
    gfx::Texture* map = projector->GetShadowTexture();
    if (!map) map = NoShadowMap();
    if (!map) return;
    // A projector without a picture of its own leaves the one set before.
    if (gfx::Texture* picture = projector->GetProjectedTexture()) e.SetTexture(fx->g_txLight, picture);
    e.SetTexture(fx->g_txShadow, map);
    Mat4 viewInverse;
    if (!MatrixInverse(Camera.m_mView, &viewInverse)) viewInverse = Mat4{};
    e.SetMatrix(fx->g_mViewToLightProj, viewInverse * projector->m_mView * projector->m_mProjection);
    SetLightInView(*fx, h, Camera.m_mView);
    e.SetMatrix(fx->g_mProj, Camera.m_mProjection);
    e.SetMatrix(fx->g_mView, Camera.m_mView);
    e.SetVector(fx->g_LightDiffuse, Vec4{h->m_vDiffuse.x, h->m_vDiffuse.y, h->m_vDiffuse.z, 0.0f});
    e.SetFloat(fx->g_LightRange, h->m_fRange);
    e.SetFloat(fx->g_LightPower, GameSettings.LightPowerMultiplier * h->m_fPower);
    e.SetValue(fx->g_CameraPosition, &Camera.m_vPosition, 12);

    // It lights nothing outside its cone's rectangle on the screen.
    gfx::Device* d = g_pD3DInterface;
    if (d) ScissorTo(*d, ReachOfProjector(*d, h));
    if (GameSettings.PrintPolygonCount) ClearCountedThisFrame();
    m_pCurrentTechnique = nullptr;
    RenderProjectorScene(Camera.m_mView, h);
    RenderProjectorSceneLinked(Camera.m_mView, h);
    const bool model3 = GameSettings.m_bPixelShader30;
    SetTechniqueByName(e, model3 ? "RenderSkinMeshScene3" : "RenderSkinMeshScene");
    if (RenderProjectorSkinMeshes(Camera.m_mView, h)) {
        SetTechniqueByName(e, model3 ? "RenderSkinMeshSceneSpecular3" : "RenderSkinMeshSceneSpecular");
        RenderProjectorSkinMeshesSpecular(Camera.m_mView, h);
    }
    if (d) ScissorOff(*d);
    ++GameSettings.m_nLightsRendered;
}

void ERenderer::RenderProjectorScene(const Mat4& view, HOBJECT h) {
    efekt* fx = FindPassEffect(kProjectorEffect);
    const LightOptTable* table = LitTableOf(h);
    if (!fx || !table) return;
    NoteCall("ERenderer::RenderProjectorScene");
    Effect& e = *fx->effect;
    const bool debugLights = GameSettings.DebugLights;
    if (debugLights) ClearLightCounted(*table);
    for (int r = 0; r < std::min(table->rows, kLitRows); ++r) {
        const LightOptRow& row = table->row[r];
        const strtexture* t = row.texture;
        if (!t) break;
        if (!ProjectorStaticRow(t)) continue;
        bool firstOfRow = true;
        for (int k = 0; k < std::min(row.count, kLitEntries); ++k) {
            const LightOptEntry& entry = row.entries[k];
            EMesh* mesh = entry.mesh;
            if (!mesh) break;
            if (mesh->m_nLightmapTexture) continue;   // lightmapped surfaces carry their light
            HOBJECT o = mesh->m_hObject;
            const plat::Mesh* video = mesh->GetVideoMesh();
            if (!o || !(o->m_nFlags & OF_VISIBLE) || !o->m_bVisible || !video) continue;
            UseMeshVertexDeclaration();
            if (debugLights) CountLight(o);
            if (firstOfRow) {
                BindProjectorMaterial(*this, *fx, t);
                firstOfRow = false;
            }
            SetLitMeshMatrices(*fx, *mesh, view);
            CountSubset(m_Stats, *mesh, entry.subset);
            CountObjectFaces(o, *mesh, m_Stats.m_nRenderedMeshPolygons);
            DrawSubset(e, *video, entry.subset);
        }
    }
}

void ERenderer::RenderProjectorSceneLinked(const Mat4&, HOBJECT h) {
    efekt* fx = FindPassEffect(kProjectorEffect);
    const LightOptSkinTable* table = LitSkinTableOf(h);
    if (!fx || !table) return;
    NoteCall("ERenderer::RenderProjectorSceneLinked");
    const bool debugLights = GameSettings.DebugLights;
    if (debugLights) ClearLightCounted(*table);
    // The rigid parts draw with the declaration the static pass left current,
    // under the camera matrices already on the effect.
    ForEachLitSkinEntry(
        *table, [](const strtexture* t) { return !t->m_bAnimated && OpaqueSkinLightRow(t); },
        [&](const strtexture* t, const LightOptSkinEntry& entry, bool firstOfRow) {
            if (debugLights) CountLight(entry.skin->m_hObject);
            if (firstOfRow) BindProjectorMaterial(*this, *fx, t);
            entry.skin->RenderUnskinned(t->m_iID, entry.material, fx);
            return true;
        });
}

bool ERenderer::RenderProjectorSkinMeshes(const Mat4& view, HOBJECT h) {
    efekt* fx = SkinPassEffect();
    const LightOptSkinTable* table = LitSkinTableOf(h);
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !table || !d) return false;
    NoteCall("ERenderer::RenderProjectorSkinMeshes");
    Effect& e = *fx->effect;
    const Vec3 eye = EyeOf(view);
    e.SetValue(fx->g_CameraPosition, &eye, 12);
    e.SetFloat(fx->g_fNormalDensity, 1.0f);
    bool specularMet = false;
    ForEachLitSkinEntry(
        *table, [](const strtexture* t) { return !t->m_bAnimated && OpaqueSkinLightRow(t); },
        [&](const strtexture* t, const LightOptSkinEntry& entry, bool firstOfRow) {
            UseSkinDeclaration(*this, *d);
            // Specular rows have a pass of their own.
            if (t->m_bSpecular) {
                specularMet = true;
                return false;
            }
            if (firstOfRow) BindSkinTextures(*fx, t);
            entry.skin->Render(t->m_iID, entry.material, fx);
            return true;
        });
    return specularMet;
}

void ERenderer::RenderProjectorSkinMeshesSpecular(const Mat4& view, HOBJECT h) {
    efekt* fx = SkinPassEffect();
    const LightOptSkinTable* table = LitSkinTableOf(h);
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !table || !d) return;
    NoteCall("ERenderer::RenderProjectorSkinMeshesSpecular");
    Effect& e = *fx->effect;
    const Vec3 eye = EyeOf(view);
    e.SetValue(fx->g_CameraPosition, &eye, 12);
    e.SetFloat(fx->g_fNormalDensity, 1.0f);
    ForEachLitSkinEntry(*table, ProjectorSpecularSkinRow,
                        [&](const strtexture* t, const LightOptSkinEntry& entry, bool firstOfRow) {
                            UseSkinDeclaration(*this, *d);
                            if (firstOfRow) BindSkinTextures(*fx, t);
                            entry.skin->Render(t->m_iID, entry.material, fx);
                            return true;
                        });
}
