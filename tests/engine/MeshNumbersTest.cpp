// Static meshes with numbers no model can mean: a source file whose vertex,
// matrix or material lies past the world's reach is refused with a console
// line naming the file, and an optimised cache that holds such numbers is
// made again from its source; meshes at the world's edge still load.
#include "tests/engine/MeshEngineSupport.h"

#include <gtest/gtest.h>

#include <string>

using meshtest::BoxX;
using meshtest::MeshTree;

namespace {

// A one-triangle mesh under a frame: the transform's translation, the
// third vertex's x and the material's power as given.
std::string FramedTriangle(const char* translation, const char* x, const char* power) {
    return std::string("xof 0303txt 0032\nFrame F {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, ") + translation +
           ",0,0,1;; }\n Mesh {\n  3; 0;0;0;, 0;1;0;, " + x +
           ";0;0;;\n  1; 3;0,1,2;;\n  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; " + power +
           "; 0;0;0;; 0;0;0;; } }\n }\n}\n";
}

TEST(MeshNumbers, ASourceWithANumberPastTheWorldsReachIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"a vertex at 3.4e38", FramedTriangle("0", "3.4e38", "0")},
        {"a vertex at -2.1e9", FramedTriangle("0", "-2.1e9", "0")},
        {"a vertex past any float", FramedTriangle("0", "1e39", "0")},
        {"a frame placed at 1e30", FramedTriangle("1e30", "1", "0")},
        {"a material's power of 1e30", FramedTriangle("0", "1", "1e30")},
        {"a box two million wide", BoxX({0, 0, 0}, {2000000, 1, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshTree tree;
        tree.Write("models/huge.x", c.file);
        EXPECT_EQ(MeshMgr.AddMesh("models\\huge.x"), -1);
        EXPECT_TRUE(tree.ConsoleSaid("models\\huge.x: ")) << tree.Read("!console.txt");
        EXPECT_TRUE(tree.ConsoleSaid("a number is not a finite float within 1e6")) << tree.Read("!console.txt");
        EXPECT_TRUE(tree.ConsoleSaid("D3DXLoadMeshFromXmodels\\huge.x failed"));
        EXPECT_FALSE(tree.Exists("!opt/models_huge.xy.x")) << "nothing is cached of a refused file";
    }
}

TEST(MeshNumbers, MeshesAtTheWorldsEdgeLoad) {
    MeshTree tree;
    tree.Write("models/edge.x", FramedTriangle("-1000000", "1000000", "1000000"));
    tree.Write("models/wide.x", BoxX({-1000000, -1, -1}, {1000000, 1, 1}));
    EXPECT_GE(MeshMgr.AddMesh("models\\edge.x"), 0) << tree.Read("!console.txt");
    const int wide = MeshMgr.AddMesh("models\\wide.x");
    ASSERT_GE(wide, 0) << tree.Read("!console.txt");
    EXPECT_EQ(MeshMgr.GetMesh(wide)->m_vMax.x, 1000000.0f);
}

TEST(MeshNumbers, ACacheHoldingNumbersPastTheWorldsReachIsMadeAgainFromItsSource) {
    MeshTree tree;
    tree.Write("models/crate.x", BoxX({0, 0, 0}, {10, 10, 10}));
    // A cache of any .x form is read; this one claims a box to 1e30.
    tree.Write("!opt/models_crate.xy.x", BoxX({0, 0, 0}, {1e30f, 10, 10}));
    const int index = MeshMgr.AddMesh("models\\crate.x");
    ASSERT_GE(index, 0);
    EXPECT_TRUE(tree.ConsoleSaid("!opt\\models_crate.xy.x: ")) << tree.Read("!console.txt");
    EXPECT_TRUE(tree.ConsoleSaid("a number is not a finite float within 1e6"));
    EXPECT_TRUE(tree.ConsoleSaid("Reading mesh failed: !opt\\models_crate.xy.x"));
    EXPECT_TRUE(tree.ConsoleSaid("Rebuilding the optimised mesh from models\\crate.x"));
    EXPECT_EQ(MeshMgr.GetMesh(index)->m_vMax.x, 10.0f) << "the mesh of the source, not of the cache";
    // The cache written again reads back on the next start.
    MeshMgr.DeleteAll();
    EXPECT_GE(MeshMgr.AddMesh("models\\crate.x"), 0);
    EXPECT_EQ(MeshMgr.GetMesh(MeshMgr.AddMesh("models\\crate.x"))->m_vMax.x, 10.0f);
}

} // namespace
