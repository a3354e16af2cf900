// The characters' fight in the sample room, run headless by zorv-harness and
// judged by its report lines and pictures. Walking through the laser tripwire
// brings the soldier of the respawner "spawner" in at the back of the room; he
// runs at the player and fires at him. The player, his view turned to the
// soldier and the fire key held, kills him: the body falls and the rifle lies
// beside it. The partner, brought in beside the start point by its trigger,
// runs after the player when he walks off, and the object "rozkaz_partnera"
// sends him along a Bezier path to the smoking crate in the far corner, where
// he takes his arrival phase. The characters' debug drawing puts yellow path
// lines and label text on the screen.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::WorldPoint;

// The soldier and the partner are named after their respawners.
constexpr const char* kSoldier = "spawner";
constexpr const char* kPartner = "partner_spawner";
constexpr const char* kSoldierWeapon = "AK47";
constexpr const char* kArrivalPhase = "na_miejscu";
// Where the world puts the partner's respawner and the crate he is sent to.
const WorldPoint kPartnerSpawn{96, 0, 150};
const WorldPoint kCrate{460, 32, -720};
// The crate is 64 across, its position its middle; the partner arrives on the
// floor beside it: his feet at the floor's level, within this distance of the
// crate's middle across the floor, and out of its footprint.
constexpr double kArrivalReach = 110;
constexpr double kCrateHalfWidth = 32;
// A dropped weapon lies this close to the body, across the floor.
constexpr double kBesideBody = 200;
// How much nearer the player the partner must have come than where he appeared.
constexpr double kFollowGain = 120;

struct CharacterLine {
    std::string name;
    WorldPoint at;
    std::string phase;
    double health = 0;
    int dead = -1;
};

struct ItemLine {
    std::string name;
    WorldPoint at;
};

struct Report {
    bool hasPlayer = false;
    WorldPoint player;
    double health = 0;
    int dead = -1;
    std::vector<CharacterLine> characters;
    std::vector<ItemLine> items;
    std::vector<std::string> badLines;   // lines of these kinds whose keys are not where they should be

    const CharacterLine* Character(const std::string& name) const {
        for (const CharacterLine& c : characters)
            if (c.name == name) return &c;
        return nullptr;
    }
};

// The player's, the characters' and the lying items' lines. A line is read
// only when every key stands where it should; keys added after the last one
// read are allowed.
Report Read(const std::string& out) {
    Report r;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind;
        words >> kind;
        if (kind == "player") {
            std::string healthKey, deadKey;
            words >> r.player.x >> r.player.y >> r.player.z >> healthKey >> r.health >> deadKey >> r.dead;
            r.hasPlayer = words && healthKey == "health" && deadKey == "dead";
            if (!r.hasPlayer) r.badLines.push_back(text);
        } else if (kind == "character") {
            CharacterLine c;
            std::string phaseKey, healthKey, seesKey, placeKey, deadKey;
            int sees = 0, place = 0;
            words >> c.name >> c.at.x >> c.at.y >> c.at.z >> phaseKey >> c.phase >> healthKey >> c.health >> seesKey >>
                sees >> placeKey >> place >> deadKey >> c.dead;
            if (words && phaseKey == "phase" && healthKey == "health" && seesKey == "sees" && placeKey == "place" &&
                deadKey == "dead")
                r.characters.push_back(c);
            else
                r.badLines.push_back(text);
        } else if (kind == "item") {
            ItemLine item;
            words >> item.name >> item.at.x >> item.at.y >> item.at.z;
            if (words) r.items.push_back(item);
            else r.badLines.push_back(text);
        }
    }
    return r;
}

double Distance(const WorldPoint& a, const WorldPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
double Across(const WorldPoint& a, const WorldPoint& b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct SceneRun {
    test::HarnessOutcome outcome;
    Report report;
    test::Picture shot;
};

// A seeded run in the sample room on a fresh copy of the tree, a frame every
// twenty-fifth of a second, with a screenshot of the last frame when asked.
// A run without one is judged by its report alone and reaches no pixel; with
// one only its last frames do, the debug drawing being drawn anew each frame.
SceneRun RunScene(const std::vector<std::string>& more, bool withShot = false) {
    test::SampleDataCopy copy;
    std::vector<std::string> args = {"--data",  copy.Root().string(), "--world", "worlds\\test.w", "--step", "0.04",
                                     "--seed", "1", "--report", "--undrawn"};
    const std::string shot = (copy.Scratch() / "last.bmp").string();
    if (withShot) args.insert(args.end(), {"--shot", shot});
    args.insert(args.end(), more.begin(), more.end());
    SceneRun run;
    run.outcome = test::RunHarness(args, std::chrono::minutes(15));
    run.report = Read(run.outcome.out);
    if (withShot) run.shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
    return run;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Six tenths of a second forward take the player through the tripwire, whose
// chain brings the soldier in; he sees the player, runs at him and fires. The
// console's "God" keeps the player alive through the beam and the shots, so
// the soldier has him to fight the whole run.
const std::vector<std::string> kIntoTheFight = {"--hold", "forward:0.6", "--console", "1:God 1"};

TEST(CharacterFightScene, StandingInTheSoldiersViewThePlayerLosesHealth) {
    const std::vector<std::string> run = Joined(kIntoTheFight, {"--frames", "250"});
    const SceneRun seen = RunScene(run);
    const SceneRun unseen = RunScene(Joined(run, {"--console", "1:Invisible 1"}));
    for (const SceneRun* r : {&seen, &unseen}) {
        ASSERT_EQ(r->outcome.status, 0) << r->outcome.err;
        EXPECT_TRUE(r->report.badLines.empty()) << r->report.badLines.front();
        ASSERT_TRUE(r->report.hasPlayer) << r->outcome.out;
        ASSERT_NE(r->report.Character(kSoldier), nullptr) << r->outcome.out;
        EXPECT_EQ(r->report.dead, 0);
    }
    // Unseen, the player loses only what the beam took; seen, the shots take more.
    EXPECT_LT(seen.report.health, unseen.report.health) << seen.outcome.out;
    EXPECT_EQ(seen.report.Character(kSoldier)->dead, 0);
}

// The view goes to the soldier once he has come near, and the fire key is held
// down on him.
TEST(CharacterFightScene, FiringAtTheSoldierKillsHimAndHisRifleLiesBesideHim) {
    const SceneRun run =
        RunScene(Joined(kIntoTheFight, {"--look", "110:spawner", "--hold", "fire:4@5", "--frames", "320"}));
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const Report& r = run.report;
    EXPECT_TRUE(r.badLines.empty()) << r.badLines.front();
    // The respawner brings another soldier of the same name once the first
    // has died; the first one lies dead.
    const CharacterLine* body = nullptr;
    for (const CharacterLine& c : r.characters)
        if (c.name == kSoldier && c.dead == 1 && !body) body = &c;
    ASSERT_NE(body, nullptr) << run.outcome.out;
    EXPECT_LE(body->health, 0);
    bool rifleBeside = false;
    for (const ItemLine& item : r.items)
        rifleBeside |= item.name == kSoldierWeapon && Across(item.at, body->at) < kBesideBody;
    EXPECT_TRUE(rifleBeside) << run.outcome.out;
}

// The partner appears four seconds after the player has stepped onto the
// trigger, behind him to the right; the tripwire's alarm has him up and
// running after the player, who stops short of the pressure plate.
TEST(CharacterFightScene, ThePartnerFollowsThePlayerWalkingAway) {
    const SceneRun run = RunScene(Joined(kIntoTheFight, {"--frames", "160"}));
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const Report& r = run.report;
    EXPECT_TRUE(r.badLines.empty()) << r.badLines.front();
    ASSERT_TRUE(r.hasPlayer) << run.outcome.out;
    const CharacterLine* partner = r.Character(kPartner);
    ASSERT_NE(partner, nullptr) << run.outcome.out;
    EXPECT_EQ(partner->dead, 0);
    EXPECT_LT(Distance(partner->at, r.player), Distance(kPartnerSpawn, r.player) - kFollowGain) << run.outcome.out;
}

TEST(CharacterFightScene, SentToTheCrateThePartnerRunsThereAndTakesHisArrivalPhase) {
    const SceneRun run = RunScene(
        Joined(kIntoTheFight, {"--use-target", "rozkaz_partnera", "--hold", "use:0.1@8", "--frames", "750"}));
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const Report& r = run.report;
    EXPECT_TRUE(r.badLines.empty()) << r.badLines.front();
    const CharacterLine* partner = r.Character(kPartner);
    ASSERT_NE(partner, nullptr) << run.outcome.out;
    EXPECT_EQ(partner->phase, kArrivalPhase) << run.outcome.out;
    EXPECT_NEAR(partner->at.y, 0.0, 2.0) << "on the floor, not on the crate's top\n" << run.outcome.out;
    EXPECT_LE(Across(partner->at, kCrate), kArrivalReach) << run.outcome.out;
    EXPECT_GT(Across(partner->at, kCrate), kCrateHalfWidth) << run.outcome.out;
}

// Pixels of a colour, counted over the whole picture.
template <class Test>
int CountPixels(const test::Picture& p, Test test) {
    int n = 0;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            int rgb[3];
            p.At(x, y, rgb);
            n += test(rgb) ? 1 : 0;
        }
    return n;
}

// The path lines are pure yellow; the labels' text a pale cyan-white, whose
// red stays well below its green and blue.
bool Yellow(const int rgb[3]) { return rgb[0] > 200 && rgb[1] > 200 && rgb[2] < 80; }
bool LabelText(const int rgb[3]) {
    return rgb[1] > 225 && rgb[2] > 225 && rgb[0] > 160 && rgb[0] < 240 && rgb[1] - rgb[0] > 20;
}

// Once through the tripwire the player turns to the soldier, who runs at him
// along a path of the navigation graph; the last frame is taken while he runs.
// The path lines are drawn only with the stored switch on, the labels only
// with the console's "DebugCharacters". Both are drawn with the scene, so the
// post-processing's glow would bleach their colours towards white: the shots
// are taken without it.
struct DebugShots {
    SceneRun plain, drawn;
};
const DebugShots& DebugDrawingShots() {
    static const DebugShots shots = [] {
        const std::vector<std::string> walk =
            Joined(kIntoTheFight, {"--look", "15:spawner", "--frames", "70", "--setting", "m_bPostProcess=0"});
        return DebugShots{RunScene(walk, true),
                          RunScene(Joined(walk, {"--console", "1:DebugCharacters 1", "--setting",
                                                 "m_bDrawCharacterPaths=1"}),
                                   true)};
    }();
    return shots;
}
constexpr int kAtLeast = 20;

void ExpectShotsTaken(const DebugShots& s) {
    for (const SceneRun* r : {&s.plain, &s.drawn}) {
        ASSERT_EQ(r->outcome.status, 0) << r->outcome.err;
        ASSERT_GT(r->shot.width, 0u);
        ASSERT_NE(r->report.Character(kSoldier), nullptr) << r->outcome.out;
    }
}

TEST(CharacterFightScene, TheDebugDrawingShowsThePathsOnlyWhenSwitchedOn) {
    const DebugShots& s = DebugDrawingShots();
    ExpectShotsTaken(s);
    const int yellowPlain = CountPixels(s.plain.shot, Yellow), yellowDrawn = CountPixels(s.drawn.shot, Yellow);
    EXPECT_GT(yellowDrawn, yellowPlain + kAtLeast) << "without the drawing " << yellowPlain << ", with it "
                                                   << yellowDrawn;
}

TEST(CharacterFightScene, TheDebugDrawingShowsTheLabelsOnlyWhenSwitchedOn) {
    const DebugShots& s = DebugDrawingShots();
    ExpectShotsTaken(s);
    const int textPlain = CountPixels(s.plain.shot, LabelText), textDrawn = CountPixels(s.drawn.shot, LabelText);
    EXPECT_GT(textDrawn, textPlain + kAtLeast) << "without the drawing " << textPlain << ", with it " << textDrawn;
}

}   // namespace
