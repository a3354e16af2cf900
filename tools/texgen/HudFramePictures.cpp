// Drawing the HUD's frame and status pictures.
#include "tools/texgen/HudFramePictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace texgen {

namespace {

constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBacking = 0x60202020;    // the panels' dim inside
constexpr uint32_t kWounded = 0xD0601010;    // drawn untinted: dark red once doubled

void FillRect(Picture& p, int x0, int y0, int x1, int y1, uint32_t argb) {
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) p.Set(x, y, argb);
}

// A rim of the given width inside the rectangle; cut corners when bevel > 0.
void Frame(Picture& p, int x0, int y0, int x1, int y1, int rim, int bevel, uint32_t rimArgb, uint32_t insideArgb) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int dx = std::min(x - x0, x1 - 1 - x), dy = std::min(y - y0, y1 - 1 - y);
            if (dx + dy < bevel) continue;   // cut off
            const bool edge = dx < rim || dy < rim || dx + dy < bevel + rim;
            p.Set(x, y, edge ? rimArgb : insideArgb);
        }
    }
}

// Distance of a texel's centre from (cx, cy).
float Distance(int x, int y, float cx, float cy) { return std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy); }

void Disc(Picture& p, float cx, float cy, float r, uint32_t argb) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (Distance(x, y, cx, cy) <= r) p.Set(x, y, argb);
}

void Ring(Picture& p, float cx, float cy, float r0, float r1, uint32_t argb) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float d = Distance(x, y, cx, cy);
            if (d >= r0 && d <= r1) p.Set(x, y, argb);
        }
}

// A line of the given half-width from (ax, ay) to (bx, by).
void Stroke(Picture& p, float ax, float ay, float bx, float by, float half, uint32_t argb) {
    const float lx = bx - ax, ly = by - ay, len2 = lx * lx + ly * ly;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float px = float(x) + 0.5f - ax, py = float(y) + 0.5f - ay;
            const float t = std::clamp((px * lx + py * ly) / len2, 0.0f, 1.0f);
            if (std::hypot(px - t * lx, py - t * ly) <= half) p.Set(x, y, argb);
        }
}

Picture Blank(int width, int height) {
    Picture p(width, height);
    FillRect(p, 0, 0, width, height, kClear);
    return p;
}

// The health and ammunition panels: a rim around their lower half, where the
// gauge and the counters stand; the second hero's rim has cut corners.
Picture PanelPicture(bool secondHero) {
    Picture p = Blank(64, 128);
    Frame(p, 0, 64, 64, 128, 2, secondHero ? 6 : 0, kHudGrey, kBacking);
    return p;
}

// The gauge's parts on a 256-row picture: a bar from the full-health row to
// the empty one, in the tint grey (healthy) or dark red (wounded).
Picture GaugePicture(int top, uint32_t argb) {
    Picture p = Blank(64, 256);
    FillRect(p, 4, top, 20, kGaugeBottom, argb);
    return p;
}

// The prompts' icons, drawn in the HUD colour at the texture's own strength:
// white shapes. A ring (round for the first hero, square for the second)
// holding a dot (use), a slash (refused) or a down arrow (pickup).
Picture PromptIcon(bool secondHero, char mark) {
    Picture p = Blank(32, 32);
    if (secondHero) {
        Frame(p, 2, 2, 30, 30, 3, 0, kWhite, kClear);
    } else {
        Ring(p, 16, 16, 11.5f, 14.5f, kWhite);
    }
    if (mark == 'u') Disc(p, 16, 16, 5, kWhite);
    if (mark == 'd') Stroke(p, 8, 24, 24, 8, 2, kWhite);
    if (mark == 'p') {
        Stroke(p, 16, 7, 16, 22, 2, kWhite);
        Stroke(p, 10, 16, 16, 23, 2, kWhite);
        Stroke(p, 22, 16, 16, 23, 2, kWhite);
    }
    return p;
}

// A medkit pip: a cross, filled (on) or drawn as its outline (off).
Picture MedkitPip(bool on) {
    Picture p = Blank(16, 16);
    FillRect(p, 5, 1, 11, 15, kHudGrey);
    FillRect(p, 1, 5, 15, 11, kHudGrey);
    if (!on) {
        FillRect(p, 7, 3, 9, 13, kClear);
        FillRect(p, 3, 7, 13, 9, kClear);
    }
    return p;
}

// The battery: an upright cell with a knob on top, hollow for the level.
Picture Battery() {
    Picture p = Blank(16, 48);
    FillRect(p, 5, 0, 11, 4, kHudGrey);
    Frame(p, 1, 4, 15, 48, 2, 0, kHudGrey, kClear);
    return p;
}

Picture GrenadePip() {
    Picture p = Blank(16, 16);
    Disc(p, 7.5f, 9.5f, 5.5f, kHudGrey);
    Stroke(p, 8, 4, 13, 2, 1, kHudGrey);
    return p;
}

// The event messages' icons, 64 x 32, white.
Picture EventIcon(const std::string& kind) {
    Picture p = Blank(64, 32);
    if (kind == "say") {   // a speech bubble
        Frame(p, 14, 4, 50, 22, 2, 3, kWhite, 0x40FFFFFF);
        Stroke(p, 22, 21, 18, 28, 1.5f, kWhite);
    } else if (kind == "headshot") {   // a head in cross hairs
        Ring(p, 32, 16, 9, 11, kWhite);
        Stroke(p, 32, 1, 32, 31, 1, kWhite);
        Stroke(p, 17, 16, 47, 16, 1, kWhite);
    } else if (kind == "selffrag") {   // a crossed-out circle
        Ring(p, 32, 16, 10, 13, kWhite);
        Stroke(p, 24, 8, 40, 24, 2, kWhite);
    } else if (kind == "join") {   // an arrow into a bar
        Stroke(p, 14, 16, 40, 16, 2, kWhite);
        Stroke(p, 32, 9, 40, 16, 2, kWhite);
        Stroke(p, 32, 23, 40, 16, 2, kWhite);
        FillRect(p, 45, 4, 49, 28, kWhite);
    } else {   // "disconnect": an arrow out of a bar
        FillRect(p, 15, 4, 19, 28, kWhite);
        Stroke(p, 24, 16, 50, 16, 2, kWhite);
        Stroke(p, 42, 9, 50, 16, 2, kWhite);
        Stroke(p, 42, 23, 50, 16, 2, kWhite);
    }
    return p;
}

} // namespace

std::vector<SampleTexture> HudFramePictures() {
    std::vector<SampleTexture> out;
    for (bool second : {false, true}) {
        const std::string prefix = std::string("misc/") + (second ? "hud_dallan_" : "hud_rusko_");
        const int top = second ? kGaugeTopSecondHero : kGaugeTopFirstHero;
        out.push_back({prefix + "health.tga", PanelPicture(second)});
        out.push_back({prefix + "health_healthy.tga", GaugePicture(top, kHudGrey)});
        out.push_back({prefix + "health_wounded.tga", GaugePicture(top, kWounded)});
        out.push_back({prefix + "ammo.tga", PanelPicture(second)});
        out.push_back({prefix + "ico_use.tga", PromptIcon(second, 'u')});
        out.push_back({prefix + "ico_use_denied.tga", PromptIcon(second, 'd')});
        out.push_back({prefix + "ico_pickup.tga", PromptIcon(second, 'p')});
        out.push_back({prefix + "powerup_on.tga", MedkitPip(true)});
        out.push_back({prefix + "powerup_off.tga", MedkitPip(false)});
    }
    Picture level = Blank(8, 8);
    FillRect(level, 0, 0, 8, 8, kHudGrey);
    out.push_back({"misc/hud_ico_battery.tga", Battery()});
    out.push_back({"misc/hud_ico_battery_level.tga", level});
    out.push_back({"misc/hud_ico_grenade.tga", GrenadePip()});
    for (const char* kind : {"say", "headshot", "selffrag", "join", "disconnect"})
        out.push_back({std::string("misc/ico_multi_") + kind + ".tga", EventIcon(kind)});
    // The multiplayer waiting screen's frames: a dark see-through panel
    // inside a light rim, stretched over the player list.
    for (const char* name : {"misc/hud_connection_list.tga", "misc/hud_connection_list2.tga"}) {
        Picture frame = Blank(64, 64);
        Frame(frame, 0, 0, 64, 64, 3, 6, 0xE0FFFFFF, 0xA0101418);
        out.push_back({name, frame});
    }
    return out;
}

} // namespace texgen
