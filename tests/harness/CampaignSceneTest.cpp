// The world a new game starts in, played headless by zorv-harness at fifty
// frames a second and judged by its report lines and its last frame. The
// player starts on the hall's floor facing a ladder up to a narrow gallery
// whose exit door is within reach of the ladder's top. He uses the ladder,
// climbs it with the forward key and steps off onto the gallery, quick saves
// there, strafes away along the gallery, quick loads (and stands where he
// saved again) and uses the door, which ends the level on its statistics
// screen. Another run finds a quick save cut short: loading it is refused
// with a console line and the player stays where he stood.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::WorldPoint;

constexpr const char* kWorld = "worlds\\05_siberia_02_tobiah.w";
// The gallery's height above the hall's floor: what the climb gains.
constexpr double kLedgeHeight = 160.0;
// The ladder's middle on the gallery's face, from the world file; the player
// climbs it 32 units in front of it.
constexpr WorldPoint kLadder{0.0, 104.0, 114.0};
constexpr double kClimbingOffset = 32.0;

// The game seconds of the play, from the first ready frame: the use key on
// the ladder straight ahead, forward held through the climb until the player
// has stepped off at the top (he walks on to the door ahead), a quick save,
// half a second strafing left along the gallery, a quick load, and the use
// key on the door. A load leaves the view faded out and the keys off until
// the fade has run down (two seconds while the world's first frames are
// counted again from the load, and two more), so the door waits that long.
const std::vector<std::string> kClimb = {"--hold", "use:0.1@0.2", "--hold", "forward:5.2@1.0"};
const std::vector<std::string> kSave = {"--hold", "quicksave:0.1@7.0"};
constexpr double kSaved = 7.5;
const std::vector<std::string> kStray = {"--hold", "left:0.5@7.5"};
constexpr double kStrayed = 8.5;
const std::vector<std::string> kLoad = {"--hold", "quickload:0.1@8.5"};
const std::vector<std::string> kUseExit = {"--hold", "use:0.1@13.0"};
constexpr double kExited = 14.0;
// Halfway up: forward held for two seconds of the climb.
const std::vector<std::string> kHalfClimb = {"--hold", "use:0.1@0.2", "--hold", "forward:2.0@1.0"};
constexpr double kHalfClimbed = 3.0;

// How near a reported position must come to another to be the same place.
constexpr double kSamePlace = 4.0;

struct CampaignReport {
    bool hasPlayer = false;
    WorldPoint player;
    std::string screen;   // "none", "levelend", "chapter", "endgame"; empty when missing
    std::string ladder;   // "-" off the ladder, else its phase; empty when missing
};

CampaignReport Read(const std::string& out) {
    CampaignReport r;
    r.hasPlayer = test::FindPlayer(out, r.player);
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, value, more;
        words >> kind >> value;
        if (!words || (words >> more)) continue;
        if (kind == "screen") r.screen = value;
        if (kind == "ladder") r.ladder = value;
    }
    return r;
}

struct CampaignRun {
    test::HarnessOutcome outcome;
    CampaignReport report;
    std::string console;     // the run's !console.txt
    std::string quickSave;   // the run's save\_quick.sav; empty when none was written
    std::string statsPicture;   // the copy's misc\bmp\stats.bmp
    test::Picture shot;
};

// A seeded run of the world on a fresh copy of the sample tree for `seconds`
// of game time with the held keys given; `quickSave`, when not empty, lies in
// the copy as the quick save before the run. Only the last frames reach a
// pixel: the runs are judged by their report, their files and the last frame.
std::unique_ptr<CampaignRun> RunCampaign(double seconds, const std::vector<std::vector<std::string>>& holds,
                                         const std::string& quickSave = "") {
    test::SampleDataCopy copy;
    if (!quickSave.empty()) {
        std::filesystem::create_directories(copy.Root() / "save");
        std::ofstream(copy.Root() / "save" / "_quick.sav", std::ios::binary) << quickSave;
    }
    const std::string shot = (copy.Scratch() / "campaign.bmp").string();
    std::vector<std::string> args = {"--data", copy.Root().string(), "--world",           kWorld, "--step",
                                     "0.02",   "--seed",             "1",                 "--seconds",
                                     std::to_string(seconds),        "--shot",            shot, "--report",
                                     "--undrawn"};
    for (const std::vector<std::string>& hold : holds) args.insert(args.end(), hold.begin(), hold.end());
    auto run = std::make_unique<CampaignRun>();
    run->outcome = test::RunHarness(args, std::chrono::minutes(8));
    run->report = Read(run->outcome.out);
    run->console = copy.Read("!console.txt");
    run->quickSave = copy.Read("save/_quick.sav");
    run->statsPicture = copy.Read("misc/bmp/stats.bmp");
    run->shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
    return run;
}

double Distance(const WorldPoint& a, const WorldPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

class CampaignScene : public ::testing::Test {
protected:
    static const CampaignRun& HalfClimbed() {
        static const std::unique_ptr<CampaignRun> run = RunCampaign(kHalfClimbed, {kHalfClimb});
        return *run;
    }
    static const CampaignRun& Saved() {
        static const std::unique_ptr<CampaignRun> run = RunCampaign(kSaved, {kClimb, kSave});
        return *run;
    }
    static const CampaignRun& Strayed() {
        static const std::unique_ptr<CampaignRun> run = RunCampaign(kStrayed, {kClimb, kSave, kStray});
        return *run;
    }
    static const CampaignRun& Exited() {
        static const std::unique_ptr<CampaignRun> run =
            RunCampaign(kExited, {kClimb, kSave, kStray, kLoad, kUseExit});
        return *run;
    }
    // The quick save of the saved run cut to half its length: its header
    // reads, a block further on does not.
    static const CampaignRun& CutSaveLoaded() {
        static const std::unique_ptr<CampaignRun> run = [] {
            const std::string& whole = Saved().quickSave;
            return RunCampaign(1.5, {{"--hold", "quickload:0.1@0.5"}}, whole.substr(0, whole.size() / 2));
        }();
        return *run;
    }
    // Where the player stands at the start, on the hall's floor: a run that
    // presses nothing.
    static const CampaignRun& Standing() {
        static const std::unique_ptr<CampaignRun> run = RunCampaign(1.5, {});
        return *run;
    }
};

// Halfway up the player is on the ladder, climbing, in front of its middle
// and above the floor; at the end of the climb he has stepped off onto the
// gallery: off the ladder, the gallery's height above where he started, past
// the ladder's face, and no screen stands in place of the world.
TEST_F(CampaignScene, TheLadderTakesThePlayerUpOntoTheGallery) {
    const CampaignRun& start = Standing();
    const CampaignRun& half = HalfClimbed();
    const CampaignRun& top = Saved();
    for (const CampaignRun* run : {&start, &half, &top}) {
        ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
        ASSERT_TRUE(run->report.hasPlayer) << run->outcome.out;
    }
    const WorldPoint& floor = start.report.player;
    EXPECT_EQ(start.report.ladder, "-") << start.outcome.out;

    EXPECT_EQ(half.report.ladder, "0") << half.outcome.out;
    const WorldPoint& climbing = half.report.player;
    EXPECT_NEAR(climbing.x, kLadder.x, 1.0) << half.outcome.out;
    EXPECT_NEAR(climbing.z, kLadder.z - kClimbingOffset, 1.0) << half.outcome.out;
    EXPECT_GT(climbing.y, floor.y + 16.0) << half.outcome.out;
    EXPECT_LT(climbing.y, floor.y + kLedgeHeight - 16.0) << half.outcome.out;

    EXPECT_EQ(top.report.ladder, "-") << top.outcome.out;
    EXPECT_EQ(top.report.screen, "none") << top.outcome.out;
    const WorldPoint& gallery = top.report.player;
    EXPECT_NEAR(gallery.y - floor.y, kLedgeHeight, 8.0) << top.outcome.out;
    EXPECT_GT(gallery.z, kLadder.z) << "stepped off over the top onto the gallery\n" << top.outcome.out;
}

// The quick save taken on the gallery brings the player back there after he
// strafed away along it; the door he then uses ends the level on the
// statistics screen, whose picture fills the last frame.
TEST_F(CampaignScene, AQuickLoadBringsThePlayerBackAndTheDoorEndsTheLevel) {
    const CampaignRun& saved = Saved();
    const CampaignRun& strayed = Strayed();
    const CampaignRun& exited = Exited();
    for (const CampaignRun* run : {&saved, &strayed, &exited}) {
        ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
        ASSERT_TRUE(run->report.hasPlayer) << run->outcome.out;
    }
    EXPECT_FALSE(saved.quickSave.empty()) << "the quick key wrote save\\_quick.sav\n" << saved.console;
    EXPECT_GT(Distance(strayed.report.player, saved.report.player), 100.0)
        << "the strafe took the player well away\n" << strayed.outcome.out;
    EXPECT_LT(Distance(exited.report.player, saved.report.player), kSamePlace)
        << "the quick load put the player back where he saved\n" << exited.outcome.out;
    EXPECT_EQ(exited.report.ladder, "-") << exited.outcome.out;
    EXPECT_EQ(exited.report.screen, "levelend") << exited.outcome.out << exited.console;

    // The screen is the statistics picture drawn over the whole frame: its
    // corners, clear of the rows of figures, the button and the cursor, have
    // the picture's own colours there.
    const test::Picture stats = test::Picture::FromBmp(exited.statsPicture);
    ASSERT_GT(stats.width, 0u) << "misc\\bmp\\stats.bmp is a readable picture";
    ASSERT_GT(exited.shot.width, 0u);
    const test::Region corners[] = {
        {0.02, 0.02, 0.2, 0.12}, {0.8, 0.02, 0.98, 0.12}, {0.02, 0.88, 0.2, 0.98}, {0.8, 0.88, 0.98, 0.98}};
    for (const test::Region& r : corners) {
        const std::vector<double> want = stats.Mean(r.left, r.top, r.right, r.bottom);
        const std::vector<double> got = exited.shot.Mean(r.left, r.top, r.right, r.bottom);
        EXPECT_LT(test::Distance(got, want), 16.0)
            << "region " << r.left << "," << r.top << ": shot " << got[0] << " " << got[1] << " " << got[2]
            << ", picture " << want[0] << " " << want[1] << " " << want[2];
    }
}

// A quick save cut short is refused with a console line, and the player
// stays on the floor where he started: nothing of the running game was lost.
TEST_F(CampaignScene, AQuickSaveCutShortIsRefusedAndThePlayerStaysPut) {
    const CampaignRun& saved = Saved();
    ASSERT_EQ(saved.outcome.status, 0) << saved.outcome.err;
    ASSERT_GT(saved.quickSave.size(), 64u) << saved.console;
    const CampaignRun& start = Standing();
    const CampaignRun& cut = CutSaveLoaded();
    ASSERT_EQ(cut.outcome.status, 0) << cut.outcome.err;
    ASSERT_TRUE(cut.report.hasPlayer && start.report.hasPlayer) << cut.outcome.out;
    EXPECT_LT(Distance(cut.report.player, start.report.player), kSamePlace) << cut.outcome.out;
    EXPECT_EQ(cut.report.screen, "none") << cut.outcome.out;
    EXPECT_NE(cut.console.find("Saved game"), std::string::npos) << cut.console;
    EXPECT_EQ(start.console.find("Saved game"), std::string::npos) << start.console;
}

}   // namespace
