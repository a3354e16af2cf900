// A hand-built scene drawn for real on OpenGL (llvmpipe offscreen in CI)
// through the renderer's frame: a textured floor and a box with two ambient
// colours under fog, checked by pixel statistics in regions of the picture.
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/SceneTestSupport.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace scenetest;

struct Region {
    int x0, y0, x1, y1;   // half-open
};

struct Mean {
    double r = 0, g = 0, b = 0;
};

Mean MeanOf(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Region reg) {
    Mean m;
    int n = 0;
    for (int y = reg.y0; y < reg.y1; ++y)
        for (int x = reg.x0; x < reg.x1; ++x, ++n) {
            uint32_t c = gl.At(px, uint32_t(x), uint32_t(y));
            m.r += (c >> 16) & 255;
            m.g += (c >> 8) & 255;
            m.b += c & 255;
        }
    if (n) m.r /= n, m.g /= n, m.b /= n;
    return m;
}

TEST(ScenePicture, AmbientLitFloorAndBoxUnderFog) {
    constexpr uint32_t kWidth = 320, kHeight = 240;
    gfxtest::GlDevice gl(kWidth, kHeight);
    REQUIRE_GL(gl);
    Scene scene(gl.device.get());
    // A white floor texture and a white box texture with a normal map.
    scene.tree.WriteTga("textures/floor.tga", 4, 4, 0xFFFFFFFF);
    scene.tree.WriteTga("textures/box.tga", 4, 4, 0xFFFFFFFF);
    scene.tree.WriteTga("textures/box_normal.tga", 4, 4, 0xFF8080FF);
    scene.tree.Write("scripts/textures.txt", "texture box.tga\r\nnormal box_normal.tga\r\n");
    scene.tree.Write("models/floor.x", QuadX(3000, "floor.tga"));
    scene.tree.Write("models/box.x", BoxX({-100, -100, -100}, {100, 100, 100}));
    scene.Start();

    // Dim floor (ambient 0), bright warm box (ambient 1); a green fog from 800
    // to 3000 units for the floor (fog index 0); the box has no fog.
    Env.SetAmbientColor(0x505050, 0);
    Env.SetAmbientColor(0xF0C080, 1);
    Env.SetFogColor(0x00C000, 0);
    Env.SetFogNear(800, 0);
    Env.SetFogFar(3000, 0);
    Env.EnableFog();
    scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT box = scene.Place(1, "models\\box.x", {0, 100, 0}, 1);
    box->m_nFlags2 |= OF2_NO_FOG;
    Scene::Look({0, 400, -700}, {0, 0, 200}, float(kWidth) / kHeight);

    scene.Frame();
    std::vector<uint32_t> px = gl.Read();
    if (const char* shot = std::getenv("ZORV_SCENE_SHOT")) {
        plat::gfx::Ref<plat::gfx::Surface> back;
        gl.device->GetBackBuffer(0, back);
        plat::gfx::SaveSurfaceToBmp(*gl.device, back.Get(), shot);
    }

    // Where things are: the box in the middle, the near floor at the bottom,
    // the far floor towards the horizon, the sky (clear colour, blue) on top.
    const Mean boxMean = MeanOf(gl, px, {150, 110, 170, 130});
    const Mean nearFloor = MeanOf(gl, px, {20, 215, 300, 235});
    const Mean farFloor = MeanOf(gl, px, {20, 55, 300, 62});
    const Mean sky = MeanOf(gl, px, {20, 2, 300, 12});
    std::printf("box %.0f %.0f %.0f, near floor %.0f %.0f %.0f, far floor %.0f %.0f %.0f, sky %.0f %.0f %.0f\n",
                boxMean.r, boxMean.g, boxMean.b, nearFloor.r, nearFloor.g, nearFloor.b, farFloor.r, farFloor.g,
                farFloor.b, sky.r, sky.g, sky.b);

    // The box in its own warm ambient colour.
    EXPECT_NEAR(boxMean.r, 0xF0, 12);
    EXPECT_NEAR(boxMean.g, 0xC0, 12);
    EXPECT_NEAR(boxMean.b, 0x80, 12);
    // The near floor in the dim grey, barely fogged.
    EXPECT_NEAR(nearFloor.r, 0x50, 12);
    EXPECT_NEAR(nearFloor.b, 0x50, 12);
    EXPECT_LT(nearFloor.g - nearFloor.r, 20);
    // The far floor fogged towards green: much greener than the near floor.
    EXPECT_LT(farFloor.r, nearFloor.r - 20);
    EXPECT_GT(farFloor.g, nearFloor.g + 40);
    // The sky is the clear colour: no mesh drew there.
    EXPECT_GT(sky.b, 240);
    EXPECT_LT(sky.r + sky.g, 10);
}

} // namespace
