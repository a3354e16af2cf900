// The sample room's soldier dropped as his rigid-body rag doll by the harness
// a second after the world is ready, run headless and judged by the report and
// the picture: his ten part bodies are asleep within eight seconds, none below
// the floor, and where he stood the picture is no longer the standing
// soldier's; looked at, he lies stretched out in his uniform and none of the
// part boxes shows. A drop that names no skinned object ends the run with a
// message.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Point = test::WorldPoint;

const char* const kPartNames[] = {"tulow",    "glowa",     "lewe_ramie", "prawe_ramie", "lewe_przedramie",
                                  "prawe_przedramie", "lewe_udo", "prawe_udo", "lewa_lydka", "prawa_lydka"};

// The soldier's box and layer mode from his report line; false when missing.
bool FindSoldier(const std::string& out, Point& min, Point& max, int& mode) {
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, name, animKey, animation, modeKey, boxKey;
        Point at;
        double time = 0;
        words >> kind >> name;
        if (kind != "skinmesh" || name != "zolnierz1") continue;
        words >> at.x >> at.y >> at.z >> animKey >> animation >> time >> modeKey >> mode >> boxKey >> min.x >> min.y >>
            min.z >> max.x >> max.y >> max.z;
        return bool(words) && modeKey == "mode" && boxKey == "box";
    }
    return false;
}

// Eight seconds judged by the report and the last frame, the only ones drawn.
std::vector<std::string> Args(const test::SampleDataCopy& copy, const fs::path& shot, std::vector<std::string> more) {
    more.insert(more.begin(), {"--seconds", "8", "--shot", shot.string(), "--undrawn"});
    return test::SampleRoomArgs(copy.Root().string(), more);
}

TEST(RigidRagDollScene, TheDroppedSoldiersPartsSleepOnTheFloorWhereHeStood) {
    test::SampleDataCopy copy;
    const fs::path standingShot = copy.Scratch() / "standing.bmp", droppedShot = copy.Scratch() / "dropped.bmp";
    const test::HarnessOutcome standing = test::RunHarness(Args(copy, standingShot, {}), std::chrono::minutes(8));
    ASSERT_EQ(standing.status, 0) << standing.err;
    const test::HarnessOutcome dropped =
        test::RunHarness(Args(copy, droppedShot, {"--ragdoll", "60:zolnierz1"}), std::chrono::minutes(8));
    ASSERT_EQ(dropped.status, 0) << dropped.err;

    const std::map<std::string, test::ReportedBody> bodies = test::ReportedBodies(dropped.out);
    for (const char* name : kPartNames) {
        SCOPED_TRACE(name);
        auto it = bodies.find(name);
        ASSERT_NE(it, bodies.end()) << dropped.out;
        EXPECT_EQ(it->second.asleep, 1);
        // A part is ten units thick: lying on the floor its centre is five above it.
        EXPECT_GE(it->second.at.y, 4.0) << "not below the floor";
        // Lying on the floor or on another part, never left hanging where a
        // joint let go of it.
        EXPECT_LT(it->second.at.y, 30.0) << "he lies down";
        EXPECT_LT(std::hypot(it->second.at.x + 110, it->second.at.z - 440), 150) << "where the soldier stood";
    }
    EXPECT_EQ(test::ReportedBodies(standing.out).count("tulow"), 0u);

    Point min, max, player;
    int mode = -1;
    ASSERT_TRUE(FindSoldier(standing.out, min, max, mode)) << standing.out;
    EXPECT_EQ(mode, 1);
    Point droppedMin, droppedMax;
    ASSERT_TRUE(FindSoldier(dropped.out, droppedMin, droppedMax, mode)) << dropped.out;
    EXPECT_EQ(mode, 6) << "the skeleton follows the rag doll";
    ASSERT_TRUE(test::FindPlayer(standing.out, player)) << standing.out;

    // Where the standing soldier's trunk is in the picture (kept inside the
    // screen), the dropped one's picture shows something else: his trunk
    // with the arms held before it, about 50 across (he stands at the
    // picture's left edge, the half nearer its middle in view).
    const test::Picture a = test::Picture::FromBmp(test::ReadWholeFile(standingShot));
    const test::Picture b = test::Picture::FromBmp(test::ReadWholeFile(droppedShot));
    ASSERT_GT(a.width, 0u);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const test::View view = test::View::FromBody(player, a.width, a.height);
    const double middle = (min.x + max.x) / 2, half = 25, height = max.y - min.y;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(view.Project({middle - half, min.y + 0.75 * height, min.z}, x0, y0));
    ASSERT_TRUE(view.Project({middle + half, min.y + 0.3 * height, min.z}, x1, y1));
    x0 = std::clamp(x0, 0.0, double(a.width)), x1 = std::clamp(x1, 0.0, double(a.width));
    y0 = std::clamp(y0, 0.0, double(a.height)), y1 = std::clamp(y1, 0.0, double(a.height));
    ASSERT_GT((x1 - x0) * (y1 - y0), 400) << "the soldier is in view";
    double sum = 0;
    int n = 0;
    for (auto y = uint32_t(y0); y < uint32_t(y1); ++y)
        for (auto x = uint32_t(x0); x < uint32_t(x1); ++x, ++n) {
            int ca[3], cb[3];
            a.At(x, y, ca);
            b.At(x, y, cb);
            for (int c = 0; c < 3; ++c) sum += std::abs(ca[c] - cb[c]);
        }
    EXPECT_GT(sum / (3.0 * n), 12.0) << "he no longer stands there, in " << x0 << ".." << x1 << " x " << y0 << ".." << y1;
}

// The share of the middle of the picture (from 30 % to 70 % across and down)
// whose pixels are of a kind.
double MiddleShare(const test::Picture& p, bool (*kind)(const int[3])) {
    int taken = 0, all = 0;
    for (auto y = uint32_t(0.3 * p.height); y < uint32_t(0.7 * p.height); ++y)
        for (auto x = uint32_t(0.3 * p.width); x < uint32_t(0.7 * p.width); ++x, ++all) {
            int rgb[3];
            p.At(x, y, rgb);
            taken += kind(rgb) ? 1 : 0;
        }
    return all ? double(taken) / all : 0.0;
}

// The part boxes' grey bricks, warmed by the room's lamps and in the shade
// of the lying body: red, green and blue falling by a few levels each, blue
// still above three quarters of red, and darker than the lit floor. The floor
// tiles, their grout and the skin fall more steeply to blue or are lighter;
// the uniform's green stands above its red; the weapon in view is neutral.
bool GreyBrick(const int rgb[3]) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    return r >= g && g >= b && b * 100 >= r * 78 && r - b >= 12 && r - b <= 30 && b >= 40 && r <= 125;
}

// The uniform: olive, or the camouflage's darker brown and green.
bool Uniform(const int rgb[3]) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    return g > 12 && b * 100 < g * 85 && r * 100 < g * 135 && r + g + b < 420;
}

// The view turned to the dropped soldier all along, the last frame with him
// lying in the middle of it: what shows is his body in its uniform, not the
// ten boxes the rag doll is made of, and he lies stretched out on the floor.
TEST(RigidRagDollScene, WhatShowsOfTheDroppedSoldierIsHisBodyNotItsBoxes) {
    test::SampleDataCopy copy;
    const fs::path shot = copy.Scratch() / "lying.bmp";
    const test::HarnessOutcome run =
        test::RunHarness(Args(copy, shot, {"--ragdoll", "60:zolnierz1", "--look", "0:zolnierz1"}), std::chrono::minutes(8));
    ASSERT_EQ(run.status, 0) << run.err;
    const test::Picture lying = test::Picture::FromBmp(test::ReadWholeFile(shot));
    ASSERT_GT(lying.width, 0u);
    const double boxes = MiddleShare(lying, GreyBrick), body = MiddleShare(lying, Uniform);
    EXPECT_LT(boxes, 0.04) << "no part box is drawn";
    EXPECT_GT(body, 0.03) << "his body is drawn where he lies";

    Point min, max;
    int mode = -1;
    ASSERT_TRUE(FindSoldier(run.out, min, max, mode)) << run.out;
    EXPECT_EQ(mode, 6);
    EXPECT_LT(max.y, 60.0) << "lying down";
    EXPECT_GT(std::max(max.x - min.x, max.z - min.z), 100.0) << "stretched out, not crumpled where he stood";
}

TEST(RigidRagDollScene, ADropThatNamesNoSkinnedObjectEndsTheRun) {
    test::SampleDataCopy copy;
    for (const char* bad : {"5:nobody", "x:zolnierz1", "5:"}) {
        SCOPED_TRACE(bad);
        const test::HarnessOutcome o = test::RunHarness({"--data", copy.Root().string(), "--world", "worlds\\test.w",
                                                         "--frames", "10", "--ragdoll", bad, "--undrawn"});
        EXPECT_NE(o.status, 0);
        EXPECT_NE(o.err.find("--ragdoll"), std::string::npos) << o.err;
    }
}

}   // namespace
