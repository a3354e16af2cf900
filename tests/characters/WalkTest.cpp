// Walking a route of points: the pace of the planted foot, a phase's fixed
// speed, never running past the route's end, and the dust and sound of steps.
#include "tests/characters/MoveTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "engine/EEngine.h"
#include "render/ERenderer.h"

#include <gtest/gtest.h>

namespace {

using movetest::CallCount;
using movetest::MoveScene;

// The planted (lower) left foot slides back under the body by a known amount a
// frame, as in a walk cycle: the character advances by exactly that, however
// far its body has already moved over the world.
TEST(Walk, TheCharacterMovesAsFarAsItsPlantedFootSlides) {
    MoveScene scene;
    MoveScene::FrameTime(0.02f);
    strpostac& c = scene.Walker(MoveScene::Along({300, 300}));
    HOBJECT body = scene.GiveBody(c);
    Vec3 left{-14, 8, 40}, right{14, 30, 0};
    MoveScene::SetFeet(body, left, right);
    PostacMgrTestAccess::UpdateFootsteps(&c);   // the phase change's refresh of the foot state

    for (int frame = 1; frame <= 20; ++frame) {
        left.z -= 5;
        MoveScene::SetFeet(body, left, right);
        PostacMgrTestAccess::UpdatePathMove(&c);
        PostacMgrTestAccess::SetPosition(&c, &c.vPos, &c.rotCurrent);
        ASSERT_NEAR(c.vPos.x, 5.0f * frame, 1e-3f) << "frame " << frame;
        EXPECT_NEAR(c.fStepLen, 5.0f, 1e-3f);
    }
    EXPECT_TRUE(c.bMoving);
    EXPECT_FALSE(scene.ConsoleSaid("failed!"));
}

// However the steps fall on the segments, the character never stands more
// than one unit past the last point, and the walk ends within a step of it in
// the phase that follows the walk.
TEST(Walk, NeverPastTheLastPointByMoreThanOneUnit) {
    struct Case {
        std::vector<float> segments;
        float step;        // a frame's foot slide, or with `forced` the phase's speed a frame
        bool forced;
    };
    const Case cases[] = {
        {{100}, 7, false},          {{100}, 30, false},      {{100, 10}, 60, false}, {{33, 33, 34}, 40, false},
        {{96}, 200, false},         {{10, 10, 10}, 3, false}, {{100, 10}, 60, true},  {{50, 5, 5}, 45, true},
        {{20, 20, 20, 20}, 19, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << k.step << (k.forced ? " forced" : " feet") << ", "
                                          << k.segments.size() << " segments, first " << k.segments[0]);
        MoveScene scene;
        MoveScene::FrameTime(0.1f);
        const std::vector<Vec3> points = MoveScene::Along(k.segments);
        const float end = points.back().x;
        strpostac& c = scene.Walker(points);
        if (k.forced) scene.Walk().force_speed = k.step / 0.1f;
        HOBJECT body = scene.GiveBody(c);
        Vec3 left{-14, 8, 0};
        const Vec3 right{14, 30, 0};
        MoveScene::SetFeet(body, left, right);
        PostacMgrTestAccess::UpdateFootsteps(&c);

        int frames = 0;
        while (c.bMoving && frames++ < 500) {
            left.z -= k.step;
            MoveScene::SetFeet(body, left, right);
            PostacMgrTestAccess::UpdatePathMove(&c);
            PostacMgrTestAccess::SetPosition(&c, &c.vPos, &c.rotCurrent);
            ASSERT_LE(c.vPos.x, end + 1.0f) << "frame " << frames;
        }
        EXPECT_FALSE(c.bMoving);
        EXPECT_GE(c.vPos.x, end - k.step - 1.0f);
        ASSERT_TRUE(c.pActFaza);
        EXPECT_STREQ(c.pActFaza->name, "stoj");
    }
}

// A phase's `force_speed` above 1 is a speed in units a second, whatever the
// feet do; it stands still while a cutscene is skipped or over a frame longer
// than half a second. At 1 or below the feet lead (a body without feet: one
// unit a frame, with the missing bones on the console).
TEST(Walk, ForceSpeedIsAFixedSpeed) {
    struct Case {
        float forceSpeed, frameTime;
        bool skipping;
        float expected;
    };
    const Case cases[] = {
        {200, 0.05f, false, 10}, {200, 0.5f, false, 100}, {200, 0.6f, false, 0},
        {200, 0.05f, true, 0},   {1, 0.05f, false, 1},    {0, 0.05f, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "force_speed " << k.forceSpeed << " frame " << k.frameTime
                                          << (k.skipping ? " skipping" : ""));
        MoveScene scene;
        MoveScene::FrameTime(k.frameTime);
        EngineTestAccess::Skipping() = k.skipping;
        strpostac& c = scene.Walker(MoveScene::Along({1000, 1000}));
        scene.Walk().force_speed = k.forceSpeed;
        PostacMgrTestAccess::UpdatePathMove(&c);
        EXPECT_NEAR(c.vPos.x, k.expected, 1e-3f);
        EXPECT_EQ(CallCount("CPostacMgr::UpdateFootsteps"), k.forceSpeed > 1 ? 0 : 1);
        EXPECT_EQ(scene.ConsoleSaid("Lewa failed!") && scene.ConsoleSaid("Prawa failed!"), k.forceSpeed <= 1);
    }
}

// A step is the moment the other foot becomes the planted one. Near the
// camera it raises dust on sand and coal and sounds on metal (nearer still).
TEST(Walk, StepsRaiseDustOnSandAndCoalAndSoundOnMetalNearTheCamera) {
    struct Case {
        int surface;
        float cameraDistance;
        int dust, sounds;
    };
    const Case cases[] = {
        {MATERIAL_SAND, 1000, 1, 0},  {MATERIAL_COAL, 2000, 1, 0},  {MATERIAL_SAND, 2100, 0, 0},
        {MATERIAL_METAL, 600, 0, 1},  {MATERIAL_METAL, 700, 0, 0},  {MATERIAL_CEMENT, 100, 0, 0},
        {MATERIAL_SNOW, 100, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "surface " << k.surface << " camera " << k.cameraDistance);
        MoveScene scene;
        strpostac& c = scene.Walker(MoveScene::Along({300}));
        HOBJECT body = scene.GiveBody(c);
        c.surface = k.surface;
        c.fCameraDist = k.cameraDistance;
        MoveScene::SetFeet(body, {-14, 8, 0}, {14, 30, 0});
        PostacMgrTestAccess::UpdateFootsteps(&c);
        EXPECT_TRUE(c.bLeftFootLower);

        // The same foot stays planted: no step.
        movetest::Calls().clear();
        MoveScene::SetFeet(body, {-14, 8, -5}, {14, 30, 0});
        PostacMgrTestAccess::UpdateFootsteps(&c);
        EXPECT_EQ(CallCount("CFX::AddFXByName") + CallCount("CSoundMgr::PlaySound3D"), 0);

        // The right foot comes down.
        MoveScene::SetFeet(body, {-14, 30, -5}, {14, 8, 0});
        PostacMgrTestAccess::UpdateFootsteps(&c);
        EXPECT_FALSE(c.bLeftFootLower);
        EXPECT_EQ(CallCount("CFX::AddFXByName"), k.dust);
        EXPECT_EQ(CallCount("CSoundMgr::PlaySound3D"), k.sounds);
    }
}

}  // namespace
