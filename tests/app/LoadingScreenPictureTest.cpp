// The loading screen drawn for real on OpenGL (llvmpipe offscreen in CI): the
// level's picture over the whole screen, the frame's lines and the bar half
// way, checked by pixel statistics in what the window was shown.
#include "app/LoadingScreen.h"
#include "level/GameAI.h"
#include "platform/Clock.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

struct Region {
    int x0, y0, x1, y1;   // half-open
};

double Share(const std::vector<uint32_t>& px, int width, Region r, uint32_t rgb, int slack) {
    int hits = 0, all = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++all)
            if (gfxtest::Near(px[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF, rgb, slack)) ++hits;
    return all ? double(hits) / all : 0.0;
}

TEST(LoadingScreenPicture, PictureFrameAndHalfABar) {
    RenderTree tree;
    gfxtest::GlDevice gl(1024, 768);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    GameSettings.screenwidth = 1024;
    GameSettings.screenheight = 768;
    GameSettings.m_fScaleX = 1.0f;
    GameSettings.m_fScaleY = 1.0f;
    // A small green picture stretched over the screen, a plain white bar.
    tree.WriteTga("misc/green.tga", 32, 24, 0xFF208040);
    tree.WriteTga("misc/hud_progress_bar.tga", 8, 4, 0xFFFFFFFF);
    Renderer.Init();
    strai level;
    for (auto& name : level.loadingPictures) std::snprintf(name, sizeof name, "%s", "misc\\green.tga");
    GameAI.m_pCurrentLevel = &level;
    plat::SetPerfSecondsSource([] { return 50.0; });
    tree.Write("worlds/a.w", "mesh a.x\n");   // total 322

    std::vector<uint32_t> shown;
    gl.device->CapturePresented(&shown);
    Console.BeginLoadingBlock("worlds/a.w");
    Console.AddLoadingProgress(161);   // held back by the throttle
    plat::SetPerfSecondsSource([] { return 51.0; });
    Console.RenderLoadingScreen();
    gl.device->CapturePresented(nullptr);
    Console.EndLoadingBlock();
    plat::SetPerfSecondsSource({});
    GameAI.m_pCurrentLevel = nullptr;
    g_pD3DInterface = nullptr;
    ASSERT_EQ(shown.size(), size_t(1024) * 768);

    const uint32_t green = 0x208040, frame = LoadingScreen::kFrameColor & 0xFFFFFF, white = 0xFFFFFF;
    EXPECT_GT(Share(shown, 1024, {16, 16, 1008, 700}, green, 6), 0.99) << "the picture fills the screen";
    // The frame's long lines at y 718 and 726 (a line may fall on the row
    // either side of its pixel centre), its short ones at x 298 and 726.
    auto lineRows = [&](int y) {
        return std::max({Share(shown, 1024, {310, y - 1, 714, y}, frame, 6),
                         Share(shown, 1024, {310, y, 714, y + 1}, frame, 6),
                         Share(shown, 1024, {310, y + 1, 714, y + 2}, frame, 6)});
    };
    EXPECT_GT(lineRows(718), 0.95) << "top of the frame";
    EXPECT_GT(lineRows(726), 0.95) << "bottom of the frame";
    auto lineColumns = [&](int x) {
        return std::max({Share(shown, 1024, {x - 1, 720, x, 725}, frame, 6),
                         Share(shown, 1024, {x, 720, x + 1, 725}, frame, 6),
                         Share(shown, 1024, {x + 1, 720, x + 2, 725}, frame, 6)});
    };
    EXPECT_GT(lineColumns(298), 0.95) << "left of the frame";
    EXPECT_GT(lineColumns(726), 0.95) << "right of the frame";
    // Half done: white from 300 to 512, the picture on from there.
    EXPECT_EQ(Share(shown, 1024, {301, 721, 511, 724}, white, 4), 1.0) << "the bar";
    EXPECT_EQ(Share(shown, 1024, {514, 721, 724, 724}, green, 6), 1.0) << "the rest of the frame";
}

} // namespace
