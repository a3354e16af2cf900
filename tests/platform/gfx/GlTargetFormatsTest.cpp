// The OpenGL device's render targets of the formats the post-processing and
// the shadow maps draw into: R32F, G16R16F and A8R8G8B8 textures, each with
// the viewport following the target, the clear colour's meaning for float
// targets, depth buffers of a target's own size, and scaled copies between
// targets with linear filtering.
#include "tests/platform/gfx/GfxFixture.h"

#include <cstdlib>

namespace {

using namespace gfxtest;

constexpr uint32_t kFvfScreenColour = kFvfXyzRhw | kFvfDiffuse;

struct Target {
    Ref<Texture> texture;
    Ref<Surface> surface;
};

Target MakeTarget(Device& d, uint32_t w, uint32_t h, Format f) {
    Target t;
    EXPECT_EQ(d.CreateTexture(w, h, 1, kUsageRenderTarget, f, Pool::Default, t.texture), Result::Ok) << FormatName(f);
    if (t.texture) t.surface = t.texture->GetSurfaceLevel(0);
    return t;
}

int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 255); }

TEST(GlTargetFormats, FloatAndColourTargetsClearAndDrawWhatTheyAreGiven) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    d.SetRenderState(RenderState::ZEnable, 0);
    struct Case {
        Format format;
        uint32_t clear;          // the clear colour
        uint32_t clearReads;     // what a cleared pixel reads as
        uint32_t drawn;          // a rectangle's vertex colour
        uint32_t drawnReads;
    };
    // Float targets keep red (and green) and read the rest as 1; the clear
    // colour 0x000000FF leaves red 0 in an R32F map.
    const Case cases[] = {
        {Format::R32F, 0x000000FFu, 0xFF00FFFFu, 0xFF804020u, 0xFF80FFFFu},
        {Format::R32F, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x00000000u, 0xFF00FFFFu},
        {Format::G16R16F, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF8000u, 0xFFFF80FFu},
        {Format::G16R16F, 0x00000000u, 0xFF0000FFu, 0x00204080u, 0xFF2040FFu},
        {Format::A8R8G8B8, 0x80FF0000u, 0x80FF0000u, 0xFF00FF00u, 0xFF00FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        Target t = MakeTarget(d, 24, 12, c.format);
        ASSERT_TRUE(t.surface);
        ASSERT_EQ(d.SetRenderTarget(0, t.surface.Get()), Result::Ok);
        d.SetDepthStencilSurface(nullptr);
        // The viewport follows the new target.
        Viewport vp;
        d.GetViewport(vp);
        EXPECT_EQ(vp.width, 24u);
        EXPECT_EQ(vp.height, 12u);
        ASSERT_EQ(d.Clear(kClearTarget, c.clear, 1.0f, 0), Result::Ok);
        DrawList(d, ScreenRect(12, 0, 24, 12, c.drawn), kFvfScreenColour);
        std::vector<uint32_t> px;
        ASSERT_EQ(d.ReadSurface(t.surface.Get(), px), Result::Ok);
        EXPECT_TRUE(Near(px[6 * 24 + 3], c.clearReads, 1)) << std::hex << px[6 * 24 + 3];
        EXPECT_TRUE(Near(px[6 * 24 + 20], c.drawnReads, 2)) << std::hex << px[6 * 24 + 20];
    }
}

TEST(GlTargetFormats, DepthBufferOfTheTargetsOwnSizeHidesWhatLiesBehind) {
    GlDevice gl;   // a 64 x 64 back buffer with its own depth buffer
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    Target t = MakeTarget(d, 32, 16, Format::R32F);
    Ref<Surface> depth;
    ASSERT_EQ(d.CreateDepthStencilSurface(32, 16, Format::D24S8, 0, depth), Result::Ok);
    ASSERT_EQ(d.SetRenderTarget(0, t.surface.Get()), Result::Ok);
    ASSERT_EQ(d.SetDepthStencilSurface(depth.Get()), Result::Ok);
    ASSERT_EQ(d.Clear(kClearTarget | kClearZBuffer | kClearStencil, 0x000000FFu, 1.0f, 0), Result::Ok);
    d.SetRenderState(RenderState::ZEnable, 1);
    d.SetRenderState(RenderState::ZFunc, kCmpLessEqual);
    // A near rectangle on the left half, then a far one over everything.
    DrawList(d, ScreenRect(0, 0, 16, 16, 0xFF400000u, 0.2f), kFvfScreenColour);
    DrawList(d, ScreenRect(0, 0, 32, 16, 0xFFC00000u, 0.8f), kFvfScreenColour);
    std::vector<uint32_t> px;
    ASSERT_EQ(d.ReadSurface(t.surface.Get(), px), Result::Ok);
    EXPECT_NEAR(Channel(px[8 * 32 + 4], 16), 0x40, 1);    // the near one stays in front
    EXPECT_NEAR(Channel(px[8 * 32 + 28], 16), 0xC0, 1);   // the far one where nothing is nearer
    EXPECT_NEAR(Channel(px[8 * 32 + 31], 16), 0xC0, 1);   // up to the target's last column
}

TEST(GlTargetFormats, StretchBetweenSizesFiltersLinearlyOrByPoint) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetDepthStencilSurface(nullptr);
    // 4 x 4: black on the left half, white on the right.
    Target small = MakeTarget(d, 4, 4, Format::A8R8G8B8);
    ASSERT_EQ(d.SetRenderTarget(0, small.surface.Get()), Result::Ok);
    d.Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    DrawList(d, ScreenRect(2, 0, 4, 4, 0xFFFFFFFFu), kFvfScreenColour);
    struct Case {
        uint32_t filter;
        bool blends;   // pixels near the edge between the halves take values in between
    };
    for (Case c : {Case{kTexfLinear, true}, Case{kTexfPoint, false}}) {
        SCOPED_TRACE(c.filter);
        Target big = MakeTarget(d, 16, 16, Format::A8R8G8B8);
        ASSERT_EQ(d.StretchRect(small.surface.Get(), nullptr, big.surface.Get(), nullptr, c.filter), Result::Ok);
        std::vector<uint32_t> px;
        ASSERT_EQ(d.ReadSurface(big.surface.Get(), px), Result::Ok);
        int between = 0;
        for (int x = 0; x < 16; ++x) {
            int v = Channel(px[8 * 16 + x], 0);
            if (v > 20 && v < 235) ++between;
        }
        EXPECT_EQ(between > 0, c.blends);
        EXPECT_LT(Channel(px[8 * 16 + 0], 0), 20);    // the far ends keep their colours
        EXPECT_GT(Channel(px[8 * 16 + 15], 0), 235);
    }
}

} // namespace

// A size the device reports as its largest is one it makes: the shadow maps
// check a world's map size against the report and rely on the creation.
TEST(GlTargetFormats, TheLargestReportedSizeIsOneTheDeviceMakes) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    const DeviceCaps caps = d.GetDeviceCaps();
    ASSERT_GT(caps.maxTextureWidth, 0u);
    Ref<Texture> wide, tall, beyond;
    EXPECT_EQ(d.CreateTexture(caps.maxTextureWidth, 4, 1, kUsageRenderTarget, Format::R32F, Pool::Default, wide),
              Result::Ok);
    EXPECT_EQ(d.CreateTexture(4, caps.maxTextureHeight, 1, kUsageRenderTarget, Format::R32F, Pool::Default, tall),
              Result::Ok);
    EXPECT_NE(d.CreateTexture(caps.maxTextureWidth * 2, 4, 1, kUsageRenderTarget, Format::R32F, Pool::Default, beyond),
              Result::Ok);
}
