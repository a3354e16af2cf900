// Effects drawn for real on OpenGL (llvmpipe offscreen in CI) over a dark
// floor the renderer draws: a spray of sparks, a puff of smoke, a laser beam
// and one tracer streak, each checked by the mean brightness of its region of
// the picture against the bare floor.
#include "engine/EEngine.h"
#include "render/CFX.h"
#include "render/ELaserMgr.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace scenetest;

constexpr uint32_t kWidth = 320, kHeight = 240;

struct Region {
    int x0, y0, x1, y1;   // half-open
};

double MeanBrightness(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Region reg) {
    double sum = 0;
    int n = 0;
    for (int y = reg.y0; y < reg.y1; ++y)
        for (int x = reg.x0; x < reg.x1; ++x, ++n) {
            uint32_t c = gl.At(px, uint32_t(x), uint32_t(y));
            sum += double(((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3.0;
        }
    return n ? sum / n : 0;
}

// The pixel a world point lands on, and a square of pixels around it.
Region AroundPoint(const Vec3& world, int half) {
    const Vec3 ndc = TransformCoord(world, Camera.m_mView * Camera.m_mProjection);
    const int x = int((ndc.x + 1) * 0.5f * kWidth), y = int((1 - ndc.y) * 0.5f * kHeight);
    return {x - half, y - half, x + half + 1, y + half + 1};
}

strFX& LiveEffect(int slot, int type) {
    strFX& fx = FX.m_FX[slot];
    fx.Clear();
    fx.active = true;
    fx.slot = slot;
    fx.type = type;
    fx.range = 10000;
    fx.frames = 5;
    return fx;
}

// A spark or tracer at p that came from `from` and flies on towards p + D.
void StreakEffect(int slot, int type, Vec3 p, Vec3 from) {
    strFX& fx = LiveEffect(slot, type);
    fx.position = fx.drawPosition = p;
    fx.history[0] = p;
    fx.history[1] = fx.history[2] = from;
    ERotation axes(Normalize(p - from));
    fx.forward = axes.forward;
    fx.up = axes.up;
    fx.right = axes.right;
    fx.brightTracer = true;
    fx.cameraDistance = Length(p - Camera.m_vPosition);
}

// The renderer's floor under the given ambient light, the camera looking down
// at it from 35 units away, and one frame of the scene with the effects drawn
// after it as the engine orders them.
class FXPicture : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL(gl);
        scene = std::make_unique<Scene>(gl.device.get());
        scene->tree.WriteTga("textures/floor.tga", 4, 4, 0xFFFFFFFF);
        scene->tree.WriteTga("textures/smoke.tga", 8, 8, 0x90E0E0E0);
        scene->tree.WriteTga("textures/dark.tga", 8, 8, 0xFF404040);
        for (const char* laser : {"spr_laser_bialy.tga", "spr_pylek_lasera_bialy.tga"})
            scene->tree.WriteTga(std::string("textures/") + laser, 8, 8, 0xFFFFFFFF);
        scene->tree.Write("models/floor.x", QuadX(3000, "floor.tga"));
        scene->Start();
        scene->Place(0, "models\\floor.x", {0, 0, 0});
        Camera.SetupCamera();
        Camera.SetPosition(&kEye);
        const ERotation look(Normalize(Vec3{0, 0, 0} - kEye));
        Camera.SetOrientation(&look);
    }
    void TearDown() override {
        LaserMgr.Release();
        FX.ReleaseStreakBuffer();
        scene.reset();
    }

    // A sprite lying on the floor (flat), facing the camera's way up.
    strFX& FloorSprite(int slot, const char* texture, Vec3 at, float size, uint32_t color, uint32_t blend) {
        strFX& fx = LiveEffect(slot, FX_SPRITE);
        fx.texture = Renderer.GetTextureID(texture);
        EXPECT_GT(fx.texture, 0) << texture;
        fx.visible = true;
        fx.flat = true;
        fx.size = {size, size, size};
        fx.drawPosition = at;
        fx.cameraDistance = Length(at - kEye);
        fx.packedColor = color;
        fx.blendFlags = blend;
        return fx;
    }

    std::vector<uint32_t> DrawFrame() {
        FX.UpdateSprites();
        EngineTestAccess::FrameTime() = 0.02f;
        Renderer.Update();
        Device& d = *gl.device;
        d.Clear(kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000, 1.0f, 0);
        d.BeginScene();
        Renderer.RenderScene(false);
        Engine.ClearPassStates();
        FX.Render();
        LaserMgr.Render();
        d.EndScene();
        if (const char* shot = std::getenv("ZORV_FX_SHOT")) {
            Ref<Surface> back;
            d.GetBackBuffer(0, back);
            SaveSurfaceToBmp(d, back.Get(), shot);
        }
        return gl.Read();
    }
    double Mean(const std::vector<uint32_t>& px, const Vec3& at, int half) const {
        return MeanBrightness(gl, px, AroundPoint(at, half));
    }

    static constexpr Vec3 kEye{0, 25, -25};
    gfxtest::GlDevice gl{kWidth, kHeight};
    std::unique_ptr<Scene> scene;
};

TEST_F(FXPicture, SparksSmokeBeamAndTracerOverADarkFloor) {
    Env.SetAmbientColor(0x202020, 0);
    // Where things are on the floor: sparks near left, a tracer near right,
    // smoke far left, the beam far right, and bare floor between them.
    const Vec3 sparks{-8, 1, -5}, tracer{8, 1, -5}, smoke{-8, 1, 7}, beam{8, 1, 7}, bare{0, 0, 1};

    // Ten sparks flying away from the camera side by side.
    for (int i = 0; i < 10; ++i) {
        const Vec3 p = sparks + Vec3{float(i - 5) * 0.6f, 0, 2};
        StreakEffect(1 + i, FX_SPARK, p, p - Vec3{0, 0, 5});
    }
    // One bright tracer crossing to the right, its head on the tracer point.
    StreakEffect(20, FX_TRACER, tracer, tracer - Vec3{6, 0, 0});
    // A puff of grey smoke: overlapping half-transparent camera-facing sprites.
    for (int i = 0; i < 6; ++i) {
        strFX& fx = FloorSprite(30 + i, "smoke.tga", smoke + Vec3{float(i % 3 - 1), float(i / 3), float(i % 2)}, 5,
                                0xCCCCCCCC, 0);   // alpha follows red, as effects start
        fx.flat = false;
    }
    // The beam from one side of its region to the other.
    LaserMgr.Init();
    ASSERT_LT(LaserMgr.AddLaser(beam - Vec3{5, 0, 0}, beam + Vec3{5, 0, 0}, 0xFFFFFF), ELaserMgr::kMaxLasers);
    LaserMgr.Update();
    FX.CreateStreakBuffer();
    FX.BuildStreaks();

    const std::vector<uint32_t> px = DrawFrame();
    const double floor = Mean(px, bare, 6);
    const double sparkMean = Mean(px, sparks + Vec3{0, 0, 1}, 6);
    const double smokeMean = Mean(px, smoke, 6);
    const double beamMean = Mean(px, beam, 3);
    const double tracerMean = Mean(px, tracer, 2);
    std::printf("floor %.0f, sparks %.0f, smoke %.0f, beam %.0f, tracer %.0f\n", floor, sparkMean, smokeMean,
                beamMean, tracerMean);

    // The floor is dark but drawn (not the black clear colour).
    EXPECT_GT(floor, 8);
    EXPECT_LT(floor, 60);
    EXPECT_GT(sparkMean, floor + 30) << "sparks";
    EXPECT_GT(smokeMean, floor + 30) << "smoke";
    EXPECT_GT(tracerMean, floor + 30) << "tracer";
    EXPECT_GT(beamMean, floor + 15) << "laser beam";
}

// The multiply pass adds the colour to the texture and multiplies the scene
// by the sum: a white sprite leaves the floor as it is, a black one darkens
// it by its texture (a quarter grey here).
TEST_F(FXPicture, MultiplySpritesWhiteLeavesTheSceneBlackDarkensIt) {
    Env.SetAmbientColor(0x808080, 0);
    const Vec3 white{-6, 1, 0}, black{6, 1, 0}, bare{0, 0, -6};
    FloorSprite(1, "dark.tga", white, 6, 0xFFFFFFFF, FXBLEND_MULTIPLY);
    FloorSprite(2, "dark.tga", black, 6, 0x00000000, FXBLEND_MULTIPLY);

    const std::vector<uint32_t> px = DrawFrame();
    const double floor = Mean(px, bare, 6);
    const double whiteMean = Mean(px, white, 6);
    const double blackMean = Mean(px, black, 6);
    std::printf("floor %.0f, white multiply %.0f, black multiply %.0f\n", floor, whiteMean, blackMean);

    EXPECT_GT(floor, 90);
    EXPECT_NEAR(whiteMean, floor, 6);
    EXPECT_NEAR(blackMean, floor * 0x40 / 255, 8);
}

// A spark far off is still drawn: its streak, a fraction of a unit wide, is
// widened with the distance so that it covers pixels. Seen level over the
// floor, a spark 800 units away flying 40 units across the view, a little
// above the middle row, lights a line of pixels where it passed.
TEST_F(FXPicture, AFarSparkStillDrawsItsStreak) {
    Env.SetAmbientColor(0x202020, 0);
    const Vec3 eye{0, 25, -25};
    Camera.SetPosition(&eye);
    const ERotation level(Vec3{0, 0, 1});
    Camera.SetOrientation(&level);
    const Vec3 head{20, 40, 775}, from{-20, 40, 775};
    StreakEffect(1, FX_SPARK, head, from);
    FX.CreateStreakBuffer();
    FX.BuildStreaks();

    const std::vector<uint32_t> px = DrawFrame();
    const Region line = [&] {
        const Region a = AroundPoint(from, 2), b = AroundPoint(head, 2);
        return Region{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    }();
    int lit = 0;
    for (int y = line.y0; y < line.y1; ++y)
        for (int x = line.x0; x < line.x1; ++x) {
            const uint32_t c = gl.At(px, uint32_t(x), uint32_t(y));
            lit += (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3 > 60 ? 1 : 0;
        }
    std::printf("streak box %d..%d x %d..%d, lit pixels %d\n", line.x0, line.x1, line.y0, line.y1, lit);
    // The streak is some 13 pixels long at this distance; most of it shows
    // (unwidened, its blades fall between the pixel centres: one lights).
    EXPECT_GE(lit, 5);
}

} // namespace
