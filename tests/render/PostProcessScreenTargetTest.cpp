// The post-processing chain when the device cannot tell it render target 0 at
// its end (the target its last step draws the picture into): the chain draws
// nothing anywhere, the frame's target stays the back buffer the scene's
// bracket gave back, the console says so once, and the chain runs again as
// soon as the target can be told.
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "render/EPostProcess.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/PlayerTestAccess.h"

#include <string>
#include <vector>

namespace {

using namespace scenetest;
namespace gfx = plat::gfx;

constexpr const char* kNoTargetLine = "PostProcess: no render target for the picture";

int ConsoleCount(const std::string& text) {
    int n = 0;
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i) == text) ++n;
    return n;
}

class PostProcessScreenTarget : public ::testing::Test {
protected:
    PostProcessScreenTarget() : scene(device.device.get()) {
        scene.tree.Write("fx/dof.fx", SourceDataFile("fx/dof.fx"));
        GameSettings.screenwidth = 800;
        GameSettings.screenheight = 600;
        MainGame.SetWorldFrame(EPostProcess::kQuietFrames + 1);
        PlayerTestAccess::TimeSinceExplosion() = 5.0f;
        PlayerTestAccess::TimeSinceHit() = 1.0f;
        scene.Start();
        PostProcess.Create();
    }

    // One frame's post-processing in the engine's order: the scene's bracket
    // (nothing drawn in it), then the chain.
    void Frame() {
        PostProcess.Update();
        PostProcess.BeginScene();
        PostProcess.EndScene();
        PostProcess.Render();
    }
    gfx::Device& Dev() { return *device; }
    gfx::CallLog& Log() { return device->Calls(); }
    gfx::Surface::Role TargetRole() { return Dev().CurrentState().renderTarget.Get()->GetRole(); }

    RecordingDevice device{800, 600};
    Scene scene;
};

TEST_F(PostProcessScreenTarget, WithoutItNothingIsDrawnAndTheFrameKeepsItsTarget) {
    ASSERT_TRUE(PostProcess.m_bCreated);
    Frame();
    ASSERT_GT(Log().Count(gfx::CallKind::Draw), 0u);

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // The scene's bracket is told the target; the chain's end is not.
        Dev().Script()->renderTargetQueries = {gfx::Result::Ok, gfx::Result::NotAvailable};
        Log().Clear();
        Frame();
        EXPECT_TRUE(Dev().Script()->renderTargetQueries.empty());
        EXPECT_EQ(Log().Count(gfx::CallKind::Draw), 0u);
        EXPECT_EQ(Log().Count(gfx::CallKind::StretchRect), 0u);
        // Only the bracket's own: into the scene texture and back.
        const std::vector<std::string> targets = Log().Texts({gfx::CallKind::RenderTarget});
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_EQ(targets.back(), "SetRenderTarget 0 backbuffer");
        EXPECT_EQ(TargetRole(), gfx::Surface::Role::BackBuffer);
    }
    EXPECT_EQ(ConsoleCount(kNoTargetLine), 1);

    // Told again: the picture reaches the back buffer through the chain.
    Log().Clear();
    Frame();
    EXPECT_GT(Log().Count(gfx::CallKind::Draw), 0u);
    EXPECT_EQ(Log().Texts({gfx::CallKind::RenderTarget}).back(), "SetRenderTarget 0 backbuffer");
    EXPECT_EQ(TargetRole(), gfx::Surface::Role::BackBuffer);
    EXPECT_EQ(ConsoleCount(kNoTargetLine), 1);
}

} // namespace
