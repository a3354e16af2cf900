// The courtyard in the sun, run headless by zorv-harness and judged by its
// report and the screenshot it leaves. The sun stands ahead and to the left
// of the start view, 40 degrees up, and the free-standing plastered wall in
// front of the player throws its shadow towards the player and to the
// right, onto open cobbles. The post-processing is off in the runs that are
// looked at, so that no glow or blur moves the ground's levels.
#include "tests/support/HarnessRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::Brightness;
using test::WorldPoint;

// Where worlds\courtyard.w puts the sun (the way its light travels: 40
// degrees down, turned 140 degrees about the vertical from +z) and the wall
// (its middle, 240 long along x, 240 high, 24 thick), and where the player
// starts.
constexpr double kSunPitch = 40.0, kSunTurn = 140.0;
constexpr WorldPoint kWall{80.0, 0.0, 112.0};
constexpr double kWallHeight = 240.0, kWallHalfThickness = 12.0;
constexpr WorldPoint kStart{0.0, 0.0, -600.0};

// Where the sunlight passing the middle of the wall's front face at half its
// height lands on the ground: in the middle of the wall's shadow.
WorldPoint InTheShadow() {
    constexpr double kDegrees = 3.14159265358979 / 180.0;
    const double along = kWallHeight / 2.0 / std::tan(kSunPitch * kDegrees);
    return {kWall.x + std::sin(kSunTurn * kDegrees) * along, 0.0,
            kWall.z - kWallHalfThickness + std::cos(kSunTurn * kDegrees) * along};
}
// Sunlit ground beside the shadow: as far to the side, but nearer the
// player than the shadow reaches.
WorldPoint BesideTheShadow() {
    const WorldPoint shadow = InTheShadow();
    return {shadow.x, 0.0, shadow.z - 190.0};
}

double Level(const test::ShotRun& run, const WorldPoint& p) {
    return Brightness(run.shot, test::RegionAt(run.view, p, 12.0, 4.0));
}

// How much darker the shadow must be than the sunlit ground, and how close
// the two are without the sun.
constexpr double kShadow = 25.0;
constexpr double kClose = 8.0;
// The sun's map is placed anew once the camera has gone this far.
constexpr double kPlacementStep = 1024.0;

class SkyLightScene : public ::testing::Test {
protected:
    static std::unique_ptr<test::ShotRun> Run(const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--setting", "m_bPostProcess=0"};
        args.insert(args.end(), more.begin(), more.end());
        return test::RunForShot("worlds\\courtyard.w", args);
    }
    static const test::ShotRun& StandingStill() {
        static const std::unique_ptr<test::ShotRun> run = Run({"--frames", "10"});
        return *run;
    }
    static const test::ShotRun& WithoutTheSun() {
        static const std::unique_ptr<test::ShotRun> run = Run({"--frames", "10", "--console", "1:UseSkyLight 0"});
        return *run;
    }
    // Forward and to the right at once, away from the wall, across the yard.
    static const test::ShotRun& RunningAcross() {
        static const std::unique_ptr<test::ShotRun> run =
            Run({"--hold", "forward:4", "--hold", "right:4", "--seconds", "4.2"});
        return *run;
    }
    static void ExpectShot(const test::ShotRun& run) {
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
        ASSERT_TRUE(run.hasCamera) << run.outcome.out;
        ASSERT_GT(run.shot.width, 0u);
    }
};

// The ground in the wall's shadow is well darker than the sunlit ground
// beside it.
TEST_F(SkyLightScene, TheWallsShadowIsDarkerThanTheSunlitGroundBeside) {
    const test::ShotRun& run = StandingStill();
    ExpectShot(run);
    EXPECT_LT(Level(run, InTheShadow()), Level(run, BesideTheShadow()) - kShadow);
}

// Without the sky light nothing lights the one more than the other.
TEST_F(SkyLightScene, WithoutTheSkyLightTheShadowAndTheGroundBesideItAreClose) {
    const test::ShotRun& run = WithoutTheSun();
    ExpectShot(run);
    EXPECT_NEAR(Level(run, InTheShadow()), Level(run, BesideTheShadow()), kClose);
}

// The sun's shadow map is drawn once for a player who stays where the world
// put him, and once more after he has run farther than a placement step.
TEST_F(SkyLightScene, TheSunsMapIsDrawnOnceStandingAndAgainAfterRunningAcross) {
    const test::ShotRun& still = StandingStill();
    const test::ShotRun& running = RunningAcross();
    ASSERT_EQ(still.outcome.status, 0) << still.outcome.err;
    ASSERT_EQ(running.outcome.status, 0) << running.outcome.err;
    EXPECT_EQ(test::ReportedCount(still.outcome.out, "skymaps"), 1) << still.outcome.out;
    ASSERT_TRUE(running.hasCamera) << running.outcome.out;
    const double travelled = std::hypot(running.view.eye.x - kStart.x, running.view.eye.z - kStart.z);
    ASSERT_GT(travelled, kPlacementStep + 50.0) << "the run must cross a placement step";
    EXPECT_LT(travelled, 2.0 * kPlacementStep) << "but not two";
    EXPECT_EQ(test::ReportedCount(running.outcome.out, "skymaps"), 2) << running.outcome.out;
}

}   // namespace
