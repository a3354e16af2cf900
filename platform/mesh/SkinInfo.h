// The skin of a mesh (which bones move which vertices, how strongly) and its
// conversion into a mesh the vertex shader skins with small palettes of bone
// matrices.
#pragma once

#include "platform/math/Math.h"
#include "platform/mesh/Mesh.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

using gfx::Result;
using gfx::Succeeded;

// A palette slot that holds no bone.
inline constexpr uint32_t kNoBone = 0xFFFFFFFFu;
// The most bones one vertex of a converted mesh is moved by.
inline constexpr uint32_t kMaxBlendInfluences = 4;
// Palette slots are stored in a byte per influence.
inline constexpr uint32_t kMaxPaletteSize = 256;

// The faces of one material that are drawn with one palette: every bone any of
// their vertices needs has a slot in it.
struct BoneCombination {
    uint32_t AttribId = 0;        // the material of the faces
    uint32_t FaceStart = 0;
    uint32_t FaceCount = 0;
    uint32_t VertexStart = 0;
    uint32_t VertexCount = 0;
    std::vector<uint32_t> BoneId; // palette slot -> bone; kNoBone for the slots left over at the end
};

// How the bones of a skinned mesh move its vertices. Vertex indices refer to the
// mesh as loaded (after the loader split vertices for differing normals).
class SkinInfo {
public:
    struct Bone {
        std::string name;           // the frame that moves the bone
        Mat4 offset;                // mesh space to bone space
        std::vector<uint32_t> vertices;
        std::vector<float> weights;
    };
    uint32_t GetNumBones() const { return uint32_t(m_Bones.size()); }
    const char* GetBoneName(uint32_t bone) const { return bone < m_Bones.size() ? m_Bones[bone].name.c_str() : nullptr; }
    const Mat4* GetBoneOffsetMatrix(uint32_t bone) const { return bone < m_Bones.size() ? &m_Bones[bone].offset : nullptr; }
    const Bone* GetBone(uint32_t bone) const { return bone < m_Bones.size() ? &m_Bones[bone] : nullptr; }
    uint32_t GetNumVertices() const { return m_NumVertices; }
    // The largest number of bones acting on one vertex (counted from the weights;
    // at least what the file's XSkinMeshHeader says).
    uint32_t GetMaxVertexInfluences() const { return m_MaxVertexInfluences; }
    uint32_t GetMaxFaceInfluences() const { return m_MaxFaceInfluences; }

    // Makes `out`, the mesh drawn with bone palettes of paletteSize matrices:
    // - every vertex keeps the (at most) four bones that weigh most on it,
    //   heaviest first (the lower bone first between equals), their weights
    //   scaled to sum to 1; weights of 0 or less do not count, and a bone named
    //   twice for one vertex counts once with the sum of its weights;
    // - faces are gathered into groups (the combinations), each of one material,
    //   whose vertices need at most paletteSize bones together; each face's
    //   attribute becomes its group's index, and the attribute table lists the
    //   groups in order (faces and vertices of a group are contiguous);
    // - a vertex used by several groups is copied into each, since its blend
    //   indices are slots of its group's palette;
    // - the layout is the mesh's own with a float4 BLENDWEIGHT (all four
    //   weights, 0 in unused slots) and a UBYTE4 BLENDINDICES after the
    //   position; vertices no face uses are left out.
    // `options` are the new mesh's creation options (32-bit indices are added
    // when the copies need them); with kOptVertexCache each group's faces are
    // also put in vertex-cache order. *maxVertexInfluences receives the most
    // bones kept on one vertex a face uses (at least 1). faceRemap[i] is the source face of
    // new face i, vertexRemap[i] the source vertex of new vertex i.
    // Fails (InvalidCall) when the mesh is not the one the skin describes, when a
    // bone names a vertex out of range, or when a palette size of 0 or above
    // kMaxPaletteSize, or below the bones of one face, is asked for.
    Result ConvertToIndexedBlendedMesh(const Mesh& mesh, uint32_t options, uint32_t paletteSize,
                                       uint32_t* maxVertexInfluences, std::vector<BoneCombination>& combinations,
                                       std::unique_ptr<Mesh>& out, std::vector<uint32_t>* faceRemap = nullptr,
                                       std::vector<uint32_t>* vertexRemap = nullptr) const;

    std::vector<Bone> m_Bones;
    uint32_t m_NumVertices = 0;
    uint32_t m_MaxVertexInfluences = 0;
    uint32_t m_MaxFaceInfluences = 0;
};

} // namespace plat
