// The skinned models' base and ambient passes: the bone-weighted parts of the
// skinned models in view get their first image and depth right after the
// static base pass, and their ambient colour right after the static ambient
// pass, each followed by a pass for the transparent textures. Rigid parts are
// drawn by the static passes. The instance draws its own groups with its
// palettes (ESkinMesh::Render); these passes choose the technique, the
// textures, the ambient colour and the vertex declaration.
#include "render/ERendererPasses.h"
#include "render/RendererInternal.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "engine/DeviceGlobals.h"
#include "platform/gfx/Device.h"
#include "platform/mesh/DeviceMeshBackend.h"
#include "skin/ESkinMesh.h"
#include "skin/SkinnedVertex.h"

using namespace passes;
namespace gfx = plat::gfx;

namespace {

// The effect of these passes. Its absence is worth a line each time a pass
// looks for it; a record whose effect failed to compile stops the pass quietly
// (its compile error was reported when it was loaded).
efekt* SkinnedPassEffect() {
    efekt* fx = EffectMgr.FindEffect("skinnedmesh");
    if (!fx) {
        Console.Print("No skinnedmesh effect!");
        return nullptr;
    }
    return fx->effect ? fx : nullptr;
}

// A user these passes draw: a bone-weighted material of an instance whose
// object is in view this frame.
bool DrawnUser(const strlistaskinmeshy* n) { return n->m_pSkinMesh && !n->m_bRigid && InView(n->m_hObject); }

// The technique by its name, straight on the effect (the renderer's cache of
// static techniques stays as the frame reset it), and the camera.
void BeginPass(const efekt& fx, const char* technique) {
    SetTechniqueByName(*fx.effect, technique);
    SetCameraParameters(fx);
}

void UseSkinDeclaration(ERenderer& r) {
    gfx::Device* d = g_pD3DInterface;
    gfx::VertexDeclaration* decl = RendererInternal::SkinVertexDeclaration(r);
    if (d && decl && d->GetVertexDeclaration() != decl) d->SetVertexDeclaration(decl);
}

// The ambient passes: the texture once per texture, the object's ambient
// colour once per node.
void RunAmbientPass(ERenderer& r, efekt& fx, bool transparent) {
    Effect& e = *fx.effect;
    for (int i = 0; RendererInternal::FrameSkinTextures(r)[i]; ++i) {
        strtexture* t = RendererInternal::FrameSkinTextures(r)[i];
        if (transparent ? !t->m_bTransparent : !OpaqueTexture(t)) continue;
        bool first = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!DrawnUser(n)) continue;
            if (first) {
                e.SetTexture(fx.g_Texture, t->m_pTexture.Get());
                first = false;
            }
            e.SetVector(fx.g_AmbientLightDiffuse, AmbientColour(n->m_hObject));
            // The transparent pass keeps the declaration the ambient pass left.
            if (!transparent) UseSkinDeclaration(r);
            n->m_pSkinMesh->Render(t->m_iID, n->m_iMaterial, &fx);
        }
    }
}

} // namespace

bool ERenderer::RenderSkinMeshesBase() {
    efekt* fx = SkinnedPassEffect();
    if (!fx) return false;
    NoteCall("ERenderer::RenderSkinMeshesBase");
    BeginPass(*fx, "RenderBase");
    // No texture is bound: the base image is black, and a transparent
    // texture is only noted for the transparent pass.
    bool found = false;
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        if (t->m_bTranslucent || t->m_bAdditive || t->m_bStain) continue;
        if (t->m_bTransparent && found) continue;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!DrawnUser(n)) continue;
            if (t->m_bTransparent) {
                found = true;
                break;
            }
            UseSkinDeclaration(*this);
            n->m_pSkinMesh->Render(t->m_iID, n->m_iMaterial, fx);
        }
    }
    return found;
}

void ERenderer::RenderSkinMeshesBaseTransparent() {
    // Unlike the static transparent pass this one runs whatever DrawTransparent
    // says and leaves the cull mode alone: the technique's states decide.
    efekt* fx = SkinnedPassEffect();
    if (!fx) return;
    NoteCall("ERenderer::RenderSkinMeshesBaseTransparent");
    BeginPass(*fx, "RenderBaseT");
    Effect& e = *fx->effect;
    for (int i = 0; m_FrameSkinTextures[i]; ++i) {
        strtexture* t = m_FrameSkinTextures[i];
        if (!t->m_bTransparent) continue;
        bool first = true;
        for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) {
            if (!DrawnUser(n)) continue;
            if (first) {
                e.SetTexture(fx->g_Texture, t->m_pTexture.Get());
                first = false;
            }
            UseSkinDeclaration(*this);
            n->m_pSkinMesh->Render(t->m_iID, n->m_iMaterial, fx);
        }
    }
}

void ERenderer::RenderSkinMeshesAmbient() {
    efekt* fx = SkinnedPassEffect();
    if (!fx) return;
    NoteCall("ERenderer::RenderSkinMeshesAmbient");
    BeginPass(*fx, "RenderAmbient");
    RunAmbientPass(*this, *fx, false);
}

void ERenderer::RenderSkinMeshesAmbientTransparent() {
    efekt* fx = SkinnedPassEffect();
    if (!fx) return;
    NoteCall("ERenderer::RenderSkinMeshesAmbientTransparent");
    BeginPass(*fx, "RenderAmbientT");
    RunAmbientPass(*this, *fx, true);
}

// ---- The skinned vertex declaration ------------------------------------------------

plat::gfx::VertexDeclaration* ERenderer::SkinVertexDeclaration() {
    gfx::Device* device = g_pD3DInterface;
    if (!device) return nullptr;
    if (g_pSkinVertexDecl && g_pSkinVertexDecl->GetDevice() == device) return g_pSkinVertexDecl.Get();
    if (!m_pSkinDecl || m_pSkinDecl->GetDevice() != device)
        plat::CreateDeviceDeclaration(*device, SkinnedVertexDecl(), m_pSkinDecl);
    return m_pSkinDecl.Get();
}
