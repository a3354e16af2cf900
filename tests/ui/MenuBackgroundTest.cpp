// The menu's background: the opening's stages under a fixed frame time and
// the frame the menu goes live, skipping and the later openings of a run, a
// zero frame time freezing everything, and the quads of a finished frame
// (turned circles, wandering crosshair, repeating strips, the frame chosen by
// the page); then the same drawn for real on OpenGL, where the strips must
// repeat their picture and the frame must show mirrored while it is closed.
#include "engine/EEngine.h"
#include "platform/Random.h"
#include "platform/math/Math.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "ui/MenuBackground.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

const char* const kPictureNames[] = {
    "menu_black.tga", "menu_bckg_left.tga", "menu_bckg_right.tga", "menu_bckg_center.tga", "menu_bckg_map.tga",
    "menu_character_ramka.tga", "menu_load_ramka.tga", "menu_bckg_circle1.tga", "menu_bckg_circle2_inner.tga",
    "menu_bckg_circle2_middle.tga", "menu_bckg_circle2_outer.tga", "menu_bckg_crosshair.tga",
    "menu_bckg_pan_thing.tga",
};

// The six vertices a quad was last given, in the order it writes them.
std::vector<TLVertex> VerticesOf(const ERect& quad) {
    std::vector<TLVertex> v(ERect::kVertices);
    const plat::gfx::VertexBuffer* vb = quad.GetVertexBuffer();
    if (!vb || vb->Bytes().size() < sizeof(TLVertex) * ERect::kVertices) {
        ADD_FAILURE() << "the quad has no vertices";
        return v;
    }
    std::memcpy(v.data(), vb->Bytes().data(), sizeof(TLVertex) * ERect::kVertices);
    return v;
}

// A quad's rectangle from its vertices: left, top, right, bottom as written
// (SetRect's first corner first, so a mirrored quad has left > right).
struct Box {
    float left, top, right, bottom;
};
Box BoxOf(const ERect& quad) {
    const std::vector<TLVertex> v = VerticesOf(quad);
    return {v[0].x, v[0].y, v[2].x, v[2].y};
}

// A temp tree with the background's pictures and a recording device of the
// given screen size, the layout factors to match.
class BackgroundTree : public RenderTree {
public:
    BackgroundTree(int width, int height) : device(uint32_t(width), uint32_t(height)) {
        for (const char* name : kPictureNames) WriteTga(std::string("misc/") + name);
        Renderer.Init();
        GameSettings.screenwidth = width;
        GameSettings.screenheight = height;
        GameSettings.m_fScaleX = float(width) / 1024.0f;
        GameSettings.m_fScaleY = float(height) / 768.0f;
    }
    RecordingDevice device;
};

// One frame as the menu runs it.
struct Frame {
    bool updateReady, renderReady;
};
Frame RunFrame(MenuBackground& b, float dt) {
    EngineTestAccess::FrameTime() = dt;
    const bool updated = b.Update();
    return {updated, b.Render()};
}

TEST(MenuBackground, TheOpeningTakesItsStagesAndTheMenuGoesLiveTheFrameAfter) {
    BackgroundTree tree(1280, 720);
    MenuBackground b;
    b.LoadResources();
    b.Reset();
    ASSERT_TRUE(b.IsOpening());
    const float sy = 720.0f / 768.0f;
    // With quarter-second frames each second-long stage needs five frames,
    // as a value that reaches exactly 1 has not passed it; the fade starts
    // at 0.1 and so needs four.
    const int expectedFrames[] = {1, 5, 5, 4, 5};   // stages -5 .. -1
    for (int stage = -5; stage < 0; ++stage) {
        for (int k = 0; k < expectedFrames[stage + 5]; ++k) {
            ASSERT_EQ(b.m_iStage, stage) << "frame " << k;
            const Frame f = RunFrame(b, 0.25f);
            EXPECT_FALSE(f.updateReady) << "stage " << stage << " frame " << k;
            // The drawing follows the stage the update left: the frame that
            // finishes the opening already shows the page.
            EXPECT_EQ(f.renderReady, b.m_iStage == 0) << "stage " << stage << " frame " << k;
            if (stage == -4) {
                // The panels fall into place in the first half second.
                const float t = 0.25f * float(k + 1);
                const float drop = k + 1 == 5 ? 0.0f : std::fmax(0.0f, (1.0f - 2.0f * t) * 768.0f * sy);
                EXPECT_NEAR(BoxOf(b.m_Quads[MenuBackground::kLeft]).top, drop, 1e-3f) << "t " << t;
            }
        }
        EXPECT_EQ(b.m_iStage, stage + 1) << "after stage " << stage;
    }
    // Stage 0 was reached by an update that was not ready; the next one is.
    EXPECT_FALSE(b.IsOpening());
    EXPECT_TRUE(b.m_bOpeningSeen);
    EXPECT_EQ(b.m_fWidth, 1.0f);
    EXPECT_EQ(b.m_fAlpha, 1.0f);
    EXPECT_EQ(b.m_fFrameOpening, 1.0f);
    const Frame live = RunFrame(b, 0.25f);
    EXPECT_TRUE(live.updateReady);
    EXPECT_TRUE(live.renderReady);
    b.UnloadResources();
}

TEST(MenuBackground, SkippingFinishesAtOnceAndLaterOpeningsDoNotAnimate) {
    const struct {
        const char* name;
        bool skip;   // else the opening runs to its end
    } cases[] = {{"skipped", true}, {"watched", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundTree tree(1024, 768);
        MenuBackground b;
        b.LoadResources();
        b.Reset();
        RunFrame(b, 0.5f);
        RunFrame(b, 0.5f);
        ASSERT_TRUE(b.IsOpening());
        if (c.skip) {
            b.Skip();
            EXPECT_FALSE(b.IsOpening());
            EXPECT_EQ(b.m_fWidth, 1.0f);
            EXPECT_EQ(b.m_fAlpha, 1.0f);
            EXPECT_EQ(b.m_fFrameOpening, 1.0f);
        } else {
            for (int k = 0; k < 100 && b.IsOpening(); ++k) RunFrame(b, 0.5f);
        }
        EXPECT_TRUE(RunFrame(b, 0.5f).updateReady);

        // The menu opens again in the same run: the finished picture at once.
        b.Reset();
        EXPECT_FALSE(b.IsOpening());
        EXPECT_EQ(b.m_fWidth, 1.0f);
        EXPECT_EQ(b.m_fFrameOpening, 1.0f);
        const Frame again = RunFrame(b, 0.5f);
        EXPECT_TRUE(again.updateReady);
        EXPECT_TRUE(again.renderReady);

        // A new run (the globals' reset) plays it once more.
        b.Clear();
        EXPECT_FALSE(b.m_Quads[MenuBackground::kCentre].IsCreated());
        b.Reset();
        EXPECT_EQ(b.m_iStage, -5);
    }
}

// Everything a frame can move, and the vertices of every quad.
struct Snapshot {
    int stage;
    float timer, width, alpha, opening, strip, wait;
    float angles[MenuBackground::kAngles];
    float crosshair[3], target[3];
    std::vector<uint8_t> vertices;
    bool operator==(const Snapshot& o) const {
        return stage == o.stage && timer == o.timer && width == o.width && alpha == o.alpha &&
               opening == o.opening && strip == o.strip && wait == o.wait &&
               std::memcmp(angles, o.angles, sizeof angles) == 0 &&
               std::memcmp(crosshair, o.crosshair, sizeof crosshair) == 0 &&
               std::memcmp(target, o.target, sizeof target) == 0 && vertices == o.vertices;
    }
};
Snapshot Take(const MenuBackground& b) {
    Snapshot s{b.m_iStage, b.m_fStageTimer, b.m_fWidth, b.m_fAlpha, b.m_fFrameOpening, b.m_fStripOffset,
               b.m_fCrosshairWait, {}, {}, {}, {}};
    std::memcpy(s.angles, b.m_fAngles, sizeof s.angles);
    std::memcpy(s.crosshair, b.m_vCrosshairPosition, sizeof s.crosshair);
    std::memcpy(s.target, b.m_vCrosshairTarget, sizeof s.target);
    for (const ERect& q : b.m_Quads)
        if (const plat::gfx::VertexBuffer* vb = q.GetVertexBuffer())
            s.vertices.insert(s.vertices.end(), vb->Bytes().begin(), vb->Bytes().end());
    return s;
}

TEST(MenuBackground, AZeroFrameTimeFreezesEveryStageAndEveryMotion) {
    // Frames of 0.3 s before the pause: 2 stops in stage -4 (the panels
    // falling), 7 in -3, 11 in -2, 14 in -1, 40 in the finished picture with
    // the crosshair under way.
    for (int frames : {2, 7, 11, 14, 40}) {
        SCOPED_TRACE(frames);
        BackgroundTree tree(800, 600);
        plat::SeedRandom(3);
        MenuBackground b;
        b.LoadResources();
        b.Reset();
        for (int k = 0; k < frames; ++k) RunFrame(b, 0.3f);
        RunFrame(b, 0.0f);
        const Snapshot paused = Take(b);
        for (int k = 0; k < 3; ++k) RunFrame(b, 0.0f);
        EXPECT_TRUE(Take(b) == paused) << "stage " << paused.stage;
        b.UnloadResources();
    }
}

TEST(MenuBackground, AFinishedFrameTurnsTheCirclesAboutTheirPivotsInTheHorizontalScale) {
    BackgroundTree tree(1280, 720);
    const float sx = 1280.0f / 1024.0f, sy = 720.0f / 768.0f;
    plat::SeedRandom(5);
    MenuBackground b;
    b.LoadResources();
    for (float a : b.m_fAngles) {
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, kPi);
    }
    b.Reset();
    b.Skip();
    // Start angles that the half-second step carries past -pi and past +pi.
    const float start[5] = {3.1f, -3.1f, 0.5f, -2.5f, 2.5f};
    const float turn[5] = {-0.05f, 0.08f, 1.48f, -2.25f, 3.99f};
    std::memcpy(b.m_fAngles, start, sizeof start);
    RunFrame(b, 0.5f);

    const struct {
        int quad, angle;
        float left, top, right, bottom, cx, cy;
    } circles[] = {
        // Both large circles use one quad: it holds the second when the frame is done.
        {MenuBackground::kCircle1, 1, 0, 394, 300, 694, 150, 544},
        {MenuBackground::kCircle2Outer, 2, 800, 60, 900, 160, 850, 110},
        {MenuBackground::kCircle2Middle, 3, 800, 60, 900, 160, 850, 110},
        {MenuBackground::kCircle2Inner, 4, 800, 60, 900, 160, 850, 110},
    };
    for (int i = 0; i < 5; ++i) {
        float want = start[i] + 0.5f * turn[i];
        if (want > kPi) want -= kTwoPi;
        if (want < -kPi) want += kTwoPi;
        EXPECT_NEAR(b.m_fAngles[i], want, 1e-4f) << "angle " << i;
        EXPECT_LE(std::fabs(b.m_fAngles[i]), kPi) << "angle " << i;
    }
    for (const auto& c : circles) {
        SCOPED_TRACE(c.quad);
        const float a = b.m_fAngles[c.angle];
        auto turned = [&](float x, float y) {
            return std::pair{(c.cx + (x - c.cx) * std::cos(a) - (y - c.cy) * std::sin(a)) * sx,
                             (c.cy + (x - c.cx) * std::sin(a) + (y - c.cy) * std::cos(a)) * sx};
        };
        const std::vector<TLVertex> v = VerticesOf(b.m_Quads[c.quad]);
        // SetCorners writes top-left, bottom-right, bottom-left, top-left, top-right, bottom-right.
        const struct {
            int vertex;
            float x, y, u, v;
        } corners[] = {{0, c.left, c.top, 0, 0}, {4, c.right, c.top, 1, 0}, {1, c.right, c.bottom, 1, 1},
                       {2, c.left, c.bottom, 0, 1}};
        for (const auto& k : corners) {
            const auto [x, y] = turned(k.x, k.y);
            EXPECT_NEAR(v[k.vertex].x, x, 0.01f) << "corner " << k.vertex;
            EXPECT_NEAR(v[k.vertex].y, y, 0.01f) << "corner " << k.vertex;
            EXPECT_EQ(v[k.vertex].u, k.u);
            EXPECT_EQ(v[k.vertex].v, k.v);
        }
        EXPECT_EQ(v[0].color >> 24, c.quad == MenuBackground::kCircle1 ? 45u : 255u);
    }

    // The strips run across the screen, the picture repeating 64 times and
    // moved by half its width after half a second; the second strip is the
    // quad's last draw.
    const std::vector<TLVertex> strip = VerticesOf(b.m_Quads[MenuBackground::kPanThing]);
    EXPECT_NEAR(strip[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(strip[4].x, 1024.0f * sx, 1e-3f);
    EXPECT_NEAR(strip[0].y, 584.0f * sy, 1e-3f);
    EXPECT_NEAR(strip[1].y, 608.0f * sy, 1e-3f);
    EXPECT_FLOAT_EQ(strip[0].u, -0.5f);
    EXPECT_FLOAT_EQ(strip[4].u, 63.5f);
    EXPECT_EQ(strip[0].v, 0.0f);
    EXPECT_EQ(strip[1].v, 1.0f);

    // The panels: the centre one 1.35 times the opening to either side of
    // the middle, the side panels against it, all 1024 tall in the vertical scale.
    const struct {
        int quad;
        Box box;
    } panels[] = {
        {MenuBackground::kCentre, {512 * sx - 540 * sx, 0, 512 * sx + 540 * sx, 1024 * sy}},
        {MenuBackground::kLeft, {512 * sx - 528 * sx, 0, 512 * sx - 400 * sx, 1024 * sy}},
        {MenuBackground::kRight, {512 * sx + 400 * sx, 0, 512 * sx + 528 * sx, 1024 * sy}},
        {MenuBackground::kMap, {512 * sx - 540 * sx, 0, 512 * sx + 540 * sx, 1024 * sy}},
    };
    for (const auto& p : panels) {
        const Box got = BoxOf(b.m_Quads[p.quad]);
        EXPECT_NEAR(got.left, p.box.left, 1e-3f) << p.quad;
        EXPECT_NEAR(got.top, p.box.top, 1e-3f) << p.quad;
        EXPECT_NEAR(got.right, p.box.right, 1e-3f) << p.quad;
        EXPECT_NEAR(got.bottom, p.box.bottom, 1e-3f) << p.quad;
    }
    b.UnloadResources();
}

TEST(MenuBackground, TheCrosshairWandersAtThirtyTwoScreenPixelsASecond) {
    BackgroundTree tree(2048, 768);   // sx = 2: the speed must not double
    const float sx = 2.0f, sy = 1.0f;
    plat::SeedRandom(11);
    MenuBackground b;
    b.LoadResources();
    b.Reset();
    b.Skip();
    // It starts resting on its first spot (both coordinates in sx) and
    // waits out the second Skip gives it.
    RunFrame(b, 0.6f);
    EXPECT_FLOAT_EQ(b.m_vCrosshairPosition[0], 412.0f * sx);
    EXPECT_FLOAT_EQ(b.m_vCrosshairPosition[1], 204.0f * sx);
    const Box resting = BoxOf(b.m_Quads[MenuBackground::kCrosshair]);
    EXPECT_FLOAT_EQ(resting.left, 412.0f * sx);
    EXPECT_FLOAT_EQ(resting.right - resting.left, 168.0f * sx);
    EXPECT_FLOAT_EQ(resting.bottom - resting.top, 168.0f * sy);
    RunFrame(b, 0.6f);   // the wait runs out: a new target in the box
    const float tx = b.m_vCrosshairTarget[0], ty = b.m_vCrosshairTarget[1];
    EXPECT_GE(tx, 157.0f * sx);
    EXPECT_LT(tx, (157.0f + 597.0f) * sx);
    EXPECT_GE(ty, 193.0f * sy);
    EXPECT_LT(ty, (193.0f + 284.0f) * sy);
    EXPECT_GE(b.m_fCrosshairWait, 0.0f);
    EXPECT_LT(b.m_fCrosshairWait, 1.0f);

    const float x0 = b.m_vCrosshairPosition[0], y0 = b.m_vCrosshairPosition[1];
    const float far = std::hypot(tx - x0, ty - y0);
    ASSERT_GT(far, 16.0f);
    RunFrame(b, 0.5f);
    const float x1 = b.m_vCrosshairPosition[0], y1 = b.m_vCrosshairPosition[1];
    EXPECT_NEAR(std::hypot(x1 - x0, y1 - y0), 16.0f, 1e-3f);
    EXPECT_NEAR(std::hypot(tx - x1, ty - y1), far - 16.0f, 1e-3f) << "straight towards the target";
    EXPECT_FLOAT_EQ(BoxOf(b.m_Quads[MenuBackground::kCrosshair]).left, x1);
    // A step longer than the way left lands on the target exactly.
    RunFrame(b, far / 32.0f + 1.0f);
    EXPECT_EQ(b.m_vCrosshairPosition[0], tx);
    EXPECT_EQ(b.m_vCrosshairPosition[1], ty);
    b.UnloadResources();
}

TEST(MenuBackground, ThePageChoosesTheFrameAndTheSaveFrameWins) {
    const struct {
        bool character, load;
        int drawn;
    } cases[] = {
        {false, false, MenuBackground::kMap},
        {true, false, MenuBackground::kCharacterFrame},
        {false, true, MenuBackground::kLoadFrame},
        {true, true, MenuBackground::kLoadFrame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn);
        BackgroundTree tree(1024, 768);
        MenuBackground b;
        b.LoadResources();
        b.Reset();
        b.Skip();
        b.m_bCharacterFrame = c.character;
        b.m_bLoadFrame = c.load;
        RunFrame(b, 0.1f);
        for (int quad : {MenuBackground::kMap, MenuBackground::kCharacterFrame, MenuBackground::kLoadFrame}) {
            const Box box = BoxOf(b.m_Quads[quad]);
            // The others keep the 64 x 64 square they were made with.
            EXPECT_EQ(box.right - box.left, quad == c.drawn ? 1080.0f : 64.0f) << quad;
        }
        b.UnloadResources();
    }
}

TEST(MenuBackground, TheStripsWrapTheirPictureWhateverTheSamplerWasLeftWith) {
    BackgroundTree tree(1024, 768);
    MenuBackground b;
    b.LoadResources();
    b.Reset();
    b.Skip();
    b.Update();
    plat::gfx::Device& d = *tree.device;
    d.SetSamplerState(0, plat::gfx::SamplerState::AddressU, plat::gfx::kAddressClamp);
    tree.device->Calls().Clear();
    b.Render();
    // Wrapping is asked for once, for the strips, and the clamp put back after
    // (the quads' own states clamp their pictures and put back what was).
    const std::vector<std::string> samplers = tree.device->Calls().Texts({plat::gfx::CallKind::SamplerState});
    std::vector<std::string> address;
    for (const std::string& s : samplers)
        if (s.find("ADDRESSU") != std::string::npos) address.push_back(s);
    EXPECT_EQ(std::count(address.begin(), address.end(), "SamplerState 0 ADDRESSU 1"), 1);
    ASSERT_FALSE(address.empty());
    EXPECT_EQ(address.back(), "SamplerState 0 ADDRESSU 3");
    uint32_t now = 0;
    d.GetSamplerState(0, plat::gfx::SamplerState::AddressU, &now);
    EXPECT_EQ(now, uint32_t(plat::gfx::kAddressClamp));
    b.UnloadResources();
}

// ---- drawn on OpenGL ----

// A Targa picture of the given texels, row by row from the top.
std::string PatternTga(int width, int height, const std::vector<uint32_t>& argb) {
    std::string file = TgaFile(width, height, 0);
    for (size_t i = 0; i < argb.size(); ++i)
        for (int k = 0; k < 4; ++k) file[18 + 4 * i + size_t(k)] = char((argb[i] >> (8 * k)) & 255);
    return file;
}

bool RedOverBlue(uint32_t c) { return ((c >> 16) & 255) > (c & 255) + 40; }
bool BlueOverRed(uint32_t c) { return (c & 255) > ((c >> 16) & 255) + 40; }
bool GreenOverRed(uint32_t c) { return ((c >> 8) & 255) > ((c >> 16) & 255) + 40; }

TEST(MenuBackgroundPicture, TheStripsRepeatAndTheFrameShowsMirroredWhileClosed) {
    RenderTree tree;
    gfxtest::GlDevice gl(512, 384);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    // Everything clear but the black screen, the strip (red then blue) and
    // the map, whose top eighth is red on the left and green on the right.
    const uint32_t clear = 0x00000000u, red = 0xFFFF0000u, blue = 0xFF0000FFu, green = 0xFF00FF00u;
    for (const char* name : kPictureNames) tree.WriteTga(std::string("misc/") + name, 4, 4, clear);
    tree.WriteTga("misc/menu_black.tga", 4, 4, 0xFF000000u);
    tree.Write("misc/menu_bckg_pan_thing.tga", PatternTga(4, 1, {red, red, blue, blue}));
    std::vector<uint32_t> map(4 * 8, clear);
    for (int x = 0; x < 4; ++x) map[size_t(x)] = x < 2 ? red : green;
    tree.Write("misc/menu_bckg_map.tga", PatternTga(4, 8, map));
    GameSettings.screenwidth = 512;
    GameSettings.screenheight = 384;
    GameSettings.m_fScaleX = GameSettings.m_fScaleY = 0.5f;
    Renderer.Init();

    MenuBackground b;
    b.LoadResources();
    b.Reset();
    b.Skip();
    // Whatever the last draw left (a movie clamps), the strips must wrap.
    gl.device->SetSamplerState(0, plat::gfx::SamplerState::AddressU, plat::gfx::kAddressClamp);
    auto draw = [&]() {
        gl.device->Clear(plat::gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
        gl.device->BeginScene();
        EngineTestAccess::FrameTime() = 0.0f;
        b.Update();
        b.Render();
        gl.device->EndScene();
        return gl.Read();
    };
    auto share = [&](const std::vector<uint32_t>& px, int x0, int x1, int y, bool (*test)(uint32_t)) {
        int hits = 0;
        for (int x = x0; x < x1; ++x) hits += test(gl.At(px, uint32_t(x), uint32_t(y)));
        return double(hits) / double(x1 - x0);
    };

    const std::vector<uint32_t> open = draw();
    // The upper strip at y 82..94: red and blue take turns 64 times across.
    int runs = 0;
    bool inRed = false;
    for (uint32_t x = 0; x < 512; ++x) {
        const bool r = RedOverBlue(gl.At(open, x, 88));
        if (r && !inRed) ++runs;
        inRed = r;
    }
    EXPECT_GE(runs, 62);
    EXPECT_LE(runs, 66);
    EXPECT_GT(share(open, 0, 512, 88, BlueOverRed), 0.3);
    // The open map: red on the left of the middle, green on the right.
    EXPECT_GT(share(open, 20, 200, 24, RedOverBlue), 0.9);
    EXPECT_GT(share(open, 320, 500, 24, GreenOverRed), 0.9);

    // A quarter open, the frame is narrower and drawn mirrored: from 121 to
    // 391, green on the left.
    b.m_iStage = -1;
    b.m_fFrameOpening = 0.25f;
    const std::vector<uint32_t> closing = draw();
    EXPECT_GT(share(closing, 140, 240, 24, GreenOverRed), 0.9);
    EXPECT_GT(share(closing, 272, 372, 24, RedOverBlue), 0.9);
    EXPECT_EQ(share(closing, 0, 110, 24, RedOverBlue), 0.0);
    EXPECT_EQ(share(closing, 402, 512, 24, GreenOverRed), 0.0);

    b.UnloadResources();
    g_pD3DInterface = nullptr;
}

} // namespace
