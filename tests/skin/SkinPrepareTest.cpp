// The parts of a skinned model made from the meshes of its file: bone palettes,
// blend weights, texture names, rigid parts, and the parts that fail the load.
#include "engine/EMeshMgr.h"
#include "tests/skin/SkinPartsSupport.h"

#include <cmath>

using namespace plat;
using namespace skintest;

namespace {

// A strip of quads along x, two vertices per column; column c is moved by
// bone c % bones (0.6) and bone (c + 7) % bones (0.4), so neighbouring faces
// need overlapping sets of four bones.
struct Strip {
    // The mesh the part is built from; the test also checks that the container keeps this same
    // object as its source mesh.
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<SkinInfo> skin;
    // Influences and points are both indexed by source vertex, so a test can work out where a
    // vertex belongs without asking the mesh under test.
    Influences influences;
    std::vector<Vec3> points;
};

// Builds two vertices per column and two triangles between neighbouring columns: 71 columns give
// 142 vertices, 70 quads and 140 faces. A face touches columns c and c + 1 and so needs bones c, c
// + 7, c + 1 and c + 8, taken modulo the bone count.
Strip MakeStrip(uint32_t bones, uint32_t columns) {
    Strip s;
    std::vector<uint32_t> indices;
    std::vector<std::array<float, 2>> uvs;
    for (uint32_t c = 0; c < columns; ++c)
        for (uint32_t r = 0; r < 2; ++r) {
            s.points.push_back({float(c), float(r), 0});
            uvs.push_back({float(c) / float(columns), float(r)});
            // The modulo keeps the second bone in range at the end of the strip: with 70 bones,
            // column 65 takes bone 65 and bone 72 % 70 = 2.
            s.influences.push_back({{c % bones, 0.6f}, {(c + 7) % bones, 0.4f}});
        }
    // Comparing c + 1 rather than columns - 1 keeps the unsigned arithmetic from wrapping when
    // there are no columns.
    for (uint32_t c = 0; c + 1 < columns; ++c) {
        // Vertices were pushed row by row within a column, so column 1 starts at index 2 and its
        // quad is a = 2, b = 3, d = 5, e = 4, split along the diagonal from a to d.
        uint32_t a = c * 2, b = c * 2 + 1, d = c * 2 + 3, e = c * 2 + 2;
        indices.insert(indices.end(), {a, b, d, a, d, e});
    }
    std::vector<Mat4> offsets;
    // Bone b gets an offset of b along z, so mixing up two bones' offset matrices shows up as a
    // wrong z in the skinned position.
    for (uint32_t b = 0; b < bones; ++b) offsets.push_back(MatrixTranslation(0, 0, float(b)));
    s.mesh = LoadedMesh(s.points, indices, uvs);
    s.skin = Skin(bones, uint32_t(s.points.size()), s.influences, offsets);
    return s;
}

// A pose that moves every bone somewhere else.
std::vector<Mat4> Pose(uint32_t bones) {
    std::vector<Mat4> pose;
    // Bone 0 has no rotation but is still moved, by 5 * sin(0) = 0 and 3 * cos(0) = 3, so a
    // palette slot that wrongly falls back to bone 0 gives a different position as well.
    for (uint32_t b = 0; b < bones; ++b)
        pose.push_back(MatrixRotationZ(0.01f * float(b)) *
                       MatrixTranslation(5 * std::sin(float(b)), 3 * std::cos(1.7f * float(b)), 0));
    return pose;
}

// The reference the drawn mesh is compared with: a weighted sum over whole bone indices, with no
// palette involved. The weights are not normalised here, so the caller's influences must add up to
// 1.
Vec3 Blend(const Vec3& p, const std::vector<std::pair<uint32_t, float>>& influences, const std::vector<Mat4>& offsets,
           const std::vector<Mat4>& pose) {
    Vec3 out{};
    // The offset matrix stands on the left because points are row vectors here: it is applied
    // first, then the pose.
    for (auto [bone, weight] : influences) out += TransformCoord(p, offsets[bone] * pose[bone]) * weight;
    return out;
}

// Takes more bones than one palette holds, which forces the mesh to be split into groups, then
// skins it on the CPU through the palettes and compares the result with Blend.
TEST_F(SkinParts, SeventyBonesAreDrawnWithPalettesOfSixtyFour) {
    const uint32_t bones = 70;
    Strip strip = MakeStrip(bones, 71);
    ESkinMeshContainer* c = Make("body", strip.mesh, {TextureMaterial("body.tga")}, strip.skin);
    ASSERT_TRUE(c) << ConsoleText();
    EXPECT_TRUE(ConsoleSaid("ATTENTION in GenerateSkinnedMesh()\nskinmesh: soldier.x\nNumBones=70 > MaxMatrices=64\n"))
        << ConsoleText();
    EXPECT_EQ(c->NumBones, bones);
    EXPECT_EQ(c->NumPaletteEntries, 64u);
    EXPECT_EQ(c->NumInfl, 2u);
    // The 71 columns put weight on all 70 bones, and a palette has 64 entries, so one group can't
    // be enough.
    ASSERT_GE(c->BoneCombinations.size(), 2u);
    EXPECT_EQ(c->NumAttributeGroups, c->BoneCombinations.size());
    // A palette has its full 64 entries even where the group's faces need fewer bones.
    for (const BoneCombination& g : c->BoneCombinations) EXPECT_EQ(g.BoneId.size(), 64u);
    EXPECT_EQ(c->pSourceMesh.get(), strip.mesh.get());
    EXPECT_EQ(c->BoneOffsetMatrices[9], MatrixTranslation(0, 0, 9));

    // Every face is drawn with its group's palette; each of its vertices must
    // land where all its bones put it.
    const std::vector<Mat4> pose = Pose(bones);
    // Splitting may reorder or duplicate vertices, so a drawn vertex is traced back by its
    // position instead of its index. Column and row make x and y unique, and small whole numbers
    // compare exactly as floats.
    std::map<std::pair<float, float>, uint32_t> sourceAt;
    for (uint32_t v = 0; v < strip.points.size(); ++v) sourceAt[{strip.points[v].x, strip.points[v].y}] = v;
    // The lookup uses at(), so a position that was not in the source strip throws instead of
    // quietly being compared with vertex 0.
    auto expected = [&](const Vec3& p) {
        uint32_t v = sourceAt.at({p.x, p.y});
        return Blend(strip.points[v], strip.influences[v], c->BoneOffsetMatrices, pose);
    };
    const Mesh& drawn = *c->MeshData;
    ASSERT_EQ(drawn.GetDeclaration(), SkinnedVertexDecl());
    // 70 quads of two triangles: grouping may add vertices but must neither drop nor repeat a
    // face.
    EXPECT_EQ(drawn.GetNumFaces(), 140u);
    for (uint32_t f = 0; f < drawn.GetNumFaces(); ++f) {
        // A face's attribute is the index of its bone combination, which is why it must be checked
        // before it picks the palette.
        const uint32_t group = drawn.Attributes()[f];
        ASSERT_LT(group, c->BoneCombinations.size());
        const std::vector<uint32_t>& palette = c->BoneCombinations[group].BoneId;
        for (int k = 0; k < 3; ++k) {
            SkinnedVertex v = ReadSkinnedVertex(drawn, drawn.Indices()[f * 3 + k]);
            EXPECT_NEAR(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3], 1.0f, 1e-6f);
            Vec3 skinned{};
            for (int i = 0; i < 4; ++i) {
                // A slot with zero weight has no effect on the position, so its index is not held
                // to any range.
                if (v.weights[i] == 0) continue;
                ASSERT_LT(v.indices[i], 64);
                // Vertex indices are palette slots, not bones; the palette turns a slot into a
                // bone, and that bone selects both the offset and the pose.
                uint32_t bone = palette[v.indices[i]];
                ASSERT_LT(bone, bones);
                skinned += TransformCoord(v.position, c->BoneOffsetMatrices[bone] * pose[bone]) * v.weights[i];
            }
            EXPECT_TRUE(Near(skinned, expected(v.position), 1e-4f)) << "face " << f << " corner " << k;
        }
    }

    // The shadow is drawn with all bones at once: its indices are bones.
    ASSERT_TRUE(c->pShadowMesh);
    const Mesh& shadow = *c->pShadowMesh;
    // One attribute range covers all faces and vertices, which means the shadow is a single draw
    // with no palette changes.
    EXPECT_EQ(shadow.GetAttributeTable(),
              (std::vector<AttributeRange>{{0, 0, shadow.GetNumFaces(), 0, shadow.GetNumVertices()}}));
    for (uint32_t i = 0; i < shadow.GetNumFaces() * 3; ++i) {
        // The bone indices of a shadow vertex go straight into the offset and pose arrays, without
        // the palette lookup used above.
        SkinnedShadowVertex v = ReadShadowVertex(shadow, shadow.Indices()[i]);
        Vec3 skinned{};
        for (int k = 0; k < 4; ++k)
            if (v.corner[0].weights[k] != 0)
                skinned += TransformCoord(v.corner[0].position,
                                          c->BoneOffsetMatrices[v.corner[0].indices[k]] * pose[v.corner[0].indices[k]]) *
                           v.corner[0].weights[k];
        ASSERT_TRUE(Near(skinned, expected(v.corner[0].position), 1e-4f)) << "shadow index " << i;
    }
}

TEST_F(SkinParts, APartOfOneInfluencePerVertexWeighsOneBoneFully) {
    // Vertices 0 and 1 follow bone 0 alone, vertices 2 and 3 bone 1 alone.
    Influences one = {{{0, 1}}, {{0, 1}}, {{1, 1}}, {{1, 1}}};
    ESkinMeshContainer* c = Make("arm", TexturedQuad(), {TextureMaterial("arm.tga")}, Skin(2, 4, one));
    ASSERT_TRUE(c) << ConsoleText();
    EXPECT_EQ(c->NumInfl, 1u);
    // Below the limit of 64 the palette is as large as the bone count, and no warning is printed.
    EXPECT_EQ(c->NumPaletteEntries, 2u);
    EXPECT_FALSE(ConsoleSaid("ATTENTION"));
    for (uint32_t v = 0; v < c->MeshData->GetNumVertices(); ++v) {
        SkinnedVertex s = ReadSkinnedVertex(*c->MeshData, v);
        EXPECT_EQ((std::array<float, 4>{s.weights[0], s.weights[1], s.weights[2], s.weights[3]}),
                  (std::array<float, 4>{1, 0, 0, 0}));
    }
}

// Calls FixBlendWeights directly on a hand-made mesh, so sums that are off can be fed in without
// going through a skin.
TEST(SkinBlendWeights, TheFourthWeightMakesTheSumOne) {
    struct Case {
        uint32_t maxInfluences;
        std::array<float, 4> in, out;
    };
    // With more than one influence the fourth weight is replaced by 1 minus the first three, but
    // not below zero: 0.5 + 0.25 + 0.125 leaves 0.125 whatever stood there (0.7), while 0.6 + 0.3
    // + 0.3 = 1.2 leaves 0 and not -0.2.
    const Case cases[] = {
        {1, {0.25f, 0.25f, 0.25f, 0.25f}, {1, 0, 0, 0}},   // one bone: it alone
        {4, {0.6f, 0.3f, 0.3f, 0.2f}, {0.6f, 0.3f, 0.3f, 0}},   // the first three past 1: none left
        {3, {0.5f, 0.25f, 0.125f, 0.7f}, {0.5f, 0.25f, 0.125f, 0.125f}},
        {2, {0.75f, 0.25f, 0, 0.5f}, {0.75f, 0.25f, 0, 0}},
    };
    for (const Case& k : cases) {
        auto mesh = Mesh::Create(1, 3, kMeshSystemMem, SkinnedVertexDecl());
        // Four different slot numbers, so that a change to the indices while the weights are
        // rewritten is noticed.
        const uint8_t slots[4] = {3, 1, 2, 0};
        for (uint32_t v = 0; v < 3; ++v) {
            mesh->SetFloats(v, DeclUsage::BlendWeight, 0, k.in.data(), 4);
            std::memcpy(mesh->Vertex(v) + offsetof(SkinnedVertex, indices), slots, 4);
        }
        FixBlendWeights(*mesh, k.maxInfluences);
        for (uint32_t v = 0; v < 3; ++v) {
            SkinnedVertex s = ReadSkinnedVertex(*mesh, v);
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.weights[i], k.out[i]) << k.maxInfluences << " weight " << i;
            EXPECT_EQ(0, std::memcmp(s.indices, slots, 4));
        }
    }
}

TEST_F(SkinParts, TextureNamesAreBareFileNamesAndNeverClimb) {
    // The path as the model file gives it, then the name expected to be kept. Both kinds of slash
    // separate folders, and a path with a step to the parent folder yields an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"textures\\skin\\face.tga", "face.tga"},
        {"a/b.tga", "b.tga"},
        {"plain.tga", "plain.tga"},
        {"..\\x.tga", ""},
        {"skin/../../x.tga", ""},
        {"", ""},
    };
    std::vector<ExtendedMaterial> materials;
    for (auto [raw, name] : cases) materials.push_back(TextureMaterial(raw));
    ESkinMeshContainer* c = Make("head", TexturedQuad(), materials);
    ASSERT_TRUE(c) << ConsoleText();
    // Refused and empty names still take up an entry, so texture name i stays paired with material
    // i.
    ASSERT_EQ(c->NumTextureNames, std::size(cases));
    ASSERT_EQ(c->TextureNames.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_STREQ(c->TextureNames[i].data(), cases[i].second) << cases[i].first;
        // The path is cleared from the stored material; the name lives on in TextureNames alone.
        EXPECT_TRUE(c->Materials[i].TextureFilename.empty());
        EXPECT_EQ(c->Materials[i].MatD3D, materials[i].MatD3D);
    }
    EXPECT_TRUE(ConsoleSaid("skinmesh soldier.x: texture name refused: ..\\x.tga\n"));
    EXPECT_TRUE(ConsoleSaid("skinmesh soldier.x: texture name refused: skin/../../x.tga\n"));
    EXPECT_FALSE(ConsoleSaid("texture name refused: \n"));   // no texture is no problem
}

TEST_F(SkinParts, APartWithoutMaterialsIsGreyUntexturedAndNamed) {
    ESkinMeshContainer* c = Make("helmet", TexturedQuad(), {});
    ASSERT_TRUE(c);
    ASSERT_EQ(c->Materials.size(), 1u);
    Material grey;
    // The default material differs from a default-constructed one in diffuse and specular alone,
    // both half grey with a fourth component of 0.
    grey.Diffuse = grey.Specular = {0.5f, 0.5f, 0.5f, 0};
    EXPECT_EQ(c->Materials[0].MatD3D, grey);
    EXPECT_EQ(c->NumTextureNames, 0u);
    EXPECT_TRUE(c->TextureNames.empty());
    EXPECT_TRUE(c->pShadowMesh);   // it still casts its shadow
    EXPECT_TRUE(ConsoleSaid("skinmesh soldier.x: part helmet has no materials"));
}

TEST_F(SkinParts, ARigidPartTakesTheStaticLayoutWithTangentFramesAndAShadow) {
    ESkinMeshContainer* c = Make("helmet", TexturedQuad(), {TextureMaterial("helmet.tga")});
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->pSkinInfo);
    // A rigid part keeps no source mesh, unlike a skinned one.
    EXPECT_FALSE(c->pSourceMesh);
    EXPECT_TRUE(c->BoneCombinations.empty());
    const Mesh& drawn = *c->MeshData;
    ASSERT_EQ(drawn.GetDeclaration(), RigidPartVertexDecl());
    // The vertices are copied out below as raw bytes into RigidPartVertex, so the layout has to
    // match first.
    EXPECT_EQ(drawn.GetNumBytesPerVertex(), 64u);
    EXPECT_EQ(drawn.GetNumFaces(), 2u);
    EXPECT_EQ(drawn.GetAttributeTable().size(), 1u);
    // u grows along x, v down along y: the u direction is the binormal, the v
    // direction the tangent; the normals stay as loaded.
    for (uint32_t v = 0; v < drawn.GetNumVertices(); ++v) {
        RigidPartVertex r;
        std::memcpy(&r, drawn.Vertex(v), sizeof r);
        EXPECT_TRUE(Near(r.binormal, Vec3{1, 0, 0}, 1e-5f)) << v;
        EXPECT_TRUE(Near(r.tangent, Vec3{0, -1, 0}, 1e-5f)) << v;
        EXPECT_EQ(r.normal, (Vec3{0, 0, -1}));
    }
    ASSERT_TRUE(c->pShadowMesh);
    EXPECT_EQ(c->pShadowMesh->GetDeclaration(), EMeshMgr::ShadowVertexDecl());
    // The shadow mesh must be closed even though the quad it is made from is an open surface.
    meshtest::ExpectClosedVolume(*c->pShadowMesh);
}

TEST_F(SkinParts, PartsAreMadeOnlyForARunningLoadOfAMesh) {
    // Without a current instance the part must fail even though its mesh is good.
    SkinMeshMgr.m_pCurrentInstance = nullptr;
    EXPECT_FALSE(Make("body", TexturedQuad(), {}));
    EXPECT_EQ(result, Result::Fail);
    // Put back so that the next failure can come from the null mesh and not from the missing
    // instance.
    SkinMeshMgr.m_pCurrentInstance = &instance;

    EXPECT_FALSE(Make("body", nullptr, {}));
    EXPECT_EQ(result, Result::Fail);
    EXPECT_TRUE(ConsoleSaid("pMeshData->Type != D3DXMESHTYPE_MESH\n"));
}

TEST_F(SkinParts, ASkinThatDoesNotFitItsMeshFailsThePart) {
    // The skin speaks of five vertices; the mesh has four.
    Influences five = {{{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}};
    EXPECT_FALSE(Make("body", TexturedQuad(), {}, Skin(1, 5, five)));
    EXPECT_FALSE(Succeeded(result));
    // A failed part must not be left behind in the list of made parts.
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(ConsoleSaid("ERROR: GenerateSkinnedMesh() Failed...\nGenerateSkinnedMesh failed\n")) << ConsoleText();
}

TEST_F(SkinParts, APartOfMoreThan256BonesCastsNoShadow) {
    // Bone 256 is the 257th, one past the highest index the shadow can use; the weights really
    // refer to it.
    Influences two = {{{0, 1}}, {{0, 1}}, {{256, 1}}, {{256, 1}}};
    ESkinMeshContainer* c = Make("cape", TexturedQuad(), {TextureMaterial("cape.tga")}, Skin(257, 4, two));
    // Too many bones for a shadow is not a failure: the part loads and is drawn with 64-entry
    // palettes, and just the shadow mesh stays null.
    ASSERT_TRUE(c) << ConsoleText();
    EXPECT_EQ(c->NumBones, 257u);
    EXPECT_EQ(c->NumPaletteEntries, 64u);
    EXPECT_TRUE(c->MeshData);
    EXPECT_FALSE(c->pShadowMesh);
    EXPECT_TRUE(ConsoleSaid("skinmesh soldier.x: part cape has 257 bones, more than the 256 a shadow is drawn with"));

    // At the limit the shadow is made.
    Influences limit = {{{0, 1}}, {{0, 1}}, {{255, 1}}, {{255, 1}}};
    // With 256 bones the highest index is 255, so this pins the limit as inclusive.
    ESkinMeshContainer* d = Make("cloak", TexturedQuad(), {TextureMaterial("cape.tga")}, Skin(256, 4, limit));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->pShadowMesh);
}

} // namespace
