// Drawing the loading pictures: a sky gradient, a sun or moon with its glow,
// stars on the night skies, three ranges of hills and a dark foot.
#include "tools/texgen/LoadingPictures.h"

#include <algorithm>
#include <cmath>

namespace texgen {

namespace {

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb Add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

uint32_t Pack(Rgb c) {
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

Rgb FromArgb(uint32_t argb) {
    return {float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f};
}

// One sky: its colours and whether stars show.
struct Palette {
    uint32_t skyTop, horizon, sun, hillsFar, hillsNear;
    bool stars;
};

constexpr Palette kPalettes[kLoadingPictureCount] = {
    {0xFF0B1A3A, 0xFFE07A3C, 0xFFFFD890, 0xFF4A3350, 0xFF1C1424, false},   // dusk
    {0xFF02040C, 0xFF16244A, 0xFFDDE6F0, 0xFF1A2236, 0xFF080B12, true},    // night, moon
    {0xFF3C78C8, 0xFFBFD8EC, 0xFFFFFBE8, 0xFF6E8AA0, 0xFF2E4030, false},   // clear day
    {0xFF1E0A2C, 0xFFB0406A, 0xFFFFB0A0, 0xFF502040, 0xFF200C1C, false},   // violet evening
    {0xFF2A3A30, 0xFF9AA88A, 0xFFF4F0D0, 0xFF4E5C48, 0xFF1E2A1C, false},   // haze
    {0xFF000000, 0xFF301008, 0xFFFF7030, 0xFF2A1008, 0xFF0C0402, true},    // burning horizon
    {0xFF183050, 0xFF7AA0B8, 0xFFE8F4FF, 0xFF5A7488, 0xFF22303C, false},   // winter
    {0xFF050A14, 0xFF203848, 0xFFB8F0E0, 0xFF163038, 0xFF061014, true},    // teal night
    {0xFF4A2A10, 0xFFE8B060, 0xFFFFF0C0, 0xFF8A5A30, 0xFF3A220E, false},   // desert noon
    {0xFF101018, 0xFF505060, 0xFFC8C8D0, 0xFF303038, 0xFF101014, false},   // overcast
};

// A small fixed hash: the same picture on every run.
uint32_t Hash(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

float Unit(uint32_t h) { return float(h & 0xFFFF) / 65535.0f; }

// The height of hill range `layer` over x (0..1), as a share of the picture's
// height measured from the top.
float Ridge(int index, int layer, float x) {
    const float base = 0.58f + 0.09f * float(layer);
    float y = base;
    for (int k = 0; k < 4; ++k) {
        const uint32_t h = Hash(uint32_t(index * 16 + layer * 4 + k), 0x51u);
        const float freq = (2.0f + 3.0f * float(k)) * (1.0f + 0.5f * Unit(h));
        const float amp = 0.05f / float(k + 1) * (1.0f - 0.25f * float(layer));
        y -= amp * std::fabs(std::sin(freq * 3.14159265f * x + 6.2831853f * Unit(h >> 16)));
    }
    return y;
}

} // namespace

Picture LoadingPicture(int index, int width, int height) {
    index = ((index % kLoadingPictureCount) + kLoadingPictureCount) % kLoadingPictureCount;
    const Palette& pal = kPalettes[index];
    const Rgb top = FromArgb(pal.skyTop), horizon = FromArgb(pal.horizon), sun = FromArgb(pal.sun);
    const Rgb far = FromArgb(pal.hillsFar), near = FromArgb(pal.hillsNear);
    const float sunX = 0.2f + 0.6f * Unit(Hash(uint32_t(index), 0x5Au));
    const float sunY = 0.30f + 0.18f * Unit(Hash(uint32_t(index), 0xA5u));
    const float sunR = 0.07f;
    const float aspect = float(width) / float(std::max(1, height));

    Picture p(width, height);
    for (int y = 0; y < height; ++y) {
        const float v = (float(y) + 0.5f) / float(height);
        for (int x = 0; x < width; ++x) {
            const float u = (float(x) + 0.5f) / float(width);
            // Sky, brightest at the horizon.
            Rgb c = Mix(top, horizon, std::pow(std::clamp(v / 0.62f, 0.0f, 1.0f), 1.6f));
            if (pal.stars && v < 0.45f) {
                const uint32_t h = Hash(uint32_t(x), uint32_t(y) * 7919u + uint32_t(index));
                if ((h & 1023u) == 0) c = Add(c, Scale({1, 1, 1}, 0.4f + 0.6f * Unit(h >> 10)));
            }
            // The sun (or moon) with a soft glow round it.
            const float dx = (u - sunX) * aspect, dy = v - sunY;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < sunR) c = sun;
            else c = Add(c, Scale(sun, 0.45f * std::pow(std::max(0.0f, 1.0f - d / (4.0f * sunR)), 2.0f)));
            // Three hill ranges, nearer ones darker and lower.
            for (int layer = 0; layer < 3; ++layer) {
                if (v >= Ridge(index, layer, u)) {
                    const Rgb hill = Mix(far, near, float(layer) / 2.0f);
                    // A little of the sky's light on the far slopes.
                    c = Mix(hill, horizon, 0.15f * float(2 - layer) * (1.0f - (v - 0.5f)));
                }
            }
            // The foot of the picture fades to black under the progress bar.
            if (v > kLoadingPictureFadeFrom) {
                const float t = std::min(1.0f, (v - kLoadingPictureFadeFrom) / 0.06f);
                c = Scale(c, 1.0f - t);
            }
            p.Set(x, y, Pack(c));
        }
    }
    return p;
}

std::string LoadingPicturePath(int index) { return "misc/briefing/" + std::to_string(index) + ".bmp"; }

} // namespace texgen
