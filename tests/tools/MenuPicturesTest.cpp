// The menu's pictures: every name the menu and its background load is made,
// by exactly one of the picture sources; the frames laid over the whole
// screen let the background through; the turning circles look different once
// turned; chosen pictures stand out from plain ones; the arrows point their
// way; the credits backdrop is dark.
#include "tools/texgen/EffectTextures.h"
#include "tools/texgen/HudEffectTextures.h"
#include "tools/texgen/HudFramePictures.h"
#include "tools/texgen/MenuPictures.h"
#include "tools/texgen/SampleTextures.h"
#include "tools/texgen/WeaponTextures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace texgen;

std::map<std::string, Picture> ByName(const std::vector<SampleTexture>& all) {
    std::map<std::string, Picture> out;
    for (const SampleTexture& t : all) out.emplace(t.path, t.picture);
    return out;
}

int Alpha(uint32_t argb) { return int(argb >> 24); }
// Brightness as seen through the texel's own opacity.
double Light(uint32_t argb) {
    const double rgb = double((argb >> 16) & 255) + double((argb >> 8) & 255) + double(argb & 255);
    return rgb / 3.0 * double(Alpha(argb)) / 255.0;
}

// Share of the texels of a picture for which the test holds.
template <class Test>
double Share(const Picture& p, Test test, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = p.width;
    if (y1 < 0) y1 = p.height;
    int hits = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) hits += test(p.At(x, y)) ? 1 : 0;
    return double(hits) / double((x1 - x0) * (y1 - y0));
}

double MeanLight(const Picture& p) {
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) sum += Light(p.At(x, y));
    return sum / double(p.width * p.height);
}

TEST(MenuPictures, EveryPictureTheMenuLoadsIsMadeOnce) {
    std::vector<std::string> names = {
        "menu_black", "menu_bckg_left", "menu_bckg_right", "menu_bckg_center", "menu_bckg_map",
        "menu_character_ramka", "menu_load_ramka", "menu_bckg_circle1", "menu_bckg_circle2_inner",
        "menu_bckg_circle2_middle", "menu_bckg_circle2_outer", "menu_bckg_crosshair", "menu_bckg_pan_thing",
        "menu_load_2lines", "hud_kursor", "hud_menu_square", "hud_menu_square_check", "menu_slider_bar",
        "menu_slider", "menu_load_slider", "menu_ico_trashcan", "siberia_bialy", "menu_load_arrow_up",
        "menu_load_arrow_down", "menu_tlo1", "menu_logo",
    };
    for (int slot = 1; slot <= 6; ++slot) names.push_back("menu_button" + std::to_string(slot) + "_0");
    for (const char* stem : {"character_dallan", "character_rusko", "team_marine", "team_merc", "diff_easy",
                             "diff_normal", "diff_hard"}) {
        names.push_back(std::string("menu_") + stem);
        names.push_back(std::string("menu_") + stem + "_lit");
    }
    std::map<std::string, int> made;
    for (const auto& source : {SampleTextures(), EffectTextures(), WeaponTextures(), HudEffectTextures(),
                               HudFramePictures(), MenuPictures()})
        for (const SampleTexture& t : source) ++made[t.path];
    for (const std::string& name : names) EXPECT_EQ(made["misc/" + name + ".tga"], 1) << name;
    for (const SampleTexture& t : MenuPictures()) {
        EXPECT_EQ(made[t.path], 1) << t.path;
        EXPECT_EQ(t.path.rfind("misc/", 0), 0u) << t.path;
    }
}

TEST(MenuPictures, TheScreenWideFramesLetTheBackgroundThroughAndThePanelsDoNot) {
    const auto pictures = ByName(MenuPictures());
    for (const char* frame : {"menu_bckg_map", "menu_character_ramka", "menu_load_ramka"}) {
        const Picture& p = pictures.at(std::string("misc/") + frame + ".tga");
        const double clear = Share(p, [](uint32_t c) { return Alpha(c) == 0; });
        const double marked = Share(p, [](uint32_t c) { return Alpha(c) >= 0xC0; });
        EXPECT_GT(clear, 0.8) << frame;
        EXPECT_GT(marked, 0.005) << frame << ": something to see";
        // Lines only within the screen: the lowest quarter falls below it.
        EXPECT_EQ(Share(p, [](uint32_t c) { return Alpha(c) != 0; }, 0, 192), 0.0) << frame;
    }
    for (const char* panel : {"menu_bckg_left", "menu_bckg_right", "menu_bckg_center"}) {
        const Picture& p = pictures.at(std::string("misc/") + panel + ".tga");
        EXPECT_EQ(Share(p, [](uint32_t c) { return Alpha(c) == 255; }), 1.0) << panel;
    }
    // The side panels' amber edge faces the centre.
    const Picture& left = pictures.at("misc/menu_bckg_left.tga");
    const Picture& right = pictures.at("misc/menu_bckg_right.tga");
    auto amber = [](uint32_t c) { return ((c >> 16) & 255) > 180 && (c & 255) < 80; };
    EXPECT_EQ(Share(left, amber, left.width - 2, 0, left.width), 1.0);
    EXPECT_EQ(Share(right, amber, 0, 0, 2), 1.0);
    EXPECT_EQ(Share(left, amber, 0, 0, 2), 0.0);
}

TEST(MenuPictures, TheCirclesShowTheirTurningAndKeepTheirCornersClear) {
    const auto pictures = ByName(MenuPictures());
    for (const char* circle : {"menu_bckg_circle1", "menu_bckg_circle2_outer", "menu_bckg_circle2_middle",
                               "menu_bckg_circle2_inner", "menu_bckg_crosshair"}) {
        const Picture& p = pictures.at(std::string("misc/") + circle + ".tga");
        ASSERT_EQ(p.width, p.height) << circle;
        const int n = p.width;
        EXPECT_EQ(Alpha(p.At(0, 0)) + Alpha(p.At(n - 1, 0)) + Alpha(p.At(0, n - 1)) + Alpha(p.At(n - 1, n - 1)), 0)
            << circle << ": a turning square must not show its corners";
        if (std::string(circle) == "menu_bckg_crosshair") continue;
        // A quarter turn moves the picture onto itself only if it is a plain ring.
        int differ = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) differ += (Alpha(p.At(x, y)) > 0) != (Alpha(p.At(n - 1 - y, x)) > 0);
        EXPECT_GT(differ, n * n / 100) << circle;
    }
}

TEST(MenuPictures, ChosenPicturesStandOutAndArrowsPointTheirWay) {
    const auto pictures = ByName(MenuPictures());
    for (const char* stem : {"character_dallan", "character_rusko", "team_marine", "team_merc", "diff_easy",
                             "diff_normal", "diff_hard"}) {
        const Picture& plain = pictures.at(std::string("misc/menu_") + stem + ".tga");
        const Picture& lit = pictures.at(std::string("misc/menu_") + stem + "_lit.tga");
        EXPECT_GT(MeanLight(lit), MeanLight(plain) * 1.3) << stem;
    }
    // The three difficulties differ from each other, as do the six button frames.
    EXPECT_NE(pictures.at("misc/menu_diff_easy.tga").bgra, pictures.at("misc/menu_diff_hard.tga").bgra);
    for (int a = 1; a <= 6; ++a)
        for (int b = a + 1; b <= 6; ++b)
            EXPECT_NE(pictures.at("misc/menu_button" + std::to_string(a) + "_0.tga").bgra,
                      pictures.at("misc/menu_button" + std::to_string(b) + "_0.tga").bgra)
                << a << " " << b;
    // An arrow is wide at its foot and narrow at its tip.
    auto solid = [](uint32_t c) { return Alpha(c) == 255; };
    const Picture& up = pictures.at("misc/menu_load_arrow_up.tga");
    const Picture& down = pictures.at("misc/menu_load_arrow_down.tga");
    EXPECT_GT(Share(up, solid, 0, 16, 32, 32), 2 * Share(up, solid, 0, 0, 32, 16));
    EXPECT_GT(Share(down, solid, 0, 0, 32, 16), 2 * Share(down, solid, 0, 16, 32, 32));
    // The slider's fill brightens towards its end, where a full value cuts it.
    const Picture& fill = pictures.at("misc/menu_slider.tga");
    EXPECT_GT(Light(fill.At(fill.width - 1, 8)), Light(fill.At(0, 8)) + 60);
}

TEST(MenuPictures, TheCreditsBackdropIsDarkAndPlainWhereTheNamesScroll) {
    const Picture p = CreditsPicture(kCreditsPictureWidth, kCreditsPictureHeight);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    EXPECT_EQ(Share(p, [](uint32_t c) { return Alpha(c) == 255; }), 1.0);
    EXPECT_LT(MeanLight(p), 40.0);
    // The names are centred at 740 of 1024: x = 462 of 640.
    EXPECT_GT(Share(p, [](uint32_t c) { return Light(c) < 48.0; }, 420, 0, 620, 480), 0.99);
    // The planet's rim on the left catches the eye.
    EXPECT_GT(Share(p, [](uint32_t c) { return Light(c) > 60.0; }, 0, 240, 360, 480), 0.003);
    // Another size is the same picture stretched.
    const Picture small = CreditsPicture(320, 240);
    EXPECT_NEAR(MeanLight(small), MeanLight(p), 3.0);
}

} // namespace
