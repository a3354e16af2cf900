// A projector whose shadow map cannot be made (its depth surface is asked in
// a format the device refuses): it says so on the console once, however many
// frames try again, and meanwhile lights what it lights without shadows; once
// the targets can be made its map is drawn and read again. On the recording
// device, and drawn for real on OpenGL (llvmpipe offscreen in CI): the
// projected cross reaches the floor, also where the box would shadow it.
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/ProjectorTestSupport.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace scenetest;
using projectortest::PlaceProjector;
namespace gfx = plat::gfx;

constexpr const char* kTargetsFailed = "Nie uda\xB3o si\xEA stworzy\xE6 tekstury projektora projector0";

int ConsoleCount(const std::string& text) {
    int n = 0;
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i) == text) ++n;
    return n;
}

// A projector in light slot 0 whose slot is emptied when the test ends,
// however it ends (the payload lives on the test's stack).
struct Projector {
    EProjector payload;
    ObjectSlot* slot = nullptr;
    ~Projector() {
        if (slot) projectortest::RemoveProjector(*slot);
        g_nLightSlotsEnd = kLightSlotsFirst;
        GameSettings.SetDefaults();
    }
    ObjectSlot& Place(const std::vector<HOBJECT>& lit, const projectortest::Placement& at = {}) {
        slot = &PlaceProjector(0, payload, "okno.tga", lit, at);
        return *slot;
    }
};

// Every texel of level 0 of the texture (32-bit texels).
std::vector<uint32_t> Texels(gfx::Texture* t) {
    std::vector<uint32_t> out;
    gfx::LockedRect locked;
    if (!gfx::Succeeded(t->LockRect(0, locked, nullptr, 0))) return out;
    for (uint32_t y = 0; y < t->LevelHeight(0); ++y)
        for (uint32_t x = 0; x < t->LevelWidth(0); ++x)
            out.push_back(static_cast<const uint32_t*>(locked.bits)[y * uint32_t(locked.pitch) / 4 + x]);
    t->UnlockRect(0);
    return out;
}

TEST(ProjectorWithoutMap, SaysSoOnceAndLightsWithoutShadowsUntilTheMapCanBeMade) {
    RecordingDevice device;
    Scene scene(device.device.get());
    for (const char* t : {"floor.tga", "floor_n.tga", "okno.tga"}) scene.tree.WriteTga(std::string("textures/") + t);
    scene.tree.Write("scripts/textures.txt", "texture floor.tga\r\nnormal floor_n.tga\r\n");
    scene.tree.Write("fx/projector.fx", SourceDataFile("fx/projector.fx"));
    scene.tree.Write("models/floor.x", QuadX(1000, "floor.tga"));
    scene.Start();
    Scene::Look({0, 900, -1200}, {0, 0, 0});
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    Projector projector;
    EProjector& payload = projector.payload;
    ObjectSlot& p = projector.Place({floor});
    efekt& fx = *EffectMgr.FindEffect("projector");
    const int32_t usable = int32_t(device->GetPresentParams().autoDepthStencilFormat);
    GameSettings.m_iDepthStencilFormat = int32_t(gfx::Format::A8R8G8B8);   // no depth surface can be made

    auto frame = [&] {
        scene.StartNotes();
        EngineTestAccess::FrameTime() = 0.02f;
        Renderer.Update();
        Renderer.PreRenderScene();
        scene.Frame();
    };
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        frame();
        // Every frame tries to make the targets again; the map is not drawn.
        EXPECT_FALSE(payload.HasRenderTargets());
        EXPECT_EQ(scene.NoteCount("ERenderer::RenderProjectorSceneShadow"), 0);
        EXPECT_EQ(p.m_bProjectorDrawn, 0);
        // The light still reaches the floor, reading a map with nothing in front.
        EXPECT_EQ(scene.DrawsIn("RenderProjectorScene"), 1u);
        EXPECT_EQ(GameSettings.m_nLightsRendered, 1);
        gfx::BaseTexture* read = nullptr;
        fx.effect->GetTexture(fx.g_txShadow, &read);
        ASSERT_NE(read, nullptr);
        for (uint32_t texel : Texels(static_cast<gfx::Texture*>(read))) EXPECT_EQ(texel & 0x00FF0000u, 0u);
    }
    // Said once, not once a frame.
    EXPECT_EQ(ConsoleCount(kTargetsFailed), 1);
    EXPECT_EQ(ConsoleCount("CreateRenderTextures 2 failed"), 1);
    EXPECT_EQ(ConsoleCount("Shadow depth not created"), 1);

    // The targets can be made: the map is drawn and read.
    GameSettings.m_iDepthStencilFormat = usable;
    frame();
    EXPECT_EQ(scene.DrawsIn("RenderProjectorSceneShadow"), 1u);
    EXPECT_EQ(p.m_bProjectorDrawn, 1);
    gfx::BaseTexture* read = nullptr;
    fx.effect->GetTexture(fx.g_txShadow, &read);
    EXPECT_EQ(read, payload.GetShadowTexture());
    EXPECT_EQ(ConsoleCount(kTargetsFailed), 1);

    // A later failure is said again.
    payload.SetShadowMapSize(128);
    GameSettings.m_iDepthStencilFormat = int32_t(gfx::Format::A8R8G8B8);
    frame();
    frame();
    EXPECT_EQ(ConsoleCount(kTargetsFailed), 2);
}

TEST(ProjectorWithoutMap, PictureThrowsTheCrossWithoutTheBoxsShadow) {
    constexpr uint32_t kWidth = 320, kHeight = 240;
    gfxtest::GlDevice gl(kWidth, kHeight);
    REQUIRE_GL(gl);
    Scene scene(gl.device.get());
    projectortest::WriteCrossProjectorRoom(scene.tree);
    scene.Start();
    GameSettings.m_iDepthStencilFormat = int32_t(gfx::Format::A8R8G8B8);   // no depth surface can be made

    Env.SetAmbientColor(0x202020, 0);
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT box = scene.Place(1, "models\\box.x", {-200, 0, -200});
    floor->m_fCameraDistance = box->m_fCameraDistance = 1500;
    // Straight down from 600 units with a quarter-turn cone: the cross's
    // cells are centred 300 units out on the diagonals, its bars 150 wide.
    Projector projector;
    projectortest::Placement at;
    at.power = 2.5f;
    projector.Place({floor, box}, at);
    Scene::Look({0, 1800, -1200}, {0, 0, 0}, float(kWidth) / kHeight);

    Renderer.Update();
    Renderer.PreRenderScene();
    scene.Frame();
    ASSERT_FALSE(projector.payload.HasRenderTargets());
    const std::vector<uint32_t> px = gl.Read();
    auto brightness = [&](Vec3 world) { return BrightnessAround(gl, px, world, kWidth, kHeight); };
    const double cell = brightness({310, 0, -310});
    const double boxCell = brightness({-310, 0, -310});   // behind the box from the projector
    const double bar = brightness({0, 0, -310});
    const double outside = brightness({0, 0, -750});    // beyond the cone
    std::printf("cell %.0f, box's cell %.0f, bar %.0f, outside %.0f\n", cell, boxCell, bar, outside);
    EXPECT_GT(cell, 200);
    EXPECT_GT(boxCell, 200);
    EXPECT_NEAR(bar, 0x20, 10);
    EXPECT_NEAR(outside, 0x20, 4);
    EXPECT_EQ(ConsoleCount(kTargetsFailed), 1);
}

} // namespace
