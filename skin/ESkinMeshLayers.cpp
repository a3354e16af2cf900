// The instance's four animation layers: starting animations by name, blending
// into them, sampling them into the nodes, and turning the nodes' local
// matrices into world matrices and bone palettes.
#include "skin/ESkinMesh.h"

#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"

#include <algorithm>

namespace {

constexpr int kNumLayers = 4;

bool ValidLayer(int layer) { return layer >= 0 && layer < kNumLayers; }

// Layer 0 moves the whole body; the others only their own nodes.
bool NodeInLayer(const strSkinMeshNode& node, int layer) {
    switch (layer) {
    case 0: return true;
    case 1: return node.bUpperBody != 0;
    case 2: return node.bLowerBody != 0;
    case 3: return node.bFace != 0;
    default: return false;
    }
}

// The pose a node takes from its bone's link field; a node that no animation
// names rests at its parent's origin.
void PoseFromLink(const strSkinMeshNode& node, Vec3* t, Quat* r, Vec3* s) {
    if (node.pLink) {
        *t = node.pLink->vTranslation;
        *r = node.pLink->qRotation;
        *s = node.pLink->vScale;
    } else {
        *t = {};
        *r = {};
        *s = {1, 1, 1};
    }
}

// Seconds of animation this frame: the engine's frame time scaled by the
// console's skinned-animation speed.
double AnimationStep() { return double(Engine.GetFrameTime()) * double(GameSettings.SkinMeshSpeed); }

bool Finished(const strAnimationLayer& layer, int32_t mode) {
    switch (mode) {
    case LAYER_PLAYING:
    case LAYER_PAUSED: return layer.bFinished != 0;
    case LAYER_HELD:
    case LAYER_BLENDING: return false;
    default: return true;
    }
}

// The whole body takes over: the partial layers stand aside until their own
// next start.
void SwitchOffPartialLayers(ESkinMesh& mesh) {
    for (int other = 1; other < kNumLayers; ++other) mesh.m_iLayerMode[other] = LAYER_SWITCHED_OFF;
}

// The layer takes the animation from its start.
void Restart(strAnimationLayer& layer, int32_t index, bool loop, double blendTime) {
    layer.iAnimation = uint32_t(index);
    layer.bLoop = loop ? 1 : 0;
    layer.dStep = 0;
    layer.dTime = 0;
    layer.bFinished = 0;
    layer.dBlendDuration = blendTime;
    layer.dBlendRemaining = blendTime;
}

// A blended start of one layer: it blends from the nodes' current pose into
// the animation's first frame, sampled at once.
void StartBlended(ESkinMesh& mesh, int layer, const char* name, bool loop, double blendTime) {
    const int32_t index = mesh.FindAnimationIndex(name);
    if (index < 0) return;
    if (layer == 0) SwitchOffPartialLayers(mesh);
    Restart(mesh.m_Layers[layer], index, loop, blendTime);
    mesh.m_iLayerMode[layer] = LAYER_BLENDING;
    mesh.StartLayer(layer);
}

// A start without a blend: the layer plays from the next update on.
void StartNow(ESkinMesh& mesh, int layer, const char* name, bool loop) {
    const int32_t index = mesh.FindAnimationIndex(name);
    if (index < 0) return;
    if (layer == 0) SwitchOffPartialLayers(mesh);
    Restart(mesh.m_Layers[layer], index, loop, 0);
    mesh.m_iLayerMode[layer] = LAYER_PLAYING;
}

} // namespace

int32_t ESkinMesh::FindAnimationIndex(const char* name) const {
    if (!name || !m_ppAnimations) return -1;
    for (uint32_t i = 0; i < m_iNumAnimations; ++i) {
        if (m_ppAnimations[i] && CompareNoCase(m_ppAnimations[i]->szName, name) == 0) return int32_t(i);
    }
    return -1;
}

bool ESkinMesh::HasAnimation(const char* name) const { return FindAnimationIndex(name) >= 0; }

// --- Starting animations ---------------------------------------------------

void ESkinMesh::SetAnimation(const char* name, bool loop, double blendTime) {
    StartBlended(*this, 0, name, loop, blendTime);
}
void ESkinMesh::SetUpperBodyAnimation(const char* name, bool loop, double blendTime) {
    StartBlended(*this, 1, name, loop, blendTime);
}
void ESkinMesh::SetLowerBodyAnimation(const char* name, bool loop, double blendTime) {
    StartBlended(*this, 2, name, loop, blendTime);
}
void ESkinMesh::SetFaceAnimation(const char* name, bool loop, double blendTime) {
    StartBlended(*this, 3, name, loop, blendTime);
}
void ESkinMesh::PlayAnimationNow(const char* name, bool loop) { StartNow(*this, 0, name, loop); }
void ESkinMesh::SetUpperBodyAnimationNow(const char* name, bool loop) { StartNow(*this, 1, name, loop); }
void ESkinMesh::SetLowerBodyAnimationNow(const char* name, bool loop) { StartNow(*this, 2, name, loop); }
void ESkinMesh::SetFaceAnimationNow(const char* name, bool loop) { StartNow(*this, 3, name, loop); }

void ESkinMesh::SetAnimationPose(const char* name, double time) {
    const int32_t index = FindAnimationIndex(name);
    if (index < 0) return;
    SwitchOffPartialLayers(*this);
    strAnimationLayer& layer = m_Layers[0];
    layer.iAnimation = uint32_t(index);
    layer.bLoop = 0;
    layer.dStep = 0;
    layer.dTime = time;
    layer.bFinished = 0;
    m_iLayerMode[0] = LAYER_HELD;
}

// --- Queries and controls --------------------------------------------------

bool ESkinMesh::IsAnimationFinished() const { return Finished(m_Layers[0], m_iLayerMode[0]); }
bool ESkinMesh::IsUpperBodyAnimationFinished() const { return Finished(m_Layers[1], m_iLayerMode[1]); }
bool ESkinMesh::IsLowerBodyAnimationFinished() const { return Finished(m_Layers[2], m_iLayerMode[2]); }
bool ESkinMesh::IsFaceAnimationFinished() const { return Finished(m_Layers[3], m_iLayerMode[3]); }

void ESkinMesh::PauseAnimation() {
    if (m_iLayerMode[0] == LAYER_PLAYING) m_iLayerMode[0] = LAYER_PAUSED;
}

void ESkinMesh::ResumeAnimation() {
    if (m_iLayerMode[0] == LAYER_PAUSED) m_iLayerMode[0] = LAYER_PLAYING;
}

// --- The per-frame steps ---------------------------------------------------

void ESkinMesh::StartLayer(int layerIndex) {
    if (!ValidLayer(layerIndex) || m_iLayerMode[layerIndex] != LAYER_BLENDING || !m_pNodes) return;
    // Every node blends from where it stands now, whichever layer put it there.
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        node.vBlendFromT = node.vCurT;
        node.qBlendFromR = node.qCurR;
        node.vBlendFromS = node.vCurS;
    }
    strAnimationLayer& layer = m_Layers[layerIndex];
    SkinMeshAnimation.ResetLinkFields();
    layer.dStep = 0;
    layer.dTime = 0;
    // Towards the new animation's first frame.
    if (layer.iAnimation < m_iNumAnimations && m_ppAnimations)
        FillLinkFieldsWithMatrices(m_ppAnimations[layer.iAnimation], &layer);
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        if (NodeInLayer(node, layerIndex)) PoseFromLink(node, &node.vBlendToT, &node.qBlendToR, &node.vBlendToS);
    }
}

void ESkinMesh::BlendLayer(int layerIndex) {
    if (!ValidLayer(layerIndex) || m_iLayerMode[layerIndex] != LAYER_BLENDING) return;
    strAnimationLayer& layer = m_Layers[layerIndex];
    layer.dBlendRemaining -= AnimationStep();
    if (layer.dBlendRemaining < 0) {
        // The blend is over; the sampling that follows in the same frame plays
        // the animation from its start.
        m_iLayerMode[layerIndex] = LAYER_PLAYING;
        layer.dBlendRemaining = 0;
        return;
    }
    double share = layer.dBlendDuration > 0 ? 1.0 - layer.dBlendRemaining / layer.dBlendDuration : 0.0;
    const float t = float(std::clamp(share, 0.0, 1.0));
    for (uint32_t i = 0; m_pNodes && i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        if (!NodeInLayer(node, layerIndex)) continue;
        node.vCurT = node.vBlendFromT + (node.vBlendToT - node.vBlendFromT) * t;
        node.vCurS = node.vBlendFromS + (node.vBlendToS - node.vBlendFromS) * t;
        node.qCurR = QuaternionSlerp(node.qBlendFromR, node.qBlendToR, t);
        node.mLocal = MatrixTransformation(node.vCurS, node.qCurR, node.vCurT);
    }
    if (layerIndex == 0 && m_pNodes && m_iNumNodes > 0 && layer.iAnimation < m_iNumAnimations && m_ppAnimations)
        m_pNodes[0].mLocal *= m_ppAnimations[layer.iAnimation]->mOrientation;
}

void ESkinMesh::SampleLayer(int layerIndex) {
    if (!ValidLayer(layerIndex)) return;
    const int32_t mode = m_iLayerMode[layerIndex];
    if (mode != LAYER_PLAYING && mode != LAYER_HELD) return;
    strAnimationLayer& layer = m_Layers[layerIndex];
    const bool known = layer.iAnimation < m_iNumAnimations && m_ppAnimations;
    if (known) {
        const strSkinAnimation* anim = m_ppAnimations[layer.iAnimation];
        // The link fields are shared by every instance: clear what another
        // animation left, fill this one's bones and copy them out at once.
        SkinMeshAnimation.ResetLinkFields();
        if (mode == LAYER_PLAYING) {
            layer.dStep = anim->dSpeed * AnimationStep();
            layer.dTime += layer.dStep;
        }
        FillLinkFieldsWithMatrices(anim, &layer);
        for (uint32_t i = 0; m_pNodes && i < m_iNumNodes; ++i) {
            strSkinMeshNode& node = m_pNodes[i];
            if (!NodeInLayer(node, layerIndex)) continue;
            PoseFromLink(node, &node.vCurT, &node.qCurR, &node.vCurS);
            node.mLocal = node.pLink ? node.pLink->mMatrix : Mat4{};
        }
    }
    // The whole-body animation may turn the body as a whole.
    if (layerIndex == 0 && known && m_pNodes && m_iNumNodes > 0)
        m_pNodes[0].mLocal *= m_ppAnimations[layer.iAnimation]->mOrientation;
}

void ESkinMesh::UpdateNodeMatrices() {
    if (!m_pNodes || m_iNumNodes == 0) return;
    // Under either rag doll the inverse kinematics has already put the root in
    // world space.
    if (m_iLayerMode[0] != LAYER_PARTICLE_RAGDOLL && m_iLayerMode[0] != LAYER_RIGID_RAGDOLL)
        m_pNodes[0].mCombined = m_pNodes[0].mLocal * m_mWorld;
    // Parents precede their children in the table, so one pass suffices; a
    // node without a parent before it hangs from the world like the root.
    for (uint32_t i = 1; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        const int32_t parent = node.iParent;
        node.mCombined = node.mLocal * (parent >= 0 && uint32_t(parent) < i ? m_pNodes[parent].mCombined : m_mWorld);
    }

    for (uint32_t p = 0; m_pParts && p < m_iNumParts; ++p) {
        strSkinMeshPart& part = m_pParts[p];
        const ESkinMeshContainer* container = part.pContainer;
        if (!container || !container->pSkinInfo || !part.pBoneMatrices) continue;
        const uint32_t bones = std::min<uint32_t>(
            container->NumBones,
            uint32_t(std::min(container->BoneOffsetMatrices.size(), container->BoneFrameIndices.size())));
        for (uint32_t j = 0; j < bones; ++j) {
            const uint32_t frame = container->BoneFrameIndices[j];
            if (frame < m_iNumNodes)
                part.pBoneMatrices[j] = container->BoneOffsetMatrices[j] * m_pNodes[frame].mCombined;
        }
        // Each attribute group's palette; slots holding no bone keep what they had.
        const uint32_t groups = std::min<uint32_t>({container->NumAttributeGroups, MAX_NUM_ATTRIBUTE_GROUPS,
                                                    uint32_t(container->BoneCombinations.size())});
        for (uint32_t g = 0; g < groups; ++g) {
            Mat4* palette = part.pPalettes[g];
            if (!palette) continue;
            const std::vector<uint32_t>& ids = container->BoneCombinations[g].BoneId;
            const uint32_t entries = std::min<uint32_t>(container->NumPaletteEntries, uint32_t(ids.size()));
            for (uint32_t k = 0; k < entries; ++k) {
                if (ids[k] != plat::kNoBone && ids[k] < bones) palette[k] = part.pBoneMatrices[ids[k]];
            }
        }
    }
}

void ESkinMesh::BindMatricesToModel() {
    for (uint32_t p = 0; m_pParts && p < m_iNumParts; ++p) {
        strSkinMeshPart& part = m_pParts[p];
        ESkinMeshContainer* container = part.pContainer;
        if (!container) continue;
        if (container->pSkinInfo) {
            container->ppCurrentPalettes = part.pPalettes;
            container->pCurrentShadowPalette = part.pBoneMatrices;
        } else if (m_pNodes && part.iNode < m_iNumNodes && m_pNodes[part.iNode].pFrame) {
            m_pNodes[part.iNode].pFrame->mCombined = m_pNodes[part.iNode].mCombined;
        }
    }
}
