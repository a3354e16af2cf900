// Drawing the menu's pictures.
#include "tools/texgen/MenuPictures.h"

#include "platform/math/Math.h"
#include "tools/texgen/Shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace texgen {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kSteel = 0xFF2A3038u;      // the side panels
constexpr uint32_t kNavy = 0xFF101A26u;       // the centre panel
constexpr uint32_t kAmber = 0xFFD09030u;      // edges and marks
constexpr uint32_t kRimGrey = 0xFFB0B8C0u;    // rims of boxes, bars and knobs
constexpr uint32_t kPanelInside = 0xC0141C28u;

// The colour with its alpha byte replaced.
uint32_t WithAlpha(uint32_t argb, int alpha) { return uint32_t(alpha) << 24 | (argb & 0x00FFFFFFu); }

// The side panels: brushed steel with rivets by the outer edge and an amber
// edge on the side that faces the centre panel.
Picture SidePanel(bool left) {
    Picture p(64, 256);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.Set(x, y, Shade(kSteel, 10 - y / 16 + Grain(x / 4, y, 3)));
    const int edge = left ? p.width - 3 : 0;
    FillRect(p, edge, 0, edge + 3, p.height, kAmber);
    const float rivetX = left ? 12.0f : float(p.width) - 12.0f;
    for (int y = 16; y < p.height; y += 32) {
        Disc(p, rivetX, float(y), 3.5f, Shade(kSteel, 48));
        Disc(p, rivetX - 0.8f, float(y) - 0.8f, 1.5f, Shade(kSteel, 80));
    }
    return p;
}

// The centre panel: dark navy with a faint square grid.
Picture CentrePanel() {
    Picture p(128, 256);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool line = x % 16 == 0 || y % 16 == 0;
            p.Set(x, y, Shade(kNavy, (line ? 14 : 0) + Grain(x, y, 2)));
        }
    return p;
}

// Corner brackets of a box: an L of the given length at each corner.
void Brackets(Picture& p, int x0, int y0, int x1, int y1, int length, int thickness, uint32_t argb) {
    FillRect(p, x0, y0, x0 + length, y0 + thickness, argb);
    FillRect(p, x0, y0, x0 + thickness, y0 + length, argb);
    FillRect(p, x1 - length, y0, x1, y0 + thickness, argb);
    FillRect(p, x1 - thickness, y0, x1, y0 + length, argb);
    FillRect(p, x0, y1 - thickness, x0 + length, y1, argb);
    FillRect(p, x0, y1 - length, x0 + thickness, y1, argb);
    FillRect(p, x1 - length, y1 - thickness, x1, y1, argb);
    FillRect(p, x1 - thickness, y1 - length, x1, y1, argb);
}

// An outline only: the rim of a box with a clear inside.
void Outline(Picture& p, int x0, int y0, int x1, int y1, int rim, uint32_t argb) {
    FillRect(p, x0, y0, x1, y0 + rim, argb);
    FillRect(p, x0, y1 - rim, x1, y1, argb);
    FillRect(p, x0, y0, x0 + rim, y1, argb);
    FillRect(p, x1 - rim, y0, x1, y1, argb);
}

// The three large frames are stretched over the whole screen and a little
// past its sides (1080 x 1024 grid units from x = -28, y = 0), so the
// screen's lower edge cuts them at three quarters of their height. These map
// grid positions to their texels on a 256 x 256 picture.
int FrameX(float gridX) { return int(std::lround((gridX + 28.0f) * 256.0f / 1080.0f)); }
int FrameY(float gridY) { return int(std::lround(gridY * 256.0f / 1024.0f)); }

// The map: a see-through chart (a faint grid, contour rings, a few amber
// marks) inside a light border, with corner brackets.
Picture MapFrame() {
    Picture p = Blank(256, 256);
    const int x0 = FrameX(90), x1 = FrameX(934), y0 = FrameY(96), y1 = FrameY(700);
    for (int y = y0; y < y1; y += 8) FillRect(p, x0, y, x1, y + 1, 0x30A0C8E0u);
    for (int x = x0; x < x1; x += 8) FillRect(p, x, y0, x + 1, y1, 0x30A0C8E0u);
    const struct {
        float x, y, r;
    } hills[] = {{80, 80, 22}, {160, 120, 30}, {190, 70, 14}};
    for (const auto& h : hills)
        for (float r = 4.0f; r <= h.r; r += 6.0f) Ring(p, h.x, h.y, r, r + 1.0f, 0x60A0E0D0u);
    for (const auto& [x, y] : {std::pair{64.0f, 140.0f}, {120.0f, 60.0f}, {200.0f, 150.0f}}) {
        Stroke(p, x - 4, y - 4, x + 4, y + 4, 1.0f, WithAlpha(kAmber, 0xE0));
        Stroke(p, x - 4, y + 4, x + 4, y - 4, 1.0f, WithAlpha(kAmber, 0xE0));
    }
    Outline(p, x0, y0, x1, y1, 1, 0xC0A0C8E0u);
    Brackets(p, x0 - 3, y0 - 3, x1 + 3, y1 + 3, 14, 2, 0xE0E0F0FFu);
    return p;
}

// The character frame: a bracketed box around each hero's picture and a band
// under them where the difficulties are chosen.
Picture CharacterFrame() {
    Picture p = Blank(256, 256);
    const uint32_t rim = WithAlpha(kAmber, 0xD0);
    for (const auto& [left, right] : {std::pair{200.0f, 500.0f}, {524.0f, 824.0f}}) {
        const int x0 = FrameX(left), x1 = FrameX(right), y0 = FrameY(180), y1 = FrameY(420);
        Outline(p, x0, y0, x1, y1, 1, WithAlpha(kAmber, 0x70));
        Brackets(p, x0, y0, x1, y1, 10, 2, rim);
    }
    Frame(p, FrameX(370), FrameY(526), FrameX(654), FrameY(618), 1, 2, rim, 0x30D09030u);
    return p;
}

// The save frame: boxes around the thumbnail and around the list of saves,
// the list ruled into its seven rows.
Picture LoadFrame() {
    Picture p = Blank(256, 256);
    const uint32_t rim = 0xD080C0E0u;
    Outline(p, FrameX(186), FrameY(212), FrameX(463), FrameY(413), 1, rim);
    Brackets(p, FrameX(186), FrameY(212), FrameX(463), FrameY(413), 8, 2, rim);
    const int x0 = FrameX(482), x1 = FrameX(834), y0 = FrameY(212), y1 = FrameY(550);
    Outline(p, x0, y0, x1, y1, 1, rim);
    Brackets(p, x0, y0, x1, y1, 8, 2, rim);
    for (int row = 1; row < 7; ++row) {
        const int y = FrameY(220.0f + 46.0f * float(row));
        FillRect(p, x0 + 4, y, x1 - 4, y + 1, 0x4080C0E0u);
    }
    return p;
}

// The large dial: a rim with a tick every 10 degrees (longer every 30), an
// inner ring and two arcs, white (the menu draws it faint).
Picture LargeDial() {
    Picture p = Blank(256, 256);
    const float c = 128.0f;
    Ring(p, c, c, 118.0f, 124.0f, kWhite);
    Ring(p, c, c, 80.0f, 82.0f, kWhite);
    for (int deg = 0; deg < 360; deg += 10) {
        const float a = float(deg) * kPi / 180.0f, inner = deg % 30 == 0 ? 98.0f : 108.0f;
        Stroke(p, c + inner * std::cos(a), c + inner * std::sin(a), c + 116.0f * std::cos(a),
               c + 116.0f * std::sin(a), deg % 30 == 0 ? 2.0f : 1.0f, kWhite);
    }
    Arc(p, c, c, 86.0f, 92.0f, 0.3f, 1.6f, kWhite);
    Arc(p, c, c, 86.0f, 92.0f, 3.4f, 4.7f, kWhite);
    return p;
}

// The small dial's three rings, each broken so that its turning shows.
Picture SmallRing(int part) {
    Picture p = Blank(64, 64);
    const float c = 32.0f;
    if (part == 0) {   // outer: three arcs
        for (int k = 0; k < 3; ++k) {
            const float from = float(k) * kTwoPi / 3.0f;
            Arc(p, c, c, 27.0f, 31.0f, from, from + 1.6f, 0xFFE0A040u);
        }
    } else if (part == 1) {   // middle: two arcs
        Arc(p, c, c, 20.0f, 24.0f, 0.0f, 2.4f, 0xFFC0D0E0u);
        Arc(p, c, c, 20.0f, 24.0f, kPi, kPi + 2.4f, 0xFFC0D0E0u);
    } else {   // inner: a notched ring around a dot
        Arc(p, c, c, 11.0f, 15.0f, 0.4f, kTwoPi - 0.4f, 0xFF80E0FFu);
        Disc(p, c, c, 3.0f, 0xFF80E0FFu);
    }
    return p;
}

// The wandering crosshair: a ring, four ticks and corner brackets, green.
Picture WanderingCrosshair() {
    Picture p = Blank(128, 128);
    const uint32_t green = 0xC060FF90u;
    const float c = 64.0f;
    Ring(p, c, c, 38.0f, 41.0f, green);
    Stroke(p, c, 8, c, 30, 1.5f, green);
    Stroke(p, c, 98, c, 120, 1.5f, green);
    Stroke(p, 8, c, 30, c, 1.5f, green);
    Stroke(p, 98, c, 120, c, 1.5f, green);
    Disc(p, c, c, 2.5f, green);
    Brackets(p, 4, 4, 124, 124, 16, 2, WithAlpha(green, 0x80));
    return p;
}

// The strip's tile: amber and dark hazard stripes between two grey edges.
Picture StripTile() {
    Picture p(32, 16);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.Set(x, y, ((x + y) / 8) % 2 == 0 ? 0xD0E0A020u : 0x80101010u);
    FillRect(p, 0, 0, p.width, 1, 0xFF404850u);
    FillRect(p, 0, p.height - 1, p.width, p.height, 0xFF404850u);
    return p;
}

// A dark see-through panel with a light rim, cut corners and a faint grid.
Picture PagePanel() {
    Picture p = Blank(128, 128);
    Frame(p, 0, 0, 128, 128, 2, 6, 0xFF607080u, kPanelInside);
    for (int k = 16; k < 128; k += 16) {
        FillRect(p, 4, k, 124, k + 1, 0xC01C2836u);
        FillRect(p, k, 4, k + 1, 124, 0xC01C2836u);
    }
    return p;
}

// The confirmation panel: dark, with an amber line along its top and its foot.
Picture TwoLinePanel() {
    Picture p = Blank(128, 64);
    Frame(p, 0, 0, 128, 64, 1, 3, 0xFF708090u, 0xD0101820u);
    FillRect(p, 8, 9, 120, 11, kAmber);
    FillRect(p, 8, 53, 120, 55, kAmber);
    return p;
}

// A check box: a white square rim (the menu tints it), ticked or not.
Picture CheckBox(bool ticked) {
    Picture p = Blank(32, 32);
    Frame(p, 2, 2, 30, 30, 3, 0, kWhite, 0x40FFFFFFu);
    if (ticked) {
        Stroke(p, 8, 16, 14, 23, 2.5f, kWhite);
        Stroke(p, 14, 23, 25, 8, 2.5f, kWhite);
    }
    return p;
}

// The slider's track: a light rim around a dark inside.
Picture SliderBar() {
    Picture p = Blank(128, 16);
    Frame(p, 0, 0, 128, 16, 2, 0, kRimGrey, 0x80101010u);
    return p;
}

// The slider's fill, cut where the value ends: dark amber brightening to the
// right, so a higher value shows a brighter end.
Picture SliderFill() {
    Picture p(128, 16);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float t = float(x) / float(p.width - 1);
            const int r = int(0x80 + t * 0x70), g = int(0x60 + t * 0x60), b = int(0x20 + t * 0x20);
            p.Set(x, y, 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
        }
    return p;
}

// The save list's scroll knob: a bevelled block with three grip lines.
Picture ScrollKnob() {
    Picture p = Blank(32, 32);
    Frame(p, 2, 2, 30, 30, 2, 3, kRimGrey, 0xFF505860u);
    for (int y : {11, 15, 19}) FillRect(p, 9, y, 23, y + 2, kRimGrey);
    return p;
}

Picture TrashCan() {
    Picture p = Blank(32, 32);
    const uint32_t grey = 0xFFB8B8B8u, dark = 0xFF505050u;
    FillRect(p, 13, 3, 19, 6, grey);    // handle
    FillRect(p, 6, 6, 26, 9, grey);     // lid
    FillRect(p, 9, 10, 23, 29, grey);   // body
    for (int x : {12, 16, 20}) FillRect(p, x, 13, x + 1, 26, dark);
    return p;
}

// A scroll arrow: a solid triangle pointing up or down.
Picture ScrollArrow(bool up) {
    Picture p = Blank(32, 32);
    const uint32_t yellow = 0xFFE0D040u;
    if (up) FillTriangle(p, 16, 5, 28, 26, 4, 26, yellow);
    else FillTriangle(p, 16, 27, 28, 6, 4, 6, yellow);
    return p;
}

// A button's frame: a bevelled dark plate with a light rim and, at its left
// end, a cap in the slot's own colour.
Picture ButtonFrame(int slot) {
    constexpr uint32_t kCaps[6] = {0xFFD09030u, 0xFF50B050u, 0xFF40B0C0u, 0xFF4070D0u, 0xFF9060C0u, 0xFFC04040u};
    Picture p = Blank(128, 32);
    Frame(p, 0, 0, 128, 32, 1, 4, 0xFFA0A8B0u, 0xB0182028u);
    FillRect(p, 4, 6, 10, 26, kCaps[slot]);
    return p;
}

// A rim of light around a picture that is the chosen one.
void ChosenRim(Picture& p) {
    const int w = p.width, h = p.height;
    Outline(p, 0, 0, w, h, std::max(2, w / 64), 0xFFF0E0A0u);
}

// The heroes' pictures are 256 x 256 and drawn over half the screen's top
// (512 x 512 grid units, the main hero's from x = 512), so their portraits
// sit where the character frame's boxes are and a click chooses the hero:
// x 220..480 (540..800 for the main hero), y 200..400 on the grid.
constexpr int kPortraitTop = 100, kPortraitBottom = 200, kPortraitWidth = 130;
constexpr int kSecondHeroLeft = 110, kMainHeroLeft = 14;

Picture Hero(bool mainHero, bool chosen) {
    Picture p = Blank(256, 256);
    const int x0 = mainHero ? kMainHeroLeft : kSecondHeroLeft;
    DrawHeroPortrait(p, x0, kPortraitTop, x0 + kPortraitWidth, kPortraitBottom, mainHero, chosen);
    return p;
}

// The teams' emblems: a blue shield with chevrons (the left team) and a red
// disc with crossed blades (the right team).
Picture Team(bool leftTeam, bool chosen) {
    Picture p = Blank(256, 256);
    const int lift = chosen ? 60 : 0;
    if (leftTeam) {
        const uint32_t blue = Shade(0xFF2850A0u, lift);
        FillRect(p, 58, 50, 198, 140, blue);
        FillTriangle(p, 58, 140, 198, 140, 128, 220, blue);
        for (int k = 0; k < 3; ++k) {
            const float y = 80.0f + 28.0f * float(k);
            Stroke(p, 88, y, 128, y + 24, 6, Shade(kWhite, lift - 60));
            Stroke(p, 128, y + 24, 168, y, 6, Shade(kWhite, lift - 60));
        }
    } else {
        Disc(p, 128, 128, 88, Shade(0xFF902820u, lift));
        Stroke(p, 76, 76, 180, 180, 8, Shade(0xFFD0D0D0u, lift - 40));
        Stroke(p, 180, 76, 76, 180, 8, Shade(0xFFD0D0D0u, lift - 40));
    }
    if (chosen) ChosenRim(p);
    return p;
}

// The difficulties: one, two or three chevrons on a dark disc; grey, or
// amber and rimmed once chosen.
Picture Difficulty(int level, bool chosen) {
    Picture p = Blank(64, 64);
    Disc(p, 32, 32, 29, 0xC0202830u);
    const uint32_t mark = chosen ? 0xFFF0C040u : 0xFF909090u;
    const int count = level + 1;
    for (int k = 0; k < count; ++k) {
        const float y = 32.0f - 7.0f * float(count - 1) + 14.0f * float(k);
        Stroke(p, 18, y + 5, 32, y - 5, 2.5f, mark);
        Stroke(p, 32, y - 5, 46, y + 5, 2.5f, mark);
    }
    if (chosen) Ring(p, 32, 32, 28, 31, 0xFFF0E0A0u);
    return p;
}

// The logo (made for completeness; the menu never draws it): a Z in a ring.
Picture Logo() {
    Picture p = Blank(128, 64);
    Ring(p, 64, 32, 26, 30, kAmber);
    Stroke(p, 48, 18, 80, 18, 3, kWhite);
    Stroke(p, 80, 18, 48, 46, 3, kWhite);
    Stroke(p, 48, 46, 80, 46, 3, kWhite);
    return p;
}

} // namespace

void DrawHeroPortrait(Picture& p, int x0, int y0, int x1, int y1, bool mainHero, bool chosen) {
    // The main hero broad-shouldered and reddish, the second hero slim and
    // greenish, both as head and shoulders against a backdrop of their colour;
    // the chosen one brighter and rimmed.
    const uint32_t hue = mainHero ? 0xFF7A4030u : 0xFF3C6A48u;
    const int lift = chosen ? 60 : 0;
    FillRect(p, x0, y0, x1, y1, WithAlpha(Shade(hue, lift - 40), chosen ? 0xE8 : 0xB0));
    const float h = float(y1 - y0), cx = 0.5f * float(x0 + x1), top = float(y0), bottom = float(y1);
    const uint32_t body = Shade(hue, lift + 40), dark = Shade(hue, lift - 10);
    const float shoulders = (mainHero ? 0.50f : 0.40f) * h, waist = (mainHero ? 0.36f : 0.28f) * h;
    const float shoulderY = top + 0.60f * h;
    // Shoulders and chest, down to the picture's foot.
    FillTriangle(p, cx - shoulders, shoulderY, cx + shoulders, shoulderY, cx + waist, bottom, body);
    FillTriangle(p, cx - shoulders, shoulderY, cx + waist, bottom, cx - waist, bottom, body);
    Disc(p, cx - shoulders + 0.08f * h, shoulderY + 0.06f * h, 0.09f * h, body);
    Disc(p, cx + shoulders - 0.08f * h, shoulderY + 0.06f * h, 0.09f * h, body);
    // The neck, the head and a helmet's brim over the eyes.
    FillRect(p, int(cx - 0.06f * h), int(top + 0.42f * h), int(cx + 0.06f * h), int(shoulderY + 1), body);
    const float headR = (mainHero ? 0.17f : 0.15f) * h, headY = top + 0.31f * h;
    Disc(p, cx, headY, headR, body);
    FillRect(p, int(cx - headR - 0.03f * h), int(headY - 0.03f * h), int(cx + headR + 0.03f * h), int(headY + 0.02f * h),
             dark);
    // The strap of his rifle across the chest.
    Stroke(p, cx - shoulders + 0.12f * h, shoulderY + 0.02f * h, cx + waist - 0.04f * h, bottom - 0.02f * h, 0.025f * h,
           dark);
    if (chosen) Outline(p, x0, y0, x1, y1, std::max(2, int(h / 50)), 0xFFF0E0A0u);
}

std::vector<SampleTexture> MenuPictures() {
    std::vector<SampleTexture> out;
    auto add = [&](const std::string& name, Picture picture) {
        out.push_back({"misc/" + name + ".tga", std::move(picture)});
    };
    // The background ("menu_black.tga" is the sample textures' plain black).
    add("menu_bckg_left", SidePanel(true));
    add("menu_bckg_right", SidePanel(false));
    add("menu_bckg_center", CentrePanel());
    add("menu_bckg_map", MapFrame());
    add("menu_character_ramka", CharacterFrame());
    add("menu_load_ramka", LoadFrame());
    add("menu_bckg_circle1", LargeDial());
    add("menu_bckg_circle2_outer", SmallRing(0));
    add("menu_bckg_circle2_middle", SmallRing(1));
    add("menu_bckg_circle2_inner", SmallRing(2));
    add("menu_bckg_crosshair", WanderingCrosshair());
    add("menu_bckg_pan_thing", StripTile());
    // The pages ("hud_kursor.tga" and "siberia_bialy.tga" come with the sample
    // textures).
    add("menu_load_2lines", TwoLinePanel());
    add("hud_menu_square", CheckBox(false));
    add("hud_menu_square_check", CheckBox(true));
    add("menu_slider_bar", SliderBar());
    add("menu_slider", SliderFill());
    add("menu_load_slider", ScrollKnob());
    add("menu_ico_trashcan", TrashCan());
    add("menu_load_arrow_up", ScrollArrow(true));
    add("menu_load_arrow_down", ScrollArrow(false));
    for (int slot = 0; slot < 6; ++slot) add("menu_button" + std::to_string(slot + 1) + "_0", ButtonFrame(slot));
    add("menu_tlo1", PagePanel());
    for (bool chosen : {false, true}) {
        const std::string lit = chosen ? "_lit" : "";
        add("menu_character_dallan" + lit, Hero(false, chosen));
        add("menu_character_rusko" + lit, Hero(true, chosen));
        add("menu_team_marine" + lit, Team(true, chosen));
        add("menu_team_merc" + lit, Team(false, chosen));
        add("menu_diff_easy" + lit, Difficulty(0, chosen));
        add("menu_diff_normal" + lit, Difficulty(1, chosen));
        add("menu_diff_hard" + lit, Difficulty(2, chosen));
    }
    add("menu_logo", Logo());
    return out;
}

Picture CreditsPicture(int width, int height) {
    Picture p(width, height);
    // On a 640 x 480 grid, stretched to the picture's size.
    const float gx = 640.0f / float(width), gy = 480.0f / float(height);
    for (int y = 0; y < height; ++y) {
        const float v = float(y) * gy / 480.0f;
        const uint32_t sky =
            0xFF000000u | uint32_t(6 + 10 * v) << 16 | uint32_t(8 + 16 * v) << 8 | uint32_t(14 + 26 * v);
        for (int x = 0; x < width; ++x) {
            const float px = (float(x) + 0.5f) * gx, py = (float(y) + 0.5f) * gy;
            uint32_t c = Shade(sky, Grain(x, y, 1));
            if (Grain(x * 7 + 3, y * 5 + 1, 400) == 0) c = 0xFF8090A0u;   // a sparse star
            const float planet = std::hypot(px - 120.0f, py - 560.0f);
            if (planet < 300.0f) c = Shade(0xFF142230u, int(-(300.0f - planet) / 12.0f));
            if (planet >= 296.0f && planet < 300.0f) c = 0xFF305070u;
            p.Set(x, y, c);
        }
    }
    return p;
}

} // namespace texgen
