// The graph's debug drawing: on the recording device, nothing while the switch
// is off, then each link once and a tick per place in batches a buffer can
// hold; on OpenGL, the colours where the lines lie.
#include "base/ERotation.h"
#include "base/GameSettings.h"
#include "characters/CPathMgr.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "platform/gfx/Device.h"
#include "tests/app/AppTestSupport.h"
#include "tests/characters/DebugPictureSupport.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;
using debugpicture::ColumnsWith;

TEST(PathDebugDraw, LinksAndTicksAreDrawnInBatchesWhileTheSwitchIsOn) {
    test::AppTree tree;
    // 1000 places in a ring, each linked in all eight octants: four links
    // (octants 0..3) and a tick apiece, 5000 lines, more than one buffer.
    strPath* ring = PathMgr.NewPath();
    std::vector<strPlace*> places;
    for (int i = 0; i < 1000; ++i) {
        strPlace* p = PathMgr.NewPlace();
        p->realpos = {float(i) * 96, 0, 0};
        p->next = ring->places;
        ring->places = p;
        places.push_back(p);
    }
    for (size_t i = 0; i < places.size(); ++i)
        for (strPlace*& n : places[i]->neighbours) n = places[(i + 1) % places.size()];
    // A path of one place alone: its tick.
    strPath* lone = PathMgr.NewPath();
    lone->places = PathMgr.NewPlace();

    rendertest::RecordingDevice device(64, 64);
    device->Calls().Clear();
    PathMgr.RenderDebug();
    EXPECT_EQ(device->Calls().Count(gfx::CallKind::Draw), 0u);

    GameSettings.m_bPathDebug = true;
    PathMgr.RenderDebug();
    EXPECT_EQ(device->Calls().Texts({gfx::CallKind::Draw}),
              (std::vector<std::string>{"DrawPrimitive LINELIST 0 1", "DrawPrimitive LINELIST 0 3200",
                                        "DrawPrimitive LINELIST 0 1800"}));
    // Unlit, and the lighting left as it was.
    const std::vector<std::string> lighting = device->Calls().Texts({gfx::CallKind::RenderState});
    ASSERT_FALSE(lighting.empty());
    EXPECT_EQ(lighting.front(), "RenderState LIGHTING 0");
}

}  // namespace

namespace {

// Two places 12 apart, 40 ahead of the camera and 8 below its eye: the link
// between them is a green line across the middle row, each place a blue tick
// rising from it; nothing else is drawn.
TEST(PathDebugPicture, ALinkIsAGreenLineAndEachPlaceABlueTick) {
    test::AppTree tree;
    gfxtest::GlDevice gl(160, 120);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    const Vec3 eye{0, 0, 0};
    const ERotation ahead(Vec3{0, 0, 1});
    Camera.SetPosition(&eye);
    Camera.SetOrientation(&ahead);
    Camera.SetupCamera();
    strPath* path = PathMgr.NewPath();
    strPlace* places[2];
    for (int i = 0; i < 2; ++i) {
        places[i] = PathMgr.NewPlace();
        places[i]->realpos = {i ? 6.0f : -6.0f, -8, 40};
        places[i]->next = path->places;
        path->places = places[i];
    }
    places[0]->neighbours[2] = places[1];
    places[1]->neighbours[6] = places[0];
    GameSettings.m_bPathDebug = true;

    gfx::Device& d = *gl.device;
    d.Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
    d.BeginScene();
    PathMgr.RenderDebug();
    d.EndScene();
    const std::vector<uint32_t> px = gl.Read();
    g_pD3DInterface = nullptr;

    const auto green = [](uint32_t c) { return c == 0x80ff80; };
    const auto blue = [](uint32_t c) { return c == 0x8080ff; };
    const auto lit = [](uint32_t c) { return c != 0; };
    // The link along the middle rows between the ticks, the ticks above it
    // at the ends, and below the middle nothing.
    EXPECT_GE(ColumnsWith(gl, px, 70, 55, 90, 65, green), 18);
    EXPECT_EQ(ColumnsWith(gl, px, 70, 10, 90, 55, blue), 0);
    EXPECT_GE(ColumnsWith(gl, px, 40, 10, 70, 58, blue), 1);
    EXPECT_GE(ColumnsWith(gl, px, 90, 10, 120, 58, blue), 1);
    EXPECT_EQ(ColumnsWith(gl, px, 0, 66, 160, 120, lit), 0);
}

}  // namespace
