// A soldier in the sample room, run headless by zorv-harness and judged by his
// report line. The player walks from the start point toward the door, through
// the laser tripwire, and stops short of the pressure plate (whose door scene
// would take the camera away). The tripwire's chain bursts the cask, whose
// death starts the respawner "spawner" at the back of the room: its soldier
// appears there keeping watch, sees the player ahead of him, and runs at him
// along the navigation graph. With the console's "Invisible 1" he never sees
// him and keeps watch where he appeared, and a quick save and load bring him
// back there.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::WorldPoint;

// Where the world puts the respawner, and the phase it starts its soldier in.
const WorldPoint kSpawner{-400, 0, -500};
constexpr const char* kWatching = "czuwa";
// How far the soldier must have come toward the player.
constexpr double kApproach = 300;
// Put on the ground, the soldier may stand this far from the respawner's point.
constexpr double kGroundTolerance = 8;

struct CharacterLine {
    WorldPoint at;
    std::string phase;
    double health = 0;
    int sees = -1;
    int place = -2;
};

struct Report {
    WorldPoint player;
    bool hasPlayer = false;
    std::map<std::string, CharacterLine> characters;
    std::vector<std::string> badLines;   // character lines whose keys are not where they should be
};

// A character line is read only when every key stands where it should; keys
// added after the last one read are allowed.
Report Read(const std::string& out) {
    Report r;
    r.hasPlayer = test::FindPlayer(out, r.player);
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, name, phaseKey, healthKey, seesKey, placeKey;
        words >> kind;
        if (kind != "character") continue;
        CharacterLine c;
        words >> name >> c.at.x >> c.at.y >> c.at.z >> phaseKey >> c.phase >> healthKey >> c.health >> seesKey >>
            c.sees >> placeKey >> c.place;
        if (words && phaseKey == "phase" && healthKey == "health" && seesKey == "sees" && placeKey == "place")
            r.characters[name] = c;
        else
            r.badLines.push_back(text);
    }
    return r;
}

double Distance(const WorldPoint& a, const WorldPoint& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

struct SceneRun {
    test::HarnessOutcome outcome;
    Report report;
};

// The walk: six tenths of a second forward take the player through the beam and
// leaves him before the plate. The soldier's senses wake 150 frames into the
// world and his contact check 240 frames in; a coarse step keeps the frames
// few while the run lasts long enough for his run at the player. He fires at
// the player once he stands aiming: the console's "God" keeps the player
// alive, so the soldier does not go back to his watch over a dead player.
// The run is judged by its report alone: its frames reach no pixel.
std::unique_ptr<SceneRun> RunScene(const std::vector<std::string>& more) {
    test::SampleDataCopy copy;
    std::vector<std::string> args = {"--data", copy.Root().string(), "--world", "worlds\\test.w", "--step", "0.04",
                                     "--seed", "1", "--report", "--hold", "forward:0.6", "--frames", "160",
                                     "--console", "1:God 1", "--undrawn"};
    args.insert(args.end(), more.begin(), more.end());
    auto run = std::make_unique<SceneRun>();
    run->outcome = test::RunHarness(args, std::chrono::minutes(10));
    run->report = Read(run->outcome.out);
    return run;
}

TEST(CharacterScene, TheRespawnedSoldierSeesThePlayerAndRunsAtHimAlongTheGraph) {
    const std::unique_ptr<SceneRun> run = RunScene({});
    ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
    const Report& r = run->report;
    EXPECT_TRUE(r.badLines.empty()) << r.badLines.front();
    ASSERT_TRUE(r.hasPlayer) << run->outcome.out;
    ASSERT_EQ(r.characters.count("spawner"), 1u) << run->outcome.out;
    const CharacterLine& soldier = r.characters.at("spawner");
    EXPECT_NE(soldier.phase, kWatching) << "he noticed the player";
    EXPECT_GT(soldier.health, 0);
    // He came at the player, not merely away from where he appeared.
    EXPECT_GE(Distance(kSpawner, soldier.at), kApproach) << run->outcome.out;
    EXPECT_LE(Distance(soldier.at, r.player), Distance(kSpawner, r.player) - kApproach) << run->outcome.out;
    EXPECT_GE(soldier.place, 0) << "he stands on a place of the graph";
}

TEST(CharacterScene, WhileThePlayerIsInvisibleTheSoldierKeepsWatchWhereHeAppeared) {
    const std::unique_ptr<SceneRun> run = RunScene({"--console", "1:Invisible 1"});
    ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
    const Report& r = run->report;
    EXPECT_TRUE(r.badLines.empty()) << r.badLines.front();
    ASSERT_EQ(r.characters.count("spawner"), 1u) << run->outcome.out;
    const CharacterLine& soldier = r.characters.at("spawner");
    EXPECT_EQ(soldier.phase, kWatching);
    EXPECT_EQ(soldier.sees, 0);
    EXPECT_LT(Distance(kSpawner, soldier.at), kGroundTolerance) << run->outcome.out;
}

// A quick save while the soldier keeps watch and a quick load a second later:
// the load clears the characters and makes them again from the save, so he
// stands where he was, once, in his phase and with his health.
TEST(CharacterScene, AQuickSaveAndLoadBringTheWatchingSoldierBackOnce) {
    const std::unique_ptr<SceneRun> run = RunScene(
        {"--console", "1:Invisible 1", "--hold", "quicksave:0.1@4.0", "--hold", "quickload:0.1@5.0"});
    ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
    const Report& r = run->report;
    EXPECT_TRUE(r.badLines.empty()) << r.badLines.front();
    ASSERT_EQ(r.characters.count("spawner"), 1u) << run->outcome.out;
    size_t lines = 0;
    for (size_t at = run->outcome.out.find("character spawner "); at != std::string::npos;
         at = run->outcome.out.find("character spawner ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << run->outcome.out;
    const CharacterLine& soldier = r.characters.at("spawner");
    EXPECT_EQ(soldier.phase, kWatching);
    EXPECT_EQ(soldier.health, 100);
    EXPECT_LT(Distance(kSpawner, soldier.at), kGroundTolerance) << run->outcome.out;
}

}   // namespace
