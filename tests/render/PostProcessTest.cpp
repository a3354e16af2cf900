// The post-processing on the recording device: target sizes, when motion blur
// runs and how a blur period starts, the auto-focus, the chain's targets,
// techniques and copies, the pixel tables turned into texels, the depth
// bracket around the renderer's depth passes, and what happens while targets
// are missing (the scene drawn straight to the back buffer, one retry per
// device reset).
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "render/EPostProcess.h"
#include "tests/render/CallLogState.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace scenetest;
namespace gfx = plat::gfx;

// Builds the name the call log uses for the top surface of a texture, for example "texture#12.0.0"
// for id 12. Events() and the depth pass test compare log text with it, so it has to match the
// log's own spelling. The surface is dereferenced and must not be null.
std::string NameOf(const gfx::Surface* s) { return "texture#" + std::to_string(s->Id()) + ".0.0"; }

// Compares whole lines, so a message with anything added to it doesn't count. Callers check exact
// numbers to tell a message printed once from one repeated every frame.
int ConsoleCount(const std::string& text) {
    int n = 0;
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i) == text) ++n;
    return n;
}

// Fixture for the post-processing on a device that records its calls. The constructor only
// prepares files, settings and timers. Creation waits for Start(), so a test can first replace the
// effect file, refuse a format or lower the shader version.
class PostProcessTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 800, kHeight = 600;
    // The back buffer format is a parameter because the end of the chain depends on it; see the
    // 16-bit fixture. The world frame is set one past kQuietFrames, since up to and including that
    // frame nothing is redirected and the tests would see no chain.
    explicit PostProcessTest(gfx::Format backBuffer = gfx::Format::X8R8G8B8)
        : device(kWidth, kHeight, backBuffer), scene(device.device.get()) {
        scene.tree.Write("fx/dof.fx", SourceDataFile("fx/dof.fx"));
        GameSettings.screenwidth = int32_t(kWidth);
        GameSettings.screenheight = int32_t(kHeight);
        MainGame.SetWorldFrame(EPostProcess::kQuietFrames + 1);
        // The player's timers as a world entry leaves them: long after any
        // explosion or hit.
        PlayerTestAccess::TimeSinceExplosion() = 5.0f;
        PlayerTestAccess::TimeSinceHit() = 1.0f;
    }
    // The scene is started before PostProcess.Create(). Whatever Create() should find, such as
    // another fx/dof.fx or a scripted device limit, has to be in place before this call.
    void Start() {
        scene.Start();
        PostProcess.Create();
    }
    gfx::Device& Dev() { return *device; }
    gfx::CallLog& Log() { return device->Calls(); }

    // One frame's post-processing: the motion-blur decision, the scene bracket
    // (nothing drawn in it) and the chain.
    void Frame() {
        // Update() comes first because it decides m_bMotionBlur for the chain that Render() then
        // runs. The scene bracket has to be closed before Render(), which reads the picture the
        // bracket collected.
        PostProcess.Update();
        PostProcess.BeginScene();
        PostProcess.EndScene();
        PostProcess.Render();
    }

    // The record from `from` on as targets, copies, draws and the technique
    // notes, with the post-processing's surfaces by name.
    std::vector<std::string> Events(size_t from = 0) const {
        // The list is rebuilt on each call, because targets made again after a reset are other
        // surfaces with other names. Entries may be null while targets are missing; rename skips
        // those.
        std::vector<std::pair<const gfx::Surface*, const char*>> names = {
            {PostProcess.m_pMainSurf.Get(), "Main"},        {PostProcess.m_pDepthSurf.Get(), "Depth"},
            {PostProcess.m_pTargetSurf.Get(), "Target"},    {PostProcess.m_pBloomSurf[0].Get(), "Bloom0"},
            {PostProcess.m_pBloomSurf[1].Get(), "Bloom1"},  {PostProcess.m_pBloomSurf2.Get(), "Bloom2"},
            {PostProcess.m_pBloomSurf3.Get(), "Bloom3"},    {PostProcess.m_pMotionBlurSurf.Get(), "MotionBlur"},
        };
        // Replaces each occurrence, as a StretchRect line names two surfaces. The ".0.0" at the
        // end of the id keeps texture#1 from matching inside texture#12, and the loop ends because
        // the short names never contain an id.
        auto rename = [&](std::string text) {
            for (auto& [surface, name] : names) {
                if (!surface) continue;
                const std::string id = NameOf(surface);
                for (size_t at; (at = text.find(id)) != std::string::npos;) text.replace(at, id.size(), name);
            }
            return text;
        };
        const auto& calls = device->Calls().All();
        std::vector<std::string> out;
        size_t note = 0;
        // Merges two lists by position: a note with deviceCalls 5 was taken after five calls, so
        // it goes out before calls[5]. The loop runs one step past the last call to pick up notes
        // taken after it. Notes from before `from` are passed over, as are names with "::", which
        // belong to functions and not to techniques. The notes must be in the order they were
        // taken.
        for (size_t i = from; i <= calls.size(); ++i) {
            for (; note < scene.notes.size() && scene.notes[note].deviceCalls <= i; ++note)
                if (scene.notes[note].deviceCalls >= from && scene.notes[note].name.find("::") == std::string::npos)
                    out.push_back(scene.notes[note].name);
            if (i == calls.size()) break;
            const gfx::Call& c = calls[i];
            // Cuts off the "SetRenderTarget 0 " prefix, so a change of target appears in the
            // expected lists as just "Bloom0" or "backbuffer".
            if (c.kind == gfx::CallKind::RenderTarget) out.push_back(rename(c.text.substr(std::string("SetRenderTarget 0 ").size())));
            else if (c.kind == gfx::CallKind::StretchRect) out.push_back(rename(c.text));
            else if (c.kind == gfx::CallKind::Draw) out.push_back("draw");
            else if (c.kind == gfx::CallKind::Clear) out.push_back(c.text);
        }
        return out;
    }

    // Declared before the scene because members are built in this order and the scene's
    // constructor takes the device's pointer. They are destroyed in reverse, so the scene goes
    // while its device still exists.
    RecordingDevice device;
    Scene scene;
};

// The bloom sizes are whole-number divisions that round down: 600 / 16 gives 37, and for 100 x 60
// a sixteenth is 6 x 3 and a quarter 25 x 15. The odd small case is there to catch rounding up.
TEST_F(PostProcessTest, TargetsFollowTheScreenSizeWithBloomAtAQuarterAndASixteenth) {
    struct Case {
        uint32_t w, h, bloom16w, bloom16h, bloom4w, bloom4h;
    };
    for (Case c : {Case{800, 600, 50, 37, 200, 150}, Case{1024, 768, 64, 48, 256, 192}, Case{100, 60, 6, 3, 25, 15}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        GameSettings.screenwidth = int32_t(c.w);
        GameSettings.screenheight = int32_t(c.h);
        // Only the first case goes through Start(), which also loads the effect. The later ones
        // call CreateTargets() on top of the existing targets, so they also check that the old
        // sizes are replaced.
        if (!PostProcess.m_pEffect) Start();
        else PostProcess.CreateTargets();
        ASSERT_TRUE(PostProcess.TargetsComplete());
        // A failed ASSERT inside this lambda leaves the lambda only, so the remaining targets are
        // still checked. It dereferences the texture, which is why TargetsComplete() is asserted
        // before the first use.
        auto expect = [](const gfx::Ref<gfx::Texture>& t, uint32_t w, uint32_t h, gfx::Format f) {
            gfx::SurfaceDesc d;
            ASSERT_EQ(t->GetLevelDesc(0, d), gfx::Result::Ok);
            EXPECT_EQ(d.width, w);
            EXPECT_EQ(d.height, h);
            EXPECT_EQ(d.format, f);
            EXPECT_TRUE(d.usage & gfx::kUsageRenderTarget);
            EXPECT_EQ(t->GetLevelCount(), 1u);
        };
        expect(PostProcess.m_pMainTex, c.w, c.h, gfx::Format::A8R8G8B8);
        expect(PostProcess.m_pDepthTex, c.w, c.h, gfx::Format::G16R16F);
        expect(PostProcess.m_pTargetTex, c.w, c.h, gfx::Format::A8R8G8B8);
        expect(PostProcess.m_pBloomTex[0], c.bloom16w, c.bloom16h, gfx::Format::A8R8G8B8);
        expect(PostProcess.m_pBloomTex[1], c.bloom16w, c.bloom16h, gfx::Format::A8R8G8B8);
        expect(PostProcess.m_pBloomTex2, c.w, c.h, gfx::Format::A8R8G8B8);
        expect(PostProcess.m_pBloomTex3, c.bloom4w, c.bloom4h, gfx::Format::A8R8G8B8);
        expect(PostProcess.m_pMotionBlurTex, c.w, c.h, gfx::Format::A8R8G8B8);
        // The quad covers the screen with its corners half a pixel out.
        EXPECT_EQ(PostProcess.m_Quad[0][0], -0.5f);
        // Pixel y runs downwards, so at 800 x 600 corner 0 is the bottom left at (-0.5, 599.5) and
        // corner 3 the top right at (799.5, -0.5). In Direct3D 9 pixel centres lie on whole
        // coordinates, and the half-pixel shift lines texels up with pixels.
        EXPECT_EQ(PostProcess.m_Quad[0][1], float(c.h) - 0.5f);
        EXPECT_EQ(PostProcess.m_Quad[3][0], float(c.w) - 0.5f);
        EXPECT_EQ(PostProcess.m_Quad[3][1], -0.5f);
    }
    EXPECT_TRUE(PostProcess.m_bCreated);
}

TEST_F(PostProcessTest, ViewportAndFilterTapsAreInTheScreensUnits) {
    Start();
    Vec4 scale, bias, taps[EPostProcess::kFilterTaps];
    plat::effect::Effect& e = *PostProcess.m_pEffect;
    ASSERT_EQ(e.GetVector("viewportScale", &scale), gfx::Result::Ok);
    ASSERT_EQ(e.GetVector("viewportBias", &bias), gfx::Result::Ok);
    ASSERT_EQ(e.GetVectorArray("filterTaps", taps, EPostProcess::kFilterTaps), gfx::Result::Ok);
    // The quad's pixel corners land on the clip-space corners.
    auto clip = [&](float x, float y) { return Vec4{x * scale.x + bias.x, y * scale.y + bias.y, 0, 0}; };
    // At 0 only the bias is left, so it must be (-1, 1). At 800 x 600 the scale then has to add 2
    // in x and take 2 away in y: 2 / 800 and -2 / 600. The minus sign turns the downward pixel y
    // into the upward clip y.
    EXPECT_FLOAT_EQ(clip(0, 0).x, -1.0f);
    EXPECT_FLOAT_EQ(clip(0, 0).y, 1.0f);
    EXPECT_FLOAT_EQ(clip(800, 600).x, 1.0f);
    EXPECT_FLOAT_EQ(clip(800, 600).y, -1.0f);
    // The offsets are in pixels and are divided by the width in x and the height in y. With one
    // divisor for both, the blur would be stretched on a screen that isn't square.
    EXPECT_FLOAT_EQ(taps[0].x, -0.326212f / 800.0f);
    EXPECT_FLOAT_EQ(taps[0].y, -0.405805f / 600.0f);
    EXPECT_FLOAT_EQ(taps[11].x, -0.791559f / 800.0f);
    EXPECT_FLOAT_EQ(taps[11].y, -0.597705f / 600.0f);
}

TEST_F(PostProcessTest, PixelTablesBecomeTexelsOfTheirTargetAndTheSourceStaysInPixels) {
    // Replaces the effect file the constructor wrote, which works only because Start() has not
    // loaded it yet. An annotation names the table to convert from. The vertex shader adds up all
    // the tables so that none is unused, as a GLSL compiler may drop a uniform that nothing reads.
    scene.tree.Write("fx/dof.fx",
                     "uniform vec2 pixels[2] = vec2[2](vec2(8.0, 4.0), vec2(-16.0, 2.0));\n"
                     "uniform vec2 sixteenth[2] < string ConvertPixelsToTexelsH = \"pixels\"; >;\n"
                     "uniform vec2 tall[2] < string ConvertPixelsToTexelsV = \"pixels\"; >;\n"
                     "uniform vec2 quarter[2] < string ConvertPixelsToTexels = \"pixels\"; >;\n"
                     "uniform vec2 orphan[2] < string ConvertPixelsToTexels = \"noSuchTable\"; >;\n"
                     "uniform vec2 plain[2] = vec2[2](vec2(3.0, 3.0), vec2(3.0, 3.0));\n"
                     "attribute vec4 inPosition;\n"
                     "#ifdef VERTEX\n"
                     "vec4 VS() { return inPosition + vec4(pixels[0] + sixteenth[0] + tall[0] + quarter[0] + orphan[0] + plain[0], 0.0, 0.0); }\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "vec4 PS() { return vec4(1.0); }\n"
                     "#endif\n"
                     "technique t { pass p { vertex = VS; fragment = PS; } }\n");
    Start();
    ASSERT_NE(PostProcess.m_pEffect, nullptr);
    plat::effect::Effect& e = *PostProcess.m_pEffect;
    // The tables are declared as vec2 but read into Vec4 elements, so only x and y are compared
    // below.
    auto read = [&](const char* name) {
        std::vector<Vec4> v(2);
        EXPECT_EQ(e.GetVectorArray(name, v.data(), 2), gfx::Result::Ok) << name;
        return v;
    };
    // The first and second entry expected in each table. The pixel offset (8, 4) becomes (0.16, 4
    // / 37) on the sixteenth target and (0.04, 4 / 150) on the quarter one. The divisor is the
    // target's real, rounded size, 37 and not 37.5. A table whose source doesn't exist stays zero,
    // and one without an annotation keeps its values.
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
    };
    // 800 x 600: a sixteenth is 50 x 37, a quarter 200 x 150.
    for (Case c : {Case{"pixels", 8, 4, -16, 2}, Case{"sixteenth", 8.0f / 50, 4.0f / 37, -16.0f / 50, 2.0f / 37},
                   Case{"tall", 8.0f / 50, 4.0f / 37, -16.0f / 50, 2.0f / 37},
                   Case{"quarter", 8.0f / 200, 4.0f / 150, -16.0f / 200, 2.0f / 150}, Case{"orphan", 0, 0, 0, 0},
                   Case{"plain", 3, 3, 3, 3}}) {
        SCOPED_TRACE(c.name);
        std::vector<Vec4> v = read(c.name);
        EXPECT_FLOAT_EQ(v[0].x, c.x0);
        EXPECT_FLOAT_EQ(v[0].y, c.y0);
        EXPECT_FLOAT_EQ(v[1].x, c.x1);
        EXPECT_FLOAT_EQ(v[1].y, c.y1);
    }
}

TEST_F(PostProcessTest, MotionBlurRunsAfterExplosionsHitsInSlowMotionAtDeathAndForScriptedCameras) {
    Start();
    struct Case {
        const char* what;
        std::function<void()> set;
        bool blur;
    };
    const std::vector<Case> cases = {
        {"nothing happened", [] {}, false},
        {"explosion 3.9 s ago", [] { PlayerTestAccess::TimeSinceExplosion() = 3.9f; }, true},
        {"explosion 4 s ago", [] { PlayerTestAccess::TimeSinceExplosion() = 4.0f; }, false},
        {"hit 0.1 s ago", [] { PlayerTestAccess::TimeSinceHit() = 0.1f; }, true},
        {"hit 0.15 s ago", [] { PlayerTestAccess::TimeSinceHit() = 0.15f; }, false},
        {"second hero's slow motion",
         [] {
             GameSettings.m_bFirstHero = false;
             PlayerTestAccess::SpecialActive() = true;
             PlayerTestAccess::SlowMotionBlend() = 0.3f;
         },
         true},
        {"slow motion at strength 0.2",
         [] {
             GameSettings.m_bFirstHero = false;
             PlayerTestAccess::SpecialActive() = true;
             PlayerTestAccess::SlowMotionBlend() = 0.2f;
         },
         false},
        {"first hero's special",
         [] {
             PlayerTestAccess::SpecialActive() = true;
             PlayerTestAccess::SlowMotionBlend() = 0.5f;
         },
         false},
        {"slow motion in a multiplayer game",
         [] {
             GameSettings.m_bFirstHero = false;
             PlayerTestAccess::SpecialActive() = true;
             PlayerTestAccess::SlowMotionBlend() = 0.5f;
             MultiTestAccess::SetRole(NetRole::Client);
         },
         false},
        {"dead", [] { PlayerStatus.m_bDead = true; }, true},
        {"dead with the setting at 0.1",
         [] {
             PlayerStatus.m_bDead = true;
             GameSettings.m_fMotionBlur = 0.1f;
         },
         false},
        {"scripted camera asking for it",
         [] {
             EngineObject.m_bCameraPositioning = 1;
             EngineObject.m_CameraPositioning.motionBlur = true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases change global state and don't undo it, so every value one of them sets is put
        // back here first. Otherwise a dead player would make each later case blur. A new case
        // that touches another global needs its reset added to this block.
        PlayerTestAccess::TimeSinceExplosion() = 5.0f;
        PlayerTestAccess::TimeSinceHit() = 1.0f;
        PlayerTestAccess::SpecialActive() = false;
        PlayerTestAccess::SlowMotionBlend() = 0.0f;
        GameSettings.m_bFirstHero = true;
        GameSettings.m_fMotionBlur = 1.0f;
        MultiTestAccess::SetRole(NetRole::Single);
        PlayerStatus.m_bDead = false;
        EngineObject.m_bCameraPositioning = 0;
        EngineObject.m_CameraPositioning.motionBlur = false;
        c.set();
        // Update() alone makes the decision, so no frame has to be drawn for it.
        PostProcess.Update();
        EXPECT_EQ(PostProcess.m_bMotionBlur, c.blur);
    }
}

TEST_F(PostProcessTest, ChainRunsBloomDepthOfFieldAndToScreenThroughItsTargets) {
    Start();
    Camera.SetBackgroundColor(0x00203040);
    GameSettings.m_bDepthOfField = true;
    scene.StartNotes();
    Frame();
    const std::vector<std::string> events = Events();
    const std::vector<std::string> expected = {
        "Main", "Clear 7 FFFFFFFF 1 0",                      // the scene bracket, cleared the first time
        "Clear 1 00203040 1 0",                              // and to the frame's clear colour every time
        "backbuffer",                                        // back at its end
        "Bloom3", "DownFilter", "draw", "Bloom0", "DownFilter", "draw", "Bloom1", "BrightPass", "draw",
        "Bloom0", "BloomHorizontal", "draw", "Bloom1", "BloomVertical", "draw",
        "Bloom0", "BloomHorizontal", "draw", "Bloom1", "BloomVertical", "draw",
        "StretchRect Bloom1 Bloom2", "Target", "Combine", "draw",
        "backbuffer", "FilterDoF", "draw",                   // no motion blur: straight to the screen
    };
    // The whole list is compared, so an extra, missing or reordered step fails. The picture
    // shrinks from 800 x 600 to 200 x 150 in Bloom3 and 50 x 37 in Bloom0, and the bright pass
    // goes to Bloom1. Two rounds of horizontal and vertical blur then swap between Bloom0 and
    // Bloom1, because a pass can't read the target it draws into. The result is stretched to full
    // size in Bloom2 for Combine.
    EXPECT_EQ(events, expected);

    // What each step reads: its scene picture is the first texture of the effect.
    const std::vector<DrawState> draws = StatesAtDraws(Log());
    // Two down filters, the bright pass, four blur passes, the combine and the depth of field make
    // nine. The indices below follow that order, so a new pass shifts them.
    ASSERT_EQ(draws.size(), 9u);
    auto read = [&](size_t draw) { return StateOf(draws[draw], "SetTexture 0"); };
    const std::string main = "texture#" + std::to_string(PostProcess.m_pMainTex->Id());
    EXPECT_EQ(read(0), main);
    EXPECT_EQ(read(1), "texture#" + std::to_string(PostProcess.m_pBloomTex3->Id()));
    EXPECT_EQ(read(2), "texture#" + std::to_string(PostProcess.m_pBloomTex[0]->Id()));
    EXPECT_EQ(read(7), main);   // Combine: the scene and the blur
    EXPECT_EQ(read(8), "texture#" + std::to_string(PostProcess.m_pTargetTex->Id()));
    EXPECT_EQ(StateOf(draws[8], "Draw"), "DrawPrimitive TRIANGLESTRIP 0 2");
    // Checked on the last draw: the quad is a strip of two triangles, taken from the four corners
    // in the vertex buffer.
    EXPECT_EQ(StateOf(draws[8], "SetStreamSource 0"), Streamed(PostProcess.m_pQuadVB.Get(), EPostProcess::kQuadStride));

    // Without depth of field the combine draws straight into the back buffer,
    // nothing is copied after it, and the scene texture is not cleared again.
    GameSettings.m_bDepthOfField = false;
    // The record keeps growing, so its size now marks where the second frame starts. Only the
    // notes are cleared: their deviceCalls are positions in the whole record and still fit it.
    const size_t second = Log().All().size();
    scene.notes.clear();
    Frame();
    const std::vector<std::string> noDoF = Events(second);
    EXPECT_EQ(std::count(noDoF.begin(), noDoF.end(), "FilterDoF"), 0);
    EXPECT_EQ(std::count(noDoF.begin(), noDoF.end(), "ToScreen"), 0);
    EXPECT_EQ(std::count(noDoF.begin(), noDoF.end(), "StretchRect Target Bloom2"), 0);
    ASSERT_GE(noDoF.size(), 3u);
    // The order matters here: the back buffer has to be the target before Combine draws, or the
    // picture would end in an intermediate texture.
    EXPECT_EQ(std::vector<std::string>(noDoF.end() - 3, noDoF.end()),
              (std::vector<std::string>{"backbuffer", "Combine", "draw"}));
    EXPECT_EQ(std::count(noDoF.begin(), noDoF.end(), "Clear 7 FFFFFFFF 1 0"), 0);
    EXPECT_EQ(std::count(noDoF.begin(), noDoF.end(), "Clear 1 00203040 1 0"), 1);
    EXPECT_EQ(Dev().CurrentState().renderTarget.Get()->GetRole(), gfx::Surface::Role::BackBuffer);
}

// A back buffer of 16-bit pixels would round the depth of field's result
// otherwise than the copy from the 8-bit target does: the chain goes through
// the full-size targets and ends with the pass to the screen.
class PostProcess16BitTest : public PostProcessTest {
protected:
    PostProcess16BitTest() : PostProcessTest(gfx::Format::R5G6B5) {}
};

TEST_F(PostProcess16BitTest, TheChainEndsWithThePassToTheScreen) {
    Start();
    GameSettings.m_bDepthOfField = true;
    scene.StartNotes();
    Frame();
    const std::vector<std::string> events = Events();
    // Here the depth of field can't draw to the screen directly. It goes into Bloom2, is copied to
    // Target and reaches the back buffer through ToScreen, where the 32-bit chain ends with
    // FilterDoF itself.
    const std::vector<std::string> tail = {"Bloom2", "FilterDoF", "draw", "StretchRect Bloom2 Target",
                                           "backbuffer", "ToScreen", "draw"};
    ASSERT_GE(events.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(events.end() - std::ptrdiff_t(tail.size()), events.end()), tail);
}

TEST_F(PostProcessTest, FirstBlurredFrameShowsNoTrailTheSecondBlendsAndAPauseStartsAfresh) {
    Start();
    scene.StartNotes();
    PlayerStatus.m_bDead = true;
    // Above the 0.1 at which death no longer blurs, and not 1, so that the check of the
    // coefficient at the end shows the setting was multiplied in.
    GameSettings.m_fMotionBlur = 0.5f;
    struct Step {
        bool dead;
        bool blends;   // the MotionBlur technique runs
    };
    // Dead for three frames, alive for one, dead again.
    const Step steps[] = {{true, false}, {true, true}, {true, true}, {false, false}, {true, false}, {true, true}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        PlayerStatus.m_bDead = steps[i].dead;
        const size_t from = Log().All().size();
        scene.notes.clear();
        Frame();
        const std::vector<std::string> ev = Events(from);
        const bool blended = std::count(ev.begin(), ev.end(), "MotionBlur") == 1;
        EXPECT_EQ(blended, steps[i].blends);
        // A blurred frame keeps its picture for the next one; the first of a
        // period copies its own picture on, a frame without blur none.
        EXPECT_EQ(std::count(ev.begin(), ev.end(), "StretchRect Target MotionBlur"), steps[i].dead ? 1 : 0);
        EXPECT_EQ(std::count(ev.begin(), ev.end(), "StretchRect Bloom2 Target"),
                  steps[i].dead && !steps[i].blends ? 1 : 0);
        EXPECT_EQ(std::count(ev.begin(), ev.end(), "ToScreen"), steps[i].dead ? 1 : 0);
        EXPECT_EQ(PostProcess.m_bHistoryValid, steps[i].dead);
    }
    // The effect still holds the value of the last blended frame: the setting 0.5 times 0.6, which
    // is 0.3.
    float coef = 0;
    PostProcess.m_pEffect->GetFloat("fMotionBlurCoef", &coef);
    EXPECT_FLOAT_EQ(coef, 0.5f * 0.6f);
}

TEST_F(PostProcessTest, NothingIsRedirectedDuringTheFirstFramesOfAWorld) {
    Start();
    // kQuietFrames itself is still quiet, and the first redirected frame is the one after it. The
    // test checks both sides of that limit. BeginDepth() has to return false as well, so that no
    // depth pass is drawn into a target outside the chain.
    for (uint32_t frame : {0u, 100u, EPostProcess::kQuietFrames}) {
        SCOPED_TRACE(frame);
        MainGame.SetWorldFrame(frame);
        Log().Clear();
        Frame();
        EXPECT_FALSE(PostProcess.BeginDepth());
        EXPECT_EQ(Log().Count(gfx::CallKind::RenderTarget), 0u);
        EXPECT_EQ(Log().Count(gfx::CallKind::Draw), 0u);
    }
    MainGame.SetWorldFrame(EPostProcess::kQuietFrames + 1);
    Log().Clear();
    Frame();
    EXPECT_GT(Log().Count(gfx::CallKind::Draw), 0u);
}

TEST_F(PostProcessTest, AMissingTargetLeavesTheSceneOnTheBackBuffer) {
    // A device without the depth target's format, or without any of them.
    scene.Start();
    // The two formats fail at different points. Without G16R16F the main target is made and the
    // depth target fails; without A8R8G8B8 the main target already fails. A half-made set must
    // behave like none at all. Reset() lets each round start from nothing, and the refusal has to
    // be set before Create().
    for (gfx::Format refused : {gfx::Format::G16R16F, gfx::Format::A8R8G8B8}) {
        SCOPED_TRACE(gfx::FormatName(refused));
        PostProcess.Reset();
        Dev().Script()->refusedRenderTargets = {refused};
        PostProcess.Create();
        EXPECT_FALSE(PostProcess.m_bCreated);
        EXPECT_EQ(ConsoleCount(refused == gfx::Format::G16R16F ? "PostProcess: Failed creating DepthTex"
                                                               : "PostProcess: Failed creating MainTex"),
                  1);
        Log().Clear();
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_FALSE(PostProcess.BeginDepth());
        // Called although BeginDepth() returned false: it must not set a target, which the count
        // below would show.
        PostProcess.EndDepth();
        EXPECT_EQ(Log().Count(gfx::CallKind::RenderTarget), 0u);
        EXPECT_EQ(Log().Count(gfx::CallKind::Draw), 0u);
        EXPECT_EQ(Log().Count(gfx::CallKind::Clear), 0u);
        Console.Init();
    }
}

TEST_F(PostProcessTest, WithoutPixelShader2NothingIsMadeAndTheSceneStaysDirect) {
    // Set before Start(), because Create() checks the version and gives up before it makes any
    // texture or the vertex declaration.
    Dev().Script()->pixelShaderVersion = gfx::ShaderVersion(1, 4);
    Start();
    EXPECT_FALSE(PostProcess.m_bCreated);
    EXPECT_EQ(ConsoleCount("EPostProcess::Create error - PS 2.0 not supported!"), 1);
    EXPECT_FALSE(PostProcess.m_pMainTex || PostProcess.m_pDecl);
    Log().Clear();
    Frame();
    EXPECT_EQ(Log().Count(gfx::CallKind::RenderTarget), 0u);
    EXPECT_EQ(Log().Count(gfx::CallKind::Draw), 0u);
}

TEST_F(PostProcessTest, AFailedRecreationAfterAResetIsRetriedOnceAndTheSceneStaysDirect) {
    Start();
    ASSERT_TRUE(PostProcess.m_bCreated);
    Frame();
    // The device is lost and reset, and the scene's target cannot be made.
    PostProcess.ReleaseTargets();
    // The main target is the first one made and has this format, so this refusal leaves no target
    // at all.
    Dev().Script()->refusedRenderTargets = {gfx::Format::A8R8G8B8};
    PostProcess.CreateTargets();
    EXPECT_EQ(ConsoleCount("PostProcess: Failed creating MainTex"), 1);
    EXPECT_FALSE(PostProcess.TargetsComplete());
    Log().Clear();
    for (int i = 0; i < 5; ++i) Frame();
    // One more attempt, in the first frame, not in every one.
    EXPECT_EQ(ConsoleCount("PostProcess: Failed creating MainTex"), 2);
    EXPECT_EQ(Log().Count(gfx::CallKind::RenderTarget), 0u);
    EXPECT_EQ(Log().Count(gfx::CallKind::Draw), 0u);
    EXPECT_EQ(Dev().CurrentState().renderTarget.Get()->GetRole(), gfx::Surface::Role::BackBuffer);

    // The next reset brings them back and the scene is redirected again.
    PostProcess.ReleaseTargets();
    // The refusal must be lifted before CreateTargets(), or this reset would fail like the one
    // before.
    Dev().Script()->refusedRenderTargets.clear();
    PostProcess.CreateTargets();
    ASSERT_TRUE(PostProcess.TargetsComplete());
    scene.StartNotes();
    const size_t from = Log().All().size();
    Frame();
    const std::vector<std::string> ev = Events(from);
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[0], "Main");
    EXPECT_EQ(ev[1], "Clear 7 FFFFFFFF 1 0");   // new targets are cleared once
    // The chain runs to its end: its last step draws into the back buffer.
    ASSERT_GE(ev.size(), 3u);
    EXPECT_EQ(ev.back(), "draw");
    // The last three events are the target, the technique and the draw, so the third from the end
    // tells where the picture went.
    EXPECT_EQ(ev[ev.size() - 3], "backbuffer");
}

TEST_F(PostProcessTest, AFailureHalfwayPrintsOnlyTheFirstMissingTarget) {
    Start();
    // The depth target's format goes missing: nothing after it is tried.
    PostProcess.ReleaseTargets();
    Dev().Script()->refusedRenderTargets = {gfx::Format::G16R16F};
    PostProcess.CreateTargets();
    EXPECT_EQ(ConsoleCount("PostProcess: Failed creating DepthTex"), 1);
    // Targets are made in a fixed order, main before depth, and the first failure ends the work.
    // What was already made stays, so a non-null main texture doesn't mean the set is complete;
    // TargetsComplete() answers that.
    EXPECT_TRUE(PostProcess.m_pMainTex && PostProcess.m_pMainSurf);
    EXPECT_FALSE(PostProcess.m_pTargetTex || PostProcess.m_pBloomTex[0] || PostProcess.m_pMotionBlurTex);
    EXPECT_EQ(ConsoleCount("PostProcess: Failed creating TargetTex"), 0);
}

TEST_F(PostProcessTest, FocusFollowsTheViewSnapsWhileReloadingAndEasesBack) {
    scene.tree.Write("models/box.x", BoxX({-100, -100, -100}, {100, 100, 100}));
    Start();
    Camera.m_fFarZ = 10000.0f;
    Scene::Look({0, 0, -1000}, {0, 0, 0});
    EngineTestAccess::FrameTime() = 0.01f;   // far x frame time: 100 units a frame

    // Nothing in view: the focus heads for 2500, not for the far distance.
    PostProcess.UpdateFocus();
    EXPECT_FLOAT_EQ(PostProcess.m_fTargetFocalDist, 2500.0f);
    // The focus moves by at most far distance times frame time, 10000 * 0.01 = 100 units. It
    // starts at 2000 and takes one step towards 2500.
    EXPECT_FLOAT_EQ(PostProcess.m_fFocalDist, 2100.0f);
    EXPECT_FLOAT_EQ(PostProcess.m_fFocalRange, 5000.0f);

    // A box 900 units ahead.
    ASSERT_NE(Engine.AddObjectFromFile(OT_MESH, "models\\box.x", OF_DEFAULT, 0, nullptr, nullptr), nullptr);
    PostProcess.UpdateFocus();
    // The camera stands at z -1000 and the box's front face at z -100, so the distance is 900 to
    // the surface, not 1000 to the centre. The focus turns round and steps from 2100 to 2000.
    EXPECT_NEAR(PostProcess.m_fTargetFocalDist, 900.0f, 0.5f);
    EXPECT_FLOAT_EQ(PostProcess.m_fFocalDist, 2000.0f);

    // Reloading: straight to the weapon, a short range.
    ItemDescription rifle;
    ItemInstance weapon;
    weapon.desc = &rifle;
    // Both the weapon and the reload action are needed for the snap; the step without a weapon
    // below shows the action alone isn't enough.
    Bronie.m_pCurrentWeapon = &weapon;
    Bronie.m_iAction = kActionReload;
    PostProcess.UpdateFocus();
    EXPECT_FLOAT_EQ(PostProcess.m_fFocalDist, 16.0f);
    EXPECT_FLOAT_EQ(PostProcess.m_fTargetFocalDist, 16.0f);
    EXPECT_FLOAT_EQ(PostProcess.m_fFocalRange, 128.0f);

    // Reloading without a weapon in hand changes nothing of that.
    Bronie.m_pCurrentWeapon = nullptr;
    PostProcess.UpdateFocus();
    // The focus eases towards the box again, 16 + 100 = 116, and the range is back at its normal
    // 5000.
    EXPECT_FLOAT_EQ(PostProcess.m_fFocalDist, 116.0f);
    EXPECT_FLOAT_EQ(PostProcess.m_fFocalRange, 5000.0f);

    // Done: it eases back and stops at the box.
    Bronie.m_iAction = kActionNone;
    PostProcess.UpdateFocus();
    EXPECT_FLOAT_EQ(PostProcess.m_fFocalDist, 216.0f);
    // A step is now 10000 units, far more than the way left from 216 to 900. The focus must stop
    // at its target and not swing past it, so the last check asks for exact equality.
    EngineTestAccess::FrameTime() = 1.0f;
    PostProcess.UpdateFocus();
    EXPECT_NEAR(PostProcess.m_fFocalDist, 900.0f, 0.5f);
    EXPECT_EQ(PostProcess.m_fFocalDist, PostProcess.m_fTargetFocalDist);
}

TEST_F(PostProcessTest, DepthPassesDrawIntoTheDepthTargetWithTheFocus) {
    scene.tree.WriteTga("textures/box.tga");
    scene.tree.Write("models/box.x", BoxX({-100, -100, -100}, {100, 100, 100}));
    Start();
    scene.Place(0, "models\\box.x", {0, 0, 0});
    Scene::Look({0, 0, -1000}, {0, 0, 0});
    GameSettings.m_bPostProcess = true;
    GameSettings.m_bDepthOfField = true;
    // Reloading: the focus the frame's update takes is known.
    ItemDescription rifle;
    ItemInstance weapon;
    weapon.desc = &rifle;
    Bronie.m_pCurrentWeapon = &weapon;
    Bronie.m_iAction = kActionReload;

    struct Case {
        uint32_t worldFrame;
        bool depthPass;
    };
    for (Case c : {Case{EPostProcess::kQuietFrames, false}, Case{EPostProcess::kQuietFrames + 1, true}}) {
        SCOPED_TRACE(c.worldFrame);
        MainGame.SetWorldFrame(c.worldFrame);
        scene.StartNotes();
        // Cleared before the frame, so that the deviceCalls of the notes taken during it are
        // positions in this record from 0 on.
        Log().Clear();
        PostProcess.BeginScene();
        scene.Frame();
        PostProcess.EndScene();
        const auto& calls = Log().All();
        // One past the highest position a note can have, so it stands for "no depth pass noted".
        // The comparison below turns it into the yes or no the case expects.
        size_t depthNote = calls.size() + 1;
        for (const Note& n : scene.notes)
            if (n.name == "ERenderer::RenderSceneDepth") depthNote = n.deviceCalls;
        ASSERT_EQ(depthNote <= calls.size(), c.depthPass);
        if (!c.depthPass) continue;
        // The target in force when the depth pass drew, and after the bracket.
        std::string target;
        // Walks the calls made before the note and keeps the last target set, which is the one the
        // depth pass draws into.
        for (size_t i = 0; i < depthNote; ++i)
            if (calls[i].kind == gfx::CallKind::RenderTarget) target = calls[i].text;
        EXPECT_EQ(target, "SetRenderTarget 0 " + NameOf(PostProcess.m_pDepthSurf.Get()));
        // Its colour is cleared to "far and blurred" before the pass draws (the
        // depth buffer keeps the base pass's depth).
        EXPECT_EQ(calls[depthNote - 1].text, "Clear 1 FFFFFFFF 1 0");
        // The target saved by the depth bracket must be let go at its end. A reference kept here
        // would hold that surface alive beyond the frame.
        EXPECT_EQ(PostProcess.m_pSavedDepthTarget.Get(), nullptr);
        float range = 0, dist = 0;
        efekt* ambient = EffectMgr.FindEffect("ambient");
        ambient->effect->GetFloat("g_FocalRange", &range);
        ambient->effect->GetFloat("g_FocalDist", &dist);
        // The shader gets the range as its reciprocal, 1 / 128 for the reload range of 128, and
        // the distance as it is, 16.
        EXPECT_FLOAT_EQ(range, 1.0f / 128.0f);
        EXPECT_FLOAT_EQ(dist, 16.0f);
    }
}

} // namespace
