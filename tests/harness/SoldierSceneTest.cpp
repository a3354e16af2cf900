// The sample room with its two soldiers, run headless for just under one
// second (49 frames) and for one and a half seconds of game time: the report
// says what zolnierz1 plays and where its box is, and the two pictures show
// him in his uniform, moving, with his shadow from the warm lamp on the
// floor behind him. Each soldier wears one of the uniform's substitutes, and
// the picture of each, looked at, shows which. Killed at a frame, he is
// handed to his rag doll and falls to the floor; a kill that names no skinned
// object or a bone he lacks ends the run with a clear message.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Point = test::WorldPoint;
using test::FindPlayer;
using test::View;

struct SkinMeshLine {
    Point position;
    std::string animation;
    double time = 0;
    int mode = -1;
    Point boxMin, boxMax;
};

// The report's line of one skinned object; false when there is none.
bool FindSkinMesh(const std::string& out, const std::string& name, SkinMeshLine& line) {
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, object, animKey, modeKey, boxKey;
        SkinMeshLine l;
        words >> kind >> object;
        if (kind != "skinmesh" || object != name) continue;
        words >> l.position.x >> l.position.y >> l.position.z >> animKey >> l.animation >> l.time >> modeKey >>
            l.mode >> boxKey >> l.boxMin.x >> l.boxMin.y >> l.boxMin.z >> l.boxMax.x >> l.boxMax.y >> l.boxMax.z;
        if (!words || animKey != "anim" || modeKey != "mode" || boxKey != "box") return false;
        line = l;
        return true;
    }
    return false;
}

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Area() const { return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0; }
};

// The trunk and legs in the picture, kept inside the screen: the box around
// the hit spheres takes in the outstretched arms and the head, so only its
// middle across (30 % of its width) and its height from a tenth to three
// quarters are taken.
Rect BodyRegion(const View& view, const SkinMeshLine& s) {
    const double middle = (s.boxMin.x + s.boxMax.x) / 2, halfWidth = 0.15 * (s.boxMax.x - s.boxMin.x);
    const double height = s.boxMax.y - s.boxMin.y;
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (int corner = 0; corner < 8; ++corner) {
        const Point p{corner & 1 ? middle + halfWidth : middle - halfWidth,
                      corner & 2 ? s.boxMin.y + 0.75 * height : s.boxMin.y + 0.1 * height,
                      corner & 4 ? s.boxMax.z : s.boxMin.z};
        double x = 0, y = 0;
        if (!view.Project(p, x, y)) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    Rect r{int(left), int(top), int(right), int(bottom)};
    r.x0 = std::max(r.x0, 0), r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, int(view.width)), r.y1 = std::min(r.y1, int(view.height));
    return r;
}

// Olive drab: green at least about as strong as red, blue well below green;
// not the skin's pink, the bricks' red or the floor's orange and grey.
bool Olive(const int rgb[3]) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    return g > 12 && g * 100 >= r * 90 && b * 100 < g * 85;
}

// The camouflage's brown patches: red a little above green, blue well below
// green, and dark; not the bricks' red, the skin's pink or the lit floor.
bool CamouflageBrown(const int rgb[3]) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    return r > g && r * 100 < g * 130 && g * 100 >= b * 125 && r + g + b < 360;
}

double Share(const test::Picture& p, const Rect& r, bool (*kind)(const int[3])) {
    int taken = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            int rgb[3];
            p.At(uint32_t(x), uint32_t(y), rgb);
            taken += kind(rgb) ? 1 : 0;
        }
    return r.Area() ? double(taken) / r.Area() : 0.0;
}

// Olive cloth, or the camouflage's brown patches on it: the uniform, whichever
// of its substitutes he wears.
double UniformShare(const test::Picture& p, const Rect& r) {
    return Share(p, r, [](const int rgb[3]) { return Olive(rgb) || CamouflageBrown(rgb); });
}

double MeanDifference(const test::Picture& a, const test::Picture& b, const Rect& r) {
    double sum = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            int ca[3], cb[3];
            a.At(uint32_t(x), uint32_t(y), ca);
            b.At(uint32_t(x), uint32_t(y), cb);
            for (int c = 0; c < 3; ++c) sum += std::abs(ca[c] - cb[c]);
        }
    return r.Area() ? sum / (3.0 * r.Area()) : 0.0;
}

// Mean brightness of a small square around a floor point.
double FloorBrightness(const test::Picture& p, const View& view, const Point& at) {
    double sx = 0, sy = 0;
    if (!view.Project(at, sx, sy)) return -1;
    double sum = 0;
    int n = 0;
    for (int y = int(sy) - 4; y <= int(sy) + 4; ++y)
        for (int x = int(sx) - 4; x <= int(sx) + 4; ++x) {
            if (x < 0 || y < 0 || x >= int(p.width) || y >= int(p.height)) continue;
            int rgb[3];
            p.At(uint32_t(x), uint32_t(y), rgb);
            sum += (rgb[0] + rgb[1] + rgb[2]) / 3.0;
            ++n;
        }
    return n ? sum / n : -1;
}

// A run with a kill, judged by its report and its last frame, the only ones
// drawn (the soldier's shadow is drawn anew each frame).
std::vector<std::string> KillRun(const test::SampleDataCopy& copy, const std::string& kill, const char* length,
                                 const char* amount, const fs::path& shot) {
    return {"--data", copy.Root().string(), "--world", "worlds\\test.w", "--step", "0.02", length, amount,
            "--kill", kill, "--shot", shot.string(), "--report", "--undrawn"};
}

// The room 49 frames after it is ready, the frame before the first kill's
// (which it never reaches), with the last frame: made once for the tests of
// the suite that read the soldier standing.
struct StandingRun {
    test::HarnessOutcome outcome;
    test::Picture shot;
};
const StandingRun& Standing() {
    static const StandingRun run = [] {
        test::SampleDataCopy copy;
        const fs::path shot = copy.Scratch() / "before.bmp";
        StandingRun made{test::RunHarness(KillRun(copy, "50:zolnierz1", "--frames", "49", shot)), {}};
        made.shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
        return made;
    }();
    return run;
}

TEST(SoldierScene, TheSoldierIdlesInHisUniformAndCastsTheWarmLampsShadow) {
    struct Run {
        const char* when;
        test::HarnessOutcome outcome;
        test::Picture picture;
        SkinMeshLine soldier;
        Point player;
    } runs[2] = {{"49 frames", Standing().outcome, Standing().shot, {}, {}}, {"1.5 s", {}, {}, {}, {}}};
    {
        test::SampleDataCopy copy;
        const fs::path shot = copy.Scratch() / "late.bmp";
        // Only the last frames are drawn: the pictures are judged by the
        // saved frame, whose shadow is drawn anew each frame.
        runs[1].outcome = test::RunHarness({"--data", copy.Root().string(), "--world", "worlds\\test.w", "--step",
                                            "0.02", "--seconds", "1.5", "--shot", shot.string(), "--report",
                                            "--undrawn"});
        runs[1].picture = test::Picture::FromBmp(test::ReadWholeFile(shot));
    }
    for (Run& run : runs) {
        ASSERT_EQ(run.outcome.status, 0) << run.when << ": " << run.outcome.err;
        ASSERT_TRUE(FindSkinMesh(run.outcome.out, "zolnierz1", run.soldier)) << run.outcome.out;
        ASSERT_TRUE(FindPlayer(run.outcome.out, run.player)) << run.outcome.out;
        ASSERT_GT(run.picture.width, 0u) << run.when;

        EXPECT_EQ(run.soldier.animation, "czujna_nuda") << run.when;
        EXPECT_EQ(run.soldier.mode, 1) << run.when;
        EXPECT_NEAR(run.soldier.position.x, -110, 0.01);
        EXPECT_NEAR(run.soldier.position.z, 440, 0.01);
        EXPECT_LT(run.soldier.boxMin.y, run.soldier.boxMax.y - 100) << "a box around a standing body";
    }
    const SkinMeshLine& early = runs[0].soldier;
    const SkinMeshLine& late = runs[1].soldier;
    EXPECT_NE(early.time, late.time);
    const double boxMoved = std::abs(early.boxMin.x - late.boxMin.x) + std::abs(early.boxMin.y - late.boxMin.y) +
                            std::abs(early.boxMin.z - late.boxMin.z) + std::abs(early.boxMax.x - late.boxMax.x) +
                            std::abs(early.boxMax.y - late.boxMax.y) + std::abs(early.boxMax.z - late.boxMax.z);
    EXPECT_GT(boxMoved, 0.01) << "the idle moves the hit spheres";

    const View view = View::FromBody(runs[0].player, runs[0].picture.width, runs[0].picture.height);
    const Rect body = BodyRegion(view, early);
    ASSERT_GT(body.Area(), 200) << "the soldier is in view";
    for (const Run& run : runs) EXPECT_GT(UniformShare(run.picture, body), 0.5) << run.when;
    // The same frame drawn twice is the same to the bit; the idle moves him.
    EXPECT_GT(MeanDifference(runs[0].picture, runs[1].picture, body), 0.3) << "he moved between the pictures";

    // The floor where the warm lamp's light through the middle of his body
    // meets it, and a floor point beside that, out of his shadow.
    const Point lamp{-120, 300, 200};
    const Point middle{(early.boxMin.x + early.boxMax.x) / 2, (early.boxMin.y + early.boxMax.y) / 2,
                       (early.boxMin.z + early.boxMax.z) / 2};
    const double t = lamp.y / (lamp.y - middle.y);
    const Point shadow{lamp.x + (middle.x - lamp.x) * t, 0.0, lamp.z + (middle.z - lamp.z) * t};
    const Point beside{shadow.x + 110, 0.0, shadow.z};
    for (const Run& run : runs) {
        const double dark = FloorBrightness(run.picture, view, shadow);
        const double lit = FloorBrightness(run.picture, view, beside);
        ASSERT_GE(dark, 0) << run.when << ": the shadow's floor is in view";
        EXPECT_LT(dark + 5, lit) << run.when;
    }
}

// The textures the report says a skinned object wears, part by part; empty
// when it has no such line.
std::vector<std::string> SkinTextures(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, object;
        words >> kind >> object;
        if (kind != "skintextures" || object != name) continue;
        std::vector<std::string> textures;
        for (std::string texture; words >> texture;) textures.push_back(texture);
        return textures;
    }
    return {};
}

// A run on a copy of the sample tree, with or without its substitute script,
// whose view turns to the middle of one soldier's body from the first ready
// frame on: the report and the last frame, the soldier in the middle of it.
struct LookedAtRun {
    test::HarnessOutcome outcome;
    test::Picture shot;
};
LookedAtRun LookAtSoldier(const char* soldier, bool substitutes) {
    test::SampleDataCopy copy;
    if (!substitutes) fs::remove(copy.Root() / "scripts" / "texture_substitutes.txt");
    const fs::path shot = copy.Scratch() / "soldier.bmp";
    LookedAtRun run;
    run.outcome = test::RunHarness({"--data", copy.Root().string(), "--world", "worlds\\test.w", "--step", "0.02",
                                    "--frames", "49", "--look", std::string("0:") + soldier, "--shot", shot.string(),
                                    "--report", "--undrawn"});
    run.shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
    return run;
}

// The middle of a skinned object's box, and its distance from the camera the
// run's report names.
struct BoxMiddle {
    Point middle;
    double distance = 0;
};
BoxMiddle MiddleSeenFromTheCamera(const std::string& out, const SkinMeshLine& s) {
    Point eye;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);)
        if (std::sscanf(text.c_str(), "camera %lf %lf %lf", &eye.x, &eye.y, &eye.z) == 3) break;
    const Point middle{(s.boxMin.x + s.boxMax.x) / 2, (s.boxMin.y + s.boxMax.y) / 2, (s.boxMin.z + s.boxMax.z) / 2};
    return {middle, std::hypot(middle.x - eye.x, middle.y - eye.y, middle.z - eye.z)};
}

// The middle of the trunk and thighs of a skinned object the view is turned
// to: a fifth of its box across, two fifths of its height, about the middle
// of the picture. Bare of the arms, the head, the floor and the wall behind.
Rect TrunkInTheMiddle(const test::Picture& p, const std::string& out, const SkinMeshLine& s) {
    const auto [middle, distance] = MiddleSeenFromTheCamera(out, s);
    // Seen straight on from that distance, as the view along +z sees it.
    const View straight{{0, 0, 0}, p.width, p.height};
    const double across = 0.1 * std::max(s.boxMax.x - s.boxMin.x, s.boxMax.z - s.boxMin.z);
    const double up = 0.2 * (s.boxMax.y - s.boxMin.y);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!straight.Project({-across, up, distance}, x0, y0) || !straight.Project({across, -up, distance}, x1, y1))
        return {};
    return Rect{int(x0), int(y0), int(x1), int(y1)};
}

// The share of a region's pixels that are browner than its usual colour: red
// to green from 8 % to 40 % above the region's median (the wall's bricks lie
// further off). The lamps' own colour shifts every pixel's ratio alike, so
// the camouflage's brown patches stand out whatever light falls on them; the
// olive cloth has none.
double BrownShare(const test::Picture& p, const Rect& r) {
    std::vector<double> ratios;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            int rgb[3];
            p.At(uint32_t(x), uint32_t(y), rgb);
            if (rgb[1] > 8) ratios.push_back(double(rgb[0]) / rgb[1]);
        }
    if (ratios.empty()) return 0;
    std::vector<double> sorted = ratios;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto brown =
        std::count_if(ratios.begin(), ratios.end(), [&](double q) { return q > 1.08 * median && q < 1.4 * median; });
    return double(brown) / double(ratios.size());
}

// How sharply a region's brightness steps from pixel to pixel, as a share of
// its mean: the blotches of the model's own uniform make many sharp steps,
// the plain olive cloth few (the body's own shading changes slowly).
double Blotchiness(const test::Picture& p, const Rect& r) {
    const test::Region region{double(r.x0) / p.width, double(r.y0) / p.height, double(r.x1) / p.width,
                              double(r.y1) / p.height};
    const double brightness = test::Brightness(p, region);
    return brightness > 0 ? test::LocalContrast(p, region) / brightness : 0.0;
}

// The sample's substitute script gives the uniform a plain olive and a
// camouflage substitute, which the two soldiers share out between them; the
// skin and the helmet have none. Each soldier, looked at, wears his in the
// picture: the camouflage's brown patches, or the plain cloth without the
// blotches of the model's own uniform, which a tree without the script shows
// on the same body in the same light.
TEST(SoldierScene, TheSoldiersWearTheSubstituteUniformsOfTheScript) {
    const std::vector<std::string> model = {"zolnierz_mundur.tga", "zolnierz_skora.tga", "zolnierz_helm.tga"};
    const std::vector<std::string> listed = {"zolnierz_mundur_oliwka.tga", "zolnierz_mundur_moro.tga"};
    std::string uniforms[2];
    const char* const soldiers[2] = {"zolnierz1", "zolnierz2"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(soldiers[i]);
        const LookedAtRun dressed = LookAtSoldier(soldiers[i], true);
        const LookedAtRun own = LookAtSoldier(soldiers[i], false);
        ASSERT_EQ(dressed.outcome.status, 0) << dressed.outcome.err;
        ASSERT_EQ(own.outcome.status, 0) << own.outcome.err;

        EXPECT_EQ(SkinTextures(own.outcome.out, soldiers[i]), model) << own.outcome.out;
        const std::vector<std::string> worn = SkinTextures(dressed.outcome.out, soldiers[i]);
        ASSERT_EQ(worn.size(), model.size()) << dressed.outcome.out;
        uniforms[i] = worn[0];
        EXPECT_TRUE(std::find(listed.begin(), listed.end(), worn[0]) != listed.end())
            << worn[0] << " is none of the uniform's substitutes";
        EXPECT_TRUE(std::equal(worn.begin() + 1, worn.end(), model.begin() + 1)) << dressed.outcome.out;

        SkinMeshLine soldier;
        ASSERT_TRUE(FindSkinMesh(dressed.outcome.out, soldiers[i], soldier)) << dressed.outcome.out;
        ASSERT_GT(dressed.shot.width, 0u);
        ASSERT_EQ(own.shot.width, dressed.shot.width);
        const Rect trunk = TrunkInTheMiddle(dressed.shot, dressed.outcome.out, soldier);
        ASSERT_GT(trunk.Area(), 200) << "the soldier fills the middle of the picture";
        EXPECT_GT(UniformShare(dressed.shot, trunk), 0.7) << "the region is his uniform";
        EXPECT_GT(MeanDifference(dressed.shot, own.shot, trunk), 3.0) << "another cloth on the same body";
        const double brown = BrownShare(dressed.shot, trunk), ownBrown = BrownShare(own.shot, trunk);
        const double blotches = Blotchiness(dressed.shot, trunk), ownBlotches = Blotchiness(own.shot, trunk);
        if (worn[0] == "zolnierz_mundur_moro.tga") {
            EXPECT_GT(brown, ownBrown + 0.1) << "brown patches";
        } else {
            EXPECT_LT(brown, 0.05) << "no brown patches";
            EXPECT_LT(blotches, 0.7 * ownBlotches) << "plain cloth";
        }
    }
    EXPECT_NE(uniforms[0], uniforms[1]) << "two soldiers, two substitutes: each wears another";
}

// The skin of the face and hands: red above green above blue, green not far
// below red, and not dark (the room's light draws the face at about
// 108, 85, 70); not the bricks' deep red nor the dark camouflage (the wall's
// mortar looks the same: only where he stands before his own uniform does it
// tell his skin).
bool Skin(const int rgb[3]) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    return r >= 90 && r - g >= 12 && g - b >= 8 && g * 100 >= r * 65;
}

// A rectangle standing square to the view at the middle of a skinned object
// the view is turned to, as the picture shows it: `left` and `right` across
// from that middle, `bottom` and `top` up from the floor, in world units.
Rect FacingRegion(const test::Picture& p, const std::string& out, const SkinMeshLine& s, double left, double right,
                  double bottom, double top) {
    const auto [middle, distance] = MiddleSeenFromTheCamera(out, s);
    const View straight{{0, 0, 0}, p.width, p.height};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!straight.Project({left, top - middle.y, distance}, x0, y0) ||
        !straight.Project({right, bottom - middle.y, distance}, x1, y1))
        return {};
    return Rect{std::max(0, int(x0)), std::max(0, int(y0)), std::min(int(p.width), int(x1)),
                std::min(int(p.height), int(y1))};
}

// The soldier in his idle, looked at: he holds his hands before his belly,
// below his shoulders, and no sleeve of his reaches out to the sides at the
// shoulders' height, where arms held straight out would lie (from 18 to 86
// units out from his middle, seen a little from the side).
TEST(SoldierScene, TheIdlingSoldierHoldsHisHandsInFrontWithNoArmOutToTheSides) {
    const LookedAtRun run = LookAtSoldier("zolnierz1", true);
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    SkinMeshLine soldier;
    ASSERT_TRUE(FindSkinMesh(run.outcome.out, "zolnierz1", soldier)) << run.outcome.out;
    EXPECT_EQ(soldier.animation, "czujna_nuda");
    ASSERT_GT(run.shot.width, 0u);

    const Rect chest = FacingRegion(run.shot, run.outcome.out, soldier, -10, 10, 100, 130);
    ASSERT_GT(chest.Area(), 200);
    EXPECT_GT(UniformShare(run.shot, chest), 0.5) << "the view is on him";
    for (const auto& [left, right] : {std::pair{-75.0, -45.0}, {45.0, 75.0}}) {
        SCOPED_TRACE(left);
        const Rect side = FacingRegion(run.shot, run.outcome.out, soldier, left, right, 134, 150);
        ASSERT_GT(side.Area(), 100);
        EXPECT_LT(UniformShare(run.shot, side), 0.05) << "no sleeve out at the shoulders' height";
    }
    const Rect hands = FacingRegion(run.shot, run.outcome.out, soldier, -30, 30, 95, 135);
    EXPECT_GT(Share(run.shot, hands, Skin), 0.02) << "his hands before his belly";
    const Rect face = FacingRegion(run.shot, run.outcome.out, soldier, -6, 6, 155, 168);
    EXPECT_GT(Share(run.shot, face, Skin), 0.3) << "the skin is what the test takes it for";
}

// The report's rag-doll line of one object: whether it still runs and the
// heights of its lowest and highest particles; false when there is none.
struct RagDollLine {
    int active = -1;
    double lowest = 0, highest = 0;
};

bool FindRagDoll(const std::string& out, const std::string& name, RagDollLine& line) {
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, object;
        words >> kind >> object;
        if (kind != "ragdoll" || object != name) continue;
        int found = 0;
        for (std::string key; words >> key;) {
            if (key == "active") found += (words >> line.active) ? 1 : 0;
            if (key == "lowest") found += (words >> line.lowest) ? 1 : 0;
            if (key == "highest") found += (words >> line.highest) ? 1 : 0;
        }
        return found == 3;
    }
    return false;
}

// Ten seconds after each of the two kills, with the last frame: runs made once
// for the tests of the suite that read them.
struct KilledRun {
    const char* kill;
    test::HarnessOutcome outcome;
    test::Picture shot;
};
const std::vector<KilledRun>& KilledRuns() {
    static const std::vector<KilledRun> runs = [] {
        test::SampleDataCopy copy;
        std::vector<KilledRun> made;
        for (const char* kill : {"50:zolnierz1", "50:zolnierz1:Bip01_Head"}) {
            const fs::path shot = copy.Scratch() / "dead.bmp";
            KilledRun run{kill, test::RunHarness(KillRun(copy, kill, "--seconds", "10", shot)), {}};
            run.shot = test::Picture::FromBmp(test::ReadWholeFile(shot));
            made.push_back(std::move(run));
        }
        return made;
    }();
    return runs;
}

TEST(SoldierScene, AKillHandsTheSoldierToHisRagDoll) {
    for (const KilledRun& killed : KilledRuns()) {
        SCOPED_TRACE(killed.kill);
        const test::HarnessOutcome& run = killed.outcome;
        ASSERT_EQ(run.status, 0) << run.err;
        SkinMeshLine soldier;
        ASSERT_TRUE(FindSkinMesh(run.out, "zolnierz1", soldier)) << run.out;
        EXPECT_EQ(soldier.mode, 7) << "the particle rag doll drives his bones";
        SkinMeshLine other;
        ASSERT_TRUE(FindSkinMesh(run.out, "zolnierz2", other)) << run.out;
        EXPECT_EQ(other.mode, 1) << "the other soldier lives on";
    }
}

// Needs the rag doll fitted to the skeleton, the bones written back from the
// particles and the skeleton following them, and the report's rag-doll line.
TEST(SoldierScene, AKilledSoldierComesToRestOnTheFloor) {
    SkinMeshLine standing;
    Point player;
    {
        const test::HarnessOutcome& run = Standing().outcome;
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(FindSkinMesh(run.out, "zolnierz1", standing)) << run.out;
        ASSERT_TRUE(FindPlayer(run.out, player)) << run.out;
        EXPECT_NE(standing.mode, 7) << "not yet killed";
    }
    const test::Picture& alive = Standing().shot;
    ASSERT_GT(alive.width, 0u);
    const View view = View::FromBody(player, alive.width, alive.height);
    const Rect where = BodyRegion(view, standing);
    ASSERT_GT(where.Area(), 200) << "the soldier is in view";

    const double floor = standing.position.y;
    for (const KilledRun& killed : KilledRuns()) {
        SCOPED_TRACE(killed.kill);
        const test::HarnessOutcome& run = killed.outcome;
        ASSERT_EQ(run.status, 0) << run.err;
        SkinMeshLine soldier;
        ASSERT_TRUE(FindSkinMesh(run.out, "zolnierz1", soldier)) << run.out;
        EXPECT_EQ(soldier.mode, 7);
        EXPECT_LT(soldier.boxMax.y, floor + 75) << "lying down";
        RagDollLine body;
        ASSERT_TRUE(FindRagDoll(run.out, "zolnierz1", body)) << run.out;
        EXPECT_EQ(body.active, 0) << "at rest";
        EXPECT_GE(body.lowest, floor - 2);
        EXPECT_LE(body.highest, floor + 60);
        const test::Picture& dead = killed.shot;
        ASSERT_EQ(dead.width, alive.width);
        EXPECT_GT(MeanDifference(alive, dead, where), 5.0) << "he fell out of where he stood";
    }
}

TEST(SoldierScene, AKillOfNoSkinnedObjectOrOfABoneItLacksIsRefused) {
    test::SampleDataCopy copy;
    struct Case {
        const char* kill;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"0:nikt", 1, "no skinned object is named nikt"},
        {"0:zolnierz1:Bip01_Ogon", 1, "zolnierz1 has no bone named Bip01_Ogon"},
        {"zolnierz1", 64, "--kill needs FRAME:NAME"},
        {"-1:zolnierz1", 64, "--kill needs FRAME:NAME"},
        {"5:", 64, "--kill needs FRAME:NAME"},
        {"5:zolnierz1:", 64, "--kill needs FRAME:NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kill);
        const test::HarnessOutcome run = test::RunHarness({"--data", copy.Root().string(), "--world", "worlds\\test.w",
                                                           "--step", "0.02", "--kill", c.kill, "--undrawn"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

} // namespace
