// Drawing the effects' textures.
//
// How each is blended decides how it is drawn: additive sprites (sparks,
// flashes, fire, the laser, rain and the flare) add their colour squared, so
// their pictures carry the light in red, green and blue and are black where
// nothing glows; smoke and dust are alpha-blended, so they carry their shape
// in alpha and their shade in colour (pale, or dark for a blast); blood drops
// and stains multiply the scene by texture plus diffuse, so they are white
// round a dark red mark, as is the blood drawn as a stain on a wall.
#include "tools/texgen/EffectTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace texgen {

namespace {

constexpr float kPi = 3.14159265f;

uint32_t Channel(float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

uint32_t Argb(float a, float r, float g, float b) {
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

// A light of intensity i in the tint (r, g, b): colour and alpha both follow
// the intensity, as additive textures need.
uint32_t Glow(float i, float r, float g, float b) { return Argb(i, i * r, i * g, i * b); }

float Smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Where a texel lies in a square picture: its distance from the centre, 0 in
// the middle and 1 at the middle of an edge, and its angle.
struct Polar {
    float x, y;   // -1..1 across the picture
    float r, angle;
};

Polar PolarAt(int size, int px, int py) {
    const float half = size / 2.0f;
    Polar p{};
    p.x = (px + 0.5f - half) / half;
    p.y = (py + 0.5f - half) / half;
    p.r = std::sqrt(p.x * p.x + p.y * p.y);
    p.angle = std::atan2(p.y, p.x);
    return p;
}

Picture PaintPolar(int size, const auto& colour) {
    return Paint(size, [&](int x, int y) { return colour(PolarAt(size, x, y)); });
}

// A picture of another shape coloured texel by texel.
Picture PaintRect(int width, int height, const auto& colour) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.Set(x, y, colour(x, y));
    return p;
}

// A soft cloud: pale grey, its edge ragged by noise; `grain` is how coarse
// the noise is, `density` its opacity in the middle.
Picture Puff(int size, float grain, float density, int seed) {
    return PaintPolar(size, [&](const Polar& p) {
        const float n = Turbulence((p.x + 1.0f) * grain, (p.y + 1.0f) * grain, 3, seed);
        const float edge = 1.0f - Smoothstep(0.35f, 0.95f, p.r + (n - 0.5f) * 0.35f);
        const float shade = 0.82f + 0.18f * n;
        return Argb(edge * density * (0.6f + 0.4f * n), shade, shade, shade);
    });
}

// The thick smoke of a blast: dark grey and dense, its edge ragged. Smoke
// is alpha-blended with a diffuse colour whose alpha is its red, so the
// darkness lives in the picture and the effect keeps its colour near white
// to stay opaque.
Picture BlastSmoke(int size, int seed) {
    return PaintPolar(size, [&](const Polar& p) {
        const float n = Turbulence((p.x + 1.0f) * 2.5f, (p.y + 1.0f) * 2.5f, 4, seed);
        const float edge = 1.0f - Smoothstep(0.4f, 0.98f, p.r + (n - 0.5f) * 0.4f);
        const float shade = 0.26f + 0.2f * n;
        return Argb(edge * 0.95f * (0.75f + 0.25f * n), shade, shade * 0.97f, shade * 0.94f);
    });
}

// The spark and muzzle-flash glow: a white core in a warm falloff.
Picture SparkGlow(int size) {
    return PaintPolar(size, [](const Polar& p) {
        const float i = std::exp(-p.r * p.r * 7.0f) * 0.85f + std::exp(-p.r * p.r * 45.0f) * 0.35f;
        return Glow(std::min(i, 1.0f) * (1.0f - Smoothstep(0.85f, 1.0f, p.r)), 1.0f, 0.9f, 0.7f);
    });
}

// The fireball: turbulent flame, yellow-white where it is hottest, orange and
// then dark red towards its ragged rim.
Picture Fireball(int size) {
    return PaintPolar(size, [](const Polar& p) {
        const float n = Turbulence((p.x + 1.0f) * 3.0f, (p.y + 1.0f) * 3.0f, 4, 7);
        const float heat = std::clamp(1.0f - p.r * (0.75f + 0.6f * n), 0.0f, 1.0f);
        const float r = std::min(1.0f, heat * 2.2f);
        const float g = std::clamp(heat * 1.8f - 0.35f, 0.0f, 1.0f);
        const float b = std::clamp(heat * 1.6f - 0.9f, 0.0f, 1.0f);
        return Argb(std::min(1.0f, heat * 1.5f), r, g, b);
    });
}

// A multiplying mark: white (no change) outside, the colour of dried blood
// where `coverage` is 1.
uint32_t BloodTexel(float coverage) {
    const float c = std::clamp(coverage, 0.0f, 1.0f);
    return Argb(1.0f, 1.0f - c * 0.58f, 1.0f - c * 0.97f, 1.0f - c * 0.96f);
}

// A falling drop: an upright oval, soft at its edge.
Picture BloodDrop(int size) {
    return PaintPolar(size, [](const Polar& p) {
        const float r = std::sqrt(p.x * p.x / 0.35f + p.y * p.y / 0.8f);
        return BloodTexel(1.0f - Smoothstep(0.7f, 1.0f, r));
    });
}

// A stain where a drop landed: a splash with a ragged rim and a few droplets
// thrown round it.
Picture BloodStain(int size) {
    return PaintPolar(size, [](const Polar& p) {
        const float rim = 0.45f + 0.12f * std::sin(p.angle * 5.0f + 0.7f) + 0.08f * std::sin(p.angle * 11.0f);
        float coverage = 1.0f - Smoothstep(rim - 0.06f, rim + 0.04f, p.r);
        for (int i = 0; i < 6; ++i) {
            const float a = float(i) * 2.0f * kPi / 6.0f + 0.4f * float(i % 3);
            const float dist = 0.68f + 0.08f * float(i % 2);
            const float dx = p.x - std::cos(a) * dist, dy = p.y - std::sin(a) * dist;
            const float d = std::sqrt(dx * dx + dy * dy);
            coverage = std::max(coverage, 1.0f - Smoothstep(0.04f, 0.08f, d));
        }
        const float n = SmoothNoise((p.x + 1.0f) * 6.0f, (p.y + 1.0f) * 6.0f, 11);
        return BloodTexel(coverage * (0.8f + 0.2f * n));
    });
}

// Fresh blood splashed on a wall, drawn as a stain over it: white (no
// change) and clear round the mark, its colour and strength in the splash,
// the runs it sends down the wall and the drops that gather at their ends.
// Twice as high as wide: the splash in the upper third.
Picture WallBlood(int width) {
    const int height = width * 3 / 2;
    struct Run {
        float u, end, width;
    };
    constexpr Run kRuns[] = {{0.36f, 0.88f, 0.045f}, {0.47f, 0.70f, 0.05f}, {0.58f, 0.95f, 0.04f},
                             {0.66f, 0.62f, 0.035f}};
    return PaintRect(width, height, [&](int px, int py) {
        const float u = (px + 0.5f) / float(width), v = (py + 0.5f) / float(height);
        // The splash: a ragged blot round (0.5, 0.28), wider than high.
        const float dx = (u - 0.5f) / 0.3f, dy = (v - 0.28f) / 0.17f;
        const float angle = std::atan2(dy, dx);
        const float rim = 1.0f + 0.18f * std::sin(angle * 5.0f + 1.3f) + 0.1f * std::sin(angle * 9.0f);
        float coverage = 1.0f - Smoothstep(rim - 0.12f, rim, std::sqrt(dx * dx + dy * dy));
        // Spatter flung round it.
        for (int i = 0; i < 7; ++i) {
            const float a = float(i) * 0.9f + 0.3f, dist = 1.35f + 0.2f * float(i % 3);
            const float sx = (dx - std::cos(a) * dist) * 0.3f / 0.04f, sy = (dy - std::sin(a) * dist) * 0.17f / 0.04f;
            coverage = std::max(coverage, 1.0f - Smoothstep(0.6f, 1.0f, std::sqrt(sx * sx + sy * sy)));
        }
        // The runs, narrowing downwards, each ending in a drop.
        for (const Run& r : kRuns) {
            if (v < 0.3f || v > r.end + r.width) continue;
            const float along = std::clamp((v - 0.3f) / (r.end - 0.3f), 0.0f, 1.0f);
            const float half = r.width * (1.0f - 0.45f * along) / 2.0f;
            const float du = std::fabs(u - r.u);
            if (v <= r.end) coverage = std::max(coverage, 1.0f - Smoothstep(half * 0.6f, half, du));
            const float ddx = du / r.width, ddy = (v - r.end) / (r.width * float(width) / float(height));
            coverage = std::max(coverage, 1.0f - Smoothstep(0.35f, 0.5f, std::sqrt(ddx * ddx + ddy * ddy)));
        }
        const float n = SmoothNoise(u * 12.0f, v * 18.0f, 23);
        const float shade = 0.85f + 0.3f * n;   // thicker, darker where it pooled
        return Argb(coverage * 0.95f, 1.0f - coverage * (1.0f - 0.46f / shade), 1.0f - coverage * 0.97f,
                    1.0f - coverage * 0.96f);
    });
}

// The laser beam: white light brightest along the middle of the strip; the
// beam's quads run the first texture coordinate across the beam and the
// second along it.
Picture LaserBeam(int width, int height) {
    return PaintRect(width, height, [&](int x, int) {
        const float u = (x + 0.5f) / float(width) - 0.5f;
        const float i = std::exp(-u * u / (2.0f * 0.12f * 0.12f));
        return Glow(i, 1.0f, 1.0f, 1.0f);
    });
}

// A speck of dust lit by the beam.
Picture LaserDust(int size) {
    return PaintPolar(size, [](const Polar& p) {
        return Glow(std::exp(-p.r * p.r * 5.0f) * (1.0f - Smoothstep(0.8f, 1.0f, p.r)), 1.0f, 1.0f, 1.0f);
    });
}

// A raindrop's streak: a faint thin line, a little brighter towards its
// lower end (the drop's quad runs its second coordinate down the streak).
Picture RainDrop(int width, int height) {
    return PaintRect(width, height, [&](int x, int y) {
        const float u = (x + 0.5f) / float(width) - 0.5f;
        const float v = (y + 0.5f) / float(height);
        const float i = std::exp(-u * u / (2.0f * 0.18f * 0.18f)) * (0.25f + 0.3f * v);
        return Glow(i, 0.9f, 0.95f, 1.0f);
    });
}

// A sheet of rain far off: sparse faint vertical streaks of random length.
// Sheets are huge and many overlap, so each adds very little.
Picture RainSheet(int size) {
    return PaintRect(size, size, [&](int x, int y) {
        const int column = x / 2;
        const uint32_t h = uint32_t(Grain(column, 0, 1000) + 1000);
        if (x % 2 != 0 || h % 3 != 0) return Argb(0, 0, 0, 0);
        const int length = size / 4 + int(h % uint32_t(size / 2));
        const int start = int((h * 7u) % uint32_t(size));
        const int along = ((y - start) % size + size) % size;
        if (along >= length) return Argb(0, 0, 0, 0);
        const float i = 0.2f * std::sin(kPi * float(along) / float(length));
        return Glow(i, 0.85f, 0.9f, 1.0f);
    });
}

// The sun's glow in the flare: a hot core with faint rays.
Picture FlareGlow(int size) {
    return PaintPolar(size, [](const Polar& p) {
        const float core = std::exp(-p.r * p.r * 9.0f);
        const float rays = 0.3f * std::pow(std::fabs(std::cos(p.angle * 3.0f)), 24.0f) * std::max(0.0f, 1.0f - p.r);
        const float i = std::min(1.0f, core + rays) * (1.0f - Smoothstep(0.85f, 1.0f, p.r));
        return Glow(i, 1.0f, 0.95f, 0.82f);
    });
}

// A thin warm ring.
Picture FlareRing(int size) {
    return PaintPolar(size, [](const Polar& p) {
        const float d = (p.r - 0.74f) / 0.07f;
        const float i = 0.85f * std::exp(-d * d) + 0.08f * (1.0f - Smoothstep(0.6f, 0.74f, p.r));
        return Glow(i, 1.0f, 0.78f, 0.55f);
    });
}

// A wide faint halo, bluish at its rim.
Picture FlareHalo(int size) {
    return PaintPolar(size, [](const Polar& p) {
        const float d = (p.r - 0.6f) / 0.22f;
        const float i = 0.55f * std::exp(-d * d) * (1.0f - Smoothstep(0.9f, 1.0f, p.r));
        return Argb(i, i * (0.8f + 0.2f * (1.0f - p.r)), i * 0.9f, i);
    });
}

// A six-sided disc, the shape of the lens's aperture, with a slightly
// brighter rim.
Picture FlareDisc(int size) {
    return PaintPolar(size, [](const Polar& p) {
        float hex = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float a = float(k) * kPi / 3.0f;
            hex = std::max(hex, std::fabs(p.x * std::cos(a) + p.y * std::sin(a)));
        }
        const float inside = 1.0f - Smoothstep(0.74f, 0.8f, hex);
        const float i = inside * (0.45f + 0.25f * Smoothstep(0.55f, 0.78f, hex));
        return Glow(i, 0.7f, 0.92f, 1.0f);
    });
}

} // namespace

float SmoothNoise(float x, float y, int seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = x - fx, ty = y - fy;
    auto at = [seed](int cx, int cy) { return float(Grain(cx + seed * 101, cy - seed * 57, 500) + 500) / 1000.0f; };
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

float Turbulence(float x, float y, int octaves, int seed) {
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += SmoothNoise(x, y, seed + o) * weight;
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        weight *= 0.5f;
    }
    return total > 0 ? sum / total : 0.0f;
}

std::vector<SampleTexture> EffectTextures() {
    std::vector<SampleTexture> out;
    out.push_back({"textures/fx/fx_dym.tga", Puff(64, 3.0f, 0.85f, 3)});
    out.push_back({"textures/fx/fx_pyl.tga", Puff(32, 4.0f, 0.9f, 5)});
    out.push_back({"textures/fx/fx_dym_wybuch.tga", BlastSmoke(64, 9)});
    out.push_back({"textures/fx/fx_iskra.tga", SparkGlow(64)});
    out.push_back({"textures/fx/fx_ogien.tga", Fireball(64)});
    out.push_back({"textures/fx/fx_krew_kropla.tga", BloodDrop(16)});
    out.push_back({"textures/fx/fx_krew_plama.tga", BloodStain(64)});
    out.push_back({"textures/fx/krew_sciana.tga", WallBlood(64)});
    out.push_back({"textures/fx/spr_laser_bialy.tga", LaserBeam(16, 64)});
    out.push_back({"textures/fx/spr_pylek_lasera_bialy.tga", LaserDust(16)});
    out.push_back({"textures/fx/tankowiec_deszcz_kropla.tga", RainDrop(8, 32)});
    out.push_back({"textures/fx/tankowiec_deszcz.tga", RainSheet(128)});
    out.push_back({"textures/fx/flara_blask.tga", FlareGlow(64)});
    out.push_back({"textures/fx/flara_pierscien.tga", FlareRing(64)});
    out.push_back({"textures/fx/flara_halo.tga", FlareHalo(64)});
    out.push_back({"textures/fx/flara_dysk.tga", FlareDisc(64)});
    return out;
}

} // namespace texgen
