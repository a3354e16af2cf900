// The sun's shadow-map projector on the recording device: where it is placed
// and when it moves, the size of its map, its targets made on demand, given
// back when idle and made again, the switching of the device's targets, and
// what happens when the map cannot be made.
#include "base/Console.h"
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "level/CutScene.h"
#include "platform/CheckedNumbers.h"
#include "render/ESkyProjector.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/EngineTestAccess.h"

#include <cmath>

namespace {

using namespace rendertest;
namespace gfx = plat::gfx;

class SkyProjectorTest : public ::testing::Test {
protected:
    SkyProjectorTest() {
        GameSettings.m_iDepthStencilFormat = int32_t(gfx::Format::D24S8);
        const Vec3 sun{-1.0f, -0.5f, 0.5f};
        Env.SetSkyLightDirection(&sun);
        Camera.m_vPosition = {100, 50, 200};
    }
    ~SkyProjectorTest() override { SkyProjector.Reset(); }

    // Created and placed, with targets and a valid map.
    void Ready() {
        SkyProjector.Create();
        SkyProjector.Update();
        ASSERT_TRUE(SkyProjector.SetRenderTarget());
        SkyProjector.RestoreRenderTarget();
        SkyProjector.m_bMapValid = true;
    }
    static uint32_t MapSide() {
        gfx::Texture* map = SkyProjector.GetShadowTexture();
        return map ? map->LevelWidth(0) : 0;
    }
    static int ConsoleCount(const std::string& text) {
        int n = 0;
        for (int i = 0; i < Console.kLines; ++i)
            if (Console.GetLine(i).find(text) != std::string::npos) ++n;
        return n;
    }

    RenderTree tree;   // every global back to its start around the test
    RecordingDevice device;
};

TEST_F(SkyProjectorTest, FirstUpdatePlacesTheProjectorUpTheSunFromTheCamera) {
    SkyProjector.Update();   // not created: nothing happens
    EXPECT_EQ(SkyProjector.m_vEye.x, ESkyProjector::kUnplaced);

    SkyProjector.Create();
    EXPECT_FALSE(SkyProjector.GetShadowTexture());   // no target before the first use
    SkyProjector.Update();
    const Vec3 d = Normalize(Vec3{-1.0f, -0.5f, 0.5f});
    const Vec3 expected = Camera.m_vPosition - d * 4000.0f;
    EXPECT_EQ(SkyProjector.m_vEye, (Vec3{std::trunc(expected.x), std::trunc(expected.y), std::trunc(expected.z)}));
    EXPECT_FALSE(SkyProjector.m_bMapValid);
    // The camera lies straight ahead of the eye, half the distance away (give
    // or take the eye's cut), in the middle of the map.
    const Vec4 camera = Transform(Camera.m_vPosition, SkyProjector.m_mView);
    EXPECT_NEAR(camera.x, 0.0f, 1e-2f);
    EXPECT_NEAR(camera.y, 0.0f, 1e-2f);
    EXPECT_NEAR(camera.z, 4000.0f, 2.0f);
    const Vec3 projected = TransformCoord(Vec3{camera.x, camera.y, camera.z}, SkyProjector.m_mProjection);
    EXPECT_NEAR(projected.z, (4000.0f - 1.0f) / (8000.0f - 1.0f), 1e-3f);
    const Vec3 edge = TransformCoord(Vec3{6000.0f, 0, 4000.0f}, SkyProjector.m_mProjection);
    EXPECT_NEAR(edge.x, 1.0f, 1e-5f);   // the orthographic size is 12000
}

TEST_F(SkyProjectorTest, PlacedAnewOnlyAfterTheCameraTravelled) {
    struct Case {
        const char* name;
        float travel;
        bool cutscene, forced;
        bool moves;
    };
    const Case cases[] = {
        {"1000 units", 1000.0f, false, false, false},
        {"1024 units", 1024.0f, false, false, true},
        {"a cutscene places it every frame", 10.0f, true, false, true},
        {"so does a forced camera", 10.0f, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera.m_vPosition = {100, 50, 200};
        Ready();
        const Vec3 eye = SkyProjector.m_vEye;
        Camera.m_vPosition.x += c.travel;
        test::SetCutScenePlaying(c.cutscene);
        EngineTestAccess::CameraForced() = c.forced;
        SkyProjector.Update();
        EXPECT_EQ(SkyProjector.m_vEye != eye, c.moves);
        EXPECT_EQ(SkyProjector.m_bMapValid, !c.moves);
        test::SetCutScenePlaying(false);
        EngineTestAccess::CameraForced() = false;
    }
}

TEST_F(SkyProjectorTest, EyeIsCutTowardsZeroAndTheViewLooksAtTheCameraItself) {
    // A sun straight down: the eye is 4000 units above the camera.
    const Vec3 down{0, -1, 0};
    Env.SetSkyLightDirection(&down);
    Camera.m_vPosition = {150.5f, -4017.5f, 40.25f};
    SkyProjector.Create();
    SkyProjector.Update();
    EXPECT_EQ(SkyProjector.m_vEye, (Vec3{150, -17, 40}));
    // The sun overhead takes another up axis: a view that still sees the
    // camera, not a degenerate one.
    ASSERT_TRUE(plat::Finite(SkyProjector.m_mView));
    const Vec4 camera = Transform(Camera.m_vPosition, SkyProjector.m_mView);
    EXPECT_NEAR(camera.x, 0.0f, 1e-3f);   // the view aims at the untruncated camera
    EXPECT_NEAR(camera.y, 0.0f, 1e-3f);
    EXPECT_NEAR(camera.z, Length(Camera.m_vPosition - SkyProjector.m_vEye), 1e-2f);
    // Straight up as well.
    const Vec3 up{0, 1, 0};
    Env.SetSkyLightDirection(&up);
    EngineTestAccess::CameraForced() = true;
    SkyProjector.Update();
    EngineTestAccess::CameraForced() = false;
    EXPECT_TRUE(plat::Finite(SkyProjector.m_mView));
    EXPECT_NEAR(Transform(Camera.m_vPosition, SkyProjector.m_mView).z, 4000.0f, 2.0f);
}

TEST_F(SkyProjectorTest, ZeroSunDirectionKeepsTheLastPlacementAndMap) {
    Ready();
    const Vec3 eye = SkyProjector.m_vEye;
    const Mat4 view = SkyProjector.m_mView;
    const Vec3 none{0, 0, 0};
    Env.SetSkyLightDirection(&none);
    Camera.m_vPosition.x += 5000;
    EngineTestAccess::CameraForced() = true;
    SkyProjector.Update();
    EXPECT_EQ(SkyProjector.m_vEye, eye);
    EXPECT_EQ(SkyProjector.m_mView, view);
    EXPECT_TRUE(SkyProjector.m_bMapValid);
}

TEST_F(SkyProjectorTest, MapSizeWithAndWithoutLowTextures) {
    struct Case {
        unsigned size;
        bool low;
        uint32_t side;
    };
    const Case cases[] = {{4096, true, 2048}, {4096, false, 4096}, {1024, true, 1024}, {2048, true, 2048}};
    SkyProjector.Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.low ? " low" : ""));
        GameSettings.m_bLowTextures = c.low;
        SkyProjector.SetParams(c.size, 12000, 8000, 1.0f);   // made again at once while created
        EXPECT_EQ(MapSide(), c.side);
        int size = 0;
        SkyProjector.GetShadowMapSize(&size);
        EXPECT_EQ(size, int(c.size));   // the setting stays as given
    }
}

TEST_F(SkyProjectorTest, SettingsWithoutAWorldAreOnlyStored) {
    SkyProjector.SetParams(1024, 3000, 5000, 0.5f);
    int size = 0, ortho = 0, distance = 0;
    float bias = 0;
    SkyProjector.GetParams(&size, &ortho, &distance, &bias);
    EXPECT_EQ(size, 1024);
    EXPECT_EQ(ortho, 3000);
    EXPECT_EQ(distance, 5000);
    EXPECT_FLOAT_EQ(bias, 0.5f);
    EXPECT_FALSE(SkyProjector.GetShadowTexture());
    EXPECT_EQ(device->Calls().Count(gfx::CallKind::RenderTarget), 0u);
    // The first use makes them, at the stored size.
    SkyProjector.Create();
    ASSERT_TRUE(SkyProjector.SetRenderTarget());
    EXPECT_EQ(MapSide(), 1024u);
    SkyProjector.RestoreRenderTarget();
}

TEST_F(SkyProjectorTest, IdleTargetsAreGivenBackAndMadeAgainInvalidatingTheMap) {
    Ready();
    EngineTestAccess::FrameTime() = 1.0f;
    for (int second = 1; second <= 4; ++second) SkyProjector.Update();
    EXPECT_TRUE(SkyProjector.GetShadowTexture());
    SkyProjector.Update();   // five seconds since it was last the target
    EXPECT_FALSE(SkyProjector.GetShadowTexture());
    EXPECT_TRUE(SkyProjector.m_bMapValid);   // nothing says it moved, but its picture is gone
    ASSERT_TRUE(SkyProjector.SetRenderTarget());
    EXPECT_TRUE(SkyProjector.GetShadowTexture());
    EXPECT_FALSE(SkyProjector.m_bMapValid);   // to be drawn again
    SkyProjector.RestoreRenderTarget();

    // Device loss and world exit give them back too.
    SkyProjector.ReleaseRenderTextures();
    EXPECT_FALSE(SkyProjector.GetShadowTexture());
    ASSERT_TRUE(SkyProjector.SetRenderTarget());
    SkyProjector.RestoreRenderTarget();
    SkyProjector.Destroy();
    EXPECT_FALSE(SkyProjector.GetShadowTexture());
    EXPECT_FALSE(SkyProjector.SetRenderTarget());   // no world: no map
}

TEST_F(SkyProjectorTest, TheMapIsTheTargetBetweenSetAndRestore) {
    SkyProjector.Create();
    SkyProjector.Update();
    const gfx::Viewport small{10, 20, 100, 50, 0.0f, 1.0f};
    device->SetViewport(small);
    gfx::Ref<gfx::Surface> backBuffer, depth;
    device->GetRenderTarget(0, backBuffer);
    device->GetDepthStencilSurface(depth);
    device->Calls().Clear();

    ASSERT_TRUE(SkyProjector.SetRenderTarget());
    const gfx::Device::State& state = device->CurrentState();
    EXPECT_EQ(state.renderTarget.Get()->Container(), SkyProjector.GetShadowTexture());
    EXPECT_NE(state.depthStencil, depth);
    EXPECT_EQ(state.viewport.width, 2048u);   // the whole map
    EXPECT_EQ(state.viewport.height, 2048u);
    const std::vector<std::string> clears = device->Calls().Texts({gfx::CallKind::Clear});
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0], "Clear 3 000000FF 1 0");   // red 0 where nothing is in front, depth 1

    SkyProjector.RestoreRenderTarget();
    EXPECT_EQ(state.renderTarget, backBuffer);
    EXPECT_EQ(state.depthStencil, depth);
    EXPECT_EQ(state.viewport.x, small.x);
    EXPECT_EQ(state.viewport.y, small.y);
    EXPECT_EQ(state.viewport.width, small.width);
    EXPECT_EQ(state.viewport.height, small.height);
    EXPECT_EQ(SkyProjector.m_fIdleTime, 0.0f);
}

TEST_F(SkyProjectorTest, TargetsThatCannotBeMadeLeaveTheDeviceAlone) {
    struct Case {
        const char* name;
        unsigned size;
        gfx::Format depth;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"a map bigger than the device takes", 16384, gfx::Format::D24S8,
         {"CreateRenderTextures 1 failed", "Shadow texture not created", "Dalej nie ma, wychodze"}},
        {"no depth format", 1024, gfx::Format::Unknown,
         {"CreateRenderTextures 2 failed", "Shadow depth not created", "Dalej nie ma, wychodze"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkyProjector.Reset();
        SkyProjector.SetParams(c.size, 12000, 8000, 1.0f);
        GameSettings.m_iDepthStencilFormat = int32_t(c.depth);
        SkyProjector.Create();
        device->Calls().Clear();
        std::vector<int> before;
        for (const char* line : c.lines) before.push_back(ConsoleCount(line));
        EXPECT_FALSE(SkyProjector.SetRenderTarget());
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(ConsoleCount(c.lines[i]), before[i] + 1) << c.lines[i];
        EXPECT_FALSE(SkyProjector.GetShadowTexture());
        EXPECT_EQ(device->Calls().Count(gfx::CallKind::RenderTarget), 0u);
        EXPECT_EQ(device->Calls().Count(gfx::CallKind::Clear), 0u);
    }
}

} // namespace
