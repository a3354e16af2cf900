// The .x reader and writer: text and binary syntax, frames, materials, texture
// names, skin weights, animation sets, and files that must be refused.
#include "platform/Log.h"
#include "tests/platform/mesh/MeshTestSupport.h"
#include "tests/support/MeshShapes.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

using namespace plat;
using meshtest::LoadFixture;
using meshtest::LoadText;

namespace {

// The two forms are compared with each other first, so the exact values checked below on the text
// mesh hold for the binary one as well.
TEST(XFile, TextAndBinaryCubeGiveTheSameMesh) {
    auto text = LoadFixture("cube.x");
    auto binary = LoadFixture("cube_bin.x");
    ASSERT_TRUE(text.mesh) << text.error;
    ASSERT_TRUE(binary.mesh) << binary.error;
    meshtest::ExpectSameBuffers(*text.mesh, *binary.mesh);
    EXPECT_EQ(text.materials, binary.materials);
    EXPECT_TRUE(text.hadNormals);
    EXPECT_TRUE(binary.hadNormals);

    // Six quads become twelve triangles; each corner meets three normals, so the
    // eight positions grow to 24 vertices, the first eight in file order.
    const Mesh& m = *text.mesh;
    EXPECT_EQ(m.GetNumFaces(), 12u);
    EXPECT_EQ(m.GetNumVertices(), 24u);
    EXPECT_EQ(m.Position(0), (Vec3{-1, -1, -1}));
    EXPECT_EQ(m.Position(6), (Vec3{1, 1, 1}));
    // Every triangle's corners carry the normal of its side, which points the
    // way the clockwise winding faces.
    for (uint32_t f = 0; f < 12; ++f) {
        const uint32_t* c = m.Indices() + f * 3;
        // Exact comparison works because the cube's sides lie along the axes: two edges such as
        // (2,0,0) and (2,2,0) cross to (0,0,4), which normalizes to a clean (0,0,1) with no
        // rounding to allow for.
        Vec3 facing = Normalize(Cross(m.Position(c[1]) - m.Position(c[0]), m.Position(c[2]) - m.Position(c[0])));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m.GetVec3(c[k], DeclUsage::Normal), facing) << "face " << f;
    }
    // Fans of the quads, the materials taking turns by quad.
    const uint32_t attributes[12] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    // Quads 0 to 5 carry materials 0,1,0,1,0,1 and each gives two triangles in a row, hence the
    // pairs in the expected list.
    EXPECT_TRUE(std::equal(attributes, attributes + 12, m.Attributes()));
    ASSERT_EQ(text.materials.size(), 2u);
    EXPECT_EQ(text.materials[0].TextureFilename, "wood.tga");
    EXPECT_EQ(text.materials[1].TextureFilename, "stone.tga");   // the folder part (with "..") is cut off
    EXPECT_EQ(text.materials[0].MatD3D.Diffuse, (ColorValue{1.0f, 0.8f, 0.6f, 1.0f}));
    EXPECT_EQ(text.materials[0].MatD3D.Power, 8.0f);
    // A material in a file has only three emissive numbers, so the alpha of 1 is filled in by the
    // reader.
    EXPECT_EQ(text.materials[1].MatD3D.Emissive, (ColorValue{0.1f, 0.1f, 0.1f, 1.0f}));
    // Interleaved materials: no attribute table until the faces are sorted.
    EXPECT_TRUE(m.GetAttributeTable().empty());
}

// Shorts must come through as raw bits, with no detour through float. The low half of a word is
// the first coordinate: 65537 is (1,1), 4294901762 is 0xFFFF0002 or (2,-1), and 196608 is
// 0x00030000 or (0,3). The second word also shows that a set sign bit survives.
TEST(XFile, DeclDataWithShortTexCoordsKeepsTheirBytes) {
    // Type 6 (two shorts), usage 5 (texture coordinates): one 4-byte word a vertex.
    auto l = meshtest::LoadText("xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
                                "DeclData { 1; 6;0;5;0;; 3; 65537, 4294901762, 196608; } }");
    ASSERT_TRUE(l.mesh) << l.error;
    const VertexElement* uv = l.mesh->GetDeclaration().Find(DeclUsage::TexCoord);
    ASSERT_TRUE(uv);
    EXPECT_EQ(uv->type, DeclType::Short2);
    // Position and the two shorts are the whole layout: the text has no normals, and the reader
    // must not add any of its own to the vertex.
    EXPECT_EQ(l.mesh->GetNumBytesPerVertex(), 12u + 4u);
    const uint32_t words[] = {65537u, 4294901762u, 196608u};
    for (uint32_t v = 0; v < 3; ++v) {
        uint32_t got = 0;
        // Copying four bytes at the element's offset looks at what is stored, whereas a float
        // getter might convert the shorts and hide a changed bit.
        std::memcpy(&got, l.mesh->Vertex(v) + uv->offset, 4);
        EXPECT_EQ(got, words[v]) << "vertex " << v;
    }
}

// DeclData interleaves its elements by vertex: three words of normal, then three of tangent, so
// three vertices need 18 words. The word 1065353216 is the bit pattern of 1.0f, which makes each
// vertex's six words the normal (0,1,0) and the tangent (1,0,0).
TEST(XFile, DeclDataMayRepeatAnElementBeforeAddingOne) {
    // The normal (type 2 = three floats, usage 3) is in the layout already and
    // its DeclData words replace it; the tangent (usage 6) that follows widens
    // the layout.
    auto l = meshtest::LoadText("xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
                                "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } "
                                "DeclData { 2; 2;0;3;0;, 2;0;6;0;; 18; "
                                "0,1065353216,0, 1065353216,0,0, 0,1065353216,0, 1065353216,0,0, "
                                "0,1065353216,0, 1065353216,0,0; } }");
    ASSERT_TRUE(l.mesh) << l.error;
    for (uint32_t v = 0; v < 3; ++v) {
        // MeshNormals gave (0,0,1), so reading (0,1,0) proves that the later DeclData won. A
        // reader that skipped the repeated element without stepping over its words would also
        // spoil the tangent below.
        EXPECT_EQ(l.mesh->GetVec3(v, DeclUsage::Normal), (Vec3{0, 1, 0})) << "vertex " << v;
        EXPECT_EQ(l.mesh->GetVec3(v, DeclUsage::Tangent), (Vec3{1, 0, 0})) << "vertex " << v;
    }
}

TEST(XFile, WrittenBinaryReadsBackTheSameBuffers) {
    auto cube = LoadFixture("cube.x");
    ASSERT_TRUE(cube.mesh);
    // A layout with more than the writer's plain records: it all goes through DeclData.
    VertexDecl decl;
    decl.Append(DeclType::Float3, DeclUsage::Position);
    decl.Append(DeclType::Float3, DeclUsage::Normal);
    decl.Append(DeclType::Float3, DeclUsage::Tangent);
    decl.Append(DeclType::Float2, DeclUsage::TexCoord, 0);
    decl.Append(DeclType::Float2, DeclUsage::TexCoord, 1);
    decl.Append(DeclType::Color, DeclUsage::Color);
    auto mesh = cube.mesh->CloneMesh(kMeshSystemMem, decl);
    ASSERT_TRUE(mesh);
    // Values that depend on the vertex number make a shift or swap between vertices visible. With
    // constant data, a writer that repeated vertex 0 for every vertex would still pass.
    for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        float uv1[2] = {0.25f * float(v), -1.5f};
        mesh->SetFloats(v, DeclUsage::TexCoord, 1, uv1, 2);
        mesh->SetVec3(v, DeclUsage::Tangent, {float(v), 2, 3});
        // The number goes in the lowest byte of the colour under full alpha. The cube has 24
        // vertices, so it never spills into the next channel.
        uint32_t argb = 0xFF000000u | v;
        std::memcpy(mesh->Vertex(v) + decl.Find(DeclUsage::Color)->offset, &argb, 4);
    }
    // Sorting by attribute reorders the faces, so what is written and compared is the grouped
    // order and not the interleaved one the cube was loaded with.
    ASSERT_TRUE(mesh->OptimizeInplace(kOptAttrSort));

    std::vector<uint8_t> bytes = WriteMeshToXBinary(*mesh, cube.materials);
    // The header is 16 plain characters even in a binary file: the magic word, the version, the
    // format and the float size. Tokens start right after it.
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "xof 0303bin 0032");
    auto back = meshtest::LoadBytes(bytes);
    ASSERT_TRUE(back.mesh) << back.error;
    // The reader is free to order the elements of its layout as it meets them in the file. Cloning
    // into the layout that was written makes the two buffers comparable byte for byte.
    auto same = back.mesh->CloneMesh(kMeshSystemMem, decl);
    meshtest::ExpectSameBuffers(*mesh, *same);
    EXPECT_EQ(back.materials, cube.materials);
}

TEST(XFile, ABinaryNumberPastTheModelsReachIsRefusedWhereverItStands) {
    // The optimised cache's layout: positions, normals and the first texture
    // coordinates in lists of their own, the tangent frames and the second
    // coordinates in DeclData. The vertex count is no multiple of eight, so
    // the last numbers of a list are checked apart from the rest.
    auto sphere = meshtest::LoadText(test::SphereX(12, 22));
    ASSERT_TRUE(sphere.mesh) << sphere.error;
    VertexDecl decl;
    for (DeclUsage u : {DeclUsage::Position, DeclUsage::Normal, DeclUsage::Tangent, DeclUsage::Binormal})
        decl.Append(DeclType::Float3, u);
    decl.Append(DeclType::Float2, DeclUsage::TexCoord, 0);
    decl.Append(DeclType::Float2, DeclUsage::TexCoord, 1);
    auto base = sphere.mesh->CloneMesh(kMeshSystemMem, decl);
    ASSERT_TRUE(base);
    const uint32_t last = base->GetNumVertices() - 1;
    // A guard on the test itself: if the sphere's size were changed to give a multiple of eight,
    // the cases on the last vertex would no longer reach the leftover numbers they are meant for.
    ASSERT_NE(base->GetNumVertices() % 8, 0u);
    // The next float above 1e6 is 1000000.0625, the smallest step past the limit. Paired with the
    // cases at exactly 1e6 and -1e6, which must load, it pins the limit as inclusive on both
    // signs.
    const float past = std::nextafter(1e6f, 2e6f), inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One number to spoil: the element by usage and index, the vertex, and the component within
    // it. The field floats is how many numbers that element has, 3 or 2, so component must stay
    // below it.
    struct Case {
        DeclUsage usage;
        uint8_t index;
        uint32_t vertex;
        int component, floats;
        float value;
        bool refused;
    } cases[] = {
        {DeclUsage::Position, 0, 0, 0, 3, past, true},
        {DeclUsage::Position, 0, last, 2, 3, -past, true},
        {DeclUsage::Position, 0, last, 2, 3, -1e6f, false},
        {DeclUsage::Normal, 0, 5, 1, 3, nan, true},
        {DeclUsage::TexCoord, 0, last, 1, 2, inf, true},
        {DeclUsage::TexCoord, 0, last, 1, 2, 1e6f, false},
        {DeclUsage::Tangent, 0, 9, 0, 3, -inf, true},
        {DeclUsage::Binormal, 0, last, 2, 3, nan, true},
        {DeclUsage::Binormal, 0, last, 2, 3, -1e6f, false},
        {DeclUsage::TexCoord, 1, last, 1, 2, past, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "usage " << int(c.usage) << "." << int(c.index) << " vertex " << c.vertex
                                        << " value " << c.value);
        // A fresh clone for each case leaves exactly one number changed. Reusing one mesh would
        // carry an earlier bad value along, and the cases that must load would then be refused.
        auto mesh = base->CloneMesh(kMeshSystemMem, decl);
        float f[3];
        // The whole element is read, one component replaced and the whole written back, so its
        // neighbours keep their valid values and cannot be the cause of a refusal.
        mesh->GetFloats(c.vertex, c.usage, c.index, f, c.floats);
        f[c.component] = c.value;
        mesh->SetFloats(c.vertex, c.usage, c.index, f, c.floats);
        auto back = meshtest::LoadBytes(WriteMeshToXBinary(*mesh, sphere.materials));
        EXPECT_EQ(back.mesh == nullptr, c.refused) << back.error;
        // The reason is checked in both directions: a refusal for something else fails the test,
        // and so does this message turning up on a mesh that loaded.
        EXPECT_EQ(back.error.find("not a finite float within 1e6") != std::string::npos, c.refused) << back.error;
    }
}

// One material is passed, but a face names attribute 4. Since a file whose faces point past its
// materials is refused, the writer extends the list to the highest attribute plus one, here 5.
TEST(XFile, AttributesPastTheMaterialsArePaddedWhenWritten) {
    auto cube = LoadFixture("cube.x");
    ASSERT_TRUE(cube.mesh);
    cube.mesh->Attributes()[11] = 4;
    std::vector<ExtendedMaterial> one(cube.materials.begin(), cube.materials.begin() + 1);
    auto back = meshtest::LoadBytes(WriteMeshToXBinary(*cube.mesh, one));
    ASSERT_TRUE(back.mesh) << back.error;
    ASSERT_EQ(back.materials.size(), 5u);
    EXPECT_EQ(back.materials[0], one[0]);
    // The added entries are blank: no texture and default colours. The attribute itself comes back
    // as 4, so the faces were not renumbered to fit a shorter list.
    EXPECT_TRUE(back.materials[4].TextureFilename.empty());
    EXPECT_EQ(back.materials[4].MatD3D.Diffuse, ColorValue{});
    EXPECT_EQ(back.mesh->Attributes()[11], 4u);
}

// Four tests share this model, so a changed number moves expectations in all of them. Translations
// stand in the last row of each matrix: Root moves up by 10, Hip sideways by 5. Knee and Arm give
// no matrix. Vertex 0 is weighed by Hip alone with 1.0, vertex 2 by Hip with 0.25 and Knee with
// 0.75.
constexpr const char* kSkinned = R"(xof 0303txt 0032
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,10,0,1;; }
 Frame Hip {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; }
  Frame Knee { }
 }
 Frame Arm { }
 Mesh Body {
  4;
  0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
  2;
  3;0,1,2;, 3;0,2,3;;
  MeshNormals { 2; 0;0;-1;, 0;0;1;; 2; 3;0,0,0;, 3;1,1,1;; }
  XSkinMeshHeader { 2; 3; 2; }
  SkinWeights {
   "Hip";
   2;
   0, 2;
   1.0, 0.25;
   1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;;
  }
  SkinWeights {
   "Knee";
   1;
   2;
   0.75;
   1,0,0,0, 0,1,0,0, 0,0,1,0, -5,0,0,1;;
  }
 }
}
AnimTicksPerSecond { 4800; }
AnimationSet Walk {
 Animation {
  { Hip }
  AnimationKey { 0; 2; 0;4;1,0,0,0;;, 4800;4;0.5,0.5,0.5,0.5;;; }
  AnimationKey { 2; 1; 0;3;1,2,3;;; }
  AnimationOptions { 0; 0; }
 }
}
)";

TEST(XFile, FramesSkinWeightsAndAnimationsAreKept) {
    XFileData file;
    std::string error;
    // This entry point keeps the frames, skin and animations apart. The length excludes the
    // terminating zero, so the parser has to stop by the count it is given.
    ASSERT_TRUE(ParseXFile(reinterpret_cast<const uint8_t*>(kSkinned), std::strlen(kSkinned), kMeshManaged, file, &error))
        << error;
    ASSERT_EQ(file.root.children.size(), 1u);
    const XFrame& root = file.root.children[0];
    EXPECT_EQ(root.name, "Root");
    // Row 3 holds the translation and column 1 is y, matching the fourteenth number of the matrix
    // in the text.
    EXPECT_EQ(root.transform.m[3][1], 10.0f);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "Hip");
    EXPECT_EQ(root.children[0].children[0].name, "Knee");
    EXPECT_EQ(root.children[1].name, "Arm");
    // A frame without a FrameTransformMatrix keeps the default transform, and must not inherit
    // that of its parent or of the frame read before it.
    EXPECT_EQ(root.children[1].transform, Mat4{});
    ASSERT_EQ(root.meshes.size(), 1u);
    const XMeshContainer& body = root.meshes[0];
    EXPECT_EQ(body.name, "Body");
    ASSERT_TRUE(body.mesh && body.skin);
    // Vertices 0 and 2 lie on both faces with two different normals: each gets a
    // second vertex, and the weights follow them there.
    EXPECT_EQ(body.mesh->GetNumVertices(), 6u);
    const SkinInfo& skin = *body.skin;
    ASSERT_EQ(skin.GetNumBones(), 2u);
    EXPECT_STREQ(skin.GetBoneName(0), "Hip");
    EXPECT_EQ(skin.GetBoneOffsetMatrix(1)->m[3][0], -5.0f);
    const SkinInfo::Bone* hip = skin.GetBone(0);
    // The file lists two vertices for Hip, 0 and 2. Both were split in two, which makes four
    // entries.
    ASSERT_EQ(hip->vertices.size(), 4u);
    for (size_t i = 0; i < hip->vertices.size(); ++i) {
        // The entries are told apart by position, so the test does not depend on which numbers the
        // split gave to the new vertices. A copy must carry the weight of the vertex it came from:
        // 1.0 at the origin and 0.25 at (1,1,0).
        Vec3 p = body.mesh->Position(hip->vertices[i]);
        EXPECT_EQ(hip->weights[i], (p == Vec3{0, 0, 0}) ? 1.0f : 0.25f);
        EXPECT_TRUE(p == (Vec3{0, 0, 0}) || p == (Vec3{1, 1, 0}));
    }
    // Vertex 2 and its copy are each held by both Hip and Knee, which is where the 2 comes from.
    EXPECT_EQ(skin.GetMaxVertexInfluences(), 2u);
    EXPECT_EQ(skin.GetMaxFaceInfluences(), 3u);   // as the header says; the weights need 2
    EXPECT_EQ(file.ticksPerSecond, 4800u);
    ASSERT_EQ(file.animationSets.size(), 1u);
    // Using at() turns an empty set into an exception that fails the test, where plain indexing
    // would read past the end.
    const XAnimation& walk = file.animationSets[0].animations.at(0);
    EXPECT_EQ(walk.frameName, "Hip");
    // The first number of AnimationOptions is 0 here. The round trip of a whole model below covers
    // the true case.
    EXPECT_FALSE(walk.openClosed);
    ASSERT_EQ(walk.keys.size(), 2u);
    EXPECT_EQ(walk.keys[0].times, (std::vector<uint32_t>{0, 4800}));
    // Each time has its own group of values, four for key type 0 and three for type 2, stored in
    // step with the times list.
    EXPECT_EQ(walk.keys[0].values[1], (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(walk.keys[1].keyType, 2u);
}

// Compares two frame trees from the top down. The helper returns void because the ASSERT macros
// leave it with a plain return: a mismatch in size abandons that frame alone, and the caller goes
// on with its siblings. Mesh pointers are followed without a check, so each container on both
// sides must hold a mesh.
void ExpectSameFrames(const XFrame& a, const XFrame& b) {
    // The traces stack up through the recursion, so a failure deep in the tree prints the names of
    // all the frames above it.
    SCOPED_TRACE("frame " + a.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.transform, b.transform);
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (size_t i = 0; i < a.meshes.size(); ++i) {
        const XMeshContainer& ma = a.meshes[i];
        const XMeshContainer& mb = b.meshes[i];
        EXPECT_EQ(ma.name, mb.name);
        meshtest::ExpectSameBuffers(*ma.mesh, *mb.mesh);
        EXPECT_EQ(ma.materials, mb.materials);
        // Both sides must agree on having a skin before the next line looks at only one of them.
        // Without this, a skin lost on the way would end in a null pointer being followed.
        ASSERT_EQ(bool(ma.skin), bool(mb.skin));
        if (!ma.skin) continue;
        EXPECT_EQ(ma.skin->GetMaxVertexInfluences(), mb.skin->GetMaxVertexInfluences());
        EXPECT_EQ(ma.skin->GetMaxFaceInfluences(), mb.skin->GetMaxFaceInfluences());
        ASSERT_EQ(ma.skin->GetNumBones(), mb.skin->GetNumBones());
        for (uint32_t k = 0; k < ma.skin->GetNumBones(); ++k) {
            const SkinInfo::Bone& ba = *ma.skin->GetBone(k);
            const SkinInfo::Bone& bb = *mb.skin->GetBone(k);
            EXPECT_EQ(ba.name, bb.name);
            EXPECT_EQ(ba.offset, bb.offset);
            // Order counts as well as content: weights[i] belongs to vertices[i], so the two lists
            // are compared as sequences.
            EXPECT_EQ(ba.vertices, bb.vertices);
            EXPECT_EQ(ba.weights, bb.weights);
        }
    }
    ASSERT_EQ(a.children.size(), b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i) ExpectSameFrames(a.children[i], b.children[i]);
}

// Parses the skinned text, adds to the model in memory, writes it as binary and parses that. Any
// part the writer drops shows up as a difference from the model still held here.
TEST(XFile, AWholeModelWrittenReadsBackTheSame) {
    XFileData model;
    std::string error;
    ASSERT_TRUE(ParseXFile(reinterpret_cast<const uint8_t*>(kSkinned), std::strlen(kSkinned), kMeshManaged, model, &error))
        << error;
    // More than the text holds: a rigid part with textured materials beside the
    // skinned one, a loose top-level mesh without materials, a matrix key and a
    // looping animation.
    auto cube = LoadFixture("cube.x");
    ASSERT_TRUE(cube.mesh);
    // This is the frame Arm, second child of Root. The reference stays valid because the lines
    // below grow the lists of meshes and animation sets, never a list of children.
    XFrame& arm = model.root.children[0].children[1];
    arm.meshes.push_back({"Sleeve", std::move(cube.mesh), cube.materials, nullptr, true});
    // The fixture is loaded a second time because the first cube's mesh has been moved into Sleeve
    // and is gone.
    std::unique_ptr<Mesh> loose = LoadFixture("cube.x").mesh;
    // The cube's faces use attributes 0 and 1. An attribute past the given materials makes the
    // writer pad the list, and this mesh has to come back without any, so its faces are all put on
    // 0.
    std::fill_n(loose->Attributes(), loose->GetNumFaces(), 0u);
    // The attributes were set by hand behind the mesh's back. Now that they form a single group,
    // the attribute table can be brought into line with them.
    loose->BuildAttributeTableIfGrouped();
    model.root.meshes.push_back({"Loose", std::move(loose), {}, nullptr, true});
    const Mat4 pose = MatrixRotationY(0.5f) * MatrixTranslation(1, 2, 3);
    // The key has two times, 0 and 960, and starts with no values. The loop below supplies one
    // group for each time, as the two lists must have the same length.
    XAnimation armKeys{"Arm", {XAnimationKey{4, {0, 960}, {}}}, true};
    // Each group is the matrix as 16 floats in a row, copied from the address of its first element
    // to one past its last.
    for (int k = 0; k < 2; ++k) armKeys.keys[0].values.emplace_back(&pose.m[0][0], &pose.m[0][0] + 16);
    model.animationSets.push_back({"Idle", {armKeys}});

    std::vector<uint8_t> bytes = WriteXFileBinary(model);
    XFileData back;
    ASSERT_TRUE(ParseXFile(bytes.data(), bytes.size(), kMeshManaged, back, &error)) << error;
    ExpectSameFrames(model.root, back.root);
    EXPECT_EQ(back.ticksPerSecond, 4800u);
    ASSERT_EQ(back.animationSets.size(), model.animationSets.size());
    for (size_t i = 0; i < model.animationSets.size(); ++i) {
        const XAnimationSet& sa = model.animationSets[i];
        const XAnimationSet& sb = back.animationSets[i];
        EXPECT_EQ(sa.name, sb.name);
        ASSERT_EQ(sa.animations.size(), sb.animations.size());
        for (size_t k = 0; k < sa.animations.size(); ++k) {
            EXPECT_EQ(sa.animations[k].frameName, sb.animations[k].frameName);
            EXPECT_EQ(sa.animations[k].openClosed, sb.animations[k].openClosed);
            // The counts are asserted before the lists are walked by a shared index, since a
            // shorter list on the side read back would otherwise be read past its end.
            ASSERT_EQ(sa.animations[k].keys.size(), sb.animations[k].keys.size());
            for (size_t j = 0; j < sa.animations[k].keys.size(); ++j) {
                EXPECT_EQ(sa.animations[k].keys[j].keyType, sb.animations[k].keys[j].keyType);
                EXPECT_EQ(sa.animations[k].keys[j].times, sb.animations[k].keys[j].times);
                EXPECT_EQ(sa.animations[k].keys[j].values, sb.animations[k].keys[j].values);
            }
        }
    }
}

// Loading a file as a single mesh applies the frames to the vertices, whereas the full parse keeps
// them apart. Vertex 2 is (1,1,0) in the text. Body sits directly under Root, so only the 10
// upwards applies and Hip's 5 sideways does not.
TEST(XFile, OneMeshOfAFileIsPlacedByItsFrames) {
    auto l = LoadText(kSkinned);
    ASSERT_TRUE(l.mesh) << l.error;
    EXPECT_EQ(l.mesh->Position(2), (Vec3{1, 11, 0}));   // under Root, moved up by 10
    // Body has no material list, and the loader leaves the result empty and does not invent a
    // default entry.
    EXPECT_TRUE(l.materials.empty());
}

// A caller may hand the loader a vertex layout to read straight into. Whatever shortcuts that
// takes, the result must match a plain load followed by a clone, so the clone also defines what
// elements absent from the file are filled with.
TEST(XFile, AMeshReadIntoALayoutIsTheCloneOfItAsRead) {
    // The mesh layout of the game, and one that drops the normals, keeps
    // texture set 0 as three floats (a type no file gives) and has a colour.
    VertexDecl game, odd;
    for (DeclUsage u : {DeclUsage::Position, DeclUsage::Normal, DeclUsage::Tangent, DeclUsage::Binormal})
        game.Append(DeclType::Float3, u);
    game.Append(DeclType::Float2, DeclUsage::TexCoord, 0);
    game.Append(DeclType::Float2, DeclUsage::TexCoord, 1);
    odd.Append(DeclType::Float2, DeclUsage::TexCoord, 1);
    odd.Append(DeclType::Float3, DeclUsage::Position);
    odd.Append(DeclType::Color, DeclUsage::Color);
    odd.Append(DeclType::Float3, DeclUsage::TexCoord, 0);

    auto cube = LoadFixture("cube.x");
    ASSERT_TRUE(cube.mesh);
    auto cached = cube.mesh->CloneMesh(kMeshSystemMem, game);
    // Varying the second texture set by vertex matters here: if the direct read mixed up the two
    // sets or the vertices, equal values would hide it.
    for (uint32_t v = 0; v < cached->GetNumVertices(); ++v) {
        float uv1[2] = {0.25f * float(v), -1.5f};
        cached->SetFloats(v, DeclUsage::TexCoord, 1, uv1, 2);
    }
    const std::vector<uint8_t> binary = WriteMeshToXBinary(*cached, cube.materials);
    const std::string shortUvs = "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
                                 "DeclData { 1; 6;0;5;0;; 3; 65537, 4294901762, 196608; } }";
    // The files differ in the way they reach the vertex buffer: numbers in lists and DeclData,
    // corners that must be split, positions moved by frames, and a type that has to be converted.
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"the binary cache form", binary},
        {"text with normals to split", meshtest::FixtureBytes("cube.x")},
        {"meshes under frames", std::vector<uint8_t>(kSkinned, kSkinned + std::strlen(kSkinned))},
        {"texture coordinates as shorts", std::vector<uint8_t>(shortUvs.begin(), shortUvs.end())},
    };
    for (const auto& [what, bytes] : files)
        for (const VertexDecl* layout : {&game, &odd}) {
            SCOPED_TRACE(what);
            // The file is loaded again for each layout, so the expected mesh is always derived
            // from the plain read of the same bytes.
            auto plain = meshtest::LoadBytes(bytes);
            ASSERT_TRUE(plain.mesh) << plain.error;
            std::unique_ptr<Mesh> direct;
            std::vector<ExtendedMaterial> materials;
            bool hadNormals = false;
            std::string error;
            ASSERT_TRUE(LoadMeshFromXInMemory(bytes.data(), bytes.size(), kMeshSystemMem, direct, materials, &hadNormals,
                                              &error, layout))
                << error;
            meshtest::ExpectSameBuffers(*direct, *plain.mesh->CloneMesh(kMeshSystemMem, *layout));
            EXPECT_EQ(materials, plain.materials);
            // The flag speaks of the file and not of the result: it stays true for a file with
            // normals even when the requested layout has no room for them.
            EXPECT_EQ(hadNormals, plain.hadNormals);
        }
}

// A model may name textures by any path, and only the last part is kept, with either slash as
// separator and its letter case untouched. A last part that is empty, is "..", or holds a control
// character gives an empty name. In the last case the escape ends at the n because n is no hex
// digit; a name starting with a to f or a digit would be swallowed by it.
TEST(XFile, SafeTextureNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"wood.tga", "wood.tga"},
        {"textures\\walls\\Wood.TGA", "Wood.TGA"},
        {"C:/art/maps/stone.dds", "stone.dds"},
        {"..\\..\\..\\etc\\passwd", "passwd"},
        {"maps\\..", ""},
        {"..", ""},
        {"maps/", ""},
        {"", ""},
        {"bad\x01name.tga", ""},
    };
    for (auto [raw, expected] : cases) EXPECT_EQ(SafeTextureName(raw), expected) << raw;
}

// Files that must be refused with a reason, never read past their end.
TEST(XFile, HostileFilesAreRefused) {
    // Builds a binary file from 16-bit words followed by 32-bit ones. A 32-bit count in the middle
    // is written as two words, low half first: 1, 4, 0 is a name token of length 4, and the next
    // two words pack the letters of Mesh in pairs. Then 10 opens a brace, and 6, 7 and 2 start an
    // integer list, a float list and a string.
    auto bin = [](std::vector<uint16_t> tokens, std::vector<uint32_t> tail = {}) {
        std::string s = "xof 0303bin 0032";
        for (uint16_t t : tokens) s.append(reinterpret_cast<const char*>(&t), 2);
        for (uint32_t t : tail) s.append(reinterpret_cast<const char*>(&t), 4);
        return s;
    };
    // Two hundred frames opened inside one another and never closed. Deep nesting has to end in an
    // error, not in running out of stack.
    std::string nested = "xof 0303txt 0032\n";
    for (int i = 0; i < 200; ++i) nested += "Frame {\n";
    // Many of the text cases start from the same valid triangle and break one thing, so the
    // refusal can be put down to that. One face names corner 7 of 3 vertices; the DeclData with 5
    // words would need 9 for three floats on three vertices; 1e39 is above the largest float,
    // about 3.4e38.
    const std::string cases[] = {
        "",
        "xof 0303",
        "xof 0303tzip0032 compressed",
        "xof 0909txt 0032 Mesh { }",
        "xof 0303txt 0016 Mesh { }",
        "xof 0303txt 0032 Mesh { 1000000; 1;2;3;; 0;; }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,5;; } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 3;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; { Nowhere } } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 3; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; DeclData { 1; 2;0;6;0;; 5; 1,2,3,4,5; } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; DeclData { 1; 99;0;6;0;; 0; } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"Bone\"; 1; 9; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { 1; 0; 1.0; } }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2.5;; }",
        "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; -1; }",
        "xof 0303txt 0032 Mesh { 1; 1e39;0;0;; 0;; }",
        "xof 0303txt 0032 Mesh { 1; 0;0;0;; 0;; \"unterminated }",
        "xof 0303txt 0032 Mesh { 1; 0;0;0;; 0;; { broken ",
        "xof 0303txt 0032 template Mesh { <guid",
        "xof 0303txt 0032 Frame { FrameTransformMatrix { 1,0,0; } }",
        "xof 0303txt 0032 AnimationSet { Animation { AnimationKey { 0; 5000000; 0; } } }",
        "xof 0303txt 0032 Frame { Mesh { 1; 0;0;0;; 0;; } @ }",
        nested,
        "xof 0303txt 0032 Frame { }",   // no mesh at all
        bin({1}, {1000}),                                   // name longer than the file
        bin({1, 4, 0, 'M' | 'e' << 8, 's' | 'h' << 8, 10, 6}, {0x40000000u}),   // list longer than the file
        bin({1, 4, 0, 'M' | 'e' << 8, 's' | 'h' << 8, 10, 7}, {0x7FFFFFFFu, 0}),
        bin({1, 4, 0, 'M' | 'e' << 8, 's' | 'h' << 8, 10, 2}, {0xFFFFFFF0u}),  // string longer than the file
        bin({1, 4, 0, 'M' | 'e' << 8, 's' | 'h' << 8, 10, 99}),                // unknown token
        bin({1, 4, 0, 'M' | 'e' << 8, 's' | 'h' << 8, 10}),                    // no closing brace
        bin({31, 10, 10, 10}),                                                  // template never closed
    };
    // The cases have no names, so a failure reports the position in the list, counted from 0: the
    // face with corner 7 is case 6. Inserting a case shifts the numbers after it.
    int i = 0;
    for (const std::string& text : cases) {
        auto l = LoadText(text);
        EXPECT_FALSE(l.mesh) << "case " << i;
        // An empty error would leave the caller with a missing mesh and nothing to report, so a
        // reason is required, though its wording is not fixed here.
        EXPECT_FALSE(l.error.empty()) << "case " << i;
        ++i;
    }
}

TEST(XFile, BinaryListsReadAsTheirTextGivesThem) {
    // A binary Mesh: its numbers as lists (a list may be cut in two anywhere),
    // optionally with normals given by their own lists.
    using Lists = std::vector<std::pair<bool, std::vector<uint32_t>>>;   // (floats?, values)
    // Float lists travel as their raw bits, so one vector type can hold both kinds of list.
    auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    auto binary = [](const Lists& mesh, const Lists& normals) {
        std::string s = "xof 0303bin 0032";
        auto u16 = [&](uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
        auto u32 = [&](uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
        // Writes a name token with its length and letters, an open brace, then each list as its
        // kind, its count and its values. With close false the brace stays open, which lets
        // MeshNormals be nested inside Mesh before the final 11 ends it.
        auto object = [&](const char* type, const Lists& lists, bool close) {
            u16(1);
            u32(uint32_t(std::strlen(type)));
            s += type;
            u16(10);
            for (const auto& [floats, values] : lists) {
                u16(floats ? 7 : 6);
                u32(uint32_t(values.size()));
                for (uint32_t v : values) u32(v);
            }
            if (close) u16(11);
        };
        object("Mesh", mesh, false);
        if (!normals.empty()) object("MeshNormals", normals, true);
        u16(11);
        return s;
    };
    // Four corners of a unit square in the plane z = 0. A face list such as 2, 3,0,1,2, 3,0,2,3
    // reads as two faces, each with its corner count in front of its corners.
    const std::vector<uint32_t> square = {f(0), f(0), f(0), f(0), f(1), f(0), f(1), f(1), f(0), f(1), f(0), f(0)};
    const std::vector<uint32_t> up = {f(0), f(0), f(-1), f(0), f(0), f(-1), f(0), f(0), f(-1), f(0), f(0), f(-1)};
    const std::string squareText = "4; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;;";
    // Both text pieces stop after their vectors, so each case can add its own face list and
    // closing braces.
    const std::string upText = "MeshNormals { 4; 0;0;-1;, 0;0;-1;, 0;0;-1;, 0;0;-1;;";
    // The text form is the remainder of a file after "Mesh {", closing brace included. In the quad
    // case the two faces take 5 and 4 integers, so a reader that steps by a fixed four per face
    // would go wrong there.
    struct Case {
        const char* name;
        std::string bytes;
        std::string sameAsText;   // empty: refused
    } cases[] = {
        {"triangles", binary({{false, {4}}, {true, square}, {false, {2, 3, 0, 1, 2, 3, 0, 2, 3}}}, {}),
         squareText + " 2; 3;0,1,2;, 3;0,2,3;; }"},
        {"triangles with normals",
         binary({{false, {4}}, {true, square}, {false, {2, 3, 0, 1, 2, 3, 0, 2, 3}}},
                {{false, {4}}, {true, up}, {false, {2, 3, 0, 1, 2, 3, 0, 2, 3}}}),
         squareText + " 2; 3;0,1,2;, 3;0,2,3;; " + upText + " 2; 3;0,1,2;, 3;0,2,3;; } }"},
        {"a quad among triangles", binary({{false, {4}}, {true, square}, {false, {2, 4, 0, 1, 2, 3, 3, 0, 2, 3}}}, {}),
         squareText + " 2; 4;0,1,2,3;, 3;0,2,3;; }"},
        {"faces cut across two lists", binary({{false, {4}}, {true, square}, {false, {2, 3, 0, 1}}, {false, {2, 3, 0, 2, 3}}}, {}),
         squareText + " 2; 3;0,1,2;, 3;0,2,3;; }"},
        {"a corner out of range", binary({{false, {4}}, {true, square}, {false, {2, 3, 0, 1, 2, 3, 0, 2, 4}}}, {}), ""},
        {"a normal out of range",
         binary({{false, {4}}, {true, square}, {false, {2, 3, 0, 1, 2, 3, 0, 2, 3}}},
                {{false, {4}}, {true, up}, {false, {2, 3, 0, 1, 2, 3, 0, 2, 9}}}),
         ""},
        // Normals given by the very list of the faces, as the cache writes them,
        // but fewer than the positions: the faces' check does not cover them.
        {"fewer normals on the faces' own list",
         binary({{false, {4}}, {true, square}, {false, {2, 3, 0, 1, 2, 3, 0, 2, 3}}},
                {{false, {3}}, {true, std::vector<uint32_t>(up.begin(), up.begin() + 9)},
                 {false, {2, 3, 0, 1, 2, 3, 0, 2, 3}}}),
         ""},
        {"fewer normals on the faces' own list, all named",
         binary({{false, {4}}, {true, square}, {false, {2, 3, 0, 1, 2, 3, 0, 2, 1}}},
                {{false, {3}}, {true, std::vector<uint32_t>(up.begin(), up.begin() + 9)},
                 {false, {2, 3, 0, 1, 2, 3, 0, 2, 1}}}),
         squareText + " 2; 3;0,1,2;, 3;0,2,1;; MeshNormals { 3; 0;0;-1;, 0;0;-1;, 0;0;-1;; 2; 3;0,1,2;, 3;0,2,1;; } }"},
        {"a position that is no number",
         binary({{false, {4}}, {true, {f(0), f(0), f(0), f(0), f(1), f(0), f(1), f(NAN), f(0), f(1), f(0), f(0)}},
                 {false, {2, 3, 0, 1, 2, 3, 0, 2, 3}}},
                {}),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = LoadText(c.bytes);
        if (c.sameAsText.empty()) {
            EXPECT_FALSE(got.mesh);
            EXPECT_FALSE(got.error.empty());
            continue;
        }
        // The expected mesh comes from the text reader and not from numbers written out here, so
        // the test checks that the two agree, not that either is right by itself.
        auto want = LoadText("xof 0303txt 0032 Mesh { " + c.sameAsText);
        ASSERT_TRUE(want.mesh) << want.error;
        ASSERT_TRUE(got.mesh) << got.error;
        meshtest::ExpectSameBuffers(*want.mesh, *got.mesh);
        EXPECT_EQ(want.hadNormals, got.hadNormals);
    }
}

TEST(XFile, ABinaryMaterialListReadsAsItsText) {
    // Two triangles and a material list held in one binary list of integers,
    // as the cache writes it, against the same list as text.
    auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    // The list holds the material count, the id count and the ids, all in one run of integers. The
    // count of Material objects is passed separately, and the loop below gives it from the list's
    // first number so that the two match.
    auto binary = [&](const std::vector<uint32_t>& list, int materials) {
        std::string s = "xof 0303bin 0032";
        auto u16 = [&](uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
        auto u32 = [&](uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
        auto open = [&](const char* type) {
            u16(1);
            u32(uint32_t(std::strlen(type)));
            s += type;
            u16(10);
        };
        auto numbers = [&](bool floats, const std::vector<uint32_t>& values) {
            u16(floats ? 7 : 6);
            u32(uint32_t(values.size()));
            for (uint32_t v : values) u32(v);
        };
        open("Mesh");
        numbers(false, {4});
        numbers(true, {f(0), f(0), f(0), f(0), f(1), f(0), f(1), f(1), f(0), f(1), f(0), f(0)});
        numbers(false, {2, 3, 0, 1, 2, 3, 0, 2, 3});
        open("MeshMaterialList");
        numbers(false, list);
        for (int m = 0; m < materials; ++m) {
            open("Material");
            // Eleven floats: four of diffuse, one power, three specular and three emissive. The
            // power is the material's number, which makes the entries distinguishable when the two
            // results are compared.
            numbers(true, {f(1), f(1), f(1), f(1), f(float(m)), f(0), f(0), f(0), f(0), f(0), f(0)});
            u16(11);
        }
        // The first closing token ends the material list and the second the mesh.
        u16(11);
        u16(11);
        return s;
    };
    auto text = [](const std::string& list, int materials) {
        // The geometry repeats the binary numbers above, so the two must be changed together.
        std::string s = "xof 0303txt 0032 Mesh { 4; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;; 2; 3;0,1,2;, 3;0,2,3;;"
                        " MeshMaterialList { " + list;
        for (int m = 0; m < materials; ++m)
            s += " Material { 1;1;1;1;; " + std::to_string(m) + "; 0;0;0;; 0;0;0;; }";
        return s + " } }";
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> list;
        std::string listText;   // empty: refused
    } cases[] = {
        {"one id a face", {2, 2, 1, 0}, "2; 2; 1, 0;;"},
        {"one material for all", {2, 2, 1, 1}, "2; 2; 1, 1;;"},
        {"fewer ids than faces", {2, 1, 1}, "2; 1; 1;;"},
        {"more ids than faces", {2, 3, 1, 0, 1}, "2; 3; 1, 0, 1;;"},
        {"no ids", {2, 0}, "2; 0; ;"},
        {"an id past the materials", {2, 2, 0, 2}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the list 2, 2, 0, 2 this writes materials 0 and 1, and the second face asks for 2,
        // one past the end. In the other cases the id count may differ from the two faces and the
        // file still loads, with the text deciding what the result is.
        auto got = LoadText(binary(c.list, int(c.list[0])));
        if (c.listText.empty()) {
            EXPECT_FALSE(got.mesh);
            EXPECT_NE(got.error.find("a face names a material the list does not have"), std::string::npos) << got.error;
            continue;
        }
        auto want = LoadText(text(c.listText, int(c.list[0])));
        ASSERT_TRUE(want.mesh) << want.error;
        ASSERT_TRUE(got.mesh) << got.error;
        meshtest::ExpectSameBuffers(*want.mesh, *got.mesh);
        EXPECT_EQ(want.materials, got.materials);
    }
}

// With 16-bit indices the highest vertex number is 65535, and the face here names 69999. Cutting
// that index down would silently pick a different vertex, so the load has to fail, and the message
// must state the limit.
TEST(XFile, SixteenBitMeshesRefuseMoreVerticesThanTheyReach) {
    std::string text = "xof 0303txt 0032 Mesh { 70000;";
    for (int i = 0; i < 70000; ++i) text += "0;0;0;,";
    // The last vector's comma becomes the semicolon that ends the list of positions.
    text.back() = ';';
    text += " 1; 3;0,1,69999;; }";
    auto narrow = LoadText(text, kMeshSystemMem);
    EXPECT_FALSE(narrow.mesh);
    EXPECT_NE(narrow.error.find("65535"), std::string::npos);
    auto wide = LoadText(text, kMeshSystemMem | kMesh32Bit);
    ASSERT_TRUE(wide.mesh) << wide.error;
    // One triangle uses three of the vertices, yet all 70000 remain: loading does not drop the
    // ones no face names.
    EXPECT_EQ(wide.mesh->GetNumVertices(), 70000u);
}

// A fan of `faces` triangles around position 0, each with a normal of its own
// (so position 0 splits into one vertex per face), `bones` bones that each
// weigh position 0, and a bone "Tip" on the far corner of the first face.
std::string FanWithBones(int faces, int bones) {
    // Face f has its outer corners at positions 1 + 2f and 2 + 2f, both at x = f + 1. Two faces
    // thus give five positions and the triangles 0,1,2 and 0,3,4. Items end in a semicolon and are
    // parted by commas, and one more semicolon closes each array.
    std::string s = "xof 0303txt 0032 Mesh { " + std::to_string(1 + 2 * faces) + "; 0;0;0;";
    for (int f = 0; f < faces; ++f) s += ", " + std::to_string(f + 1) + ";0;0;, " + std::to_string(f + 1) + ";1;0;";
    s += "; " + std::to_string(faces) + ";";
    for (int f = 0; f < faces; ++f)
        s += (f ? ", 3;0," : " 3;0,") + std::to_string(1 + 2 * f) + "," + std::to_string(2 + 2 * f) + ";";
    s += "; MeshNormals { " + std::to_string(faces) + ";";
    // The normals are (0,0,1), (0,0,2) and so on: the same direction but different numbers, which
    // is enough to keep the corners at position 0 from being shared.
    for (int f = 0; f < faces; ++f) s += (f ? ", 0;0;" : " 0;0;") + std::to_string(f + 1) + ";";
    s += "; " + std::to_string(faces) + ";";
    for (int f = 0; f < faces; ++f) {
        const std::string n = std::to_string(f);
        s += (f ? ", 3;" : " 3;") + n + "," + n + "," + n + ";";
    }
    s += "; }";
    const char* identity = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;";
    // The identity text already ends the matrix with its two semicolons, so only the closing brace
    // follows. The bones B0, B1 and so on all weigh position 0 with 1.0.
    for (int b = 0; b < bones; ++b) s += " SkinWeights { \"B" + std::to_string(b) + "\"; 1; 0; 1.0; " + identity + " }";
    s += std::string(" SkinWeights { \"Tip\"; 1; 1; 0.5; ") + identity + " } }";
    return s;
}

TEST(XFile, WeightsFollowEverySplitUpToALimit) {
    XFileData file;
    std::string error;
    // Four faces turn position 0 into four vertices, so each of the three B bones grows from one
    // weight to four, 12 in all.
    const std::string fan = FanWithBones(4, 3);
    ASSERT_TRUE(ParseXFile(reinterpret_cast<const uint8_t*>(fan.data()), fan.size(), kMeshSystemMem, file, &error))
        << error;
    const XMeshContainer& m = file.root.meshes.at(0);
    ASSERT_TRUE(m.mesh && m.skin);
    const SkinInfo& skin = *m.skin;
    ASSERT_EQ(skin.GetNumBones(), 4u);
    for (uint32_t b = 0; b < 3; ++b) {
        const SkinInfo::Bone& bone = *skin.GetBone(b);
        EXPECT_EQ(bone.vertices.size(), 4u) << "bone " << b;
        for (uint32_t v : bone.vertices) EXPECT_EQ(m.mesh->Position(v), Vec3{}) << "bone " << b;
    }
    // Position 1 belongs to the first face alone, so it is not split and Tip keeps its single
    // weight.
    EXPECT_EQ(skin.GetBone(3)->vertices.size(), 1u);
    EXPECT_EQ(skin.GetMaxVertexInfluences(), 3u);   // every copy of position 0
    EXPECT_EQ(skin.GetMaxFaceInfluences(), 4u);     // the first face also has the tip

    // A few hundred kilobytes would otherwise spread into more weights than a
    // mesh may have vertices (hundreds of megabytes, and minutes of work).
    const std::string wide = FanWithBones(4097, 4097);
    EXPECT_FALSE(ParseXFile(reinterpret_cast<const uint8_t*>(wide.data()), wide.size(), kMeshSystemMem, file, &error));
    EXPECT_NE(error.find("SkinWeights: too many weights"), std::string::npos) << error;
}

// Goes through the named-file loader, which returns only false and sends the reason to the log, so
// the test has to read the log to see it.
TEST(XFile, LoadingFromTheDataTreeReportsItsFailures) {
    test::TempTree tree;
    tree.Write("models/box.x", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,9;; }");
    // The sink below captures nothing, so the line it keeps must be static. Being static it
    // outlives one run of the test, hence the clearing before use.
    static std::string seen;
    seen.clear();
    // Each log line replaces the one before, so a check has to follow its own load directly.
    LogSink old = SetLogSink([](std::string_view line) { seen = line; });
    std::unique_ptr<Mesh> mesh;
    std::vector<ExtendedMaterial> materials;
    // The file was written as models/box.x and is asked for with other letter case and a
    // backslash. The error about a vertex out of range, from corner 9 of 3, shows that it was
    // found and parsed, and the message keeps the path as the caller spelled it.
    EXPECT_FALSE(LoadMeshFromX("Models\\Box.x", kMeshSystemMem, mesh, materials));
    EXPECT_NE(seen.find("Models\\Box.x: Mesh: a face names a vertex out of range"), std::string::npos) << seen;
    EXPECT_FALSE(LoadMeshFromX("models\\missing.x", kMeshSystemMem, mesh, materials));
    EXPECT_NE(seen.find("cannot be read"), std::string::npos) << seen;
    // The checks above are EXPECT and not ASSERT, so a failed one does not return early and leave
    // this test's sink in place for the tests that follow.
    SetLogSink(old);
}

} // namespace
