// Small helpers for the mesh tests: fixture loading and mesh comparisons.
#pragma once

#include "platform/mesh/XFile.h"
#include "tests/platform/math/Near.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace meshtest {

inline std::vector<uint8_t> FixtureBytes(const char* name) {
    std::ifstream in(test::FixturePath(std::string("mesh/") + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Loaded {
    std::unique_ptr<plat::Mesh> mesh;
    std::vector<plat::ExtendedMaterial> materials;
    bool hadNormals = false;
    std::string error;
};

inline Loaded LoadBytes(const std::vector<uint8_t>& bytes, uint32_t options = plat::kMeshSystemMem) {
    Loaded l;
    plat::LoadMeshFromXInMemory(bytes.data(), bytes.size(), options, l.mesh, l.materials, &l.hadNormals, &l.error);
    return l;
}

inline Loaded LoadFixture(const char* name, uint32_t options = plat::kMeshSystemMem) {
    return LoadBytes(FixtureBytes(name), options);
}

inline Loaded LoadText(std::string_view text, uint32_t options = plat::kMeshSystemMem) {
    return LoadBytes(std::vector<uint8_t>(text.begin(), text.end()), options);
}

// Every buffer equal, byte for byte.
inline void ExpectSameBuffers(const plat::Mesh& a, const plat::Mesh& b) {
    ASSERT_EQ(a.GetDeclaration(), b.GetDeclaration());
    ASSERT_EQ(a.GetNumVertices(), b.GetNumVertices());
    ASSERT_EQ(a.GetNumFaces(), b.GetNumFaces());
    EXPECT_EQ(0, std::memcmp(a.Vertices(), b.Vertices(), size_t(a.GetNumVertices()) * a.GetNumBytesPerVertex()));
    EXPECT_TRUE(std::equal(a.Indices(), a.Indices() + a.GetNumFaces() * 3, b.Indices()));
    EXPECT_TRUE(std::equal(a.Attributes(), a.Attributes() + a.GetNumFaces(), b.Attributes()));
    EXPECT_EQ(a.GetAttributeTable(), b.GetAttributeTable());
}

// The faces as position triples, each started at its smallest corner (winding
// kept) and sorted: equal for two meshes that draw the same triangles.
inline std::vector<std::array<float, 10>> FaceSet(const plat::Mesh& m) {
    std::vector<std::array<float, 10>> out;
    for (uint32_t f = 0; f < m.GetNumFaces(); ++f) {
        Vec3 p[3];
        for (int c = 0; c < 3; ++c) p[c] = m.Position(m.Indices()[f * 3 + c]);
        int lo = 0;
        for (int c = 1; c < 3; ++c)
            if (std::tie(p[c].x, p[c].y, p[c].z) < std::tie(p[lo].x, p[lo].y, p[lo].z)) lo = c;
        std::array<float, 10> key{};
        for (int c = 0; c < 3; ++c) {
            const Vec3& q = p[(lo + c) % 3];
            key[c * 3] = q.x;
            key[c * 3 + 1] = q.y;
            key[c * 3 + 2] = q.z;
        }
        key[9] = float(m.Attributes()[f]);
        out.push_back(key);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A shadow volume is watertight: between any two points, its edges run as often
// one way as the other (edges inside one point, those of the degenerate quads,
// aside).
inline void ExpectClosedVolume(const plat::Mesh& m) {
    using Key = std::tuple<float, float, float, float, float, float>;
    std::map<Key, int> edges;
    for (uint32_t f = 0; f < m.GetNumFaces(); ++f)
        for (int k = 0; k < 3; ++k) {
            Vec3 a = m.Position(m.Indices()[f * 3 + k]), b = m.Position(m.Indices()[f * 3 + (k + 1) % 3]);
            if (a == b) continue;
            edges[{a.x, a.y, a.z, b.x, b.y, b.z}]++;
        }
    int checked = 0;
    for (auto& [e, n] : edges) {
        auto [ax, ay, az, bx, by, bz] = e;
        auto back = edges.find({bx, by, bz, ax, ay, az});
        ASSERT_TRUE(back != edges.end()) << ax << " " << ay << " " << az << " -> " << bx << " " << by << " " << bz;
        EXPECT_EQ(back->second, n);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace meshtest
