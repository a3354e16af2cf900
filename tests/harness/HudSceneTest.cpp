// The HUD over the sample room, run headless by zorv-harness and judged by
// its screenshots: fifty frames after the room is ready the health gauge, the
// ammunition panel, the crosshair and the radar show in the hero's HUD
// colour; after the console's "Health 15" the gauge's tinted part is cut to
// the share of health left and the number turns red; "DrawHUD 0" leaves the
// picture as a run that never drew the HUD; "WideScreen 1" blacks out the
// cinema bars at the top and bottom. The panels' pictures end at their top
// edge: no dark line along it.
#include "tests/support/HarnessRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::Picture;

// The test room's level does not name the main hero, so the second hero
// plays and the HUD wears his colour.
constexpr int kHud[3] = {0xDB, 0xBC, 0x8A};

struct HudRun {
    test::HarnessOutcome outcome;
    Picture shot;
    double health = -1;
};

// A seeded run of the sample room that holds its weapon, saved fifty frames
// after the room is ready, with `more` arguments. The HUD is drawn anew each
// frame: only the last frames, the saved one among them, reach a pixel.
std::unique_ptr<HudRun> RunHud(const std::vector<std::string>& more) {
    test::SampleDataCopy copy;
    const std::string file = (copy.Scratch() / "hud.bmp").string();
    std::vector<std::string> args =
        test::SampleRoomArgs(copy.Root().string(), {"--frames", "50", "--shot", file, "--undrawn"});
    args.insert(args.end(), more.begin(), more.end());
    auto run = std::make_unique<HudRun>();
    run->outcome = test::RunHarness(args);
    run->shot = Picture::FromBmp(test::ReadWholeFile(file));
    std::istringstream lines(run->outcome.out);
    for (std::string text; std::getline(lines, text);) {
        const size_t at = text.find(" health ");
        if (text.rfind("player ", 0) == 0 && at != std::string::npos) run->health = std::atof(text.c_str() + at + 8);
    }
    return run;
}

// A box on the 1024 x 768 layout; `square` boxes scale by the width both ways,
// as the radar does.
struct Box {
    double x1, y1, x2, y2;
    bool square = false;
};

// Whether a pixel shows the HUD colour at some strength (a picture tinted by
// it, over a dark backing or not): each channel within 8 of the colour scaled
// to the pixel's green.
bool HudColoured(const int rgb[3]) {
    const double k = rgb[1] / double(kHud[1]);
    if (k < 0.3 || k > 1.1) return false;
    for (int c = 0; c < 3; ++c)
        if (std::abs(rgb[c] - k * kHud[c]) > 8.0) return false;
    return true;
}

// How many pixels of the box the HUD turned to its colour: HUD-coloured in
// the run and different in the run that never drew the HUD.
int HudPixels(const Picture& p, const Picture& without, const Box& b) {
    const double sx = p.width / 1024.0, sy = b.square ? sx : p.height / 768.0;
    int count = 0;
    for (auto y = uint32_t(b.y1 * sy); y < uint32_t(b.y2 * sy) && y < p.height; ++y)
        for (auto x = uint32_t(b.x1 * sx); x < uint32_t(b.x2 * sx) && x < p.width; ++x) {
            int rgb[3], plain[3];
            p.At(x, y, rgb);
            without.At(x, y, plain);
            const bool changed =
                std::abs(rgb[0] - plain[0]) + std::abs(rgb[1] - plain[1]) + std::abs(rgb[2] - plain[2]) > 12;
            count += changed && HudColoured(rgb);
        }
    return count;
}

// Pixels that are clearly red (the low-health number).
int RedPixels(const Picture& p, const Box& b) {
    const double sx = p.width / 1024.0, sy = p.height / 768.0;
    int count = 0;
    for (auto y = uint32_t(b.y1 * sy); y < uint32_t(b.y2 * sy) && y < p.height; ++y)
        for (auto x = uint32_t(b.x1 * sx); x < uint32_t(b.x2 * sx) && x < p.width; ++x) {
            int rgb[3];
            p.At(x, y, rgb);
            if (rgb[0] > 60 && rgb[0] > 2 * rgb[1] + 20 && rgb[0] > 2 * rgb[2] + 20) ++count;
        }
    return count;
}

// The gauge's bar (columns 4 to 20 of its 64-texel picture, rows from full
// health down to its bottom row), the ammunition panel, the crosshair round
// the centre, the radar disc and the health number.
const Box kGauge{22, 576, 66, 768};
// The middle of the bar, down to its bottom row (243 of the picture's 256).
const Box kGaugeColumn{30, 576, 58, 758};
const Box kAmmoPanel{824, 384, 1016, 768};
const Box kCrosshair{482, 354, 542, 414};
const Box kRadar{872, 24, 1000, 152, true};
const Box kHealthNumber{80, 700, 170, 760};

// The share of a region's pixels (fractions of the picture) that are black
// or nearly so.
double DarkShare(const Picture& p, double left, double top, double right, double bottom) {
    int dark = 0, all = 0;
    for (auto y = uint32_t(top * p.height); y < uint32_t(bottom * p.height); ++y)
        for (auto x = uint32_t(left * p.width); x < uint32_t(right * p.width); ++x, ++all) {
            int rgb[3];
            p.At(x, y, rgb);
            dark += rgb[0] + rgb[1] + rgb[2] < 12;
        }
    return all ? double(dark) / all : 0.0;
}

// Pixels of the rows round a layout row, between two layout columns, that
// the HUD made clearly darker than the view it was drawn over.
int DarkenedPixels(const Picture& p, const Picture& without, double row, double x1, double x2) {
    const double sx = p.width / 1024.0, sy = p.height / 768.0;
    const auto middle = uint32_t(row * sy);
    int count = 0;
    for (uint32_t y = middle - 2; y <= middle + 2 && y < p.height; ++y)
        for (auto x = uint32_t(x1 * sx); x < uint32_t(x2 * sx) && x < p.width; ++x) {
            int rgb[3], plain[3];
            p.At(x, y, rgb);
            without.At(x, y, plain);
            count += (plain[0] + plain[1] + plain[2]) - (rgb[0] + rgb[1] + rgb[2]) > 3 * 40;
        }
    return count;
}

// The plain run and the run that switched the HUD off before it ever drew;
// every test of the suite runs in a process of its own, so the runs that
// share them are one test.
class HudScene : public ::testing::Test {
protected:
    static HudRun& Plain() {
        static std::unique_ptr<HudRun> run = RunHud({});
        return *run;
    }
    static HudRun& Never() {
        static std::unique_ptr<HudRun> run = RunHud({"--console", "0:DrawHUD 0"});
        return *run;
    }
    // HUD-coloured pixels the HUD drew in a box of a run.
    static int Added(const HudRun& run, const Box& b) { return HudPixels(run.shot, Never().shot, b); }
};

TEST_F(HudScene, ColoursTheGaugeShrinksWithHealthAndHidingLeavesTheBareView) {
    const HudRun& run = Plain();
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_EQ(Never().outcome.status, 0) << Never().outcome.err;
    ASSERT_GT(run.shot.width, 0u);
    {
        SCOPED_TRACE("the gauge, the ammunition panel, the crosshair and the radar in the HUD colour");
        EXPECT_GT(Added(run, kGauge), 200) << "health gauge";
        EXPECT_GT(Added(run, kAmmoPanel), 100) << "ammunition panel";
        EXPECT_GE(Added(run, kCrosshair), 8) << "crosshair";
        EXPECT_GT(Added(run, kRadar), 50) << "radar";
        EXPECT_EQ(RedPixels(run.shot, kHealthNumber), 0) << "the number in the text colour at full health";
    }
    {
        SCOPED_TRACE("low health");
        // Late, so that little of it has grown back by the picture.
        const auto hurt = RunHud({"--console", "48:Health 15"});
        ASSERT_EQ(hurt->outcome.status, 0) << hurt->outcome.err;
        ASSERT_GT(run.health, 0.0);
        ASSERT_GT(hurt->health, 0.0);
        ASSERT_LT(hurt->health, 20.0);
        // The tinted part runs from the health's row to the bar's bottom: its
        // height is the share of health left.
        const double expected = hurt->health / run.health;
        const double shown = double(Added(*hurt, kGaugeColumn)) / double(Added(run, kGaugeColumn));
        EXPECT_NEAR(shown, expected, 0.05);
        EXPECT_GT(RedPixels(hurt->shot, kHealthNumber), 10);
    }
    {
        SCOPED_TRACE("the HUD switched off after it drew");
        const auto later = RunHud({"--console", "20:DrawHUD 0"});
        ASSERT_EQ(later->outcome.status, 0) << later->outcome.err;
        const HudRun& never = Never();
        for (const Box& b : {kGauge, kAmmoPanel, kCrosshair, kRadar}) {
            const double sx = later->shot.width / 1024.0, sy = b.square ? sx : later->shot.height / 768.0;
            const double w = later->shot.width, h = later->shot.height;
            const std::vector<double> a = later->shot.Mean(b.x1 * sx / w, b.y1 * sy / h, b.x2 * sx / w, b.y2 * sy / h);
            const std::vector<double> c = never.shot.Mean(b.x1 * sx / w, b.y1 * sy / h, b.x2 * sx / w, b.y2 * sy / h);
            EXPECT_LT(test::Distance(a, c), 1.0) << "box at " << b.x1 << ", " << b.y1;
        }
    }
}

// The health and ammunition panels start half-way down the screen with the
// empty top half of their pictures: nothing of them shows along that row,
// least of all their bottom rim's line.
TEST_F(HudScene, ThePanelsDrawNoLineAlongTheirTopEdge) {
    const HudRun& run = Plain();
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_EQ(Never().outcome.status, 0) << Never().outcome.err;
    ASSERT_GT(run.shot.width, 0u);
    const double top = kAmmoPanel.y1;
    EXPECT_LE(DarkenedPixels(run.shot, Never().shot, top, 8, 200), 2) << "health panel";
    EXPECT_LE(DarkenedPixels(run.shot, Never().shot, top, kAmmoPanel.x1, kAmmoPanel.x2), 2) << "ammunition panel";
}

TEST_F(HudScene, WideScreenBlacksOutTheBars) {
    const auto wide = RunHud({"--console", "10:WideScreen 1"});
    ASSERT_EQ(wide->outcome.status, 0) << wide->outcome.err;
    const Picture& p = wide->shot;
    const double bar = 128.0 / 768.0;
    // The console's lines stand at the top left and drops on the lens (in a
    // rainy level) run over everything: the bars are judged by most of their
    // pixels.
    EXPECT_GT(DarkShare(p, 0.45, 0, 1, bar), 0.9);
    EXPECT_GT(DarkShare(p, 0, 1 - bar, 1, 1), 0.9);
    EXPECT_LT(DarkShare(p, 0, bar + 0.02, 1, 1 - bar - 0.02), 0.5) << "the view between the bars";
}

} // namespace
