// The test room's window projector, run headless by zorv-harness and judged
// by the screenshot it leaves. High over the floor in front of the start
// point, the projector throws a window (four bright panes between a dark
// frame and a dark cross) obliquely down onto the floor, and a pillar standing
// in its beam shades one pane. The post-processing is off in these runs, so
// that nothing blurs or brightens the pattern. Switching the projectors'
// drawing off one frame after the start takes the pattern away. The ceiling
// spot straight above the middle of the room lights a circle on the floor:
// evenly lit out to its rim, dark beyond it.
#include "tests/support/HarnessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::Brightness;
using test::WorldPoint;

// Where worlds\test.w puts the window projector: its position, its pitch
// down and its turn about the vertical (degrees), and its cone.
constexpr WorldPoint kProjector{214.0, 370.0, 650.0};
constexpr double kPitch = 60.0, kYaw = -90.0, kCone = 22.0;

struct Vec {
    double x, y, z;
};
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Normalized(const Vec& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

// Where the projector's ray through a point of its window lands on the
// floor: across and up run from -1 to 1 over the window, the middle of the
// cross at 0. The window is square and symmetric, so which way the projector
// lays it does not matter: its own right and up axes serve.
WorldPoint OnFloor(double across, double up) {
    constexpr double kDegrees = 3.14159265358979 / 180.0;
    const Vec forward{std::sin(kYaw * kDegrees) * std::cos(kPitch * kDegrees), -std::sin(kPitch * kDegrees),
                      std::cos(kYaw * kDegrees) * std::cos(kPitch * kDegrees)};
    const Vec right = Normalized(Cross({0, 1, 0}, forward));
    const Vec upward = Cross(forward, right);
    const double spread = std::tan(kCone * kDegrees / 2.0);
    const Vec ray{forward.x + (across * right.x + up * upward.x) * spread,
                  forward.y + (across * right.y + up * upward.y) * spread,
                  forward.z + (across * right.z + up * upward.z) * spread};
    const double reach = -kProjector.y / ray.y;
    return {kProjector.x + ray.x * reach, 0.0, kProjector.z + ray.z * reach};
}

// The middles of the panes (the half-way points of the window's quarters)
// and of the four arms of the cross, on the floor. The pillar stands between
// the projector and the first pane, which its shadow covers.
const WorldPoint kShadedPane = OnFloor(0.5, -0.5);
const WorldPoint kLitPanes[] = {OnFloor(-0.5, -0.5), OnFloor(-0.5, 0.5), OnFloor(0.5, 0.5)};
const WorldPoint kBars[] = {OnFloor(0.5, 0.0), OnFloor(-0.5, 0.0), OnFloor(0.0, 0.5), OnFloor(0.0, -0.5)};
// The pane lying as far from the projector as the shaded one, across the
// crossbar from it.
const WorldPoint kTwinOfShadedPane = OnFloor(-0.5, -0.5);

// A few pixels round a point: well inside a pane or an arm of the cross,
// which lie some 40 and 8 pixels across in the picture.
double Level(const test::ShotRun& run, const WorldPoint& p) {
    return Brightness(run.shot, test::RegionAt(run.view, p, 4.0, 2.0));
}

// How much the projector must brighten a pane; an arm of the cross gains at
// most this share of the least a pane gains (its edges are filtered).
constexpr double kPaneLit = 30.0;
constexpr double kBarShare = 0.3;
// How much brighter the panes are on average than the arms of the cross with
// the projector's light, and how little the floor alone makes them differ.
constexpr double kPattern = 30.0;
constexpr double kPlainFloor = 10.0;
// How much darker the shaded pane is than its twin.
constexpr double kShaded = 20.0;

// The mean level of the lit panes less that of the cross's arms.
double PatternContrast(const test::ShotRun& run) {
    double panes = 0, bars = 0;
    for (const WorldPoint& pane : kLitPanes) panes += Level(run, pane) / std::size(kLitPanes);
    for (const WorldPoint& bar : kBars) bars += Level(run, bar) / std::size(kBars);
    return panes - bars;
}

// Where worlds\test.w hangs the ceiling spot: over the floor's origin, 370
// up, pointing straight down with a cone of 60 degrees, so that its circle
// reaches some 210 units from the origin.
constexpr WorldPoint kSpotCentre{0.0, 0.0, 0.0};

// The player's view turned to a point (the harness's --look): from the eye
// the report gives, straight at the point, with the game's perspective.
struct LookingView {
    Vec eye, forward, right, up;
    uint32_t width = 0, height = 0;

    static LookingView At(const test::ShotRun& run, const WorldPoint& target) {
        LookingView v;
        v.eye = {run.view.eye.x, run.view.eye.y, run.view.eye.z};
        v.forward = Normalized({target.x - v.eye.x, target.y - v.eye.y, target.z - v.eye.z});
        v.right = Normalized(Cross({0, 1, 0}, v.forward));
        v.up = Cross(v.forward, v.right);
        v.width = run.shot.width;
        v.height = run.shot.height;
        return v;
    }
    // A few pixels round the pixel a world point falls on.
    test::Region Around(const WorldPoint& p) const {
        const Vec d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
        auto dot = [&](const Vec& a) { return a.x * d.x + a.y * d.y + a.z * d.z; };
        const double depth = dot(forward);
        if (depth < 1.0) return {};
        const double v = 3.14159265 / 4.0 * 1.1, h = v * 4.0 / 3.0;
        const double x = (1.0 + dot(right) / depth / std::tan(h / 2.0)) / 2.0 * width;
        const double y = (1.0 - dot(up) / depth / std::tan(v / 2.0)) / 2.0 * height;
        return {(x - 4.0) / width, (y - 2.0) / height, (x + 4.0) / width, (y + 2.0) / height};
    }
};

// Floor points in the picture of the spot's circle, clear of the HUD: near
// its middle, towards its rim (some 150 units out) and beyond it.
const WorldPoint kNearTheSpotsMiddle[] = {{0, 0, 0}, {0, 0, -75}, {-75, 0, 0}};
const WorldPoint kTowardsTheSpotsRim[] = {{0, 0, -150}, {-150, 0, 0}};
const WorldPoint kBeyondTheSpotsRim{0, 0, -270};
// How much the spot must lighten its middle, the share of that it keeps
// towards its rim, and the most it may add beyond it.
constexpr double kSpotLit = 40.0, kSpotEven = 0.6, kSpotDark = 5.0;

class ProjectorScene : public ::testing::Test {
protected:
    // Only the last frames reach a pixel, the projector's shadow map drawn
    // again for them.
    static std::unique_ptr<test::ShotRun> Run(const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--frames", "10", "--setting", "m_bPostProcess=0", "--undrawn"};
        args.insert(args.end(), more.begin(), more.end());
        return test::RunForShot("worlds\\test.w", args);
    }
    static const test::ShotRun& Drawn() {
        static const std::unique_ptr<test::ShotRun> run = Run({});
        return *run;
    }
    static const test::ShotRun& WithoutProjectors() {
        static const std::unique_ptr<test::ShotRun> run = Run({"--console", "1:DrawProjectors 0"});
        return *run;
    }
    // The player turned to the spot's circle on the floor, drawn whole.
    static std::unique_ptr<test::ShotRun> SpotRun(const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--frames", "20", "--setting", "m_bPostProcess=0", "--look", "0:floor"};
        args.insert(args.end(), more.begin(), more.end());
        return test::RunForShot("worlds\\test.w", args);
    }
    static void ExpectShot(const test::ShotRun& run) {
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
        ASSERT_TRUE(run.hasCamera) << run.outcome.out;
        ASSERT_GT(run.shot.width, 0u);
    }
};

// The panes the pillar leaves alone are much brighter with the projectors
// drawn than without; the arms of the cross gain little.
TEST_F(ProjectorScene, TheWindowsPanesLightTheFloorAndItsCrossDoesNot) {
    const test::ShotRun& drawn = Drawn();
    const test::ShotRun& off = WithoutProjectors();
    ExpectShot(drawn);
    ExpectShot(off);
    double leastPaneGain = 1e9;
    for (const WorldPoint& pane : kLitPanes) {
        const double gain = Level(drawn, pane) - Level(off, pane);
        EXPECT_GT(gain, kPaneLit) << pane.x << " " << pane.z;
        leastPaneGain = std::min(leastPaneGain, gain);
    }
    for (const WorldPoint& bar : kBars)
        EXPECT_LT(Level(drawn, bar) - Level(off, bar), leastPaneGain * kBarShare) << bar.x << " " << bar.z;
}

// The cross shows as a pattern in the picture: the panes are well brighter
// than the arms of the cross, far more than the floor's own tiles and lamps
// make them differ; without the projectors the pattern is gone.
TEST_F(ProjectorScene, TheCrossPatternIsGoneWithoutTheProjectors) {
    const test::ShotRun& drawn = Drawn();
    const test::ShotRun& off = WithoutProjectors();
    ExpectShot(drawn);
    ExpectShot(off);
    EXPECT_GT(PatternContrast(drawn), kPattern);
    EXPECT_LT(std::abs(PatternContrast(off)), kPlainFloor);
}

// The pillar in the beam casts the projector's shadow: its pane is darker
// than the pane as far from the projector on the other side of the crossbar.
TEST_F(ProjectorScene, ThePillarShadesItsPane) {
    const test::ShotRun& drawn = Drawn();
    ExpectShot(drawn);
    EXPECT_LT(Level(drawn, kShadedPane), Level(drawn, kTwinOfShadedPane) - kShaded);
}

// The ceiling spot's circle is made out on the floor the room's lamps light:
// well lit in its middle, nearly as well towards its rim, and nothing beyond.
TEST_F(ProjectorScene, TheCeilingSpotLightsAnEvenCircleOnTheFloor) {
    const auto drawn = SpotRun({});
    const auto off = SpotRun({"--console", "1:DrawProjectors 0"});
    ExpectShot(*drawn);
    ExpectShot(*off);
    const LookingView view = LookingView::At(*drawn, kSpotCentre);
    auto gain = [&](const WorldPoint& p) {
        const test::Region r = view.Around(p);
        EXPECT_FALSE(r.Empty()) << p.x << " " << p.z;
        return Brightness(drawn->shot, r) - Brightness(off->shot, r);
    };
    double middle = 0;
    for (const WorldPoint& p : kNearTheSpotsMiddle) middle += gain(p) / std::size(kNearTheSpotsMiddle);
    EXPECT_GT(middle, kSpotLit);
    for (const WorldPoint& p : kTowardsTheSpotsRim) EXPECT_GT(gain(p), middle * kSpotEven) << p.x << " " << p.z;
    EXPECT_LT(gain(kBeyondTheSpotsRim), kSpotDark);
}

}   // namespace
