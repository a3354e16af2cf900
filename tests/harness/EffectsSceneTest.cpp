// The outdoor courtyard's effects, run headless by zorv-harness and judged by
// its report lines and the screenshot it leaves. The player starts facing the
// sun, which stands 15 degrees above the far wall straight ahead, so the
// flare shows from the first frame; an oil drum to the left of the view
// smokes from its lid; the world holds an object named "Rain", so rain starts
// when the world is first drawn. Switching the effects' or the sprites'
// drawing off one frame after the start leaves the smoke's or the flare's
// part of the picture darker than in the run that draws them.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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

}   // namespace
