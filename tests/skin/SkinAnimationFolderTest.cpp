// The folder export of the animation tools: every model of a folder reported
// on the console, one line each.
#include "engine/EEngine.h"
#include "platform/Files.h"
#include "tests/skin/SkinTestSupport.h"

using skintest::FramesX;
using skintest::SkinTree;

namespace {

TEST(SkinAnimationFolder, EachModelIsReportedAndFailsWithoutItsController) {
    SkinTree tree;
    tree.Write("models/src/a.x", FramesX({{"Bip01", 0}}));
    tree.Write("models/src/B.X", FramesX({{"Bip01", 0}}));
    tree.Write("models/src/notes.txt", "not a model");
    tree.Write("models/src/c.x/inside.x", "a folder is no model");

    // Outside editor mode no model keeps its animation controller, so there is
    // nothing to export.
    EXPECT_FALSE(SkinMeshAnimation.ExportFolder("models\\src", "anims"));
    const std::string console = tree.ConsoleText();
    for (const char* model : {"models\\src\\a.x", "models\\src\\B.X"}) {
        std::string processed = std::string("Processing ") + model + "... Failed...";
        std::string problem = std::string("ERROR#1 in EXPORT Animation! problem with ") + model;
        EXPECT_NE(console.find(processed), std::string::npos) << model;
        EXPECT_NE(console.find(problem), std::string::npos) << model;
    }
    EXPECT_EQ(console.find("c.x"), std::string::npos);
    EXPECT_EQ(console.find("notes"), std::string::npos);
    EXPECT_FALSE(plat::FileExists("anims\\a.bin"));
    EXPECT_EQ(Engine.m_nObjects, 0);   // each model's object was only lent for its export

    EXPECT_TRUE(SkinMeshAnimation.ExportFolder("models\\nothing", ""));   // nothing to fail
}

} // namespace
