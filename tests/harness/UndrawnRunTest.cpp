// zorv-harness's --undrawn: the frames go to the graphics driver as always but
// reach no pixel. The scene tests judged by their report alone run that way to
// spare the software driver, which holds only while the game's course does not
// depend on its drawing: the same seeded run reports the same drawn or not.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::Picture;

// The report without its "fps" line, the one line that follows the machine's
// speed rather than the game.
std::string WithoutFps(const std::string& out) {
    std::istringstream lines(out);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("fps ", 0) != 0) kept += line + "\n";
    return kept;
}

// Through the tripwire into the soldier's fire, the player kept alive, with
// the view turned to the soldier and the fire key held: the characters see,
// run and shoot, bodies and effects come and go.
TEST(UndrawnRun, ReportsWhatTheSameRunDrawnReports) {
    const std::vector<std::string> scene = {"--hold", "forward:0.6", "--console", "1:God 1", "--look", "40:spawner",
                                            "--hold", "fire:1@2", "--frames", "150"};
    std::string reports[2];
    for (int undrawn = 0; undrawn < 2; ++undrawn) {
        test::SampleDataCopy copy;
        std::vector<std::string> more = scene;
        if (undrawn) more.push_back("--undrawn");
        const test::HarnessOutcome o = test::RunHarness(test::SampleRoomArgs(copy.Root().string(), more));
        ASSERT_EQ(o.status, 0) << o.err;
        reports[undrawn] = WithoutFps(o.out);
    }
    ASSERT_NE(reports[0].find("\ncharacter "), std::string::npos) << reports[0];
    EXPECT_EQ(reports[1], reports[0]);
}

// With a fixed step the run knows its last frames and draws them again: the
// saved frame is the one the drawn run saves, down to what the first drawn
// frames could not have caught up with (the post-processing's glow and its
// lens flares follow the frames before them a little).
TEST(UndrawnRun, ASteppedRunDrawsItsLastFramesForTheShot) {
    Picture pictures[2];
    for (int undrawn = 0; undrawn < 2; ++undrawn) {
        // Each on a tree of its own: the caches the first run writes would
        // change the console lines the second shows.
        test::SampleDataCopy copy;
        const std::string shot = (copy.Scratch() / (undrawn ? "undrawn.bmp" : "drawn.bmp")).string();
        std::vector<std::string> args = {"--data", copy.Root().string(), "--world", "worlds\\test.w", "--step",
                                         "0.02", "--hold", "forward:0.5", "--frames", "40", "--shot", shot};
        if (undrawn) args.push_back("--undrawn");
        const test::HarnessOutcome o = test::RunHarness(args);
        ASSERT_EQ(o.status, 0) << o.err;
        pictures[undrawn] = Picture::FromBmp(test::ReadWholeFile(shot));
        ASSERT_GT(pictures[undrawn].width, 0u);
    }
    ASSERT_EQ(pictures[0].bgr.size(), pictures[1].bgr.size());
    double difference = 0;
    for (size_t i = 0; i < pictures[0].bgr.size(); ++i)
        difference += std::abs(int(pictures[0].bgr[i]) - int(pictures[1].bgr[i]));
    EXPECT_LT(difference / double(pictures[0].bgr.size()), 2.0);
    // Nor does any part of it differ much: what the frames keep from the
    // frames before (the window projector's shadow map on the floor ahead)
    // is drawn again with them.
    ASSERT_EQ(pictures[0].width, pictures[1].width);
    constexpr uint32_t kBlock = 32;
    double worst = 0;
    uint32_t worstLeft = 0, worstTop = 0;
    for (uint32_t top = 0; top + kBlock <= pictures[0].height; top += kBlock)
        for (uint32_t left = 0; left + kBlock <= pictures[0].width; left += kBlock) {
            double blockDifference = 0;
            for (uint32_t y = top; y < top + kBlock; ++y)
                for (uint32_t x = left; x < left + kBlock; ++x) {
                    int drawn[3], undrawn[3];
                    pictures[0].At(x, y, drawn);
                    pictures[1].At(x, y, undrawn);
                    for (int c = 0; c < 3; ++c) blockDifference += std::abs(drawn[c] - undrawn[c]);
                }
            blockDifference /= 3.0 * kBlock * kBlock;
            if (blockDifference > worst) worst = blockDifference, worstLeft = left, worstTop = top;
        }
    EXPECT_LT(worst, 4.0) << "the " << kBlock << "-pixel block at " << worstLeft << ", " << worstTop;
    // Not blank: the room is lit.
    const std::vector<double> mean = pictures[1].Mean(0, 0, 1, 1);
    EXPECT_GT(mean[0] + mean[1] + mean[2], 60.0);
}

// Without a step the last frames cannot be known: a shot would be blank.
TEST(UndrawnRun, IsRefusedWithAShotWithoutAFixedStep) {
    test::SampleDataCopy copy;
    const std::string shot = (copy.Scratch() / "last.bmp").string();
    const test::HarnessOutcome o = test::RunHarness(
        {"--data", copy.Root().string(), "--world", "worlds\\test.w", "--frames", "1", "--shot", shot, "--undrawn"});
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("--undrawn"), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty());
    EXPECT_TRUE(test::ReadWholeFile(shot).empty()) << "no picture is written";
}

} // namespace
