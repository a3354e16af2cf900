// The sample room's barrel, ball and bracket, bodies built of a cylinder, a
// sphere and a construction prefab of their own, run headless by zorv-harness:
// through the player's strafe to the right they rest on the floor, asleep, and
// the inertia files of the four prefabs are written by the first run and only
// read by the next; walked into, they are pushed aside and come to rest on the
// floor again.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Judged by the report alone: the frames reach no pixel.
test::HarnessOutcome RunScene(test::SampleDataCopy& copy, std::vector<std::string> more) {
    more.push_back("--undrawn");
    return test::RunHarness(test::SampleRoomArgs(copy.Root().string(), more), std::chrono::minutes(10));
}

// Two seconds of strafing right, ten seconds in all.
test::HarnessOutcome RunStrafingRight(test::SampleDataCopy& copy) {
    return RunScene(copy, {"--hold", "right:2", "--seconds", "10"});
}

// The inertia files, one per prefab a body of the room is built of.
const char* const kInertiaFiles[] = {
    "!opt/rigid_body_physics_parameters/prefabs_special_rigidbody_box.txt",
    "!opt/rigid_body_physics_parameters/prefabs_special_rigidbody_cylinder.txt",
    "!opt/rigid_body_physics_parameters/prefabs_special_rigidbody_sphere.txt",
    "!opt/rigid_body_physics_parameters/prefabs_object_physics_bracket_object_physics.txt",
};

TEST(ConstructionScene, BarrelBallAndBracketRestOnTheFloorAndTheInertiaFilesAreWrittenOnce) {
    test::SampleDataCopy copy;
    const test::HarnessOutcome first = RunStrafingRight(copy);
    ASSERT_EQ(first.status, 0) << first.err;

    // Where each stands on the floor: its centre half its height up (the
    // ball's a little lower should it have rolled onto a face).
    struct Resting {
        const char* name;
        double height;
    };
    const std::map<std::string, test::ReportedBody> bodies = test::ReportedBodies(first.out);
    for (const Resting& r : {Resting{"barrel", 28}, Resting{"ball", 16}, Resting{"bracket", 20}}) {
        auto it = bodies.find(r.name);
        ASSERT_NE(it, bodies.end()) << r.name << " has a body\n" << first.out;
        EXPECT_EQ(it->second.asleep, 1) << r.name;
        EXPECT_NEAR(it->second.at.y, r.height, 2.5) << r.name << " rests on the floor";
        EXPECT_GT(it->second.at.x, 60.0) << r.name << " stays in front of the start, to the right";
        EXPECT_GT(it->second.at.z, 300.0) << r.name;
    }

    std::map<std::string, std::string> written;
    std::map<std::string, fs::file_time_type> times;
    for (const char* file : kInertiaFiles) {
        ASSERT_TRUE(fs::exists(copy.Root() / file)) << file;
        written[file] = copy.Read(file);
        times[file] = fs::last_write_time(copy.Root() / file);
        EXPECT_NE(written[file].find("mesh_filename"), std::string::npos) << file;
    }

    const test::HarnessOutcome second = RunStrafingRight(copy);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(test::ReportedBodies(second.out).size(), bodies.size());
    for (const char* file : kInertiaFiles) {
        EXPECT_EQ(copy.Read(file), written[file]) << file;
        EXPECT_TRUE(fs::last_write_time(copy.Root() / file) == times[file]) << file << " was not written again";
    }
}

// Where the world file puts them, and how high the centre of each can rest
// above the floor: from its smallest half extent (lying on its widest side)
// to its largest (standing up).
struct Loose {
    const char* name;
    double x, z;
    double lowest, highest;
};
constexpr Loose kLoose[] = {
    {"barrel", 100, 390, 19, 28},   // 40 across, 56 high
    {"ball", 160, 390, 14.5, 16},   // 32 across, a pole or a face down
    {"bracket", 220, 390, 12, 24},  // 48 x 40 x 24
};

// The player walks forward past the start and strafes right along the row:
// the barrel, the ball and the bracket are shoved aside, and twelve seconds on
// each sleeps on the floor, neither sunk into it nor held up in the air. The
// walk crosses the tripwire, whose soldier would fire at the player: the
// console's "Invisible" keeps him unseen.
TEST(ConstructionScene, PushedAsideTheyComeToRestOnTheFloor) {
    test::SampleDataCopy copy;
    const test::HarnessOutcome o = RunScene(
        copy, {"--hold", "forward:0.5", "--hold", "right:4@0.7", "--seconds", "14", "--console", "1:Invisible 1"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::map<std::string, test::ReportedBody> bodies = test::ReportedBodies(o.out);
    for (const Loose& loose : kLoose) {
        auto it = bodies.find(loose.name);
        ASSERT_NE(it, bodies.end()) << loose.name << " has a body\n" << o.out;
        const test::WorldPoint& b = it->second.at;
        EXPECT_GT(std::hypot(b.x - loose.x, b.z - loose.z), 3.0) << loose.name << " was pushed";
        EXPECT_EQ(it->second.asleep, 1) << loose.name;
        EXPECT_GE(b.y, loose.lowest - 1.0) << loose.name << " is not in the floor";
        EXPECT_LE(b.y, loose.highest + 1.0) << loose.name << " rests on the floor";
    }
}

}  // namespace
