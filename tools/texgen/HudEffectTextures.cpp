// Drawing the HUD's effect and icon pictures.
#include "tools/texgen/HudEffectTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace texgen {

namespace {

constexpr float kPi = 3.14159265f;

uint32_t Channel(float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
uint32_t Argb(float a, uint32_t rgb) { return Channel(a) << 24 | (rgb & 0x00FFFFFFu); }

// A texel's place in a square picture: -1..1 across, its distance from the
// centre (1 at the middle of an edge) and its angle clockwise from straight up.
struct Spot {
    float x, y, r, angle;
};
Spot SpotOf(int px, int py, int size) {
    const float x = (2.0f * float(px) + 1.0f) / float(size) - 1.0f;
    const float y = (2.0f * float(py) + 1.0f) / float(size) - 1.0f;
    return {x, y, std::sqrt(x * x + y * y), std::atan2(x, -y)};
}

// 1 inside the band [from, to] with soft edges of `soft`, 0 outside.
float Band(float v, float from, float to, float soft) {
    return std::clamp(std::min(v - from, to - v) / soft + 0.5f, 0.0f, 1.0f);
}

// Drawn texel by texel from its spot.
template <class F> Picture Draw(int size, F colour) {
    return Paint(size, [&](int x, int y) { return colour(SpotOf(x, y, size)); });
}

// Blood running in from the edges: blobs along the rim, a different set for
// each of the five overlays, dark red, clear in the middle of the screen.
Picture BloodOverlay(int variant) {
    return Draw(128, [variant](const Spot& s) {
        float a = Band(std::max(std::fabs(s.x), std::fabs(s.y)), 0.82f, 2.0f, 0.2f) * 0.8f;
        for (int k = 0; k < 5; ++k) {
            const float angle = float(variant * 5 + k) * 2.399963f;   // spread round the rim
            const float cx = 0.85f * std::sin(angle), cy = -0.85f * std::cos(angle);
            const float d = std::hypot(s.x - cx, s.y - cy);
            a = std::max(a, Band(-d, -0.18f - 0.04f * float(k % 3), 0.0f, 0.06f));
        }
        const float shade = 0.55f + 0.3f * float(Grain(int(s.x * 64), int(s.y * 64), 10)) / 10.0f;
        return Argb(a, uint32_t(Channel(shade)) << 16 | 0x000808u);
    });
}

// A red crescent at the top of the picture: turned toward a hit, it points
// the way the shot came from.
Picture HitDirection() {
    return Draw(128, [](const Spot& s) {
        const float ring = Band(s.r, 0.78f, 0.95f, 0.05f);
        const float wedge = Band(-std::fabs(s.angle), -0.6f, 0.0f, 0.15f);
        return Argb(ring * wedge, 0xFFFF2010u);
    });
}

// A raindrop: a clear round drop with a bright rim and a highlight; a
// snowflake: six white arms.
Picture RainDrop(int variant) {
    const float squash = 1.0f + 0.12f * float(variant);
    return Draw(64, [squash](const Spot& s) {
        const float r = std::hypot(s.x * squash, s.y);
        const float body = Band(-r, -0.8f, 0.0f, 0.1f) * 0.35f;
        const float rim = Band(r, 0.62f, 0.8f, 0.08f) * 0.5f;
        const float glint = Band(-std::hypot(s.x + 0.3f, s.y + 0.35f), -0.15f, 0.0f, 0.08f);
        return Argb(std::max({body, rim, glint}), 0xFFE0ECFFu);
    });
}
Picture SnowFlake(int variant) {
    const float twist = 0.3f * float(variant);
    return Draw(64, [twist](const Spot& s) {
        const float sector = std::fmod(std::fabs(s.angle + twist), kPi / 3.0f);
        const float armDistance = s.r * std::sin(std::min(sector, kPi / 3.0f - sector));
        const float arm = Band(-armDistance, -0.07f, 0.0f, 0.04f) * Band(-s.r, -0.85f, 0.0f, 0.1f);
        const float core = Band(-s.r, -0.2f, 0.0f, 0.08f);
        return Argb(std::max(arm, core) * 0.9f, 0xFFFFFFFFu);
    });
}

// The sniper scope: black outside the lens, a thin black reticle inside.
Picture SniperScope() {
    return Draw(256, [](const Spot& s) {
        const float outside = Band(s.r, 0.97f, 3.0f, 0.02f);
        const float cross = (Band(-std::fabs(s.x), -0.006f, 0.0f, 0.004f) + Band(-std::fabs(s.y), -0.006f, 0.0f, 0.004f)) *
                            Band(s.r, 0.08f, 1.0f, 0.01f);
        const float mil = Band(-std::fabs(s.y), -0.03f, 0.0f, 0.01f) *
                          Band(-std::fabs(std::fmod(std::fabs(s.x) + 0.05f, 0.1f) - 0.05f), -0.006f, 0.0f, 0.004f);
        return Argb(std::min(1.0f, outside + cross + mil), 0xFF000000u);
    });
}
// The lens tint, added over the view: a faint green-blue inside the lens.
Picture ScopeTint() {
    return Draw(128, [](const Spot& s) {
        const float inside = Band(-s.r, -0.97f, 0.0f, 0.05f) * (0.25f + 0.1f * s.r);
        return Argb(1.0f, uint32_t(Channel(inside * 0.3f)) << 16 | uint32_t(Channel(inside)) << 8 |
                              uint32_t(Channel(inside * 0.7f)));
    });
}
// The range arrow: a white triangle pointing left at the scale.
Picture RangeArrow() {
    return Paint(64, [](int x, int y) {
        const int half = x / 2;
        return std::abs(y - 32) <= half && x < 60 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
}
// The zoom scope: black outside the lens, ticks round its edge; the dial:
// numbered-looking marks on a ring that turns with the range.
Picture ZoomScope() {
    return Draw(256, [](const Spot& s) {
        const float outside = Band(s.r, 0.97f, 3.0f, 0.02f);
        const float tick = std::fabs(std::fmod(s.angle + 2.0f * kPi, kPi / 8.0f) - kPi / 16.0f) > kPi / 16.0f - 0.02f;
        const float ticks = Band(s.r, 0.88f, 0.97f, 0.01f) * tick;
        return Argb(std::min(1.0f, outside + ticks), 0xFF000000u);
    });
}
Picture ZoomDial() {
    return Draw(256, [](const Spot& s) {
        const float step = kPi / 18.0f;
        const float phase = std::fabs(std::fmod(s.angle + 2.0f * kPi, step) - step / 2.0f);
        const float mark = Band(s.r, 0.78f, 0.86f, 0.01f) * (phase > step / 2.0f - 0.015f ? 1.0f : 0.0f);
        const float zero = Band(s.r, 0.7f, 0.86f, 0.01f) * Band(-std::fabs(s.angle), -0.03f, 0.0f, 0.01f);
        return Argb(std::max(mark, zero) * 0.9f, 0xFFFF3020u);
    });
}

// The radar: a translucent disc with a bright rim and a cross; its pointer, a
// triangle on the rim at the top.
Picture RadarDisc() {
    return Draw(128, [](const Spot& s) {
        const float fill = Band(-s.r, -0.94f, 0.0f, 0.03f) * 0.25f;
        const float rim = Band(s.r, 0.9f, 0.97f, 0.02f);
        const float cross = (Band(-std::fabs(s.x), -0.01f, 0.0f, 0.01f) + Band(-std::fabs(s.y), -0.01f, 0.0f, 0.01f)) *
                            Band(-s.r, -0.9f, 0.0f, 0.02f) * 0.4f;
        return Argb(std::max({fill, rim, cross}), 0xFFFFFFFFu);
    });
}
Picture RadarPointer() {
    return Draw(128, [](const Spot& s) {
        const bool tri = s.y < -0.75f && s.y > -1.0f && std::fabs(s.x) < (s.y + 1.0f) * 0.5f;
        return tri ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
}

// The mark over a character: four corner brackets round a clear middle.
Picture TargetMark() {
    return Draw(64, [](const Spot& s) {
        const float ax = std::fabs(s.x), ay = std::fabs(s.y);
        const bool frame = std::max(ax, ay) > 0.8f && std::max(ax, ay) < 0.95f;
        const bool corner = ax > 0.45f && ay > 0.45f;
        return frame && corner ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
}
// A flag on a pole.
Picture FlagMark() {
    return Paint(64, [](int x, int y) {
        const bool pole = x >= 14 && x < 18 && y >= 6 && y < 60;
        const bool cloth = x >= 18 && x < 50 && y >= 8 && y < 30 + (x - 18) / 4 - (x - 18) / 2;
        return pole || cloth ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
}
// The death screen: the view drowns in dark red from the edges in.
Picture DeathOverlay() {
    return Draw(128, [](const Spot& s) {
        return Argb(std::clamp(0.35f + 0.5f * s.r, 0.0f, 1.0f), 0xFF500000u);
    });
}

} // namespace

std::vector<SampleTexture> HudEffectTextures() {
    std::vector<SampleTexture> out;
    for (int i = 0; i < 5; ++i) out.push_back({"misc/hud/hud_ekran_krwi" + std::to_string(i) + ".tga", BloodOverlay(i)});
    for (int i = 1; i <= 5; ++i) {
        out.push_back({"misc/hud/kropla_deszczu" + std::to_string(i) + ".tga", RainDrop(i)});
        out.push_back({"misc/hud/kropla_sniegu" + std::to_string(i) + ".tga", SnowFlake(i)});
    }
    out.push_back({"misc/hud/hud_ico_poszczau.tga", HitDirection()});
    out.push_back({"misc/hud/hud_sniper_celownik.tga", SniperScope()});
    out.push_back({"misc/hud/hud_sniper_celownik_kolor.tga", ScopeTint()});
    out.push_back({"misc/hud/hud_trojkat_celownik.tga", RangeArrow()});
    out.push_back({"misc/hud/hud_z300_celownik_01.tga", ZoomScope()});
    out.push_back({"misc/hud/hud_z300_celownik_02.tga", ZoomDial()});
    out.push_back({"misc/hud/hud_direction_pointer.tga", RadarDisc()});
    out.push_back({"misc/hud/hud_direction_pointer_pointer.tga", RadarPointer()});
    out.push_back({"misc/hud/hud_rusko_target.tga", TargetMark()});
    out.push_back({"misc/hud/hud_flag_target.tga", FlagMark()});
    out.push_back({"misc/hud/hud_ekran_death.tga", DeathOverlay()});
    return out;
}

} // namespace texgen
