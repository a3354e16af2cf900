// What the console shows while the sample room plays: a default run on a
// fresh copy of the data tree, long enough for the navigation graph to grow
// and for the partner to come in and look for the player, writes to the
// console (and so to its log, "!console.txt") only the lines the game means
// for it; the characters' and the graph build's traces stay off it.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The traces of phase changes, sleep, estimates, movement and the graph's
// build, as their first words: none may reach the console of a default run.
const std::vector<std::string> kTraceStarts = {
    "Wychodze z SetFaza", "wychodze z SetFaza", "SetFaza: ",       "budzi sie z bSuspended",
    "przechodzi do bSuspended", "Odhaczam drzwi ", "Odhaczam klamke ", "PostProcesPath: ",
    "Launch estimated ", "Puszczam na sciezke", "UpdatePostac ",    "CPathMgr::FillPathTo",
    "Walnalem w podloge", "Jeden wezel dodany", "Kolizja z ",       "Odpalam awaryjny estimate",
};

TEST(ConsoleScene, ADefaultRunOfTheSampleRoomPrintsNoTraceLine) {
    test::SampleDataCopy copy;
    // Past the partner's arrival four seconds in, his three seconds' wait and
    // his first attempts to follow the player.
    const test::HarnessOutcome run =
        test::RunHarness(test::SampleRoomArgs(copy.Root().string(), {"--frames", "450"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = copy.Read("!console.txt");
    ASSERT_FALSE(log.empty());
    // The graph was grown in this run, as its own line says, and the partner came in.
    EXPECT_NE(log.find("Nie ma sciezek!"), std::string::npos) << log;
    EXPECT_NE(run.out.find("character partner_spawner "), std::string::npos) << run.out;

    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const std::string& trace : kTraceStarts)
            EXPECT_NE(line.rfind(trace, 0), 0u) << "a trace on the console: " << line;
}

}  // namespace
