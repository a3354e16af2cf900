// The renderer's frame: world entry and exit, the per-frame update (strobes and
// the lists of textures that visible objects use), the technique cache, and the
// scene passes in their fixed order with the light loop.
#include "render/ERendererPasses.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "game/CBronie.h"
#include "platform/gfx/Device.h"
#include "render/EPostProcess.h"
#include "render/ESkyProjector.h"
#include "skin/ESkinMesh.h"

#include <algorithm>

using namespace passes;
namespace gfx = plat::gfx;

namespace {

// How strongly the debug view marks an object drawn by `passes` light passes.
float DebugLightsValue(int32_t passes) { return passes <= 2 ? 0.0f : std::min(float(passes - 2) / 4.0f, 1.0f); }

} // namespace

// ---- World entry and exit ---------------------------------------------------------

void ERenderer::OnEnterWorld() {
    // Update fills the texture lists, so a world starts with them empty. Entry 0 set to null is
    // enough, because every walk over these lists stops at the first null.
    NoteCall("ERenderer::OnEnterWorld");
    SkyProjector.Create();
    m_FrameMeshTextures[0] = nullptr;
    m_FrameSkinTextures[0] = nullptr;
    m_FrameAllTextures[0] = nullptr;
}

void ERenderer::OnExitWorld() { SkyProjector.Destroy(); }

// ---- Per-frame update ---------------------------------------------------------------

void ERenderer::Update() {
    NoteCall("ERenderer::Update");
    // The frame time has to be stored first, because UpdateStrobes subtracts it from the strobe
    // timers.
    m_fFrameTime = Engine.GetFrameTime();
    if (GameSettings.m_bPostProcess) PostProcess.UpdateFocus();
    UpdateStrobes();
    SkyProjector.Update();
    // The scene passes walk these lists until the next Update, so an object that comes into view
    // afterwards can bring in a new texture only on the following frame.
    BuildFrameTextureLists();
}

// Counts each strobe's remaining time down and stops it at exactly 0, which
// RenderTranslucentPasses takes as "not burning". With 0.01 left and a frame of 0.016 the timer
// reaches -0.006, is set to 0, and the strobe is moved to the parked height.
void ERenderer::UpdateStrobes() {
    for (int i = 0; i < kStrobes; ++i) {
        m_fStroboTime[i] -= m_fFrameTime;
        if (m_fStroboTime[i] < 0.0f) {
            m_fStroboTime[i] = 0.0f;
            m_vStroboPos[i].y = kStroboParkedY;
        }
    }
}

// Places a strobe in the slot with the least time left. With 0.4, 0.0 and 0.2 remaining, slot 1 is
// taken; on a tie the lower index wins because the comparison is strict. Slots with 1.0 or more
// left are passed over, and if all are, slot 0 is reused. A null position is ignored.
void ERenderer::AddStrobo(const Vec3* position) {
    if (!position) return;
    int chosen = 0;
    float best = 1.0f;
    for (int i = 0; i < kStrobes; ++i)
        if (m_fStroboTime[i] < best) {
            chosen = i;
            best = m_fStroboTime[i];
        }
    m_vStroboPos[chosen] = *position;
    m_fStroboTime[chosen] = kStroboTime;
}

// Sorts the texture records into four null-terminated lists: used by a mesh in view, used by a
// skinned mesh in view, used by nothing, and the union of the first two. A texture whose users are
// all hidden lands in none of them.
void ERenderer::BuildFrameTextureLists() {
    int meshCount = 0, skinCount = 0, unusedCount = 0;
    // Every record is in each list at most once and ids stop below
    // MAX_TEXTURES, so the terminators always fit; the bound only guards that.
    constexpr int kLast = MAX_TEXTURES - 1;
    for (strtexture* t = m_pTextures; t; t = t->next) {
        // Cleared before the m_bDoNotRender test, so a record skipped this frame does not keep a
        // mark from an earlier one.
        t->m_bListedThisFrame = false;
        if (t->m_bDoNotRender) continue;
        bool meshUser = false, skinUser = false;
        // One user that is both flagged visible and in view is enough, so the walk ends at the
        // first one found.
        for (strlistameshy* n = t->m_pMeshUsers; n && !meshUser; n = n->next)
            meshUser = Shown(n->m_hObject) && InView(n->m_hObject);
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n && !skinUser; n = n->next)
            skinUser = Shown(n->m_hObject) && InView(n->m_hObject);
        if (meshUser && meshCount < kLast) {
            m_FrameMeshTextures[meshCount++] = t;
            // Only the mesh list sets this mark. Setting it for the skin list too would make the
            // merge below drop textures that only skinned meshes use.
            t->m_bListedThisFrame = true;
        }
        if (skinUser && skinCount < kLast) m_FrameSkinTextures[skinCount++] = t;
        // Unused means having no user of either kind, in view or not, so a texture that is merely
        // off screen is not reported here.
        if (!t->m_pMeshUsers && !t->m_pSkinMeshUsers && unusedCount < kLast) m_UnusedTextures[unusedCount++] = t;
    }
    m_FrameMeshTextures[meshCount] = nullptr;
    m_FrameSkinTextures[skinCount] = nullptr;
    m_UnusedTextures[unusedCount] = nullptr;

    int allCount = 0;
    // Mesh textures come first, then the skin textures not already among them: mesh list A, B and
    // skin list B, C give A, B, C. No texture is walked twice by the passes that use this list.
    for (int i = 0; i < meshCount; ++i) m_FrameAllTextures[allCount++] = m_FrameMeshTextures[i];
    for (int i = 0; i < skinCount && allCount < kLast; ++i)
        if (!m_FrameSkinTextures[i]->m_bListedThisFrame) m_FrameAllTextures[allCount++] = m_FrameSkinTextures[i];
    m_FrameAllTextures[allCount] = nullptr;
}

// ---- Technique cache -----------------------------------------------------------------

void ERenderer::SetTechnique(plat::effect::Effect* effect, EffectHandle technique) {
    if (!effect) return;
    if (!technique) {
        // A technique the effect file lacks: draw nothing rather than with
        // whatever technique was set before.
        m_pCurrentTechnique = nullptr;
        effect->SetTechnique(nullptr);
        return;
    }
    // Only the handle is compared, not the effect it belongs to, and techniques set directly on an
    // effect are not seen here. That is why the callers reset m_pCurrentTechnique to null before a
    // pass: the first call then always reaches the effect.
    if (technique == m_pCurrentTechnique) return;
    m_pCurrentTechnique = technique;
    effect->SetTechnique(technique);
    plat::effect::TechniqueDesc desc;
    // The description serves only the call note; if it cannot be read, the technique stays set all
    // the same.
    if (Succeeded(effect->GetTechniqueDesc(technique, desc))) NoteCall(desc.name);
    // Repeats have already returned above, so this counts real changes only.
    if (GameSettings.PrintPolygonCount) ++m_Stats.m_nTechniqueSwitches;
}

// ---- Before the scene ----------------------------------------------------------------

void ERenderer::PreRenderScene() {
    NoteCall("ERenderer::PreRenderScene");
    if (gfx::Device* d = g_pD3DInterface) d->MarkPass("projector maps");
    // Shadow maps need filled triangles; a line fill mode left in the device would leave holes in
    // the shadows.
    if (gfx::Device* d = g_pD3DInterface) d->SetRenderState(gfx::RenderState::FillMode, gfx::kFillSolid);
    RenderProjectorShadowMaps();
}

void ERenderer::RenderProjectorShadowMaps() {
    for (int i = kLightSlotsFirst; i < g_nLightSlotsEnd && i < kSpriteSlotsFirst; ++i) {
        ObjectSlot& s = Engine.Objects()[i];
        if (!s.m_bUsed || s.m_nType != OT_PROJECTOR) continue;
        m_pCurrentTechnique = nullptr;
        // A projector with m_bProjectorDrawn set is passed over here, but RenderLightPasses does
        // not test that flag and still draws its light.
        if (s.m_bVisible && s.pObject && s.m_bLightOn && !s.m_bProjectorDrawn) RenderProjectorShadowMap(&s);
    }
}

// ---- The scene -------------------------------------------------------------------------

void ERenderer::RenderScene(bool menuOn) {
    NoteCall("ERenderer::RenderScene");
    TraceTechs("ERenderer::RenderScene");
    if (menuOn) return;
    gfx::Device* d = g_pD3DInterface;
    if (!d) return;
    // This changes the setting itself, so the option stays off after this frame until something
    // turns it on again.
    if (!GameSettings.m_bPixelShader30) GameSettings.m_bVideoOption6 = false;
    m_fFrameTime = Engine.GetFrameTime();

    const bool counting = BeginScenePasses(*d);
    // The order carries data: the base passes report whether skinned transparent parts were left
    // out, which the ambient passes need, and the ambient passes settle m_bHasTranslucent, which
    // the translucent passes read.
    const bool skinSkippedTransparent = RenderBasePasses(*d, counting);
    RenderAmbientPasses(*d, skinSkippedTransparent);
    RenderLightPasses(*d);
    RenderTranslucentPasses(*d, counting);
    RenderWeaponPass(*d);
}

bool ERenderer::BeginScenePasses(gfx::Device& d) {
    d.SetProgram(nullptr);
    d.SetFVF(0);
    // Set after the FVF is cleared, so that the mesh declaration is the one in force when the base
    // pass starts to draw.
    UseMeshVertexDeclaration();
    DepthBiasZero(d);

    const bool counting = GameSettings.PrintPolygonCount;
    if (counting) {
        // Clears all statistics, technique switches included, so the numbers cover one scene only.
        m_Stats = PolygonStats{};
        ClearCountedThisFrame();
    }
    return counting;
}

// Depth and the base colour.
bool ERenderer::RenderBasePasses(gfx::Device& d, bool counting) {
    d.MarkPass("base");
    TraceTechs("RenderSceneBase");
    m_pCurrentTechnique = nullptr;
    // The transparent base pass runs only when the opaque one returns true, which saves a second
    // walk in scenes without such parts.
    if (RenderSceneBase()) {
        m_pCurrentTechnique = nullptr;
        RenderSceneBaseTransparent();
    }
    TraceTechs("RenderSkinMeshesBase");
    m_pCurrentTechnique = nullptr;
    const bool skinSkippedTransparent = RenderSkinMeshesBase();
    if (skinSkippedTransparent) {
        m_pCurrentTechnique = nullptr;
        RenderSkinMeshesBaseTransparent();
    }
    // BeginDepth comes last in the condition, so it is called only when both settings are on, and
    // EndDepth runs only after it has succeeded.
    if (GameSettings.m_bPostProcess && GameSettings.m_bDepthOfField && PostProcess.BeginDepth()) {
        d.MarkPass("depth of field");
        m_pCurrentTechnique = nullptr;
        RenderSceneDepth();
        m_pCurrentTechnique = nullptr;
        RenderSkinMeshesDepth();
        PostProcess.EndDepth();
    }
    // The base pass has marked its objects as counted; without this the ambient passes would leave
    // them out of the polygon count.
    if (counting) ClearCountedThisFrame();
    return skinSkippedTransparent;
}

// Ambient light.
void ERenderer::RenderAmbientPasses(gfx::Device& d, bool skinSkippedTransparent) {
    d.MarkPass("ambient");
    // Both flags start false and are settled while the opaque ambient pass runs. The transparent
    // one is used just below, the translucent one only after the lights, so nothing in between may
    // reset it.
    m_bHasTransparent = false;
    m_bHasTranslucent = false;
    TraceTechs("RenderSceneAmbient");
    m_pCurrentTechnique = nullptr;
    RenderSceneAmbient();
    if (m_bHasTransparent && GameSettings.DrawTransparent) {
        m_pCurrentTechnique = nullptr;
        RenderSceneAmbientTransparent();
    }
    TraceTechs("RenderSkinMeshesAmbient");
    m_pCurrentTechnique = nullptr;
    RenderSkinMeshesAmbient();
    if (GameSettings.DrawTransparent && skinSkippedTransparent) {
        m_pCurrentTechnique = nullptr;
        RenderSkinMeshesAmbientTransparent();
    }
    if (GameSettings.UseSkyLight) {
        d.MarkPass("sky light");
        m_pCurrentTechnique = nullptr;
        RenderSkyProjector();
    }
}

// Lights, each after its shadow volumes; the hands' light; the projectors.
void ERenderer::RenderLightPasses(gfx::Device& d) {
    RenderSceneLights();
    if (GameSettings.DrawHandsLight) {
        d.MarkPass("hands light");
        m_pCurrentTechnique = nullptr;
        RenderSceneHandsLight();
        m_pCurrentTechnique = nullptr;
        RenderSkinMeshesHandsLight();
    }
    if (GameSettings.DrawProjectors) {
        d.MarkPass("projectors");
        TraceTechs("Projektory");
        for (int i = kLightSlotsFirst; i < g_nLightSlotsEnd && i < kSpriteSlotsFirst; ++i) {
            ObjectSlot& s = Engine.Objects()[i];
            if (!s.m_bUsed || s.m_nType != OT_PROJECTOR) continue;
            m_pCurrentTechnique = nullptr;
            if (s.m_bVisible && s.pObject && s.m_bLightOn) {
                TraceTechs("RenderSceneProjector");
                RenderSceneProjector(&s);
            }
        }
    }
}

// Translucent surfaces, strobes, fog, water, additive and stains.
void ERenderer::RenderTranslucentPasses(gfx::Device& d, bool counting) {
    d.MarkPass("translucent");
    TraceTechs("Translucenty");
    if (m_bHasTranslucent && GameSettings.DrawTranslucent) {
        m_pCurrentTechnique = nullptr;
        RenderSceneAmbientTranslucent();
    }
    // Expired strobes sit at exactly 0 and do not count, so the pass is skipped unless at least
    // one is still burning.
    if (std::any_of(std::begin(m_fStroboTime), std::end(m_fStroboTime), [](float t) { return t > 0.0f; })) {
        m_pCurrentTechnique = nullptr;
        RenderStrobo();
    }
    if (Env.IsFogEnabled()) {
        d.MarkPass("fog");
        // Must be cleared before RenderSceneFog, whose run decides whether the transparent fog
        // pass follows.
        m_bFogTransparent = false;
        TraceTechs("RenderSceneFog");
        m_pCurrentTechnique = nullptr;
        RenderSceneFog();
        if (m_bFogTransparent) {
            TraceTechs("RenderSceneFogT");
            m_pCurrentTechnique = nullptr;
            RenderSceneFogT();
        }
        TraceTechs("RenderSkinMeshesFog");
        m_pCurrentTechnique = nullptr;
        RenderSkinMeshesFog();
    }
    d.MarkPass("water");
    TraceTechs("RenderSceneAmbientWater");
    // Lets the water pass count objects again: one with both dry and water subsets adds its faces
    // in the ambient pass and once more here.
    if (counting) ClearCountedThisFrame();
    m_pCurrentTechnique = nullptr;
    RenderSceneAmbientWater();
    d.MarkPass("additive and stains");
    TraceTechs("Additive");
    m_pCurrentTechnique = nullptr;
    RenderSceneAdditive();
    RenderSkinMeshesAdditive();
    TraceTechs("Stain");
    m_pCurrentTechnique = nullptr;
    RenderSceneStain();
    RenderSkinMeshesStain();
    if (GameSettings.DebugLights != 0) {
        TraceTechs("RenderDebugLights");
        m_pCurrentTechnique = nullptr;
        RenderDebugLights();
        RenderSkinMeshesDebugLights();
    }
}

// The characters' and paths' debug drawing and the weapon in hand.
void ERenderer::RenderWeaponPass(gfx::Device& d) {
    d.MarkPass("weapon");
    TraceTechs("PostacMgr");
    PostacMgr.RenderDebug();
    TraceTechs("PathMgr");
    PathMgr.RenderDebug();
    Bronie.Render();
    d.SetVertexDeclaration(nullptr);
    TraceTechs("Exiting RenderScene");
}

// ---- Debug views ------------------------------------------------------------------------

void ERenderer::RenderDebugLights() {
    efekt* fx = FindPassEffect("ambient");
    gfx::Device* d = g_pD3DInterface;
    if (!fx || !d) return;
    NoteCall("ERenderer::RenderDebugLights");
    Effect& e = *fx->effect;
    d->SetFVF(0);
    UseMeshVertexDeclaration();
    SetTechniqueByName(e, "DebugLights");
    for (int i = 0; m_FrameMeshTextures[i]; ++i) {
        strtexture* t = m_FrameMeshTextures[i];
        if (t->m_bWater) continue;
        for (strlistameshy* n = t->m_pMeshUsers; n; n = n->next) {
            plat::Mesh* mesh = DrawableUser(n);
            if (!mesh) continue;
            // Two passes or fewer give 0, four give (4 - 2) / 4 = 0.5, and six or more give the
            // full 1.
            e.SetFloat("g_fDebugLights", DebugLightsValue(n->m_hObject->m_nLightPasses));
            SetObjectMatrices(*fx, *n->m_pMesh, false);
            DrawSubset(e, *mesh, n->m_iSubset);
        }
    }
}

void ERenderer::RenderSkinMeshesDebugLights() {
    efekt* fx = FindPassEffect("skinnedmesh");
    if (!fx) {
        Console.Print("No skinnedmesh effect!");
        return;
    }
    NoteCall("ERenderer::RenderSkinMeshesDebugLights");
    Effect& e = *fx->effect;
    SetTechniqueByName(e, "DebugLights");
    SetCameraParameters(*fx);
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        // Skinned textures must be opaque here, while the mesh view above leaves out water only.
        if (!OpaqueTexture(t)) continue;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            // Rigid users are left out; the ambient pass draws those through RenderUnskinned with
            // the other effect.
            if (!n->m_pSkinMesh || n->m_bRigid || !InView(n->m_hObject)) continue;
            e.SetFloat("g_fDebugLights", DebugLightsValue(n->m_hObject->m_nLightPasses));
            n->m_pSkinMesh->Render(t->m_iID, n->m_iMaterial, fx);
        }
    }
}
