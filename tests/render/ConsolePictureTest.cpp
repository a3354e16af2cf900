// A whole frame with console lines on OpenGL (llvmpipe offscreen in CI), seen
// the two ways a person sees it: what Present showed in the window, and the
// screenshot written as a bitmap and read back. Both hold the text in the
// top-left corner, one band of glyphs a line, and nothing elsewhere.
#include "platform/image/Image.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

constexpr int kWidth = 800, kHeight = 600;
constexpr int kLines = 6;
constexpr const char* kText = "Kyrin2: WWW MMM loaded 1234 objects";

// Where the console's text colour shows: pixels per line band, and pixels of
// any colour outside the corner the lines take.
struct Census {
    int perLine[kLines + 1] = {};
    int stray = 0;
};

template <class Pixel>
Census Count(Pixel at, int lineHeight, int textWidth) {
    Census c;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t rgb = at(x, y) & 0xFFFFFF;
            const bool corner = x < textWidth + 4 && y < kLines * lineHeight + 2;
            if (!corner) c.stray += rgb != 0;
            else if (gfxtest::Near(rgb, Console::kTextColor & 0xFFFFFF, 12)) ++c.perLine[std::min(y / lineHeight, kLines)];
        }
    }
    return c;
}

TEST(ConsolePicture, FrameAndScreenshotShowTheLinesTopLeft) {
    RenderTree tree;
    gfxtest::GlDevice gl(kWidth, kHeight);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    tree.CopySampleFonts();
    GameSettings.screenwidth = kWidth;
    GameSettings.screenheight = kHeight;
    GameSettings.m_fScaleX = kWidth / 1024.0f;
    GameSettings.m_fScaleY = kHeight / 768.0f;
    Renderer.Init();
    EFont.Init();
    for (int i = 0; i < 20; ++i) Console.Print(kText);
    Console.numconsolelines = kLines;

    // One frame as the frame driver makes it: clear, scene, console, present.
    Device& d = *gl.device;
    std::vector<uint32_t> shown;
    d.CapturePresented(&shown);
    d.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    d.BeginScene();
    Console.Render();
    d.EndScene();
    ASSERT_EQ(d.Present(), Result::Ok);
    d.CapturePresented(nullptr);
    Ref<Surface> backBuffer;
    ASSERT_EQ(d.GetBackBuffer(0, backBuffer), Result::Ok);
    ASSERT_TRUE(SaveSurfaceToBmp(d, backBuffer.Get(), "zq_screen000.bmp"));
    backBuffer.Reset();
    g_pD3DInterface = nullptr;

    const int lineHeight = int(21 * GameSettings.m_fScaleY);
    const int textWidth = int(EFont.GetTextWidth(kText, 0, 1.0f));
    ASSERT_GT(textWidth, 100);
    ASSERT_LT(textWidth + 4, kWidth / 2);

    ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);
    Census window = Count([&](int x, int y) { return shown[size_t(y) * kWidth + size_t(x)]; }, lineHeight, textWidth);
    for (int line = 0; line < kLines; ++line) EXPECT_GT(window.perLine[line], 80) << "window, line " << line;
    EXPECT_EQ(window.perLine[kLines], 0) << "no seventh line";
    EXPECT_EQ(window.stray, 0) << "the window shows nothing outside the corner";

    plat::Image shot;
    ASSERT_TRUE(plat::LoadImageFile("zq_screen000.bmp", shot));
    ASSERT_EQ(shot.width, uint32_t(kWidth));
    ASSERT_EQ(shot.height, uint32_t(kHeight));
    const plat::ImageSurface& level = shot.Surface(0, 0);
    auto shotAt = [&](int x, int y) {
        const uint8_t* p = shot.Data(0, 0) + size_t(y) * level.rowPitch + size_t(x) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    Census file = Count(shotAt, lineHeight, textWidth);
    for (int line = 0; line < kLines; ++line) {
        EXPECT_GT(file.perLine[line], 80) << "screenshot, line " << line;
        EXPECT_EQ(file.perLine[line], window.perLine[line]) << "the screenshot is what the window showed";
    }
    EXPECT_EQ(file.stray, 0) << "the screenshot holds nothing outside the corner";
}

} // namespace
