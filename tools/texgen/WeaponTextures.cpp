// Drawing the weapons' and items' textures.
//
// The bullet hole is alpha-blended: a near-black mark whose alpha carries its
// round, ragged shape. The laser and its dust are additive, so they carry
// their light in red and are black where nothing glows. Icons are drawn on a
// transparent ground in the hero's colour: the first hero's amber, the
// second's pale blue.
#include "tools/texgen/WeaponTextures.h"

#include "tools/texgen/EffectTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace texgen {

namespace {

uint32_t Channel(float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

uint32_t Argb(float a, float r, float g, float b) {
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

Picture Rect(int width, int height, const auto& colour) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.Set(x, y, colour(x, y));
    return p;
}

// -1..1 across a square picture, and the distance from its middle.
float Across(int size, int at) { return (at + 0.5f - size / 2.0f) / (size / 2.0f); }

Picture BulletHole(int size) {
    return Paint(size, [&](int x, int y) {
        const float u = Across(size, x), v = Across(size, y);
        const float r = std::sqrt(u * u + v * v);
        // A ragged rim near the sprite's edge, so the mark fills most of it:
        // the noise pushes the edge in and out.
        const float edge = 0.78f + 0.2f * (Turbulence(u * 3 + 7, v * 3 + 3, 3, 41) - 0.5f);
        const float shape = std::clamp((edge + 0.08f - r) / 0.16f, 0.0f, 1.0f);
        const float core = r < 0.35f ? 0.02f : 0.06f + 0.08f * Turbulence(float(x), float(y), 2, 9);
        return Argb(shape, core, core * 0.95f, core * 0.9f);
    });
}

// The red beam, brightest along the middle of the strip (across x).
Picture RedLaser(int width, int height) {
    return Rect(width, height, [&](int x, int) {
        const float u = std::fabs(Across(width, x));
        const float i = std::pow(std::max(0.0f, 1.0f - u), 2.5f);
        return Argb(i, i, i * 0.12f, i * 0.08f);
    });
}

Picture RedDust(int size) {
    return Paint(size, [&](int x, int y) {
        const float u = Across(size, x), v = Across(size, y);
        const float i = std::pow(std::max(0.0f, 1.0f - std::sqrt(u * u + v * v)), 2.0f);
        return Argb(i, i, i * 0.2f, i * 0.15f);
    });
}

// A surface of one colour with a fixed grain.
Picture Grained(int size, uint32_t argb, int amplitude) {
    return Paint(size, [&](int x, int y) { return Shade(argb, Grain(x, y, amplitude)); });
}

// Brushed steel: streaks along x.
Picture Steel(int size) {
    return Paint(size, [&](int x, int y) {
        const int streak = int(16 * (Turbulence(float(x) / 16, float(y) * 2, 2, 5) - 0.5f));
        return Shade(0xFFB8BCC0u, streak + Grain(x, y, 4));
    });
}

// A white box with a red cross.
Picture Medkit(int size) {
    return Paint(size, [&](int x, int y) {
        const float u = std::fabs(Across(size, x)), v = std::fabs(Across(size, y));
        const bool cross = (u < 0.18f && v < 0.6f) || (v < 0.18f && u < 0.6f);
        return Shade(cross ? 0xFFC01818u : 0xFFF0F0EAu, Grain(x, y, 4));
    });
}

// The shooting board: pale wood with three dark rings round the middle, so
// the holes show on it and the middle stays light.
Picture TargetBoard(int size) {
    return Paint(size, [&](int x, int y) {
        const float u = Across(size, x), v = Across(size, y);
        const float r = std::sqrt(u * u + v * v);
        const bool ring = std::fabs(r - 0.55f) < 0.02f || std::fabs(r - 0.8f) < 0.02f || std::fabs(r - 0.95f) < 0.015f;
        const int grain = int(10 * (Turbulence(float(x) / 32, float(y) / 4, 3, 17) - 0.5f));
        return ring ? 0xFF403020u : Shade(0xFFE8DCC0u, grain + Grain(x, y, 3));
    });
}

Picture Water(int size) {
    return Paint(size, [&](int x, int y) {
        const int ripple = int(30 * (Turbulence(float(x) / 24, float(y) / 24, 3, 23) - 0.5f));
        return Shade(0xFF285A78u, ripple);
    });
}

// An icon: the item's outline, solid in the hero's colour, on transparency.
// The outline is a few bars whose lengths tell the kinds apart.
Picture Icon(int width, int height, const std::string& stem, uint32_t rgb) {
    const size_t h = std::hash<std::string>{}(stem);
    const float length = 0.45f + float(h % 40) / 100.0f;   // of the width
    const float depth = 0.25f + float((h / 40) % 20) / 100.0f;
    return Rect(width, height, [&](int x, int y) {
        const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
        const bool barrel = u > 0.08f && u < 0.08f + length && v > 0.3f && v < 0.3f + depth * 0.6f;
        const bool grip = u > 0.2f && u < 0.3f && v > 0.3f && v < 0.85f;
        if (!(barrel || grip)) return 0x00000000u;
        return 0xFF000000u | Shade(0xFF000000u | rgb, Grain(x, y, 6));
    });
}

constexpr uint32_t kFirstHeroColour = 0xF0B040;
constexpr uint32_t kSecondHeroColour = 0x90C8F0;

} // namespace

const std::vector<std::string>& WeaponIconStems() {
    static const std::vector<std::string> stems = {"deagle", "remington", "p2000", "mp7",  "scorpion", "ak47", "famas",
                                                   "coltm4", "z300",      "hk69",  "m72", "kbar",     "cs"};
    return stems;
}

const std::vector<std::string>& AmmoIconStems() {
    static const std::vector<std::string> stems = [] {
        std::vector<std::string> all = WeaponIconStems();
        all.push_back("painkiller");
        all.push_back("m26");
        return all;
    }();
    return stems;
}

std::vector<SampleTexture> WeaponTextures() {
    std::vector<SampleTexture> out;
    out.push_back({"textures/fx/spr_slad_kuli.tga", BulletHole(32)});
    out.push_back({"textures/fx/spr_laser_czerwony.tga", RedLaser(16, 64)});
    out.push_back({"textures/fx/spr_pylek_lasera.tga", RedDust(16)});
    out.push_back({"textures/bronie/bron_metal.tga", Grained(64, 0xFF34383Cu, 6)});
    out.push_back({"textures/bronie/bron_chwyt.tga", Grained(64, 0xFF3A2A1Eu, 5)});
    out.push_back({"textures/bronie/bron_ostrze.tga", Steel(64)});
    out.push_back({"textures/bronie/rekawica.tga", Grained(32, 0xFF8C7A64u, 8)});
    out.push_back({"textures/bronie/granat.tga", Grained(32, 0xFF4E5A30u, 6)});
    out.push_back({"textures/bronie/apteczka.tga", Medkit(32)});
    out.push_back({"textures/strzelnica/tarcza.tga", TargetBoard(128)});
    out.push_back({"textures/strzelnica/woda.tga", Water(64)});
    for (const std::string& stem : WeaponIconStems()) {
        out.push_back({"misc/ikony/ico_" + stem + ".tga", Icon(64, 32, stem, kFirstHeroColour)});
        out.push_back({"misc/ikony/ico_" + stem + "_d.tga", Icon(64, 32, stem, kSecondHeroColour)});
    }
    for (const std::string& stem : AmmoIconStems()) {
        out.push_back({"misc/ikony/amm_" + stem + ".tga", Icon(32, 32, stem + "_amm", kFirstHeroColour)});
        out.push_back({"misc/ikony/amm_" + stem + "_d.tga", Icon(32, 32, stem + "_amm", kSecondHeroColour)});
    }
    return out;
}

} // namespace texgen
