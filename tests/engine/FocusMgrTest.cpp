// The focus handling's state machine over a recording device whose cooperative
// level and reset answers are scripted: loss once, regain once, a failed reset,
// the menu's keyboard, and what a reset must give back.
#include "app/D3DMain.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "input/EInput.h"
#include "objects/EEngineObject.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace plat::gfx;
using Calls = std::vector<std::string>;

size_t CountOf(const Calls& calls, const std::string& what) { return size_t(std::count(calls.begin(), calls.end(), what)); }

size_t ConsoleCount(const std::string& line) {
    size_t n = 0;
    for (int i = 0; i < Console::kLines; ++i) n += Console.GetLine(i) == line;
    return n;
}

class Focus : public ::testing::Test {
protected:
    void SetUp() override {
        test::ShellTree::InitRecordingDevice(script);
        ASSERT_TRUE(g_D3DMain.m_bInitialized);
        FocusMgr.Init();
    }
    // One focus test with the device answering `level`; the stand-in calls.
    Calls Test(Result level, bool* result = nullptr) {
        script->cooperativeLevels.push_back(level);
        StartRecordingStandInCalls();
        bool r = FocusMgr.TestCooperativeLevel();
        if (result) *result = r;
        return StopRecordingStandInCalls();
    }
    size_t Resets() const { return g_pD3DInterface->Calls().Count(CallKind::Reset); }

    std::shared_ptr<RecordingScript> script = std::make_shared<RecordingScript>();
    test::ShellTree tree;
};

TEST_F(Focus, NoDeviceMeansNoFrame) {
    g_D3DMain.Cleanup();
    EXPECT_FALSE(FocusMgr.TestCooperativeLevel());
}

TEST_F(Focus, LosingTwiceLetsGoOnce) {
    Mouse.m_Current.yaw = 1.25;
    bool ran = true;
    EXPECT_EQ(Test(Result::DeviceLost, &ran), (Calls{"EEffectMgr::OnLostDevice"}));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(FocusMgr.m_bOnFocus);
    EXPECT_EQ(Mouse.m_Saved.yaw, 1.25);
    EXPECT_TRUE(Test(Result::DeviceLost, &ran).empty());
    EXPECT_FALSE(ran);
}

TEST_F(Focus, OkWhileUnfocusedGainsFocusOnceAndSkipsThatFrame) {
    FocusMgr.m_bOnFocus = false;
    size_t before = Resets();
    bool ran = true;
    Calls calls = Test(Result::Ok, &ran);
    EXPECT_FALSE(ran) << "the frame in which focus comes back does not run";
    EXPECT_EQ(calls, (Calls{"EEngine::LoseFocus", "EEffectMgr::OnResetDevice", "EEngine::OnResetDevice"}));
    EXPECT_EQ(Resets(), before + 1);
    EXPECT_TRUE(FocusMgr.m_bOnFocus);
    EXPECT_EQ(ConsoleCount("*** TestCooperativeLevel()==D3D_OK, but m_bOnFocus==false!"), 1u);
    EXPECT_EQ(ConsoleCount("Focus gained"), 1u);
    // The next frame runs and nothing is rebuilt again.
    EXPECT_TRUE(Test(Result::Ok, &ran).empty());
    EXPECT_TRUE(ran);
    EXPECT_EQ(Resets(), before + 1);
}

TEST_F(Focus, NotResetGainsFocusAndOtherAnswersLetTheFrameRun) {
    Test(Result::DeviceLost);
    bool ran = true;
    Calls calls = Test(Result::DeviceNotReset, &ran);
    EXPECT_FALSE(ran);
    EXPECT_EQ(CountOf(calls, "EEngine::OnResetDevice"), 1u);
    EXPECT_TRUE(FocusMgr.m_bOnFocus);
    EXPECT_EQ(ConsoleCount("hr==D3DERR_DEVICENOTRESET, trying to gain focus"), 1u);
    // An answer the focus handling does not know keeps the frames running.
    EXPECT_TRUE(Test(Result::Fail, &ran).empty());
    EXPECT_TRUE(ran);
}

TEST_F(Focus, AFailedResetAsksToQuitAndStaysUnfocused) {
    struct Case {
        Result reset;
        const char* line;
    } cases[] = {{Result::InvalidCall, "Invalid call!"},
                 {Result::OutOfVideoMemory, "Out of video memory!"},
                 {Result::OutOfMemory, "Out of memory!"}};
    for (const Case& c : cases) {
        EngineTestAccess::Quit() = false;
        FocusMgr.m_bOnFocus = true;
        Test(Result::DeviceLost);
        script->resetResults.push_back(c.reset);
        Calls calls = Test(Result::DeviceNotReset);
        EXPECT_EQ(calls, (Calls{"EEngine::LoseFocus"})) << c.line << ": nothing is rebuilt";
        EXPECT_TRUE(Engine.QuitRequested()) << c.line;
        EXPECT_FALSE(FocusMgr.m_bOnFocus) << c.line;
        EXPECT_EQ(Console.GetLine(Console::kLines - 2), "Reset failed!");
        EXPECT_EQ(Console.GetLine(Console::kLines - 1), c.line);
    }
}

TEST_F(Focus, TheKeyboardIsMadeAgainOnlyOutsideTheMenu) {
    ASSERT_TRUE(plat::InitVideo());
    EInput.Create();
    for (bool menu : {true, false}) {
        Menu.m_bOn = menu;
        FocusMgr.m_bOnFocus = true;
        Test(Result::DeviceLost);
        EXPECT_FALSE(CmdMgr.m_bAcquired);
        Test(Result::DeviceNotReset);
        EXPECT_TRUE(FocusMgr.m_bOnFocus);
        EXPECT_EQ(CmdMgr.m_bAcquired, !menu) << (menu ? "menu open" : "menu closed");
        EXPECT_EQ(Engine.KeyboardCreated(), !menu);
    }
}

// The loss lets the keyboard go: a key held then is up, also while the menu,
// open when the focus comes back, has no keyboard to read it.
TEST_F(Focus, AKeyHeldWhenTheDeviceIsLostIsUpAfterwards) {
    ASSERT_TRUE(plat::InitVideo());
    EInput.Create();
    CmdMgr.SetDefaultConfig();
    Engine.CreateKeyboard();
    ASSERT_TRUE(Engine.KeyboardCreated());
    test::InjectKey(plat::DIK_W, true);
    test::ShellTree::Pump();
    CmdMgr.PollKeyboard();
    ASSERT_TRUE(CmdMgr.IsActionDown(3, 0));

    Test(Result::DeviceLost);
    EXPECT_FALSE(CmdMgr.IsActionDown(3, 0));
    Menu.m_bOn = true;
    Test(Result::DeviceNotReset);
    ASSERT_TRUE(FocusMgr.m_bOnFocus);
    CmdMgr.PollKeyboard();
    EXPECT_FALSE(CmdMgr.IsActionDown(3, 0));
}

TEST_F(Focus, AResetGivesBackFogGammaFarPlaneStatesAndVariables) {
    GameSettings.m_bWireframe = true;
    Env.SetFogColor(0x336699, 0);
    Camera.SetGamma(1.8f);
    Camera.SetFarZ(5000.0f);
    Console.SetVariable("DrawFPS", 1.0f);
    const GammaRamp ramp = g_pD3DInterface->GetGammaRamp();

    Test(Result::DeviceLost);
    Test(Result::DeviceNotReset);
    ASSERT_TRUE(FocusMgr.m_bOnFocus);

    uint32_t fog = 0;
    Env.GetFogColor(&fog, 0);
    EXPECT_EQ(fog, 0x336699u);
    uint32_t background = 0;
    Camera.GetBackgroundColor(&background);
    EXPECT_EQ(background, 0x336699u);
    float gamma = 0;
    Camera.GetGamma(&gamma);
    EXPECT_EQ(gamma, 1.8f);
    // The ramp is built again for the reset device, the same as before.
    EXPECT_EQ(g_pD3DInterface->Calls().Count(CallKind::GammaRamp), 2u);
    EXPECT_EQ(std::memcmp(&g_pD3DInterface->GetGammaRamp(), &ramp, sizeof ramp), 0);
    EXPECT_EQ(Camera.m_fFarZ, 5000.0f);
    float value = 0.0f;
    ASSERT_TRUE(Console.GetVariable("DrawFPS", &value));
    EXPECT_EQ(value, 1.0f);
    // The default states are set again on the fresh device, and the back
    // buffer is held again.
    EXPECT_EQ(g_pD3DInterface->GetRenderState(RenderState::FillMode), kFillWireframe);
    Ref<Surface> back;
    g_pD3DInterface->GetBackBuffer(0, back);
    EXPECT_EQ(g_pMainRenderTarget.Get(), back.Get());
}

// What a light lists is built afresh once the device is back, like after a
// world load: a list that went stale while the device was away is whole again
// after a good reset, and left as it is when the reset fails.
TEST_F(Focus, AResetRebuildsEveryLitList) {
    auto add = [](int32_t type, Vec3 at) {
        return Engine.AddObjectFromFile(type, "body", OF_DEFAULT, 0, &at, nullptr);
    };
    HOBJECT light = add(OT_LIGHT, {0, 0, 0});
    HOBJECT listless = add(OT_LIGHT, {0, 0, 0});
    ASSERT_NE(light, nullptr);
    ASSERT_NE(listless, nullptr);
    for (HOBJECT l : {light, listless}) {
        Engine.SetLightRange(l, 200);
        l->m_bVisible = 1;
    }
    listless->m_bHasLitList = 0;
    tree.Write("body", "xof 0303txt 0032\nFrame Bip01 { }\n");   // the skinned models' file
    HOBJECT near = add(OT_SKINMESH, {40, 0, 0});
    add(OT_SKINMESH, {900, 0, 0});
    ASSERT_NE(near, nullptr);
    auto listOf = [](HOBJECT l) { return std::vector<HOBJECT>(l->m_LitObjects, l->m_LitObjects + l->m_nLitCount); };

    struct Case {
        const char* what;
        Result reset;
        std::vector<HOBJECT> listed;
    } cases[] = {{"a failed reset", Result::InvalidCall, {}}, {"a good reset", Result::Ok, {near}}};
    for (const Case& c : cases) {
        FocusMgr.m_bOnFocus = true;
        Test(Result::DeviceLost);
        for (HOBJECT l : {light, listless}) EngineObject.ClearLitList(l);
        if (c.reset != Result::Ok) script->resetResults.push_back(c.reset);
        Test(Result::DeviceNotReset);
        EXPECT_EQ(FocusMgr.m_bOnFocus, c.reset == Result::Ok) << c.what;
        EXPECT_EQ(listOf(light), c.listed) << c.what;
        EXPECT_TRUE(listOf(listless).empty()) << c.what << ": a slot without a lit list keeps none";
    }
}

} // namespace
