// The characters' navigation graph in the sample room, run headless by
// zorv-harness twice on one copy of the data tree: the first run finds no
// cache, grows a path from each generator mesh that does not stand in an
// earlier path and writes "worlds\test.w.pth"; the second reads that cache
// back instead and, with the path drawing switched on, shows the graph's green
// links on the floor.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kCache = "worlds/test.w.pth";
constexpr const char* kConsoleLog = "!console.txt";
constexpr const char* kNoCacheLine = "Nie ma sciezek!";
// Of the sample room's three generator meshes one stands on a place of the
// first one's path and grows nothing.
constexpr int kGrownPaths = 2;
// The far half of the room's floor, ahead of the player's start: x from wall
// to wall, z from a little ahead of the eye to the far wall (z = 768).
constexpr double kRoomHalfWidth = 512.0, kFarWall = 768.0;

struct GraphRun {
    test::HarnessOutcome outcome;
    test::Picture shot;
    test::View view;
    bool hasCamera = false;
    int paths = -1, places = -1;
    std::string console;   // the run's own console log
};

// A seeded run of the sample room on the copy, stepped at fifty frames a
// second, saving its last frame and reporting, with `more` arguments. The
// console log of earlier runs is removed first, so what it holds afterwards
// is this run's.
GraphRun RunOn(const test::SampleDataCopy& copy, const std::string& shotName, const std::vector<std::string>& more) {
    std::error_code ec;
    fs::remove(copy.Root() / kConsoleLog, ec);
    const std::string file = (copy.Scratch() / shotName).string();
    std::vector<std::string> args = test::SampleRoomArgs(copy.Root().string(), {"--shot", file});
    args.insert(args.end(), more.begin(), more.end());
    GraphRun run;
    run.outcome = test::RunHarness(args);
    run.shot = test::Picture::FromBmp(test::ReadWholeFile(file));
    run.console = copy.Read(kConsoleLog);
    std::istringstream lines(run.outcome.out);
    for (std::string text; std::getline(lines, text);) {
        test::WorldPoint eye;
        int paths = 0, places = 0;
        char end = 0;
        if (std::sscanf(text.c_str(), "camera %lf %lf %lf", &eye.x, &eye.y, &eye.z) == 3) {
            run.view = test::View{eye, run.shot.width, run.shot.height};
            run.hasCamera = true;
        } else if (std::sscanf(text.c_str(), "paths %d places %d%c", &paths, &places, &end) == 2) {
            run.paths = paths;
            run.places = places;
        }
    }
    return run;
}

// Pixels of the graph's link colour (a light green, drawn unlit) in a region:
// green near full and well above red and blue, which no surface of the room
// shows.
int GreenLinePixels(const test::Picture& p, const test::Region& r) {
    const auto x0 = uint32_t(r.left * p.width), x1 = uint32_t(r.right * p.width);
    const auto y0 = uint32_t(r.top * p.height), y1 = uint32_t(r.bottom * p.height);
    int n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            int rgb[3];
            p.At(x, y, rgb);
            if (rgb[1] > 180 && rgb[1] > rgb[0] + 60 && rgb[1] > rgb[2] + 60) ++n;
        }
    return n;
}

// The first line of the cache: the byte sum of the start world file (here the
// world itself), an unsigned 32-bit sum written as a signed number.
int32_t ByteSum(const std::string& bytes) {
    uint32_t sum = 0;
    for (char c : bytes) sum += uint8_t(c);
    return int32_t(sum);
}

TEST(NavigationScene, TheSampleRoomsGraphIsGrownOnceCachedReadBackAndDrawnOnTheFloor) {
    test::SampleDataCopy copy;
    ASSERT_FALSE(copy.Root().empty());
    ASSERT_EQ(copy.Read(kCache), "") << "the copy starts without a cache";

    // The first entry grows the graph and writes the cache beside the world.
    const GraphRun grown = RunOn(copy, "grown.bmp", {});
    ASSERT_EQ(grown.outcome.status, 0) << grown.outcome.err;
    EXPECT_NE(grown.console.find(kNoCacheLine), std::string::npos);
    EXPECT_EQ(grown.paths, kGrownPaths) << grown.outcome.out;
    EXPECT_GT(grown.places, 0) << grown.outcome.out;
    const std::string cache = copy.Read(kCache);
    ASSERT_FALSE(cache.empty());
    int32_t firstLine = 0;
    ASSERT_EQ(std::sscanf(cache.c_str(), "%d", &firstLine), 1);
    EXPECT_EQ(firstLine, ByteSum(copy.Read("worlds/test.w")));

    // The second entry reads it back: the same graph, nothing grown, the
    // cache left as it was; the path drawing is on this time.
    const GraphRun read = RunOn(copy, "read.bmp", {"--setting", "m_bPathDebug=1"});
    ASSERT_EQ(read.outcome.status, 0) << read.outcome.err;
    EXPECT_EQ(read.console.find(kNoCacheLine), std::string::npos);
    EXPECT_FALSE(read.console.empty());
    EXPECT_EQ(read.paths, grown.paths);
    EXPECT_EQ(read.places, grown.places);
    EXPECT_EQ(copy.Read(kCache), cache);

    // Both runs see the room alike; only the second draws the links, lines
    // 8 units above the floor.
    ASSERT_TRUE(grown.hasCamera && read.hasCamera);
    ASSERT_EQ(grown.shot.width, read.shot.width);
    ASSERT_GT(read.shot.width, 0u);
    const double near = read.view.eye.z + 200.0;
    const test::Region floor = test::RegionAround(read.view, {-kRoomHalfWidth, 0.0, near},
                                                  {kRoomHalfWidth, 0.0, kFarWall}, 0.0);
    ASSERT_FALSE(floor.Empty());
    const int without = GreenLinePixels(grown.shot, floor);
    const int with = GreenLinePixels(read.shot, floor);
    EXPECT_LT(without, 20);
    EXPECT_GT(with, without + 200) << "without the drawing " << without << ", with it " << with;
}

}  // namespace
