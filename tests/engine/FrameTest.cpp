// The engine's frame: the frame-time table, what the update runs with the menu
// on and off, the debug keys, the drawing order and the engine's start and
// shutdown order.
#include "engine/EEngine.h"
#include "engine/FocusMgr.h"
#include "app/CmdMgr.h"
#include "app/EInput.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using test::ClockNow;
using test::EngineTree;

// One row of the frame-time table: the engine state before a frame, how far the clock moves, and
// what CountTimes must leave behind. frameTime and totalGained are kept apart because the time
// speed scales the first and not the second.
struct FrameCase {
    const char* what;
    double step;         // clock advance before the frame
    bool skipping;
    float timeSpeed;
    bool runs;
    float frameTime;     // m_fFrameTime after the frame
    float totalGained;   // m_fTotalTime gained
};

// The rows pin the order of the steps. An advance of 0.8 s is cut to 0.5 first; skipping then
// multiplies by 100, so 0.8 gives 50 and 0.01 gives 1. The total is added up before the time speed
// applies: at speed 0.25 the total gains 0.5 while the frame time is 0.5 x 0.25 = 0.125. With a
// clock that has not moved, CountTimes returns false and both stay at 0.
TEST(FrameTime, Table) {
    const FrameCase cases[] = {
        {"ordinary frame", 0.02, false, 1.0f, true, 0.02f, 0.02f},
        {"long frame clamped", 0.8, false, 1.0f, true, 0.5f, 0.5f},
        {"skipping after the clamp", 0.8, true, 1.0f, true, 50.0f, 50.0f},
        {"skipping a short frame", 0.01, true, 1.0f, true, 1.0f, 1.0f},
        {"time speed after the total", 0.8, false, 0.25f, true, 0.125f, 0.5f},
        {"clock not advanced", 0.0, false, 1.0f, false, 0.0f, 0.0f},
    };
    for (const FrameCase& c : cases) {
        // A new tree and a new Init for each row, so that no row measures from the clock or flags
        // the row before it left.
        EngineTree tree;
        Engine.Init(nullptr);
        Engine.m_bFirstUpdateDone = true;
        Engine.m_bSkipping = c.skipping;
        GameSettings.GlobalTimeSpeed = c.timeSpeed;
        // The total is compared as a gain, so a row does not depend on the value the total starts
        // from.
        const float totalBefore = Engine.m_fTotalTime;
        ClockNow() += c.step;
        EXPECT_EQ(Engine.CountTimes(), c.runs) << c.what;
        EXPECT_NEAR(Engine.m_fFrameTime, c.frameTime, 1e-4) << c.what;
        EXPECT_NEAR(Engine.m_fTotalTime - totalBefore, c.totalGained, 1e-4) << c.what;
    }
}

// At 604800 s neighbouring float values lie 0.0625 s apart, so a 1 ms step would vanish in a float
// clock. The difference has to be taken in double and only then narrowed to the float frame time.
TEST(FrameTime, LongRunsKeepMillisecondFrames) {
    EngineTree tree;
    // A week of running: a float clock could no longer tell 1 ms apart.
    ClockNow() = 7 * 24 * 3600.0;
    // Init comes after the clock is set, because it takes the starting time from it. The other way
    // round, the whole week would count as the first frame and be clamped to 0.5 s.
    Engine.Init(nullptr);
    for (int i = 0; i < 3; ++i) {
        ClockNow() += 0.001;
        ASSERT_TRUE(Engine.CountTimes());
        EXPECT_NEAR(Engine.m_fFrameTime, 0.001f, 1e-5);
    }
}

// Six equal frames of 0.01 s must read as 1 / 0.01 = 100 frames a second.
TEST(FrameTime, FramesPerSecondOverTheWindow) {
    EngineTree tree;
    Engine.Init(nullptr);
    for (int i = 0; i < 6; ++i) {
        ClockNow() += 0.01;
        Engine.CountTimes();
    }
    EXPECT_NEAR(Engine.m_fFPS, 100.0f, 1.0f);
}

TEST(FrameUpdate, NothingRunsWithoutFocusOrAnAdvancedClock) {
    EngineTree tree;
    EXPECT_FALSE(Engine.Update());   // not initialised
    Engine.Init(nullptr);
    FocusMgr.m_bOnFocus = false;
    // The clock moves here too, so the missing focus is the only reason left for Update to refuse
    // the frame.
    ClockNow() += 0.02;
    EXPECT_FALSE(Engine.Update());
    FocusMgr.m_bOnFocus = true;
    ClockNow() += 0.02;
    EXPECT_TRUE(Engine.Update());
    EXPECT_FALSE(Engine.Update());   // the clock stood still
    // Of the four calls after the start of the test only the one that returned true counts as a
    // frame.
    EXPECT_EQ(Engine.m_nFrame, 1);
}

TEST(FrameUpdate, MenuStopsBehaviourButNotDeletionsOrTheListener) {
    EngineTree tree;
    Engine.Init(nullptr);
    HOBJECT mesh = EngineTree::Add(OT_MESH);
    HOBJECT sprite = EngineTree::Add(OT_SPRITE);
    mesh->m_bDeleteMe = 1;
    sprite->m_bDeleteMe = 1;
    mesh->m_nLightPasses = 3;
    Menu.m_bOn = true;
    // Init and the adding of objects record calls as well; clearing them leaves only those of the
    // frame under test.
    test::Calls().clear();
    ClockNow() += 0.02;
    ASSERT_TRUE(Engine.Update());
    EXPECT_EQ(test::CallIndex("EEngineObject::Update"), -1);
    EXPECT_EQ(test::CallIndex("ERenderer::Update"), -1);
    EXPECT_NE(test::CallIndex("Camera::UpdateListener"), -1);
    EXPECT_FALSE(mesh->m_bUsed);        // deleted at the end of the frame
    EXPECT_TRUE(sprite->m_bUsed);       // sprites are never examined
    EXPECT_TRUE(sprite->m_bDeleteMe);
    float total = 0;
    ASSERT_TRUE(Console.GetVariable("TotalObjects", &total));
    EXPECT_FLOAT_EQ(total, 1.0f);

    Menu.m_bOn = false;
    test::Calls().clear();
    ClockNow() += 0.02;
    ASSERT_TRUE(Engine.Update());
    const int objects = test::CallIndex("EEngineObject::Update");
    // A call that was not recorded has the index -1, which would sort before everything. Once the
    // object update is known to be there, each later stage must be there too, since -1 cannot be
    // greater than the index before it.
    ASSERT_NE(objects, -1);
    EXPECT_LT(test::CallIndex("Env::Update"), objects);
    EXPECT_LT(objects, test::CallIndex("ERenderer::Update"));
    EXPECT_LT(test::CallIndex("ERenderer::Update"), test::CallIndex("EPostProcess::Update"));
    EXPECT_LT(test::CallIndex("EPostProcess::Update"), test::CallIndex("Camera::UpdateListener"));
    EXPECT_LT(test::CallIndex("Camera::UpdateListener"), test::CallIndex("ELaserMgr::Update"));
}

// The key bindings' keyboard on the platform's event queue: a key press goes in
// as an event, the input tick's poll reads it into the key states.
class KeyboardOnEvents {
public:
    KeyboardOnEvents() {
        EXPECT_TRUE(plat::InitVideo());
        EInput.Create();
        CmdMgr.SetDefaultConfig();
    }
    // Mouse, bindings, keyboard and platform input are global and outlive this object, so they are
    // put back here; otherwise the next test would start with this one's keys.
    ~KeyboardOnEvents() {
        Mouse.Release();
        CmdMgr.ReleaseKeyboard();
        std::memset(CmdMgr.m_Bindings, 0, sizeof CmdMgr.m_Bindings);
        EInput.m_bCreated = false;
        plat::ResetInput();
    }
    // The first key bound to the action goes down or up, and is read.
    static void Press(int action, bool down) {
        plat::Event e;
        e.kind = down ? plat::EventKind::KeyDown : plat::EventKind::KeyUp;
        e.scancode = plat::ScancodeFromDik(CmdMgr.m_Bindings[action][0]);
        plat::InjectEvent(e);
        // The queue is emptied before the poll, so that the poll comes after the injected key has
        // been taken off it.
        while (plat::PeekEvent(e)) {}
        CmdMgr.PollKeyboard();
    }
};

TEST(FrameUpdate, HeldScreenshotKeySavesOnceAndGammaKeysStep) {
    EngineTree tree;
    // Declared after the tree and therefore destroyed before it: the keyboard is released while
    // the tree still stands.
    KeyboardOnEvents keyboard;
    Engine.Init(nullptr);
    ClockNow() += 0.02;
    Engine.Update();   // the first frame makes the keyboard
    ASSERT_TRUE(CmdMgr.m_bAcquired);
    // Press uses the first key bound to an action; 0 there would mean that no key is bound and the
    // presses below would test nothing.
    ASSERT_NE(CmdMgr.m_Bindings[EEngine::kActionScreenshot][0], 0);
    ASSERT_NE(CmdMgr.m_Bindings[EEngine::kActionGammaUp][0], 0);

    KeyboardOnEvents::Press(EEngine::kActionScreenshot, true);
    for (int i = 0; i < 5; ++i) {
        ClockNow() += 0.02;
        Engine.Update();
    }
    EXPECT_EQ(Engine.m_nScreenshots, 1);
    KeyboardOnEvents::Press(EEngine::kActionScreenshot, false);
    // A frame has to run while the key is up. The engine acts on the change from up to down, and
    // without this frame the second press would look like the same hold.
    ClockNow() += 0.02;
    Engine.Update();
    KeyboardOnEvents::Press(EEngine::kActionScreenshot, true);
    ClockNow() += 0.02;
    Engine.Update();
    EXPECT_EQ(Engine.m_nScreenshots, 2);
    KeyboardOnEvents::Press(EEngine::kActionScreenshot, false);

    EXPECT_EQ(test::CallCount("CmdMgr::SaveCfg"), 0);
    KeyboardOnEvents::Press(EEngine::kActionGammaUp, true);
    // The step stays below the 0.5 s clamp, so the whole 0.4 s counts: from a gamma of 1.0, 0.4 x
    // 0.5 adds 0.2 and gives 1.2.
    ClockNow() += 0.4;
    Engine.Update();
    float gamma = 0;
    Camera.GetGamma(&gamma);
    EXPECT_NEAR(gamma, 1.2f, 1e-5);   // + frame time x 0.5
    EXPECT_EQ(test::CallCount("CmdMgr::SaveCfg"), 1);
    EXPECT_TRUE(tree.Exists("save/keys.cfg"));
}

// No cutscene is started here, so a single update must clear the skipping flag and stop the sounds
// that do not loop.
TEST(FrameUpdate, SkippingEndsWithTheCutscene) {
    EngineTree tree;
    Engine.Init(nullptr);
    Engine.m_bSkipping = true;
    ClockNow() += 0.02;
    Engine.Update();
    EXPECT_FALSE(Engine.m_bSkipping);
    EXPECT_NE(test::CallIndex("CSoundMgr::StopNonLoopingSounds"), -1);
}

TEST(EngineStart, InitAndShutdownRunInOrder) {
    EngineTree tree;
    Engine.Init(nullptr);
    const char* order[] = {"CMainGame::OnEngineInit", "ERenderer::Init",          "EMeshMgr::Init",
                           "ESkinMeshMgr::Init",      "EMeshSocketsMgr::Init",    "Console::Init",
                           "EEffectMgr::Init",        "CSoundMgr::Init",          "Mouse::Init",
                           "ERigidBodySimulation::Init", "CMulti::OnEngineInitialized"};
    // Comparing neighbours also proves presence: from the second entry on, a missing call reads -1
    // and fails against the one before it.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(test::CallIndex(order[i - 1]), test::CallIndex(order[i])) << order[i];
    EXPECT_TRUE(Engine.m_bInitialized);
    EXPECT_FLOAT_EQ(Camera.m_fFarZ, 10240.0f);
    EXPECT_FLOAT_EQ(Engine.m_fFrameTime, 0.0f);

    // Two objects of different types give Shutdown something to remove, so the count of 0 below
    // means more than an engine that was empty already.
    EngineTree::Add(OT_MESH);
    EngineTree::Add(OT_LIGHT);
    test::Calls().clear();
    Engine.Shutdown();
    const char* down[] = {"Mouse::Release",        "CMulti::OnEngineTerm", "EEffectMgr::Shutdown",
                          "Console::Shutdown",     "ESkinMeshMgr::DeleteAllSkinMeshes",
                          "EMeshMgr::Shutdown",    "ERenderer::Shutdown",  "CSoundMgr::Destroy"};
    for (size_t i = 1; i < std::size(down); ++i)
        EXPECT_LT(test::CallIndex(down[i - 1]), test::CallIndex(down[i])) << down[i];
    EXPECT_EQ(Engine.m_nObjects, 0);
    EXPECT_FALSE(Engine.m_bInitialized);
}

TEST(EngineRender, DrawsInOrderAndNotOnTheLevelEndScreens) {
    EngineTree tree;
    Engine.Render();
    EXPECT_TRUE(test::Calls().empty());   // not initialised
    Engine.Init(nullptr);

    // A scene built by hand: a floor, a box, a sky and a camera looking at them.
    HOBJECT floor = EngineTree::Add(OT_MESH, "floor.x");
    HOBJECT box = EngineTree::Add(OT_MESH, "box.x");
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(box, nullptr);
    const Vec3 boxAt{0, 32, 200};
    Engine.SetObjectPosition(box, &boxAt);
    EngineTree::WriteMesh("sky.x");
    ASSERT_NE(Env.CreateSky("sky.x"), nullptr);
    const Vec3 eye{0, 64, 0};
    Camera.SetPosition(&eye);
    Camera.SetAngles(0, 0);
    // Set by hand, since this scene comes from no world file.
    Engine.m_bWorldReady = true;

    test::Calls().clear();
    // PreRender runs first because its object pass and the render states open the expected order;
    // Render alone supplies the rest.
    Engine.PreRender();
    Engine.Render();
    const char* order[] = {"EEngineObject::PreRender", "render states",   "EPostProcess::BeginScene",
                           "Env::Render",              "Env::Render sky", "ERenderer::RenderScene",
                           "CFX::Render",              "SpriteMgr::Render", "ELaserMgr::Render",
                           "Opady::Render",            "EPostProcess::EndScene", "EPostProcess::Render"};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(test::CallIndex(order[i - 1]), test::CallIndex(order[i])) << order[i];
    // The box lies ahead of the eye in view space.
    const Vec3 inView = TransformCoord(boxAt, Camera.m_mView);
    // With both angles 0 the camera looks along +z, so the depth is simply 200 - 0; the box lying
    // 32 units lower than the eye does not change it.
    EXPECT_NEAR(inView.z, 200.0f, 1e-3);

    // Without post-processing the scene must still be drawn, only not between BeginScene and
    // EndScene.
    test::Calls().clear();
    GameSettings.m_bPostProcess = false;
    Engine.Render();
    EXPECT_EQ(test::CallIndex("EPostProcess::BeginScene"), -1);
    EXPECT_NE(test::CallIndex("ERenderer::RenderScene"), -1);

    test::Calls().clear();
    MainGame.m_bLevelEndActive = true;
    Engine.Render();
    EXPECT_TRUE(test::Calls().empty());
}

TEST(EngineRender, ProjectorDebugLinesOnlyAtDebugThirteen) {
    EngineTree tree;
    Engine.Init(nullptr);
    HOBJECT projector = EngineTree::Add(OT_PROJECTOR);
    projector->m_LitObjects[0] = EngineTree::Add(OT_MESH);
    // Slots 1 to 4 are not filled by the test, so the count of 2 shows that the lines follow the
    // filled slots and do not stop at the first gap.
    projector->m_LitObjects[5] = EngineTree::Add(OT_MESH);
    GameSettings.Debug = 12;
    Engine.Render();
    EXPECT_EQ(Engine.m_nProjectorDebugLines, 0);
    GameSettings.Debug = 13;
    Engine.Render();
    EXPECT_EQ(Engine.m_nProjectorDebugLines, 2);
}

}  // namespace
