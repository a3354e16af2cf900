// The folder export of the animation tools: every model of a folder reported
// on the console, one line each.
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "skin/ESkinMeshAnimation.h"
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
    EXPECT_EQ(Engine.GetObjectCount(), 0);   // each model's object was only lent for its export

    EXPECT_TRUE(SkinMeshAnimation.ExportFolder("models\\nothing", ""));   // nothing to fail
}

TEST(SkinAnimationFolder, InTheEditorEachModelsOwnAnimationSetIsWritten) {
    SkinTree tree;
    GameSettings.m_bEditorMode = true;
    // Every bone keyed in all three channels at the same ticks, as the writer
    // needs.
    tree.Write("models/src/walk.x",
               "xof 0303txt 0032\n"
               "AnimTicksPerSecond { 100; }\n"
               "Frame Hip { Frame Knee { } }\n"
               "AnimationSet Walk {\n"
               " Animation { { Hip }\n"
               "  AnimationKey { 2; 3; 0;3;0,0,0;;, 100;3;10,0,0;;, 200;3;10,20,0;;; }\n"
               "  AnimationKey { 0; 3; 0;4;1,0,0,0;;, 100;4;1,0,0,0;;, 200;4;1,0,0,0;;; }\n"
               "  AnimationKey { 1; 3; 0;3;1,1,1;;, 100;3;1,1,1;;, 200;3;2,2,2;;; } }\n"
               " Animation { { Knee }\n"
               "  AnimationKey { 2; 2; 0;3;0,0,0;;, 200;3;0,5,0;;; }\n"
               "  AnimationKey { 0; 2; 0;4;1,0,0,0;;, 200;4;1,0,0,0;;; }\n"
               "  AnimationKey { 1; 2; 0;3;1,1,1;;, 200;3;1,1,1;;; } }\n"
               "}\n");
    ASSERT_TRUE(plat::MakeFolder("anims"));
    EXPECT_TRUE(SkinMeshAnimation.ExportFolder("models\\src", "anims"));
    EXPECT_TRUE(tree.ConsoleSaid("Processing models\\src\\walk.x... OK!"));

    strSkinAnimation walk;
    ASSERT_TRUE(SkinMeshAnimation.Load_Animation_From_Bin_File("anims\\walk.bin", &walk));
    EXPECT_EQ(walk.dTicksPerSecond, 100.0);
    EXPECT_EQ(walk.dPeriod, 2.0);
    ASSERT_EQ(walk.iNumTracks, 2u);
    EXPECT_STREQ(walk.pTracks[0].szName, "Hip");
    EXPECT_EQ(walk.pTracks[0].iNumKeys, 3u);
    EXPECT_STREQ(walk.pTracks[1].szName, "Knee");
    SkinMeshAnimation.ReleaseAnimation(&walk);
    GameSettings.m_bEditorMode = false;
}

} // namespace
