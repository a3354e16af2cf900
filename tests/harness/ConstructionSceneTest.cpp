// The sample room's barrel, ball and bracket, bodies built of a cylinder, a
// sphere and a construction prefab of their own, run headless by zorv-harness:
// through the player's strafe to the right they rest on the floor, asleep, and
// the inertia files of the four prefabs are written by the first run and only
// read by the next.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Body {
    double x = 0, y = 0, z = 0;
    int asleep = -1;
};

// The report's body lines by name; a line that does not read whole is left out.
std::map<std::string, Body> Bodies(const std::string& out) {
    std::map<std::string, Body> bodies;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, name, key;
        Body b;
        words >> kind >> name >> b.x >> b.y >> b.z >> key >> b.asleep;
        if (kind == "body" && words && key == "asleep") bodies[name] = b;
    }
    return bodies;
}

// The run: two seconds of strafing right, ten seconds in all.
test::HarnessOutcome Run(test::SampleDataCopy& copy) {
    return test::RunHarness({"--data", copy.Root().string(), "--world", "worlds\\test.w", "--step", "0.02", "--seed",
                             "1", "--hold", "right:2", "--seconds", "10", "--report"},
                            std::chrono::minutes(10));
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
    const test::HarnessOutcome first = Run(copy);
    ASSERT_EQ(first.status, 0) << first.err;

    // Where each stands on the floor: its centre half its height up (the
    // ball's a little lower should it have rolled onto a face).
    struct Resting {
        const char* name;
        double height;
    };
    const std::map<std::string, Body> bodies = Bodies(first.out);
    for (const Resting& r : {Resting{"barrel", 28}, Resting{"ball", 16}, Resting{"bracket", 20}}) {
        auto it = bodies.find(r.name);
        ASSERT_NE(it, bodies.end()) << r.name << " has a body\n" << first.out;
        EXPECT_EQ(it->second.asleep, 1) << r.name;
        EXPECT_NEAR(it->second.y, r.height, 2.5) << r.name << " rests on the floor";
        EXPECT_GT(it->second.x, 60.0) << r.name << " stays in front of the start, to the right";
        EXPECT_GT(it->second.z, 300.0) << r.name;
    }

    std::map<std::string, std::string> written;
    std::map<std::string, fs::file_time_type> times;
    for (const char* file : kInertiaFiles) {
        ASSERT_TRUE(fs::exists(copy.Root() / file)) << file;
        written[file] = copy.Read(file);
        times[file] = fs::last_write_time(copy.Root() / file);
        EXPECT_NE(written[file].find("mesh_filename"), std::string::npos) << file;
    }

    const test::HarnessOutcome second = Run(copy);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Bodies(second.out).size(), bodies.size());
    for (const char* file : kInertiaFiles) {
        EXPECT_EQ(copy.Read(file), written[file]) << file;
        EXPECT_TRUE(fs::last_write_time(copy.Root() / file) == times[file]) << file << " was not written again";
    }
}

}  // namespace
