// The 2D overlay drawn for real on OpenGL (llvmpipe offscreen in CI): text in
// each of the three sample fonts and an alpha-blended quad, checked by pixel
// statistics where the glyphs and the quad should be.
#include "render/ERect.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

struct Region {
    int x0, y0, x1, y1;   // half-open
};

// Share of the region's pixels for which the test holds.
template <class Test>
double Share(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Region r, Test test) {
    int hits = 0, all = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++all)
            if (test(gl.At(px, uint32_t(x), uint32_t(y)) & 0xFFFFFF)) ++hits;
    return all ? double(hits) / all : 0.0;
}

bool Bright(uint32_t c) { return (c & 0xFF) > 160 && ((c >> 8) & 0xFF) > 160 && ((c >> 16) & 0xFF) > 160; }
bool Black(uint32_t c) { return c == 0; }

TEST(OverlayPicture, TextInEachFontAndABlendedQuad) {
    RenderTree tree;
    gfxtest::GlDevice gl(320, 160);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    tree.CopySampleFonts();
    tree.WriteTga("misc/white.tga", 4, 4, 0xFFFFFFFF);
    GameSettings.m_fScaleX = 1.0f;
    Renderer.Init();
    EFont.Init();

    Device& d = *gl.device;
    d.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    d.BeginScene();

    // Three lines of text, one a font: system 20 px high, hand and neat 33.
    const char* text = "Zorv WWMM";
    const float lineY[3] = {4, 30, 70};
    float width[3];
    EFont.SetRenderStates();
    for (unsigned slot = 0; slot < 3; ++slot) {
        EFont.DrawText(text, 4, lineY[slot], 0xFFFFFFFF, slot, 1.0f, false, false);
        width[slot] = EFont.GetTextWidth(text, slot, 1.0f);
        ASSERT_GT(width[slot], 60.0f) << slot;
        ASSERT_LT(width[slot], 200.0f) << slot;
    }
    EFont.RestoreRenderStates();

    // An opaque blue quad, then a half-transparent red one partly over it.
    ERect blue, red;
    blue.Create("white.tga", 220, 10, 280, 60, 0xFF0000FF);
    red.Create("white.tga", 250, 30, 310, 100, 0xFFFF0000);
    red.SetAlpha(0.5f);
    ASSERT_TRUE(blue.IsCreated() && red.IsCreated());
    blue.SetRenderStates(false);
    blue.Render();
    red.Render();
    blue.RestoreRenderStates();
    d.EndScene();
    std::vector<uint32_t> px = gl.Read();
    g_pD3DInterface = nullptr;

    const float heights[3] = {20, 33, 33};
    for (int slot = 0; slot < 3; ++slot) {
        const int y0 = int(lineY[slot]), y1 = int(lineY[slot] + heights[slot]);
        const int x1 = 4 + int(width[slot]);
        // Ink where the string stands, in both of its halves...
        const int mid = (4 + x1) / 2;
        EXPECT_GT(Share(gl, px, {4, y0, mid, y1}, Bright), 0.05) << "font " << slot << " left half";
        EXPECT_GT(Share(gl, px, {mid, y0, x1, y1}, Bright), 0.05) << "font " << slot << " right half";
        EXPECT_LT(Share(gl, px, {4, y0, x1, y1}, Bright), 0.8) << "font " << slot << " is glyphs, not a block";
        // ...and nothing right of its end.
        EXPECT_EQ(Share(gl, px, {x1 + 4, y0 + 2, 210, y1 - 2}, Black), 1.0) << "font " << slot;
    }
    EXPECT_EQ(Share(gl, px, {0, 110, 200, 160}, Black), 1.0) << "below the text";

    auto near = [](uint32_t want) { return [want](uint32_t c) { return gfxtest::Near(c, want, 4); }; };
    EXPECT_EQ(Share(gl, px, {222, 12, 248, 58}, near(0x0000FF)), 1.0) << "blue alone";
    EXPECT_EQ(Share(gl, px, {252, 32, 278, 58}, near(0x7F0080)), 1.0) << "red at half over blue";
    EXPECT_EQ(Share(gl, px, {252, 62, 308, 98}, near(0x7F0000)), 1.0) << "red at half over black";
    EXPECT_EQ(Share(gl, px, {282, 4, 318, 28}, Black), 1.0) << "outside both quads";
}

} // namespace
