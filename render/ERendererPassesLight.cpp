// The light step of the scene and its passes: for each approved light in view
// that reaches something in view, the stencil is cleared when the light needs
// it, the shadow volumes of its near shadow casters mark the stencil, and the
// light is added to the surfaces of its lit tables where the stencil stayed 0.
#include "render/ERendererPasses.h"
#include "render/RendererInternal.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "engine/LightTables.h"
#include "platform/gfx/Device.h"
#include "skin/ESkinMesh.h"

#include <algorithm>

using namespace passes;
namespace gfx = plat::gfx;

// ---- Light techniques ----------------------------------------------------------------

namespace {

// Index: specular, environment, detail as bits 2..0, times three for the
// suffix (none, "T", "T0").
struct LightTechniqueEntry {
    const char* name;
    // A pointer to a member of efekt, not a handle value, so that one constant table serves
    // whichever effect is passed to LightTechnique.
    EffectHandle efekt::*handle;
};
// The order is fixed by the index formula in LightTechniqueOf: 8 combinations of material times 3
// suffixes make 24 entries. Moving or adding an entry shifts each one after it to the wrong
// technique.
constexpr LightTechniqueEntry kLightTechniques[24] = {
    {"tech", &efekt::tech},                   {"techT", &efekt::techT},
    {"techT0", &efekt::techT0},               {"techDet", &efekt::techDet},
    {"techDetT", &efekt::techDetT},           {"techDetT0", &efekt::techDetT0},
    {"techEnv", &efekt::techEnv},             {"techEnvT", &efekt::techEnvT},
    {"techEnvT0", &efekt::techEnvT0},         {"techEnvDet", &efekt::techEnvDet},
    {"techEnvDetT", &efekt::techEnvDetT},     {"techEnvDetT0", &efekt::techEnvDetT0},
    {"techSpec", &efekt::techSpec},           {"techSpecT", &efekt::techSpecT},
    {"techSpecT0", &efekt::techSpecT0},       {"techSpecDet", &efekt::techSpecDet},
    {"techSpecDetT", &efekt::techSpecDetT},   {"techSpecDetT0", &efekt::techSpecDetT0},
    {"techSpecEnv", &efekt::techSpecEnv},     {"techSpecEnvT", &efekt::techSpecEnvT},
    {"techSpecEnvT0", &efekt::techSpecEnvT0}, {"techSpecEnvDet", &efekt::techSpecEnvDet},
    {"techSpecEnvDetT", &efekt::techSpecEnvDetT}, {"techSpecEnvDetT0", &efekt::techSpecEnvDetT0},
};

// Specular with detail on a translucent texture gives material 4 + 1 = 5 and suffix 2, so the
// index is 5 * 3 + 2 = 17, which is techSpecDetT0.
const LightTechniqueEntry& LightTechniqueOf(bool specular, bool env, bool det, bool transparent, bool translucent) {
    const int material = (specular ? 4 : 0) | (env ? 2 : 0) | (det ? 1 : 0);
    const int suffix = transparent ? 1 : translucent ? 2 : 0;   // transparent wins
    return kLightTechniques[material * 3 + suffix];
}

constexpr uint32_t kStencilClearColour = 0x787878;

// Sets the stencil to 0. The flag names only the stencil, so the colour and depth values passed
// along have no effect. An active scissor rectangle limits the clear, and RenderSceneLights
// depends on that.
void ClearStencil(gfx::Device& d) { d.Clear(gfx::kClearStencil, kStencilClearColour, 1.0f, 0); }


// The light's position, colour and range, and the power given.
void SetLightParameters(const efekt& fx, HOBJECT light, float power) {
    // Power is a separate argument because callers disagree on it: BeginPointLightPass scales the
    // light's power by a setting, while RenderSkinMeshesLight passes it as it is.
    Effect& e = *fx.effect;
    e.SetValue(fx.g_LightPos, &light->m_vPosition, 12);
    const Vec4 diffuse{light->m_vDiffuse.x, light->m_vDiffuse.y, light->m_vDiffuse.z, 0.0f};
    e.SetValue(fx.g_LightDiffuse, &diffuse, 16);
    e.SetFloat(fx.g_LightRange, light->m_fRange);
    e.SetFloat(fx.g_LightPower, power);
}

// The shadow volumes' light and length.
void SetVolumeParameters(const efekt& fx, HOBJECT light, float length) {
    // The w of 1 makes the position a point, so a matrix applied to it also moves it. The length
    // travels in g_fFarClip; the static pass sends 1.5 times the light's range, the skinned pass
    // the range itself.
    const Vec4 view{light->m_vPosition.x, light->m_vPosition.y, light->m_vPosition.z, 1.0f};
    fx.effect->SetVector(fx.g_LightView, view);
    fx.effect->SetFloat(fx.g_fFarClip, length);
}

// Binds a row's texture maps for the light and chooses its technique.
void BindLightMaterial(ERenderer& r, const efekt& fx, const strtexture* t) {
    // Called once for a row, at its first entry that draws, and holds for the entries after it.
    // The caller must have picked the effect and set the light already.
    Effect& e = *fx.effect;
    e.SetTexture(fx.g_Texture, t->m_pTexture.Get());
    if (t->m_pNormalMap) e.SetTexture(fx.g_Normal, t->m_pNormalMap->m_pTexture.Get());
    e.SetFloat(fx.g_fNormalDensity, t->m_fNormalDensity);
    // A map counts only when the texture has it and its video option is on. The same flag then
    // drives the technique, so a variant is not chosen with its map unbound.
    const bool env = t->m_pEnvironmentMap && GameSettings.m_bVideoOption4;
    if (env) e.SetTexture(fx.g_Environmental, t->m_pEnvironmentMap->m_pCubeTexture.Get());
    const bool det = t->m_pDetailMap && GameSettings.m_bVideoOption5;
    if (det) {
        e.SetTexture(fx.g_Detail, t->m_pDetailMap->m_pTexture.Get());
        e.SetFloat(fx.g_fDetailDensity, t->m_fDetailDensity);
    }
    e.SetFloat(fx.g_fFullyBrightInNormalMask, t->m_bFullyBrightInNormalMask ? 1.0f : 0.0f);
    const bool specular = t->m_bSpecular && GameSettings.m_bVideoOption3;
    if (specular) {
        e.SetFloat(fx.g_SpecularCone, t->m_fSpecularCone);
        e.SetFloat(fx.g_SpecularPower, t->m_fSpecularPower);
    }
    if (t->m_bTransparent)
        if (gfx::Device* d = g_pD3DInterface)
            d->SetRenderState(gfx::RenderState::CullMode, t->m_b2Sided ? gfx::kCullNone : gfx::kCullCCW);
    RendererInternal::SetTechnique(r, &e, LightTechnique(fx, specular, env, det, t->m_bTransparent, t->m_bTranslucent));
}

// The "light" effect of a pass of a point light over static meshes or rigid
// parts, its light values set with the power multiplier; null for no light,
// an object that is not a light (with its console line), a light without the
// pass's lit table, or no effect.
efekt* BeginPointLightPass(HOBJECT light, const void* table) {
    if (!light || !light->pObject) return nullptr;
    if (light->m_nType != OT_LIGHT) {
        Console.Print("hLight!=OT_LIGHT");
        return nullptr;
    }
    // A light without a table skips the lookup and gives null, so the caller needs one test for
    // all reasons to stop. With a multiplier of 1.5 and a light power of 2 the shader receives 3.
    efekt* fx = table ? FindPassEffect("light") : nullptr;
    if (fx) SetLightParameters(*fx, light, GameSettings.LightPowerMultiplier * light->m_fPower);
    return fx;
}

} // namespace

namespace passes {

void CountLight(HOBJECT h) { Engine.CountLightPass(h); }

namespace {
// The two overloads turn a null model or mesh into a null object, so ClearLightCountedOf can treat
// both kinds of table alike.
HOBJECT OwnerOf(const ESkinMesh* skin) { return skin ? skin->m_hObject : nullptr; }
HOBJECT OwnerOf(const EMesh* mesh) { return mesh ? mesh->m_hObject : nullptr; }

template <typename Table>
void ClearLightCountedOf(const Table& table) {
    // Both loops stop at the smaller of the stored count and the array size, so a count that is
    // too large cannot lead past the arrays.
    for (int r = 0; r < std::min(table.rows, kLitRows); ++r)
        for (int k = 0; k < std::min(table.row[r].count, kLitEntries); ++k) {
            const auto& entry = table.row[r].entries[k];
            HOBJECT o = nullptr;
            // Decided at compile time by the entry's own members: entries with a mesh member take
            // this branch, the others read skin. Without if constexpr the unused branch would fail
            // to compile.
            if constexpr (requires { entry.mesh; }) o = OwnerOf(entry.mesh);
            else o = OwnerOf(entry.skin);
            Engine.ClearLightCounted(o);
        }
}
} // namespace

void ClearLightCounted(const LightOptTable& table) { ClearLightCountedOf(table); }
void ClearLightCounted(const LightOptSkinTable& table) { ClearLightCountedOf(table); }

// Common rule for skinned and rigid rows under a light. The texture must not be null. Requiring a
// normal map here keeps textures without one out of the per-pixel light.
bool OpaqueSkinLightRow(const strtexture* t) {
    return !t->m_bDoNotRender && t->m_pNormalMap && t->m_pSkinMeshUsers && OpaqueTexture(t);
}

// Uses the same lookup as LightTechnique, so the name given for a set of flags belongs to the
// handle chosen for them.
const char* LightTechniqueName(bool specular, bool env, bool det, bool transparent, bool translucent) {
    return LightTechniqueOf(specular, env, det, transparent, translucent).name;
}

EffectHandle LightTechnique(const efekt& fx, bool specular, bool env, bool det, bool transparent, bool translucent) {
    // The table holds only which member to read; the handle itself comes from the effect passed
    // in, as handles differ between effects.
    return fx.*(LightTechniqueOf(specular, env, det, transparent, translucent).handle);
}

} // namespace passes

// ---- The light step -------------------------------------------------------------------

void ERenderer::RenderSceneLights() {
    // Runs the light step. For each light it decides whether the stencil must be cleared, draws
    // shadow volumes into it if needed, and then calls the three light passes, which expect the
    // stencil and scissor left here. Without a device nothing happens, and m_nLightsRendered keeps
    // its old value.
    gfx::Device* d = g_pD3DInterface;
    if (!d) return;
    DepthBiasZero(*d);
    GameSettings.m_nLightsRendered = 0;
    bool scissored = false;
    if (GameSettings.DrawLights) {
        // The stencil keeps the previous light's volumes: a light clears it
        // when it draws volumes itself, when nothing cleared it yet this
        // frame, or when the light before it drew volumes.
        // Each light's clear, volumes and passes keep inside the rectangle its
        // range covers on the screen: it lights nothing outside. The stencil
        // may then hold volume marks only where the last volumes were drawn.
        bool cleared = false, previousNear = true;
        // The part of the screen where volumes may have left marks since the last clear. Empty
        // means there are none.
        gfx::Rect marked{};
        const int end = std::min<int>(g_nLightSlotsEnd, kSpriteSlotsFirst);
        for (int i = kLightSlotsFirst; i < end; ++i) {
            ObjectSlot& light = Engine.Objects()[i];
            if (!light.m_bUsed || light.m_nType != OT_LIGHT || !light.m_bVisible || !light.m_bApprovedLight ||
                !light.m_bLightOn)
                continue;
            bool lit = false, near = false;
            // The stored count is limited to the size of m_LitObjects before it is used as a loop
            // bound.
            const int count = std::clamp(light.m_nLitCount, 0, MAX_LIT_OBJECTS);
            for (int k = 0; k < count; ++k) {
                HOBJECT o = light.m_LitObjects[k];
                if (!o || !o->m_bVisible) continue;
                // Any visible object makes the light worth drawing, but volumes need a visible
                // shadow caster within kShadowCasterRange of the camera. The distance to the light
                // plays no part in this test.
                lit = true;
                if ((o->m_nFlags & OF_SHADOW) && o->m_fCameraDistance < kShadowCasterRange) near = true;
            }
            if (!lit) continue;
            ++GameSettings.m_nLightsRendered;
            d->MarkPass("light", light.m_szName);
            const gfx::Rect reach = ReachOfLight(*d, &light);
            // Take lights A, B and C, of which only A has a near caster. A clears because nothing
            // has been cleared yet, B clears because A was near, and C finds the stencil as B left
            // it and only narrows the scissor.
            if (near || !cleared || previousNear) {
                // The first clear of the frame takes the whole stencil; later
                // ones the light's rectangle and the earlier volumes' marks.
                if (cleared) ScissorTo(*d, UnionOf(reach, marked));
                ClearStencil(*d);
                marked = gfx::Rect{};
                ScissorTo(*d, reach);
                // Needs the light's own shadow flag, a near caster and the setting. If one is
                // missing, marked stays empty and the light adds to surfaces with no volumes
                // against it.
                if ((light.m_nFlags & OF_SHADOW) && near && GameSettings.bUseStencilShadows) {
                    // The volumes are cut off by the scissor at reach, so this rectangle bounds
                    // the marks they can leave.
                    marked = reach;
                    DepthBiasZero(*d);
                    m_pCurrentTechnique = nullptr;
                    TraceTechs("RenderSceneShadowsForLight");
                    RenderSceneShadowsForLight(&light);
                    if (GameSettings.m_bSkinMeshShadows) {
                        m_pCurrentTechnique = nullptr;
                        TraceTechs("RenderSkinMeshesShadowsForLight");
                        RenderSkinMeshesShadowsForLight(&light);
                    }
                    // Set again because the volume passes come in between, and the light passes
                    // must draw at the same depth as the surfaces they add to.
                    DepthBiasZero(*d);
                }
                cleared = true;
            } else {
                ScissorTo(*d, reach);
            }
            // Counting starts again for each light, so a mesh reached by two lights adds its faces
            // twice to m_nRenderedMeshPolygons.
            if (GameSettings.PrintPolygonCount) ClearCountedThisFrame();
            m_pCurrentTechnique = nullptr;
            TraceTechs("RenderSceneLight");
            RenderSceneLight(&light);
            m_pCurrentTechnique = nullptr;
            TraceTechs("RenderSceneLightLinked");
            RenderSceneLightLinked(&light);
            m_pCurrentTechnique = nullptr;
            TraceTechs("RenderSkinMeshesLight");
            RenderSkinMeshesLight(&light);
            // Switched off after each light, so that code outside this step does not inherit the
            // rectangle.
            ScissorOff(*d);
            previousNear = near;
        }
        // After a clear only the last volumes' rectangle can hold marks.
        if (cleared && GameSettings.bUseStencilShadows) {
            // Limits the final clear below. When the last light left no marks the rectangle is
            // empty and the clear touches nothing. If no light cleared at all, this is skipped and
            // the whole stencil is cleared.
            ScissorTo(*d, marked);
            scissored = true;
        }
    }
    // The passes after the lights find a clean stencil.
    if (GameSettings.bUseStencilShadows) ClearStencil(*d);
    // Must wait until after the clear, which is why the flag carries the state out of the block
    // above.
    if (scissored) ScissorOff(*d);
}

// ---- Shadow volumes ----------------------------------------------------------------------

void ERenderer::RenderSceneShadowsForLight(HOBJECT light) {
    // Draws the volumes of static meshes and the rigid parts of skinned models;
    // RenderSkinMeshesShadowsForLight adds the skinned volumes. Both go through the light's lit
    // list. The caller has to clear the stencil and set the scissor first.
    if (!light) return;
    efekt* fx = FindPassEffect("light");
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !d) return;
    NoteCall("ERenderer::RenderSceneShadowsForLight");
    Effect& e = *fx->effect;
    m_pCurrentTechnique = nullptr;
    // The volume is longer than the light reaches: a range of 200 gives a length of 300.
    SetVolumeParameters(*fx, light, light->m_fRange * 1.5f);
    // Shadow meshes have their own vertex layout, so the static-mesh declaration must not stay
    // current here. The light passes later ask for theirs again.
    d->SetVertexDeclaration(ShadowVertexDeclaration());
    SetCameraParameters(*fx);
    const int count = std::clamp(light->m_nLitCount, 0, MAX_LIT_OBJECTS);
    for (int k = 0; k < count; ++k) {
        HOBJECT o = light->m_LitObjects[k];
        // Visibility is not asked here, although it was when near was decided: a caster with
        // m_bVisible off still draws its volume.
        if (!o || !(o->m_nFlags & OF_SHADOW)) continue;
        // With this flag an object casts only while skinned shadows are enabled, even if it is a
        // static mesh.
        if ((o->m_nFlags & OF_SKIN_SHADOWS_ONLY) && !GameSettings.m_bSkinMeshShadows) continue;
        const EffectHandle technique = (o->m_nFlags2 & OF2_SHADOW_W) ? fx->RenderShadowVolumeW : fx->RenderShadowVolume;
        if (o->m_nType == OT_MESH) {
            auto* mesh = static_cast<EMesh*>(o->pObject);
            if (!mesh || o->m_fCameraDistance > kShadowCasterRange) continue;
            // The volume comes from a separate shadow mesh, not from the mesh that is drawn on
            // screen. A mesh without one casts no shadow here.
            const plat::Mesh* shadow = mesh->m_pMesh ? mesh->m_pMesh->m_pShadowMesh.get() : nullptr;
            if (!shadow) continue;
            SetTechnique(&e, technique);
            // Asks for world-view as well, the same set of matrices that DrawSkinShadowVolume
            // supplies.
            SetObjectMatrices(*fx, *mesh, true);
            // The return value is the number of passes, so a shadow mesh of 300 faces drawn in 2
            // passes counts as 600.
            const uint32_t passes = DrawSubset(e, *shadow, 0);
            if (GameSettings.PrintPolygonCount)
                m_Stats.m_nVisibleShadowPolygons += int32_t(passes * shadow->GetNumFaces());
        } else if (o->m_nType == OT_SKINMESH && GameSettings.m_bSkinMeshShadows) {
            auto* skin = static_cast<ESkinMesh*>(o->pObject);
            if (!skin || skin->m_fCameraDistance > kShadowCasterRange) continue;
            SetTechnique(&e, technique);
            skin->RenderShadowUnskinned(fx);
        }
    }
}

void ERenderer::RenderSkinMeshesShadowsForLight(HOBJECT light) {
    // Draws volumes for skinned models only, with their own distance limit,
    // kSkinShadowCasterRange. RenderSceneLights calls it after the static volumes, so the marks of
    // both add up in the same stencil.
    if (!light || !light->pObject) return;
    TraceTechs("inside RenderSkinMeshesShadowsForLight");
    efekt* fx = FindPassEffect("skinnedmesh");
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !d) return;
    NoteCall("ERenderer::RenderSkinMeshesShadowsForLight");
    Effect& e = *fx->effect;
    DepthBiasZero(*d);
    m_pCurrentTechnique = nullptr;
    SetVolumeParameters(*fx, light, light->m_fRange);
    e.SetMatrix(fx->g_mView, Camera.m_mView);
    e.SetMatrix(fx->g_mProj, Camera.m_mProjection);
    const int count = std::clamp(light->m_nLitCount, 0, MAX_LIT_OBJECTS);
    for (int k = 0; k < count; ++k) {
        HOBJECT o = light->m_LitObjects[k];
        // The type is checked before pObject is cast, since the lit list holds static meshes as
        // well.
        if (!o || !(o->m_nFlags & OF_SHADOW) || o->m_nType != OT_SKINMESH) continue;
        auto* skin = static_cast<ESkinMesh*>(o->pObject);
        if (!skin || skin->m_fCameraDistance > kSkinShadowCasterRange) continue;
        TraceTechs("Wlasciwe rysowanie");
        // The flag test gives an integer that turns into the bool depthPass; any non-zero result
        // selects RenderShadowVolumeW.
        DrawSkinShadowVolume(*this, *d, *fx, *skin, o->m_nFlags2 & OF2_SHADOW_W);
    }
    DepthBiasZero(*d);
    TraceTechs("exiting RenderSkinMeshesShadowsForLight");
}

// ---- The light on static meshes and rigid parts ------------------------------------------

void ERenderer::RenderSceneLight(HOBJECT light) {
    // Adds one light to the static meshes in its lit table, row by row, with one texture per row.
    // Camera values are sent once per call and materials once per row, both only when something
    // draws.
    const LightOptTable* table = LitTableOf(light);
    efekt* fx = BeginPointLightPass(light, table);
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneLight");
    Effect& e = *fx->effect;
    // Resets the light counts of the objects in the table before CountLight raises them again.
    if (GameSettings.DebugLights) ClearLightCounted(*table);
    TraceTechs("Jazda po teksturach");
    bool firstOfCall = true;
    for (int r = 0; r < kLitRows; ++r) {
        const LightOptRow& row = table->row[r];
        const strtexture* t = row.texture;
        // An empty row is skipped and does not end the table, so rows after it are still drawn.
        if (!t) continue;
        // Surfaces without a normal map get no per-pixel light at all.
        if (t->m_bDoNotRender || t->m_bAnimated || !t->m_pNormalMap || !t->m_pMeshUsers || t->m_bAdditive ||
            t->m_bStain || t->m_bWater || (t->m_bTransparent && !GameSettings.DrawTransparent))
            continue;
        bool firstOfRow = true;
        for (int k = 0; k < std::min(row.count, kLitEntries); ++k) {
            const LightOptEntry& entry = row.entries[k];
            EMesh* mesh = entry.mesh;
            if (!mesh || mesh->m_nLightmapTexture) continue;   // lightmapped surfaces carry their light
            HOBJECT o = mesh->m_hObject;
            const plat::Mesh* video = mesh->GetVideoMesh();
            if (!o || !o->m_bVisible || !video) continue;
            // Makes the static-mesh declaration current, which also undoes the shadow declaration
            // left by the volume pass. RenderSceneLightLinked relies on it in turn.
            UseMeshVertexDeclaration();
            CountLight(o);
            SetObjectMatrices(*fx, *mesh, false);
            if (firstOfCall) {
                SetCameraParameters(*fx);
                firstOfCall = false;
            }
            if (firstOfRow) {
                BindLightMaterial(*this, *fx, t);
                firstOfRow = false;
            }
            CountSubset(m_Stats, *mesh, entry.subset);
            DrawSubset(e, *video, entry.subset);
            CountObjectFaces(o, *mesh, m_Stats.m_nRenderedMeshPolygons);
        }
    }
}

// Adds the light to the rigid parts of skinned models. It takes the skin table, but the effect,
// light power and materials of the static pass, so both kinds of surface are lit alike. It has to
// run after RenderSceneLight and before RenderSkinMeshesLight changes the declaration.
void ERenderer::RenderSceneLightLinked(HOBJECT light) {
    const LightOptSkinTable* table = LitSkinTableOf(light);
    efekt* fx = BeginPointLightPass(light, table);
    if (!fx) return;
    NoteCall("ERenderer::RenderSceneLightLinked");
    if (GameSettings.DebugLights) ClearLightCounted(*table);
    bool firstOfCall = true;
    // The rigid parts draw with the static-mesh declaration the pass before left current.
    ForEachLitSkinEntry(
        *table, [](const strtexture* t) { return !t->m_bAnimated && OpaqueSkinLightRow(t); },
        [&](const strtexture* t, const LightOptSkinEntry& entry, bool firstOfRow) {
            CountLight(entry.skin->m_hObject);
            if (firstOfCall) {
                SetCameraParameters(*fx);
                firstOfCall = false;
            }
            if (firstOfRow) BindLightMaterial(*this, *fx, t);
            entry.skin->RenderUnskinned(t->m_iID, entry.material, fx);
            return true;
        });
}

// ---- The light on skinned models ----------------------------------------------------------

void ERenderer::RenderSkinMeshesLight(HOBJECT light) {
    // Adds the light to skinned models, with techniques that get simpler with the distance from
    // the camera. Detail maps and the video options play no part here.
    if (!light || !light->pObject) return;
    efekt* fx = FindPassEffect("skinnedmesh");
    const LightOptSkinTable* table = LitSkinTableOf(light);
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !table || !d) return;
    NoteCall("ERenderer::RenderSkinMeshesLight");
    Effect& e = *fx->effect;
    // Skinned models take the light's own power.
    SetLightParameters(*fx, light, light->m_fPower);
    SetCameraParameters(*fx);
    for (int r = 0; r < std::min(table->rows, kLitRows); ++r) {
        const LightOptSkinRow& row = table->row[r];
        const strtexture* t = row.texture;
        // Here an empty row ends the table, and an empty entry below ends its row, so both must be
        // filled from the front without gaps.
        if (!t) break;
        if (!OpaqueSkinLightRow(t)) continue;
        bool firstOfRow = true, env = false;
        for (int k = 0; k < std::min(row.count, kLitEntries); ++k) {
            const LightOptSkinEntry& entry = row.entries[k];
            if (!entry.skin) break;
            HOBJECT o = entry.skin->m_hObject;
            if (!o || !o->m_bVisible) continue;
            // Needed because the passes before this one draw with the static-mesh declaration. It
            // is set only when it exists and is not already current.
            if (gfx::VertexDeclaration* decl = SkinVertexDeclaration(); decl && d->GetVertexDeclaration() != decl)
                d->SetVertexDeclaration(decl);
            const float distance = o->m_fCameraDistance;
            // From kSkinSimpleLightRange on, a model gets techSimple. Environment and specular
            // variants need a distance below kSkinDetailLightRange, and what is left falls to
            // tech.
            const bool far = distance >= kSkinSimpleLightRange;
            if (firstOfRow) {
                firstOfRow = false;
                e.SetTexture(fx->g_Texture, t->m_pTexture.Get());
                if (!far && t->m_pNormalMap) {
                    e.SetTexture(fx->g_Normal, t->m_pNormalMap->m_pTexture.Get());
                    e.SetFloat(fx->g_fNormalDensity, t->m_fNormalDensity);
                }
                env = t->m_pEnvironmentMap && distance < kSkinDetailLightRange;
                if (env) e.SetTexture(fx->g_Environmental, t->m_pEnvironmentMap->m_pCubeTexture.Get());
                if (!far) e.SetFloat(fx->g_fFullyBrightInNormalMask, t->m_bFullyBrightInNormalMask ? 1.0f : 0.0f);
            }
            // The order of the tests is the order of preference: distance first, then the
            // environment map, then specular. A close model with both gets techEnv.
            if (far) {
                SetTechniqueByName(e, "techSimple");
            } else if (env) {
                SetTechniqueByName(e, "techEnv");
            } else if (t->m_bSpecular && distance < kSkinDetailLightRange) {
                e.SetFloat(fx->g_SpecularCone, t->m_fSpecularCone);
                e.SetFloat(fx->g_SpecularPower, t->m_fSpecularPower);
                SetTechniqueByName(e, "techSpec");
            } else {
                SetTechniqueByName(e, "tech");
            }
            entry.skin->Render(t->m_iID, entry.material, fx);
        }
    }
}
