// A game saved in the sample room and loaded from the menu after a new game
// took the run to the campaign's first world. The load goes back to the room:
// it reads the room's navigation graph at once, then the world-entry counter
// reads it again at its frame 60 while the partner the save brought back
// stands on it. The run goes on for seconds after that (the partner wakes now
// and then to follow the player, who walks away from him) under the
// sanitizers, and must end whole with the partner on a place of the graph.
#include "tests/harness/MenuInput.h"
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

using menuinput::kRowX;
using menuinput::RowY;
using menuinput::Script;

struct SavedGameRun {
    test::HarnessOutcome outcome;
    std::string console;
};

// The partner comes in some four seconds into the room. At frame 320 the menu
// opens and the game is saved on the save page's first row; the menu again
// and a new game, which starts the campaign's world; once that stands, the
// menu and a double click on the load page's first row, the room's save,
// about frame 880. The player walks back from the partner from 23 s on, and
// the run ends 12 s after the load.
const SavedGameRun& LoadedAcrossWorlds() {
    static const SavedGameRun run = [] {
        Script s;
        s.Key(320, "Escape").Key(323, "Space");   // Space skips the menu's opening
        s.Click(360, kRowX, RowY(3));             // Save
        s.Click(400, 290, 604 + 16);              // the save page's Save
        s.Key(440, "Escape");
        s.Click(470, kRowX, RowY(0));             // New game
        s.Click(510, 460, 380 + 16);              // Yes
        s.Click(550, 770, 592 + 16);              // Start
        s.Key(800, "Escape");
        s.Click(830, kRowX, RowY(2));             // Load
        s.Click(870, 650, 220 + 23).Key(876, "mouse");   // a double click on the first row
        test::SampleDataCopy copy;
        std::vector<std::string> args = test::SampleRoomArgs(
            copy.Root().string(), {"--frames", "1500", "--undrawn", "--hold", "back:0.95@23"});
        args.insert(args.end(), s.Args().begin(), s.Args().end());
        SavedGameRun r;
        r.outcome = test::RunHarness(args, std::chrono::minutes(10));
        r.console = copy.Read("!console.txt");
        return r;
    }();
    return run;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SavedGameScene, ALoadBackIntoTheRoomKeepsThePartnerOnTheGraphItReadsTwice) {
    const SavedGameRun& run = LoadedAcrossWorlds();
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const auto world = test::ReportLines(run.outcome.out, "world");
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(world[0].at(1), "worlds\\test.w") << "the load went back to the room";
    // Built on the room's and the campaign's first entries, then read twice
    // after the load: by the load itself and by the counter.
    EXPECT_EQ(Count(run.console, "Nie ma sciezek!"), 2u) << run.console;
    EXPECT_EQ(Count(run.console, "Czas czytania sciezek: "), 2u) << run.console;

    const auto graph = test::ReportLines(run.outcome.out, "paths");
    ASSERT_EQ(graph.size(), 1u);
    const int places = std::stoi(test::ValueOf(graph[0], "places"));
    EXPECT_GT(places, 0);
    const auto characters = test::ReportLines(run.outcome.out, "character");
    ASSERT_EQ(characters.size(), 1u) << run.outcome.out;
    const auto& partner = characters[0];
    EXPECT_EQ(partner.at(1), "partner_spawner");
    EXPECT_EQ(test::ValueOf(partner, "dead"), "0");
    const int place = std::stoi(test::ValueOf(partner, "place"));
    EXPECT_GE(place, 0) << "the partner stands on the graph";
    EXPECT_LT(place, 3200) << "a place id a path can have";
}

}  // namespace
