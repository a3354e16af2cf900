// The wait after a load in the sample room, run headless by zorv-harness: a
// quick load, and the automatic save loaded by the fire key after the
// player's death. A save of the world that runs reads nothing of the world
// again; its set-up steps run once more, and while they do the loading
// screen is shown in place of the world (its picture and the progress bar's
// frame), not a black screen over a world drawn for nothing. Once they are
// done the world is drawn again.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Seconds of game time: the quick save, the quick load; the death and the
// fire key that loads the automatic save (written 20 frames after the world
// is ready) once the death has lasted the two seconds fire waits for.
const std::vector<std::string> kQuickLoad = {"--hold", "quicksave:0.1@0.4", "--hold", "quickload:0.1@1.6"};
const std::vector<std::string> kDeathLoad = {"--console", "40:Health 0", "--hold", "fire:0.2@4.5"};
// Frames of 0.04 s: some thirty frames into the set-up steps the load starts
// again (they take some hundred frames), and well after them.
constexpr int kDuringQuickLoad = 70;
constexpr int kDuringDeathLoad = 145;
constexpr int kAfterQuickLoad = 220;

struct LoadCase {
    const char* name;
    std::vector<std::string> actions;
    int frames;
};

struct LoadRun {
    test::HarnessOutcome outcome;
    test::Picture shot;
    std::vector<std::string> loading;   // the report's loading line, word by word
};

LoadRun RunLoad(const LoadCase& c) {
    test::SampleDataCopy copy;
    const std::string file = (copy.Scratch() / "shot.bmp").string();
    std::vector<std::string> args = {"--data",  copy.Root().string(), "--world", "worlds\\test.w", "--step", "0.04",
                                     "--seed", "1", "--report", "--shot", file, "--frames",
                                     std::to_string(c.frames)};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    LoadRun run;
    run.outcome = test::RunHarness(args, std::chrono::minutes(10));
    run.shot = test::Picture::FromBmp(test::ReadWholeFile(file));
    const auto lines = test::ReportLines(run.outcome.out, "loading");
    if (!lines.empty()) run.loading = lines.front();
    return run;
}

int Reported(const std::vector<std::string>& line, const char* key) {
    const std::string value = test::ValueOf(line, key);
    return value.empty() ? -1 : std::stoi(value);
}

// The loading pictures are landscapes under a sky; the screen over a world
// loaded from a save is black.
constexpr double kPictureAtLeast = 25;
// The progress bar's frame is a dark blue line near the bottom, on the
// picture's black lower edge: blue well above red there.
bool FrameBlue(const int rgb[3]) { return rgb[2] > 50 && rgb[2] > rgb[0] + 30; }

int FrameLinePixels(const test::Picture& p) {
    int n = 0;
    const auto y0 = uint32_t(0.92 * p.height), y1 = uint32_t(0.96 * p.height);
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = uint32_t(0.3 * p.width); x < uint32_t(0.7 * p.width); ++x) {
            int rgb[3];
            p.At(x, y, rgb);
            n += FrameBlue(rgb) ? 1 : 0;
        }
    return n;
}

class LoadingWaitScene : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadingWaitScene, TheLoadingScreenStandsInForTheWorldWhileItsSetUpRunsAgain) {
    const LoadRun run = RunLoad(GetParam());
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_FALSE(run.loading.empty()) << run.outcome.out;
    // A block of the loading screen runs and the world is not drawn. The
    // world is not read again: the meshes made in the block are the objects
    // the save brings back (items, bodies), fewer than the world file holds,
    // all of which a world read again would make.
    EXPECT_EQ(Reported(run.loading, "active"), 1) << run.outcome.out;
    EXPECT_EQ(Reported(run.loading, "ready"), 0) << run.outcome.out;
    EXPECT_GE(Reported(run.loading, "meshes"), 0) << run.outcome.out;
    EXPECT_LT(Reported(run.loading, "meshes"), Reported(run.loading, "of")) << run.outcome.out;

    ASSERT_GT(run.shot.width, 0u);
    const double picture = test::Brightness(run.shot, {0.0, 0.0, 1.0, 0.8});
    EXPECT_GT(picture, kPictureAtLeast) << "the screen during the wait is black";
    EXPECT_GT(FrameLinePixels(run.shot), int(run.shot.width / 4)) << "no progress bar's frame";
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadingWaitScene,
                         testing::Values(LoadCase{"QuickLoad", kQuickLoad, kDuringQuickLoad},
                                         LoadCase{"LoadAfterDeath", kDeathLoad, kDuringDeathLoad}),
                         [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(LoadingWaitSceneAfter, OnceTheSetUpIsDoneTheWorldIsDrawnAgain) {
    const LoadRun run = RunLoad({"QuickLoad", kQuickLoad, kAfterQuickLoad});
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_FALSE(run.loading.empty()) << run.outcome.out;
    EXPECT_EQ(Reported(run.loading, "active"), 0) << run.outcome.out;
    EXPECT_EQ(Reported(run.loading, "ready"), 1) << run.outcome.out;
    ASSERT_GT(run.shot.width, 0u);
    // The room's lamps light it; the HUD's fade from the load has cleared.
    EXPECT_GT(test::Brightness(run.shot, {0.0, 0.0, 1.0, 0.8}), kPictureAtLeast);
    // The player was saved alive and is alive again.
    const auto player = test::ReportLines(run.outcome.out, "player");
    ASSERT_FALSE(player.empty()) << run.outcome.out;
    EXPECT_EQ(test::ValueOf(player.front(), "dead"), "0");
}

// F9 held down for six seconds, well past the point where the player's keys
// are taken again (some fifty frames into the set-up steps), is one press:
// the game loads once and is back, not loading again every two seconds
// while the key stays down (the last of those loads would still run).
TEST(LoadingWaitSceneAfter, AQuickLoadKeyHeldThroughTheLoadLoadsOnce) {
    const std::vector<std::string> held = {"--hold", "quicksave:0.1@0.4", "--hold", "quickload:6@1.6"};
    const LoadRun run = RunLoad({"QuickLoadHeld", held, kAfterQuickLoad});
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_FALSE(run.loading.empty()) << run.outcome.out;
    EXPECT_EQ(Reported(run.loading, "active"), 0) << run.outcome.out;
    EXPECT_EQ(Reported(run.loading, "ready"), 1) << "loaded again while the key was held: " << run.outcome.out;
}

}   // namespace
