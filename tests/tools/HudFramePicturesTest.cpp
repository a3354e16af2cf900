// The HUD's frame and status pictures: every name the HUD loads for both
// heroes, gauge bars that fill exactly the rows the health formula maps, and
// shapes on a clear background.
#include "tools/texgen/HudFramePictures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace texgen;

// Each test builds the picture list afresh and judges it by path and by alpha, the top byte of a
// texel. Two tests look pictures up through a map whose values point into that list, so the list
// must be held in a local that outlives the map. The last test walks the list itself, so a picture
// added later is held to the icon limits unless its path matches an exception.
std::map<std::string, const Picture*> ByName(const std::vector<SampleTexture>& all) {
    std::map<std::string, const Picture*> out;
    // A repeated path overwrites the earlier entry, so a count of 1 proves presence, not
    // uniqueness.
    for (const SampleTexture& t : all) out[t.path] = &t.picture;
    return out;
}

int Alpha(const Picture& p, int x, int y) { return int(p.At(x, y) >> 24); }

TEST(HudFramePictures, EachHeroHasHisSet) {
    const auto all = HudFramePictures();
    const auto pictures = ByName(all);
    for (const char* hero : {"hud_rusko_", "hud_dallan_"})
        for (const char* part : {"health", "health_healthy", "health_wounded", "ammo", "ico_use", "ico_use_denied",
                                 "ico_pickup", "powerup_on", "powerup_off"})
            EXPECT_EQ(pictures.count(std::string("misc/") + hero + part + ".tga"), 1u) << hero << part;
    for (const char* name : {"hud_ico_battery", "hud_ico_battery_level", "hud_ico_grenade", "ico_multi_say",
                             "ico_multi_headshot", "ico_multi_selffrag", "ico_multi_join", "ico_multi_disconnect"})
        EXPECT_EQ(pictures.count(std::string("misc/") + name + ".tga"), 1u) << name;
}

TEST(HudFramePictures, TheGaugeFillsTheRowsFromFullToEmpty) {
    const auto all = HudFramePictures();
    const auto pictures = ByName(all);
    for (auto [hero, top] : {std::pair{"rusko", kGaugeTopFirstHero}, std::pair{"dallan", kGaugeTopSecondHero}}) {
        for (const char* part : {"healthy", "wounded"}) {
            const Picture& p = *pictures.at(std::string("misc/hud_") + hero + "_health_" + part + ".tga");
            // Stops the test before the fixed row 150 is read from a picture of another height.
            ASSERT_EQ(p.height, 256);
            // An empty column leaves both at -1, which then fails against the expected rows.
            int first = -1, last = -1;
            for (int y = 0; y < p.height; ++y)
                if (Alpha(p, 10, y) > 0) {
                    if (first < 0) first = y;
                    last = y;
                }
            EXPECT_EQ(first, top) << hero << part;
            // kGaugeBottom is exclusive: the last filled row is the one just above it.
            EXPECT_EQ(last, kGaugeBottom - 1) << hero << part;
            EXPECT_EQ(Alpha(p, 40, 150), 0) << hero << part << ": clear beside the bar";
        }
        const Picture& healthy = *pictures.at(std::string("misc/hud_") + hero + "_health_healthy.tga");
        // Compares the whole texel, alpha included, not just its colour.
        EXPECT_EQ(healthy.At(10, 150), kHudGrey) << "full tint once doubled";
    }
}

TEST(HudFramePictures, IconsAreShapesOnAClearSquare) {
    const auto all = HudFramePictures();
    for (const SampleTexture& t : all) {
        const Picture& p = t.picture;
        int opaque = 0;   // texels not fully clear
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) opaque += Alpha(p, x, y) > 0;
        // Whole percent, rounded down: in a 64 by 64 picture one clear texel gives 409500 / 4096 =
        // 99, so 100 means no texel is fully clear.
        const int share = 100 * opaque / (p.width * p.height);
        // This one fills its whole square, so it must skip the clear corner check below.
        if (t.path.find("battery_level") != std::string::npos) {
            EXPECT_EQ(share, 100) << t.path;
            continue;
        }
        // The waiting screen's frames are panels to stretch: filled but for
        // their cut corners.
        if (t.path.find("connection_list") != std::string::npos) {
            EXPECT_GT(share, 90) << t.path;
            EXPECT_EQ(Alpha(p, 0, 0), 0) << t.path << ": a cut corner";
            continue;
        }
        EXPECT_GT(share, 2) << t.path << ": something to see";
        EXPECT_LT(share, 70) << t.path << ": a shape, not a block";
        EXPECT_EQ(Alpha(p, 0, 0), 0) << t.path << ": a clear corner";
    }
}

} // namespace
