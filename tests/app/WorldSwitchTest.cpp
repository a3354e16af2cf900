// The world switch: a request only records the name; the switch leaves the old
// world in order, reads the new one and lets every component enter it.
#include "engine/EEngine.h"
#include "render/EFont.h"
#include "render/ERenderer.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using test::CallIndex;
using test::EngineTree;

// The names appear in this order, each after the one before it (a component
// may also be called elsewhere in between).
void ExpectInOrder(const std::vector<const char*>& names) {
    const auto& calls = test::Calls();
    auto from = calls.begin();
    for (const char* name : names) {
        auto at = std::find(from, calls.end(), name);
        EXPECT_NE(at, calls.end()) << name << " missing or out of order";
        if (at != calls.end()) from = at + 1;
    }
}

TEST(WorldSwitch, StartWorldOnlyRecordsAndTheSecondRequestWins) {
    EngineTree tree;
    Engine.SetWorldReady(true);
    Engine.StartWorld("worlds\\a.w");
    Engine.StartWorld("worlds\\b.w");
    EXPECT_STREQ(Engine.WorldToStart(), "worlds\\b.w");
    EXPECT_TRUE(Engine.SwitchingWorld());
    EXPECT_FALSE(Engine.WorldReady());
    // Nothing but the two requests themselves runs.
    EXPECT_EQ(test::Calls(), (std::vector<std::string>{"EEngine::StartWorld", "EEngine::StartWorld"}));
}

TEST(WorldSwitch, OverLongNameIsRefused) {
    EngineTree tree;
    Engine.StartWorld("worlds\\a.w");
    const std::string tooLong = "worlds\\" + std::string(200, 'x') + ".w";
    Engine.StartWorld(tooLong.c_str());
    EXPECT_STREQ(Engine.WorldToStart(), "worlds\\a.w");
    // The console wraps the long line; its start is a few lines back.
    bool said = false;
    for (int back = 0; back < 5; ++back) said |= EngineTree::Line(back).rfind("StartWorld: world name too long", 0) == 0;
    EXPECT_TRUE(said);
    // Exactly 128 characters still fit.
    const std::string longest(128, 'w');
    Engine.StartWorld(longest.c_str());
    EXPECT_EQ(std::string(Engine.WorldToStart()), longest);
}

TEST(WorldSwitch, LeavesTheOldWorldReadsTheNewOneAndEnters) {
    EngineTree tree;
    tree.Write("worlds/a.w", "mesh\n");
    tree.Write("worlds/b.w", "mesh\n");
    Engine.Init(nullptr);
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\a.w"));
    EXPECT_TRUE(Engine.WorldLoaded());
    EXPECT_STREQ(Engine.CurrentWorld(), "worlds\\a.w");
    HOBJECT worldMesh = EngineTree::Add(OT_MESH);
    worldMesh->m_bWorldObject = 1;
    HOBJECT light = EngineTree::Add(OT_LIGHT);
    Engine.SetWorldReady(true);
    RendererTestAccess::TextureCounter() = 12;

    test::Calls().clear();
    Engine.StartWorld("worlds\\b.w");
    ASSERT_TRUE(Engine.ProcessStartWorld(Engine.WorldToStart()));
    ExpectInOrder({
        "Console::ExecuteLine",
        // the old world is left
        "EPostProcess::ReleaseTargets", "EPostProcess::Destroy", "ELensFlare::Release", "Debug::OnExitWorld",
        "Env::OnExitWorld", "CMainGame::OnExitWorld", "EFont::Release", "EEngine::DeleteWorldObjects",
        "SpriteMgr::Release", "Console::OnExitWorld", "BezierMgr::DeleteAllNodes", "VisBlockers::Clear",
        "EEffectMgr::OnExitWorld", "EEngineObject::OnExitWorld", "ELaserMgr::Release", "ESkyProjector::Destroy",
        "CSoundMgr::ReleaseAllSounds", "CSoundMgr::ClearSoundCache",
        // every mesh and texture goes
        "EMeshMgr::DeleteAll", "ERenderer::DeleteAllTextures", "CMainGame::PlayMusic",
        // the new world is read
        "EFont::Init", "CMainGame::OnStartWorld", "Console::BeginLoadingBlock", "EWorldMgr::LoadWorld",
        "EMeshMgr::AfterLoadWorld",
        // and entered
        "EEngine::ResolveSocketLinks", "ERenderer::OnEnterWorld", "EEngineObject::OnEnterWorld", "SpriteMgr::Init",
        "Console::OnEnterWorld", "ELaserMgr::Init", "EEffectMgr::OnEnterWorld", "Env::OnEnterWorld",
        "CMainGame::OnEnterWorld", "Debug::OnEnterWorld", "ELensFlare::LoadScript", "EPostProcess::Create",
        "Console::ReapplyVariables",
    });
    EXPECT_FALSE(worldMesh->m_bUsed);
    EXPECT_FALSE(light->m_bUsed);
    EXPECT_EQ(RendererTestAccess::TextureCounter(), 0);
    EXPECT_STREQ(Engine.WorldToStart(), "");
    EXPECT_STREQ(Engine.CurrentWorld(), "worlds\\b.w");
    EXPECT_TRUE(Engine.WorldLoaded());
    EXPECT_FALSE(Engine.WorldReady());   // the game sets it when its set-up is done
    EXPECT_FALSE(Engine.SwitchingWorld());
    EXPECT_TRUE(GameSettings.m_bGameActive);
    EXPECT_EQ(Engine.FrameNumber(), 0);
    float antialiasing = 1;
    ASSERT_TRUE(Console.GetVariable("EnableAntialiasing", &antialiasing));
    EXPECT_FLOAT_EQ(antialiasing, 0.0f);
}

TEST(WorldSwitch, LightsRebuildTheirListsAfterEntering) {
    EngineTree tree;
    tree.Write("worlds/a.w", "mesh\n");   // a world that creates nothing
    Engine.Init(nullptr);
    // No world was loaded before, so objects made by hand stay through the first switch.
    EngineTree::Add(OT_LIGHT);
    EngineTree::Add(OT_PROJECTOR);
    EngineTree::Add(OT_MESH);
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\a.w"));
    EXPECT_EQ(test::CallCount("EEngineObject::RebuildLitList"), 2);
    EXPECT_GT(test::CallIndex("EEngineObject::RebuildLitList"), CallIndex("Console::ReapplyVariables"));
}

TEST(WorldSwitch, EmptyNameLeavesNoWorld) {
    EngineTree tree;
    tree.Write("worlds/a.w", "mesh\n");
    Engine.Init(nullptr);
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\a.w"));
    test::Calls().clear();
    EXPECT_FALSE(Engine.ProcessStartWorld(""));
    EXPECT_NE(CallIndex("EEngine::DeleteWorldObjects"), -1);   // the old world is gone
    EXPECT_EQ(CallIndex("EWorldMgr::LoadWorld"), -1);
    EXPECT_FALSE(Engine.WorldLoaded());
    EXPECT_FALSE(Engine.SwitchingWorld());
}

TEST(WorldSwitch, FailedLoadLeavesNoWorld) {
    EngineTree tree;
    Engine.Init(nullptr);
    EXPECT_FALSE(Engine.ProcessStartWorld("worlds\\nowhere.w"));
    EXPECT_NE(CallIndex("EWorldMgr::LoadWorld"), -1);
    EXPECT_EQ(CallIndex("EEngine::ResolveSocketLinks"), -1);
    EXPECT_FALSE(Engine.WorldLoaded());
    EXPECT_FALSE(Engine.SwitchingWorld());
    // The next switch does not leave a world that was never entered.
    test::Calls().clear();
    EXPECT_FALSE(Engine.ProcessStartWorld("worlds\\nowhere.w"));
    EXPECT_EQ(CallIndex("EEngine::DeleteWorldObjects"), -1);
}

}  // namespace
