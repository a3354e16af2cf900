// The inertia files of construction prefabs: naming, the reader's rules, the
// written text, loading the folder, computing a missing mesh once, and what a
// damaged file, a full table or an unwritable folder do.
#include "base/TextUtils.h"
#include "physics/RigidBodyParametersMgr.h"
#include "tests/physics/InertiaShapes.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using physicstest::PhysicsScene;

constexpr const char* kCube = "prefabs\\special\\cube24.x";
// The name FileName() gives for kCube, spelt with forward slashes for the scene's file helpers:
// "prefabs\special\cube24.x" has its backslashes turned into underscores, is cut at the full stop
// and gets ".txt". Change both constants together, or the tests look for a file the manager never
// writes.
constexpr const char* kCubeFile = "!opt/rigid_body_physics_parameters/prefabs_special_cube24.txt";

// A closed cube of side 2 about the origin, 24 vertices at its 8 corners, as
// a model the engine loads.
void MakeCubeModel() {
    const inertiatest::TriangleList cube = inertiatest::SplitFaceBox({-1, -1, -1}, {1, 1, 1});
    std::vector<coltest::Face> faces;
    // Every three indices are one triangle, so the index list is regrouped into the faces that
    // MakeModel takes.
    for (size_t i = 0; i < cube.indices.size(); i += 3)
        faces.push_back({cube.indices[i], cube.indices[i + 1], cube.indices[i + 2]});
    coltest::MakeModel(kCube, cube.vertices, faces);
    PhysicsScene::Install(kCube);
}

// Runs the reader on a text as if it were a file. The stream is closed here, after the reader
// returns, so ReadParameters must leave it open. On a refusal `reason` holds the explanation.
bool Read(const std::string& text, InertiaParameters& entry, std::string& reason) {
    FILE* stream = test::StreamWith(text);
    const bool ok = RigidBodyParametersMgr::ReadParameters(stream, entry, reason);
    std::fclose(stream);
    return ok;
}

class InertiaFiles : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so each one starts with its own scene
    // and no files from the test before.
    PhysicsScene scene;
};

TEST(InertiaFileNames, BackslashesBecomeUnderscoresAndTheNameEndsAtItsFirstFullStop) {
    // Only the mesh's part of the name is changed; the folder in front keeps its backslashes.
    // "..\..\escape.x" begins with a full stop, so the cut leaves an empty name and the result is
    // just ".txt" inside the folder. "a.b\c.x" is cut in its directory part and gives "a.txt".
    const struct {
        const char* mesh;
        const char* file;
    } cases[] = {
        {"prefabs\\object_physics\\m26_object_physics.x", "prefabs_object_physics_m26_object_physics.txt"},
        {"a.b\\c.x", "a.txt"},
        {"x/y\\z.x", "x/y_z.txt"},          // forward slashes stay
        {"..\\..\\escape.x", ".txt"},       // the cut leaves no way out of the folder
        {"noextension", "noextension.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RigidBodyParametersMgr::FileName(c.mesh), std::string("!opt\\rigid_body_physics_parameters\\") + c.file)
            << c.mesh;
}

// A whole file as the program writes it: the mesh "base.x", a diagonal
// tensor and its inverse, three mesh vertices welded into two.
std::string BaseFile() {
    InertiaParameters entry;
    CopyText(entry.m_szMeshFileName, sizeof entry.m_szMeshFileName, "base.x");
    // Index d * 4 walks the diagonal of a 3 x 3 matrix stored by rows: elements 0, 4 and 8 become
    // 2, 3 and 4, with 1/2, 1/3 and 1/4 in the inverse. The reader's cases quote some of the
    // resulting lines word for word, so new values here need new texts there.
    for (int d = 0; d < 3; ++d) {
        entry.m_Ibody[d * 4] = 2.0 + d;
        entry.m_Ibodyinv[d * 4] = 1.0 / (2.0 + d);
    }
    // Mesh vertices 0 and 2 share distinct vertex 0, and vertex 1 is distinct vertex 1. The second
    // map goes back to the first mesh vertex of each group.
    entry.m_MapOldVerticesToNew = {0, 1, 0};
    entry.m_MapNewVerticesToOld = {0, 1};
    return RigidBodyParametersMgr::FormatParameters(entry);
}

// The base file with one line taken out.
std::string Without(const std::string& line) {
    std::string text = BaseFile();
    // The newline is part of the search, so the match must reach the end of its line. A line that
    // is not found leaves the text whole; the reader then accepts it and the case that expected a
    // refusal fails, which shows that the quoted line no longer matches the format.
    const size_t at = text.find(line + "\n");
    if (at != std::string::npos) text.erase(at, line.size() + 1);
    return text;
}

TEST(InertiaFileReader, KeywordRulesAndRefusals) {
    // Most cases add a line before or after a good file, so that only this line can decide the
    // outcome. Added at the end, it replaces what the base file said: "IBODY_ROW 1 1.5 2.25 -3"
    // fills elements 3 to 5, hence -3 at element 5. That value is accepted because it lies off the
    // diagonal; the same -3 at element 4 is a negative moment and is refused.
    const struct {
        const char* what;
        std::string text;
        bool ok;
        const char* name;
        int element;   // of Ibody, or -1
        double value;
        // The expected name, element and maps are compared for accepted texts only; refused cases
        // leave them empty.
        std::vector<uint32_t> oldToNew, newToOld;
    } cases[] = {
        {"the whole file", BaseFile(), true, "base.x", 8, 4, {0, 1, 0}, {0, 1}},
        {"capital keywords, blanks and tabs",
         BaseFile() + "  MESH_FILENAME Prefabs\\A.x  \n\tIBODY_ROW 1 1.5 2.25 -3\n", true, "Prefabs\\A.x", 5, -3,
         {0, 1, 0}, {0, 1}},
        {"the last name of a file wins", "mesh_filename first.x\n" + BaseFile() + "mesh_filename second.x\n", true,
         "second.x", -1, 0, {0, 1, 0}, {0, 1}},
        {"twelve decimals survive", BaseFile() + "ibody_row 0 0.166666666667 0 0\n", true, "base.x", 0, 0.166666666667,
         {0, 1, 0}, {0, 1}},
        {"a repeated count replaces its map", "num_old_vertices 5\n" + BaseFile(), true, "base.x", -1, 0, {0, 1, 0},
         {0, 1}},
        {"blank lines pass", " \n\n" + BaseFile() + "   \n", true, "base.x", -1, 0, {0, 1, 0}, {0, 1}},
        {"row 7", BaseFile() + "ibody_row 7 0 0 4.125\n", false, "", -1, 0, {}, {}},
        {"row -1", BaseFile() + "ibody_row -1 9 0 0\n", false, "", -1, 0, {}, {}},
        {"a map line before its count", "map_old_vertices_to_new 1 0\n" + BaseFile(), false, "", -1, 0, {}, {}},
        {"a map line outside the counts", BaseFile() + "map_old_vertices_to_new 0 2\n", false, "", -1, 0, {}, {}},
        {"a map line past its own count", BaseFile() + "map_new_vertices_to_old 2 0\n", false, "", -1, 0, {}, {}},
        {"a line the file never holds", "comment here\n" + BaseFile(), false, "", -1, 0, {}, {}},
        {"a value that is not a number", BaseFile() + "ibody_row 1 0 nan 0\n", false, "", -1, 0, {}, {}},
        {"a value past the double range", BaseFile() + "ibodyinv_row 1 0 1e400 0\n", false, "", -1, 0, {}, {}},
        {"an inertia of 1e20", BaseFile() + "ibody_row 1 0 1e20 0\n", false, "", -1, 0, {}, {}},
        {"a negative moment", BaseFile() + "ibody_row 1 0 -3 0\n", false, "", -1, 0, {}, {}},
        {"a row of two values", BaseFile() + "ibody_row 1 0 3\n", false, "", -1, 0, {}, {}},
        {"a row missing", Without("ibodyinv_row 2 0.000000000000 0.000000000000 0.250000000000"), false, "", -1, 0, {},
         {}},
        {"a map line missing", Without("map_old_vertices_to_new 1 1"), false, "", -1, 0, {}, {}},
        {"half the file", BaseFile().substr(0, BaseFile().size() / 2), false, "", -1, 0, {}, {}},
        {"a count past 16-bit indices", BaseFile() + "num_old_vertices 65537\n", false, "", -1, 0, {}, {}},
        {"a negative count", BaseFile() + "num_new_vertices -1\n", false, "", -1, 0, {}, {}},
        {"one map without the other", Without("num_new_vertices 2"), false, "", -1, 0, {}, {}},
        {"fewer distinct vertices than the old map names",
         "num_old_vertices 4\nnum_new_vertices 2\nmap_old_vertices_to_new 2 0\n", false, "", -1, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InertiaParameters entry;
        std::string reason;
        EXPECT_EQ(Read(c.text, entry, reason), c.ok) << reason;
        // In many refused cases the bad line comes after a complete good file. The name and map
        // must still be empty, so the reader may not hand over what it had gathered before the
        // error.
        if (!c.ok) {
            EXPECT_FALSE(reason.empty());
            EXPECT_STREQ(entry.m_szMeshFileName, "") << "a refused file gives nothing";
            EXPECT_TRUE(entry.m_MapOldVerticesToNew.empty());
            continue;
        }
        EXPECT_STREQ(entry.m_szMeshFileName, c.name);
        // Exact comparison is meant: the text and the expected literal are the same decimal
        // number, so both must become the same double.
        if (c.element >= 0) EXPECT_EQ(entry.m_Ibody[c.element], c.value);
        EXPECT_EQ(entry.m_MapOldVerticesToNew, c.oldToNew);
        EXPECT_EQ(entry.m_MapNewVerticesToOld, c.newToOld);
    }
}

TEST(InertiaFileReader, TheWrittenTextAndItsReadingBack) {
    InertiaParameters entry;
    CopyText(entry.m_szMeshFileName, sizeof entry.m_szMeshFileName, "prefabs\\special\\tri.x");
    // Values picked for the twelve written decimals: 1/6 has to be rounded, -0.25 is exact, and
    // 1e-13 is too small to show and is written as zero.
    const double ibody[9] = {1.0 / 6, 0, -0.25, 0, 2, 0, -0.25, 0, 1e-13};
    std::copy(ibody, ibody + 9, entry.m_Ibody);
    entry.m_Ibodyinv[0] = 6;
    // A negative diagonal element is accepted in the inverse, as the reading back below shows,
    // although the tensor itself may not have one.
    entry.m_Ibodyinv[4] = -0.5;
    entry.m_MapOldVerticesToNew = {0, 1, 0};
    entry.m_MapNewVerticesToOld = {0, 1};
    const std::string text = RigidBodyParametersMgr::FormatParameters(entry);
    // The whole text is compared, including the lines of a single space between the blocks and the
    // order of the maps, new to old first. Elements never set above are expected as zeros, so a
    // new entry must start out cleared.
    EXPECT_EQ(text,
              "mesh_filename prefabs\\special\\tri.x\n \n"
              "ibody_row 0 0.166666666667 0.000000000000 -0.250000000000\n"
              "ibody_row 1 0.000000000000 2.000000000000 0.000000000000\n"
              "ibody_row 2 -0.250000000000 0.000000000000 0.000000000000\n \n"
              "ibodyinv_row 0 6.000000000000 0.000000000000 0.000000000000\n"
              "ibodyinv_row 1 0.000000000000 -0.500000000000 0.000000000000\n"
              "ibodyinv_row 2 0.000000000000 0.000000000000 0.000000000000\n \n"
              "num_old_vertices 3\nnum_new_vertices 2\n \n"
              "map_new_vertices_to_old 0 0\nmap_new_vertices_to_old 1 1\n \n"
              "map_old_vertices_to_new 0 0\nmap_old_vertices_to_new 1 1\nmap_old_vertices_to_new 2 0\n \n \n");

    InertiaParameters back;
    std::string reason;
    ASSERT_TRUE(Read(text, back, reason)) << reason;
    EXPECT_STREQ(back.m_szMeshFileName, entry.m_szMeshFileName);
    // The rounded number comes back, not 1.0 / 6.
    EXPECT_EQ(back.m_Ibody[0], 0.166666666667);
    EXPECT_EQ(back.m_Ibody[2], -0.25);
    EXPECT_EQ(back.m_Ibody[8], 0.0);
    EXPECT_EQ(back.m_Ibodyinv[4], -0.5);
    EXPECT_EQ(back.m_MapOldVerticesToNew, entry.m_MapOldVerticesToNew);
    EXPECT_EQ(back.m_MapNewVerticesToOld, entry.m_MapNewVerticesToOld);
}

TEST(InertiaFileReader, MapsFitOnlyAMeshOfTheirSize) {
    InertiaParameters entry;
    EXPECT_FALSE(entry.MapsFit(0)) << "no maps weld nothing";
    entry.m_MapOldVerticesToNew = {0, 1, 0};
    entry.m_MapNewVerticesToOld = {0, 1};
    // The count must equal the length of the old-to-new map, here 3; a mesh with one vertex more
    // or less is turned down.
    EXPECT_TRUE(entry.MapsFit(3));
    EXPECT_FALSE(entry.MapsFit(4));
    EXPECT_FALSE(entry.MapsFit(2));
    // With two distinct vertices the valid targets are 0 and 1, so the right length alone is not
    // enough.
    entry.m_MapOldVerticesToNew[2] = 2;   // past the distinct vertices
    EXPECT_FALSE(entry.MapsFit(3));
}

TEST_F(InertiaFiles, InitLoadsTheFolderAndTheFirstOfTwoNamesWins) {
    EXPECT_EQ(RigidBodyParametersMgr.Init(), 0);
    EXPECT_TRUE(scene.Exists("!opt/rigid_body_physics_parameters")) << "a missing folder is made";

    // The added lines override the base file's name and row 0. Both files name the same mesh in
    // different case, and a.txt has to win. By byte value "B" comes before "a", so the files may
    // not be taken in plain byte order.
    scene.Write("!opt/rigid_body_physics_parameters/a.txt", BaseFile() + "mesh_filename prefabs\\x.x\nibody_row 0 1 0 0\n");
    scene.Write("!opt/rigid_body_physics_parameters/B.txt", BaseFile() + "MESH_FILENAME PREFABS\\X.X\nibody_row 0 2 0 0\n");
    scene.Write("!opt/rigid_body_physics_parameters/c.txt", "mesh_filename prefabs\\c.x\nnum_old_vertices 70000\n");
    scene.Write("!opt/rigid_body_physics_parameters/d.txt.tmp", "mesh_filename prefabs\\d.x\n");
    scene.Write("!opt/rigid_body_physics_parameters/sub/e.txt", "mesh_filename prefabs\\e.x\n");
    // Both files of the same mesh count. c.txt is refused, d.txt.tmp does not end in .txt, and
    // files in subfolders are not read.
    EXPECT_EQ(RigidBodyParametersMgr.Init(), 2);
    EXPECT_TRUE(scene.ConsoleSaid("Problem with Inertia Tensor file: !opt\\rigid_body_physics_parameters\\c.txt"));
    EXPECT_TRUE(scene.ConsoleSaid("ERROR in RigidBodyParametersMgr: !opt\\rigid_body_physics_parameters\\c.txt, line 2: "
                                  "the vertex count 70000 is not within 0 .. 65536; damaged inertia file refused"))
        << scene.ConsoleText();

    double ibody[9] = {}, ibodyinv[9];
    std::fill(ibodyinv, ibodyinv + 9, -1.0);
    // Either output may be null when the caller wants only the other one.
    ASSERT_TRUE(RigidBodyParametersMgr.GetInertiaTensor("Prefabs\\x.X", ibody, nullptr));
    EXPECT_EQ(ibody[0], 1.0);
    ASSERT_TRUE(RigidBodyParametersMgr.GetInertiaTensor("prefabs\\x.x", nullptr, ibodyinv));
    // a.txt replaced only row 0 of the tensor, so the inverse still holds the base file's 1/2.
    EXPECT_EQ(ibodyinv[0], 0.5);
    EXPECT_FALSE(scene.ConsoleSaid("mesh creation failed")) << "found entries are not computed";

    // A mesh that cannot be loaded has no entry and leaves the outputs alone.
    ibody[0] = 42;
    // The only file naming this mesh was skipped by Init(), so the manager tries to compute the
    // tensor and finds no model to load.
    EXPECT_FALSE(RigidBodyParametersMgr.GetInertiaTensor("prefabs\\d.x", ibody, ibodyinv));
    EXPECT_EQ(ibody[0], 42.0);
    EXPECT_TRUE(scene.ConsoleSaid("ERROR in ComputeAndSaveInertiaTensor(): mesh creation failed: prefabs\\d.x"));
    InertiaParameters unused;
    // Starts at a real entry, so the null check below proves that the failed call cleared it.
    InertiaParameters* entry = &unused;
    EXPECT_FALSE(RigidBodyParametersMgr.GetParameters(nullptr, &entry));
    EXPECT_EQ(entry, nullptr);
}

TEST_F(InertiaFiles, AMissingMeshIsComputedOnceWrittenAndReadAlikeByTheNextRun) {
    MakeCubeModel();
    RigidBodyParametersMgr.Init();
    // Computing needs a temporary object of the mesh; the number of collision records before and
    // after shows whether it was taken out again.
    const int records = CollisionMgr.GetNumRecords();
    InertiaParameters* entry = nullptr;
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters(kCube, &entry));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(CollisionMgr.GetNumRecords(), records) << "the temporary object is gone";
    EXPECT_FALSE(scene.ConsoleSaid("ERROR"));

    // A unit mass in a cube of side 2: a third of 2 on the diagonal.
    for (int i = 0; i < 3; ++i) {
        // Along one axis the mean square over -1 .. 1 is 1/3, and a moment adds two axes: 2/3,
        // with 1.5 as its inverse. The tensor comes from samples, hence the wide tolerance.
        EXPECT_NEAR(entry->m_Ibody[i * 4], 2.0 / 3, 0.03);
        EXPECT_NEAR(entry->m_Ibodyinv[i * 4], 1.5, 0.07);
    }
    EXPECT_EQ(entry->m_MapOldVerticesToNew.size(), 24u);
    EXPECT_EQ(entry->m_MapNewVerticesToOld.size(), 8u);
    EXPECT_TRUE(entry->MapsFit(24));
    // Kept in memory because the file is deleted next and put back for the second run.
    const std::string file = scene.Read(kCubeFile);
    EXPECT_NE(file.find("mesh_filename prefabs\\special\\cube24.x\n"), std::string::npos);
    EXPECT_NE(file.find("num_old_vertices 24\nnum_new_vertices 8\n"), std::string::npos);

    // Asked again: the same entry, nothing computed or written again.
    std::remove((scene.Root() + "/" + kCubeFile).c_str());
    InertiaParameters* again = nullptr;
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters("PREFABS\\SPECIAL\\CUBE24.X", &again));
    EXPECT_EQ(again, entry);
    EXPECT_FALSE(scene.Exists(kCubeFile));

    // The next run reads the very numbers the computing run used.
    const InertiaParameters computed = *entry;
    scene.Write(kCubeFile, file);
    RigidBodyParametersMgr.Reset();
    ASSERT_EQ(RigidBodyParametersMgr.Init(), 1);
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters(kCube, &entry));
    for (int e = 0; e < 9; ++e) {
        // Twelve decimals cannot hold every digit of a computed double. Exact equality therefore
        // requires the computing run to keep the rounded numbers of its file, not its own finer
        // ones.
        EXPECT_EQ(entry->m_Ibody[e], computed.m_Ibody[e]) << e;
        EXPECT_EQ(entry->m_Ibodyinv[e], computed.m_Ibodyinv[e]) << e;
    }
    EXPECT_EQ(entry->m_MapOldVerticesToNew, computed.m_MapOldVerticesToNew);
    EXPECT_EQ(entry->m_MapNewVerticesToOld, computed.m_MapNewVerticesToOld);
}

TEST_F(InertiaFiles, ADamagedFileIsRefusedAndComputedAgain) {
    MakeCubeModel();
    // The count is far above the limit of 65536 and does not fit a signed 32-bit integer either.
    scene.Write(kCubeFile, "mesh_filename prefabs\\special\\cube24.x\nnum_old_vertices 4000000000\n");
    EXPECT_EQ(RigidBodyParametersMgr.Init(), 0);
    EXPECT_TRUE(scene.ConsoleSaid("Problem with Inertia Tensor file"));
    InertiaParameters* entry = nullptr;
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters(kCube, &entry));
    EXPECT_EQ(entry->m_MapOldVerticesToNew.size(), 24u);
    EXPECT_NE(scene.Read(kCubeFile).find("num_old_vertices 24\n"), std::string::npos) << "the file is rewritten";
}

TEST_F(InertiaFiles, AWeldThatNoLongerFitsThePrefabIsComputedAfreshInPlace) {
    MakeCubeModel();
    // Written when the prefab had eight vertices.
    InertiaParameters eight;
    CopyText(eight.m_szMeshFileName, sizeof eight.m_szMeshFileName, kCube);
    eight.m_Ibody[0] = eight.m_Ibody[4] = eight.m_Ibody[8] = 1;
    // Eight vertices, each its own distinct one. The file is well formed, so Init() accepts it;
    // only MapsFit() with the model's 24 vertices reveals that it is out of date.
    for (uint32_t i = 0; i < 8; ++i) {
        eight.m_MapOldVerticesToNew.push_back(i);
        eight.m_MapNewVerticesToOld.push_back(i);
    }
    scene.Write(kCubeFile, RigidBodyParametersMgr::FormatParameters(eight));
    ASSERT_EQ(RigidBodyParametersMgr.Init(), 1);
    InertiaParameters* stale = nullptr;
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters(kCube, &stale));
    EXPECT_FALSE(stale->MapsFit(24));

    InertiaParameters* fresh = nullptr;
    ASSERT_TRUE(RigidBodyParametersMgr.RefreshParameters(kCube, &fresh));
    // The entry is overwritten where it stands, so pointers handed out earlier now see the new
    // values, and the table does not grow.
    EXPECT_EQ(fresh, stale);
    EXPECT_TRUE(fresh->MapsFit(24));
    EXPECT_GT(fresh->m_Ibody[0], 0.5);
    EXPECT_EQ(RigidBodyParametersMgr.GetNumFiles(), 1);
    EXPECT_NE(scene.Read(kCubeFile).find("num_old_vertices 24\n"), std::string::npos);
    EXPECT_FALSE(RigidBodyParametersMgr.RefreshParameters("prefabs\\nothing.x", &fresh));
    EXPECT_EQ(fresh, nullptr);
}

TEST_F(InertiaFiles, AnUnwritableFolderKeepsTheEntryAndSaysSoOnce) {
    MakeCubeModel();
    // A plain file with the folder's name keeps the folder from being made, so every write into it
    // fails.
    scene.Write("!opt/rigid_body_physics_parameters", "a file where the cache folder would go");
    RigidBodyParametersMgr.Init();
    InertiaParameters* first = nullptr;
    InertiaParameters* second = nullptr;
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters(kCube, &first));
    // The second request is answered from memory, so neither the computation nor the message about
    // writing is repeated.
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters(kCube, &second));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->MapsFit(24));
    EXPECT_EQ(scene.ConsoleCount("RigidBodyParametersMgr: cannot write"), 1u);
    // Comes after the message count, because this call computes and tries to write again. It
    // returns false although the entry exists in memory.
    EXPECT_FALSE(RigidBodyParametersMgr.ComputeAndSaveInertiaTensor(kCube));
}

TEST_F(InertiaFiles, AFullTableStillFindsItsFilesAndKeepsNewEntries) {
    MakeCubeModel();
    // The "<=" writes one file more than the table holds. Three digits keep the names in numeric
    // order, so the last one is left out. The test below asks for m200.x, which is that file only
    // while the limit is 200.
    for (int i = 0; i <= RigidBodyParametersMgr::MAX_FILES_WITH_PARAMETERS; ++i) {
        char name[64], text[96];
        std::snprintf(name, sizeof name, "!opt/rigid_body_physics_parameters/m%03d.txt", i);
        std::snprintf(text, sizeof text, "mesh_filename m%03d.x\nibody_row 0 %d 0 0\n", i, i);
        scene.Write(name, BaseFile() + text);
    }
    EXPECT_EQ(RigidBodyParametersMgr.Init(), RigidBodyParametersMgr::MAX_FILES_WITH_PARAMETERS);
    EXPECT_TRUE(scene.ConsoleSaid("ERROR in RigidBodyParametersMgr.cpp: Init(): MAX_FILES_WITH_PARAMETERS exceeded!"));
    // m000.txt is a good file that was already read, yet a full table refuses it before anything
    // else can matter.
    EXPECT_FALSE(RigidBodyParametersMgr.LoadFile("!opt\\rigid_body_physics_parameters\\m000.txt"));
    EXPECT_TRUE(scene.ConsoleSaid("ERROR in RigidBodyParametersMgr.cpp: LoadFile(): MAX_FILES_WITH_PARAMETERS exceeded!"));

    // The file the table had no room for is read when its mesh is asked for.
    double ibody[9] = {};
    // The mesh name leads to its file name, so the file is found and read without a place in the
    // table. Its row 0 holds its own number, 200, which tells it from all the others.
    ASSERT_TRUE(RigidBodyParametersMgr.GetInertiaTensor("m200.x", ibody, nullptr));
    EXPECT_EQ(ibody[0], 200.0);
    EXPECT_FALSE(scene.ConsoleSaid("mesh creation failed"));

    // A computed mesh is kept beside the table, computed and reported once.
    InertiaParameters* first = nullptr;
    InertiaParameters* second = nullptr;
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters(kCube, &first));
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters(kCube, &second));
    EXPECT_EQ(first, second);
    // One message for two requests shows that the second found the kept entry. The file is written
    // as usual, so a full table costs only the place in it.
    EXPECT_EQ(scene.ConsoleCount("cube24.x is kept outside the table"), 1u);
    EXPECT_TRUE(scene.Exists(kCubeFile));
}

}   // namespace
