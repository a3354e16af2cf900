// What lives and dies on the way to the sample room's door, run headless by
// zorv-harness and judged by its report lines and the screenshot it leaves.
// The player walks from the start point through a laser tripwire strung
// across the room from an emitter on the left wall: the beam costs him 50
// health once, and the tripwire burns out, sets "alarm" and takes the cask
// "beczka" with it half a second later. The cask bursts into its broken mesh
// "beczka_rozbita" and starts the respawner "spawner", whose soldier appears
// and lives on (nothing kills him), so the respawner waits: its second
// soldier and the generator's action after the last come only after deaths.
// The screenshot key, pressed at the start, saves the frame into the data
// tree.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sample settings' window.
constexpr uint32_t kWindowWidth = 640, kWindowHeight = 480;
constexpr double kBeamDamage = 50.0;
// The respawner's first respawn; the next waits for his death.
constexpr int kRespawnerCountAtEnd = 1;

struct ObjectLine {
    int killed = -1;
    double hp = 0;
};

struct Report {
    bool hasHealth = false;
    double health = 0;
    std::map<std::string, ObjectLine> objects;
    std::map<std::string, int> respawners;
    std::vector<std::string> badLines;   // object or respawner lines whose keys are not where they should be
};

// A line is read only when every key stands where it should and nothing
// follows the last value; any other object or respawner line is kept aside.
Report Read(const std::string& out) {
    Report r;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, name, key1, key2, more;
        words >> kind;
        if (kind == "player") {
            double x = 0, y = 0, z = 0;
            words >> x >> y >> z >> key1 >> r.health;
            r.hasHealth = words && key1 == "health";
        } else if (kind == "object") {
            ObjectLine o;
            words >> name >> key1 >> o.killed >> key2 >> o.hp;
            if (words && key1 == "killed" && key2 == "hp" && !(words >> more)) r.objects[name] = o;
            else r.badLines.push_back(text);
        } else if (kind == "respawner") {
            int count = -1;
            words >> name >> key1 >> count;
            if (words && key1 == "count" && !(words >> more)) r.respawners[name] = count;
            else r.badLines.push_back(text);
        }
    }
    return r;
}

struct SceneRun {
    test::HarnessOutcome outcome;
    Report report;
    std::string console;                // the run's !console.txt
    std::set<std::string> screenshots;  // the "zq_screen" files in the data tree's top folder
    std::string firstScreenshot;        // zq_screen0000.bmp
};

// A run on a fresh copy of the sample tree. Screenshots and respawner caches
// that runs of the game in the source tree may have left there are taken out
// of the copy first, so every run starts from the first screenshot name and
// builds its own cache.
std::unique_ptr<SceneRun> RunScene(const std::vector<std::string>& more) {
    test::SampleDataCopy copy;
    for (const auto& entry : fs::recursive_directory_iterator(copy.Root())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".gen" || name.rfind("zq_screen", 0) == 0) fs::remove(entry.path());
    }
    auto run = std::make_unique<SceneRun>();
    run->outcome = test::RunHarness(test::SampleRoomArgs(copy.Root().string(), more), std::chrono::minutes(10));
    run->report = Read(run->outcome.out);
    run->console = copy.Read("!console.txt");
    for (const auto& entry : fs::directory_iterator(copy.Root())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("zq_screen", 0) == 0) run->screenshots.insert(name);
    }
    run->firstScreenshot = copy.Read("zq_screen0000.bmp");
    return run;
}

// The walk of three seconds through the beam with the screenshot key pressed
// at the start. The soldier the chain brings in would fire at the player; the
// console's "Invisible" keeps the player out of his sight, so only the beam
// hurts him.
const std::vector<std::string> kWalk = {"--hold", "forward:3", "--hold", "screenshot:0.1", "--console",
                                        "1:Invisible 1"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The runs, each made once for all the tests that read it: the world's first
// frames, and the walk watched for eight seconds, both judged by their report
// and their files alone, so no frame of theirs reaches a pixel (the walk's
// screenshot is saved blank). The screenshot's picture is judged in the same
// walk's first second drawn whole.
// A whole run's one screenshot: the first name, as large as the window.
void ReadTheOneScreenshot(const SceneRun& run, test::Picture& picture) {
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    EXPECT_EQ(run.screenshots, (std::set<std::string>{"zq_screen0000.bmp"}));
    picture = test::Picture::FromBmp(run.firstScreenshot);
    ASSERT_EQ(picture.width, kWindowWidth) << run.firstScreenshot.size() << " bytes";
    ASSERT_EQ(picture.height, kWindowHeight);
}

class ObjectLifeScene : public ::testing::Test {
protected:
    static const SceneRun& Start() {
        static const std::unique_ptr<SceneRun> run = RunScene({"--frames", "2", "--undrawn"});
        return *run;
    }
    static const SceneRun& Walk() {
        static const std::unique_ptr<SceneRun> run = RunScene(With(kWalk, {"--seconds", "8", "--undrawn"}));
        return *run;
    }
    static const SceneRun& DrawnWalkStart() {
        static const std::unique_ptr<SceneRun> run = RunScene(With(kWalk, {"--seconds", "1"}));
        return *run;
    }
};

// At the start the new objects stand alive at their hit points, each with its
// line, the broken cask is nowhere yet and the soldiers' respawners have not
// run.
TEST_F(ObjectLifeScene, AtTheStartTheNewObjectsStandAliveAndTheRespawnerWaits) {
    const SceneRun& run = Start();
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const Report& r = run.report;
    EXPECT_TRUE(r.badLines.empty()) << r.badLines.front();
    for (const char* name : {"laser_emiter", "beczka", "generator", "spawner", "plyta", "door1"}) {
        ASSERT_TRUE(r.objects.count(name)) << name << "\n" << run.outcome.out;
        EXPECT_EQ(r.objects.at(name).killed, 0) << name;
    }
    // Their death parameters give both their one hit point.
    EXPECT_EQ(r.objects.at("laser_emiter").hp, 1.0);
    EXPECT_EQ(r.objects.at("beczka").hp, 1.0);
    EXPECT_FALSE(r.objects.count("beczka_rozbita"));
    // The partner's respawner has brought him in beside the start point.
    EXPECT_EQ(r.respawners,
              (std::map<std::string, int>{{"spawner", 0}, {"partner_spawner", 1}, {"spawner_zbrojny", 0}}));
    ASSERT_TRUE(r.hasHealth) << run.outcome.out;
    EXPECT_GT(r.health, kBeamDamage) << "the beam does not kill";
    EXPECT_TRUE(run.screenshots.empty()) << *run.screenshots.begin();
}

// The walk through the beam: the player loses exactly the beam's 50 health,
// once, whatever the frame rate; the emitter and the cask are gone (or lie
// killed), the broken cask stands in the cask's place, and the respawner
// made its first soldier, who is still about.
TEST_F(ObjectLifeScene, WalkingThroughTheBeamSetsOffTheChainFromTheTripwireToTheGenerator) {
    const SceneRun& run = Walk();
    const SceneRun& start = Start();
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_EQ(start.outcome.status, 0) << start.outcome.err;
    const Report& r = run.report;
    EXPECT_TRUE(r.badLines.empty()) << r.badLines.front();
    ASSERT_TRUE(r.hasHealth && start.report.hasHealth) << run.outcome.out;
    EXPECT_EQ(r.health, start.report.health - kBeamDamage);
    for (const char* name : {"laser_emiter", "beczka"}) {
        if (r.objects.count(name)) EXPECT_EQ(r.objects.at(name).killed, 1) << name << " is still alive";
    }
    ASSERT_TRUE(r.objects.count("beczka_rozbita")) << run.outcome.out;
    EXPECT_EQ(r.objects.at("beczka_rozbita").killed, 0);
    ASSERT_TRUE(r.respawners.count("spawner")) << run.outcome.out;
    EXPECT_EQ(r.respawners.at("spawner"), kRespawnerCountAtEnd);
    // The soldier is named after his respawner.
    EXPECT_NE(run.outcome.out.find("\ncharacter spawner "), std::string::npos) << run.outcome.out;
    ASSERT_TRUE(r.objects.count("generator")) << run.outcome.out;
    EXPECT_EQ(r.objects.at("generator").killed, 0);
    // The plate's voice line was found when the plate's action spoke it.
    EXPECT_EQ(run.console.find(" nie istnieje!"), std::string::npos) << run.console;
}

// The screenshot key held for a tenth of a second is one press: one picture,
// the first name, in the data tree the game runs on, as large as the window
// and showing the room, not one flat colour.
TEST_F(ObjectLifeScene, TheScreenshotKeySavesTheFrameIntoTheDataTree) {
    test::Picture blank, picture;
    ASSERT_NO_FATAL_FAILURE(ReadTheOneScreenshot(Walk(), blank));   // undrawn: its size alone
    ASSERT_NO_FATAL_FAILURE(ReadTheOneScreenshot(DrawnWalkStart(), picture));
    // The floor (the bottom band) and the far wall (a band above the middle)
    // are told apart.
    const std::vector<double> floor = picture.Mean(0.2, 0.85, 0.8, 1.0);
    const std::vector<double> wall = picture.Mean(0.3, 0.3, 0.7, 0.45);
    EXPECT_GT(test::Distance(floor, wall), 8.0);
}

}   // namespace
