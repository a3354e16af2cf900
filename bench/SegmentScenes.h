// Scenes the benchmarks share: the game's own 15-bit sequence for stable
// spreads, a field of 1024 turned and scaled boxes whose faces are cut into
// quads (192 triangles each) for the segment queries, and a plain floor.
#pragma once
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "platform/mesh/Mesh.h"
#include "tests/collision/ModelMeshes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace benchscene {

constexpr int kGrid = 32;            // 32 x 32 boxes
constexpr float kSpacing = 200;
constexpr int kFaceCuts = 4;         // each box face cut into 4 x 4 quads: 192 triangles

struct Sequence {
    uint32_t seed = 12345;
    float Next(float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + float((seed >> 16) & 0x7FFF) / 32767.0f * (hi - lo);
    }
};

// A mesh of these vertices and faces in one subset, in the engine's vertex layout.
inline std::unique_ptr<plat::Mesh> MeshOf(const std::vector<Vec3>& v, const std::vector<uint32_t>& idx) {
    const uint32_t faces = uint32_t(idx.size() / 3);
    auto m = plat::Mesh::Create(faces, uint32_t(v.size()), plat::kMeshSystemMem, EMeshMgr::MeshVertexDecl());
    for (uint32_t i = 0; i < v.size(); ++i) m->SetVec3(i, plat::DeclUsage::Position, v[i]);
    for (uint32_t i = 0; i < idx.size(); ++i) m->Indices()[i] = idx[i];
    m->SetAttributeTable({{0, 0, faces, 0, uint32_t(v.size())}});
    return m;
}

// A box of 40 units whose faces are cut into quads, in one subset.
inline std::unique_ptr<plat::Mesh> BoxGeometry() {
    std::vector<Vec3> v;
    std::vector<uint32_t> idx;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float side : {-20.0f, 20.0f}) {
            const Vec3 n = axes[a] * side, u = axes[(a + 1) % 3] * 40, w = axes[(a + 2) % 3] * 40;
            const uint32_t first = uint32_t(v.size());
            for (int i = 0; i <= kFaceCuts; ++i)
                for (int j = 0; j <= kFaceCuts; ++j)
                    v.push_back(n + u * (float(i) / kFaceCuts - 0.5f) + w * (float(j) / kFaceCuts - 0.5f));
            for (int i = 0; i < kFaceCuts; ++i)
                for (int j = 0; j < kFaceCuts; ++j) {
                    const uint32_t k = first + uint32_t(i * (kFaceCuts + 1) + j);
                    for (uint32_t c : {k, k + 1, k + kFaceCuts + 1, k + 1, k + kFaceCuts + 2, k + kFaceCuts + 1})
                        idx.push_back(c);
                }
        }
    return MeshOf(v, idx);
}

// Hands a mesh to the mesh manager under a name, as if its file had been loaded.
inline void Install(const char* name, std::unique_ptr<plat::Mesh> mesh) {
    const std::vector<plat::AttributeRange> subsets = mesh->GetAttributeTable();
    coltest::InstallModelMesh(name, std::move(mesh), subsets);
}

// A square floor at height 0 facing up, `half` units from its middle to each
// edge, wound as the engine culls (clockwise from above), placed as a mesh
// object with the default flags.
inline HOBJECT AddFloor(float half) {
    Install("floor",
            MeshOf({{-half, 0, -half}, {half, 0, -half}, {-half, 0, half}, {half, 0, half}}, {0, 2, 3, 0, 3, 1}));
    ObjectDesc floor;
    floor.type = OT_MESH;
    std::snprintf(floor.fileName, sizeof floor.fileName, "floor");
    floor.flags = OF_DEFAULT;
    return Engine.AddObject(&floor);
}

// The field of boxes, 200 units apart on a 32 x 32 grid, each turned, tilted and
// scaled by the sequence.
inline std::vector<HOBJECT> PlaceBoxes(Sequence& s) {
    Install("box", BoxGeometry());
    std::vector<HOBJECT> boxes;
    for (int x = 0; x < kGrid; ++x)
        for (int z = 0; z < kGrid; ++z) {
            ObjectDesc d;
            d.type = OT_MESH;
            std::snprintf(d.fileName, sizeof d.fileName, "box");
            d.flags = OF_COLLIDE | OF_PLAYER_TRIANGLES;
            d.position = {float(x) * kSpacing, s.Next(0, 60), float(z) * kSpacing};
            d.rotation = ERotation(s.Next(0, kTwoPi), s.Next(-0.5f, 0.5f), 0);
            const float size = s.Next(0.5f, 2.0f);
            d.scale = {size, s.Next(0.5f, 2.0f), size};
            boxes.push_back(Engine.AddObject(&d));
        }
    return boxes;
}

}  // namespace benchscene
