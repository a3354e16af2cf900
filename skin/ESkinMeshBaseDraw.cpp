// The draws of a skinned model's parts: the bone-weighted ones with their
// palettes, the rigid ones at their frames, and the shadow volumes of both.
#include "base/Console.h"
#include "engine/EEffectMgr.h"
#include "skin/ESkinMeshBase.h"

#include <algorithm>

namespace {

using plat::effect::Effect;

// The effect's interface, or null after the line that says there is none.
Effect* EffectOf(efekt* fx) {
    if (fx && fx->effect) return fx->effect.get();
    Console.Print("Nie ma wlasciwego efektu!");
    return nullptr;
}

// Every pass of the current technique draws the subset once.
void DrawWithEveryPass(Effect& effect, const plat::Mesh& mesh, uint32_t subset) {
    uint32_t passes = 0;
    if (!plat::gfx::Succeeded(effect.Begin(&passes, 0))) return;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        if (!plat::gfx::Succeeded(effect.BeginPass(pass))) continue;
        mesh.DrawSubset(subset);
        effect.EndPass();
    }
    effect.End();
}

// A rigid part's world, world-view and world-view-projection matrices from
// its frame and the camera matrices already on the effect.
void SetFrameMatrices(Effect& effect, const efekt& fx, const ESkinMeshFrame& frame) {
    Mat4 view, projection;
    effect.GetMatrix(fx.g_mView, &view);
    effect.GetMatrix(fx.g_mProj, &projection);
    const Mat4& world = frame.mCombined;
    const Mat4 worldView = world * view;
    effect.SetMatrix(fx.g_mWorldViewProjection, worldView * projection);
    effect.SetMatrix(fx.g_mWorld, world);
    effect.SetMatrix(fx.g_mWorldView, worldView);
}

// The texture the instance gives the material is the one being drawn. A
// material beyond the part's texture names has none.
bool DrawsTexture(const ESkinMeshContainer& part, uint32_t attribId, int textureId) {
    return attribId < part.NumTextureNames && part.pTextureIds && part.pTextureIds[attribId] == textureId;
}

// The shader blends over one bone fewer than the part's most influences: the
// last weight is what the others leave.
int32_t BlendedBones(const ESkinMeshContainer& part) { return int32_t(part.NumInfl) - 1; }

} // namespace

void ESkinMeshBase::RenderMeshContainer(ESkinMeshContainer* container, int textureId, uint32_t attribId,
                                        efekt* fx) {
    if (!container || !container->pSkinInfo) return;
    Effect* effect = EffectOf(fx);
    if (!effect || !container->MeshData || !container->ppCurrentPalettes) return;
    if (!DrawsTexture(*container, attribId, textureId)) return;
    const auto groups = uint32_t(std::min<size_t>(container->NumAttributeGroups, container->BoneCombinations.size()));
    for (uint32_t group = 0; group < groups; ++group) {
        if (container->BoneCombinations[group].AttribId != attribId) continue;
        const Mat4* palette = container->ppCurrentPalettes[group];
        if (!palette) continue;
        effect->SetMatrixArray(fx->mWorldMatrixArray, palette, container->NumPaletteEntries);
        effect->SetInt(fx->CurNumBones, BlendedBones(*container));
        DrawWithEveryPass(*effect, *container->MeshData, group);
    }
}

void ESkinMeshBase::RenderMeshContainerUnskinned(ESkinMeshContainer* container, int textureId, ESkinMeshFrame* frame,
                                                 uint32_t attribId, efekt* fx) {
    if (!container || container->pSkinInfo) return;
    Effect* effect = EffectOf(fx);
    if (!effect || !frame || !container->MeshData || !DrawsTexture(*container, attribId, textureId)) return;
    SetFrameMatrices(*effect, *fx, *frame);
    DrawWithEveryPass(*effect, *container->MeshData, attribId);
}

void ESkinMeshBase::RenderMeshContainerShadow(ESkinMeshContainer* container, efekt* fx) {
    Effect* effect = EffectOf(fx);
    if (!effect || !container || !container->pSkinInfo || !container->pShadowMesh) return;
    if (!container->pCurrentShadowPalette) return;
    effect->SetMatrixArray(fx->mWorldMatrixArray, container->pCurrentShadowPalette, container->NumBones);
    effect->SetInt(fx->CurNumBones, BlendedBones(*container));
    DrawWithEveryPass(*effect, *container->pShadowMesh, 0);
}

void ESkinMeshBase::RenderMeshContainerShadowUnskinned(ESkinMeshContainer* container, ESkinMeshFrame* frame,
                                                       efekt* fx) {
    Effect* effect = EffectOf(fx);
    if (!effect || !container || container->pSkinInfo || !container->pShadowMesh || !frame) return;
    SetFrameMatrices(*effect, *fx, *frame);
    DrawWithEveryPass(*effect, *container->pShadowMesh, 0);
}
