// The sample room's crates as rigid bodies, run headless by zorv-harness and
// judged by their report lines and pictures: left alone they sleep where the
// world file puts them; the player strafing left into the stack of three
// beside the start point topples it, and the crates come to rest on the
// floor or on one another, asleep.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Point = test::WorldPoint;
using test::FindPlayer;
using test::View;

double Horizontal(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.z - b.z); }

using Body = test::ReportedBody;

// The crates' centres as worlds\test.w places them: 64 units a side, so a
// crate on the floor has its centre 32 above it.
constexpr double kCrate = 64, kHalf = 32;
const std::map<std::string, Point>& WorldFileCrates() {
    static const std::map<std::string, Point> crates = {
        {"crate1", {-300, 32, 200}}, {"crate2", {-230, 32, 190}}, {"crate3", {-268, 96, 196}},
        {"stack1", {-200, 32, 275}}, {"stack2", {-200, 96, 275}}, {"stack3", {-200, 160, 275}},
    };
    return crates;
}

// The report's body lines of the crates by name (the room's other bodies have
// scenes of their own).
std::map<std::string, Body> Bodies(const std::string& out) {
    std::map<std::string, Body> bodies = test::ReportedBodies(out);
    std::erase_if(bodies, [](const auto& body) { return !WorldFileCrates().count(body.first); });
    return bodies;
}

std::vector<std::string> SceneArgs(test::SampleDataCopy& copy, std::vector<std::string> more) {
    return test::SampleRoomArgs(copy.Root().string(), more);
}

// Where the stack's upper two crates stood, in the picture: the near face
// (z 243) from one crate height to the top (192), shrunk by a tenth so
// that neighbouring pixels do not count. False when it is not wholly in view.
bool UpperStackRegion(const View& view, double& left, double& top, double& right, double& bottom) {
    const Point corners[2] = {{-232 + 6.4, 192 - 12.8, 243}, {-168 - 6.4, 64 + 12.8, 243}};
    double x[2], y[2];
    for (int i = 0; i < 2; ++i)
        if (!view.Project(corners[i], x[i], y[i])) return false;
    left = x[0] / view.width, right = x[1] / view.width, top = y[0] / view.height, bottom = y[1] / view.height;
    return left >= 0 && right <= 1 && top >= 0 && bottom <= 1 && (right - left) * view.width >= 8 &&
           (bottom - top) * view.height >= 8;
}

// Left alone for a second, every crate sleeps where the world file puts it.
TEST(RigidBodyScene, TheCratesSleepWhereTheWorldFilePutsThem) {
    test::SampleDataCopy copy;
    const test::HarnessOutcome o = test::RunHarness(SceneArgs(copy, {"--seconds", "1", "--undrawn"}));
    ASSERT_EQ(o.status, 0) << o.err;
    const std::map<std::string, Body> bodies = Bodies(o.out);
    EXPECT_EQ(bodies.size(), WorldFileCrates().size()) << o.out;
    for (const auto& [name, at] : WorldFileCrates()) {
        auto it = bodies.find(name);
        ASSERT_NE(it, bodies.end()) << name << " has a body\n" << o.out;
        EXPECT_EQ(it->second.asleep, 1) << name;
        EXPECT_NEAR(it->second.at.x, at.x, 0.01) << name;
        EXPECT_NEAR(it->second.at.y, at.y, 0.01) << name;
        EXPECT_NEAR(it->second.at.z, at.z, 0.01) << name;
    }
}

// Two seconds of strafing left carry the player into the stack's lower two
// crates and push them out from under the top one. Fifteen seconds on, every crate
// sleeps, none below the floor, each lying on the floor or one crate height
// above another; the upper crates have come down. After the strafe the player
// walks back, and so does the player of a run without the strafe (who strafes
// afterwards, away from the stack): both see where the stack stood, full of
// crates in one picture and not in the other. The strafe crosses the laser
// tripwire, whose alarm brings a soldier in: the player is kept alive and
// unseen, so that the pictures are taken from his eye and not from the floor.
// His partner, who comes in behind him and would stop in front of him, is sent
// to the smoking crate at the back of the room, out of the picture.
TEST(RigidBodyScene, ThePlayerTopplesTheStackAndTheCratesComeToRest) {
    test::SampleDataCopy copy;
    const auto before = copy.Scratch() / "before.bmp", after = copy.Scratch() / "after.bmp";
    // Only the last frames of each run reach a pixel: the pictures are judged
    // by the saved frame alone.
    const std::vector<std::string> unharmed = {"--console", "1:God 1", "--console", "1:Invisible 1", "--undrawn"};
    std::vector<std::string> standingArgs = {"--hold", "back:2", "--hold", "left:2@2", "--seconds", "4.5",
                                             "--shot", before.string()};
    standingArgs.insert(standingArgs.end(), unharmed.begin(), unharmed.end());
    const test::HarnessOutcome standing = test::RunHarness(SceneArgs(copy, standingArgs));
    ASSERT_EQ(standing.status, 0) << standing.err;
    std::vector<std::string> toppledArgs = {"--hold", "left:2", "--hold", "back:2@2.5", "--seconds", "15",
                                            "--use-target", "rozkaz_partnera", "--hold", "use:0.1@8",
                                            "--shot", after.string()};
    toppledArgs.insert(toppledArgs.end(), unharmed.begin(), unharmed.end());
    const test::HarnessOutcome toppled = test::RunHarness(SceneArgs(copy, toppledArgs), std::chrono::minutes(10));
    ASSERT_EQ(toppled.status, 0) << toppled.err;

    const std::map<std::string, Body> bodies = Bodies(toppled.out);
    ASSERT_EQ(bodies.size(), WorldFileCrates().size()) << toppled.out;
    for (const auto& [name, body] : bodies) {
        EXPECT_EQ(body.asleep, 1) << name;
        EXPECT_GE(body.at.y, kHalf - 1.0) << name << " is not below the floor";
        bool resting = std::abs(body.at.y - kHalf) <= 4.0;
        for (const auto& [other, below] : bodies)
            resting = resting || (other != name && std::abs(body.at.y - below.at.y - kCrate) <= 4.0 &&
                                  Horizontal(body.at, below.at) < kCrate * std::sqrt(2.0));
        EXPECT_TRUE(resting) << name << " at height " << body.at.y << " lies on the floor or on a crate";
    }
    for (const char* upper : {"stack2", "stack3"}) {
        const Point start = WorldFileCrates().at(upper);
        const Body& now = bodies.at(upper);
        EXPECT_GT(Horizontal(now.at, start) + std::abs(now.at.y - start.y), kHalf) << upper << " moved";
    }
    EXPECT_LT(bodies.at("stack3").at.y, WorldFileCrates().at("stack3").y - kHalf) << "the stack no longer stands";

    // The pictures: the mean colour where the upper crates stood differs.
    Point p0, p1;
    ASSERT_TRUE(FindPlayer(standing.out, p0)) << standing.out;
    ASSERT_TRUE(FindPlayer(toppled.out, p1)) << toppled.out;
    const test::Picture a = test::Picture::FromBmp(test::ReadWholeFile(before));
    const test::Picture b = test::Picture::FromBmp(test::ReadWholeFile(after));
    ASSERT_GT(a.width, 0u);
    ASSERT_GT(b.width, 0u);
    double r0[4], r1[4];
    ASSERT_TRUE(UpperStackRegion(View::FromBody(p0, a.width, a.height), r0[0], r0[1], r0[2], r0[3]))
        << "the standing stack is in view from " << p0.x << " " << p0.z;
    ASSERT_TRUE(UpperStackRegion(View::FromBody(p1, b.width, b.height), r1[0], r1[1], r1[2], r1[3]))
        << "its place is in view from " << p1.x << " " << p1.z;
    const std::vector<double> crates = a.Mean(r0[0], r0[1], r0[2], r0[3]);
    const std::vector<double> empty = b.Mean(r1[0], r1[1], r1[2], r1[3]);
    EXPECT_GT(crates[0], crates[2] + 10) << "wood: more red than blue where the crates stand";
    EXPECT_GT(test::Distance(crates, empty), 12.0) << "the place the upper crates left looks otherwise";
}

} // namespace
