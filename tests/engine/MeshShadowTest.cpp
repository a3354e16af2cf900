// Shadow-volume meshes: closed sources, holes, seams and large sources.
#include "tests/engine/MeshEngineSupport.h"

using namespace plat;
using meshtest::MeshTree;

namespace {

std::unique_ptr<Mesh> Positions(const std::vector<Vec3>& points, const std::vector<uint32_t>& indices) {
    VertexDecl d;
    d.Append(DeclType::Float3, DeclUsage::Position);
    auto m = Mesh::Create(uint32_t(indices.size() / 3), uint32_t(points.size()), kMeshSystemMem | kMesh32Bit, d);
    for (uint32_t v = 0; v < points.size(); ++v) m->SetVec3(v, DeclUsage::Position, points[v]);
    std::copy(indices.begin(), indices.end(), m->Indices());
    return m;
}

bool Degenerate(const Mesh& m, uint32_t f) {
    const uint32_t* c = m.Indices() + f * 3;
    return LengthSq(Cross(m.Position(c[1]) - m.Position(c[0]), m.Position(c[2]) - m.Position(c[0]))) == 0;
}

TEST(MeshShadow, AClosedBoxSharesEveryEdgeBetweenTwoFaces) {
    MeshTree tree;
    tree.CopyFixture("cube.x", "models/cube.x");
    int index = MeshMgr.AddMesh("models\\cube.x");
    strmesh* record = MeshMgr.GetMesh(index);
    ASSERT_TRUE(record);
    MeshMgr.CreateShadowData(record);
    ASSERT_TRUE(record->m_pShadowMesh);
    const Mesh& s = *record->m_pShadowMesh;
    // 12 faces with their own corners, one quad for each of the 18 edges, no patches.
    EXPECT_EQ(s.GetNumVertices(), 36u);
    EXPECT_EQ(s.GetNumFaces(), 12u + 2u * 18u);
    EXPECT_EQ(s.GetDeclaration(), EMeshMgr::ShadowVertexDecl());
    EXPECT_FALSE(s.Is32Bit());
    // Each face comes with its own three vertices, followed by the quads of
    // the edges it closes; only the faces have area.
    uint32_t next = 0;
    for (uint32_t f = 0; f < s.GetNumFaces(); ++f) {
        if (Degenerate(s, f)) continue;
        const uint32_t* c = s.Indices() + f * 3;
        EXPECT_EQ((std::vector<uint32_t>{c[0], c[1], c[2]}), (std::vector<uint32_t>{next, next + 1, next + 2}));
        Vec3 n = s.GetVec3(c[0], DeclUsage::Normal);
        EXPECT_EQ(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f);   // a side's normal
        next += 3;
    }
    EXPECT_EQ(next, 36u);
    meshtest::ExpectClosedVolume(s);
    // Made once: a second request keeps the mesh it has.
    const Mesh* first = record->m_pShadowMesh.get();
    MeshMgr.CreateShadowData(record);
    EXPECT_EQ(record->m_pShadowMesh.get(), first);
    MeshMgr.CreateShadowData(nullptr);
}

TEST(MeshShadow, ASingleTriangleIsClosedByAReversedPatchFace) {
    auto tri = Positions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2});
    std::unique_ptr<Mesh> s;
    ASSERT_EQ(EMeshMgr::GenerateShadowMesh(*tri, s), ShadowResult::Ok);
    // Room for (1 + 3 open edges) x 3 vertices; the triangle and its patch use 6.
    EXPECT_EQ(s->GetNumVertices(), 12u);
    uint32_t used = 0;
    for (uint32_t i = 0; i < s->GetNumFaces() * 3; ++i) used = std::max(used, s->Indices()[i] + 1);
    EXPECT_EQ(used, 6u);
    EXPECT_EQ(s->GetNumFaces(), 1u + 5u + 2u);
    const uint32_t* patch = s->Indices() + 3;
    EXPECT_EQ(s->Position(patch[0]), tri->Position(2));
    EXPECT_EQ(s->Position(patch[1]), tri->Position(1));
    EXPECT_EQ(s->Position(patch[2]), tri->Position(0));
    EXPECT_TRUE(Near(Normalize(s->GetVec3(patch[0], DeclUsage::Normal)), -s->GetVec3(0, DeclUsage::Normal)));
    meshtest::ExpectClosedVolume(*s);
}

TEST(MeshShadow, TwoTrianglesOnOneEdgeGetOneQuadAndSeamsStillJoin) {
    // Two triangles sharing the edge (1,0,0)-(0,1,0), once through shared
    // indices and once through copies at the same positions (a texture seam).
    std::vector<Vec3> shared = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    std::vector<Vec3> seam = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    auto a = Positions(shared, {0, 1, 2, 2, 1, 3});
    auto b = Positions(seam, {0, 1, 2, 5, 4, 3});
    for (const Mesh* m : {a.get(), b.get()}) {
        std::unique_ptr<Mesh> s;
        ASSERT_EQ(EMeshMgr::GenerateShadowMesh(*m, s), ShadowResult::Ok);
        // The shared edge's quad comes right after the two faces.
        const uint32_t* q = s->Indices() + 6;
        EXPECT_EQ((std::vector<uint32_t>(q, q + 6)), (std::vector<uint32_t>{2, 1, 3, 4, 3, 1}));
        meshtest::ExpectClosedVolume(*s);
    }
}

TEST(MeshShadow, LargeSourcesGetThirtyTwoBitIndices) {
    const uint32_t n = 106;   // 105 x 105 quads: 22050 faces
    std::vector<Vec3> points;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) points.push_back({float(x), 0, float(y)});
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y + 1 < n; ++y)
        for (uint32_t x = 0; x + 1 < n; ++x) {
            uint32_t q = y * n + x;
            indices.insert(indices.end(), {q, q + n, q + n + 1, q, q + n + 1, q + 1});
        }
    auto grid = Positions(points, indices);
    std::unique_ptr<Mesh> s;
    ASSERT_EQ(EMeshMgr::GenerateShadowMesh(*grid, s), ShadowResult::Ok);
    EXPECT_TRUE(s->Is32Bit());
    EXPECT_GT(s->GetNumVertices(), 65535u);
    meshtest::ExpectClosedVolume(*s);

    auto small = Positions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2});
    ASSERT_EQ(EMeshMgr::GenerateShadowMesh(*small, s), ShadowResult::Ok);
    EXPECT_FALSE(s->Is32Bit());
}

TEST(MeshShadow, FindShadowEdgeFindsTheFirstEmptyOrReversedEntry) {
    ShadowEdge table[4];
    table[0].oldEdge[0] = 1;
    table[0].oldEdge[1] = 2;
    table[1].oldEdge[0] = 2;
    table[1].oldEdge[1] = 3;
    EXPECT_EQ(FindShadowEdge(2, 1, table, 4), 0);
    EXPECT_EQ(FindShadowEdge(3, 2, table, 4), 1);
    EXPECT_EQ(FindShadowEdge(1, 2, table, 4), 2);   // same direction: not a match, the first empty
    EXPECT_EQ(FindShadowEdge(1, 2, table, 2), -1);
}

} // namespace
