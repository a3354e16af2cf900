// The sample worlds' effects, run headless by zorv-harness and judged by its
// report lines and the screenshots it leaves.
//
// The outdoor courtyard: the player starts facing the sun, which stands 15
// degrees above the far wall straight ahead, so the flare shows from the
// first frame; an oil drum to the left of the view smokes from its lid; the
// world holds an object named "Rain", so rain starts when the world is first
// drawn. Switching the effects' or the sprites' drawing off one frame after
// the start leaves the smoke's or the flare's part of the picture darker than
// in the run that draws them. The free-standing wall in the middle of the
// view is limewashed brick, whose joints and bare patches show.
//
// The sample room's back right corner, seen from 500 units off: a splash of
// blood on the right wall drips onto the floor, where the drops leave their
// stains, and the lamp hung beside it throws sparks. The cask by the left
// wall bursts when the tripwire in front of it burns out, throwing splinters
// and a cloud of dust.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::Brightness;
using test::Region;

// The sample settings' window.
constexpr uint32_t kWindowWidth = 640, kWindowHeight = 480;
// Frames run after the world is ready, at fifty a second: long enough for the
// drum's first puffs to rise clear of its lid.
constexpr const char* kFramesAfterReady = "60";

// Where things stand in worlds\courtyard.w: the middle of the smoking drum's
// lid, and the sun's direction from the world key "lens_flare_direction 15
// 180" (sunlight travels down and towards -z, so the sun is up ahead).
constexpr test::WorldPoint kDrumLid{-120.0, 72.0, -150.0};
constexpr double kSunElevation = 15.0 * 3.14159265358979 / 180.0;

// The report's three effect lines; -1 where a line is missing or does not
// read whole.
struct EffectsReport {
    int live = -1, rendered = -1, limited = -1;
    int drops = -1, sheets = -1;
    int flareShown = -1;
    test::WorldPoint camera;
    bool hasCamera = false;
};

EffectsReport Read(const std::string& out) {
    EffectsReport r;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, k1, k2, k3, more;
        words >> kind;
        if (kind == "fx") {
            int live = 0, rendered = 0, limited = 0;
            words >> k1 >> live >> k2 >> rendered >> k3 >> limited;
            if (words && k1 == "live" && k2 == "rendered" && k3 == "limited" && !(words >> more))
                r.live = live, r.rendered = rendered, r.limited = limited;
        } else if (kind == "rain") {
            int drops = 0, sheets = 0;
            words >> k1 >> drops >> k2 >> sheets;
            if (words && k1 == "drops" && k2 == "sheets" && !(words >> more)) r.drops = drops, r.sheets = sheets;
        } else if (kind == "flare") {
            int shown = 0;
            words >> k1 >> shown;
            if (words && k1 == "shown" && !(words >> more)) r.flareShown = shown;
        } else if (kind == "camera") {
            words >> r.camera.x >> r.camera.y >> r.camera.z;
            r.hasCamera = bool(words);
        }
    }
    return r;
}

struct CourtyardRun {
    test::HarnessOutcome outcome;
    EffectsReport report;
    std::string console;   // the run's !console.txt
    test::Picture shot;
};

// A seeded run in the courtyard on a fresh copy of the sample tree, saving its
// last frame, with the console commands given.
std::unique_ptr<CourtyardRun> RunCourtyard(const std::vector<std::string>& consoleLines) {
    test::SampleDataCopy copy;
    const std::string shot = (copy.Scratch() / "courtyard.bmp").string();
    std::vector<std::string> args = {"--data",   copy.Root().string(), "--world", "worlds\\courtyard.w",
                                     "--step",   "0.02",               "--seed",  "1",
                                     "--frames", kFramesAfterReady,    "--shot",  shot,
                                     "--report"};
    for (const std::string& line : consoleLines) {
        args.push_back("--console");
        args.push_back(line);
    }
    auto run = std::make_unique<CourtyardRun>();
    run->outcome = test::RunHarness(args);
    run->report = Read(run->outcome.out);
    run->console = copy.Read("!console.txt");
    run->shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
    return run;
}

// Where the smoke rises: from the drum's lid up to 60 units above it, as wide
// as the drum.
Region SmokeRegion(const test::View& view) {
    const test::WorldPoint low{kDrumLid.x - 24.0, kDrumLid.y + 8.0, kDrumLid.z};
    const test::WorldPoint high{kDrumLid.x + 24.0, kDrumLid.y + 60.0, kDrumLid.z};
    return test::RegionAround(view, low, high, 0.0);
}

// Round the sun's place in the picture, where the flare's glow and halo lie.
Region FlareRegion(const test::View& view) {
    const test::WorldPoint sun{view.eye.x, view.eye.y + 1000.0 * std::sin(kSunElevation),
                               view.eye.z + 1000.0 * std::cos(kSunElevation)};
    return test::RegionAround(view, sun, sun, 20.0);
}

// How much darker a region must be without what draws into it: well above
// the few levels the rain's random respawns can move it.
constexpr double kDarker = 6.0;

// Three runs, each made once for the tests that read it (ctest runs every
// test in a process of its own, so each makes only what it reads).
class EffectsScene : public ::testing::Test {
protected:
    static const CourtyardRun& Drawn() {
        static const std::unique_ptr<CourtyardRun> run = RunCourtyard({});
        return *run;
    }
    static const CourtyardRun& WithoutEffects() {
        static const std::unique_ptr<CourtyardRun> run = RunCourtyard({"1:DrawFX 0"});
        return *run;
    }
    static const CourtyardRun& WithoutSprites() {
        static const std::unique_ptr<CourtyardRun> run = RunCourtyard({"1:DrawSprites 0"});
        return *run;
    }
    static test::View ViewOf(const CourtyardRun& run) {
        return test::View{run.report.camera, run.shot.width, run.shot.height};
    }
};

// The courtyard loads with every file it names: no missing texture, effect,
// mesh or sound, and it reports live effects, the rain's full count of drops
// and sheets and the flare shown.
TEST_F(EffectsScene, TheCourtyardLoadsCleanAndReportsEffectsRainAndFlare) {
    const CourtyardRun& run = Drawn();
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    for (const char* failure : {"does not exist", " not found", "nie czyta socketa", "exceeded", "bez nazwy",
                                "nie istnieje", "Nie moge", "nie moge"})
        EXPECT_EQ(run.console.find(failure), std::string::npos) << failure << "\n" << run.console;
    const EffectsReport& r = run.report;
    EXPECT_GT(r.live, 0) << run.outcome.out;
    EXPECT_GE(r.rendered, 0) << run.outcome.out;
    EXPECT_EQ(r.limited, 0) << "nothing in the courtyard leaves bullet holes";
    EXPECT_EQ(r.drops, 521) << run.outcome.out;
    EXPECT_EQ(r.sheets, 119) << run.outcome.out;
    EXPECT_EQ(r.flareShown, 1) << run.outcome.out;
}

// The smoke over the drum is brighter than the shaded wall behind it: with
// the effects' drawing switched off the drum's region is darker, while the
// effects live on in the table.
TEST_F(EffectsScene, WithoutTheEffectsDrawnTheSmokeRegionIsDarker) {
    const CourtyardRun& drawn = Drawn();
    const CourtyardRun& off = WithoutEffects();
    ASSERT_EQ(drawn.outcome.status, 0) << drawn.outcome.err;
    ASSERT_EQ(off.outcome.status, 0) << off.outcome.err;
    ASSERT_TRUE(drawn.report.hasCamera) << drawn.outcome.out;
    ASSERT_EQ(drawn.shot.width, kWindowWidth);
    ASSERT_EQ(drawn.shot.height, kWindowHeight);
    ASSERT_EQ(off.shot.width, kWindowWidth);
    EXPECT_GT(off.report.live, 0) << "switching the drawing off ends no effect";
    const Region smoke = SmokeRegion(ViewOf(drawn));
    ASSERT_GT(smoke.right, smoke.left);
    ASSERT_GT(smoke.bottom, smoke.top);
    EXPECT_GT(Brightness(drawn.shot, smoke), Brightness(off.shot, smoke) + kDarker);
}

// The flare's sprites are drawn by the sprite manager: with the sprites'
// drawing off the flare still counts as shown, but the sun's part of the
// picture is darker.
TEST_F(EffectsScene, WithoutTheSpritesDrawnTheFlareRegionIsDarker) {
    const CourtyardRun& drawn = Drawn();
    const CourtyardRun& off = WithoutSprites();
    ASSERT_EQ(drawn.outcome.status, 0) << drawn.outcome.err;
    ASSERT_EQ(off.outcome.status, 0) << off.outcome.err;
    ASSERT_TRUE(drawn.report.hasCamera) << drawn.outcome.out;
    ASSERT_EQ(drawn.shot.width, kWindowWidth);
    ASSERT_EQ(off.shot.width, kWindowWidth);
    EXPECT_EQ(off.report.flareShown, 1) << off.outcome.out;
    const Region flare = FlareRegion(ViewOf(drawn));
    ASSERT_GT(flare.right, flare.left);
    ASSERT_GT(flare.bottom, flare.top);
    EXPECT_GT(Brightness(drawn.shot, flare), Brightness(off.shot, flare) + kDarker);
}


// How much detail the free-standing wall's face shows: the mean difference
// between neighbouring pixels of its sunlit middle. A plain wash without
// joints shows hardly any (about 1).
TEST_F(EffectsScene, TheFreeStandingWallShowsItsBrickwork) {
    const CourtyardRun& run = Drawn();
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_TRUE(run.report.hasCamera) << run.outcome.out;
    // The wall "murek" of worlds\courtyard.w: 240 long along x round x = 80,
    // its face towards the start at z = 100, 240 high. Its right half, clear
    // of the flare's rings.
    const Region face = test::RegionAround(ViewOf(run), {110.0, 60.0, 100.0}, {190.0, 200.0, 100.0}, -2.0);
    ASSERT_FALSE(face.Empty());
    const double detail = test::LocalContrast(run.shot, face);
    std::printf("free-standing wall: detail %.1f\n", detail);
    EXPECT_GT(detail, 4.0);
}

// --- the sample room ---

// A view that looks from the eye at a target point with the game's
// perspective, as the harness's --look turns the player's view.
struct LookingView {
    test::WorldPoint eye, target;
    uint32_t width = 0, height = 0;

    bool Project(const test::WorldPoint& p, double& sx, double& sy) const {
        double f[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
        const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        if (fl <= 0) return false;
        for (double& c : f) c /= fl;
        // Right = up x forward, up = forward x right (y up, left-handed).
        double r[3] = {f[2], 0.0, -f[0]};
        const double rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
        if (rl <= 0) return false;
        r[0] /= rl, r[2] /= rl;
        const double u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
        const double d[3] = {p.x - eye.x, p.y - eye.y, p.z - eye.z};
        const double dx = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
        const double dy = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
        const double dz = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
        if (dz < 1.0) return false;
        const double v = 3.14159265 / 4.0 * 1.1, h = v * 4.0 / 3.0;
        sx = (1.0 + dx / dz / std::tan(h / 2.0)) / 2.0 * width;
        sy = (1.0 - dy / dz / std::tan(v / 2.0)) / 2.0 * height;
        return true;
    }
};

// The box in the picture round the eight corners of a box of the world;
// empty when a corner lies behind the eye.
template <class AnyView>
Region BoxOf(const AnyView& view, const test::WorldPoint& lo, const test::WorldPoint& hi) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int corner = 0; corner < 8; ++corner) {
        const test::WorldPoint p{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
        double x = 0, y = 0;
        if (!view.Project(p, x, y)) return {};
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    auto across = [&](double x) { return std::clamp(x / view.width, 0.0, 1.0); };
    auto down = [&](double y) { return std::clamp(y / view.height, 0.0, 1.0); };
    return {across(x0), down(y0), across(x1), down(y1)};
}

// Pixels of a region that pass a test of their red, green and blue.
template <class Test>
int CountPixels(const test::Picture& p, const Region& r, Test&& wanted) {
    int n = 0;
    for (auto y = uint32_t(r.top * p.height); y < uint32_t(r.bottom * p.height); ++y)
        for (auto x = uint32_t(r.left * p.width); x < uint32_t(r.right * p.width); ++x) {
            int rgb[3];
            p.At(x, y, rgb);
            n += wanted(rgb[0], rgb[1], rgb[2]) ? 1 : 0;
        }
    return n;
}

// The mean difference of red, green and blue between two pictures of one size
// over a region.
double MeanDifference(const test::Picture& a, const test::Picture& b, const Region& r) {
    if (a.width != b.width || a.height != b.height) return -1;
    double sum = 0;
    size_t n = 0;
    for (auto y = uint32_t(r.top * a.height); y < uint32_t(r.bottom * a.height); ++y)
        for (auto x = uint32_t(r.left * a.width); x < uint32_t(r.right * a.width); ++x, ++n) {
            int p[3], q[3];
            a.At(x, y, p);
            b.At(x, y, q);
            for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - q[c]) / 3.0;
        }
    return n ? sum / double(n) : 0.0;
}

struct RoomRun {
    test::HarnessOutcome outcome;
    test::Picture shot;
    test::WorldPoint eye;
    bool hasCamera = false;
};

// A seeded run of worlds\test.w on a fresh copy of the sample tree whose
// world file the edit changes (the start point moved, a line taken out),
// stepped at fifty frames a second; only the last frames are drawn. The
// player puts his weapon away and nobody sees him.
std::unique_ptr<RoomRun> RunRoom(const std::function<bool(std::string&)>& edit, const std::string& frames,
                                 const std::vector<std::string>& more) {
    test::SampleDataCopy copy;
    auto run = std::make_unique<RoomRun>();
    std::string world = copy.Read("worlds/test.w");
    if (!edit(world)) {
        run->outcome.status = -1;
        run->outcome.err = "the sample room's world file is not as the test expects";
        return run;
    }
    std::ofstream(copy.Root() / "worlds" / "test.w", std::ios::binary | std::ios::trunc) << world;
    const std::string shot = (copy.Scratch() / "room.bmp").string();
    std::vector<std::string> args = {"--data",  copy.Root().string(), "--world", "worlds\\test.w", "--step",
                                     "0.02",    "--seed",             "1",       "--frames",       frames,
                                     "--shot",  shot,                 "--report", "--undrawn",     "--hold",
                                     "weapon+7:0.1", "--console",     "1:Invisible 1"};
    args.insert(args.end(), more.begin(), more.end());
    run->outcome = test::RunHarness(args);
    run->shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
    std::istringstream lines(run->outcome.out);
    for (std::string text; std::getline(lines, text);)
        if (std::sscanf(text.c_str(), "camera %lf %lf %lf", &run->eye.x, &run->eye.y, &run->eye.z) == 3)
            run->hasCamera = true;
    return run;
}

// Moves the start point of the sample room (it stands at x 0, z 240).
std::function<bool(std::string&)> StartAt(double x, double z) {
    return [x, z](std::string& world) {
        const std::string from = "name game_start_point\nxpos 0.000000\nzpos 240.000000\n";
        const size_t at = world.find(from);
        if (at == std::string::npos) return false;
        char to[128];
        std::snprintf(to, sizeof to, "name game_start_point\nxpos %f\nzpos %f\n", x, z);
        world.replace(at, from.size(), to);
        return true;
    };
}

// Where things stand in worlds\test.w: the blood mark on the right wall
// (x = 512), the lamp hung beside it and the cask by the left wall.
constexpr test::WorldPoint kBloodMark{506.0, 200.0, -640.0};
constexpr test::WorldPoint kLamp{484.0, 300.0, -560.0};
constexpr test::WorldPoint kCask{-470.0, 0.0, 400.0};
// The corner is watched from 500 units off, within the reach of its effects,
// for three seconds: the mark has dripped a few times by then.
constexpr double kCornerX = 0.0, kCornerZ = -600.0;
constexpr const char* kCornerFrames = "150";

// Two runs, each made once for the tests that read it: the corner as the
// world has it, and with the effects' drawing switched off from the first
// frame (nothing drips or sparks then).
class RoomEffectsScene : public ::testing::Test {
protected:
    static const RoomRun& Corner() {
        static const std::unique_ptr<RoomRun> run =
            RunRoom(StartAt(kCornerX, kCornerZ), kCornerFrames, {"--look", "0:bleeding_mark"});
        return *run;
    }
    static const RoomRun& CornerWithoutEffects() {
        static const std::unique_ptr<RoomRun> run = RunRoom(
            StartAt(kCornerX, kCornerZ), kCornerFrames, {"--look", "0:bleeding_mark", "--console", "1:DrawFX 0"});
        return *run;
    }
    static LookingView ViewOf(const RoomRun& run, const test::WorldPoint& target) {
        return LookingView{run.eye, target, run.shot.width, run.shot.height};
    }
    static void ExpectShot(const RoomRun& run) {
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
        ASSERT_TRUE(run.hasCamera) << run.outcome.out;
        ASSERT_EQ(run.shot.width, kWindowWidth);
        ASSERT_EQ(run.shot.height, kWindowHeight);
    }
};

// The mark is a splash of blood over the wall: the middle of its splash and
// runs is far darker than the same wall beside it.
TEST_F(RoomEffectsScene, TheBloodMarkDarkensTheWallItIsOn) {
    const RoomRun& run = Corner();
    ExpectShot(run);
    const LookingView view = ViewOf(run, kBloodMark);
    // The splash's blot, 24 high and 28 wide round 4 above the mark's origin.
    const Region mark = BoxOf(view, {511.0, 198.0, -648.0}, {512.0, 210.0, -632.0});
    const Region wall = BoxOf(view, {511.0, 198.0, -716.0}, {512.0, 210.0, -700.0});
    ASSERT_FALSE(mark.Empty());
    ASSERT_FALSE(wall.Empty());
    const double marked = Brightness(run.shot, mark), bare = Brightness(run.shot, wall);
    std::printf("blood mark %.0f, wall beside it %.0f\n", marked, bare);
    EXPECT_LT(marked, bare * 0.75);
}

// The drops land on the floor below the mark and leave their stains: that
// patch of floor is darker and redder than without the effects.
TEST_F(RoomEffectsScene, TheDropsStainTheFloorBelowTheMark) {
    const RoomRun& run = Corner();
    const RoomRun& off = CornerWithoutEffects();
    ExpectShot(run);
    ExpectShot(off);
    const Region pool = BoxOf(ViewOf(run, kBloodMark), {490.0, 0.0, -652.0}, {508.0, 1.0, -628.0});
    ASSERT_FALSE(pool.Empty());
    const std::vector<double> stained = run.shot.Mean(pool.left, pool.top, pool.right, pool.bottom);
    const std::vector<double> clean = off.shot.Mean(pool.left, pool.top, pool.right, pool.bottom);
    std::printf("floor below the mark: %.0f %.0f %.0f, without effects %.0f %.0f %.0f\n", stained[0], stained[1],
                stained[2], clean[0], clean[1], clean[2]);
    EXPECT_LT(Brightness(run.shot, pool) + 15.0, Brightness(off.shot, pool));
    EXPECT_GT(stained[0] - stained[1], clean[0] - clean[1] + 4.0) << "the stains are red";
}

// Below the lamp its sparks glow yellow against the brick: many more warm
// bright pixels than without the effects.
TEST_F(RoomEffectsScene, TheLampThrowsSparksThatShow) {
    const RoomRun& run = Corner();
    const RoomRun& off = CornerWithoutEffects();
    ExpectShot(run);
    ExpectShot(off);
    const Region below = BoxOf(ViewOf(run, kBloodMark), {kLamp.x - 90.0, 120.0, kLamp.z - 60.0},
                               {kLamp.x + 20.0, kLamp.y, kLamp.z + 60.0});
    ASSERT_FALSE(below.Empty());
    auto spark = [](int r, int g, int b) { return r > 200 && g > 130 && b < g - 40; };
    const int lit = CountPixels(run.shot, below, spark), unlit = CountPixels(off.shot, below, spark);
    std::printf("spark pixels below the lamp %d, without effects %d\n", lit, unlit);
    EXPECT_GE(lit, unlit + 20);
}

// The cask bursts when the tripwire in front of it burns out: its splinters
// and dust change the picture round it, compared with the same run in a
// world whose cask has no effect at its death.
TEST(RoomCaskScene, TheCaskBurstsWithSplintersAndDust) {
    // From 300 units in front of the cask and a little to its right, the
    // player walks through the tripwire, which burns out and takes the cask
    // with it, and steps back to watch.
    const std::vector<std::string> walk = {"--hold", "forward:0.85@0", "--hold", "back:1.1@0.85"};
    const auto start = StartAt(-420.0, 100.0);
    const auto run = RunRoom(start, "100", walk);
    const auto plain = RunRoom(
        [&start](std::string& world) {
            const std::string effect = "death_params_FX_On_Death beczka_peka\n";
            const size_t at = world.find(effect);
            if (at != std::string::npos) world.erase(at, effect.size());
            return start(world);
        },
        "100", walk);
    ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
    ASSERT_EQ(plain->outcome.status, 0) << plain->outcome.err;
    EXPECT_NE(run->outcome.out.find("object beczka_rozbita"), std::string::npos) << "the cask broke\n"
                                                                                  << run->outcome.out;
    ASSERT_TRUE(run->hasCamera) << run->outcome.out;
    ASSERT_EQ(run->shot.width, kWindowWidth);
    // The player faces +z as he started.
    const test::View view{run->eye, run->shot.width, run->shot.height};
    const Region round = test::RegionAround(view, {kCask.x - 60.0, 0.0, kCask.z}, {kCask.x + 60.0, 120.0, kCask.z},
                                            0.0);
    ASSERT_FALSE(round.Empty());
    const double changed = MeanDifference(run->shot, plain->shot, round);
    std::printf("round the cask: mean difference %.1f\n", changed);
    EXPECT_GT(changed, 6.0);
}

}   // namespace
