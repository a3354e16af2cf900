// The sun over a box on a floor, drawn for real on OpenGL (llvmpipe offscreen
// in CI) through the renderer's frame with the sky step: the floor beside the
// box takes the sun's light, the floor behind it (seen from the sun) keeps the
// ambient colour, whether the box's shadow comes from the sun's map or, with
// the box flagged for it and stencil shadows on, from its stencil volume.
// Checked by pixel statistics around projected points of the floor.
#include "render/ESkyProjector.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace scenetest;

constexpr uint32_t kWidth = 320, kHeight = 240;

// The mean brightness around a floor point's pixel in this test's picture.
double Brightness(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Vec3 world) {
    return BrightnessAround(gl, px, world, kWidth, kHeight);
}

TEST(SkyShadowPicture, TheSunLightsTheFloorAndTheBoxShadowsIt) {
    gfxtest::GlDevice gl(kWidth, kHeight);
    REQUIRE_GL(gl);
    Scene scene(gl.device.get());
    WriteWhiteFloorAndBoxTextures(scene.tree);
    for (const char* fx : {"fx/skyprojector.fx", "fx/skylight.fx", "fx/skinnedskylight.fx"})
        scene.tree.Write(fx, SourceDataFile(fx));
    scene.tree.Write("models/floor.x", QuadX(3000, "floor.tga"));
    scene.tree.Write("models/box.x", BoxX({-100, -100, -100}, {100, 100, 100}));
    scene.Start();
    // Every technique of the three effects compiles and links on the GL device,
    // the skinned ones included.
    for (const char* name : {"skyprojector", "skylight", "skinnedskylight"}) {
        const efekt* fx = EffectMgr.FindEffect(name);
        ASSERT_TRUE(fx && fx->effect) << name;
        plat::effect::EffectDesc desc;
        fx->effect->GetDesc(desc);
        for (uint32_t i = 0; i < desc.techniques; ++i) {
            const plat::effect::Handle technique = fx->effect->GetTechnique(i);
            plat::effect::TechniqueDesc t;
            fx->effect->GetTechniqueDesc(technique, t);
            EXPECT_TRUE(plat::gfx::Succeeded(fx->effect->ValidateTechnique(technique))) << name << " " << t.name;
        }
    }
    GameSettings.m_iDepthStencilFormat = int32_t(plat::gfx::Format::D24S8);

    constexpr uint32_t kAmbient = 0x202020;
    Env.SetAmbientColor(kAmbient, 0);
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT box = scene.Place(1, "models\\box.x", {0, 100, 0});
    floor->m_fCameraDistance = box->m_fCameraDistance = 1500;
    MeshMgr.CreateShadowData(Scene::MeshOf(box)->m_pMesh);

    // The sun low in the west: light travelling towards +x and down at 45
    // degrees, so the box's shadow lies on the floor from x = 100 to 300.
    const Vec3 sun{1.0f, -1.0f, 0.0f};
    Env.SetSkyLightDirection(&sun);
    Env.SetSkyLightColor(0xFFFFFF);
    Env.SetSkyLightPower(1.0f);
    SkyProjector.Create();

    Scene::Look({0, 1500, -1900}, {300, 0, 100}, float(kWidth) / kHeight);
    struct Case {
        const char* name;
        bool volume;   // the box flagged for a stencil volume
    };
    for (const Case c : {Case{"the sun's map", false}, Case{"the box's stencil volume", true}}) {
        SCOPED_TRACE(c.name);
        box->m_nFlags = OF_VISIBLE | (c.volume ? OF_SKY_STENCIL : 0u);
        GameSettings.bUseStencilShadows = true;
        SkyProjector.m_bMapValid = false;
        const int mapsBefore = SkyProjector.m_nMapsDrawn;
        scene.Frame();
        EXPECT_EQ(SkyProjector.m_nMapsDrawn, mapsBefore + 1);
        EXPECT_EQ(RendererTestAccess::SkyStencilCasters(), c.volume);
        const std::vector<uint32_t> px = gl.Read();
        if (const char* shot = std::getenv("ZORV_SKY_SHOT")) {
            plat::gfx::Ref<plat::gfx::Surface> back;
            gl.device->GetBackBuffer(0, back);
            plat::gfx::SaveSurfaceToBmp(*gl.device, back.Get(), std::string(shot) + (c.volume ? "2" : "1") + ".bmp");
        }

        const double shadow = Brightness(gl, px, {200, 0, 0});    // behind the box from the sun
        const double beside = Brightness(gl, px, {200, 0, -500});  // as far along, off the shadow
        const double before = Brightness(gl, px, {-300, 0, 0});   // on the sun's side of the box
        std::printf("%s: shadow %.0f, beside %.0f, before %.0f\n", c.name, shadow, beside, before);

        constexpr double kAmbientLevel = 0x20;
        // The floor faces the sun at 45 degrees: about 0.7 of full white on
        // top of the ambient light.
        EXPECT_GT(beside, kAmbientLevel + 120);
        EXPECT_GT(before, kAmbientLevel + 120);
        EXPECT_NEAR(shadow, kAmbientLevel, 8);   // the sun adds nothing in the shadow
    }

    // Without the sky light the floor keeps its ambient colour everywhere.
    GameSettings.UseSkyLight = false;
    scene.Frame();
    const std::vector<uint32_t> px = gl.Read();
    EXPECT_NEAR(Brightness(gl, px, {200, 0, -500}), 0x20, 4);

    SkyProjector.Reset();
    GameSettings.SetDefaults();
}

} // namespace
