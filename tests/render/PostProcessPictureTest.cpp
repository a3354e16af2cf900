// The post-processing drawn for real on OpenGL (llvmpipe offscreen in CI): a
// bright quad glows into the dark around it, and the depth of field blurs a
// checkerboard where the depth target says "far from the focus" and leaves it
// sharp where it says "in focus". Checked by pixel statistics in regions.
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "render/EPostProcess.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/PlayerTestAccess.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <cstdio>

namespace {

using namespace scenetest;
namespace gfx = plat::gfx;

constexpr uint32_t kWidth = 320, kHeight = 240;

struct Region {
    int x0, y0, x1, y1;   // half-open
};

double Brightness(uint32_t c) { return (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3.0; }

double MeanOf(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Region r) {
    double sum = 0;
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n) sum += Brightness(gl.At(px, uint32_t(x), uint32_t(y)));
    return n ? sum / n : 0;
}

// How much neighbouring pixels differ: high on a sharp checkerboard, low on a blurred one.
double DetailOf(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Region r) {
    double sum = 0;
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n)
            sum += std::fabs(Brightness(gl.At(px, uint32_t(x), uint32_t(y))) -
                             Brightness(gl.At(px, uint32_t(x + 1), uint32_t(y))));
    return n ? sum / n : 0;
}

// The post-processing on a GL device of the test's size, created for a world
// that has run its first frames, without motion blur.
class PostProcessPicture : public ::testing::Test {
protected:
    PostProcessPicture() : gl(kWidth, kHeight), scene(gl.device.get()) {}
    bool Start() {
        if (!gl.device) return false;
        scene.tree.Write("fx/dof.fx", SourceDataFile("fx/dof.fx"));
        scene.Start();
        GameSettings.screenwidth = int32_t(kWidth);
        GameSettings.screenheight = int32_t(kHeight);
        MainGame.SetWorldFrame(EPostProcess::kQuietFrames + 1);
        PlayerTestAccess::TimeSinceExplosion() = 5.0f;
        PlayerTestAccess::TimeSinceHit() = 1.0f;
        PostProcess.Create();
        return PostProcess.m_bCreated;
    }
    void PlainStates() {
        gfx::Device& d = *gl.device;
        d.SetRenderState(gfx::RenderState::ZEnable, 0);
        d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
        d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    }
    // One frame: the scene drawn by `draw` into the redirected target, then the chain.
    std::vector<uint32_t> Frame(const std::function<void()>& draw) {
        PostProcess.Update();
        gl.device->BeginScene();
        PostProcess.BeginScene();
        PlainStates();
        draw();
        PostProcess.EndScene();
        PostProcess.Render();
        gl.device->EndScene();
        return gl.Read();
    }
    void Shot(const char* name) {
        if (const char* dir = std::getenv("ZORV_SCENE_SHOT_DIR")) {
            gfx::Ref<gfx::Surface> back;
            gl.device->GetBackBuffer(0, back);
            gfx::SaveSurfaceToBmp(*gl.device, back.Get(), std::string(dir) + "/" + name);
        }
    }

    gfxtest::GlDevice gl;
    Scene scene;
};

TEST_F(PostProcessPicture, BloomBrightensTheDarkRingAroundABrightQuad) {
    REQUIRE_GL(gl);
    ASSERT_TRUE(Start());
    GameSettings.m_bDepthOfField = false;
    gfx::Device& d = *gl.device;
    // Black, with a white quad in the middle (100..220 x 75..165).
    auto draw = [&] {
        d.Clear(gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
        gfxtest::DrawList(d, gfxtest::ScreenRect(100, 75, 220, 165, 0xFFFFFFFFu), gfx::kFvfXyzRhw | gfx::kFvfDiffuse);
    };
    // The ring: 4 to 16 pixels left of the quad; the corner: far from it.
    const Region ring{84, 100, 96, 140}, corner{2, 2, 20, 20}, quad{130, 100, 190, 140};

    PostProcess.SetBloomParams(4.0f, 0.0f);
    std::vector<uint32_t> plain = Frame(draw);
    PostProcess.SetBloomParams(4.0f, 0.35f);
    std::vector<uint32_t> bloomed = Frame(draw);
    Shot("bloom.bmp");
    const double ringPlain = MeanOf(gl, plain, ring), ringBloom = MeanOf(gl, bloomed, ring);
    const double cornerBloom = MeanOf(gl, bloomed, corner), quadBloom = MeanOf(gl, bloomed, quad);
    std::printf("ring without bloom %.1f, with %.1f; corner %.1f; quad %.1f\n", ringPlain, ringBloom, cornerBloom,
                quadBloom);
    EXPECT_LT(ringPlain, 2.0);              // nothing there without the glow
    EXPECT_GT(ringBloom, ringPlain + 10.0); // the glow spills into the ring
    EXPECT_GT(ringBloom, cornerBloom + 5.0);// more near the quad than far from it
    EXPECT_GT(quadBloom, 250.0);            // the quad itself stays white
}

// A world without a sky: where the scene draws nothing, the frame's clear
// colour shows through the post-processing, not what an earlier frame drew.
TEST_F(PostProcessPicture, WhereNothingIsDrawnTheClearColourShowsNotAnOlderFrame) {
    REQUIRE_GL(gl);
    ASSERT_TRUE(Start());
    GameSettings.m_bDepthOfField = false;
    PostProcess.SetBloomParams(4.0f, 0.0f);
    Camera.SetBackgroundColor(0xFF203080u);
    gfx::Device& d = *gl.device;
    const Region quad{130, 100, 190, 140};
    std::vector<uint32_t> first = Frame([&] {
        gfxtest::DrawList(d, gfxtest::ScreenRect(100, 75, 220, 165, 0xFFFFFFFFu), gfx::kFvfXyzRhw | gfx::kFvfDiffuse);
    });
    std::vector<uint32_t> second = Frame([] {});
    EXPECT_GT(MeanOf(gl, first, quad), 250.0);
    for (const std::vector<uint32_t>* px : {&first, &second}) {
        const uint32_t corner = gl.At(*px, 10, 10);
        EXPECT_TRUE(gfxtest::Near(corner, 0xFF203080u)) << std::hex << corner;
    }
    EXPECT_TRUE(gfxtest::Near(gl.At(second, 160, 120), 0xFF203080u)) << std::hex << gl.At(second, 160, 120);
}

TEST_F(PostProcessPicture, DepthOfFieldBlursAFarCheckerboardNotANearOne) {
    REQUIRE_GL(gl);
    ASSERT_TRUE(Start());
    GameSettings.m_bDepthOfField = true;
    PostProcess.SetBloomParams(4.0f, 0.0f);
    gfx::Device& d = *gl.device;

    // A checkerboard of 2-pixel cells over the whole screen.
    gfx::Ref<gfx::Texture> checker;
    ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, checker), gfx::Result::Ok);
    gfx::LockedRect lr;
    ASSERT_EQ(checker->LockRect(0, lr, nullptr, 0), gfx::Result::Ok);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<uint32_t*>(lr.bits)[y * lr.pitch / 4 + x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    checker->UnlockRect(0);
    const float u = kWidth / 8.0f, v = kHeight / 8.0f;
    const std::vector<gfxtest::ScreenVertex> screen = {
        {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},           {float(kWidth), 0, 0, 1, 0xFFFFFFFFu, u, 0},
        {0, float(kHeight), 0, 1, 0xFFFFFFFFu, 0, v}, {float(kWidth), 0, 0, 1, 0xFFFFFFFFu, u, 0},
        {float(kWidth), float(kHeight), 0, 1, 0xFFFFFFFFu, u, v}, {0, float(kHeight), 0, 1, 0xFFFFFFFFu, 0, v},
    };
    auto draw = [&] {
        // What the depth passes would have written: the left half in focus
        // (red 0), the right half far from it (red 1); both at one depth.
        ASSERT_TRUE(PostProcess.BeginDepth());
        PlainStates();
        gfxtest::DrawList(d, gfxtest::ScreenRect(0, 0, kWidth / 2, kHeight, 0xFF000000u), gfx::kFvfXyzRhw | gfx::kFvfDiffuse);
        gfxtest::DrawList(d, gfxtest::ScreenRect(kWidth / 2, 0, kWidth, kHeight, 0xFFFF0000u),
                          gfx::kFvfXyzRhw | gfx::kFvfDiffuse);
        PostProcess.EndDepth();
        d.SetTexture(0, checker.Get());
        d.SetSamplerState(0, gfx::SamplerState::AddressU, gfx::kAddressWrap);
        d.SetSamplerState(0, gfx::SamplerState::AddressV, gfx::kAddressWrap);
        gfxtest::DrawList(d, screen, gfx::kFvfXyzRhw | gfx::kFvfDiffuse | gfx::kFvfTex1);
        d.SetTexture(0, nullptr);
    };
    std::vector<uint32_t> px = Frame(draw);
    Shot("dof.bmp");

    const Region nearSide{20, 40, 140, 200}, farSide{180, 40, 300, 200};
    const double nearDetail = DetailOf(gl, px, nearSide), farDetail = DetailOf(gl, px, farSide);
    const double nearMean = MeanOf(gl, px, nearSide), farMean = MeanOf(gl, px, farSide);
    std::printf("detail near %.1f far %.1f; mean near %.1f far %.1f\n", nearDetail, farDetail, nearMean, farMean);
    EXPECT_GT(nearDetail, 100.0);   // the sharp board: every other pair differs by 255
    EXPECT_LT(farDetail, nearDetail * 0.5);    // blurred
    EXPECT_NEAR(farMean, nearMean, 20.0);      // blurring keeps the brightness
}

} // namespace
