// The graph's debug drawing on the recording device: nothing while the switch
// is off; each link once and a tick per place, in batches a buffer can hold.
#include "base/GameSettings.h"
#include "characters/CPathMgr.h"
#include "engine/D3DMain.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Recording.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;

TEST(PathDebugDraw, LinksAndTicksAreDrawnInBatchesWhileTheSwitchIsOn) {
    test::AppTree tree;
    auto script = std::make_shared<gfx::RecordingScript>();
    std::unique_ptr<gfx::Graphics> graphics = gfx::Graphics::CreateRecording(script);
    ASSERT_TRUE(graphics);
    gfx::PresentParams params;
    params.backBufferWidth = params.backBufferHeight = 64;
    std::unique_ptr<gfx::Device> device;
    ASSERT_EQ(graphics->CreateDevice(nullptr, gfx::VertexProcessing::Hardware, params, device), gfx::Result::Ok);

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

    g_pD3DInterface = device.get();
    device->Calls().Clear();
    PathMgr.RenderDebug();
    EXPECT_EQ(device->Calls().Count(gfx::CallKind::Draw), 0u);

    GameSettings.m_bPathDebug = true;
    PathMgr.RenderDebug();
    g_pD3DInterface = nullptr;
    EXPECT_EQ(device->Calls().Texts({gfx::CallKind::Draw}),
              (std::vector<std::string>{"DrawPrimitive LINELIST 0 1", "DrawPrimitive LINELIST 0 3200",
                                        "DrawPrimitive LINELIST 0 1800"}));
    // Unlit, and the lighting left as it was.
    const std::vector<std::string> lighting = device->Calls().Texts({gfx::CallKind::RenderState});
    ASSERT_FALSE(lighting.empty());
    EXPECT_EQ(lighting.front(), "RenderState LIGHTING 0");
}

}  // namespace
