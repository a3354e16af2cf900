// The device set-up and the frame driver on the recording graphics back end:
// the format fallbacks and the stencil search, the stencil-shadow switch, the
// default states, and what a frame draws (or does not) in which order. One
// smoke test on OpenGL clears the back buffer and reads it back.
#include "app/D3DMain.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/Env.h"
#include "tests/app/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace plat::gfx;
using Lines = std::vector<std::string>;

// The console lines the set-up prints about fallbacks and missing features.
const std::set<std::string> kDeviceLines = {
    "First Create failed, checking for different format",
    "Second Create failed, checking for last different format",
    "Switching to no light mode",
    "Your video hardware seems to be not compatible with hardware TnL",
    "You will not have light in the game, sorry.",
    "Running game WITHOUT stencil shadows!",
    "Stencil NOT supported",
};

// Picks the set-up's own lines out of the buffer, oldest first, so that other console output
// cannot upset the comparison. The order counts, because it shows in which order the fallbacks
// were tried.
Lines DeviceConsoleLines() {
    Lines out;
    for (int i = 0; i < Console::kLines; ++i) {
        std::string line = Console.GetLine(i);
        if (kDeviceLines.count(line)) out.push_back(line);
    }
    return out;
}

// A file that does not exist gives an empty list, the same as an empty file. Text after the last
// line feed is dropped, so only finished lines count.
Lines FileLines(const test::TempTree& tree, const char* name) {
    Lines out;
    if (!tree.Exists(name)) return out;
    std::string text = tree.Read(name), line;
    for (char c : text) {
        // std::exchange hands over the collected line and leaves an empty one to collect the next.
        if (c == '\n') out.push_back(std::exchange(line, ""));
        else line += c;
    }
    return out;
}

// The whole line has to match; a part of it is not enough.
bool Has(const Lines& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

// The script decides what the recording device refuses or reports. A test changes it first and
// then calls InitRecordingDevice; the tests that go through a table make a new script for each
// case instead.
class DeviceSetUp : public ::testing::Test {
protected:
    std::shared_ptr<RecordingScript> script = std::make_shared<RecordingScript>();
    test::ShellTree tree;
};

TEST_F(DeviceSetUp, FormatFallbacksAndStencilSearch) {
    // The expected console output grows with each fallback: one line for the second format, two
    // for the third, and three more for the step to software vertex processing.
    const Lines create1 = {"First Create failed, checking for different format"};
    const Lines create2 = {"First Create failed, checking for different format",
                           "Second Create failed, checking for last different format"};
    // Software processing is tried only after the hardware attempts have failed, so its lines come
    // after both format lines. That is why even the 32-bit case, which has the same format to
    // offer each time, prints them.
    Lines noLight = create2;
    for (const char* l : {"Switching to no light mode", "Your video hardware seems to be not compatible with hardware TnL",
                          "You will not have light in the game, sorry."})
        noLight.push_back(l);
    Lines noLightNoStencil = noLight;
    noLightNoStencil.push_back("Running game WITHOUT stencil shadows!");

    // The depth formats are tried in the order D24S8, D24X4S4, D15S1, and without any of them D16
    // is left with no stencil. Missing only D24S8 is not reported; missing D24X4S4 too writes
    // "4-bit stencil failed", and missing all three adds a second error. With no device there is
    // no search, so depth stays D16 and the stencil flag stays off.
    struct Case {
        const char* what;
        int bitdepth;
        std::set<Format> refusedBackBuffers;
        bool refuseHardware;
        std::set<Format> refusedDepth;
        Format backBuffer;   // Unknown: no device
        bool noLight, stencil;
        Format depth;
        Lines console;
        Lines errors;        // "!error.txt"
    } cases[] = {
        {"32-bit, everything there", 32, {}, false, {}, Format::X8R8G8B8, false, true, Format::D24S8, {}, {}},
        {"16-bit, everything there", 16, {}, false, {}, Format::R5G6B5, false, true, Format::D24S8, {}, {}},
        {"16-bit without R5G6B5", 16, {Format::R5G6B5}, false, {}, Format::X1R5G5B5, false, true, Format::D24S8,
         create1, {}},
        {"16-bit without R5G6B5 and X1R5G5B5", 16, {Format::R5G6B5, Format::X1R5G5B5}, false, {},
         Format::A1R5G5B5, false, true, Format::D24S8, create2, {}},
        {"16-bit, software vertex processing only", 16, {}, true, {}, Format::R5G6B5, true, true, Format::D24S8,
         noLight, {}},
        {"32-bit, software vertex processing only: X8R8G8B8 all four times", 32, {}, true, {}, Format::X8R8G8B8,
         true, true, Format::D24S8, noLight, {}},
        {"no 16-bit format at all", 16, {Format::R5G6B5, Format::X1R5G5B5, Format::A1R5G5B5}, false, {},
         Format::Unknown, true, false, Format::D16, noLight, {"First CreateDevice failed"}},
        {"no 8-bit stencil: 4 bits", 32, {}, false, {Format::D24S8}, Format::X8R8G8B8, false, true,
         Format::D24X4S4, {}, {}},
        {"no 4-bit stencil: 1 bit", 32, {}, false, {Format::D24S8, Format::D24X4S4}, Format::X8R8G8B8, false,
         true, Format::D15S1, {}, {"4-bit stencil failed"}},
        {"no stencil at all", 32, {}, false, {Format::D24S8, Format::D24X4S4, Format::D15S1}, Format::X8R8G8B8,
         false, false, Format::D16, {"Running game WITHOUT stencil shadows!"},
         {"4-bit stencil failed", "Second FindStencilFormat failed"}},
        {"16-bit, software only, no stencil", 16, {}, true, {Format::D24S8, Format::D24X4S4, Format::D15S1},
         Format::R5G6B5, true, false, Format::D16, noLightNoStencil,
         {"4-bit stencil failed", "Second FindStencilFormat failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The set-up writes what it found into the settings, so they go back to the defaults
        // first. The bit depth has to be set after that, or it would be lost.
        GameSettings.SetDefaults();
        GameSettings.bitdepth = c.bitdepth;
        // Printing as many empty lines as the buffer holds pushes out the previous case's
        // messages.
        for (int i = 0; i < Console::kLines; ++i) Console.Print("");
        // Emptied for the same reason: the file must hold this case's errors only.
        tree.Write("!error.txt", "");
        auto s = std::make_shared<RecordingScript>();
        s->refusedBackBuffers = c.refusedBackBuffers;
        s->refuseHardwareVertexProcessing = c.refuseHardware;
        s->refusedDepthStencils = c.refusedDepth;
        // Lets go of the previous case's device state before the next set-up begins.
        g_D3DMain.Reset();
        test::ShellTree::InitRecordingDevice(s);

        EXPECT_EQ(g_D3DMain.m_bInitialized, c.backBuffer != Format::Unknown);
        if (c.backBuffer != Format::Unknown) {
            ASSERT_NE(g_pD3DInterface, nullptr);
            EXPECT_EQ(g_PresentParams.backBufferFormat, c.backBuffer);
            EXPECT_EQ(g_PresentParams.autoDepthStencilFormat, c.depth);
            // Asks the device as well as the global parameters, since the two agree only if the
            // found format really reached the device.
            EXPECT_EQ(g_pD3DInterface->GetPresentParams().autoDepthStencilFormat, c.depth);
            EXPECT_EQ(g_PresentParams.backBufferWidth, 640u);
        } else {
            EXPECT_EQ(g_pD3DInterface, nullptr);
        }
        EXPECT_EQ(GameSettings.m_bNoLightMode, c.noLight);
        EXPECT_EQ(GameSettings.m_bStencil, c.stencil);
        EXPECT_EQ(GameSettings.m_iDepthStencilFormat, int32_t(c.depth));
        EXPECT_EQ(DeviceConsoleLines(), c.console);
        EXPECT_EQ(FileLines(tree, "!error.txt"), c.errors);
    }
}

TEST_F(DeviceSetUp, AFailedStencilResetFallsBackToD16WithoutStencil) {
    GameSettings.bitdepth = 32;
    GameSettings.raporttechs = true;
    // The first reset fails and the list ends there; the next one succeeds, as the "OK" line in
    // the trace shows.
    script->resetResults = {Result::OutOfVideoMemory};
    test::ShellTree::InitRecordingDevice(script);
    ASSERT_TRUE(g_D3DMain.m_bInitialized);
    EXPECT_EQ(g_PresentParams.autoDepthStencilFormat, Format::D16);
    EXPECT_EQ(GameSettings.m_iDepthStencilFormat, int32_t(Format::D16));
    // D16 holds no stencil: the shadows must not count on one.
    EXPECT_FALSE(GameSettings.m_bStencil);
    // Switched off together with the stencil flag, or the frame would draw shadows into a stencil
    // that is not there.
    EXPECT_FALSE(GameSettings.bUseStencilShadows);
    Lines trace = FileLines(tree, "!techs.txt");
    EXPECT_TRUE(Has(trace, "Stencil mode reset failed"));
    EXPECT_TRUE(Has(trace, "Stencil mode reset OK!"));
}

TEST_F(DeviceSetUp, TwoFailedStencilResetsEndTheSetUpAndLetTheDeviceGo) {
    // With the second reset failing too there is no format left to try. The set-up gives up, the
    // device pointer is null again and the engine has not been started.
    script->resetResults = {Result::Fail, Result::Fail};
    test::ShellTree::InitRecordingDevice(script);
    EXPECT_FALSE(g_D3DMain.m_bInitialized);
    EXPECT_EQ(g_pD3DInterface, nullptr);
    EXPECT_FALSE(Engine.Initialized());
}

TEST_F(DeviceSetUp, NoGraphicsSystemShowsTheMessageAndStops) {
    script->systemMissing = true;
    // Switches on the trace in "!techs.txt", which is where the reason is looked up below.
    GameSettings.raporttechs = true;
    test::ShellTree::InitRecordingDevice(script);
    EXPECT_FALSE(g_D3DMain.m_bInitialized);
    EXPECT_TRUE(Has(FileLines(tree, "!techs.txt"), "Invalid DX Version"));
}

// The wish is set before the set-up runs and survives only if a stencil is found. A found stencil
// does not switch the shadows on by itself.
TEST_F(DeviceSetUp, StencilShadowsComeBackOnlyWhenWantedAndFound) {
    struct Case {
        bool wanted, stencilThere, expected;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        GameSettings.SetDefaults();
        GameSettings.bUseStencilShadows = c.wanted;
        auto s = std::make_shared<RecordingScript>();
        // Refusing all three formats that carry a stencil leaves only D16.
        if (!c.stencilThere) s->refusedDepthStencils = {Format::D24S8, Format::D24X4S4, Format::D15S1};
        g_D3DMain.Reset();
        test::ShellTree::InitRecordingDevice(s);
        EXPECT_EQ(GameSettings.bUseStencilShadows, c.expected) << c.wanted << c.stencilThere;
    }
}

// Version 0x300 sets both shader flags, 0x200 only the one for 2.0, and 0x104 and 0 set neither.
// In the last case the stencil formats are on offer but no stencil operations are, and that alone
// turns the stencil off.
TEST_F(DeviceSetUp, CapabilitiesReachTheSettings) {
    struct Case {
        uint32_t ps, stencilCaps;
        bool ps20, ps30, stencil;
        const char* line;
    } cases[] = {
        {0x300, 0x1FF, true, true, true, "PixelShader model 3.0 detected."},
        {0x200, 0x1FF, true, false, true, "PixelShader model 2.0 detected."},
        {0x104, 0x1FF, false, false, true, "PixelShader model 2.0 not supported!"},
        {0x000, 0x1FF, false, false, true, "Pixel shading not supported"},
        {0x300, 0, true, true, false, "Stencil NOT supported"},
    };
    for (const Case& c : cases) {
        GameSettings.SetDefaults();
        auto s = std::make_shared<RecordingScript>();
        s->pixelShaderVersion = c.ps;
        s->stencilCaps = c.stencilCaps;
        g_D3DMain.Reset();
        test::ShellTree::InitRecordingDevice(s);
        EXPECT_EQ(GameSettings.m_bPixelShader20, c.ps20) << c.line;
        EXPECT_EQ(GameSettings.m_bPixelShader30, c.ps30) << c.line;
        EXPECT_EQ(GameSettings.m_bStencil, c.stencil) << c.line;
        if (!c.stencil) {
            EXPECT_FALSE(GameSettings.bUseStencilShadows);
        }
        bool printed = false;
        // The buffer is not emptied between these cases, but each waits for a different line, so
        // one left from an earlier case cannot stand in for it.
        for (int i = 0; i < Console::kLines; ++i) printed = printed || Console.GetLine(i) == c.line;
        EXPECT_TRUE(printed) << c.line;
    }
}

// Support is recorded whether or not it was asked for, but four samples are used only when both
// hold: asked for and missing gives 0, and so does available and not asked for.
TEST_F(DeviceSetUp, MultisamplingOnlyWhenAskedForAndAvailable) {
    struct Case {
        bool asked, available;
        uint32_t samples;
    } cases[] = {{true, true, 4}, {true, false, 0}, {false, true, 0}};
    for (const Case& c : cases) {
        GameSettings.SetDefaults();
        GameSettings.EnableAntialiasing = c.asked;
        auto s = std::make_shared<RecordingScript>();
        s->multiSample4 = c.available;
        g_D3DMain.Reset();
        test::ShellTree::InitRecordingDevice(s);
        ASSERT_TRUE(g_D3DMain.m_bInitialized);
        EXPECT_EQ(GameSettings.m_bMultisampleSupported, c.available);
        EXPECT_EQ(g_PresentParams.multiSamples, c.samples);
    }
}

TEST_F(DeviceSetUp, DefaultStatesFogAndVertexLayouts) {
    // These values are set before the set-up to show what it keeps and what it replaces: the
    // wireframe wish reaches the fill mode, while the fog colour and distances are overwritten
    // with 0, 10000 and 0.
    GameSettings.m_bWireframe = true;
    Env.SetFogColor(0x112233, 0);
    Env.SetFogFar(50.0f, 0);
    Env.SetFogNear(5.0f, 0);
    test::ShellTree::InitRecordingDevice(script);
    ASSERT_TRUE(g_D3DMain.m_bInitialized);
    Device& d = *g_pD3DInterface;
    EXPECT_EQ(d.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(d.GetRenderState(RenderState::CullMode), kCullCCW);
    EXPECT_EQ(d.GetRenderState(RenderState::FillMode), kFillWireframe);
    EXPECT_EQ(d.GetRenderState(RenderState::Lighting), 0u);
    EXPECT_EQ(d.GetRenderState(RenderState::ShadeMode), kShadeFlat);
    EXPECT_EQ(d.GetRenderState(RenderState::FogEnable), 0u);
    EXPECT_EQ(d.GetRenderState(RenderState::FogTableMode), kFogNone);
    // Fog is off at first, but its vertex mode is already linear.
    EXPECT_EQ(d.GetRenderState(RenderState::FogVertexMode), kFogLinear);
    EXPECT_EQ(Env.m_FogColor[0], 0u);
    EXPECT_EQ(Env.m_fFogFar[0], 10000.0f);
    EXPECT_EQ(Env.m_fFogNear[0], 0.0f);

    // The mesh and skinned layouts end where their vertices do.
    ASSERT_TRUE(g_pMeshVertexDecl && g_pSkinVertexDecl);
    // The end of a layout is the largest offset plus size among its elements, so their order in
    // the declaration does not matter.
    auto end = [](const VertexDeclaration& decl) {
        uint32_t e = 0;
        for (const VertexElement& el : decl.Elements()) e = std::max(e, uint32_t(el.offset) + DeclTypeSize(el.type));
        return e;
    };
    EXPECT_EQ(end(*g_pMeshVertexDecl), kMeshVertexSize);
    EXPECT_EQ(end(*g_pSkinVertexDecl), kSkinVertexSize);
    // The total size alone would not notice two elements that had changed places, so one offset in
    // each layout is checked as well.
    EXPECT_EQ(g_pSkinVertexDecl->Find(DeclUsage::BlendIndices, 0)->offset, 28u);
    EXPECT_EQ(g_pMeshVertexDecl->Find(DeclUsage::TexCoord, 1)->offset, 56u);
}

// ---- Frames -------------------------------------------------------------------

class Frame : public DeviceSetUp {
protected:
    // Brings the device up but leaves FocusMgr alone, so each test that wants a frame has to call
    // FocusMgr.Init itself. The calls made by the set-up are cleared away to leave only those of
    // the frame.
    void SetUp() override {
        GameSettings.raporttechs = true;
        test::ShellTree::InitRecordingDevice(script);
        ASSERT_TRUE(g_D3DMain.m_bInitialized);
        g_pD3DInterface->Calls().Clear();
    }
    // One Render: the stand-in calls and the device's frame calls.
    std::pair<Lines, Lines> RenderOnce() {
        // Starts from an empty record, so calling it twice in a test does not mix the two frames.
        // The first list holds the engine and game calls, the second only the four kinds of device
        // call that frame a picture.
        g_pD3DInterface->Calls().Clear();
        StartRecordingStandInCalls();
        g_D3DMain.Render();
        Lines calls = StopRecordingStandInCalls();
        Lines device = g_pD3DInterface->Calls().Texts(
            {CallKind::Clear, CallKind::BeginScene, CallKind::EndScene, CallKind::Present});
        return {calls, device};
    }
};

TEST_F(Frame, NothingIsDrawnBeforeTheFocusOrWhileLost) {
    // FocusMgr has not been started yet, so Render returns early and leaves only a trace line.
    auto [calls, device] = RenderOnce();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(device.empty());
    EXPECT_TRUE(Has(FileLines(tree, "!techs.txt"), "Proba wywolania D3DMain::Render z defoka!"));

    FocusMgr.Init();
    // Now the focus is there but the device is lost. The other trace line shows that it was this
    // second check that stopped the frame.
    g_pD3DInterface->ForceLoss(true);
    std::tie(calls, device) = RenderOnce();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(device.empty());
    EXPECT_TRUE(Has(FileLines(tree, "!techs.txt"), "Wykryto defoka z D3DMain::Render"));
}

TEST_F(Frame, GameFrameOrderAndClear) {
    FocusMgr.Init();
    // Set after the set-up, which decides this flag itself.
    GameSettings.bUseStencilShadows = true;
    Camera.SetBackgroundColor(0x00405060);
    auto [calls, device] = RenderOnce();
    EXPECT_EQ(calls, (Lines{"EEngine::PreRender", "ERenderer::PreRenderScene", "SpriteMgr::Update",
                            "CFX::UpdateSprites", "EEngine::Render", "CMainGame::Render"}));
    // The frame's own calls open and close it; the world's passes (their own
    // stencil clears among them) come in between.
    ASSERT_GE(device.size(), 4u);
    // The 7 stands for colour, depth and stencil together (1 + 2 + 4). Without stencil shadows the
    // 4 falls away and the second frame clears with 3.
    EXPECT_EQ(device[0], "Clear 7 00405060 1 0");
    EXPECT_EQ(device[1], "BeginScene");
    // Counted from the end, because the number of calls made by the world's passes in between is
    // not fixed here.
    EXPECT_EQ(device[device.size() - 2], "EndScene");
    EXPECT_EQ(device.back(), "Present");

    // Without stencil shadows the stencil is left alone.
    GameSettings.bUseStencilShadows = false;
    std::tie(calls, device) = RenderOnce();
    EXPECT_EQ(device.front(), "Clear 3 00405060 1 0");
}

TEST_F(Frame, WithTheMenuOnThePreRenderStepsAreSkippedButTheEngineStillDraws) {
    FocusMgr.Init();
    // The menu takes the game's place as the last to draw, after the engine. Only Clear,
    // BeginScene, EndScene and Present remain as device calls.
    Menu.m_bOn = true;
    auto [calls, device] = RenderOnce();
    EXPECT_EQ(calls, (Lines{"EEngine::Render", "CMenu::Render"}));
    EXPECT_EQ(device.size(), 4u);
}

TEST_F(Frame, StencilShadowsNeedTheStencil) {
    FocusMgr.Init();
    // The set-up found a stencil, so the flag is taken away by hand to get shadows wanted without
    // one. Render itself then switches the shadows off, before the clear, which is why the mask is
    // already 3.
    GameSettings.m_bStencil = false;
    GameSettings.bUseStencilShadows = true;   // an option page may switch it on
    auto [calls, device] = RenderOnce();
    EXPECT_FALSE(GameSettings.bUseStencilShadows);
    EXPECT_EQ(device.front(), "Clear 3 00000000 1 0");
    EXPECT_TRUE(Has(FileLines(tree, "!techs.txt"), "bUseStencilShadows == false"));
}

// ---- OpenGL ---------------------------------------------------------------------

TEST(D3DMainOnOpenGL, RenderClearsTheBackBufferToTheCameraColour) {
    test::ShellTree tree;
    // Video has to be started before a window can be made, and the window must exist before the
    // device is set up on it.
    ASSERT_TRUE(plat::InitVideo());
    plat::WindowDesc desc;
    desc.title = "device test";
    plat::WindowHandle window = plat::CreateAppWindow(desc);
    ASSERT_NE(window, nullptr);
    // The set-up takes the back buffer's size from the settings, so they are filled in before
    // Init. The small picture keeps the read-back short: 64 x 48 is 3072 pixels.
    GameSettings.screenwidth = 64;
    GameSettings.screenheight = 48;
    GameSettings.bitdepth = 32;
    g_D3DMain.Init(window);
    ASSERT_TRUE(g_D3DMain.m_bInitialized);
    // On OpenGL the search settles on 24-bit depth with 8-bit stencil.
    EXPECT_TRUE(GameSettings.m_bStencil);
    EXPECT_EQ(g_PresentParams.autoDepthStencilFormat, Format::D24S8);

    // Without the focus Render would return before the clear and the colour below would not
    // appear.
    FocusMgr.Init();
    Camera.SetBackgroundColor(0x00336699);
    g_D3DMain.Render();
    std::vector<uint32_t> px;
    ASSERT_EQ(g_pD3DInterface->ReadSurface(g_pMainRenderTarget.Get(), px), Result::Ok);
    ASSERT_EQ(px.size(), 64u * 48u);
    size_t matching = 0;
    // The top byte is masked off, so only red, green and blue are compared. No world is loaded, so
    // the clear colour has to fill the whole picture.
    for (uint32_t p : px) matching += (p & 0xFFFFFFu) == 0x336699u;
    EXPECT_EQ(matching, px.size());

    // The device goes before the window it draws to.
    g_D3DMain.Cleanup();
    EXPECT_EQ(g_pD3DInterface, nullptr);
    plat::DestroyAppWindow(window);
}

} // namespace
