// The sample movie played by zorv-harness before the world: every picture the
// file counts is shown and the run goes on to its world; a movie that cannot
// be played shows nothing and keeps the run going.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The count of the "movie frames N" line; -1 without one.
int MovieFrames(const std::string& out) {
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, key;
        int n = -1;
        if (words >> kind >> key >> n && kind == "movie" && key == "frames") return n;
    }
    return -1;
}

TEST(MovieScene, TheSampleMovieShowsEveryPictureBeforeTheWorld) {
    test::SampleDataCopy copy;
    ASSERT_FALSE(copy.Read("movies/intro.avi").empty());

    const test::HarnessOutcome run = test::RunHarness(
        {"--data", copy.Root().string(), "--movie", "movies\\intro.avi", "--frames", "1", "--report"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The sample's two seconds at 25 pictures a second (tools/make_movie; the
    // movie player's own tests check the count against the file's).
    EXPECT_EQ(MovieFrames(run.out), 50) << run.out;
    EXPECT_NE(run.out.find("player "), std::string::npos);   // the world ran after it
}

TEST(MovieScene, AMovieThatCannotBePlayedShowsNothingAndTheRunGoesOn) {
    test::SampleDataCopy copy;
    const test::HarnessOutcome run = test::RunHarness(
        {"--data", copy.Root().string(), "--movie", "movies\\missing.avi", "--frames", "1", "--report"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(MovieFrames(run.out), 0) << run.out;
}

} // namespace
