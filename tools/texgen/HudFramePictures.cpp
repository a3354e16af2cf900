// Drawing the HUD's frame and status pictures.
#include "tools/texgen/HudFramePictures.h"

#include "tools/texgen/Shapes.h"

#include <string>

namespace texgen {

namespace {

constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBacking = 0x60202020;    // the panels' dim inside
constexpr uint32_t kWounded = 0xD0601010;    // drawn untinted: dark red once doubled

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
