// The console's drawing: the newest lines in font 0 with a shadow, in the
// top-left corner, on the recording device and for real on OpenGL.
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/RenderTestSupport.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace rendertest;

class ConsoleDraw : public ::testing::Test {
protected:
    void SetUp() override {
        tree.CopySampleFonts();
        GameSettings.m_fScaleX = 1.0f;
        GameSettings.m_fScaleY = 1.0f;
        Renderer.Init();
        EFont.Init();
    }
    RenderTree tree;
    RecordingDevice device{1024, 768};
};

TEST_F(ConsoleDraw, NewestLinesEachWithAShadow) {
    for (int i = 1; i <= 7; ++i) Console.PrintInt("line ", i);
    Console.numconsolelines = 5;
    device->Calls().Clear();
    Console.Render();
    // Two draws a line (shadow, then text), five lines.
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 10u);
    // The last draw is the newest line in the text colour at (2, 4 * 21).
    TLVertex v;
    std::memcpy(&v, EFont.GetSharedBuffer()->Bytes().data(), sizeof v);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 4.0f * 21);
    EXPECT_EQ(v.color, Console::kTextColor);
    // Its sixth glyph stands after "line ": the draw was "line 7".
    TLVertex sixth;
    std::memcpy(&sixth, EFont.GetSharedBuffer()->Bytes().data() + sizeof(TLVertex) * 5 * 6, sizeof sixth);
    EXPECT_NEAR(sixth.x, 2.0f + EFont.GetTextWidth("line ", 0, 1.0f), 0.01f);
}

TEST_F(ConsoleDraw, LineHeightFollowsTheVerticalScale) {
    GameSettings.m_fScaleY = 600.0f / 768.0f;   // 21 * 0.78 = 16.4 -> 16
    Console.Print("only");
    Console.numconsolelines = 3;
    Console.Render();
    TLVertex v;
    std::memcpy(&v, EFont.GetSharedBuffer()->Bytes().data(), sizeof v);
    EXPECT_EQ(v.y, 32.0f);
}

TEST_F(ConsoleDraw, CountAndEmptyLines) {
    Console.Print("one");
    Console.Print("two");
    struct Case {
        int lines;
        size_t draws;
    };
    // Empty lines draw nothing; above 128 lines the whole buffer is taken.
    for (Case c : {Case{0, 0}, Case{-3, 0}, Case{1, 2}, Case{2, 4}, Case{5, 4}, Case{500, 4}}) {
        Console.numconsolelines = c.lines;
        device->Calls().Clear();
        Console.Render();
        EXPECT_EQ(device->Calls().Count(CallKind::Draw), c.draws) << c.lines;
    }
}

TEST(ConsoleDrawPicture, TextInTheTopLeftCorner) {
    RenderTree tree;
    gfxtest::GlDevice gl(640, 480);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    tree.CopySampleFonts();
    GameSettings.screenwidth = 640;
    GameSettings.screenheight = 480;
    GameSettings.m_fScaleX = 640.0f / 1024.0f;
    GameSettings.m_fScaleY = 480.0f / 768.0f;
    Renderer.Init();
    EFont.Init();
    for (int i = 0; i < 5; ++i) Console.Print("Kyrin2 WWW MMM console line");

    Device& d = *gl.device;
    d.Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    d.BeginScene();
    Console.Render();
    d.EndScene();
    std::vector<uint32_t> px = gl.Read();
    g_pD3DInterface = nullptr;

    const int h = int(21 * 480.0f / 768.0f);
    const int width = int(EFont.GetTextWidth("Kyrin2 WWW MMM console line", 0, 1.0f));
    int perLine[6] = {}, stray = 0;
    for (uint32_t y = 0; y < 480; ++y) {
        for (uint32_t x = 0; x < 640; ++x) {
            uint32_t c = gl.At(px, x, y) & 0xFFFFFF;
            bool inCorner = int(x) < width + 4 && int(y) < 5 * h + 2;
            if (!inCorner) stray += c != 0;
            else if (gfxtest::Near(c, Console::kTextColor & 0xFFFFFF, 12)) ++perLine[std::min(int(y) / h, 5)];
        }
    }
    for (int line = 0; line < 5; ++line) EXPECT_GT(perLine[line], 50) << "line " << line << " shows its glyphs";
    EXPECT_EQ(stray, 0) << "nothing outside the corner";
}

} // namespace
