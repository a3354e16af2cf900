// Skinned meshes converted for drawing with bone palettes: every vertex finds
// all its bones in its group's palette, the weights each vertex keeps, and the
// requests that are refused.
#include "platform/mesh/SkinInfo.h"
#include "tests/platform/math/Near.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace plat;

namespace {

using Blend = std::vector<std::pair<uint32_t, float>>;   // (bone, weight)

// Position and normal as three floats each plus one texture coordinate pair, with no blend weights
// or indices. BlendOf can therefore count on any blend elements it finds in a converted mesh
// having been added by the conversion.
VertexDecl PlainDecl() {
    VertexDecl decl;
    decl.Append(DeclType::Float3, DeclUsage::Position);
    decl.Append(DeclType::Float3, DeclUsage::Normal);
    decl.Append(DeclType::Float2, DeclUsage::TexCoord, 0);
    return decl;
}

// A strip of quads along x: column i holds vertices 2i (y = 0) and 2i + 1
// (y = 1); quad i joins columns i and i + 1 and has material i % materials.
std::unique_ptr<Mesh> Strip(uint32_t quads, uint32_t materials) {
    // Neighbouring quads share the column between them, so n quads need n + 1 columns of two
    // vertices: 69 quads give 138 faces on 140 vertices.
    auto mesh = Mesh::Create(quads * 2, (quads + 1) * 2, kMeshSystemMem, PlainDecl());
    for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        mesh->SetVec3(v, DeclUsage::Position, {float(v / 2), float(v % 2), 0});
        mesh->SetVec3(v, DeclUsage::Normal, {0, 0, -1});
        float uv[2] = {float(v / 2) / float(quads), float(v % 2)};
        mesh->SetFloats(v, DeclUsage::TexCoord, 0, uv, 2);
    }
    for (uint32_t q = 0; q < quads; ++q) {
        // Two triangles split along the diagonal from 2q to 2q + 3, both wound the same way. Quad
        // 1 gives 2, 3, 5 and 2, 5, 4.
        const uint32_t corners[6] = {2 * q, 2 * q + 1, 2 * q + 3, 2 * q, 2 * q + 3, 2 * q + 2};
        std::copy(corners, corners + 6, mesh->Indices() + q * 6);
        mesh->Attributes()[q * 2] = mesh->Attributes()[q * 2 + 1] = q % materials;
    }
    return mesh;
}

// Turns the per-vertex lists into the per-bone lists that SkinInfo holds. Entries are copied as
// given: a bone named twice for a vertex lists that vertex twice, and zero or negative weights
// stay in, so the conversion has to deal with them. Each bone number must be below numBones.
// blends may be shorter than numVertices, which leaves the remaining vertices without a bone.
SkinInfo SkinOf(uint32_t numBones, uint32_t numVertices, const std::vector<Blend>& blends) {
    SkinInfo skin;
    skin.m_NumVertices = numVertices;
    skin.m_Bones.resize(numBones);
    for (uint32_t b = 0; b < numBones; ++b) skin.m_Bones[b].name = "bone" + std::to_string(b);
    for (uint32_t v = 0; v < blends.size(); ++v)
        for (auto [bone, weight] : blends[v]) {
            skin.m_Bones[bone].vertices.push_back(v);
            skin.m_Bones[bone].weights.push_back(weight);
        }
    return skin;
}

// What a converted vertex is moved by: (bone, weight) for each slot with weight.
Blend BlendOf(const Mesh& out, uint32_t vertex, const BoneCombination& group) {
    const VertexDecl& decl = out.GetDeclaration();
    const VertexElement* w = decl.Find(DeclUsage::BlendWeight);
    const VertexElement* s = decl.Find(DeclUsage::BlendIndices);
    EXPECT_TRUE(w && w->type == DeclType::Float4 && s && s->type == DeclType::UByte4);
    float weights[4];
    uint8_t slots[4];
    // The elements sit at byte offsets inside a raw vertex, so they are copied out rather than
    // read through a cast pointer.
    std::memcpy(weights, out.Vertex(vertex) + w->offset, sizeof weights);
    std::memcpy(slots, out.Vertex(vertex) + s->offset, sizeof slots);
    Blend blend;
    // The stored indices are palette slots, not bones, so each goes through the group's BoneId to
    // get back to the skin's numbering. A slot past the palette's end is reported as kNoBone,
    // which matches no expected bone and shows up as a mismatch instead of an out-of-range read.
    for (int k = 0; k < 4; ++k)
        if (weights[k] != 0) blend.push_back({slots[k] < group.BoneId.size() ? group.BoneId[slots[k]] : kNoBone, weights[k]});
    return blend;
}

// Compares slot by slot, so the order of the bones counts as well as their weights. The size check
// comes first because the loop indexes both lists; when it fails, only this helper returns and the
// calling test goes on. The tolerance allows for rounding when weights are scaled.
void ExpectSameBlend(const Blend& got, const Blend& expected, const std::string& what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].first, expected[k].first) << what << " slot " << k;
        EXPECT_NEAR(got[k].second, expected[k].second, 1e-6) << what << " slot " << k;
    }
}

TEST(SkinConvert, SeventyBonesOnPalettesOfSixtyFourEachVertexFindsAllItsBones) {
    // Column i is moved by bone i (3 parts) and bone i - 1 (1 part): every quad
    // needs three neighbouring bones, and the strip needs all 70.
    constexpr uint32_t kBones = 70, kQuads = kBones - 1, kMaterials = 2;
    std::vector<Blend> blends((kQuads + 1) * 2);
    for (uint32_t v = 0; v < blends.size(); ++v) {
        uint32_t column = v / 2;
        // Column 5 gets bone 5 at 0.75 and bone 4 at 0.25. Column 0 has no left neighbour and
        // keeps a lone 0.75, so its weights do not sum to one on input.
        blends[v] = column == 0 ? Blend{{0, 0.75f}} : Blend{{column, 0.75f}, {column - 1, 0.25f}};
    }
    auto source = Strip(kQuads, kMaterials);
    SkinInfo skin = SkinOf(kBones, source->GetNumVertices(), blends);

    // Face and vertex order may differ between the two option sets, so the checks below go through
    // the remap tables and never assume a position in the output.
    for (uint32_t options : {kMeshManaged, kMeshManaged | kOptVertexCache}) {
        SCOPED_TRACE(options);
        std::vector<BoneCombination> groups;
        std::unique_ptr<Mesh> out;
        std::vector<uint32_t> faceRemap, vertexRemap;
        uint32_t maxInfluences = 0;
        // Both remaps run from output to source: faceRemap[new face] and vertexRemap[new vertex]
        // give the old number. A source vertex used by two groups may appear once in each, so
        // vertexRemap is sized by the output mesh.
        ASSERT_EQ(skin.ConvertToIndexedBlendedMesh(*source, options, 64, &maxInfluences, groups, out, &faceRemap,
                                                   &vertexRemap),
                  Result::Ok);
        ASSERT_TRUE(out);
        EXPECT_EQ(maxInfluences, 2u);
        EXPECT_EQ(out->GetOptions() & kMesh32Bit, 0u);
        ASSERT_EQ(out->GetNumFaces(), source->GetNumFaces());
        ASSERT_EQ(faceRemap.size(), out->GetNumFaces());
        ASSERT_EQ(vertexRemap.size(), out->GetNumVertices());

        // Seventy bones need two palettes for each material, and no more.
        ASSERT_EQ(groups.size(), 4u);
        // Quad i draws on bones i - 1, i and i + 1. The even quads (material 0) touch all 70 bones
        // and the odd ones (material 1) touch bones 0 to 68, so each material exceeds 64 slots on
        // its own.
        std::vector<int> faceSeen(source->GetNumFaces(), 0), boneSeen(kBones, 0);
        for (uint32_t g = 0; g < groups.size(); ++g) {
            const BoneCombination& group = groups[g];
            EXPECT_EQ(group.AttribId, g / 2) << "materials in order, each in its own groups";
            ASSERT_EQ(group.BoneId.size(), 64u);
            // Used slots first, each a different bone, then only empty slots.
            auto firstEmpty = std::find(group.BoneId.begin(), group.BoneId.end(), kNoBone);
            EXPECT_TRUE(std::all_of(firstEmpty, group.BoneId.end(), [](uint32_t b) { return b == kNoBone; }));
            std::vector<uint32_t> used(group.BoneId.begin(), firstEmpty);
            // Sorting a copy puts equal bones side by side, where adjacent_find can see them.
            std::sort(used.begin(), used.end());
            EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end());
            for (uint32_t b : used) {
                // Fatal, because b indexes boneSeen on the next line.
                ASSERT_LT(b, kBones);
                boneSeen[b]++;
            }
            const AttributeRange& range = out->GetAttributeTable().at(g);
            // The output's attribute ids are group numbers, not materials: each group is one range
            // of the table, and its material is found only in AttribId.
            EXPECT_EQ(range, (AttributeRange{g, group.FaceStart, group.FaceCount, group.VertexStart, group.VertexCount}));

            for (uint32_t f = group.FaceStart; f < group.FaceStart + group.FaceCount; ++f) {
                EXPECT_EQ(out->Attributes()[f], g);
                uint32_t from = faceRemap[f];
                faceSeen[from]++;
                EXPECT_EQ(source->Attributes()[from], group.AttribId);
                for (int c = 0; c < 3; ++c) {
                    uint32_t n = out->Indices()[f * 3 + c];
                    // A vertex's slot numbers mean something only with its own group's palette, so
                    // no face may reach into another group's vertices.
                    ASSERT_GE(n, group.VertexStart);
                    ASSERT_LT(n, group.VertexStart + group.VertexCount);
                    EXPECT_EQ(vertexRemap[n], source->Indices()[from * 3 + c]) << "corners keep their order";
                }
            }
            for (uint32_t n = group.VertexStart; n < group.VertexStart + group.VertexCount; ++n) {
                uint32_t v = vertexRemap[n];
                EXPECT_EQ(out->Position(n), source->Position(v));
                EXPECT_EQ(out->GetVec3(n, DeclUsage::Normal), source->GetVec3(v, DeclUsage::Normal));
                float uvOut[2], uvIn[2];
                out->GetFloats(n, DeclUsage::TexCoord, 0, uvOut, 2);
                source->GetFloats(v, DeclUsage::TexCoord, 0, uvIn, 2);
                EXPECT_EQ(uvOut[0], uvIn[0]);
                Blend expected = blends[v];
                // A single bone is scaled up to the full weight, so column 0's 0.75 is expected as
                // 1.
                if (expected.size() == 1) expected[0].second = 1;
                ExpectSameBlend(BlendOf(*out, n, group), expected, "vertex " + std::to_string(v));
            }
        }
        // No source face is lost or drawn twice. A bone, by contrast, may sit in several palettes,
        // so it need only be seen once.
        EXPECT_TRUE(std::all_of(faceSeen.begin(), faceSeen.end(), [](int n) { return n == 1; }));
        EXPECT_TRUE(std::all_of(boneSeen.begin(), boneSeen.end(), [](int n) { return n >= 1; }));
    }
}

// In the six-bone case the kept weights 0.3, 0.25, 0.2 and 0.1 sum to 0.85 and are divided by it.
// Bones 2 and 5 tie at 0.1 for the last place, and bone 2 gets it. In the repeated-bone case bone
// 5 adds up to 0.5, ties with bone 2 and comes second.
TEST(SkinConvert, EachVertexKeepsItsHeaviestFourBonesScaledToOne) {
    const struct {
        const char* what;
        Blend given;
        Blend kept;   // heaviest first
    } cases[] = {
        {"six bones keep the four heaviest, the lower bone first between equals",
         {{0, 0.05f}, {1, 0.3f}, {2, 0.1f}, {3, 0.25f}, {4, 0.2f}, {5, 0.1f}},
         {{1, 0.3f / 0.85f}, {3, 0.25f / 0.85f}, {4, 0.2f / 0.85f}, {2, 0.1f / 0.85f}}},
        {"one bone takes the whole weight", {{3, 0.5f}}, {{3, 1.0f}}},
        {"a bone named twice counts once with both weights", {{5, 0.25f}, {2, 0.5f}, {5, 0.25f}}, {{2, 0.5f}, {5, 0.5f}}},
        {"weights of zero or less do not count", {{0, 0.0f}, {1, -0.2f}, {2, 0.7f}}, {{2, 1.0f}}},
        {"four bones summing to more than one", {{0, 0.6f}, {1, 0.6f}, {2, 0.4f}, {3, 0.4f}},
         {{0, 0.3f}, {1, 0.3f}, {2, 0.2f}, {3, 0.2f}}},
        {"a vertex no bone moves", {}, {}},
    };
    for (const auto& c : cases) {
        // One triangle; its first corner carries the case, the others follow bone 0.
        auto mesh = Mesh::Create(1, 3, kMeshSystemMem, PlainDecl());
        // Only corners 1 and 2 are set; the triangle 0, 1, 2 relies on the first index being 0
        // already.
        mesh->Indices()[1] = 1;
        mesh->Indices()[2] = 2;
        SkinInfo skin = SkinOf(6, 3, {c.given, {{0, 1.0f}}, {{0, 1.0f}}});
        std::vector<BoneCombination> groups;
        std::unique_ptr<Mesh> out;
        std::vector<uint32_t> vertexRemap;
        uint32_t maxInfluences = 0;
        ASSERT_EQ(skin.ConvertToIndexedBlendedMesh(*mesh, kMeshManaged, 64, &maxInfluences, groups, out, nullptr,
                                                   &vertexRemap),
                  Result::Ok)
            << c.what;
        ASSERT_EQ(groups.size(), 1u);
        // The conversion may renumber vertices, so the case's corner is looked up by its source
        // number 0. If it is missing, find returns the end and the check below stops the test.
        uint32_t first = uint32_t(std::find(vertexRemap.begin(), vertexRemap.end(), 0u) - vertexRemap.begin());
        ASSERT_LT(first, out->GetNumVertices());
        ExpectSameBlend(BlendOf(*out, first, groups[0]), c.kept, c.what);
        // The two other corners always have one bone, so the maximum is 1 even when the case's own
        // vertex keeps none.
        EXPECT_EQ(maxInfluences, std::max<uint32_t>(1, uint32_t(c.kept.size()))) << c.what;
    }
}

TEST(SkinConvert, RequestsThatCannotBeMetAreRefused) {
    auto mesh = Mesh::Create(1, 3, kMeshSystemMem, PlainDecl());
    mesh->Indices()[1] = 1;
    mesh->Indices()[2] = 2;
    // Each corner follows a different bone, so the single face needs three palette slots at once
    // and cannot be split further.
    const std::vector<Blend> threeBones = {{{0, 1.0f}}, {{1, 1.0f}}, {{2, 1.0f}}};
    SkinInfo good = SkinOf(3, 3, threeBones);
    // Claims four vertices against the mesh's three, although its bones name only vertices 0 to 2.
    SkinInfo otherMesh = SkinOf(3, 4, threeBones);
    SkinInfo outOfRange = SkinOf(3, 3, threeBones);
    // One past the last valid vertex, while the skin's vertex count still matches the mesh.
    outOfRange.m_Bones[1].vertices[0] = 3;
    const struct {
        const char* what;
        const SkinInfo* skin;
        uint32_t palette;
    } cases[] = {
        {"no palette", &good, 0},
        {"a palette larger than a byte can index", &good, kMaxPaletteSize + 1},
        {"a face needs more bones than the palette holds", &good, 2},
        {"the skin describes another mesh", &otherMesh, 64},
        {"a bone names a vertex the mesh does not have", &outOfRange, 64},
    };
    for (const auto& c : cases) {
        // Both outputs start out filled, so finding them empty afterwards shows that a refusal
        // clears them rather than leaving old contents behind.
        std::vector<BoneCombination> groups(1);
        std::unique_ptr<Mesh> out = Mesh::Create(1, 3, kMeshSystemMem, PlainDecl());
        EXPECT_EQ(c.skin->ConvertToIndexedBlendedMesh(*mesh, kMeshManaged, c.palette, nullptr, groups, out),
                  Result::InvalidCall)
            << c.what;
        EXPECT_FALSE(out) << c.what;
        EXPECT_TRUE(groups.empty()) << c.what;
    }
    std::vector<BoneCombination> groups;
    std::unique_ptr<Mesh> out;
    // The same skin and mesh pass with exactly three slots, which places the limit between two and
    // three and shows that the refusals above come from the changed argument or skin.
    EXPECT_EQ(good.ConvertToIndexedBlendedMesh(*mesh, kMeshManaged, 3, nullptr, groups, out), Result::Ok);
}

} // namespace
