// Helpers shared by the scene passes (see ERendererPasses.h).
#include "render/ERendererPasses.h"
#include "render/RendererInternal.h"

#include "base/CallNotes.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "engine/Env.h"
#include "platform/gfx/Device.h"
#include "render/ScreenReach.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshMgr.h"

#include <algorithm>

namespace passes {

// An entry whose effect pointer is null counts as missing too. Callers rely on this and
// dereference fx->effect after a single null test.
efekt* FindPassEffect(const char* name) {
    efekt* fx = EffectMgr.FindEffect(name);
    return fx && fx->effect ? fx : nullptr;
}

// Sets the technique on the effect itself and leaves the renderer's m_pCurrentTechnique as it was.
// Passes that go through the renderer's SetTechnique therefore clear that field first where an
// earlier choice must not matter.
void SetTechniqueByName(Effect& effect, const char* name) {
    NoteCall(name);
    effect.SetTechnique(name);
}

namespace {
// Zero width or height counts as empty, and so do edges in the wrong order: left 10 and right 10
// is empty, left 10 and right 11 is not.
bool EmptyRect(const plat::gfx::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
} // namespace

// Bounds the sphere of the light's range on the screen. The viewport is read on each call, so the
// rectangle follows the render target in use at that moment.
plat::gfx::Rect ReachOfLight(plat::gfx::Device& d, HOBJECT light) {
    plat::gfx::Viewport viewport;
    d.GetViewport(viewport);
    return ScreenRectOfSphere(light->m_vPosition, light->m_fRange, Camera.m_mView * Camera.m_mProjection, viewport);
}

// Same idea for a cone with its tip at the object, opening along its forward axis. The angle is
// passed as the cosine of half the opening, not as degrees or radians.
plat::gfx::Rect ReachOfProjector(plat::gfx::Device& d, HOBJECT h) {
    plat::gfx::Viewport viewport;
    d.GetViewport(viewport);
    return ScreenRectOfCone(h->m_vPosition, h->m_Rotation.forward, h->m_fHalfConeCos, h->m_fRange,
                            Camera.m_mView * Camera.m_mProjection, viewport);
}

// Empty inputs are sorted out first because min and max would let them stretch the result: {0, 0,
// 0, 0} joined with {100, 50, 300, 200} must give the second rectangle, not {0, 0, 300, 200}.
plat::gfx::Rect UnionOf(const plat::gfx::Rect& a, const plat::gfx::Rect& b) {
    if (EmptyRect(a)) return b;
    if (EmptyRect(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The rectangle is set before the test is switched on. The test then stays on for later draws and
// clears until ScissorOff.
void ScissorTo(plat::gfx::Device& d, const plat::gfx::Rect& rect) {
    d.SetScissorRect(rect);
    d.SetRenderState(plat::gfx::RenderState::ScissorTestEnable, 1);
}

void ScissorOff(plat::gfx::Device& d) { d.SetRenderState(plat::gfx::RenderState::ScissorTestEnable, 0); }

// The render state takes the bits of a float, and an integer 0 has the same bits as 0.0f.
void DepthBiasZero(plat::gfx::Device& d) { d.SetRenderState(plat::gfx::RenderState::DepthBias, 0); }

void SetCameraParameters(const efekt& fx) {
    Effect& e = *fx.effect;
    Mat4 viewInverse;
    // When the view matrix cannot be inverted a default Mat4 is sent, so that whatever the failed
    // call left in viewInverse does not reach the shader.
    if (!MatrixInverse(Camera.m_mView, &viewInverse)) viewInverse = Mat4{};
    e.SetMatrix(fx.g_mView, Camera.m_mView);
    e.SetMatrix(fx.g_mViewInv, viewInverse);
    e.SetMatrix(fx.g_mProj, Camera.m_mProjection);
    e.SetValue(fx.g_CameraPosition, &Camera.m_vPosition, 12);
}

// Works out world times view once and uses it for both products. g_mWorldView is written only on
// request; a caller that passes false leaves the previous object's value in the effect.
void SetObjectMatrices(const efekt& fx, const EMesh& mesh, bool worldView) {
    Effect& e = *fx.effect;
    Mat4 world;
    mesh.GetWorldMatrix(world);
    const Mat4 view = world * Camera.m_mView;
    e.SetMatrix(fx.g_mWorldViewProjection, view * Camera.m_mProjection);
    e.SetMatrix(fx.g_mWorld, world);
    if (worldView) e.SetMatrix(fx.g_mWorldView, view);
}

// Draws one subset through each pass of the current technique and returns the number of passes, 0
// when Begin fails, so that a caller can multiply it by a face count. Parameters and textures have
// to be set before the call.
uint32_t DrawSubset(Effect& effect, const plat::Mesh& mesh, unsigned subset) {
    uint32_t count = 0;
    if (!Succeeded(effect.Begin(&count, 0))) return 0;
    for (uint32_t p = 0; p < count; ++p) {
        // A pass that did not begin must not be ended, so the loop moves on before EndPass. It is
        // still part of the returned count.
        if (!Succeeded(effect.BeginPass(p))) continue;
        mesh.DrawSubset(subset);
        effect.EndPass();
    }
    effect.End();
    return count;
}

// Draws the whole mesh inside one Begin and End, which saves restarting the effect for each subset
// but leaves no room to change textures in between. With marks {0, 1, 0} in m_SpecialPass it draws
// subsets 0 and 2 and returns true.
bool DrawPlainSubsets(Effect& effect, const EMesh& mesh) {
    const plat::Mesh* video = mesh.GetVideoMesh();
    uint32_t count = 0;
    bool skipped = false;
    if (!video || !Succeeded(effect.Begin(&count, 0))) return false;
    for (uint32_t p = 0; p < count; ++p) {
        if (!Succeeded(effect.BeginPass(p))) continue;
        for (int s = 0; s < mesh.m_nSubsets; ++s) {
            if (mesh.m_SpecialPass[s]) skipped = true;
            else video->DrawSubset(unsigned(s));
        }
        effect.EndPass();
    }
    effect.End();
    return skipped;
}

// Null covers a missing node or mesh, an object out of view and a mesh without a video mesh, so
// callers need one test before they use node->m_pMesh.
plat::Mesh* DrawableUser(const strlistameshy* node) {
    if (!node || !node->m_pMesh || !InView(node->m_hObject)) return nullptr;
    return node->m_pMesh->GetVideoMesh();
}

EMesh* DrawableMeshSlot(HOBJECT h) {
    // The type test has to come before the cast below, because pObject does not tell what kind of
    // object it points to.
    if (!h || !h->m_bUsed || h->m_nType != OT_MESH || !InView(h) || !h->pObject) return nullptr;
    auto* mesh = static_cast<EMesh*>(h->pObject);
    return mesh->GetVideoMesh() ? mesh : nullptr;
}

// Reads 0xRRGGBB and ignores the top byte: 0xFF8000 gives about (1, 0.502, 0, 1).
Vec4 ColourOf(uint32_t rgb) {
    return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, 1.0f};
}

Vec4 AmbientColour(HOBJECT h) {
    uint32_t colour = 0;
    Env.GetAmbientColor(&colour, h ? h->m_nAmbientIndex : 0);
    return ColourOf(colour);
}

// Loads the fog values only when the index differs from the last one. The check looks at the index
// alone, so one cache must stay with one effect and one value of colour; the passes keep it as a
// local for that reason.
void FogCache::Apply(const efekt& fx, HOBJECT h, bool colour) {
    // A null object uses slot 0, and an index outside the table is pulled to its nearest end, so
    // -1 reads slot 0.
    int index = std::clamp(h ? h->m_nFogIndex : 0, 0, Env::kSlots - 1);
    if (index == m_nLast) return;
    m_nLast = index;
    ++m_nLoads;
    Effect& e = *fx.effect;
    float fogFar = 0, fogNear = 0;
    Env.GetFogFar(&fogFar, index);
    Env.GetFogNear(&fogNear, index);
    if (colour) {
        uint32_t rgb = 0;
        Env.GetFogColor(&rgb, index);
        e.SetVector(fx.g_FogColor, ColourOf(rgb));   // alpha 1: the fog is opaque at its far end
    }
    e.SetFloat(fx.g_FogFar, fogFar);
    e.SetFloat(fx.g_FogNear, fogNear);
}

void ClearCountedThisFrame() {
    Engine.ClearCountedThisFrame();
}

// The mark on the object is shared by all counters: the first counter to meet it gets the faces. A
// mesh of 500 faces drawn under three textures adds 500, not 1500.
void CountObjectFaces(HOBJECT h, const EMesh& mesh, int32_t& counter) {
    if (!GameSettings.PrintPolygonCount || !h || h->m_bCountedThisFrame) return;
    Engine.SetCountedThisFrame(h);
    counter += int32_t(mesh.GetNumFaces());
}

void CountSubset(ERenderer::PolygonStats& stats, const EMesh& mesh, unsigned subset) {
    if (!GameSettings.PrintPolygonCount) return;
    ++stats.m_nSwitchedSubsets;
    // A subset number beyond the table counts as 0 faces and so lands in the group below 100.
    // Subsets of 1000 faces or more raise only the total.
    int faces = subset < unsigned(EMesh::kMaxSubsets) ? mesh.m_MeshPolygons[subset] : 0;
    if (faces < 100) ++stats.m_nSubsetsBelow100;
    else if (faces < 500) ++stats.m_nSubsets100To499;
    else if (faces < 1000) ++stats.m_nSubsets500To999;
}

} // namespace passes

// ---- The static-mesh vertex declaration ------------------------------------------

#include "engine/DeviceGlobals.h"
#include "platform/mesh/DeviceMeshBackend.h"

// Made on first use and kept. A declaration belongs to the device that created it, so it is made
// again when the current device is a different one. Null without a device or when creation leaves
// nothing.
plat::gfx::VertexDeclaration* ERenderer::MeshVertexDeclaration() {
    plat::gfx::Device* device = g_pD3DInterface;
    if (!device) return nullptr;
    if (!m_pMeshDecl || m_pMeshDecl->GetDevice() != device)
        plat::CreateDeviceDeclaration(*device, EMeshMgr::MeshVertexDecl(), m_pMeshDecl);
    return m_pMeshDecl.Get();
}

plat::gfx::VertexDeclaration* ERenderer::ShadowVertexDeclaration() {
    plat::gfx::Device* device = g_pD3DInterface;
    if (!device) return nullptr;
    if (!m_pShadowDecl || m_pShadowDecl->GetDevice() != device)
        plat::CreateDeviceDeclaration(*device, EMeshMgr::ShadowVertexDecl(), m_pShadowDecl);
    return m_pShadowDecl.Get();
}

// Unlike the two above it creates nothing: the skin mesh manager holds this declaration, and one
// from another device is reported as null instead of being used.
plat::gfx::VertexDeclaration* ERenderer::SkinShadowVertexDeclaration() {
    plat::gfx::VertexDeclaration* decl = SkinMeshMgr.m_pShadowVertexDecl.Get();
    return decl && g_pD3DInterface && decl->GetDevice() == g_pD3DInterface ? decl : nullptr;
}

void ERenderer::UseMeshVertexDeclaration() {
    plat::gfx::VertexDeclaration* decl = MeshVertexDeclaration();
    // A non-null declaration implies a device, since MeshVertexDeclaration returns null without
    // one. The comparison makes it cheap to call this before each mesh.
    if (decl && g_pD3DInterface->GetVertexDeclaration() != decl) g_pD3DInterface->SetVertexDeclaration(decl);
}

namespace passes {

HOBJECT SkinEntryObject(const LightOptSkinEntry& entry) { return entry.skin->m_hObject; }

// Draws one skinned shadow volume. The light's position and the volume length must already be in
// the effect, as RenderSkinMeshesShadowsForLight arranges with SetVolumeParameters. A null
// declaration leaves the current one in place.
void DrawSkinShadowVolume(ERenderer& r, plat::gfx::Device& d, efekt& fx, ESkinMesh& skin, bool depthPass) {
    if (plat::gfx::VertexDeclaration* decl = RendererInternal::SkinShadowVertexDeclaration(r);
        decl && d.GetVertexDeclaration() != decl)
        d.SetVertexDeclaration(decl);
    Effect& e = *fx.effect;
    RendererInternal::SetTechnique(r, &e, depthPass ? fx.RenderShadowVolumeW : fx.RenderShadowVolume);
    Mat4 world;
    skin.GetWorldMatrix(world);
    const Mat4 worldView = world * Camera.m_mView;
    e.SetMatrix(fx.g_mWorldViewProjection, worldView * Camera.m_mProjection);
    e.SetMatrix(fx.g_mWorldView, worldView);
    e.SetMatrix(fx.g_mWorld, world);
    TraceTechs("m->RenderShadow");
    skin.RenderShadow(&fx);
}

} // namespace passes
