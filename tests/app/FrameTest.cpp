// The engine's frame: the frame-time table, what the update runs with the menu
// on and off, the debug keys, the drawing order and the engine's start and
// shutdown order.
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/FocusMgr.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using test::ClockNow;
using test::EngineTree;
using namespace plat::gfx;

// Drives the global engine through single frames on a clock that moves only when a test adds to
// ClockNow(). Each test builds an EngineTree first; nearly every step then needs Engine.Init,
// after which the clock is advanced and CountTimes, Update or Render is called. Results are read
// from the engine's own times and flags, from the shared log in test::Calls(), or from a recording
// graphics device. The log keeps growing across calls, so tests that check one frame's order clear
// it just before that frame. CallIndex gives a step's place in the log, or -1 when the step did
// not run.
struct FrameCase {
    const char* what;
    double step;         // clock advance before the frame
    // Skipping multiplies the frame by 100 after the long-frame limit: 0.8 s is cut to 0.5 and
    // becomes 50, while 0.01 s becomes 1.
    bool skipping;
    float timeSpeed;
    // The expected result of CountTimes, which is false when the clock has not moved since the
    // last count.
    bool runs;
    float frameTime;     // m_fFrameTime after the frame
    // Differs from the frame time only when the time speed is not 1, because the speed is applied
    // after the total has grown. With a 0.8 s step and speed 0.25 the total gains the limited 0.5,
    // and the frame time is 0.5 x 0.25 = 0.125.
    float totalGained;   // m_fTotalTime gained
};

TEST(FrameTime, Table) {
    const FrameCase cases[] = {
        {"ordinary frame", 0.02, false, 1.0f, true, 0.02f, 0.02f},
        {"long frame clamped", 0.8, false, 1.0f, true, 0.5f, 0.5f},
        {"skipping after the clamp", 0.8, true, 1.0f, true, 50.0f, 50.0f},
        {"skipping a short frame", 0.01, true, 1.0f, true, 1.0f, 1.0f},
        {"time speed after the total", 0.8, false, 0.25f, true, 0.125f, 0.5f},
        {"clock not advanced", 0.0, false, 1.0f, false, 0.0f, 0.0f},
    };
    // Every row gets its own tree and a new Init, so no row depends on the times or flags left by
    // the one before.
    for (const FrameCase& c : cases) {
        EngineTree tree;
        Engine.Init(nullptr);
        EngineTestAccess::FirstUpdateDone() = true;
        // The row's settings go in before the clock moves, so they all apply to the single frame
        // counted below.
        EngineTestAccess::Skipping() = c.skipping;
        GameSettings.GlobalTimeSpeed = c.timeSpeed;
        // The total is compared as a difference, so the row does not depend on the value Init
        // leaves in it.
        const float totalBefore = Engine.TotalTime();
        ClockNow() += c.step;
        EXPECT_EQ(Engine.CountTimes(), c.runs) << c.what;
        EXPECT_NEAR(Engine.GetFrameTime(), c.frameTime, 1e-4) << c.what;
        EXPECT_NEAR(Engine.TotalTime() - totalBefore, c.totalGained, 1e-4) << c.what;
    }
}

TEST(FrameTime, LongRunsKeepMillisecondFrames) {
    EngineTree tree;
    // A week of running: a float clock could no longer tell 1 ms apart.
    ClockNow() = 7 * 24 * 3600.0;
    // Init must come after the clock is set, so that the first step is measured from there. At
    // 604800 s neighbouring float values are 0.0625 s apart, so a 1 ms step would vanish if the
    // clock were narrowed to float before subtracting.
    Engine.Init(nullptr);
    for (int i = 0; i < 3; ++i) {
        ClockNow() += 0.001;
        ASSERT_TRUE(Engine.CountTimes());
        EXPECT_NEAR(Engine.GetFrameTime(), 0.001f, 1e-5);
    }
}

TEST(FrameTime, FramesPerSecondOverTheWindow) {
    EngineTree tree;
    Engine.Init(nullptr);
    // Six frames of 10 ms each, and 1 / 0.01 gives the 100 frames per second expected below.
    for (int i = 0; i < 6; ++i) {
        ClockNow() += 0.01;
        Engine.CountTimes();
    }
    EXPECT_NEAR(Engine.FPS(), 100.0f, 1.0f);
}

TEST(FrameUpdate, NothingRunsWithoutFocusOrAnAdvancedClock) {
    EngineTree tree;
    EXPECT_FALSE(Engine.Update());   // not initialised
    Engine.Init(nullptr);
    FocusMgr.m_bOnFocus = false;
    ClockNow() += 0.02;
    EXPECT_FALSE(Engine.Update());
    FocusMgr.m_bOnFocus = true;
    // The clock moves again after the focus returns, so the result does not hang on whether the
    // refused call used up the earlier step.
    ClockNow() += 0.02;
    EXPECT_TRUE(Engine.Update());
    EXPECT_FALSE(Engine.Update());   // the clock stood still
    // Of the four Update calls only the third ran, and the refused ones must not raise the frame
    // number.
    EXPECT_EQ(Engine.FrameNumber(), 1);
}

TEST(FrameUpdate, MenuStopsBehaviourButNotDeletionsOrTheListener) {
    EngineTree tree;
    Engine.Init(nullptr);
    HOBJECT mesh = EngineTree::Add(OT_MESH);
    HOBJECT sprite = EngineTree::Add(OT_SPRITE);
    // Both objects are marked for deletion, so the different outcome below comes from their type
    // alone.
    mesh->m_bDeleteMe = 1;
    sprite->m_bDeleteMe = 1;
    mesh->m_nLightPasses = 3;
    Menu.m_bOn = true;
    // Init has already logged calls; clearing them makes the indexes below speak of this frame
    // only.
    test::Calls().clear();
    ClockNow() += 0.02;
    ASSERT_TRUE(Engine.Update());
    EXPECT_EQ(test::CallIndex("EEngineObject::Update"), -1);
    EXPECT_EQ(test::CallIndex("ERenderer::Update"), -1);
    EXPECT_NE(test::CallIndex("Camera::UpdateListener"), -1);
    // The old handle is read after the deletion, so this relies on the object's slot staying
    // readable and just being marked unused.
    EXPECT_FALSE(mesh->m_bUsed);        // deleted at the end of the frame
    EXPECT_TRUE(sprite->m_bUsed);       // sprites are never examined
    EXPECT_TRUE(sprite->m_bDeleteMe);
    float total = 0;
    ASSERT_TRUE(Console.GetVariable("TotalObjects", &total));
    EXPECT_FLOAT_EQ(total, 1.0f);

    // The same engine runs a second frame with the menu off, to show that the steps missing above
    // come back and in which order.
    Menu.m_bOn = false;
    test::Calls().clear();
    ClockNow() += 0.02;
    ASSERT_TRUE(Engine.Update());
    // Each step is there, after the one before it: a missing step has index -1.
    int previous = -1;
    for (const char* step : {"CMainGame::PreUpdate", "Env::Update", "EEngineObject::Update", "ERenderer::Update",
                             "EPostProcess::Update", "Camera::UpdateListener", "ELaserMgr::Update"}) {
        const int at = test::CallIndex(step);
        EXPECT_GT(at, previous) << step;
        previous = at;
    }
}

// The key bindings' keyboard on the platform's event queue: a key press goes in
// as an event, the input tick's poll reads it into the key states.
class KeyboardOnEvents {
public:
    // Sets up video, input and the default bindings, but does not acquire the keyboard. That
    // happens in the engine's first Update, so a test must run one frame before it calls Press.
    KeyboardOnEvents() {
        EXPECT_TRUE(plat::InitVideo());
        EInput.Create();
        CmdMgr.SetDefaultConfig();
    }
    // The managers changed here are globals that outlive the test, so the keyboard, the bindings,
    // the created flag and the platform's input state are all put back for the next one.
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
        // Bindings hold DirectInput key codes while platform events carry scancodes, so the code
        // is converted first.
        e.scancode = plat::ScancodeFromDik(CmdMgr.m_Bindings[action][0]);
        plat::InjectEvent(e);
        // Taking events until none is left moves the injected one through the queue before the
        // poll reads the keyboard. The contents of e are overwritten on the way and not needed
        // again.
        while (plat::PeekEvent(e)) {}
        CmdMgr.PollKeyboard();
    }
};

TEST(FrameUpdate, HeldScreenshotKeySavesOnceAndGammaKeysStep) {
    EngineTree tree;
    // Declared after the tree, so it is destroyed before it and releases the input while the tree
    // still exists.
    KeyboardOnEvents keyboard;
    Engine.Init(nullptr);
    ClockNow() += 0.02;
    Engine.Update();   // the first frame makes the keyboard
    ASSERT_TRUE(CmdMgr.m_bAcquired);
    // A binding of 0 means no key, and pressing it would make the checks below meaningless.
    ASSERT_NE(CmdMgr.m_Bindings[EEngine::kActionScreenshot][0], 0);
    ASSERT_NE(CmdMgr.m_Bindings[EEngine::kActionGammaUp][0], 0);

    KeyboardOnEvents::Press(EEngine::kActionScreenshot, true);
    // The key stays down through five frames with no release between them, so only the change from
    // up to down may save a picture.
    for (int i = 0; i < 5; ++i) {
        ClockNow() += 0.02;
        Engine.Update();
    }
    EXPECT_EQ(EngineTestAccess::Screenshots(), 1);
    KeyboardOnEvents::Press(EEngine::kActionScreenshot, false);
    ClockNow() += 0.02;
    // A frame has to run with the key up, or the engine would see the second press as the first
    // one still held.
    Engine.Update();
    KeyboardOnEvents::Press(EEngine::kActionScreenshot, true);
    ClockNow() += 0.02;
    Engine.Update();
    EXPECT_EQ(EngineTestAccess::Screenshots(), 2);
    KeyboardOnEvents::Press(EEngine::kActionScreenshot, false);

    EXPECT_EQ(test::CallCount("CmdMgr::SaveCfg"), 0);
    KeyboardOnEvents::Press(EEngine::kActionGammaUp, true);
    // 0.4 s stays under the 0.5 s frame limit, so the full step counts: 1.0 + 0.4 x 0.5 = 1.2. A
    // longer step would be cut and could add no more than 0.25.
    ClockNow() += 0.4;
    Engine.Update();
    float gamma = 0;
    Camera.GetGamma(&gamma);
    EXPECT_NEAR(gamma, 1.2f, 1e-5);   // + frame time x 0.5
    EXPECT_EQ(test::CallCount("CmdMgr::SaveCfg"), 1);
    EXPECT_TRUE(tree.Exists("save/keys.cfg"));
}

TEST(FrameUpdate, SkippingEndsWithTheCutscene) {
    EngineTree tree;
    Engine.Init(nullptr);
    // No cutscene is started here, so the very first Update has to drop the flag and stop the
    // sounds that do not loop.
    EngineTestAccess::Skipping() = true;
    ClockNow() += 0.02;
    Engine.Update();
    EXPECT_FALSE(Engine.Skipping());
    EXPECT_NE(test::CallIndex("CSoundMgr::StopNonLoopingSounds"), -1);
}

TEST(EngineStart, InitAndShutdownRunInOrder) {
    EngineTree tree;
    Engine.Init(nullptr);
    const char* order[] = {"CMainGame::OnEngineInit", "ERenderer::Init",          "EMeshMgr::Init",
                           "ESkinMeshMgr::Init",      "EMeshSocketsMgr::Init",    "Console::Init",
                           "EEffectMgr::Init",        "CSoundMgr::Init",          "Mouse::Init",
                           "ERigidBodySimulation::Init", "CMulti::OnEngineInitialized"};
    // Comparing each step with its neighbour is enough to fix the order of the whole chain.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(test::CallIndex(order[i - 1]), test::CallIndex(order[i])) << order[i];
    EXPECT_TRUE(Engine.Initialized());
    EXPECT_FLOAT_EQ(Camera.m_fFarZ, 10240.0f);
    // Init counts no frame, so the frame time is still zero.
    EXPECT_FLOAT_EQ(Engine.GetFrameTime(), 0.0f);

    // Gives Shutdown live objects to remove; without them the zero object count below would prove
    // nothing.
    EngineTree::Add(OT_MESH);
    EngineTree::Add(OT_LIGHT);
    test::Calls().clear();
    Engine.Shutdown();
    const char* down[] = {"Mouse::Release",        "CMulti::OnEngineTerm", "EEffectMgr::Shutdown",
                          "Console::Shutdown",     "ESkinMeshMgr::DeleteAllSkinMeshes",
                          "EMeshMgr::Shutdown",    "ERenderer::Shutdown",  "CSoundMgr::Destroy"};
    for (size_t i = 1; i < std::size(down); ++i)
        EXPECT_LT(test::CallIndex(down[i - 1]), test::CallIndex(down[i])) << down[i];
    EXPECT_EQ(Engine.GetObjectCount(), 0);
    EXPECT_FALSE(Engine.Initialized());
}

TEST(EngineRender, DrawsInOrderAndNotOnTheLevelEndScreens) {
    EngineTree tree;
    Engine.Render();
    // Not initialised: the engine is entered and draws nothing.
    EXPECT_EQ(test::Calls(), std::vector<std::string>{"EEngine::Render"});
    Engine.Init(nullptr);

    // A scene built by hand: a floor, a box, a sky and a camera looking at them.
    HOBJECT floor = EngineTree::Add(OT_MESH, "floor.x");
    HOBJECT box = EngineTree::Add(OT_MESH, "box.x");
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(box, nullptr);
    const Vec3 boxAt{0, 32, 200};
    Engine.SetObjectPosition(box, &boxAt);
    // The mesh file has to exist before CreateSky is asked to load it.
    EngineTree::WriteMesh("sky.x");
    ASSERT_NE(Env.CreateSky("sky.x"), nullptr);
    const Vec3 eye{0, 64, 0};
    Camera.SetPosition(&eye);
    Camera.SetAngles(0, 0);
    Engine.SetWorldReady(true);

    test::Calls().clear();
    Engine.PreRender();
    Engine.Render();
    const char* order[] = {"EEngine::PreRender",    "EEngineObject::PreRender", "EEngine::Render",
                           "render states",         "EPostProcess::BeginScene", "Env::Render",
                           "Env::Render sky",       "ERenderer::RenderScene",   "CFX::Render",
                           "SpriteMgr::Render",     "ELaserMgr::Render",        "Opady::Render",
                           "EPostProcess::EndScene", "EPostProcess::Render"};
    // Each step is there, after the one before it: a missing step has index -1.
    int previous = -1;
    for (const char* step : order) {
        const int at = test::CallIndex(step);
        EXPECT_GT(at, previous) << step;
        previous = at;
    }
    // The box lies ahead of the eye in view space.
    const Vec3 inView = TransformCoord(boxAt, Camera.m_mView);
    // With both angles 0 the camera looks along +z, so the depth is 200 - 0 = 200. The 32 units
    // the box lies below the eye do not change it.
    EXPECT_NEAR(inView.z, 200.0f, 1e-3);

    test::Calls().clear();
    // Switching post-processing off must remove only its own steps; the scene is still drawn.
    GameSettings.m_bPostProcess = false;
    Engine.Render();
    EXPECT_EQ(test::CallIndex("EPostProcess::BeginScene"), -1);
    EXPECT_NE(test::CallIndex("ERenderer::RenderScene"), -1);

    test::Calls().clear();
    MainGame.m_bLevelEndActive = true;
    Engine.Render();
    // The log holds nothing but the entry into Render, the same as before Init.
    EXPECT_EQ(test::Calls(), std::vector<std::string>{"EEngine::Render"});
}

// The frame's own states on the recording device: whatever the last frame
// left, the engine's drawing starts from them, and no shader or vertex
// declaration of the scene passes reaches the effects and sprites drawn after.
TEST(EngineRender, SetsTheFrameStatesAndClearsWhatThePassesLeave) {
    EngineTree tree;
    // Created before Init, so the engine starts up with the recording device already in place.
    rendertest::RecordingDevice device;
    Engine.Init(nullptr);
    Ref<VertexDeclaration> leftDeclaration;
    ASSERT_TRUE(Succeeded(device->CreateVertexDeclaration(kMeshVertexElements, 6, leftDeclaration)));
    Ref<Program> leftProgram;
    ASSERT_TRUE(Succeeded(device->CreateProgram("void main() { gl_Position = vec4(0.0); }",
                                                "out vec4 c; void main() { c = vec4(1.0); }", leftProgram)));

    for (bool wireframe : {false, true}) {
        GameSettings.m_bWireframe = wireframe;
        // What a previous frame may have left behind.
        for (RenderState s : {RenderState::ZEnable, RenderState::DitherEnable, RenderState::Clipping,
                              RenderState::NormalizeNormals})
            device->SetRenderState(s, 0);
        // The leftovers are chosen to differ from what the frame must set. Point fill, for
        // instance, matches neither the wireframe nor the solid mode, so a state that was never
        // set would show.
        device->SetRenderState(RenderState::CullMode, kCullNone);
        device->SetRenderState(RenderState::FillMode, kFillPoint);
        device->SetRenderState(RenderState::SpecularEnable, 1);
        // Render states are 32-bit words, so the float bias is passed as its bit pattern.
        device->SetRenderState(RenderState::DepthBias, FloatBits(0.25f));
        device->SetVertexDeclaration(leftDeclaration.Get());
        device->SetProgram(leftProgram.Get());

        // Drops the test's own state changes from the record, so the first states found below are
        // the engine's.
        device->Calls().Clear();
        Engine.Render();
        const std::vector<std::string> frameStates = {
            "RenderState ZENABLE 1",         "RenderState CULLMODE 3",
            wireframe ? "RenderState FILLMODE 2" : "RenderState FILLMODE 3",
            "RenderState DITHERENABLE 0",    "RenderState CLIPPING 1",
            "RenderState NORMALIZENORMALS 1", "RenderState SPECULARENABLE 0",
            "RenderState DEPTHBIAS 0",       "RenderState DITHERENABLE 1"};
        const std::vector<std::string> states = device->Calls().Texts({CallKind::RenderState});
        ASSERT_GE(states.size(), frameStates.size());
        // Only the beginning of the list is compared, since the passes that follow may set further
        // states. Dithering appears twice: off at first, then on.
        EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + long(frameStates.size())), frameStates)
            << "they are the frame's first states";
        // These read the device after the whole frame instead of its record, so a later pass that
        // changed a value and left it would fail here.
        EXPECT_EQ(device->GetRenderState(RenderState::DepthBias), 0u);
        EXPECT_EQ(device->GetRenderState(RenderState::DitherEnable), 1u);
        EXPECT_EQ(device->GetProgram(), nullptr);
        EXPECT_EQ(device->GetVertexDeclaration(), nullptr);
    }
}

// At Debug 13 and above a line goes from every projector to each object on its
// lit list, in one colour, drawn unlit as one line list.
TEST(EngineRender, ProjectorDebugLinesOnlyAtDebugThirteen) {
    EngineTree tree;
    rendertest::RecordingDevice device;
    Engine.Init(nullptr);
    HOBJECT projector = EngineTree::Add(OT_PROJECTOR);
    HOBJECT first = EngineTree::Add(OT_MESH);
    HOBJECT second = EngineTree::Add(OT_MESH);
    const Vec3 from{0, 400, 0}, firstAt{100, 0, 0}, secondAt{0, 0, 300};
    Engine.SetObjectPosition(projector, &from);
    Engine.SetObjectPosition(first, &firstAt);
    Engine.SetObjectPosition(second, &secondAt);
    // Emptied first, so that only the slots filled below can give lines. Using slots 0 and 5 with
    // a gap between shows that an empty slot is passed over and does not end the list.
    for (HOBJECT& lit : projector->m_LitObjects) lit = nullptr;
    projector->m_LitObjects[0] = first;
    projector->m_LitObjects[5] = second;
    EngineTree::Add(OT_LIGHT)->m_LitObjects[0] = first;   // a light draws no such line

    auto lineDraws = [&] {
        std::vector<std::string> draws = device->Calls().Texts({CallKind::Draw});
        return std::count_if(draws.begin(), draws.end(),
                             [](const std::string& d) { return d.rfind("DrawPrimitive LINELIST", 0) == 0; });
    };
    // One below the threshold, so this and the next value pin down the exact level at which the
    // lines appear.
    GameSettings.Debug = 12;
    device->Calls().Clear();
    Engine.Render();
    EXPECT_EQ(EngineTestAccess::ProjectorDebugLines(), 0);
    EXPECT_EQ(lineDraws(), 0);

    GameSettings.Debug = 13;
    // Lighting is on beforehand, so the frame has to switch it off for the lines and back on; the
    // check of the final state could not tell this if it started at 0.
    device->SetRenderState(RenderState::Lighting, 1);
    device->Calls().Clear();
    Engine.Render();
    EXPECT_EQ(EngineTestAccess::ProjectorDebugLines(), 2);
    const std::vector<std::string> calls = device->Calls().Texts();
    // Start vertex 0 and two primitives: one line for each of the projector's two objects, in a
    // single draw.
    const auto draw = std::find(calls.begin(), calls.end(), "DrawPrimitive LINELIST 0 2");
    ASSERT_NE(draw, calls.end());
    EXPECT_EQ(lineDraws(), 1);
    const auto unlit = std::find(calls.begin(), calls.end(), "RenderState LIGHTING 0");
    // A search that finds nothing returns the end of the list, which is not before the draw, so a
    // missing call fails as well as a late one.
    EXPECT_LT(unlit, draw) << "drawn unlit";
    EXPECT_LT(std::find(calls.begin(), calls.end(), "SetFVF 0x42"), draw) << "position and colour";
    EXPECT_EQ(device->GetRenderState(RenderState::Lighting), 1u) << "the lighting switch is given back";

    const std::vector<DebugLineVertex> lines = Engine.ProjectorDebugLines();
    ASSERT_EQ(lines.size(), 4u);
    // Each line is a pair of vertices, projector first and then the lit object, in slot order. Two
    // lines therefore give four vertices.
    const Vec3 ends[4] = {from, firstAt, from, secondAt};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].position, ends[i]) << i;
        EXPECT_EQ(lines[i].colour, 0xFF00FFFFu) << i;
    }
}

}  // namespace
