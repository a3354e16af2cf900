// The projector's payload on the recording device: its matrices from the
// slot (a straight-down projector included), its shadow-map targets made on
// demand, let go after 5 s without use, on device loss and on a new size, and
// what happens when they cannot be made.
#include "engine/EProjector.h"
#include "platform/CheckedNumbers.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test::EngineTree;
namespace gfx = plat::gfx;

EProjector& PayloadOf(HOBJECT h) { return *static_cast<EProjector*>(h->pObject); }

class Projector : public ::testing::Test {
protected:
    Projector() {
        // The depth format the device was made with, as the device's start-up stores it.
        GameSettings.m_iDepthStencilFormat = int32_t(device->GetPresentParams().autoDepthStencilFormat);
        tree.Write("okno.tga", rendertest::TgaFile(8, 8, 0xFFFFFFFF));
    }

    // A projector from the world's object table, placed and turned to look
    // along the direction.
    static HOBJECT Add(const char* texture = "okno.tga", Vec3 position = {0, 370, 0}, Vec3 direction = {0, 0, 1}) {
        HOBJECT h = EngineTree::Add(OT_PROJECTOR, texture);
        EXPECT_NE(h, nullptr);
        ERotation rotation;
        rotation.SetDirection(direction);
        Engine.SetObjectPositionAndRotation(h, &position, &rotation, false);
        return h;
    }
    // The calls of the given kinds recorded since the record was last cleared.
    std::vector<std::string> Recorded(std::initializer_list<gfx::CallKind> kinds) const {
        return device->Calls().Texts(kinds);
    }

    EngineTree tree;
    rendertest::RecordingDevice device;
};

TEST_F(Projector, CreationTakesTheSlotsConeRangeAndTexture) {
    HOBJECT h = Add();
    EProjector& p = PayloadOf(h);
    EXPECT_STREQ(p.m_szTexture, "okno.tga");
    EXPECT_TRUE(p.m_bCreated);
    EXPECT_FLOAT_EQ(p.m_fConeDegrees, 90.0f);   // the default cone, a quarter turn
    EXPECT_NEAR(h->m_fHalfConeCos, std::cos(kPi / 4), 1e-6f);
    EXPECT_EQ(p.m_mProjection, MatrixPerspectiveFovLH(h->m_fCone, 1.0f, 1.0f, h->m_fRange));

    // A new range and cone reach the projection and the slot's cosine.
    Engine.SetLightRange(h, 500.0f);
    Engine.SetLightCone(h, 1.0f);
    EXPECT_EQ(p.m_mProjection, MatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 500.0f));
    EXPECT_NEAR(h->m_fHalfConeCos, std::cos(0.5f), 1e-6f);

    // Nothing is made before the map is first drawn.
    EXPECT_FALSE(p.HasRenderTargets());
    EXPECT_EQ(test::CallCount("EProjector::CreateRenderTextures"), 0);
}

TEST_F(Projector, ViewLooksAlongTheForwardAxisWhicheverWayItPoints) {
    struct Case {
        const char* name;
        Vec3 direction;
    };
    const Case cases[] = {
        {"straight down (a ceiling spot)", {0, -1, 0}},
        {"straight up", {0, 1, 0}},
        {"down at a slant", {0.3f, -1, 0.2f}},
        {"level", {1, 0, 1}},
    };
    const Vec3 position{40, 370, -25};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HOBJECT h = Add("okno.tga", position, c.direction);
        const Mat4& view = PayloadOf(h).m_mView;
        ASSERT_TRUE(plat::Finite(view));
        // The projector sits at the origin of its view and looks along +z.
        const Vec3 origin = TransformCoord(position, view);
        EXPECT_NEAR(Length(origin), 0.0f, 1e-3f);
        const Vec3 ahead = TransformNormal(Normalize(c.direction), view);
        EXPECT_NEAR(ahead.z, 1.0f, 1e-5f);
        // A projector that is not vertical keeps the world's up upwards.
        if (std::fabs(Normalize(c.direction).y) < 0.9f) EXPECT_GT(TransformNormal(Vec3{0, 1, 0}, view).y, 0.0f);
        Engine.DeleteObject(h);
    }
}

TEST_F(Projector, FirstTargetMadeOnDemandAndClearedToNothingInFront) {
    HOBJECT h = Add();
    EProjector& p = PayloadOf(h);
    Engine.SetProjectorShadowMapSize(h, 512);
    h->m_bProjectorDrawn = 1;
    device->Calls().Clear();

    ASSERT_TRUE(p.SetRenderTarget());
    ASSERT_TRUE(p.HasRenderTargets());
    gfx::SurfaceDesc desc;
    ASSERT_TRUE(gfx::Succeeded(p.GetShadowTexture()->GetLevelDesc(0, desc)));
    EXPECT_EQ(desc.format, gfx::Format::R32F);
    EXPECT_EQ(desc.width, 512u);
    EXPECT_EQ(desc.height, 512u);
    EXPECT_EQ(desc.pool, gfx::Pool::Default);
    EXPECT_EQ(h->m_bProjectorDrawn, 0);   // new targets hold no map yet
    EXPECT_NE(p.GetProjectedTexture(), nullptr);
    const std::string map = "texture#" + std::to_string(p.GetShadowTexture()->Id()) + ".0.0";
    EXPECT_EQ(Recorded({gfx::CallKind::RenderTarget}), std::vector<std::string>{"SetRenderTarget 0 " + map});
    // Red 0 (the rest of the colour is lost on a one-channel target), depth 1.
    EXPECT_EQ(Recorded({gfx::CallKind::Clear}), std::vector<std::string>{"Clear 3 000000FF 1 0"});

    // The frame's target, depth surface and viewport come back.
    gfx::Viewport viewport;
    device->GetViewport(viewport);
    EXPECT_EQ(viewport.width, 512u);
    p.RestoreRenderTarget();
    gfx::Ref<gfx::Surface> target, depth;
    device->GetRenderTarget(0, target);
    device->GetDepthStencilSurface(depth);
    EXPECT_EQ(target->GetRole(), gfx::Surface::Role::BackBuffer);
    ASSERT_TRUE(depth);
    EXPECT_NE(depth->GetDesc().width, 512u);
    device->GetViewport(viewport);
    EXPECT_EQ(viewport.width, 640u);
    EXPECT_EQ(viewport.height, 480u);
}

TEST_F(Projector, IdleFiveSecondsLetsTheTargetsGoAndTheNextDrawMakesThemAgain) {
    HOBJECT h = Add();
    EProjector& p = PayloadOf(h);
    ASSERT_TRUE(p.SetRenderTarget());
    p.RestoreRenderTarget();
    h->m_bProjectorDrawn = 1;

    EngineTestAccess::FrameTime() = 1.0f;
    for (int second = 1; second < 5; ++second) p.UpdateIdle();
    EXPECT_TRUE(p.HasRenderTargets());
    ASSERT_TRUE(p.SetRenderTarget());   // in use again: the count starts over
    p.RestoreRenderTarget();
    h->m_bProjectorDrawn = 1;
    for (int second = 1; second < 5; ++second) p.UpdateIdle();
    EXPECT_TRUE(p.HasRenderTargets());
    p.UpdateIdle();
    EXPECT_FALSE(p.HasRenderTargets());
    EXPECT_EQ(h->m_bProjectorDrawn, 0);   // the map went with them: it is drawn again

    ASSERT_TRUE(p.SetRenderTarget());
    EXPECT_TRUE(p.HasRenderTargets());
    p.RestoreRenderTarget();
}

TEST_F(Projector, DeviceLossAndANewSizeLetTheTargetsGo) {
    HOBJECT h = Add();
    EProjector& p = PayloadOf(h);
    ASSERT_TRUE(p.SetRenderTarget());
    p.RestoreRenderTarget();
    h->m_bProjectorDrawn = 1;
    Engine.LoseFocus();
    EXPECT_FALSE(p.HasRenderTargets());
    EXPECT_EQ(h->m_bProjectorDrawn, 0);

    // The next draw makes them again; a new size goes at once and the draw
    // after it makes them at that size. A size outside 16..2048 is refused.
    ASSERT_TRUE(p.SetRenderTarget());
    p.RestoreRenderTarget();
    EXPECT_EQ(p.GetShadowTexture()->LevelWidth(0), 256u);
    Engine.SetProjectorShadowMapSize(h, 4096);
    EXPECT_TRUE(p.HasRenderTargets());
    Engine.SetProjectorShadowMapSize(h, 128);
    EXPECT_FALSE(p.HasRenderTargets());
    ASSERT_TRUE(p.SetRenderTarget());
    p.RestoreRenderTarget();
    EXPECT_EQ(p.GetShadowTexture()->LevelWidth(0), 128u);
}

TEST_F(Projector, MissingTextureStillGetsItsTargetsAndAnEmptyNameChangesNothing) {
    HOBJECT h = Add("brak.tga");
    EProjector& p = PayloadOf(h);
    ASSERT_TRUE(p.SetRenderTarget());
    p.RestoreRenderTarget();
    EXPECT_TRUE(rendertest::ConsoleHas("Projector - no texture!"));
    EXPECT_TRUE(p.HasRenderTargets());
    EXPECT_EQ(p.GetProjectedTexture(), nullptr);

    test::Calls().clear();
    Engine.SetProjectorTexture(h, "");
    EXPECT_STREQ(p.m_szTexture, "brak.tga");
    EXPECT_EQ(test::CallCount("EProjector::CreateRenderTextures"), 0);

    // The world's "texture_for_projector" takes the texture and makes the targets anew.
    Engine.SetProjectorTexture(h, "okno.tga");
    EXPECT_STREQ(p.m_szTexture, "okno.tga");
    EXPECT_EQ(test::CallCount("EProjector::CreateRenderTextures"), 1);
    EXPECT_NE(p.GetProjectedTexture(), nullptr);
}

TEST_F(Projector, TargetsThatCannotBeMadeLeaveTheFrameAlone) {
    struct Case {
        const char* name;
        int size;                  // the map's side
        gfx::Format depthFormat;   // the format the depth surface is asked in
        const char* lines[2];      // what the console says of it
    };
    const Case cases[] = {
        {"a map larger than the device takes", 16384, gfx::Format::D24S8,
         {"CreateRenderTextures 1 failed", "Shadow texture not created"}},
        {"a depth format the device cannot make", 256, gfx::Format::A8R8G8B8,
         {"CreateRenderTextures 2 failed", "Shadow depth not created"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSettings.m_iDepthStencilFormat = int32_t(c.depthFormat);
        HOBJECT h = Add();
        SET(h->m_szName, "okno1");
        EProjector& p = PayloadOf(h);
        p.m_nShadowMapSize = c.size;
        device->Calls().Clear();
        EXPECT_FALSE(p.SetRenderTarget());
        EXPECT_FALSE(p.HasRenderTargets());
        for (const char* line : c.lines) EXPECT_TRUE(rendertest::ConsoleHas(line)) << line;
        EXPECT_EQ(EngineTree::Line(0), "Nie uda\xB3o si\xEA stworzy\xE6 tekstury projektora okno1");
        EXPECT_TRUE(Recorded({gfx::CallKind::RenderTarget, gfx::CallKind::DepthStencil, gfx::CallKind::Clear,
                              gfx::CallKind::Viewport})
                        .empty());
        Engine.DeleteObject(h);
    }
}

} // namespace
