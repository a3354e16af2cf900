// Skinned-part tests: meshes and skins built in code the way the ".x" reader
// hands them over, and a fixture that stands in for the manager's running load
// (its current model and instance) while containers are made.
#pragma once
#include "base/TextUtils.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshPrepare.h"
#include "tests/platform/math/Near.h"
#include "tests/platform/mesh/MeshTestSupport.h"
#include "tests/skin/SkinTestSupport.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skintest {

// A mesh as loaded: positions with a normal and texture coordinates.
inline std::shared_ptr<plat::Mesh> LoadedMesh(const std::vector<Vec3>& points, const std::vector<uint32_t>& indices,
                                              const std::vector<std::array<float, 2>>& uvs = {}) {
    plat::VertexDecl decl;
    decl.Append(plat::DeclType::Float3, plat::DeclUsage::Position);
    decl.Append(plat::DeclType::Float3, plat::DeclUsage::Normal);
    decl.Append(plat::DeclType::Float2, plat::DeclUsage::TexCoord);
    std::shared_ptr<plat::Mesh> mesh =
        plat::Mesh::Create(uint32_t(indices.size() / 3), uint32_t(points.size()), plat::kMeshManaged, decl);
    for (uint32_t v = 0; v < points.size(); ++v) {
        mesh->SetVec3(v, plat::DeclUsage::Position, points[v]);
        mesh->SetVec3(v, plat::DeclUsage::Normal, {0, 0, -1});
        if (v < uvs.size()) mesh->SetFloats(v, plat::DeclUsage::TexCoord, 0, uvs[v].data(), 2);
    }
    std::copy(indices.begin(), indices.end(), mesh->Indices());
    return mesh;
}

// A bone weighting of vertices: per vertex, (bone, weight) pairs.
using Influences = std::vector<std::vector<std::pair<uint32_t, float>>>;

inline std::shared_ptr<plat::SkinInfo> Skin(uint32_t bones, uint32_t vertices, const Influences& influences,
                                            const std::vector<Mat4>& offsets = {}) {
    auto skin = std::make_shared<plat::SkinInfo>();
    skin->m_Bones.resize(bones);
    for (uint32_t b = 0; b < bones; ++b) {
        skin->m_Bones[b].name = "bone" + std::to_string(b);
        if (b < offsets.size()) skin->m_Bones[b].offset = offsets[b];
    }
    uint32_t most = 0;
    for (uint32_t v = 0; v < influences.size(); ++v) {
        for (auto [bone, weight] : influences[v]) {
            skin->m_Bones[bone].vertices.push_back(v);
            skin->m_Bones[bone].weights.push_back(weight);
        }
        most = std::max(most, uint32_t(influences[v].size()));
    }
    skin->m_NumVertices = vertices;
    skin->m_MaxVertexInfluences = most;
    return skin;
}

// A quad in the xy plane, u along x and v along y, two triangles.
inline std::shared_ptr<plat::Mesh> TexturedQuad() {
    return LoadedMesh({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 1, 2, 0, 2, 3},
                      {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
}

inline plat::ExtendedMaterial TextureMaterial(std::string texture) {
    plat::ExtendedMaterial m;
    m.MatD3D.Diffuse = {1, 1, 1, 1};
    m.TextureFilename = std::move(texture);
    return m;
}

// A model being loaded for an instance, as the manager has it while the
// model's file is read; containers made here are destroyed with the fixture.
class SkinParts : public ::testing::Test {
public:
    SkinParts() {
        CopyText(base.m_szFile, sizeof base.m_szFile, "soldier.x");
        SkinMeshMgr.m_pCurrentBase = &base;
        SkinMeshMgr.m_pCurrentInstance = &instance;
    }
    ~SkinParts() {
        for (plat::MeshContainer* c : made) alloc.DestroyMeshContainer(c);
        SkinMeshMgr.m_pCurrentBase = nullptr;
        SkinMeshMgr.m_pCurrentInstance = nullptr;
    }

    // The container the allocator makes of the part; null when it fails (the
    // result is kept).
    ESkinMeshContainer* Make(const char* name, std::shared_ptr<plat::Mesh> mesh,
                             const std::vector<plat::ExtendedMaterial>& materials,
                             std::shared_ptr<plat::SkinInfo> skin = nullptr) {
        plat::MeshContainer* container = nullptr;
        result = alloc.CreateMeshContainer(name, std::move(mesh), materials, std::move(skin), &container);
        if (container) made.push_back(container);
        return static_cast<ESkinMeshContainer*>(container);
    }

    std::string ConsoleText() const { return tree.ConsoleText(); }
    bool ConsoleSaid(std::string_view text) const { return tree.ConsoleSaid(text); }

    SkinTree tree;
    ESkinMeshBase base;
    ESkinMesh instance;
    ESkinMeshAllocateHierarchy alloc;
    plat::Result result = plat::Result::Ok;
    std::vector<plat::MeshContainer*> made;
};

inline SkinnedVertex ReadSkinnedVertex(const plat::Mesh& mesh, uint32_t v) {
    SkinnedVertex out;
    std::memcpy(&out, mesh.Vertex(v), sizeof out);
    return out;
}

inline SkinnedShadowVertex ReadShadowVertex(const plat::Mesh& mesh, uint32_t v) {
    SkinnedShadowVertex out;
    std::memcpy(&out, mesh.Vertex(v), sizeof out);
    return out;
}

} // namespace skintest
