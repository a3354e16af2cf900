// The sample room's soldier dropped as his rigid-body rag doll by the harness
// a second after the world is ready, run headless and judged by the report and
// the picture: his ten part bodies are asleep within eight seconds, none below
// the floor, and where he stood the picture is no longer the standing
// soldier's. A drop that names no skinned object ends the run with a message.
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
    // screen), the dropped one's picture shows something else.
    const test::Picture a = test::Picture::FromBmp(test::ReadWholeFile(standingShot));
    const test::Picture b = test::Picture::FromBmp(test::ReadWholeFile(droppedShot));
    ASSERT_GT(a.width, 0u);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const test::View view = test::View::FromBody(player, a.width, a.height);
    const double middle = (min.x + max.x) / 2, half = 0.15 * (max.x - min.x), height = max.y - min.y;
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
    EXPECT_GT(sum / (3.0 * n), 20.0) << "he no longer stands there";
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
