// The mesh manager: loading once, the "!opt\" cache, recentring, lightmap
// coordinates, face counts, refused paths and files, device reset.
#include "engine/EEngine.h"
#include "tests/engine/MeshEngineSupport.h"

#include "tests/support/EngineTestAccess.h"
#include "tests/support/MeshShapes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace plat;
using meshtest::BoxX;
using meshtest::MeshTree;

namespace {

// A copy that outlives its record: both meshes are clones and the rest is held by value. A test
// can therefore empty the manager, load the file again and still compare the new record with the
// old one.
struct Snapshot {
    std::unique_ptr<Mesh> system, video;
    std::vector<ExtendedMaterial> materials;
    std::vector<AttributeRange> table;
    Vec3 min, max;
    float radius = 0;
    std::vector<int> faceCounts;
};

// Needs a record that holds both its system and its video mesh, as both are dereferenced
// unchecked.
Snapshot Take(const strmesh& r) {
    Snapshot s;
    // Cloning with the mesh's own options and declaration keeps index size and vertex layout the
    // same, so the buffers of two snapshots can be compared directly.
    s.system = r.m_pSystemMesh->CloneMesh(r.m_pSystemMesh->GetOptions(), r.m_pSystemMesh->GetDeclaration());
    s.video = r.m_pVideoMesh->CloneMesh(r.m_pVideoMesh->GetOptions(), r.m_pVideoMesh->GetDeclaration());
    s.materials = r.m_pMaterials;
    s.table = r.m_AttribTable;
    s.min = r.m_vMin;
    s.max = r.m_vMax;
    s.radius = r.m_fRadius;
    // The whole fixed array is taken, entries past the last material included, so a stray count
    // there makes a comparison fail too.
    s.faceCounts.assign(r.m_MeshPolygons, r.m_MeshPolygons + strmesh::kFaceCounts);
    return s;
}

// The same meshes, materials, attribute table, bounds and face counts.
void ExpectSameRecord(const Snapshot& a, const Snapshot& b) {
    meshtest::ExpectSameBuffers(*a.system, *b.system);
    meshtest::ExpectSameBuffers(*a.video, *b.video);
    EXPECT_EQ(a.materials, b.materials);
    EXPECT_EQ(a.table, b.table);
    // Bounds and radius are compared without a tolerance. A load from the cache has to come to the
    // same floats, not merely to close ones.
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.faceCounts, b.faceCounts);
}

// The first AddMesh parses the source and leaves a cache file. DeleteAll then forgets the record,
// so the second AddMesh has to go to disk again, where only the cache is still readable.
TEST(EMeshMgr, CacheIsWrittenOnTheFirstLoadAndReadOnTheSecond) {
    MeshTree tree;
    tree.CopyFixture("cube.x", "models/props/cube.x");
    int index = MeshMgr.AddMesh("models\\props\\Cube.x");
    // Index 0 is the lowest free entry, so this relies on the manager being empty when the test
    // begins.
    ASSERT_EQ(index, 0);
    // The cache name is the whole path in lower case with its separators turned to underscores and
    // "y.x" added: models\props\cube.x becomes models_props_cube.xy.x.
    ASSERT_TRUE(tree.Exists("!opt/models_props_cube.xy.x"));
    strmesh* first = MeshMgr.GetMesh(index);
    Snapshot before = Take(*first);
    EXPECT_EQ(before.system->GetDeclaration(), EMeshMgr::MeshVertexDecl());
    EXPECT_FALSE(before.system->Is32Bit());
    EXPECT_EQ(before.system->GetNumVertices(), 24u);
    EXPECT_EQ(before.system->GetNumFaces(), 12u);
    EXPECT_EQ(before.table.size(), 2u);
    // Six triangles for each of the two materials, which together make the 12 faces above.
    EXPECT_EQ(before.faceCounts[0], 6);
    EXPECT_EQ(before.faceCounts[1], 6);
    EXPECT_EQ(before.min, (Vec3{-1, -1, -1}));
    // The radius reaches the cube's corners, the square root of 3 or about 1.73, and not just its
    // sides at distance 1.
    EXPECT_EQ(before.radius, Length(Vec3{1, 1, 1}));
    // The video mesh carries tangent frames; the system mesh does not.
    EXPECT_NE(before.video->GetVec3(0, DeclUsage::Tangent), Vec3{});
    EXPECT_EQ(before.system->GetVec3(0, DeclUsage::Tangent), Vec3{});

    // The second run reads the cache: the source may even be gone.
    MeshMgr.DeleteAll();
    // The index must resolve to nothing here. Otherwise the next AddMesh could hand back the
    // record in memory and the cache would go untested.
    EXPECT_EQ(MeshMgr.GetMesh(index), nullptr);
    // Text that cannot be parsed makes a load from the source fail with -1. It also shows that a
    // source written after its cache does not make the cache stale.
    tree.Write("models/props/cube.x", "not a mesh any more");
    index = MeshMgr.AddMesh("models\\props\\cube.x");
    ASSERT_EQ(index, 0);
    Snapshot after = Take(*MeshMgr.GetMesh(index));
    ExpectSameRecord(before, after);
}

// A wavy textured grid of columns x rows quads with normals, the upper half of
// a second material, as text.
std::string TexturedGridX(int columns, int rows) {
    // Both arguments must be at least 1, as they divide the texture coordinates. A grid of 60 x 40
    // has 61 * 41 = 2501 vertices and 2400 quads, which make 4800 triangles.
    std::string positions, normals, uvs, faces;
    const int n = (columns + 1) * (rows + 1);
    char buf[160];
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            // In the text format a comma parts the entries of an array and a semicolon ends it, so
            // only the very last entry gets the semicolon.
            const char* end = r == rows && c == columns ? ";" : ",";
            std::snprintf(buf, sizeof buf, "%d;%g;%d;%s\n", c, std::sin(float(c) * 0.7f) * std::cos(float(r) * 0.3f), r, end);
            positions += buf;
            // Each normal points straight up and does not follow the waves.
            std::snprintf(buf, sizeof buf, "0;1;0;%s\n", end);
            normals += buf;
            std::snprintf(buf, sizeof buf, "%g;%g;%s\n", float(c) / float(columns), float(r) / float(rows), end);
            uvs += buf;
        }
    std::string materials;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // a and b are the quad's corners in this row and the next. With 60 columns, row 1 and
            // column 2 give a = 63 and b = 124, so the face is 63, 124, 125, 64.
            const int a = r * (columns + 1) + c, b = a + columns + 1;
            const char* end = r == rows - 1 && c == columns - 1 ? ";" : ",";
            std::snprintf(buf, sizeof buf, "4;%d,%d,%d,%d;%s\n", a, b, b + 1, a + 1, end);
            faces += buf;
            // Of 40 rows, 0 to 19 get material 0 and 20 to 39 material 1. With an odd number the
            // middle row goes to material 0.
            materials += std::string(r * 2 < rows ? "0" : "1") + end;
        }
    const std::string count = std::to_string(rows * columns);
    // The face list is written twice, for the positions and for the normals. This works because
    // there is exactly one normal per vertex, in the same order.
    return "xof 0303txt 0032\nMesh {\n" + std::to_string(n) + ";\n" + positions + count + ";\n" + faces +
           "MeshNormals {\n" + std::to_string(n) + ";\n" + normals + count + ";\n" + faces + "}\n" +
           "MeshTextureCoords {\n" + std::to_string(n) + ";\n" + uvs + "}\n" + "MeshMaterialList { 2; " + count +
           "; " + materials + "; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"grass.tga\"; } }" +
           " Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"rock.tga\"; } } }\n}\n";
}

// Each case is loaded from its source, forgotten, and loaded again from the cache. The cases can
// share one tree because each path has its own cache name.
TEST(EMeshMgr, ASecondRunFromTheCacheGivesTheFirstRunsMesh) {
    // The drawing mesh holds the system mesh's triangles in the order the
    // vertex cache wants; reading the cache must come to the very same meshes.
    struct Case {
        const char* path;
        std::string text;
    } cases[] = {
        {"models\\grid.x", TexturedGridX(60, 40)},
        {"models\\many.x", meshtest::TrianglesX(70)},
        {"prefabs\\crate.x", BoxX({0, 0, 0}, {10, 10, 10})},
        {"models\\bowtie.x",
         "xof 0303txt 0032 Mesh { 5; 0;0;0;, 1;1;0;, 1;-1;0;, -1;1;0;, -1;-1;0;; 2; 3;0,1,2;, 3;0,4,3;; }"},
    };
    MeshTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string file = c.path;
        // The test tree is addressed with forward slashes, the manager with backslashes.
        std::replace(file.begin(), file.end(), '\\', '/');
        tree.Write(file, c.text);
        int index = MeshMgr.AddMesh(c.path);
        ASSERT_GE(index, 0);
        Snapshot first = Take(*MeshMgr.GetMesh(index));
        // The two meshes are compared as sets of faces, because their triangles may stand in a
        // different order.
        EXPECT_EQ(meshtest::FaceSet(*first.video), meshtest::FaceSet(*first.system));

        MeshMgr.DeleteAll();
        tree.Write(file, "not a mesh any more");   // the second run can only have read the cache
        index = MeshMgr.AddMesh(c.path);
        ASSERT_GE(index, 0);
        ExpectSameRecord(first, Take(*MeshMgr.GetMesh(index)));
        // Leaves the manager empty, so that the next case does not meet this one's record.
        MeshMgr.DeleteAll();
    }
}

// Here the sources stay intact, so the test has to prove in another way that the second load had a
// cache to read.
TEST(EMeshMgr, TheCacheGivesTheFirstRunsMeshForTheSampleMeshesAndALargeSphere) {
    // The cache load reads straight into the mesh layout and makes the drawing
    // mesh in batches; every byte must still be what the first run made. The
    // sphere is the benchmark's shape (with a face count that is no multiple of
    // four); the sample meshes are the game's own.
    std::vector<std::string> paths = {"models\\sphere.x"};
    MeshTree tree;
    tree.Write("models/sphere.x", test::SphereX(61, 123));
    const std::filesystem::path data = ZORV_SOURCE_DATA_DIR;
    for (const char* folder : {"meshes", "prefabs"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data / folder)) {
            if (entry.path().extension() != ".x") continue;
            // The path is taken relative to the data folder, so files below prefabs keep that
            // prefix and go through recentring as they do in the game.
            std::string relative = std::filesystem::relative(entry.path(), data).generic_string();
            // Binary mode keeps the bytes as they are; translated line ends would damage a mesh
            // stored in the binary form.
            std::ifstream in(entry.path(), std::ios::binary);
            tree.Write(relative, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            std::replace(relative.begin(), relative.end(), '/', '\\');
            paths.push_back(relative);
        }
    // Without this, data folders with no meshes in them would leave only the sphere to test, and
    // the test would still pass.
    ASSERT_GT(paths.size(), 5u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        int index = MeshMgr.AddMesh(path.c_str());
        ASSERT_GE(index, 0);
        Snapshot first = Take(*MeshMgr.GetMesh(index));
        MeshMgr.DeleteAll();
        std::string cache = EMeshMgr::CacheName(path.c_str());
        std::replace(cache.begin(), cache.end(), '\\', '/');
        // If no cache had been written, the second load would parse the source again, and two
        // equal results would say nothing about the cache.
        ASSERT_TRUE(tree.Exists(cache));   // the second run reads it
        index = MeshMgr.AddMesh(path.c_str());
        ASSERT_GE(index, 0);
        ExpectSameRecord(first, Take(*MeshMgr.GetMesh(index)));
        MeshMgr.DeleteAll();
    }
}

// A cache that cannot be read costs only time: the failure is logged, the source is parsed
// instead, and the cache file is written anew.
TEST(EMeshMgr, ABrokenCacheIsMadeAgainFromItsSource) {
    MeshTree tree;
    tree.CopyFixture("cube.x", "models/cube.x");
    // The header is well formed and one lone byte follows it, so the file is found and opened but
    // yields no mesh.
    tree.Write("!opt/models_cube.xy.x", "xof 0303bin 0032\x01");
    int index = MeshMgr.AddMesh("models\\cube.x");
    ASSERT_GE(index, 0);
    EXPECT_EQ(MeshMgr.GetSystemMesh(index)->GetNumFaces(), 12u);
    EXPECT_TRUE(tree.ConsoleSaid("Reading mesh failed: !opt\\models_cube.xy.x"));
    // The broken file had 17 bytes, so anything above 100 has to be a new one.
    EXPECT_GT(tree.Read("!opt/models_cube.xy.x").size(), 100u);   // rewritten
}

// Names are matched without regard to case, both when adding and when finding, so one file takes
// one entry however it is spelled.
TEST(EMeshMgr, OneFileLoadsOnceWhateverItsCase) {
    MeshTree tree;
    tree.CopyFixture("cube.x", "models/a/b.x");
    tree.CopyFixture("cube_split.x", "models/a/c.x");
    int a = MeshMgr.AddMesh("models\\a\\b.x");
    int b = MeshMgr.AddMesh("MODELS\\A\\B.X");
    int c = MeshMgr.AddMesh("models\\a\\c.x");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(MeshMgr.FindMesh("Models\\A\\c.x"), MeshMgr.GetMesh(1));
    // Index 2 is in range but empty, while -1 and kMaxMeshes lie just outside either end. All
    // three give null instead of reading past the table.
    EXPECT_EQ(MeshMgr.GetMesh(2), nullptr);
    EXPECT_EQ(MeshMgr.GetMesh(-1), nullptr);
    EXPECT_EQ(MeshMgr.GetMesh(EMeshMgr::kMaxMeshes), nullptr);
    EXPECT_EQ(MeshMgr.GetVideoMesh(7), nullptr);
    // The freed entry is the lowest one taken again.
    MeshMgr.DeleteMesh(MeshMgr.GetMesh(0));
    EXPECT_EQ(MeshMgr.AddMesh("models\\a\\b.x"), 0);
}

// Whether a mesh is recentred depends on its path alone: it must lie below prefabs and must not
// have "nocenter" in its name, in whatever case. The same box is loaded under three paths to tell
// these apart.
TEST(EMeshMgr, PrefabsAreRecentredUnlessTheNameSaysNoCenter) {
    MeshTree tree;
    std::string box = BoxX({0, 0, 0}, {10, 10, 10});
    tree.Write("prefabs/x/box.x", box);
    tree.Write("prefabs/x/box_nocenter.x", box);
    tree.Write("models/box.x", box);
    // A writable array and not a literal, so that a load which lowered the case in place would be
    // caught by the comparison below.
    char path[] = "Prefabs\\X\\Box_NoCenter.x";
    int kept = MeshMgr.AddMesh(path);
    // The caller's text stays as it was; the cache name is in lower case.
    EXPECT_STREQ(path, "Prefabs\\X\\Box_NoCenter.x");
    EXPECT_EQ(EMeshMgr::CacheName("prefabs\\x\\box_nocenter.x"), "!opt\\prefabs_x_box_nocenter.xy.x");
    EXPECT_TRUE(tree.Exists("!opt/prefabs_x_box_nocenter.xy.x"));
    ASSERT_GE(kept, 0);
    EXPECT_FALSE(MeshMgr.GetMesh(kept)->m_bRecenter);
    EXPECT_EQ(MeshMgr.GetMesh(kept)->m_vMin, (Vec3{0, 0, 0}));

    int centred = MeshMgr.AddMesh("prefabs\\x\\box.x");
    ASSERT_GE(centred, 0);
    // The box runs from 0 to 10 and its centre is 5 on each axis. Moving it by -5 gives -5 to 5.
    EXPECT_EQ(MeshMgr.GetMesh(centred)->m_vMin, (Vec3{-5, -5, -5}));
    EXPECT_EQ(MeshMgr.GetMesh(centred)->m_vMax, (Vec3{5, 5, 5}));
    int plain = MeshMgr.AddMesh("models\\box.x");
    ASSERT_GE(plain, 0);
    EXPECT_EQ(MeshMgr.GetMesh(plain)->m_vMax, (Vec3{10, 10, 10}));
    // Read back from the cache, the centred box stays centred.
    MeshMgr.DeleteAll();
    centred = MeshMgr.AddMesh("prefabs\\x\\box.x");
    EXPECT_EQ(MeshMgr.GetMesh(centred)->m_vMin, (Vec3{-5, -5, -5}));
}

// A bad name in a world or script file refuses that mesh only: no quit is
// asked for, which would end the game and lose what was not saved.
TEST(EMeshMgr, PathsOutsideTheAllowedCharactersAreRefusedAndTheGameGoesOn) {
    MeshTree tree;
    // The quit flag belongs to the engine and is shared between tests. Clearing it first makes the
    // check at the end speak for this test alone.
    EngineTestAccess::Quit() = false;
    // The first two refused paths have a real mesh behind them, so it is the name that is refused
    // and not a file that was not found.
    tree.CopyFixture("cube.x", "models/bad name.x");
    tree.CopyFixture("cube.x", "outside.x");
    // A space, a climb out of the folder with "..", and a byte beyond ASCII.
    const char* refused[] = {"models\\bad name.x", "models\\..\\..\\outside.x", "models\\caf\xe9.x"};
    for (const char* path : refused) {
        EXPECT_EQ(MeshMgr.AddMesh(path), -1) << path;
        EXPECT_TRUE(tree.ConsoleSaid(std::string("*** Mesh ") + path + " failed!")) << path;
    }
    EXPECT_TRUE(tree.ConsoleSaid("Mesh path refused"));
    EXPECT_NE(tree.Read("!error.txt").find("models\\bad name.x"), std::string::npos);
    EXPECT_EQ(MeshMgr.FindMesh("models\\bad name.x"), nullptr);
    EXPECT_EQ(MeshMgr.GetMesh(0), nullptr);   // the record went with the failure
    // No cache folder exists, so the refusal came before anything was written for these meshes.
    EXPECT_FALSE(tree.Exists("!opt"));
    float quit = 0;
    EXPECT_TRUE(Console.GetVariable("quit", &quit));
    EXPECT_EQ(quit, 0.0f);
    EXPECT_FALSE(Engine.QuitRequested());
}

// A failed load gives -1 and leaves its reason in the console and in the error file, so a caller
// has only the index to check.
TEST(EMeshMgr, ABadSourceFileIsRefusedWithItsReason) {
    MeshTree tree;
    // Three vertices have the indices 0 to 2, so the 3 in the face is the first value out of
    // range.
    tree.Write("models/broken.x", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }");
    EXPECT_EQ(MeshMgr.AddMesh("models\\broken.x"), -1);
    EXPECT_TRUE(tree.ConsoleSaid("a face names a vertex out of range"));
    EXPECT_TRUE(tree.ConsoleSaid("D3DXLoadMeshFromXmodels\\broken.x failed"));
    EXPECT_NE(tree.Read("!error.txt").find("*** Mesh models\\broken.x failed!"), std::string::npos);
    // A file that is not there, an empty name and a null name end in the same -1 as a file that
    // cannot be parsed.
    EXPECT_EQ(MeshMgr.AddMesh("models\\missing.x"), -1);
    EXPECT_EQ(MeshMgr.AddMesh(""), -1);
    EXPECT_EQ(MeshMgr.AddMesh(nullptr), -1);
}

// A file with the same name and "_lightmap" before the extension supplies the second set of
// texture coordinates. It has three vertices here against the mesh's four, so the copy must stop
// at the shorter of the two.
TEST(EMeshMgr, ALightmapMeshFillsOnlyAsManyVerticesAsItHas) {
    MeshTree tree;
    tree.Write("models/lm.x",
               "xof 0303txt 0032 Mesh { 4; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;; 1; 4;0,1,2,3;;"
               " MeshTextureCoords { 4; 0;0;, 0;1;, 1;1;, 1;0;; } }");
    tree.Write("models/lm_lightmap.x",
               "xof 0303txt 0032 Mesh { 3; 0;0;0;, 0;1;0;, 1;1;0;; 1; 3;0,1,2;;"
               " MeshTextureCoords { 3; 0.5;0.5;, 0.25;0.25;, 0.75;0.75;; } }");
    int index = MeshMgr.AddMesh("models\\lm.x");
    ASSERT_GE(index, 0);
    const Mesh& m = *MeshMgr.GetSystemMesh(index);
    ASSERT_EQ(m.GetNumVertices(), 4u);
    int filled = 0;
    for (uint32_t v = 0; v < 4; ++v) {
        float uv1[2];
        m.GetFloats(v, DeclUsage::TexCoord, 1, uv1, 2);
        // Loading may reorder vertices, so each one is recognised by its position and not by its
        // index.
        Vec3 p = m.Position(v);
        if (p == Vec3{1, 0, 0}) {
            // This corner's own first coordinate is 1, so the 0 also shows that the first set was
            // not copied in as a substitute.
            EXPECT_EQ(uv1[0], 0.0f);   // beyond the lightmap mesh: stays as it was
        } else {
            ++filled;
            float expected = p == Vec3{0, 0, 0} ? 0.5f : p == Vec3{0, 1, 0} ? 0.25f : 0.75f;
            EXPECT_EQ(uv1[0], expected);
        }
    }
    // Proves that just one of the four vertices took the branch for the unfilled corner.
    EXPECT_EQ(filled, 3);
}

// Each of the 70 triangles has its own material, so a correct count is 1 wherever there is room
// for one.
TEST(EMeshMgr, FaceCountsExistForTheFirst64MaterialsOnly) {
    MeshTree tree;
    tree.Write("models/many.x", meshtest::TrianglesX(70));
    int index = MeshMgr.AddMesh("models\\many.x");
    ASSERT_GE(index, 0);
    const strmesh& r = *MeshMgr.GetMesh(index);
    EXPECT_EQ(r.m_nMaterials, 70);
    for (int i = 0; i < strmesh::kFaceCounts; ++i) EXPECT_EQ(r.m_MeshPolygons[i], 1) << i;
    // The file format has no ambient colour in its materials; the loader fills it in from the
    // diffuse one.
    EXPECT_EQ(r.m_pMeshMaterials[3].Ambient, r.m_pMeshMaterials[3].Diffuse);

    EMesh mesh;
    ASSERT_TRUE(mesh.Create("models\\many.x"));
    EXPECT_EQ(mesh.m_nSubsets, 70);
    EXPECT_EQ(mesh.m_MeshPolygons[63], 1);
    // The object has 70 subsets but takes its counts from the record's 64 entries. Subsets 64 to
    // 69 therefore read 0 although each has one triangle, so a count of 0 there does not mean an
    // empty subset.
    EXPECT_EQ(mesh.m_MeshPolygons[64], 0);
    EXPECT_EQ(mesh.m_MeshPolygons[69], 0);
    // Subsets without a texture are logged, and still get their material.
    EXPECT_NE(tree.Read("!error.txt").find("Mesh models\\many.x - empty subset 1!"), std::string::npos);
    EXPECT_EQ(tree.Read("!error.txt").find("empty subset 0!"), std::string::npos);
    EXPECT_EQ(mesh.m_pMeshMaterials[1].Ambient, (ColorValue{0.5f, 0.25f, 1, 1}));
}

// The record stays in place through the reset, so the reference r remains good; only the video
// mesh is made again.
TEST(EMeshMgr, ADeviceResetRebuildsTheVideoMeshesWithTheSameCounts) {
    MeshTree tree;
    tree.CopyFixture("cube.x", "models/cube.x");
    int index = MeshMgr.AddMesh("models\\cube.x");
    strmesh& r = *MeshMgr.GetMesh(index);
    const Mesh* old = r.m_pVideoMesh.get();
    std::vector<int> counts(r.m_MeshPolygons, r.m_MeshPolygons + strmesh::kFaceCounts);
    // Cloned before the device is lost, because the old video mesh cannot be relied on afterwards.
    auto copy = old->CloneMesh(old->GetOptions(), old->GetDeclaration());
    MeshMgr.OnLostDevice();
    MeshMgr.OnResetDevice();
    ASSERT_TRUE(r.m_pVideoMesh);
    // A rebuild that added to the counts instead of setting them would show up here as doubled
    // numbers.
    EXPECT_EQ(std::vector<int>(r.m_MeshPolygons, r.m_MeshPolygons + strmesh::kFaceCounts), counts);
    meshtest::ExpectSameBuffers(*copy, *r.m_pVideoMesh);
}

} // namespace

namespace {

// Corner 0 joins two triangles that share no edge. Cleaning gives each triangle its own copy of
// it, so the 5 vertices of the file become 6.
TEST(EMeshMgr, AMeshWithBowtiesLoadsThroughCleanAndWeld) {
    MeshTree tree;
    // Two triangles meeting only in their shared corner 0.
    tree.Write("models/bowtie.x",
               "xof 0303txt 0032 Mesh { 5; 0;0;0;, 1;1;0;, 1;-1;0;, -1;1;0;, -1;-1;0;; 2; 3;0,1,2;, 3;0,4,3;; }");
    int index = MeshMgr.AddMesh("models\\bowtie.x");
    ASSERT_GE(index, 0);
    EXPECT_EQ(MeshMgr.GetSystemMesh(index)->GetNumVertices(), 6u);
    MeshMgr.DeleteAll();
    index = MeshMgr.AddMesh("models\\bowtie.x");
    ASSERT_GE(index, 0);
    // The cache holds the split mesh, and reading it neither splits the corner again nor welds it
    // back to 5.
    EXPECT_EQ(MeshMgr.GetSystemMesh(index)->GetNumVertices(), 6u);
}

} // namespace
