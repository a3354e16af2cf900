// The courtyard's frame with and without the post-processing, run headless
// by zorv-harness and judged by the screenshots. The stored option
// m_bPostProcess has no console variable; the harness sets it before the
// world starts. With it on, the bloom spreads the light of the sunlit white
// wall on the right into the dark brick round it, and the depth of field,
// focused on the free-standing wall the player looks at, blurs the yard's far
// wall. In the test room, whose world asks for a wide glow (a small bloom
// exponent), the dark parts of the frame keep their level: only bright parts
// glow.
#include "tests/support/HarnessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::Brightness;
using test::Region;
using test::WorldPoint;

// Where worlds\courtyard.w stands the white wall: turned along z, its face
// towards the yard's middle (and the sun) at x = 488, from z = 480 to 720,
// 240 high.
constexpr double kWhiteFaceX = 488.0, kWhiteNear = 480.0, kWhiteFar = 720.0, kWhiteHeight = 240.0;
// The yard's far wall, whose bricks lie behind the free-standing wall's focus.
constexpr double kFarWallZ = 1024.0;

// Pixels between the white wall's edge and the ring looked at, and the
// ring's width: near enough for the glow, clear of the wall's own pixels.
constexpr double kRingGap = 4.0, kRingWidth = 12.0;

// A strip beside the white wall's far edge, on the brick behind it.
Region RingBesideTheWhiteWall(const test::View& view) {
    double x = 0, top = 0, bottom = 0, unused = 0;
    if (!view.Project({kWhiteFaceX, kWhiteHeight * 0.8, kWhiteFar}, x, top) ||
        !view.Project({kWhiteFaceX, kWhiteHeight * 0.2, kWhiteFar}, unused, bottom))
        return {};
    const double right = x - kRingGap, left = right - kRingWidth;
    return {left / view.width, top / view.height, right / view.width, bottom / view.height};
}

// The middle of the white wall's sunlit face.
Region WhiteFace(const test::View& view) {
    return test::RegionAt(view, {kWhiteFaceX, kWhiteHeight / 2.0, (kWhiteNear + kWhiteFar) / 2.0}, 6.0, 10.0);
}

// A patch of the far wall's bricks on the left, clear of the drum's smoke
// and of the crates.
Region FarBricks(const test::View& view) {
    return test::RegionAround(view, {-900.0, 360.0, kFarWallZ}, {-520.0, 200.0, kFarWallZ}, 0.0);
}

// How much brighter the ring must be with the glow (only the limewash's
// bright parts glow, not the bare brick of its patches: about 4 levels), and
// how much of the far bricks' detail the blur must take at least.
constexpr double kGlow = 2.5;
constexpr double kBlurredShare = 0.85;

// The picture cut into square cells of this many pixels; the cells of the
// top rows, where the console's lines stand, are left out (their lines come
// and go with the start-up's timing). A cell is dark below this level in the
// frame drawn without the post-processing.
constexpr uint32_t kCell = 20;
constexpr double kConsoleRows = 0.15;
constexpr double kDarkCell = 70.0;
// How much the dark cells may gain on average, and the most any one may.
constexpr double kDarkMeanGain = 3.0;
constexpr double kDarkCellGain = 8.0;

struct DarkCells {
    int count = 0;
    double meanGain = 0, largestGain = 0;
};

// The dark cells of the plain frame and what the post-processed one adds to
// them.
DarkCells DarkCellGains(const test::Picture& plain, const test::Picture& post) {
    DarkCells cells;
    if (plain.width != post.width || plain.height != post.height || plain.width < kCell) return cells;
    const double w = plain.width, h = plain.height;
    double sum = 0;
    for (auto y = uint32_t(kConsoleRows * h / kCell + 1) * kCell; y + kCell <= plain.height; y += kCell)
        for (uint32_t x = 0; x + kCell <= plain.width; x += kCell) {
            const test::Region r{x / w, y / h, (x + kCell) / w, (y + kCell) / h};
            const double before = test::Brightness(plain, r);
            if (before >= kDarkCell) continue;
            const double gain = test::Brightness(post, r) - before;
            ++cells.count;
            sum += gain;
            cells.largestGain = std::max(cells.largestGain, gain);
        }
    if (cells.count) cells.meanGain = sum / cells.count;
    return cells;
}

class PostProcessScene : public ::testing::Test {
protected:
    static std::unique_ptr<test::ShotRun> Run(const char* setting) {
        return test::RunForShot("worlds\\courtyard.w", {"--frames", "10", "--setting", setting});
    }
    static const test::ShotRun& Plain() {
        static const std::unique_ptr<test::ShotRun> run = Run("m_bPostProcess=0");
        return *run;
    }
    static const test::ShotRun& PostProcessed() {
        static const std::unique_ptr<test::ShotRun> run = Run("m_bPostProcess=1");
        return *run;
    }
    static const test::ShotRun& RoomPlain() {
        static const std::unique_ptr<test::ShotRun> run = RoomRun("m_bPostProcess=0");
        return *run;
    }
    static const test::ShotRun& RoomPostProcessed() {
        static const std::unique_ptr<test::ShotRun> run = RoomRun("m_bPostProcess=1");
        return *run;
    }
    static std::unique_ptr<test::ShotRun> RoomRun(const char* setting) {
        return test::RunForShot("worlds\\test.w", {"--frames", "10", "--setting", setting});
    }
    static void ExpectShot(const test::ShotRun& run) {
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
        ASSERT_TRUE(run.hasCamera) << run.outcome.out;
        ASSERT_GT(run.shot.width, 0u);
    }
};

// The white wall is the bright thing there, and the dark ring beside it is
// brighter with the post-processing's glow.
TEST_F(PostProcessScene, TheRingAroundTheSunlitWallIsBrighterWithIt) {
    const test::ShotRun& plain = Plain();
    const test::ShotRun& post = PostProcessed();
    ExpectShot(plain);
    ExpectShot(post);
    const Region ring = RingBesideTheWhiteWall(plain.view);
    ASSERT_FALSE(ring.Empty());
    EXPECT_GT(Brightness(plain.shot, WhiteFace(plain.view)), Brightness(plain.shot, ring) + 40.0)
        << "the wall is sunlit and the ring round it dark";
    EXPECT_GT(Brightness(post.shot, ring), Brightness(plain.shot, ring) + kGlow);
}

// The far bricks hold less detail with the post-processing: the depth of
// field blurs what lies well beyond the focus.
TEST_F(PostProcessScene, TheFarWallIsLessDetailedWithIt) {
    const test::ShotRun& plain = Plain();
    const test::ShotRun& post = PostProcessed();
    ExpectShot(plain);
    ExpectShot(post);
    const Region far = FarBricks(plain.view);
    ASSERT_FALSE(far.Empty());
    const double detail = test::LocalContrast(plain.shot, far);
    EXPECT_GT(detail, 2.0) << "the bricks show their mortar";
    EXPECT_LT(test::LocalContrast(post.shot, far), detail * kBlurredShare);
}

// The test room's world widens the glow; its brick, floor and shadows stay as
// dark as without the post-processing, and so does the frame as a whole.
TEST_F(PostProcessScene, TheRoomsDarkPartsKeepTheirLevelWithIt) {
    const test::ShotRun& plain = RoomPlain();
    const test::ShotRun& post = RoomPostProcessed();
    ExpectShot(plain);
    ExpectShot(post);
    const DarkCells cells = DarkCellGains(plain.shot, post.shot);
    ASSERT_GT(cells.count, 100) << "the room's frame is mostly dark brick and floor";
    EXPECT_LT(cells.meanGain, kDarkMeanGain);
    EXPECT_LT(cells.largestGain, kDarkCellGain);
    const test::Region whole{0, kConsoleRows, 1, 1};
    EXPECT_NEAR(test::Brightness(post.shot, whole), test::Brightness(plain.shot, whole), kDarkMeanGain);
}

}   // namespace
