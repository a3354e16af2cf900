// A point light above a box on a floor, drawn for real on OpenGL (llvmpipe
// offscreen in CI) through the renderer's frame with the light step: the floor
// is lit around the light, the box's stencil shadow darkens the floor behind
// it, and beyond the light's range the floor keeps its ambient colour. Checked
// by pixel statistics around projected points of the floor.
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/SceneTestSupport.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace scenetest;

constexpr uint32_t kWidth = 320, kHeight = 240;

// The mean brightness around a floor point's pixel in this test's picture.
double Brightness(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Vec3 world) {
    return BrightnessAround(gl, px, world, kWidth, kHeight);
}

TEST(LightShadowPicture, PointLightLitsTheFloorAndTheBoxCastsItsShadow) {
    gfxtest::GlDevice gl(kWidth, kHeight);
    REQUIRE_GL(gl);
    Scene scene(gl.device.get());
    WriteWhiteFloorAndBoxTextures(scene.tree);
    scene.tree.Write("fx/light.fx", SourceDataFile("fx/light.fx"));
    scene.tree.Write("models/floor.x", QuadX(3000, "floor.tga"));
    scene.tree.Write("models/box.x", BoxX({-100, -100, -100}, {100, 100, 100}));
    scene.Start();

    constexpr uint32_t kAmbient = 0x202020;
    Env.SetAmbientColor(kAmbient, 0);
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT box = scene.Place(1, "models\\box.x", {0, 100, 0});
    box->m_nFlags |= OF_SHADOW;
    floor->m_fCameraDistance = box->m_fCameraDistance = 1500;
    MeshMgr.CreateShadowData(Scene::MeshOf(box)->m_pMesh);
    ASSERT_TRUE(Scene::MeshOf(box)->m_pMesh->m_pShadowMesh);

    // The light up to the left of the box: its shadow falls towards +x.
    ELight payload;
    ObjectSlot& light = PointLight(0, payload, {floor, box});
    light.m_vPosition = {-300, 350, 0};
    light.m_fRange = 1500;
    light.m_fPower = 4;
    GameSettings.bUseStencilShadows = true;

    Scene::Look({0, 1500, -1900}, {300, 0, 100}, float(kWidth) / kHeight);
    scene.Frame();
    std::vector<uint32_t> px = gl.Read();
    if (const char* shot = std::getenv("ZORV_LIGHT_SHOT")) {
        plat::gfx::Ref<plat::gfx::Surface> back;
        gl.device->GetBackBuffer(0, back);
        plat::gfx::SaveSurfaceToBmp(*gl.device, back.Get(), shot);
    }

    const double underLight = Brightness(gl, px, {-300, 0, -150});
    const double shadow = Brightness(gl, px, {400, 0, 0});        // behind the box from the light
    const double beside = Brightness(gl, px, {400, 0, -450});     // as far from the light, not behind the box
    const double outOfRange = Brightness(gl, px, {1400, 0, -900});  // 1800 units from the light
    const double ambientOnly = Brightness(gl, px, {-1500, 0, 1500});
    std::printf("under the light %.0f, shadow %.0f, beside %.0f, out of range %.0f, far side %.0f\n", underLight,
                shadow, beside, outOfRange, ambientOnly);

    constexpr double kAmbientLevel = 0x20;
    EXPECT_GT(underLight, 200);
    EXPECT_GT(beside, kAmbientLevel + 80);
    EXPECT_NEAR(shadow, kAmbientLevel, 8);       // the light adds nothing in the shadow
    EXPECT_NEAR(outOfRange, kAmbientLevel, 4);   // nor beyond its range
    EXPECT_NEAR(ambientOnly, kAmbientLevel, 4);

    // Without stencil shadows the same floor is lit behind the box.
    GameSettings.bUseStencilShadows = false;
    scene.Frame();
    px = gl.Read();
    EXPECT_GT(Brightness(gl, px, {400, 0, 0}), kAmbientLevel + 80);

    FreeLitTables(&light);
    light = ObjectSlot{};
    g_nLightSlotsEnd = kLightSlotsFirst;
    GameSettings.SetDefaults();
}

} // namespace
