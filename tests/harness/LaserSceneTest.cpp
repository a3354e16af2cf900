// The laser beams of the sample room, run headless by zorv-harness and judged
// by the screenshots. The tripwire by the cask throws a red beam across the
// room at knee height; seen from the back of the room it is a continuous red
// line over the brick, the soldier and the door. The soldier the tripwire
// brings in carries a green laser sight: a continuous green line from his
// rifle. The post-processing is off, so that no glow spreads the lines.
#include "tests/support/HarnessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::Picture;
using test::WorldPoint;

// Where worlds\test.w stands the tripwire's beam: from the emitter's height,
// across the room along x at this z.
constexpr double kBeamHeight = 60.0, kBeamZ = 340.0;
// The stretch of the beam judged, left of the room's middle, in view from
// the back of the room between the crates on the left and the door's post.
constexpr double kBeamFrom = -170.0, kBeamTo = -30.0;

// How far from the beam's row it may be found (pixels), how far away the
// rows it is compared with lie (beyond its glow, and near enough that the
// brick's courses seldom differ), and how much more it must lean to its
// colour.
constexpr int kRowSlack = 2, kCompareRows = 6;
constexpr int kClearer = 20;
// The share of the stretch's columns that must show the beam.
constexpr double kContinuous = 0.9;

// How much a pixel leans to one channel over the other two.
int Lean(const Picture& p, uint32_t x, uint32_t y, int channel) {
    int rgb[3];
    p.At(x, y, rgb);
    return rgb[channel] - std::max(rgb[(channel + 1) % 3], rgb[(channel + 2) % 3]);
}

// The share of the columns between two pixels' columns in which a pixel
// within the slack of the row leans to the channel clearly more than the
// pixels the compare distance above and below it.
double ColumnsShowingALine(const Picture& p, double x1, double x2, double row, int channel) {
    int shown = 0, all = 0;
    for (auto x = uint32_t(std::max(0.0, x1)); x < uint32_t(std::max(0.0, x2)) && x < p.width; ++x, ++all) {
        bool found = false;
        for (int y = int(row) - kRowSlack; y <= int(row) + kRowSlack && !found; ++y) {
            if (y < kCompareRows || y + kCompareRows >= int(p.height)) continue;
            const int around = std::max(Lean(p, x, uint32_t(y - kCompareRows), channel),
                                        Lean(p, x, uint32_t(y + kCompareRows), channel));
            found = Lean(p, x, uint32_t(y), channel) - around > kClearer;
        }
        shown += found;
    }
    return all ? double(shown) / all : 0.0;
}

// The longest run of neighbouring columns of a region (fractions of the
// picture) each holding a pixel that leans clearly to the channel.
int LongestColumnRun(const Picture& p, double left, double top, double right, double bottom, int channel,
                     int lean) {
    int longest = 0, run = 0;
    for (auto x = uint32_t(left * p.width); x < uint32_t(right * p.width); ++x) {
        bool found = false;
        for (auto y = uint32_t(top * p.height); y < uint32_t(bottom * p.height) && !found; ++y)
            found = Lean(p, x, y, channel) > lean;
        run = found ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

void ExpectShot(const test::ShotRun& run) {
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_TRUE(run.hasCamera) << run.outcome.out;
    ASSERT_GT(run.shot.width, 0u);
}

// The player steps back from the start point; the tripwire's beam crosses
// his view below its middle.
TEST(LaserScene, TheTripwiresBeamIsAContinuousRedLine) {
    const auto run = test::RunForShot(
        "worlds\\test.w", {"--frames", "80", "--setting", "m_bPostProcess=0", "--hold", "back:1.0"});
    ExpectShot(*run);
    double x1 = 0, x2 = 0, row = 0, rowEnd = 0;
    ASSERT_TRUE(run->view.Project({kBeamFrom, kBeamHeight, kBeamZ}, x1, row));
    ASSERT_TRUE(run->view.Project({kBeamTo, kBeamHeight, kBeamZ}, x2, rowEnd));
    ASSERT_LT(x1 + 80, x2) << "the stretch lies across the view";
    EXPECT_GT(ColumnsShowingALine(run->shot, x1, x2, (row + rowEnd) / 2, 0), kContinuous);
}

// Walking through the tripwire brings a soldier in at the back of the room;
// the player turns to him. His green sight runs from his rifle
// as an unbroken line, many pixels long, across the view above its middle.
TEST(LaserScene, TheSoldiersLaserSightIsAContinuousGreenLine) {
    const auto run = test::RunForShot("worlds\\test.w", {"--hold", "forward:0.6", "--console", "1:God 1", "--look",
                                                         "15:spawner", "--frames", "70", "--setting",
                                                         "m_bPostProcess=0"});
    ExpectShot(*run);
    EXPECT_GT(LongestColumnRun(run->shot, 0.0, 0.15, 1.0, 0.6, 1, 30), 80);
}

}   // namespace
