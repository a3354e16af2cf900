// The world-entry counter: what each staged frame does, the automatic save, a
// save loaded into the same world, and a world that never loaded.
#include "engine/GameView.h"
#include "render/EPostProcess.h"
#include "tests/game/MainGameTestSupport.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

namespace {

using test::GameTree;

TEST(MainGameStaging, EachStepRunsAtItsFrame) {
    GameTree tree;
    EXPECT_FALSE(GameAI.m_bEnabled);
    GameTree::RunTo(59);
    EXPECT_EQ(GameTree::Count("CPathMgr::SavePaths"), 0);
    GameTree::RunTo(400);
    EXPECT_EQ(MainGame.WorldFrame(), 400u);
    EXPECT_EQ(GameView.worldFrame, 400u);   // the engine floor's copy follows every step

    struct Case {
        const char* call;
        long first;   // the counter's value after the advance that made the call
        int count;    // over frames 1..400
    } cases[] = {
        {"Camera::Update", 1, 400},
        {"CPathMgr::SavePaths", 60, 1},   // no navigation cache: the graph is built
        {"EEngine::RestartObjectTimers", 151, 1},
        {"CPlayer::Update", 151, 250},
        {"GameAI::Update", 151, 250},
        {"Console::EndLoadingBlock", 200, 1},
        {"Opady::Init", 200, 1},
        {"SaveMgr::AutoSave", 220, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameTree::FirstFrame(c.call), c.first) << c.call;
        EXPECT_EQ(GameTree::Count(c.call), c.count) << c.call;
    }
    EXPECT_TRUE(GameAI.m_bEnabled);
    EXPECT_EQ(SaveMgr.m_nAutoSavesRequested, 1);
    EXPECT_NEAR(PlayerStatus.m_fPlayTime, 400 * GameTree::kFrameTime, 1e-4);
}

TEST(MainGameStaging, TheWorldIsDrawnFromFrame200) {
    GameTree tree;
    GameTree::RunTo(199);
    EXPECT_FALSE(Engine.WorldReady());
    MainGame.Update();
    EXPECT_EQ(MainGame.WorldFrame(), 200u);
    EXPECT_TRUE(Engine.WorldReady());
}

TEST(MainGameStaging, AWorldThatDidNotLoadIsNeverReady) {
    GameTree tree;
    EngineTestAccess::WorldLoaded() = false;
    GameTree::RunFrames(300);
    EXPECT_EQ(MainGame.WorldFrame(), 0u);
    EXPECT_FALSE(Engine.WorldReady());
}

TEST(MainGameStaging, BothSelfDeleteObjectsGoAtFrame100AndAgainAfterALoad) {
    GameTree tree;
    auto addSelfDelete = [] {
        HOBJECT h = GameTree::Add(OT_MESH);
        Engine.SetObjectName(h, "self_delete");
        return h;
    };
    HOBJECT a = addSelfDelete();
    HOBJECT b = addSelfDelete();
    HOBJECT keep = GameTree::Add(OT_MESH);
    Engine.SetObjectName(keep, "Crate");
    GameTree::RunTo(99);
    EXPECT_TRUE(a->m_bUsed && b->m_bUsed);
    MainGame.Update();
    EXPECT_FALSE(a->m_bUsed);
    EXPECT_FALSE(b->m_bUsed);
    EXPECT_TRUE(keep->m_bUsed);

    // A save loaded into the same world restarts the counter at 99: frames
    // 100, 151 and 200 run their steps again.
    GameTree::RunTo(300);
    HOBJECT again = addSelfDelete();
    MainGame.SetWorldFrame(99);
    Engine.SetWorldReady(false);
    test::GameCalls().clear();
    GameTree::RunTo(200);
    EXPECT_FALSE(again->m_bUsed);
    EXPECT_EQ(GameTree::Count("EEngine::RestartObjectTimers"), 1);
    EXPECT_TRUE(Engine.WorldReady());
}

TEST(MainGameStaging, TheLevelsMusicStartsAtFrame151) {
    GameTree tree;
    strai level;
    CopyText(level.music, sizeof level.music, "music\\level1.ogg");
    GameAI.m_pCurrentLevel = &level;
    GameTree::RunTo(150);
    EXPECT_STREQ(MainGame.GetMusicName(), "");
    MainGame.Update();
    EXPECT_STREQ(MainGame.GetMusicName(), "music\\level1.ogg");
    GameAI.m_pCurrentLevel = nullptr;
}

// The automatic save waits for frame 220, for the end of a cutscene and of a
// forced camera, is made once, and never in a world entered from a save.
TEST(MainGameStaging, TheAutoSaveIsMadeOnceWhenNothingHoldsItBack) {
    struct Case {
        const char* what;
        bool cutscene, forcedCamera, loaded;
        long expectedFrame;   // -1: never
    } cases[] = {
        {"nothing holds it", false, false, false, 220},
        {"a cutscene plays until 260", true, false, false, 260},
        {"the camera is forced until 260", false, true, false, 260},
        {"the world came from a save", false, false, true, -1},
    };
    for (const Case& c : cases) {
        GameTree tree;
        SaveMgr.m_bLoadedFromSave = c.loaded;
        test::SetCutScenePlaying(c.cutscene);
        EngineTestAccess::CameraForced() = c.forcedCamera;
        GameTree::RunTo(259);
        test::SetCutScenePlaying(false);
        EngineTestAccess::CameraForced() = false;
        GameTree::RunTo(500);
        EXPECT_EQ(GameTree::FirstFrame("SaveMgr::AutoSave"), c.expectedFrame) << c.what;
        EXPECT_EQ(SaveMgr.m_nAutoSavesRequested, c.expectedFrame < 0 ? 0 : 1) << c.what;
    }
}

TEST(MainGameStaging, AWorldEntryAllowsANewAutoSave) {
    GameTree tree;
    GameTree::RunTo(230);
    ASSERT_EQ(SaveMgr.m_nAutoSavesRequested, 1);
    MainGame.OnExitWorld();
    MainGame.OnEnterWorld();
    EXPECT_EQ(MainGame.WorldFrame(), 0u);
    GameTree::RunTo(230);
    EXPECT_EQ(SaveMgr.m_nAutoSavesRequested, 2);
}

TEST(MainGameStaging, TheDepthOfFieldIsSetUnlessTheCameraIsForced) {
    GameTree tree;
    PostProcess.m_fCoCSize = 0;
    EngineTestAccess::CameraForced() = true;
    MainGame.Update();
    EXPECT_FLOAT_EQ(PostProcess.m_fCoCSize, 0.0f);
    EngineTestAccess::CameraForced() = false;
    MainGame.Update();
    EXPECT_FLOAT_EQ(PostProcess.m_fCoCSize, 6.0f);
}

// Generator meshes build the graph when there is no cache and then go; every
// mesh whose name holds "generator_sciezek" goes too. Other names keep their case.
TEST(MainGameStaging, NavigationGraphsAreBuiltFromGeneratorsOrRead) {
    GameTree tree;
    HOBJECT generator = GameTree::Add(OT_MESH);
    path_generation record;
    record.enabled = 1;
    Engine.SetPathGeneration(generator, &record);
    HOBJECT idle = GameTree::Add(OT_MESH);
    Engine.SetObjectName(idle, "Generator_Sciezek_East");
    HOBJECT door = GameTree::Add(OT_MESH);
    Engine.SetObjectName(door, "Door_North");

    MainGame.CzytajSciezkiPostaci();
    EXPECT_EQ(GameTree::Count("CPathMgr::CreatePathFor"), 1);
    EXPECT_EQ(GameTree::Count("CPathMgr::SavePaths"), 1);
    EXPECT_EQ(GameTree::Count("CPathMgr::LoadPaths"), 0);
    // No probe model in this tree: the generator's build says it grew nothing.
    EXPECT_EQ(GameTree::Line(1), "Nie ma sciezek!");
    EXPECT_EQ(GameTree::Line(0), "No navigation probe, no path grows from ");
    EXPECT_FALSE(generator->m_bUsed);
    EXPECT_FALSE(idle->m_bUsed);
    ASSERT_TRUE(door->m_bUsed);
    EXPECT_STREQ(door->m_szName, "Door_North");

    // With the world's cache present it is read instead; its first line is the
    // byte sum of the world file ("w" sums to 119).
    tree.Write("worlds/test.w", "w");
    tree.Write("worlds/test.w.pth", "119\n");
    test::GameCalls().clear();
    MainGame.CzytajSciezkiPostaci();
    EXPECT_EQ(GameTree::Count("CPathMgr::LoadPaths"), 1);
    EXPECT_EQ(GameTree::Count("CPathMgr::SavePaths"), 0);
}

} // namespace
