// The post-processing through a device loss and reset driven by the focus
// handling on the recording device: the targets it held do not stop the reset,
// they come back once afterwards, and a re-creation that fails is tried once
// more and leaves the scene on the back buffer meanwhile.
#include "app/D3DMain.h"
#include "engine/FocusMgr.h"
#include "game/CMainGame.h"
#include "render/EPostProcess.h"
#include "tests/app/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace plat::gfx;

size_t ConsoleCount(const std::string& line) {
    size_t n = 0;
    for (int i = 0; i < Console::kLines; ++i) n += Console.GetLine(i) == line;
    return n;
}

std::string SourceDataFile(const char* relative) {
    std::ifstream in(std::string(ZORV_SOURCE_DATA_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PostProcessReset : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Write("fx/dof.fx", SourceDataFile("fx/dof.fx"));
        test::ShellTree::InitRecordingDevice(script);
        ASSERT_TRUE(g_D3DMain.m_bInitialized);
        FocusMgr.Init();
        MainGame.SetWorldFrame(EPostProcess::kQuietFrames + 1);
        PostProcess.Create();
        ASSERT_TRUE(PostProcess.m_bCreated);
    }
    // The device is lost, then may be reset: the focus handling runs both steps.
    void LoseAndReset() {
        script->cooperativeLevels = {Result::DeviceLost, Result::DeviceNotReset};
        FocusMgr.TestCooperativeLevel();
        FocusMgr.TestCooperativeLevel();
    }
    // A frame's post-processing; true when the scene went through the targets.
    bool Frame() {
        const size_t draws = g_pD3DInterface->Calls().Count(CallKind::Draw);
        PostProcess.Update();
        PostProcess.BeginScene();
        PostProcess.EndScene();
        PostProcess.Render();
        return g_pD3DInterface->Calls().Count(CallKind::Draw) > draws;
    }
    size_t Resets() const { return g_pD3DInterface->Calls().Count(CallKind::Reset); }

    std::shared_ptr<RecordingScript> script = std::make_shared<RecordingScript>();
    test::ShellTree tree;
};

TEST_F(PostProcessReset, TargetsHeldByTheChainDoNotStopTheResetAndComeBackOnce) {
    ASSERT_TRUE(Frame());
    const size_t before = Resets();
    LoseAndReset();
    EXPECT_EQ(Resets(), before + 1);
    EXPECT_EQ(ConsoleCount("Reset failed!"), 0u);
    EXPECT_EQ(ConsoleCount("Focus gained"), 1u);
    EXPECT_TRUE(FocusMgr.m_bOnFocus);
    EXPECT_TRUE(PostProcess.TargetsComplete());
    EXPECT_TRUE(Frame());
}

TEST_F(PostProcessReset, AFailedRecreationIsTriedOnceMoreAndTheSceneStaysDirect) {
    ASSERT_TRUE(Frame());
    script->refusedRenderTargets = {Format::G16R16F};
    LoseAndReset();
    EXPECT_TRUE(FocusMgr.m_bOnFocus);
    EXPECT_EQ(ConsoleCount("PostProcess: Failed creating DepthTex"), 1u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(Frame());
        Ref<Surface> target;
        g_pD3DInterface->GetRenderTarget(0, target);
        EXPECT_EQ(target->GetRole(), Surface::Role::BackBuffer);
    }
    EXPECT_EQ(ConsoleCount("PostProcess: Failed creating DepthTex"), 2u);

    // The next reset finds the format again.
    script->refusedRenderTargets.clear();
    LoseAndReset();
    EXPECT_TRUE(PostProcess.TargetsComplete());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(ConsoleCount("PostProcess: Failed creating DepthTex"), 2u);
}

} // namespace
