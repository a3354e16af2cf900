// zorv-harness run as its own process on a copy of the sample data tree:
// frames to a bitmap of the cleared screen, the report lines, held actions,
// and the refusals of a bad command line or a world outside the data tree.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::Distance;
using test::Le32;
using test::Picture;
using test::ReadWholeFile;
using Outcome = test::HarnessOutcome;

// A copy of data/ to run on, and runs of the harness with captured output.
class Harness : public ::testing::Test {
protected:
    static test::HarnessOutcome Run(const std::vector<std::string>& args,
                                    std::chrono::minutes limit = std::chrono::minutes(4)) {
        return test::RunHarness(args, limit);
    }

    std::string Data() const { return m_copy.Root().string(); }
    test::SampleDataCopy m_copy;
};

TEST_F(Harness, FramesEndInABitmapOfTheClearedScreenAndAReport) {
    fs::path shot = m_copy.Scratch() / "last.bmp";
    Outcome o = Run({"--data", Data(), "--frames", "3", "--shot", shot.string(), "--report"});
    ASSERT_EQ(o.status, 0) << o.err;

    std::istringstream lines(o.out);
    std::string player, objects, fps;
    std::getline(lines, player);
    std::getline(lines, objects);
    std::getline(lines, fps);
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(std::sscanf(player.c_str(), "player %f %f %f", &x, &y, &z), 3) << player;
    ASSERT_EQ(objects.rfind("objects ", 0), 0u) << objects;
    EXPECT_GT(std::atoi(objects.c_str() + 8), 0) << "the sample world has objects";
    ASSERT_EQ(fps.rfind("fps ", 0), 0u) << fps;
    EXPECT_GT(std::strtod(fps.c_str() + 4, nullptr), 0.0);

    // The sample settings' mode (640 x 480), with the sample world drawn.
    std::string bmp = ReadWholeFile(shot);
    ASSERT_GT(bmp.size(), 54u);
    ASSERT_EQ(bmp.substr(0, 2), "BM");
    uint32_t width = Le32(bmp, 18), height = Le32(bmp, 22), offset = Le32(bmp, 10);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    ASSERT_EQ(bmp.size(), size_t(offset) + size_t(width) * height * 3);
    size_t lit = 0;
    for (size_t i = offset; i < bmp.size(); ++i) lit += bmp[i] != 0;
    EXPECT_GT(lit, size_t(width) * height / 10) << "the room shows";

    // The room seen from its start point: the floor (bottom band) and the back
    // wall (a band above the middle) are told apart, and neither is flat. The
    // two are about as bright; the wall's brick leans further to red.
    auto band = [&](uint32_t fromRow, uint32_t toRow, double& redLean, double& spread) {
        double sum = 0, sumSq = 0, lean = 0;
        size_t n = 0;
        for (uint32_t row = fromRow; row < toRow; ++row) {   // rows from the top
            size_t line = offset + size_t(height - 1 - row) * width * 3;
            for (uint32_t x = 0; x < width * 3; ++x) {
                double v = uint8_t(bmp[line + x]);
                sum += v;
                sumSq += v * v;
                ++n;
            }
            for (uint32_t x = 0; x < width; ++x)   // blue, green, red
                lean += double(uint8_t(bmp[line + x * 3 + 2])) - double(uint8_t(bmp[line + x * 3 + 1]));
        }
        const double mean = sum / double(n);
        spread = sumSq / double(n) - mean * mean;
        redLean = lean / double(n / 3);
    };
    double floorLean = 0, floorSpread = 0, wallLean = 0, wallSpread = 0;
    band(height * 7 / 8, height, floorLean, floorSpread);
    band(height * 3 / 10, height * 2 / 5, wallLean, wallSpread);
    EXPECT_GT(wallLean - floorLean, 5.0) << wallLean << " " << floorLean;
    EXPECT_GT(floorSpread, 10.0);
    EXPECT_GT(wallSpread, 10.0);
}

// The sample room places two soldiers of one model: it is loaded once, and
// the report gives what the generator put in it (tools/chargen), with no
// skinned-model complaint on the console. (The weapons' first-person models
// are loaded beside it.)
TEST_F(Harness, TheSampleSoldierIsLoadedOnceForBothPlacements) {
    // A frame of a twenty-fifth of a second: the world is ready eight seconds
    // of game time after its entry, when the partner has come in.
    Outcome o = Run({"--data", Data(), "--world", "worlds\\test.w", "--step", "0.04", "--frames", "2", "--report",
                     "--undrawn"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::istringstream lines(o.out);
    std::vector<std::string> models;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("skinmodel models\\zolnierz\\", 0) == 0) models.push_back(line);
    ASSERT_EQ(models.size(), 1u) << o.out;
    // Its users: the two placed soldiers, the respawners' descriptions,
    // precached at the world's entry, and the partner brought in by the
    // trigger at the start point. 49 bones, four equipment frames and the
    // top frame; 25 bones skin the body in one palette per material; a closed
    // body (936 faces) and helmet (80) give four shadow faces each; the idle,
    // the upper body's four poses (walking, aiming, a bot's shot and reload)
    // and the lower body's walk set; the weapon, its
    // muzzle, the goggles, the eyes and the pack.
    EXPECT_EQ(models[0], "skinmodel models\\zolnierz\\zolnierz.x users 4 frames 54 bones 25 groups 2 animations 27 "
                         "sockets 5 spheres 22 shadowfaces 4064");

    std::istringstream console(m_copy.Read("!console.txt"));
    for (std::string line; std::getline(console, line);)
        for (const char* complaint : {"ERROR", "failed", "Problem", "Nie ma wlasciwego"})
            EXPECT_EQ(line.find(complaint), std::string::npos) << line;
}

TEST_F(Harness, HeldActionsAndANamedWorldRun) {
    fs::copy_file(m_copy.Root() / "worlds" / "test.w", m_copy.Root() / "worlds" / "other.w");
    Outcome o = Run({"--data", Data(), "--world", "worlds\\other.w", "--frames", "5", "--hold", "forward:0.02",
                     "--hold", "fire:0.5", "--undrawn"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.out.empty());
}

// A held action starts when its START says, and a console command runs at its
// frame after the world is ready: the player strafes left only in the run
// whose hold begins before the end, and its health is what the command set.
// Judged by their reports alone, the runs reach no pixel.
TEST_F(Harness, HoldsStartLateAndConsoleCommandsRunAtTheirFrame) {
    struct Player {
        float x = 0, y = 0, z = 0, health = 0;
    };
    auto run = [&](const char* hold) {
        Outcome o = Run({"--data", Data(), "--step", "0.02", "--seed", "7", "--seconds", "1.5", "--hold", hold,
                         "--console", "70:Health 50", "--report", "--undrawn"});
        EXPECT_EQ(o.status, 0) << o.err;
        Player p;
        EXPECT_EQ(std::sscanf(o.out.c_str(), "player %f %f %f health %f", &p.x, &p.y, &p.z, &p.health), 4) << o.out;
        return p;
    };
    const Player late = run("left:0.3@5"), early = run("left:0.3@0.5");
    EXPECT_NEAR(late.x, 0.0f, 1.0f) << "the hold had not begun";
    EXPECT_LT(early.x, late.x - 20.0f) << "the hold from 0.5 s strafed left";
    // Let go at the end of the frame that reaches 0.8 s: one frame more at most.
    EXPECT_GT(early.x, late.x - (0.3f + 0.02f) * 310.0f - 1.0f) << "for 0.3 s";
    // Set at frame 70 of the 75 run; health regenerates by a few points a second.
    for (const Player& p : {late, early}) EXPECT_NEAR(p.health, 50.0f, 1.5f);
}

// The settings may open the menu instead of the start world, or hold a number
// the menu switch cannot mean: the harness runs the world it is told all the
// same. It gives up with a line when no world is ready within the frames it
// may wait.
TEST_F(Harness, RunsTheNamedWorldWhateverTheSettingsSayAndGivesUpWhenNoneIsReady) {
    for (const char* startMenu : {"1", "2147483648"}) {
        std::ofstream(m_copy.Root() / "zq.cfg", std::ios::app) << "StartMenu " << startMenu << "\n";
        Outcome o =
            Run({"--data", Data(), "--world", "worlds\\test.w", "--frames", "2", "--step", "0.02", "--undrawn"});
        EXPECT_EQ(o.status, 0) << "StartMenu " << startMenu << ": " << o.err;
    }
    Outcome o = Run({"--data", Data(), "--step", "0.02", "--ready-frames", "20", "--undrawn"});
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("no world was ready after 20 frames"), std::string::npos) << o.err;
}

// The sample game on its own data: the player stands at the start point facing
// the door 520 units ahead. Running, he crosses the pressure plate halfway,
// which opens the door (the camera looks at it meanwhile and he waits), and
// runs on through the doorway into the corridor behind it until its end wall
// stops him: not short of it and not through it.
TEST_F(Harness, ThePlayerWalksThroughTheDoorThePlateOpensUntilTheCorridorsEndStopsHim) {
    auto position = [](const std::string& out, float& x, float& y, float& z) {
        return std::sscanf(out.c_str(), "player %f %f %f", &x, &y, &z) == 3;
    };
    fs::path before = m_copy.Scratch() / "before.bmp", after = m_copy.Scratch() / "after.bmp";
    // A fixed step, so a loaded machine's slow frames cannot shorten the walk.
    Outcome start = Run({"--data", Data(), "--step", "0.02", "--frames", "1", "--shot", before.string(), "--report"});
    ASSERT_EQ(start.status, 0) << start.err;
    // Only the last frames are drawn: the walk is judged where it ends. The
    // room's soldier fires at the running player from his weapon; the walk is
    // judged, not the fight, so the player cannot die on the way.
    Outcome walk = Run({"--data", Data(), "--step", "0.02", "--hold", "forward:6", "--seconds", "6.5", "--console",
                        "1:God 1", "--shot", after.string(), "--report", "--undrawn"},
                       std::chrono::minutes(10));
    ASSERT_EQ(walk.status, 0) << walk.err;

    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    ASSERT_TRUE(position(start.out, x0, y0, z0)) << start.out;
    ASSERT_TRUE(position(walk.out, x1, y1, z1)) << walk.out;
    EXPECT_NEAR(z0, 240.0f, 1.0f) << "the player stands at the start point";
    EXPECT_NEAR(y0, 59.0f, 2.0f) << "on the floor";
    constexpr float kCorridorEnd = 1024.0f, kBodyHalf = 16.0f;
    EXPECT_GT(z1, kCorridorEnd - kBodyHalf - 24.0f) << "it ran until the corridor's end";
    EXPECT_LE(z1, kCorridorEnd - kBodyHalf + 0.5f) << "the end wall stopped it";
    EXPECT_NEAR(y1, y0, 2.0f);
    EXPECT_LT(std::abs(x1 - x0), 32.0f) << "it kept its heading through the doorway";

    // What it sees has changed: the corridor's end wall is near now.
    std::string a = ReadWholeFile(before), b = ReadWholeFile(after);
    ASSERT_GT(a.size(), 54u);
    ASSERT_EQ(a.size(), b.size());
    const size_t offset = Le32(a, 10);
    double difference = 0;
    for (size_t i = offset; i < a.size(); ++i) difference += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    EXPECT_GT(difference / double(a.size() - offset), 8.0);
}

// A world with a sky box over an open floor, the player near the floor's far
// edge looking along it: above the horizon the sky's upper colour, between the
// horizon and the floor's edge its lower colour, and the floor drawn over the
// sky as it is without one. The same world without its sky shows the clear
// colour (the world's fog colour) where the sky was.
TEST_F(Harness, TheSkyShowsWhereNoGeometryCoversIt) {
    fs::copy(fs::path(ZORV_FIXTURES_DIR) / "engine" / "sky", m_copy.Root(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::string world = ReadWholeFile(m_copy.Root() / "worlds" / "sky_fixture.w");
    const size_t skyLine = world.find("sky_mesh");
    ASSERT_NE(skyLine, std::string::npos);
    std::ofstream(m_copy.Root() / "worlds" / "sky_fixture_bare.w", std::ios::binary)
        << world.substr(0, skyLine) << world.substr(world.find('\n', skyLine) + 1);

    auto shoot = [&](const char* worldName, const char* file) {
        const fs::path shot = m_copy.Scratch() / file;
        // A fixed step, so that both runs place the player alike; without the
        // post-processing, whose glow would lift the colours measured here.
        Outcome o = Run({"--data", Data(), "--world", worldName, "--step", "0.02", "--frames", "2", "--setting",
                         "m_bPostProcess=0", "--shot", shot.string()});
        EXPECT_EQ(o.status, 0) << o.err;
        return Picture::FromBmp(ReadWholeFile(shot));
    };
    const Picture sky = shoot("worlds\\sky_fixture.w", "sky.bmp");
    const Picture bare = shoot("worlds\\sky_fixture_bare.w", "bare.bmp");
    ASSERT_GT(sky.width, 0u);
    ASSERT_EQ(sky.width, bare.width);
    ASSERT_EQ(sky.height, bare.height);

    const std::vector<double> above{60, 120, 230}, below{230, 140, 40}, clear{255, 0, 255};
    struct Region {
        const char* what;
        double left, top, right, bottom;
    };
    const Region upper{"above the horizon", 0.55, 0.08, 0.95, 0.35};
    const Region band{"between the horizon and the floor's edge", 0.2, 0.53, 0.8, 0.6};
    const Region floor{"the floor ahead", 0.2, 0.86, 0.8, 0.97};
    auto mean = [](const Picture& p, const Region& r) { return p.Mean(r.left, r.top, r.right, r.bottom); };

    EXPECT_LT(Distance(mean(sky, upper), above), 24.0) << upper.what;
    EXPECT_LT(Distance(mean(sky, band), below), 24.0) << band.what;
    EXPECT_LT(Distance(mean(bare, upper), clear), 24.0) << upper.what << " without a sky";
    EXPECT_LT(Distance(mean(bare, band), clear), 24.0) << band.what << " without a sky";
    EXPECT_LT(Distance(mean(sky, floor), mean(bare, floor)), 2.0) << "the sky does not cover the floor";
    for (const auto& colour : {above, below, clear})
        EXPECT_GT(Distance(mean(sky, floor), colour), 60.0) << "the floor is its own colour";
}

TEST_F(Harness, RefusesWhatItCannotDo) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, "--data DIR is required"},
        {{"--data", (m_copy.Scratch() / "missing").string()}, "no data tree at"},
        {{"--data", Data(), "--frames", "-2"}, "--frames needs a whole number"},
        {{"--data", Data(), "--seconds", "soon"}, "--seconds needs a number"},
        {{"--data", Data(), "--step", "0"}, "--step needs a number above 0"},
        {{"--data", Data(), "--ready-frames", "0"}, "--ready-frames needs a whole number"},
        {{"--data", Data(), "--hold", "forward"}, "--hold needs ACTION:SECONDS"},
        {{"--data", Data(), "--hold", "fly:1"}, "no action named \"fly\""},
        {{"--data", Data(), "--hold", "left:1@soon"}, "--hold needs ACTION:SECONDS or ACTION:SECONDS@START"},
        {{"--data", Data(), "--hold", "left:1@-2"}, "--hold needs ACTION:SECONDS or ACTION:SECONDS@START"},
        {{"--data", Data(), "--seed", "-1"}, "--seed needs a whole number"},
        {{"--data", Data(), "--seed", "4294967296"}, "--seed needs a whole number"},
        {{"--data", Data(), "--console", "Health 50"}, "--console needs FRAME:COMMAND"},
        {{"--data", Data(), "--console", "x:Health 50"}, "--console needs FRAME:COMMAND"},
        {{"--data", Data(), "--console", "3:"}, "--console needs FRAME:COMMAND"},
        {{"--data", Data(), "--console", "3:" + std::string(200, 'x')}, "--console needs FRAME:COMMAND"},
        {{"--data", Data(), "--use-target", ""}, "--use-target needs an object's name"},
        {{"--data", Data(), "--use-target", std::string(64, 'x')}, "--use-target needs an object's name"},
        {{"--data", Data(), "--world", "worlds\\test.w", "--use-target", "nobody"},
         "--use-target: no object is named nobody"},
        {{"--data", Data(), "--setting", "m_bBloom=1"}, "--setting needs NAME=VALUE"},
        {{"--data", Data(), "--setting", "=1"}, "--setting needs NAME=VALUE"},
        {{"--data", Data(), "--setting", "m_bPostProcess"}, "--setting m_bPostProcess needs 0 or 1"},
        {{"--data", Data(), "--setting", "m_bDepthOfField=yes"}, "--setting m_bDepthOfField needs 0 or 1"},
        {{"--data", Data(), "--setting", "m_bPathDebug=2"}, "--setting m_bPathDebug needs 0 or 1"},
        {{"--data", Data(), "--setting", "m_bDrawCharacterPaths=on"}, "--setting m_bDrawCharacterPaths needs 0 or 1"},
        {{"--data", Data(), "--look", "spawner"}, "--look needs FRAME:NAME"},
        {{"--data", Data(), "--look", "-1:spawner"}, "--look needs FRAME:NAME"},
        {{"--data", Data(), "--look", "5:"}, "--look needs FRAME:NAME"},
        {{"--data", Data(), "--look", "5:" + std::string(64, 'x')}, "--look needs FRAME:NAME"},
        {{"--data", Data(), "--world", "worlds\\test.w", "--look", "0:nobody"},
         "--look: no character or object is named nobody"},
        {{"--data", Data(), "--setting", "m_fMotionBlur=1.5"}, "--setting m_fMotionBlur needs a number from 0 to 1"},
        {{"--data", Data(), "--setting", "m_fMotionBlur=-0.1"}, "--setting m_fMotionBlur needs a number from 0 to 1"},
        {{"--data", Data(), "--bogus"}, "unknown argument --bogus"},
        {{"--data", Data(), "--world", "..\\..\\outside.w"}, "the world could not be loaded"},
    };
    for (const Case& c : cases) {
        Outcome o = Run(c.args);
        EXPECT_NE(o.status, 0) << c.error;
        EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty()) << c.error;
    }
}

} // namespace
