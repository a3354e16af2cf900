// The shadow volumes of skinned parts: counts for closed and open sources,
// seams, over-used edges and large sources; corners carried by every vertex;
// palette slots turned into bones.
#include "tests/skin/SkinPartsSupport.h"

using namespace plat;
using namespace skintest;

namespace {

// A shadow source in the skinned layout; vertex v has weights that tell it
// apart in every slot and bones v, v + 1, v + 2, v + 3 (low bytes).
std::unique_ptr<Mesh> ShadowSource(const std::vector<Vec3>& points, const std::vector<uint32_t>& indices) {
    auto mesh = Mesh::Create(uint32_t(indices.size() / 3), uint32_t(points.size()),
                             kMeshManaged | (points.size() > 65535 ? kMesh32Bit : 0), SkinnedVertexDecl());
    for (uint32_t v = 0; v < points.size(); ++v) {
        SkinnedVertex s{};
        s.position = points[v];
        const float w = float(v % 100) / 1000.0f;
        s.weights[0] = 0.5f + w;
        s.weights[1] = 0.25f;
        s.weights[2] = 0.125f - w;
        s.weights[3] = 0.125f;
        for (int i = 0; i < 4; ++i) s.indices[i] = uint8_t(v + uint32_t(i));
        std::memcpy(mesh->Vertex(v), &s, sizeof s);
    }
    std::copy(indices.begin(), indices.end(), mesh->Indices());
    return mesh;
}

std::unique_ptr<Mesh> Shadow(const Mesh& source) {
    std::unique_ptr<Mesh> out;
    EXPECT_EQ(GenerateShadowMesh(source, out), Result::Ok);
    return out;
}

// The highest vertex the faces use, plus one.
uint32_t UsedVertices(const Mesh& m) {
    uint32_t used = 0;
    for (uint32_t i = 0; i < m.GetNumFaces() * 3; ++i) used = std::max(used, m.Indices()[i] + 1);
    return used;
}

const std::vector<Vec3> kCorners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// The twelve triangles of the unit box, wound outwards, by corner.
const uint32_t kBoxFaces[12][3] = {{0, 3, 2}, {0, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                   {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};

TEST(SkinShadowMesh, AClosedBoxGetsAQuadOnEveryEdgeAndNoPatches) {
    SkinTree tree;
    std::vector<uint32_t> indices;
    for (const auto& f : kBoxFaces) indices.insert(indices.end(), f, f + 3);
    auto source = ShadowSource(kCorners, indices);
    auto s = Shadow(*source);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetDeclaration(), SkinnedShadowVertexDecl());
    EXPECT_EQ(s->GetNumBytesPerVertex(), 96u);
    EXPECT_EQ(s->GetNumVertices(), 36u);
    EXPECT_EQ(s->GetNumFaces(), 12u + 2u * 18u);
    EXPECT_FALSE(s->Is32Bit());
    meshtest::ExpectClosedVolume(*s);

    // Face f's own vertices 3f..3f+2 are copies of its corners, each carrying
    // the next two in winding order, with three of their weights.
    for (uint32_t f = 0; f < 12; ++f)
        for (uint32_t k = 0; k < 3; ++k) {
            SkinnedShadowVertex v = ReadShadowVertex(*s, f * 3 + k);
            for (uint32_t n = 0; n < 3; ++n) {
                const uint32_t corner = kBoxFaces[f][(k + n) % 3];
                SkinnedVertex from = ReadSkinnedVertex(*source, corner);
                EXPECT_EQ(v.corner[n].position, from.position) << f << " " << k << " " << n;
                EXPECT_EQ(0, std::memcmp(v.corner[n].indices, from.indices, 4));
                EXPECT_EQ(0, std::memcmp(v.corner[n].weights, from.weights, 3 * sizeof(float)));
                EXPECT_EQ(v.corner[n].weights[3], n == 0 ? from.weights[3] : 0.0f);
            }
        }
}

TEST(SkinShadowMesh, VerticesSplitAtSeamsStillShareTheirEdges) {
    SkinTree tree;
    // The same box with four vertices of its own on each side, as texture
    // seams and hard normals leave it.
    std::vector<Vec3> points;
    std::vector<uint32_t> indices;
    for (uint32_t side = 0; side < 6; ++side) {
        const uint32_t* a = kBoxFaces[side * 2];
        const uint32_t* b = kBoxFaces[side * 2 + 1];
        const uint32_t quad[4] = {a[0], a[1], a[2], b[2]};
        const uint32_t first = uint32_t(points.size());
        for (uint32_t q : quad) points.push_back(kCorners[q]);
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    ASSERT_EQ(points.size(), 24u);
    auto s = Shadow(*ShadowSource(points, indices));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetNumVertices(), 36u);
    EXPECT_EQ(s->GetNumFaces(), 12u + 2u * 18u);
    meshtest::ExpectClosedVolume(*s);
}

TEST(SkinShadowMesh, ASingleTriangleIsClosedByPatches) {
    SkinTree tree;
    auto source = ShadowSource({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2});
    auto s = Shadow(*source);
    ASSERT_TRUE(s);
    // Room for (1 + 3 open edges) x 3 vertices; the face and one patch use 6:
    // the face, the patch with its four joining triangles, the last quad.
    EXPECT_EQ(s->GetNumVertices(), 12u);
    EXPECT_EQ(UsedVertices(*s), 6u);
    EXPECT_EQ(s->GetNumFaces(), 1u + 5u + 2u);
    meshtest::ExpectClosedVolume(*s);
    // The patch runs the triangle backwards and its corners carry each other.
    for (uint32_t k = 0; k < 3; ++k) {
        SkinnedShadowVertex v = ReadShadowVertex(*s, 3 + k);
        EXPECT_EQ(v.corner[0].position, source->Position(2 - k));
        EXPECT_EQ(v.corner[1].position, source->Position((4 - k) % 3));
        EXPECT_EQ(v.corner[0].indices[0], uint8_t(2 - k));
    }
}

TEST(SkinShadowMesh, AnEdgeOfThreeFacesIsOpenedAgainByTheThird) {
    SkinTree tree;
    // Faces 0 and 1 share the edge 0-1 as a closed surface would; face 2 uses
    // it once more, finds it taken and opens it again.
    auto source = ShadowSource({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 1, 2, 1, 0, 3, 0, 1, 4});
    auto s = Shadow(*source);
    ASSERT_TRUE(s);
    // Open after the faces: the three outer edges of faces 0 and 1 (after
    // their shared one closed) and all three of face 2's.
    EXPECT_EQ(s->GetNumVertices(), (3u + 7u) * 3u);
    // The shared edge's quad follows the second face.
    const uint32_t* quad = s->Indices() + 6;
    EXPECT_EQ((std::vector<uint32_t>(quad, quad + 6)), (std::vector<uint32_t>{1, 0, 3, 4, 3, 0}));
}

TEST(SkinShadowMesh, MoreThan21845FacesNeedThirtyTwoBitIndices) {
    SkinTree tree;
    // A closed torus of 105 x 105 quads: 22050 faces, 66150 vertices.
    const uint32_t n = 105;
    std::vector<Vec3> points;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) {
            float a = kTwoPi * float(i) / float(n), b = kTwoPi * float(j) / float(n);
            points.push_back({(3 + std::cos(b)) * std::cos(a), (3 + std::cos(b)) * std::sin(a), std::sin(b)});
        }
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) {
            uint32_t p = i * n + j, q = ((i + 1) % n) * n + j, r = ((i + 1) % n) * n + (j + 1) % n,
                     t = i * n + (j + 1) % n;
            indices.insert(indices.end(), {p, q, r, p, r, t});
        }
    auto s = Shadow(*ShadowSource(points, indices));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Is32Bit());
    EXPECT_EQ(s->GetNumVertices(), 66150u);
    EXPECT_EQ(s->GetNumFaces(), 22050u + 2u * 33075u);
    EXPECT_TRUE(tree.ConsoleSaid("Need 32 bit!\n"));

    auto small = Shadow(*ShadowSource({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2}));
    ASSERT_TRUE(small);
    EXPECT_FALSE(small->Is32Bit());
}

TEST(SkinShadowMesh, PaletteSlotsBecomeBonesOfTheirGroup) {
    SkinTree tree;
    // Group 0 holds vertices 0-1 with bones 5, 9, 300 and an empty slot;
    // group 1 holds vertex 2 with bones 7, 3. Vertex 3 belongs to no group.
    ESkinMeshContainer container;
    container.NumBones = 400;
    container.BoneCombinations = {{0, 0, 1, 0, 2, {5, 9, 300, kNoBone}}, {0, 1, 1, 2, 1, {7, 3, kNoBone, kNoBone}}};
    auto mesh = Mesh::Create(1, 4, kMeshManaged, SkinnedVertexDecl());
    const uint8_t slots[4][4] = {{0, 1, 2, 3}, {1, 1, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}};
    for (uint32_t v = 0; v < 4; ++v) std::memcpy(mesh->Vertex(v) + offsetof(SkinnedVertex, indices), slots[v], 4);

    RemapShadowIndices(mesh.get(), &container);
    const uint8_t bones[4][4] = {
        {5, 9, 300 & 0xFF, 3},   // the empty slot is left as it was
        {9, 9, 5, 5},
        {7, 3, 7, 3},
        {1, 0, 1, 0},            // no group: untouched
    };
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(0, std::memcmp(ReadSkinnedVertex(*mesh, v).indices, bones[v], 4)) << v;
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in RemapShadowIndices(): iMatrixIndex == UINT_MAX\n"));
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in RemapShadowIndices(): matrix index not found!\n"));

    // Bone 300 is beyond a part of 256 bones: said, and still narrowed.
    container.NumBones = 256;
    auto beyond = Mesh::Create(1, 2, kMeshManaged, SkinnedVertexDecl());
    const uint8_t third[4] = {2, 2, 2, 2};
    for (uint32_t v = 0; v < 2; ++v) std::memcpy(beyond->Vertex(v) + offsetof(SkinnedVertex, indices), third, 4);
    const size_t before = tree.ConsoleText().size();
    RemapShadowIndices(beyond.get(), &container);
    const std::string said = tree.ConsoleText().substr(before);
    EXPECT_NE(said.find("ERROR in RemapShadowIndices(): iMatrixIndex>=GetNumBones()\n"), std::string::npos);
    EXPECT_EQ(said.find("UINT_MAX"), std::string::npos);
    EXPECT_EQ(ReadSkinnedVertex(*beyond, 1).indices[3], 300 & 0xFF);
}

TEST(SkinShadowMesh, VertexDumpsListPositionsBonesAndWeights) {
    SkinTree tree;
    auto source = ShadowSource({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2});
    DumpSkinnedVertices(*source);
    EXPECT_TRUE(tree.ConsoleSaid(" \nvertex nr 1\npos=(0.000000,1.000000,0.000000)\n0, bone=1 , weight=0.501000\n"
                            "1, bone=2 , weight=0.250000\n2, bone=3 , weight=0.124000\n3, bone=4 , weight=0.125000\n"))
        << tree.ConsoleText();
    auto s = Shadow(*source);
    ASSERT_TRUE(s);
    DumpShadowVertices(*s);
    EXPECT_TRUE(tree.ConsoleSaid("vertex nr 2\npos=(1.000000,0.000000,0.000000)\npos1=(0.000000,0.000000,0.000000)\n"
                            "pos2=(0.000000,1.000000,0.000000)\n0, bone=2 , weight=0.502000\n"))
        << tree.ConsoleText();
    EXPECT_TRUE(tree.ConsoleSaid("vertex nr 2\n"));
    EXPECT_TRUE(tree.ConsoleSaid("7, bone=3 , weight=0.000000\n8, bone=1 , weight=0.501000\n"));
}

} // namespace
