// The sample room's door, run headless by zorv-harness and judged by its report
// lines: the door is powered by the pressure plate halfway to it, so the use
// key alone does nothing; walking over the plate sets the variable and passes
// the plate's action on to the door, which turns its handle and swings open
// away from the player, the camera looking at it from under the ceiling in
// slow motion meanwhile; then the player walks on into the corridor behind it.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::WorldPoint;

// Where worlds\test.w places what the tests look at.
constexpr double kDoorwayZ = 768.0;             // the far wall, where the corridor begins
constexpr WorldPoint kDoorCamera{-40, 370, 620};    // kamera_drzwi, under the ceiling
constexpr double kOpeningAngle = 80.0;
constexpr double kKnobAngle = 45.0;
constexpr double kBaseFov = 1.1, kZoomedFov = 0.8, kSlowMotion = 0.5;
// How far the player's eye may sway from above his body's middle.
constexpr double kEyeSway = 2.0;

struct ActionLine {
    int running = -1, dest = -1;
    double angle = 0, knob = 0;
};

struct CameraLine {
    WorldPoint at;
    double fov = 0, timescale = 0;
};

struct Report {
    bool hasPlayer = false, hasCamera = false;
    WorldPoint player;
    std::map<std::string, ActionLine> actions;
    CameraLine camera;
    std::vector<std::string> actionLines;   // as printed, in order
    std::string cameraLine;
};

// The action and camera lines are read only when every key stands where it
// should; a line with a key out of place is kept as text but not read, so the
// test reading it finds the value missing.
Report Read(const std::string& out) {
    Report r;
    r.hasPlayer = test::FindPlayer(out, r.player);
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind;
        words >> kind;
        if (kind == "action") {
            r.actionLines.push_back(text);
            std::string name, running, dest, angle, knob, more;
            ActionLine a;
            words >> name >> running >> a.running >> dest >> a.dest >> angle >> a.angle >> knob >> a.knob;
            if (words && running == "running" && dest == "dest" && angle == "angle" && knob == "knob" &&
                !(words >> more))
                r.actions[name] = a;
        } else if (kind == "camera") {
            r.cameraLine = text;
            std::string fov, timescale, more;
            CameraLine c;
            words >> c.at.x >> c.at.y >> c.at.z >> fov >> c.fov >> timescale >> c.timescale;
            if (words && fov == "fov" && timescale == "timescale" && !(words >> more)) {
                r.camera = c;
                r.hasCamera = true;
            }
        }
    }
    return r;
}

struct SceneRun {
    test::HarnessOutcome outcome;
    Report report;
    std::string console;   // the run's !console.txt
};

SceneRun RunScene(const std::vector<std::string>& more) {
    test::SampleDataCopy copy;
    SceneRun run;
    std::vector<std::string> args = test::SampleRoomArgs(copy.Root().string(), more);
    args.push_back("--undrawn");   // judged by the report and the console alone
    run.outcome = test::RunHarness(args, std::chrono::minutes(10));
    run.report = Read(run.outcome.out);
    run.console = copy.Read("!console.txt");
    return run;
}

double Distance(const WorldPoint& a, const WorldPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Where the world starts: one line per object with an action, the door's, the
// plate's, the respawner's, the generator's, that of the object the door
// cutscene ends with, the partner's trigger at the start point and his
// respawner (both at their destination: the player starts on the trigger,
// which has passed its action on), the object sending the partner to the
// crate and the armoured soldier's respawner and, the lights coming after the
// meshes, the cold lamp's, all at rest; the camera line
// after them, the camera in the player's eye above the body at the game's own
// field of view and time scale. The lines printed before stay first.
TEST(DoorScene, TheReportGivesEachActionAtRestAndTheCamera) {
    const SceneRun run = RunScene({"--frames", "2"});
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    EXPECT_EQ(run.outcome.out.rfind("player ", 0), 0u) << run.outcome.out;
    const Report& r = run.report;
    ASSERT_EQ(r.actionLines, (std::vector<std::string>{"action door1 running 0 dest 0 angle 0 knob 0",
                                                       "action plyta running 0 dest 0 angle 0 knob 0",
                                                       "action spawner running 0 dest 0 angle 0 knob 0",
                                                       "action generator running 0 dest 0 angle 0 knob 0",
                                                       "action koniec_intra running 0 dest 0 angle 0 knob 0",
                                                       "action start_partnera running 0 dest 1 angle 0 knob 0",
                                                       "action partner_spawner running 0 dest 1 angle 0 knob 0",
                                                       "action rozkaz_partnera running 0 dest 0 angle 0 knob 0",
                                                       "action spawner_zbrojny running 0 dest 0 angle 0 knob 0",
                                                       "action lamp_cold running 0 dest 0 angle 0 knob 0"}));
    ASSERT_TRUE(r.hasCamera) << r.cameraLine;
    ASSERT_TRUE(r.hasPlayer);
    EXPECT_LT(std::hypot(r.camera.at.x - r.player.x, r.camera.at.z - r.player.z), kEyeSway);
    EXPECT_GT(r.camera.at.y, r.player.y) << "the eye is above the body's middle";
    EXPECT_NEAR(r.camera.fov, kBaseFov, 1e-5);
    EXPECT_NEAR(r.camera.timescale, 1.0, 1e-5);
    EXPECT_GT(run.outcome.out.find(r.cameraLine), run.outcome.out.find(r.actionLines.back()));
}

// Nothing has set the door's variable yet: the use key reaches the door and is
// refused for its condition, and the door stays shut with its handle still.
TEST(DoorScene, BeforeThePlateTheDoorRefusesTheUseKey) {
    const SceneRun run = RunScene({"--use-target", "door1", "--hold", "use:0.1@0.3", "--console", "0:Debug 1",
                                   "--seconds", "1.5"});
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_TRUE(run.report.actions.count("door1")) << run.outcome.out;
    const ActionLine& door = run.report.actions.at("door1");
    EXPECT_EQ(door.running, 0);
    EXPECT_EQ(door.dest, 0);
    EXPECT_EQ(door.angle, 0.0);
    EXPECT_EQ(door.knob, 0.0);
    EXPECT_NE(run.console.find("Jest ActionIf zasilanie a zmienna nie ustawiona, wychodze!"), std::string::npos)
        << run.console;
}

// The walk to the door and beyond: over the plate, which sinks and stays down,
// through the doorway once the door has swung open away from the player (he
// came from -z, so the door turns the negative way) with its handle turned,
// and on into the corridor. The camera is the player's again, everything the
// door's camera changed put back. The soldier the tripwire on the way brings
// in would fire at the player; the console's "Invisible" keeps him unseen.
TEST(DoorScene, WalkingOverThePlateOpensTheDoorAwayFromThePlayerWhoWalksThrough) {
    const SceneRun run = RunScene({"--hold", "forward:8", "--seconds", "10", "--console", "1:Invisible 1"});
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const Report& r = run.report;
    ASSERT_TRUE(r.actions.count("plyta") && r.actions.count("door1")) << run.outcome.out;
    const ActionLine& plate = r.actions.at("plyta");
    EXPECT_EQ(plate.running, 0);
    EXPECT_EQ(plate.dest, 1) << "the plate went down";
    const ActionLine& door = r.actions.at("door1");
    EXPECT_EQ(door.running, 0);
    EXPECT_EQ(door.dest, 1) << "the door is open";
    EXPECT_NEAR(door.angle, -kOpeningAngle, 0.01) << "swung away from a player who came from -z";
    EXPECT_NEAR(door.knob, kKnobAngle, 0.01);
    ASSERT_TRUE(r.hasPlayer);
    EXPECT_GT(r.player.z, kDoorwayZ) << "the player is beyond the door's line, in the corridor";
    ASSERT_TRUE(r.hasCamera) << r.cameraLine;
    EXPECT_LT(std::hypot(r.camera.at.x - r.player.x, r.camera.at.z - r.player.z), kEyeSway)
        << "the camera is back with the player";
    EXPECT_NEAR(r.camera.fov, kBaseFov, 1e-5);
    EXPECT_NEAR(r.camera.timescale, 1.0, 1e-5);
    // The door's sounds were found and loaded.
    EXPECT_EQ(run.console.find("WaveFileName"), std::string::npos) << run.console;
}

// Stopped while the door still turns: the camera sits in the door's camera
// object, zoomed in, the game at half speed, and the player waits before the
// door for the view to come back.
TEST(DoorScene, WhileTheDoorTurnsTheCameraLooksFromItsObjectInSlowMotion) {
    const SceneRun run = RunScene({"--hold", "forward:8", "--seconds", "2.8"});
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const Report& r = run.report;
    ASSERT_TRUE(r.actions.count("door1")) << run.outcome.out;
    const ActionLine& door = r.actions.at("door1");
    EXPECT_EQ(door.running, 1);
    EXPECT_EQ(door.dest, 0);
    EXPECT_LT(door.angle, 0.0) << "turning the negative way";
    EXPECT_GT(door.angle, -kOpeningAngle) << "not open yet";
    ASSERT_TRUE(r.hasCamera) << r.cameraLine;
    EXPECT_LT(Distance(r.camera.at, kDoorCamera), 0.01);
    EXPECT_NEAR(r.camera.timescale, kSlowMotion, 1e-5);
    EXPECT_NEAR(r.camera.fov, kZoomedFov, 1e-4);
    ASSERT_TRUE(r.hasPlayer);
    EXPECT_LT(r.player.z, kDoorwayZ - 24.0) << "the player waits before the door";
}

}   // namespace
