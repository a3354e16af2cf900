// Sprites drawn for real on OpenGL (llvmpipe offscreen in CI): an additive, a
// normal and a multiplying sprite side by side over a grey background, each
// checked by the colour around its projected centre, the background between
// them untouched.
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ObjectFlags.h"
#include "render/SpriteMgr.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/RenderTestSupport.h"

#include <algorithm>

namespace {

using namespace rendertest;

constexpr uint32_t kWidth = 160, kHeight = 120;
constexpr uint32_t kBackground = 0x404040;

struct Rgb {
    double r, g, b;
};

// The mean colour of a 5 x 5 window around the pixel a world point falls on.
Rgb ColourAt(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Vec3 world) {
    const Vec4 clip = Transform(world, Camera.m_mView * Camera.m_mProjection);
    EXPECT_GT(clip.w, 0.0f);
    const int cx = int((clip.x / clip.w * 0.5f + 0.5f) * kWidth);
    const int cy = int((0.5f - clip.y / clip.w * 0.5f) * kHeight);
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int y = std::max(cy - 2, 0); y <= std::min(cy + 2, int(kHeight) - 1); ++y)
        for (int x = std::max(cx - 2, 0); x <= std::min(cx + 2, int(kWidth) - 1); ++x, ++n) {
            const uint32_t c = gl.At(px, uint32_t(x), uint32_t(y));
            sum.r += (c >> 16) & 255;
            sum.g += (c >> 8) & 255;
            sum.b += c & 255;
        }
    if (n) sum = Rgb{sum.r / n, sum.g / n, sum.b / n};
    return sum;
}

HOBJECT AddSprite(const char* file, const Vec3& at, uint32_t flags2) {
    ObjectDesc desc;
    desc.type = OT_SPRITE;
    CopyText(desc.fileName, sizeof desc.fileName, file);
    desc.flags = OF_VISIBLE;
    desc.flags2 = flags2;
    desc.position = at;
    desc.scale = Vec3{40, 40, 40};
    return Engine.AddObject(&desc);
}

TEST(SpritePicture, EachBlendModeOverTheBackground) {
    RenderTree tree;
    gfxtest::GlDevice gl(kWidth, kHeight);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    tree.WriteTga("white.tga", 4, 4, 0xFFFFFFFF);
    tree.WriteTga("white_normal.tga", 4, 4, 0xFFFFFFFF);
    tree.WriteTga("grey.tga", 4, 4, 0xFF808080);
    Renderer.Init();
    SpriteMgr.Init();
    Camera.SetFarZ(10000);
    const Vec3 eye{};
    Camera.SetPosition(&eye);
    const ERotation look(Vec3{0, 0, 1});
    Camera.SetOrientation(&look);

    const Vec3 left{-60, 0, 200}, middle{0, 0, 200}, right{60, 0, 200}, between{-30, 0, 200};
    HOBJECT red = AddSprite("white.tga", left, SPRITE_ADDITIVE);
    // A group draws only the blend modes its first sprite asked for: the
    // normal sprite has its own texture.
    HOBJECT blue = AddSprite("white_normal.tga", middle, 0);
    ASSERT_TRUE(red && blue && AddSprite("grey.tga", right, SPRITE_MULTIPLY));
    Engine.SetSpriteColor(red, 1, 1, 0, 0);
    Engine.SetSpriteColor(blue, 1, 0, 0, 1);

    Device& d = *gl.device;
    SpriteMgr.Update();
    d.Clear(kClearTarget | kClearZBuffer, 0xFF000000 | kBackground, 1.0f, 0);
    d.BeginScene();
    SpriteMgr.Render();
    d.EndScene();
    const std::vector<uint32_t> px = gl.Read();
    g_pD3DInterface = nullptr;

    // Additive red: the background plus full red.
    const Rgb added = ColourAt(gl, px, left);
    EXPECT_GT(added.r, 240);
    EXPECT_NEAR(added.g, 64, 4);
    EXPECT_NEAR(added.b, 64, 4);
    // Normal and opaque: blue alone.
    const Rgb over = ColourAt(gl, px, middle);
    EXPECT_LT(over.r, 8);
    EXPECT_LT(over.g, 8);
    EXPECT_GT(over.b, 240);
    // Multiplied by half grey: the background darkened to half.
    const Rgb darker = ColourAt(gl, px, right);
    EXPECT_NEAR(darker.r, 32, 4);
    EXPECT_NEAR(darker.g, 32, 4);
    EXPECT_NEAR(darker.b, 32, 4);
    // Between the sprites the background stays.
    const Rgb gap = ColourAt(gl, px, between);
    EXPECT_NEAR(gap.r, 64, 2);
    EXPECT_NEAR(gap.b, 64, 2);
}

} // namespace
