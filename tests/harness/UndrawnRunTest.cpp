// zorv-harness's --undrawn: the frames go to the graphics driver as always but
// reach no pixel. The scene tests judged by their report alone run that way to
// spare the software driver, which holds only while the game's course does not
// depend on its drawing: the same seeded run reports the same drawn or not.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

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

TEST(UndrawnRun, IsRefusedWithAShotItWouldLeaveBlank) {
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
