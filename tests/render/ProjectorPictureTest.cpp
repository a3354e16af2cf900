// A projector over a floor, drawn for real on OpenGL (llvmpipe offscreen in
// CI) through the renderer's frame: it looks straight down and throws a
// window cross (four bright cells parted by dark bars) onto the floor, and a
// tall box standing in one cell keeps the light off the floor behind it.
// Checked by pixel statistics around projected points of the floor, with the
// plain and with the softened techniques.
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/ProjectorTestSupport.h"
#include "tests/render/SceneTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace scenetest;

constexpr uint32_t kWidth = 320, kHeight = 240;

// The mean brightness around a floor point's pixel in this test's picture.
double Brightness(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Vec3 world) {
    return BrightnessAround(gl, px, world, kWidth, kHeight);
}

TEST(ProjectorPicture, CrossPatternOnTheFloorAndTheBoxShadowsItsCell) {
    gfxtest::GlDevice gl(kWidth, kHeight);
    REQUIRE_GL(gl);
    Scene scene(gl.device.get());
    projectortest::WriteCrossProjectorRoom(scene.tree);
    scene.Start();
    GameSettings.m_iDepthStencilFormat = int32_t(gl.device->GetPresentParams().autoDepthStencilFormat);

    constexpr uint32_t kAmbient = 0x202020;
    Env.SetAmbientColor(kAmbient, 0);
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT box = scene.Place(1, "models\\box.x", {-200, 0, -200});
    floor->m_fCameraDistance = box->m_fCameraDistance = 1500;

    // Straight down from 600 units with a quarter-turn cone: the cross's
    // cells are centred 300 units out on the diagonals, its bars 150 wide.
    EProjector payload;
    projectortest::Placement at;
    at.power = 2.5f;
    ObjectSlot& projector = projectortest::PlaceProjector(0, payload, "okno.tga", {floor, box}, at);
    Engine.SetProjectorShadowMapSize(&projector, 512);

    Scene::Look({0, 1800, -1200}, {0, 0, 0}, float(kWidth) / kHeight);
    struct Case {
        const char* name;
        bool shaderModel3;   // the softened "3" techniques
    };
    for (const Case& c : {Case{"plain", false}, Case{"softened", true}}) {
        SCOPED_TRACE(c.name);
        GameSettings.m_bPixelShader30 = c.shaderModel3;
        GameSettings.m_bVideoOption6 = true;
        projector.m_bProjectorDrawn = 0;
        Renderer.Update();
        Renderer.PreRenderScene();
        scene.Frame();
        const std::vector<uint32_t> px = gl.Read();
        // ZORV_PROJECTOR_SHOT=PREFIX keeps each picture as PREFIX<case>.bmp.
        if (const char* shot = std::getenv("ZORV_PROJECTOR_SHOT")) {
            plat::gfx::Ref<plat::gfx::Surface> back;
            gl.device->GetBackBuffer(0, back);
            plat::gfx::SaveSurfaceToBmp(*gl.device, back.Get(), (std::string(shot) + c.name + ".bmp").c_str());
        }

        const double cell = Brightness(gl, px, {310, 0, -310});
        const double farCell = Brightness(gl, px, {300, 0, 300});
        const double bar = Brightness(gl, px, {0, 0, -310});
        const double otherBar = Brightness(gl, px, {310, 0, 0});
        const double shadow = Brightness(gl, px, {-310, 0, -310});   // the box's cell, behind it from the projector
        const double outside = Brightness(gl, px, {0, 0, -750});     // beyond the cone
        std::printf("%s: cell %.0f, far cell %.0f, bars %.0f %.0f, shadow %.0f, outside %.0f\n", c.name, cell,
                    farCell, bar, otherBar, shadow, outside);

        constexpr double kAmbientLevel = 0x20;
        EXPECT_GT(cell, 200);
        EXPECT_GT(farCell, 200);
        EXPECT_NEAR(bar, kAmbientLevel, 10);
        EXPECT_NEAR(otherBar, kAmbientLevel, 10);
        EXPECT_NEAR(shadow, kAmbientLevel, 10);
        EXPECT_NEAR(outside, kAmbientLevel, 4);
    }

    projectortest::RemoveProjector(projector);
    g_nLightSlotsEnd = kLightSlotsFirst;
    GameSettings.SetDefaults();
}

} // namespace
