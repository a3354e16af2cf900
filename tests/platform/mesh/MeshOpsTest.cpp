// Mesh operations: clean, weld, validity, adjacency and point representatives,
// attribute sort and vertex-cache order, normals, tangent frames, the GPU seam.
#include "platform/mesh/MeshSteps.h"
#include "tests/platform/mesh/MeshTestSupport.h"
#include "tests/support/MeshShapes.h"

#include <cmath>
#include <limits>

using namespace plat;
using meshtest::FaceSet;
using meshtest::LoadFixture;

namespace {

VertexDecl PositionOnly() {
    VertexDecl d;
    d.Append(DeclType::Float3, DeclUsage::Position);
    return d;
}

std::unique_ptr<Mesh> MakeMesh(const std::vector<Vec3>& points, const std::vector<uint32_t>& indices,
                               std::vector<uint32_t> attributes = {}) {
    if (attributes.empty()) attributes.assign(indices.size() / 3, 0);
    auto m = Mesh::Create(uint32_t(attributes.size()), uint32_t(points.size()), kMeshSystemMem, PositionOnly());
    for (uint32_t v = 0; v < points.size(); ++v) m->SetVec3(v, DeclUsage::Position, points[v]);
    std::copy(indices.begin(), indices.end(), m->Indices());
    std::copy(attributes.begin(), attributes.end(), m->Attributes());
    return m;
}

std::unique_ptr<Mesh> CleanAndWeld(const Mesh& in) {
    std::vector<uint32_t> adjacency;
    in.GenerateAdjacency(0.0f, adjacency);
    std::unique_ptr<Mesh> out;
    std::string errors;
    EXPECT_TRUE(CleanMesh(kCleanBackFacing | kCleanBowties, in, adjacency.data(), out, nullptr, &errors)) << errors;
    if (!out) return nullptr;
    EXPECT_TRUE(WeldVertices(*out, kWeldPartialMatches, nullptr));
    return out;
}

TEST(MeshOps, CubeAfterCleanAndWeld) {
    // Sides with their own normals: nothing to weld, nothing to clean.
    auto cube = LoadFixture("cube.x");
    ASSERT_TRUE(cube.mesh) << cube.error;
    auto welded = CleanAndWeld(*cube.mesh);
    ASSERT_TRUE(welded);
    EXPECT_EQ(welded->GetNumVertices(), 24u);
    EXPECT_EQ(welded->GetNumFaces(), 12u);
    EXPECT_EQ(FaceSet(*welded), FaceSet(*cube.mesh));

    // Every side's corners written out again and no normals: the 24 vertices are
    // 8 points, and welding finds them.
    auto split = LoadFixture("cube_split.x");
    ASSERT_TRUE(split.mesh) << split.error;
    EXPECT_EQ(split.mesh->GetNumVertices(), 24u);
    welded = CleanAndWeld(*split.mesh);
    ASSERT_TRUE(welded);
    EXPECT_EQ(welded->GetNumVertices(), 8u);
    EXPECT_EQ(welded->GetNumFaces(), 12u);
    EXPECT_EQ(FaceSet(*welded), FaceSet(*split.mesh));
    std::vector<uint32_t> adjacency;
    welded->GenerateAdjacency(0.0f, adjacency);
    std::string errors;
    EXPECT_TRUE(ValidMesh(*welded, adjacency.data(), &errors)) << errors;
    for (uint32_t a : adjacency) EXPECT_NE(a, kNoNeighbour);   // closed
}

TEST(MeshOps, WeldKeepsVerticesThatDifferAnywhere) {
    VertexDecl d = PositionOnly();
    d.Append(DeclType::Float2, DeclUsage::TexCoord);
    auto m = Mesh::Create(2, 6, kMeshSystemMem, d);
    const Vec3 p[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    const float uv[6][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 0}, {0.5f, 1}, {1, 1}};
    for (uint32_t v = 0; v < 6; ++v) {
        m->SetVec3(v, DeclUsage::Position, p[v]);
        m->SetFloats(v, DeclUsage::TexCoord, 0, uv[v], 2);
    }
    const uint32_t idx[6] = {0, 1, 2, 3, 5, 4};
    std::copy(idx, idx + 6, m->Indices());
    ASSERT_TRUE(WeldVertices(*m, kWeldPartialMatches, nullptr));
    // Vertex 3 equals vertex 0 and goes; vertex 4 shares a position with 1 but
    // not its texture coordinates, and stays.
    EXPECT_EQ(m->GetNumVertices(), 5u);
    EXPECT_EQ(m->Indices()[3], 0u);
    EXPECT_EQ(m->Position(m->Indices()[5]), (Vec3{0, 1, 0}));
    float got[2];
    m->GetFloats(m->Indices()[5], DeclUsage::TexCoord, 0, got, 2);
    EXPECT_EQ(got[0], 0.5f);
}

TEST(MeshOps, CleanSplitsBowtiesAndBackFacingPairs) {
    // Two triangles meeting only in vertex 0: a bowtie.
    auto bowtie = MakeMesh({{0, 0, 0}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}}, {0, 1, 2, 0, 4, 3});
    std::string errors;
    EXPECT_FALSE(ValidMesh(*bowtie, nullptr, &errors));
    EXPECT_NE(errors.find("bowtie"), std::string::npos);
    std::unique_ptr<Mesh> clean;
    std::vector<uint32_t> adjacency;
    ASSERT_TRUE(CleanMesh(kCleanBowties, *bowtie, nullptr, clean, &adjacency, nullptr));
    EXPECT_EQ(clean->GetNumVertices(), 6u);
    EXPECT_NE(clean->Indices()[0], clean->Indices()[3]);
    EXPECT_EQ(clean->Position(clean->Indices()[3]), (Vec3{0, 0, 0}));
    EXPECT_TRUE(ValidMesh(*clean, adjacency.data(), &errors)) << errors;
    // Welding would merge the two copies again; it splits them back instead.
    ASSERT_TRUE(WeldVertices(*clean, kWeldPartialMatches, nullptr));
    EXPECT_EQ(clean->GetNumVertices(), 6u);
    EXPECT_TRUE(ValidMesh(*clean, nullptr, &errors)) << errors;
    ASSERT_TRUE(WeldVertices(*clean, kWeldPartialMatches | kWeldDoNotSplit, nullptr));
    EXPECT_EQ(clean->GetNumVertices(), 5u);

    // The same triangle twice, back to back: the second gets its own corners.
    auto pair = MakeMesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2, 0, 2, 1});
    ASSERT_TRUE(CleanMesh(kCleanBackFacing, *pair, nullptr, clean, nullptr, nullptr));
    EXPECT_EQ(clean->GetNumVertices(), 6u);
    EXPECT_EQ((std::vector<uint32_t>(clean->Indices(), clean->Indices() + 6)), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));

    // A face that uses one vertex twice covers nothing and is dropped.
    auto sliver = MakeMesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2, 0, 0, 1});
    EXPECT_FALSE(ValidMesh(*sliver, nullptr, nullptr));
    ASSERT_TRUE(CleanMesh(kCleanBowties, *sliver, nullptr, clean, nullptr, &errors));
    EXPECT_EQ(clean->GetNumFaces(), 1u);

    auto broken = MakeMesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 7});
    EXPECT_FALSE(CleanMesh(kCleanBowties, *broken, nullptr, clean, nullptr, nullptr));
    EXPECT_FALSE(ValidMesh(*broken, nullptr, nullptr));
}

TEST(MeshOps, CleanAndWeldHandOnTheAdjacencyOfWhatTheyMake) {
    // What the load pipeline relies on when it makes the adjacency only once:
    // what clean and weld hand on is what the result would give when asked.
    // Two flat quads side by side, each with its own copy of the shared edge
    // (the weld joins them), and a third quad that only touches at a corner.
    std::vector<Vec3> strip = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0},
                               {2, 1, 0}, {3, 1, 0}, {3, 2, 0}, {2, 2, 0}};
    std::vector<uint32_t> stripFaces = {0, 3, 2, 0, 2, 1, 4, 7, 6, 4, 6, 5, 8, 11, 10, 8, 10, 9};
    auto cube = LoadFixture("cube.x");
    ASSERT_TRUE(cube.mesh);
    struct Case {
        const char* name;
        std::unique_ptr<Mesh> mesh;
        uint32_t verticesAfterWeld;
    };
    Case cases[] = {
        {"bowtie", MakeMesh({{0, 0, 0}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}}, {0, 1, 2, 0, 4, 3}), 6},
        {"back-to-back pair", MakeMesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2, 0, 2, 1}), 3},
        {"face without area", MakeMesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 1, 0, 1, 2, 1, 3, 2}), 4},
        {"welded strip", MakeMesh(strip, stripFaces), 10},   // the corner touch is split again
        {"cube with seams", std::move(cube.mesh), 24},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> adjacency, handedOn, fresh;
        c.mesh->GenerateAdjacency(0.0f, adjacency);
        std::unique_ptr<Mesh> cleaned;
        ASSERT_TRUE(CleanMesh(kCleanBackFacing | kCleanBowties, *c.mesh, adjacency.data(), cleaned, &handedOn, nullptr));
        cleaned->GenerateAdjacency(0.0f, fresh);
        EXPECT_EQ(handedOn, fresh);

        std::vector<uint32_t> welded;
        ASSERT_TRUE(WeldVertices(*cleaned, kWeldPartialMatches, nullptr, handedOn.data(), &welded));
        EXPECT_EQ(cleaned->GetNumVertices(), c.verticesAfterWeld);
        cleaned->GenerateAdjacency(0.0f, fresh);
        EXPECT_EQ(welded, fresh);
        EXPECT_TRUE(ValidMesh(*cleaned, welded.data(), nullptr));
    }
}

TEST(MeshOps, PointRepresentativesJoinSeamVertices) {
    auto cube = LoadFixture("cube.x");
    ASSERT_TRUE(cube.mesh);
    std::vector<uint32_t> adjacency, reps;
    cube.mesh->GenerateAdjacency(0.0f, adjacency);
    for (uint32_t a : adjacency) EXPECT_NE(a, kNoNeighbour);
    cube.mesh->ConvertAdjacencyToPointReps(adjacency.data(), reps);
    // The 16 vertices split off for normals point back at the 8 corners.
    for (uint32_t v = 0; v < 24; ++v) {
        EXPECT_LT(reps[v], 8u);
        EXPECT_EQ(cube.mesh->Position(reps[v]), cube.mesh->Position(v));
    }
}

TEST(MeshOps, AttributeSortGroupsSubsets) {
    auto cube = LoadFixture("cube.x");
    ASSERT_TRUE(cube.mesh);
    auto before = FaceSet(*cube.mesh);
    std::vector<uint32_t> faceRemap, vertexRemap;
    ASSERT_TRUE(cube.mesh->OptimizeInplace(kOptAttrSort, nullptr, &faceRemap, &vertexRemap));
    const Mesh& m = *cube.mesh;
    for (uint32_t f = 0; f < 12; ++f) EXPECT_EQ(m.Attributes()[f], f < 6 ? 0u : 1u);
    // Stable: faces keep their order inside their subset.
    EXPECT_EQ(faceRemap, (std::vector<uint32_t>{0, 1, 4, 5, 8, 9, 2, 3, 6, 7, 10, 11}));
    ASSERT_EQ(m.GetAttributeTable().size(), 2u);
    AttributeRange r0 = m.GetAttributeTable()[0], r1 = m.GetAttributeTable()[1];
    EXPECT_EQ(r0.AttribId, 0u);
    EXPECT_EQ(r0.FaceStart, 0u);
    EXPECT_EQ(r0.FaceCount, 6u);
    EXPECT_EQ(r1.AttribId, 1u);
    EXPECT_EQ(r1.FaceStart, 6u);
    EXPECT_EQ(r1.FaceCount, 6u);
    // Vertices come in order of first use, so each subset's vertices form a run.
    EXPECT_EQ(r0.VertexStart, 0u);
    EXPECT_EQ(r0.VertexCount, 12u);
    EXPECT_EQ(r1.VertexStart, 12u);
    EXPECT_EQ(r1.VertexCount, 12u);
    EXPECT_EQ(FaceSet(m), before);
}

TEST(MeshOps, VertexCacheOrderKeepsTheTrianglesAndReusesVertices) {
    // A 16 x 16 grid of quads in a scrambled face order: all of one material,
    // and split in two materials (the lower and upper halves) whose faces come
    // interleaved.
    const uint32_t n = 17;
    std::vector<Vec3> points;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) points.push_back({float(x), float(y), 0});
    std::vector<uint32_t> quads;
    for (uint32_t y = 0; y + 1 < n; ++y)
        for (uint32_t x = 0; x + 1 < n; ++x) quads.push_back(y * n + x);
    // Misses of a 16-entry FIFO cache per triangle.
    auto acmr = [](const Mesh& m) {
        std::vector<uint32_t> fifo;
        uint32_t misses = 0;
        for (uint32_t i = 0; i < m.GetNumFaces() * 3; ++i) {
            uint32_t v = m.Indices()[i];
            if (std::find(fifo.begin(), fifo.end(), v) != fifo.end()) continue;
            ++misses;
            fifo.push_back(v);
            if (fifo.size() > 16) fifo.erase(fifo.begin());
        }
        return float(misses) / float(m.GetNumFaces());
    };
    for (uint32_t materials : {1u, 2u}) {
        SCOPED_TRACE(materials);
        std::vector<uint32_t> indices, attributes;
        for (size_t i = 0; i < quads.size(); ++i) {
            uint32_t q = quads[(i * 97) % quads.size()];
            indices.insert(indices.end(), {q, q + n, q + n + 1, q, q + n + 1, q + 1});
            uint32_t attribute = materials == 2 && q / n >= 8 ? 1 : 0;
            attributes.insert(attributes.end(), {attribute, attribute});
        }
        auto mesh = MakeMesh(points, indices, attributes);
        auto before = FaceSet(*mesh);
        float scrambled = acmr(*mesh);
        ASSERT_TRUE(mesh->OptimizeInplace(kOptAttrSort | kOptVertexCache));
        EXPECT_EQ(FaceSet(*mesh), before);
        EXPECT_EQ(mesh->GetAttributeTable().size(), materials);
        EXPECT_LT(acmr(*mesh), 0.8f);
        EXPECT_LT(acmr(*mesh), scrambled);
    }
}

// Positions, normals, both tangent outputs and one texture set.
VertexDecl TangentLayout() {
    VertexDecl d;
    for (DeclUsage u : {DeclUsage::Position, DeclUsage::Normal, DeclUsage::Tangent, DeclUsage::Binormal})
        d.Append(DeclType::Float3, u);
    d.Append(DeclType::Float2, DeclUsage::TexCoord, 0);
    return d;
}

TEST(MeshOps, TangentsOfAFlatTexturedQuadPointAlongU) {
    auto quad = LoadFixture("quad.x");
    ASSERT_TRUE(quad.mesh) << quad.error;
    const VertexDecl d = TangentLayout();
    auto m = quad.mesh->CloneMesh(kMeshManaged, d);
    ASSERT_TRUE(ComputeTangentFrame(*m, TangentFrameOptions{}));
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_TRUE(Near(m->GetVec3(v, DeclUsage::Tangent), Vec3{1, 0, 0})) << m->GetVec3(v, DeclUsage::Tangent);
        EXPECT_TRUE(Near(m->GetVec3(v, DeclUsage::Binormal), Vec3{0, 0, -1})) << m->GetVec3(v, DeclUsage::Binormal);
        EXPECT_EQ(m->GetVec3(v, DeclUsage::Normal), (Vec3{0, 1, 0}));   // normals are not touched
    }
    // The outputs can go the other way round (skinned parts want v in TANGENT).
    TangentFrameOptions swapped;
    swapped.uUsage = DeclUsage::Binormal;
    swapped.vUsage = DeclUsage::Tangent;
    ASSERT_TRUE(ComputeTangentFrame(*m, swapped));
    EXPECT_TRUE(Near(m->GetVec3(0, DeclUsage::Binormal), Vec3{1, 0, 0}));
    // Without the outputs in the layout there is nothing to compute into.
    EXPECT_FALSE(ComputeTangentFrame(*quad.mesh, TangentFrameOptions{}));
}

// Tangent frames one face and one vertex at a time, written the plain way:
// what the batched computation must give bit for bit.
void PlainTangentFrame(Mesh& mesh) {
    const uint32_t n = mesh.GetNumVertices();
    const uint32_t* idx = mesh.Indices();
    std::vector<Vec3> uSum(n), vSum(n);
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
        const uint32_t i[3] = {idx[f * 3], idx[f * 3 + 1], idx[f * 3 + 2]};
        const Vec3 p[3] = {mesh.Position(i[0]), mesh.Position(i[1]), mesh.Position(i[2])};
        float uv[3][2];
        for (int c = 0; c < 3; ++c) mesh.GetFloats(i[c], DeclUsage::TexCoord, 0, uv[c], 2);
        Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
        float du1 = uv[1][0] - uv[0][0], dv1 = uv[1][1] - uv[0][1];
        float du2 = uv[2][0] - uv[0][0], dv2 = uv[2][1] - uv[0][1];
        float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) < 1e-20f) continue;
        float r = 1.0f / det;
        Vec3 dPdu = (e1 * dv2 - e2 * dv1) * r;
        Vec3 dPdv = (e2 * du1 - e1 * du2) * r;
        for (int c = 0; c < 3; ++c) {
            Vec3 toNext = Normalize(p[(c + 1) % 3] - p[c]), fromPrev = Normalize(p[c] - p[(c + 2) % 3]);
            float angle = AcosOf(std::clamp(Dot(toNext, -fromPrev), -1.0f, 1.0f));
            uSum[i[c]] += dPdu * angle;
            vSum[i[c]] += dPdv * angle;
        }
    }
    for (uint32_t v = 0; v < n; ++v) {
        Vec3 normal = Normalize(mesh.GetVec3(v, DeclUsage::Normal));
        mesh.SetVec3(v, DeclUsage::Tangent, Normalize(uSum[v] - normal * Dot(normal, uSum[v])));
        mesh.SetVec3(v, DeclUsage::Binormal, Normalize(vSum[v] - normal * Dot(normal, vSum[v])));
    }
}

TEST(MeshOps, TangentFramesEqualThePlainComputationBitForBit) {
    // The usual layout, whose positions and normals are read four floats at a
    // time, and two where the position or the normal ends the vertex, so that
    // a fourth float would lie past it and they are read one float at a time.
    auto endingWith = [](DeclUsage last, DeclUsage beforeLast) {
        VertexDecl d;
        d.Append(DeclType::Float3, DeclUsage::Tangent);
        d.Append(DeclType::Float3, DeclUsage::Binormal);
        d.Append(DeclType::Float2, DeclUsage::TexCoord, 0);
        d.Append(DeclType::Float3, beforeLast);
        d.Append(DeclType::Float3, last);
        return d;
    };
    const VertexDecl layouts[] = {TangentLayout(), endingWith(DeclUsage::Position, DeclUsage::Normal),
                                  endingWith(DeclUsage::Normal, DeclUsage::Position)};
    // A sphere (poles where faces fold to slivers, seams), a face with no
    // texture gradient, a zero-length edge and a vertex no face uses; face
    // counts that leave a short last batch.
    const std::string sliver = "xof 0303txt 0032 Mesh { 6; 0;0;0;, 1;0;0;, 0;1;0;, 0;1;0;, 2;2;2;, 5;5;5;; 3;"
                               " 3;0,1,2;, 3;0,2,3;, 3;1,4,2;; MeshTextureCoords { 6; 0;0;, 1;0;, 0;1;, 0;1;, 1;1;, 0;0;; } }";
    // Every width of lanes this processor runs is checked, the widest (which
    // ComputeTangentFrame takes) among them.
    const std::vector<uint32_t> widths = TangentLaneWidths();
    ASSERT_EQ(widths.front(), 4u);
    for (const VertexDecl& d : layouts) {
        SCOPED_TRACE(d.Elements().back().usage == DeclUsage::Position ? "position last"
                     : d.Elements().back().usage == DeclUsage::Normal  ? "normal last"
                                                                       : "usual layout");
        for (const std::string& text : {test::SphereX(9, 17), test::SphereX(32, 64), sliver}) {
            auto loaded = meshtest::LoadText(text);
            ASSERT_TRUE(loaded.mesh) << loaded.error;
            auto plain = loaded.mesh->CloneMesh(kMeshSystemMem, d);
            PlainTangentFrame(*plain);
            auto widest = loaded.mesh->CloneMesh(kMeshSystemMem, d);
            ASSERT_TRUE(ComputeTangentFrame(*widest, TangentFrameOptions{}));
            meshtest::ExpectSameBuffers(*widest, *plain);
            for (uint32_t lanes : widths) {
                SCOPED_TRACE(lanes);
                auto batched = loaded.mesh->CloneMesh(kMeshSystemMem, d);
                ASSERT_TRUE(ComputeTangentFrameInLanes(*batched, TangentFrameOptions{}, lanes));
                meshtest::ExpectSameBuffers(*batched, *plain);
            }
        }
    }
}

TEST(MeshOps, TheDrawingCopyIsTheCloneWithTangentsInCacheOrder) {
    // What CloneForDrawing makes in one go must be what the three steps make
    // one after the other: a sphere in one material, one whose faces come with
    // three materials interleaved, one with a vertex no face uses, a layout
    // without the tangent outputs, a layout other than the source's and one
    // whose normal ends the vertex.
    const VertexDecl d = TangentLayout();
    auto sphere = meshtest::LoadText(test::SphereX(12, 23));
    ASSERT_TRUE(sphere.mesh) << sphere.error;
    auto mixed = sphere.mesh->CloneMesh(kMeshSystemMem, d);
    for (uint32_t f = 0; f < mixed->GetNumFaces(); ++f) mixed->Attributes()[f] = (f * 7 / 5) % 3;
    auto unused = meshtest::LoadText("xof 0303txt 0032 Mesh { 5; 0;0;0;, 1;0;0;, 0;1;0;, 9;9;9;, 1;1;0;; 2;"
                                     " 3;0,2,1;, 3;1,2,4;; MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }"
                                     " MeshTextureCoords { 5; 0;0;, 1;0;, 0;1;, 5;5;, 1;1;; } }");
    ASSERT_TRUE(unused.mesh) << unused.error;
    VertexDecl wider = d;
    wider.Append(DeclType::Float2, DeclUsage::TexCoord, 1);
    // The normal last, where it is read one float at a time.
    VertexDecl normalLast;
    for (DeclUsage u : {DeclUsage::Position, DeclUsage::Tangent, DeclUsage::Binormal})
        normalLast.Append(DeclType::Float3, u);
    normalLast.Append(DeclType::Float2, DeclUsage::TexCoord, 0);
    normalLast.Append(DeclType::Float3, DeclUsage::Normal);
    struct Case {
        const char* name;
        std::unique_ptr<Mesh> from;
        VertexDecl layout;
        bool tangents;
    } cases[] = {
        {"one material", sphere.mesh->CloneMesh(kMeshSystemMem, d), d, true},
        {"materials interleaved", std::move(mixed), d, true},
        {"a vertex no face uses", unused.mesh->CloneMesh(kMeshSystemMem, d), d, true},
        {"no tangent outputs", sphere.mesh->CloneMesh(kMeshSystemMem, sphere.mesh->GetDeclaration()),
         sphere.mesh->GetDeclaration(), false},
        {"another layout", sphere.mesh->CloneMesh(kMeshSystemMem, d), wider, true},
        {"the normal last", sphere.mesh->CloneMesh(kMeshSystemMem, normalLast), normalLast, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.from);
        auto steps = c.from->CloneMesh(kMeshManaged, c.layout);
        ASSERT_TRUE(steps);
        EXPECT_EQ(ComputeTangentFrame(*steps, TangentFrameOptions{}), c.tangents);
        ASSERT_TRUE(steps->OptimizeInplace(kOptAttrSort | kOptVertexCache));
        bool tangentsMade = !c.tangents;
        auto drawing = CloneForDrawing(*c.from, kMeshManaged, c.layout, TangentFrameOptions{}, tangentsMade);
        ASSERT_TRUE(drawing);
        EXPECT_EQ(tangentsMade, c.tangents);
        EXPECT_EQ(drawing->GetOptions(), kMeshManaged);
        meshtest::ExpectSameBuffers(*drawing, *steps);
    }
    // A copy the options cannot hold is refused, as CloneMesh refuses it.
    auto big = Mesh::Create(1, 70000, kMeshSystemMem | kMesh32Bit, d);
    bool tangentsMade = true;
    EXPECT_FALSE(CloneForDrawing(*big, kMeshManaged, d, TangentFrameOptions{}, tangentsMade));
}

TEST(MeshOps, AFaceNamingAMissingVertexIsNeitherOrderedNorGivenFrames) {
    // The index past the vertices is the last corner, met when every other
    // one has been counted; one material and two, which are ordered by
    // different paths.
    const VertexDecl d = TangentLayout();
    for (uint32_t materials : {1u, 2u}) {
        SCOPED_TRACE(materials);
        auto sphere = meshtest::LoadText(test::SphereX(4, 6));
        ASSERT_TRUE(sphere.mesh) << sphere.error;
        auto from = sphere.mesh->CloneMesh(kMeshSystemMem, d);
        const uint32_t faces = from->GetNumFaces();
        for (uint32_t f = 0; f < faces; ++f) from->Attributes()[f] = f * materials / faces;
        from->Indices()[faces * 3 - 1] = from->GetNumVertices();
        auto untouched = from->CloneMesh(kMeshSystemMem, d);
        EXPECT_FALSE(from->OptimizeInplace(kOptAttrSort | kOptVertexCache));
        meshtest::ExpectSameBuffers(*from, *untouched);
        // The drawing copy is the plain copy: no frames, faces as they were.
        bool tangentsMade = true;
        auto drawing = CloneForDrawing(*from, kMeshManaged, d, TangentFrameOptions{}, tangentsMade);
        ASSERT_TRUE(drawing);
        EXPECT_FALSE(tangentsMade);
        meshtest::ExpectSameBuffers(*drawing, *untouched);
    }
}

TEST(MeshOps, TheTangentArcCosineIsTheLibrarysBitForBit) {
    // Every float of -1..1 was compared once; a spread of them, the edges of
    // its ranges and what lies outside are compared here.
    std::vector<float> xs = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, std::nextafter(0.5f, 0.0f), std::nextafter(-0.5f, 0.0f),
                             1e-8f, -1e-8f, 1.4901161e-08f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f),
                             1.0000001f, -2.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (uint32_t u = 0; u <= 0x3f800000u; u += 997) {
        xs.push_back(gfx::BitsFloat(u));
        xs.push_back(-gfx::BitsFloat(u));
    }
    for (float x : xs) {
        if (std::isnan(x) || std::fabs(x) > 1) EXPECT_TRUE(std::isnan(AcosOf(x))) << x;
        else EXPECT_EQ(gfx::FloatBits(AcosOf(x)), gfx::FloatBits(std::acos(x))) << x;
    }
}

TEST(MeshOps, NormalsFromFaces) {
    auto split = LoadFixture("cube_split.x");
    ASSERT_TRUE(split.mesh);
    auto welded = CleanAndWeld(*split.mesh);
    VertexDecl d = PositionOnly();
    d.Append(DeclType::Float3, DeclUsage::Normal);
    auto m = welded->CloneMesh(kMeshSystemMem, d);
    ASSERT_TRUE(ComputeNormals(*m));
    for (uint32_t v = 0; v < m->GetNumVertices(); ++v)
        EXPECT_TRUE(Near(m->GetVec3(v, DeclUsage::Normal), Normalize(m->Position(v)))) << v;   // corners point outwards
}

TEST(MeshOps, CloneConvertsMatchingElementsAndZeroesTheRest) {
    auto cube = LoadFixture("cube.x");
    VertexDecl d;
    d.Append(DeclType::Float2, DeclUsage::TexCoord, 0);
    d.Append(DeclType::Float4, DeclUsage::Position);
    d.Append(DeclType::Float3, DeclUsage::Tangent);
    auto m = cube.mesh->CloneMesh(kMeshSystemMem, d);
    ASSERT_TRUE(m);
    float p[4];
    m->GetFloats(6, DeclUsage::Position, 0, p, 4);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[2], 1.0f);
    EXPECT_EQ(p[3], 0.0f);
    EXPECT_EQ(m->GetVec3(6, DeclUsage::Tangent), Vec3{});
    // 16-bit meshes reach 65535 vertices.
    EXPECT_FALSE(Mesh::Create(1, 70000, kMeshSystemMem, d));
    EXPECT_TRUE(Mesh::Create(1, 70000, kMeshSystemMem | kMesh32Bit, d));
}

// Every element type the device knows has its size in a mesh layout too, and
// a packed element (colour, bytes, shorts) is cloned byte for byte: a mesh
// with a Short2 texture coordinate once had a 0-byte element there.
TEST(MeshOps, EveryDeviceElementTypeHasItsSizeInAMesh) {
    struct Case {
        DeclType type;
        uint32_t bytes;
    } cases[] = {
        {DeclType::Float1, 4}, {DeclType::Float2, 8}, {DeclType::Float3, 12}, {DeclType::Float4, 16},
        {DeclType::Color, 4},  {DeclType::UByte4, 4}, {DeclType::Short2, 4},  {DeclType::Short4, 8},
        {DeclType::UByte4N, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        EXPECT_TRUE(IsKnownDeclType(uint32_t(c.type)));
        VertexDecl d = PositionOnly();
        d.Append(c.type, DeclUsage::TexCoord);
        d.Append(DeclType::Float1, DeclUsage::PSize);
        ASSERT_EQ(d.Stride(), 12 + c.bytes + 4);
        EXPECT_EQ(d.Find(DeclUsage::PSize)->offset, 12 + c.bytes);
        EXPECT_EQ(VertexDecl(d.Elements()).Stride(), d.Stride());

        auto m = Mesh::Create(1, 3, kMeshSystemMem, d);
        ASSERT_TRUE(m);
        for (uint32_t i = 0; i < 3 * d.Stride(); ++i) m->Vertices()[i] = uint8_t(0x80 + i);
        auto copy = m->CloneMesh(kMeshSystemMem, d);
        ASSERT_TRUE(copy);
        EXPECT_EQ(0, std::memcmp(copy->Vertices(), m->Vertices(), 3 * d.Stride()));
    }
    EXPECT_FALSE(IsKnownDeclType(uint32_t(DeclType::Unused)));
    EXPECT_FALSE(IsKnownDeclType(9));
    EXPECT_FALSE(IsKnownDeclType(0x106));   // a stored code past a byte is no type, whatever its low byte
}

class RecordingGpu : public MeshGpuBackend {
public:
    void* CreateBuffers(const MeshCpuArrays& a) override {
        created.push_back({a.vertexCount, a.indexCount});
        return &created;
    }
    void ReleaseBuffers(void*) override { ++released; }
    void DrawRange(void*, const AttributeRange& r) override { drawn.push_back(r); }
    std::vector<std::pair<uint32_t, uint32_t>> created;
    int released = 0;
    std::vector<AttributeRange> drawn;
};

TEST(MeshOps, GpuBuffersComeFromTheCpuArraysThroughTheBackend) {
    auto cube = LoadFixture("cube.x");
    cube.mesh->OptimizeInplace(kOptAttrSort);
    cube.mesh->DrawSubset(0);   // no backend: nothing happens
    EXPECT_TRUE(cube.mesh->CreateGpuBuffers());
    EXPECT_EQ(cube.mesh->GpuHandle(), nullptr);

    RecordingGpu gpu;
    MeshGpuBackend* old = SetMeshGpuBackend(&gpu);
    ASSERT_TRUE(cube.mesh->CreateGpuBuffers());
    ASSERT_EQ(gpu.created.size(), 1u);
    EXPECT_EQ(gpu.created[0], std::make_pair(24u, 36u));
    cube.mesh->DrawSubset(1);
    cube.mesh->DrawSubset(7);   // no such subset
    ASSERT_EQ(gpu.drawn.size(), 1u);
    EXPECT_EQ(gpu.drawn[0].FaceStart, 6u);
    cube.mesh.reset();
    EXPECT_EQ(gpu.released, 1);
    SetMeshGpuBackend(old);
}

} // namespace
