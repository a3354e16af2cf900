// The sample room's film and logic, run headless by zorv-harness and judged by
// its report, its console log and its screenshots. The console starts the
// cutscene "drzwi" 30 frames into the room: the guide stands at the room's
// back wall, its camera socket swings along a level arc looking down the room
// at the cold lamp's ramp while the first soldier, borrowed as the actor,
// stands watching; the picture fades in over two seconds, a subtitle and a
// voice follow, and a second phase fades it out again. At the scene's end its
// object sets "intro_koniec", on which the level script prints a line. The
// script also switches the cold lamp off five seconds after it starts, and the
// lift "winda" goes round its closed path near the ceiling, pausing at one
// corner. Last, the room written back by the harness runs as the original.
#include "tests/support/HarnessRun.h"
#include "tools/chargen/Guide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::Brightness;
using test::WorldPoint;

// Where the scene puts the guide (the phases' pos_x, pos_y and pos_z).
constexpr WorldPoint kGuide{260.0, 0.0, -700.0};
// The floor beside the ramp under the cold lamp (the ramp stands from x = 196
// to 324), well within the lamp's reach.
constexpr WorldPoint kBesideTheRamp{380.0, 0.0, -300.0};

// The scene starts 30 frames (0.6 s) after the room is ready; its first phase
// fades in over 2 s and lasts 5 s, the second 2 s.
const std::vector<std::string> kStartTheScene = {"--console", "30:CutScene drzwi"};

// What a run reports of the scene, the scripts and the movers.
struct Report {
    int playing = -1;
    std::string phase;
    std::map<std::string, int> variables;
    std::map<std::string, WorldPoint> movers;
    std::set<std::string> objects;
    std::map<std::string, test::ReportedBody> bodies;
    bool hasCamera = false;
    WorldPoint camera;
    // The guide's skinned-object line: where it stands and its animation.
    bool hasGuide = false;
    WorldPoint guide;
    std::string guideAnimation;
    double guideTime = -1.0;
};

Report Read(const std::string& out) {
    Report r;
    r.bodies = test::ReportedBodies(out);
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, name, more;
        words >> kind;
        if (kind == "cutscene") {
            words >> r.playing >> r.phase;
        } else if (kind == "variable") {
            int set = -1;
            words >> name >> set;
            if (words && !(words >> more)) r.variables[name] = set;
        } else if (kind == "mover") {
            WorldPoint p;
            words >> name >> p.x >> p.y >> p.z;
            if (words && !(words >> more)) r.movers[name] = p;
        } else if (kind == "object") {
            words >> name;
            r.objects.insert(name);
        } else if (kind == "camera") {
            words >> r.camera.x >> r.camera.y >> r.camera.z;
            r.hasCamera = bool(words);
        } else if (kind == "skinmesh") {
            words >> name;
            if (name != "prowadnica") continue;
            std::string anim;
            words >> r.guide.x >> r.guide.y >> r.guide.z >> anim >> r.guideAnimation >> r.guideTime;
            r.hasGuide = words && anim == "anim";
        }
    }
    return r;
}

struct SceneRun {
    test::HarnessOutcome outcome;
    Report report;
    test::Picture shot;
    test::View view;
    std::string console;   // the run's !console.txt
};

// A seeded run of `world` on the given copy of the sample tree, stepped at
// fifty frames a second, saving its last frame and reporting. Only the last
// frames reach a pixel (--undrawn): the pictures are judged by the saved
// frame alone, and the scene's fade and the lamp's light are drawn anew each
// frame.
std::unique_ptr<SceneRun> RunOn(const test::SampleDataCopy& copy, const std::string& world,
                                const std::vector<std::string>& more) {
    static int runs = 0;
    const std::string file = (copy.Scratch() / ("shot" + std::to_string(++runs) + ".bmp")).string();
    std::vector<std::string> args = {"--data", copy.Root().string(), "--world", world, "--step", "0.02",
                                     "--seed", "1", "--shot", file, "--report", "--undrawn"};
    args.insert(args.end(), more.begin(), more.end());
    auto run = std::make_unique<SceneRun>();
    run->outcome = test::RunHarness(args, std::chrono::minutes(10));
    run->report = Read(run->outcome.out);
    run->shot = test::Picture::FromBmp(test::ReadWholeFile(file));
    run->view = test::View{run->report.camera, run->shot.width, run->shot.height};
    run->console = copy.Read("!console.txt");
    return run;
}

std::unique_ptr<SceneRun> RunRoom(const std::vector<std::string>& more) {
    test::SampleDataCopy copy;
    return RunOn(copy, "worlds\\test.w", more);
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

double Distance(const WorldPoint& a, const WorldPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The camera socket's place in the world at `seconds` into the sweep.
WorldPoint SocketAt(const WorldPoint& guide, double seconds) {
    const Vec3 p = chargen::GuideCameraAt(seconds);
    return {guide.x + p.x, guide.y + p.y, guide.z + p.z};
}

// The picture's mean brightness, the letterbox bands and the console's lines
// at the top left out.
double MiddleBrightness(const test::Picture& p) { return Brightness(p, {0.1, 0.25, 0.9, 0.75}); }

class CutSceneScene : public ::testing::Test {
protected:
    // Stopped 0.6 s into the fade in.
    static const SceneRun& DuringTheFadeIn() {
        static const std::unique_ptr<SceneRun> run = RunRoom(With(kStartTheScene, {"--seconds", "1.2"}));
        return *run;
    }
    // Faded in, the cold lamp still on; and again once it is off, the scene
    // still in its first phase.
    static const SceneRun& FadedIn() {
        static const std::unique_ptr<SceneRun> run = RunRoom(With(kStartTheScene, {"--seconds", "3.2"}));
        return *run;
    }
    static const SceneRun& LampOut() {
        static const std::unique_ptr<SceneRun> run = RunRoom(With(kStartTheScene, {"--seconds", "5.2"}));
        return *run;
    }
    // The whole scene and well beyond it.
    static const SceneRun& Whole() {
        static const std::unique_ptr<SceneRun> run = RunRoom(With(kStartTheScene, {"--seconds", "12"}));
        return *run;
    }
    static void ExpectRun(const SceneRun& run) {
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
        ASSERT_TRUE(run.report.hasCamera) << run.outcome.out;
        ASSERT_GT(run.shot.width, 0u);
    }
};

// During the fade in the scene plays its first phase, the guide stands where
// the phase puts it and plays the sweep, and the camera is at the sweep's
// socket for the time the guide's animation has reached; the picture is much
// darker than once the fade in is over.
TEST_F(CutSceneScene, DuringTheFadeInTheCameraRidesTheGuidesSocketInADarkerPicture) {
    const SceneRun& run = DuringTheFadeIn();
    ExpectRun(run);
    const Report& r = run.report;
    EXPECT_EQ(r.playing, 1) << run.outcome.out;
    EXPECT_EQ(r.phase, "wejscie");
    ASSERT_TRUE(r.hasGuide) << run.outcome.out;
    EXPECT_LT(Distance(r.guide, kGuide), 0.01);
    EXPECT_EQ(r.guideAnimation, "przelot");
    EXPECT_GT(r.guideTime, 0.3);
    EXPECT_LT(r.guideTime, 0.9);
    // One frame of the sweep moves the socket under half a unit.
    EXPECT_LT(Distance(r.camera, SocketAt(r.guide, r.guideTime)), 1.0)
        << r.camera.x << " " << r.camera.y << " " << r.camera.z << " at " << r.guideTime;

    const SceneRun& later = FadedIn();
    ExpectRun(later);
    EXPECT_EQ(later.report.phase, "wejscie");
    EXPECT_LT(MiddleBrightness(run.shot), 0.6 * MiddleBrightness(later.shot));
}

// The script switches the cold lamp off five seconds after it starts: the
// floor beside the ramp under it, which the scene's camera looks at, loses
// the lamp's blue light and is well darker after than before, and the
// script's flag says it went out.
TEST_F(CutSceneScene, TheColdLampGoesOutAndTheFloorUnderItDarkens) {
    const SceneRun& before = FadedIn();
    const SceneRun& after = LampOut();
    ExpectRun(before);
    ExpectRun(after);
    EXPECT_EQ(before.report.variables.at("lampa_zgaszona"), 0) << before.outcome.out;
    EXPECT_EQ(after.report.variables.at("lampa_zgaszona"), 1) << after.outcome.out;
    EXPECT_EQ(after.report.phase, "wejscie") << "the camera still looks down the room";
    const test::Region lit = test::RegionAt(before.view, kBesideTheRamp, 12.0, 6.0);
    const test::Region dark = test::RegionAt(after.view, kBesideTheRamp, 12.0, 6.0);
    ASSERT_FALSE(lit.Empty());
    ASSERT_FALSE(dark.Empty());
    const std::vector<double> litColour = before.shot.Mean(lit.left, lit.top, lit.right, lit.bottom);
    const std::vector<double> darkColour = after.shot.Mean(dark.left, dark.top, dark.right, dark.bottom);
    EXPECT_GT(litColour[2], litColour[0] + 30.0) << "blue under the lamp";
    EXPECT_LT(darkColour[2], darkColour[0] + 10.0) << "no longer blue";
    EXPECT_LT(Brightness(after.shot, dark), Brightness(before.shot, lit) - 40.0);
}

// Run whole, the scene has ended, the camera is back with the player, the
// scene's end set "intro_koniec" and the script printed its line once.
TEST_F(CutSceneScene, RunWholeTheSceneEndsAndTheScriptFollowsItsEnd) {
    const SceneRun& run = Whole();
    ExpectRun(run);
    const Report& r = run.report;
    EXPECT_EQ(r.playing, 0) << run.outcome.out;
    EXPECT_EQ(r.phase, "-");
    EXPECT_EQ(r.variables.at("intro_koniec"), 1) << run.outcome.out;
    EXPECT_EQ(r.variables.at("intro_wypisane"), 1);
    EXPECT_EQ(r.variables.at("lampa_zgaszona"), 1);
    WorldPoint player;
    ASSERT_TRUE(test::FindPlayer(run.outcome.out, player));
    EXPECT_LT(std::hypot(r.camera.x - player.x, r.camera.z - player.z), 16.0) << "the camera is the player's again";
    const std::string line = "Intro skonczone: drzwi czekaja.";
    const size_t first = run.console.find(line);
    ASSERT_NE(first, std::string::npos) << run.console;
    EXPECT_EQ(run.console.find(line, first + 1), std::string::npos) << "printed once";
}

// Without the scene nothing sets "intro_koniec" and the line never comes.
TEST_F(CutSceneScene, WithoutTheSceneItsEndNeverComes) {
    const std::unique_ptr<SceneRun> run = RunRoom({"--seconds", "12"});
    ExpectRun(*run);
    EXPECT_EQ(run->report.playing, 0);
    EXPECT_EQ(run->report.variables.at("intro_koniec"), 0) << run->outcome.out;
    EXPECT_EQ(run->console.find("Intro skonczone"), std::string::npos);
}

// The lift's path: four straight sides of 300 units near the ceiling, gone
// round at 100 units a second, with a 1 s pause at the third corner.
constexpr double kSide = 300.0, kSpeed = 100.0, kPause = 1.0;
const WorldPoint kCorners[4] = {{-450, 340, -650}, {-150, 340, -650}, {-150, 340, -350}, {-450, 340, -350}};

// Where the lift stands after moving for `seconds`.
WorldPoint LiftAt(double seconds) {
    const double lap = 4.0 * kSide / kSpeed + kPause;
    double t = std::fmod(seconds, lap);
    const double toPause = 2.0 * kSide / kSpeed;
    if (t > toPause) t = t < toPause + kPause ? toPause : t - kPause;
    const double along = t * kSpeed;
    const int side = std::min(3, int(along / kSide));
    const double f = (along - side * kSide) / kSide;
    const WorldPoint &a = kCorners[side], &b = kCorners[(side + 1) % 4];
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

// The lift starts on the world's first frame and has moved for 200 frames of
// 0.02 s when the room is ready (the world is ready at its 200th frame).
constexpr double kMovingBeforeReady = 200 * 0.02;

// After two run lengths, one on the first side and one past the pause, the
// lift stands where its path puts it, and its last corner's node has set its
// script variable only in the longer run.
TEST(CutSceneSceneLift, TheLiftStandsOnItsPathAfterTwoRunLengths) {
    const struct {
        double seconds;
        int roundFlag;
    } cases[] = {{0.5, 0}, {7.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::unique_ptr<SceneRun> run = RunRoom({"--seconds", std::to_string(c.seconds)});
        ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
        ASSERT_TRUE(run->report.movers.count("winda")) << run->outcome.out;
        const WorldPoint at = run->report.movers.at("winda");
        const WorldPoint expected = LiftAt(kMovingBeforeReady + c.seconds);
        EXPECT_LT(Distance(at, expected), 1.0) << at.x << " " << at.y << " " << at.z << " expected " << expected.x
                                               << " " << expected.y << " " << expected.z;
        EXPECT_EQ(run->report.variables.at("winda_okrazenie"), c.roundFlag);
    }
}

// The room written back 250 frames in, its path file beside it, runs as the
// original: the same objects, rigid bodies and movers in the same places, and
// a screenshot close to the original's.
TEST(CutSceneSceneWriter, TheRoomWrittenBackRunsAsTheOriginal) {
    test::SampleDataCopy copy;
    const std::vector<std::string> run = {"--seconds", "8"};
    const auto original = RunOn(copy, "worlds\\test.w", With(run, {"--save-world", "250:worlds\\kopia.w"}));
    ASSERT_EQ(original->outcome.status, 0) << original->outcome.err;
    ASSERT_TRUE(std::filesystem::is_regular_file(copy.Root() / "worlds" / "kopia.w"));
    ASSERT_TRUE(std::filesystem::is_regular_file(copy.Root() / "worlds" / "kopia.bzr"));
    const auto written = RunOn(copy, "worlds\\kopia.w", run);
    ASSERT_EQ(written->outcome.status, 0) << written->outcome.err;

    const Report &a = original->report, &b = written->report;
    EXPECT_EQ(a.objects, b.objects);
    ASSERT_EQ(a.bodies.size(), b.bodies.size()) << written->outcome.out;
    for (const auto& [name, body] : a.bodies) {
        ASSERT_TRUE(b.bodies.count(name)) << name;
        EXPECT_LT(Distance(body.at, b.bodies.at(name).at), 2.0) << name;
    }
    ASSERT_EQ(a.movers.size(), b.movers.size()) << written->outcome.out;
    for (const auto& [name, at] : a.movers) {
        ASSERT_TRUE(b.movers.count(name)) << name;
        EXPECT_LT(Distance(at, b.movers.at(name)), 1.0) << name;
    }
    ASSERT_EQ(a.movers.count("winda"), 1u);

    ASSERT_EQ(original->shot.width, written->shot.width);
    ASSERT_EQ(original->shot.height, written->shot.height);
    double difference = 0;
    for (size_t i = 0; i < original->shot.bgr.size(); ++i)
        difference += std::abs(int(original->shot.bgr[i]) - int(written->shot.bgr[i]));
    EXPECT_LT(difference / double(original->shot.bgr.size()), 3.0);
}

// A name outside the data tree's worlds folder is refused with a console line
// and nothing is written.
TEST(CutSceneSceneWriter, ANameOutsideTheWorldsFolderWritesNothing) {
    for (const char* name : {"kopia.w", "worlds\\..\\kopia.w", "worlds\\kopia.txt"}) {
        SCOPED_TRACE(name);
        test::SampleDataCopy copy;
        const auto run = RunOn(copy, "worlds\\test.w", {"--frames", "3", "--save-world", std::string("1:") + name});
        ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
        EXPECT_NE(run->console.find(std::string("--save-world: ") + name), std::string::npos) << run->console;
        EXPECT_FALSE(std::filesystem::exists(copy.Root() / "kopia.w"));
        EXPECT_FALSE(std::filesystem::exists(copy.Root() / "worlds" / "kopia.w"));
        EXPECT_FALSE(std::filesystem::exists(copy.Root() / "worlds" / "kopia.txt"));
    }
}

}   // namespace
