// The records a skinned model's ".x" file is loaded into: frames extended by
// the combined matrix and number the instances use, and mesh containers
// prepared for skinning on the graphics card, with their shadow meshes.
// ESkinMeshAllocateHierarchy makes and frees them while the platform loader
// walks the file (plat::LoadMeshHierarchyFromX) and while the model is
// destroyed (plat::FrameDestroy).
#pragma once
#include "platform/math/Math.h"
#include "platform/mesh/MeshHierarchy.h"
#include "platform/mesh/SkinInfo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One frame of the model. Frames are numbered once after loading: a frame,
// then its next sibling's chain, then its first child, so the siblings of a
// chain take consecutive numbers before any of their children. Instances keep
// one node per frame in this order, and bones, sockets and hit spheres name
// frames by this number.
struct ESkinMeshFrame : plat::Frame {
    // Written by the instance that draws next: the frame's matrix to world
    // space, which its rigid parts are drawn with.
    Mat4 mCombined;
    int32_t iFrameIdx = 0;
};

// One part of the model: a skinned mesh converted to bone palettes, or a rigid
// mesh that moves with its frame.
struct ESkinMeshContainer : plat::MeshContainer {
    static constexpr int kMaxTextureName = 256;

    // One per material: the material's texture file name without its folder
    // (empty for a material without a texture).
    uint32_t NumTextureNames = 0;
    std::vector<std::array<char, kMaxTextureName>> TextureNames;
    // One texture id per texture name, owned by the instance and set before
    // each draw.
    const int* pTextureIds = nullptr;

    // The mesh as loaded (skinned parts only); MeshData is the drawable one.
    std::shared_ptr<plat::Mesh> pSourceMesh;
    // The shadow volume of the part; null when it has none.
    std::shared_ptr<plat::Mesh> pShadowMesh;

    // Skinned parts: the palette groups of the converted mesh.
    uint32_t NumAttributeGroups = 0;
    uint32_t NumInfl = 0;   // the most bones acting on one vertex
    std::vector<plat::BoneCombination> BoneCombinations;
    std::vector<Mat4> BoneOffsetMatrices;   // one per bone
    uint32_t NumPaletteEntries = 0;         // min(64, bone count)
    uint32_t NumBones = 0;
    // Per bone: the number of the frame that carries the bone's name.
    std::vector<uint32_t> BoneFrameIndices;
    // Set by the instance before it draws: one palette (NumPaletteEntries
    // matrices) per attribute group, and the whole bone set for the shadow.
    const Mat4* const* ppCurrentPalettes = nullptr;
    const Mat4* pCurrentShadowPalette = nullptr;
};

// Makes and frees the model's frames and containers. It has no state: a fresh
// one serves each load and each destruction. Making a container needs the
// manager's current model and instance (ESkinMeshMgr::m_pCurrentBase).
class ESkinMeshAllocateHierarchy : public plat::AllocateHierarchy {
public:
    plat::Result CreateFrame(const char* name, plat::Frame** newFrame) override;
    plat::Result CreateMeshContainer(const char* name, std::shared_ptr<plat::Mesh> mesh,
                                     const std::vector<plat::ExtendedMaterial>& materials,
                                     std::shared_ptr<plat::SkinInfo> skinInfo,
                                     plat::MeshContainer** newContainer) override;
    plat::Result DestroyFrame(plat::Frame* frame) override;
    plat::Result DestroyMeshContainer(plat::MeshContainer* container) override;
};
