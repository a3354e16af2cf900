// The shooting range, run headless by zorv-harness and judged by its report
// lines and the screenshot it leaves. The player starts with the first hero's
// set (knife, shotgun, pistol in hand); a rifle lies just ahead of him with a
// medkit and a hand grenade to either side. He runs onto the rifle, draws its
// group, fires at the board 500 units ahead for a second and throws a
// grenade, which bursts on the floor in front of him. A second run does the
// same without firing: its board is clean, so the board's middle is lighter
// there than where the shots left their holes. Two notice boards hang on the
// long walls, in the light of the far lamp; the one on the left has a
// lightmap, so the lamp leaves it as it is and lights only the other.
// The grenade's blast shows as a fireball and then a cloud of dark smoke.
// Shots past the board, into the dark bullet trap across the end wall, fly as
// bright tracers that show against it.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::Brightness;
using test::Region;

// Where things stand in worlds\range.w: the middle of the board's face.
constexpr test::WorldPoint kBoardMiddle{0.0, 105.0, 500.0};
// The rifle's magazine as it lies, and the items lying at the start: the
// rifle, the medkit and the grenade.
constexpr int kRifleMagazine = 30;
constexpr int kLyingAtStart = 3;
// The first hero's knife, shotgun and pistol, and the rifle taken.
constexpr int kCarried = 4;
// A second of fire at the rifle's cadence of a tenth of a second: the frames
// of a fiftieth add up to a tenth only at the sixth, so a shot goes every
// 0.12 seconds, nine in the second.
constexpr int kShots = 9;

// The game seconds of the run, from the first ready frame: run forward onto
// the rifle, draw group 3 (the rifles), fire for a second once it is up,
// then tap the grenade key; the grenade is thrown after the pin is pulled
// and bursts some three seconds later, and its smoke has cleared by the end
// (it lingers up to four and a half seconds).
const std::vector<std::string> kWalkAndDraw = {"--hold", "forward:0.4@0", "--hold", "weapon+3:0.1@0.6"};
const std::vector<std::string> kFire = {"--hold", "fire:1.0@1.1"};
const std::vector<std::string> kGrenade = {"--hold", "grenade:0.1@2.2"};
constexpr const char* kSeconds = "10.5";

struct RangeReport {
    std::string weapon;   // "none" with empty hands; empty when the line is missing
    int magazine = -1, spare = -1, shots = -1;
    int items = -1, lying = -1;
    int holes = -1, explosions = -1;
};

RangeReport Read(const std::string& out) {
    RangeReport r;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, k1, k2, k3, more;
        words >> kind;
        if (kind == "weapon") {
            words >> r.weapon >> k1 >> r.magazine >> k2 >> r.spare >> k3 >> r.shots;
            if (r.weapon != "none" && !(words && k1 == "magazine" && k2 == "spare" && k3 == "shots")) r.weapon.clear();
        } else if (kind == "items") {
            int items = 0, lying = 0;
            words >> items >> k1 >> lying;
            if (words && k1 == "lying" && !(words >> more)) r.items = items, r.lying = lying;
        }
    }
    r.holes = test::ReportedCount(out, "holes");
    r.explosions = test::ReportedCount(out, "explosions");
    return r;
}

struct RangeRun {
    test::HarnessOutcome outcome;
    RangeReport report;
    std::string console;   // the run's !console.txt
    test::Picture shot;
    test::View view;
    bool hasCamera = false;
};

// A seeded run in the range on a fresh copy of the sample tree, at fifty
// frames a second, saving its last frame, the only one the board is judged
// by: the frames before it reach no pixel.
std::unique_ptr<RangeRun> RunRange(bool fire) {
    test::SampleDataCopy copy;
    const std::string shot = (copy.Scratch() / "range.bmp").string();
    std::vector<std::string> args = {"--data",    copy.Root().string(), "--world", "worlds\\range.w", "--step",
                                     "0.02",      "--seed",             "1",       "--seconds",        kSeconds,
                                     "--shot",    shot,                 "--report",  "--undrawn"};
    args.insert(args.end(), kWalkAndDraw.begin(), kWalkAndDraw.end());
    if (fire) args.insert(args.end(), kFire.begin(), kFire.end());
    args.insert(args.end(), kGrenade.begin(), kGrenade.end());
    auto run = std::make_unique<RangeRun>();
    run->outcome = test::RunHarness(args, std::chrono::minutes(8));
    run->report = Read(run->outcome.out);
    run->console = copy.Read("!console.txt");
    run->shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
    test::WorldPoint eye;
    std::istringstream lines(run->outcome.out);
    for (std::string text; std::getline(lines, text);)
        if (std::sscanf(text.c_str(), "camera %lf %lf %lf", &eye.x, &eye.y, &eye.z) == 3) {
            run->view = test::View{eye, run->shot.width, run->shot.height};
            run->hasCamera = true;
        }
    return run;
}

// The board's middle as the camera sees it at the end, 20 units each way:
// where the shots went, the rifle's kick lifting the view a little between
// them.
Region BoardRegion(const test::View& view) {
    const test::WorldPoint low{kBoardMiddle.x - 20.0, kBoardMiddle.y - 20.0, kBoardMiddle.z};
    const test::WorldPoint high{kBoardMiddle.x + 20.0, kBoardMiddle.y + 20.0, kBoardMiddle.z};
    return test::RegionAround(view, low, high, 0.0);
}

// How much darker the board's middle must be with the holes in it (nine
// holes make it about 11 levels darker): above what the view's kick moving
// the board's rings can do.
constexpr double kDarker = 5.0;

class RangeScene : public ::testing::Test {
protected:
    static const RangeRun& Fired() {
        static const std::unique_ptr<RangeRun> run = RunRange(true);
        return *run;
    }
    static const RangeRun& Quiet() {
        static const std::unique_ptr<RangeRun> run = RunRange(false);
        return *run;
    }
};

// The rifle was taken and is in hand with its magazine down by every shot
// fired, the shots left holes, and the one grenade burst once.
TEST_F(RangeScene, TheRifleIsInHandWithItsMagazineDownByTheShotsAndTheGrenadeBurst) {
    const RangeRun& fired = Fired();
    ASSERT_EQ(fired.outcome.status, 0) << fired.outcome.err;
    const RangeReport& r = fired.report;
    const std::string& out = fired.outcome.out;
    EXPECT_EQ(r.weapon, "ColtM4") << out;
    EXPECT_EQ(r.shots, kShots) << out;
    EXPECT_EQ(r.magazine, kRifleMagazine - r.shots) << out;
    EXPECT_EQ(r.spare, 0) << out;
    EXPECT_EQ(r.holes, r.shots) << "every shot struck the board and left its hole\n" << out;
    EXPECT_EQ(r.explosions, 1) << out;
    EXPECT_EQ(r.lying, kLyingAtStart - 1) << "the rifle no longer lies; the medkit and the grenade do\n" << out;
    EXPECT_EQ(r.items, kCarried + kLyingAtStart - 1) << out;
}

// Without firing the rifle is drawn full and the board holds no hole; the
// grenade bursts all the same. The range finds every file it and its items
// name: no missing model, mesh, texture, effect or sound.
TEST_F(RangeScene, WithoutFiringTheRifleStaysFullAndTheBoardClean) {
    const RangeRun& quiet = Quiet();
    ASSERT_EQ(quiet.outcome.status, 0) << quiet.outcome.err;
    for (const char* failure : {"does not exist", " not found", "nie czyta socketa", "exceeded", "bez nazwy",
                                "nie istnieje", "Nie moge", "nie moge", "failed", "Nie ma efektu", "No hit socket",
                                "nie dodany", "Nie dodalem", "Problem with"})
        EXPECT_EQ(quiet.console.find(failure), std::string::npos) << failure << "\n" << quiet.console;
    const RangeReport& r = quiet.report;
    EXPECT_EQ(r.weapon, "ColtM4") << quiet.outcome.out;
    EXPECT_EQ(r.magazine, kRifleMagazine);
    EXPECT_EQ(r.shots, 0);
    EXPECT_EQ(r.holes, 0);
    EXPECT_EQ(r.explosions, 1) << quiet.outcome.out;
}

// The holes darken the board's middle in the picture.
TEST_F(RangeScene, TheBoardIsDarkerWhereTheShotsStruck) {
    const RangeRun& fired = Fired();
    const RangeRun& quiet = Quiet();
    ASSERT_EQ(fired.outcome.status, 0) << fired.outcome.err;
    ASSERT_EQ(quiet.outcome.status, 0) << quiet.outcome.err;
    ASSERT_TRUE(quiet.hasCamera) << quiet.outcome.out;
    ASSERT_GT(fired.shot.width, 0u);
    ASSERT_EQ(fired.shot.width, quiet.shot.width);
    const Region board = BoardRegion(quiet.view);
    ASSERT_FALSE(board.Empty());
    EXPECT_LT(Brightness(fired.shot, board) + kDarker, Brightness(quiet.shot, board));
}

// The notice boards on the long walls (the right one turned to face the
// left): the middle of each face, inside the frame, where the baize and the
// papers are. The far lamp, halfway between them, is the only light that
// reaches them.
constexpr double kNoticeFace = 394.0;   // |x| of each face
constexpr test::WorldPoint kNoticeLow{0.0, 165.0, 835.0}, kNoticeHigh{0.0, 275.0, 965.0};

struct NoticeBoardsRun {
    test::HarnessOutcome outcome;
    double left = -1, right = -1;   // the faces' brightness
};

// A short run in the range seen from the start, on a copy of the sample tree
// whose far lamp is on or switched off. Post-processing is off: its glow
// follows the brightness of the whole picture, not the light a surface takes.
NoticeBoardsRun RunNoticeBoards(bool lampOn) {
    test::SampleDataCopy copy;
    if (!lampOn) {
        std::string world = copy.Read("worlds/range.w");
        const std::string lamp = "name lampa_koniec\n";
        const size_t at = world.find(lamp), flags = world.find("flags 1\n", at);
        if (at == std::string::npos || flags == std::string::npos) return {};
        world.replace(flags, 8, "flags 0\n");
        std::ofstream(copy.Root() / "worlds" / "range.w", std::ios::binary | std::ios::trunc) << world;
    }
    const std::string shot = (copy.Scratch() / "boards.bmp").string();
    NoticeBoardsRun run;
    run.outcome = test::RunHarness({"--data", copy.Root().string(), "--world", "worlds\\range.w", "--step", "0.02",
                                    "--seed", "1", "--frames", "10", "--setting", "m_bPostProcess=0", "--shot", shot,
                                    "--report", "--undrawn"});
    const test::Picture picture = test::Picture::FromBmp(test::ReadWholeFile(shot));
    test::WorldPoint eye;
    bool hasCamera = false;
    std::istringstream lines(run.outcome.out);
    for (std::string text; std::getline(lines, text);)
        hasCamera |= std::sscanf(text.c_str(), "camera %lf %lf %lf", &eye.x, &eye.y, &eye.z) == 3;
    if (!hasCamera || picture.width == 0) return run;
    const test::View view{eye, picture.width, picture.height};
    for (const double side : {-1.0, 1.0}) {
        const test::Region face = test::RegionAround(view, {side * kNoticeFace, kNoticeLow.y, kNoticeLow.z},
                                                     {side * kNoticeFace, kNoticeHigh.y, kNoticeHigh.z}, 0.0);
        if (face.Empty()) continue;
        (side < 0 ? run.left : run.right) = test::Brightness(picture, face);
    }
    return run;
}

// The lightmapped board carries its own light: the lamp, which brightens the
// other board, leaves it as the room's ambient light draws it, whether it
// shines or not.
TEST(RangeNoticeBoards, TheLampLightsTheBoardWithoutALightmapOnly) {
    const NoticeBoardsRun lit = RunNoticeBoards(true);
    const NoticeBoardsRun dark = RunNoticeBoards(false);
    ASSERT_EQ(lit.outcome.status, 0) << lit.outcome.err;
    ASSERT_EQ(dark.outcome.status, 0) << dark.outcome.err;
    ASSERT_GE(lit.left, 0) << "both boards are in view\n" << lit.outcome.out;
    ASSERT_GE(lit.right, 0) << lit.outcome.out;
    ASSERT_GE(dark.left, 0) << dark.outcome.out;
    ASSERT_GE(dark.right, 0) << dark.outcome.out;
    // Without the lamp the two faces are alike, as the room's ambient light
    // alone draws them.
    EXPECT_NEAR(dark.left, dark.right, 6.0);
    EXPECT_GT(lit.right, dark.right + 30.0) << "the lamp lights the board without a lightmap";
    EXPECT_NEAR(lit.left, dark.left, 1.0) << "the lamp leaves the lightmapped board as it was";
    EXPECT_GT(lit.right, lit.left + 30.0);
}


// The grenade's blast as the player sees it, drawn at two moments after the
// grenade (thrown as in the runs above, with no shot fired) bursts at about
// 5.4 seconds: its fireball a tenth of a second later, its smoke eight
// tenths later; and the same view at the later moment with no grenade
// thrown. The grenade lands in front of him, so the blast fills the middle
// of the view below the board's middle, clear of the rifle in his hands.
std::unique_ptr<test::ShotRun> RunBlast(const char* seconds, bool grenade) {
    test::SampleDataCopy copy;
    const std::string shot = (copy.Scratch() / "blast.bmp").string();
    std::vector<std::string> args = {"--data", copy.Root().string(), "--world", "worlds\\range.w", "--step", "0.02",
                                     "--seed", "1", "--seconds", seconds, "--shot", shot, "--report", "--undrawn"};
    args.insert(args.end(), kWalkAndDraw.begin(), kWalkAndDraw.end());
    if (grenade) args.insert(args.end(), kGrenade.begin(), kGrenade.end());
    auto run = std::make_unique<test::ShotRun>();
    run->outcome = test::RunHarness(args, std::chrono::minutes(8));
    run->shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
    return run;
}

constexpr Region kFireball{0.38, 0.48, 0.64, 0.74};
constexpr Region kSmoke{0.42, 0.38, 0.64, 0.70};

// How much warmer than blue: the mean of red and green less blue.
double Warmth(const test::Picture& p, const Region& r) {
    const std::vector<double> m = p.Mean(r.left, r.top, r.right, r.bottom);
    return (m[0] + m[1]) / 2.0 - m[2];
}

class RangeBlast : public ::testing::Test {
protected:
    static const test::ShotRun& Fireball() {
        static const std::unique_ptr<test::ShotRun> run = RunBlast("5.5", true);
        return *run;
    }
    static const test::ShotRun& Smoke() {
        static const std::unique_ptr<test::ShotRun> run = RunBlast("6.2", true);
        return *run;
    }
    static const test::ShotRun& NoGrenade() {
        static const std::unique_ptr<test::ShotRun> run = RunBlast("6.2", false);
        return *run;
    }
    static void ExpectShot(const test::ShotRun& run) {
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
        ASSERT_GT(run.shot.width, 0u);
    }
};

// A tenth of a second after the burst its fireball glows orange over the
// floor and the board: the middle of the view is much warmer than without a
// grenade.
TEST_F(RangeBlast, TheFireballGlowsWhereTheGrenadeBurst) {
    ExpectShot(Fireball());
    ExpectShot(NoGrenade());
    EXPECT_EQ(test::ReportedCount(Fireball().outcome.out, "explosions"), 1) << Fireball().outcome.out;
    const double fire = Warmth(Fireball().shot, kFireball), plain = Warmth(NoGrenade().shot, kFireball);
    std::printf("warmth where the grenade burst %.1f, without a grenade %.1f\n", fire, plain);
    EXPECT_GT(fire, plain + 12.0);
}

// Eight tenths of a second after the burst a cloud of dark smoke stands where
// it was: the middle of the view is a third darker than without a grenade
// (thin pale smoke darkens it by a quarter).
TEST_F(RangeBlast, DarkSmokeRisesWhereTheGrenadeBurst) {
    ExpectShot(Smoke());
    ExpectShot(NoGrenade());
    const double smoky = Brightness(Smoke().shot, kSmoke), plain = Brightness(NoGrenade().shot, kSmoke);
    std::printf("brightness where the grenade burst %.1f, without a grenade %.1f\n", smoky, plain);
    EXPECT_LT(smoky, plain * 0.66);
}

// The tracers of the shots fired at the end wall. The player runs onto the
// rifle, draws it and steps right, clear of the board, so that the middle of
// his view is the bullet trap; there he holds the trigger to the end of the
// run, a shot every 0.12 seconds, each tracer flying some 0.2 seconds into
// the trap, so that one or two are in the air whenever the picture is taken.
// Seen from behind, a tracer is a bright speck by the crosshair, where nothing
// else is bright: the view's other effects are switched off ("AddFX 0" starts
// tracers only), so no muzzle flash and no puff of the hits is taken for it.
// The same run without firing shows the trap as it is.
std::unique_ptr<test::ShotRun> RunAtTheTrap(bool fire, const char* seconds) {
    test::SampleDataCopy copy;
    const std::string shot = (copy.Scratch() / "trap.bmp").string();
    std::vector<std::string> args = {"--data",  copy.Root().string(), "--world",  "worlds\\range.w", "--step",
                                     "0.02",    "--seed",             "1",        "--seconds",        seconds,
                                     "--shot",  shot,                 "--report", "--undrawn",        "--console",
                                     "1:AddFX 0"};
    args.insert(args.end(), kWalkAndDraw.begin(), kWalkAndDraw.end());
    for (const char* hold : {"right:0.5@0.5", "fire:2.0@1.2"})
        if (fire || hold[0] == 'r') args.insert(args.end(), {"--hold", hold});
    auto run = std::make_unique<test::ShotRun>();
    run->outcome = test::RunHarness(args, std::chrono::minutes(8));
    run->shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
    return run;
}

// Round the crosshair, 26 pixels each way of a 640 x 480 picture, where the
// trap fills the view: the board stands far to the left and the right wall
// some 50 pixels off.
constexpr Region kByTheCrosshair{0.46, 0.42, 0.54, 0.58};
// How much brighter than the trap's brightest texel a tracer's pixel is: a
// bright tracer adds its full colour, a faint one a fifth of it (some 30).
constexpr int kAboveTheTrap = 60;

// The brightest pixel of the region whose blue does not exceed its red
// (the crosshair's bluish lines left out), as the mean of its channels.
int BrightestWarm(const test::Picture& p, const Region& r) {
    int brightest = 0;
    for (auto y = uint32_t(r.top * p.height); y < uint32_t(r.bottom * p.height); ++y)
        for (auto x = uint32_t(r.left * p.width); x < uint32_t(r.right * p.width); ++x) {
            int rgb[3];
            p.At(x, y, rgb);
            if (rgb[2] <= rgb[0]) brightest = std::max(brightest, (rgb[0] + rgb[1] + rgb[2]) / 3);
        }
    return brightest;
}

// Pixels of the region above that level, the crosshair's left out.
int WarmPixelsAbove(const test::Picture& p, const Region& r, int level) {
    int count = 0;
    for (auto y = uint32_t(r.top * p.height); y < uint32_t(r.bottom * p.height); ++y)
        for (auto x = uint32_t(r.left * p.width); x < uint32_t(r.right * p.width); ++x) {
            int rgb[3];
            p.At(x, y, rgb);
            count += rgb[2] <= rgb[0] && (rgb[0] + rgb[1] + rgb[2]) / 3 > level;
        }
    return count;
}

// The tracers fly straight away from the eye, so each covers a pixel or two,
// and which pixels depends on where it is: three frames a few hundredths of
// a second apart are looked at, and the tracers must show in them.
TEST(RangeTracers, ShotsAtTheEndWallShowAsTracersByTheCrosshair) {
    const std::unique_ptr<test::ShotRun> quiet = RunAtTheTrap(false, "2.6");
    ASSERT_EQ(quiet->outcome.status, 0) << quiet->outcome.err;
    ASSERT_GT(quiet->shot.width, 0u);
    // Without firing the crosshair's surroundings are the trap alone, dark.
    const int trap = BrightestWarm(quiet->shot, kByTheCrosshair);
    EXPECT_LT(trap, 110) << "the middle of the view is the dark bullet trap";
    EXPECT_EQ(WarmPixelsAbove(quiet->shot, kByTheCrosshair, trap + kAboveTheTrap), 0);
    int specks = 0;
    for (const char* seconds : {"2.54", "2.58", "2.62"}) {
        const std::unique_ptr<test::ShotRun> fired = RunAtTheTrap(true, seconds);
        ASSERT_EQ(fired->outcome.status, 0) << fired->outcome.err;
        ASSERT_EQ(fired->shot.width, quiet->shot.width);
        // The trigger was held through the run: the rifle fired all along,
        // and a tracer is in the air.
        const RangeReport report = Read(fired->outcome.out);
        EXPECT_EQ(report.weapon, "ColtM4") << fired->outcome.out;
        EXPECT_GE(report.shots, 8) << fired->outcome.out;
        int live = -1;
        std::istringstream lines(fired->outcome.out);
        for (std::string text; std::getline(lines, text);) std::sscanf(text.c_str(), "fx live %d", &live);
        EXPECT_GE(live, 1) << "a tracer flies at the end\n" << fired->outcome.out;
        const int here = WarmPixelsAbove(fired->shot, kByTheCrosshair, trap + kAboveTheTrap);
        std::printf("after %s s: pixels of the tracers %d (the trap's brightest %d)\n", seconds, here, trap);
        specks += here;
    }
    EXPECT_GE(specks, 2) << "the tracers show against the trap";
}

}   // namespace
