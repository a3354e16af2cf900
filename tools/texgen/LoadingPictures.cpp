// Drawing the loading pictures (a sky gradient, a sun or moon with its glow,
// stars on the night skies, three ranges of hills and a dark foot) and the
// start-up dialog's night scene.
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

namespace {

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A rocky ridge line: broken, sharp-topped peaks, as a share of the height
// from the top; nearer layers stand lower and rise higher.
float Crag(int layer, float x) {
    const float base = 0.66f + 0.1f * float(layer);
    float y = base;
    for (int k = 0; k < 5; ++k) {
        const uint32_t h = Hash(uint32_t(100 + layer * 8 + k), 0xC4u);
        const float freq = (1.5f + 2.5f * float(k)) * (1.0f + 0.6f * Unit(h));
        const float phase = Unit(h >> 16);
        const float saw = std::fabs(2.0f * (freq * x + phase - std::floor(freq * x + phase)) - 1.0f);
        y -= (0.11f / float(k + 1)) * (1.0f + 0.3f * float(layer)) * (1.0f - saw) * (1.0f - saw * 0.5f);
    }
    return y;
}

// The start-up scene at (u, v), both 0..1 with v down; `aspect` is width over height.
Rgb StartUpScene(float u, float v, float aspect) {
    const Rgb zenith{0.02f, 0.025f, 0.075f}, dusk{0.23f, 0.11f, 0.30f}, glow{0.78f, 0.38f, 0.22f};
    Rgb c = Mix(zenith, dusk, Smooth(0.0f, 0.62f, v));
    c = Mix(c, glow, 0.8f * Smooth(0.45f, 0.78f, v));

    // Stars, fewer and fainter towards the glow of the horizon.
    const uint32_t star = Hash(uint32_t(u * 4096.0f), uint32_t(v * 4096.0f) * 7919u + 3u);
    if ((star & 2047u) < 5u) c = Add(c, Scale({0.9f, 0.92f, 1.0f}, (0.5f + 0.5f * Unit(star >> 11)) * (1.0f - Smooth(0.2f, 0.6f, v))));

    // The planet, lit from the upper left, with its thin atmosphere glowing
    // round the rim and its ring tilted across it.
    const float cx = 0.63f, cy = 0.47f, radius = 0.27f;
    const float px = (u - cx) * aspect / radius, py = (v - cy) / radius;
    const float r2 = px * px + py * py;
    const float tilt = -0.32f, ringFlat = 0.2f;
    const float rx = px * std::cos(tilt) - py * std::sin(tilt);
    const float ry = (px * std::sin(tilt) + py * std::cos(tilt)) / ringFlat;
    const float ringR = std::sqrt(rx * rx + ry * ry);
    const bool ringInFront = ry > 0.0f;
    auto ring = [&](Rgb under) {
        if (ringR < 1.3f || ringR > 2.15f) return under;
        // Bands of different density with a dark gap between the two main ones.
        float density = 0.55f + 0.35f * std::sin(ringR * 38.0f) * std::sin(ringR * 11.0f);
        if (ringR > 1.68f && ringR < 1.76f) density *= 0.1f;
        density *= Smooth(1.3f, 1.38f, ringR) * (1.0f - Smooth(2.05f, 2.15f, ringR));
        const Rgb dust{0.86f, 0.74f, 0.58f};
        return Mix(under, dust, std::clamp(density, 0.0f, 1.0f) * 0.85f);
    };
    if (r2 < 1.0f) {
        const float pz = std::sqrt(1.0f - r2);
        const float lx = -0.62f, ly = -0.45f, lz = 0.64f;
        const float light = std::max(0.0f, px * lx + py * ly + pz * lz);
        // Cloud bands along the latitude, bent a little by a slow swirl.
        const float lat = py + 0.08f * std::sin(px * 5.0f + py * 3.0f);
        const float band = 0.5f + 0.5f * std::sin(lat * 17.0f) * std::cos(lat * 5.0f);
        Rgb body = Mix(Rgb{0.55f, 0.33f, 0.22f}, Rgb{0.93f, 0.76f, 0.55f}, band);
        // The ring's shadow falls across the lit face as a thin dark stripe.
        const float shadowRy = (px * std::sin(tilt) + (py + 0.1f) * std::cos(tilt)) / ringFlat;
        const float shadowR = std::sqrt(rx * rx + shadowRy * shadowRy);
        if (shadowR > 1.35f && shadowR < 2.05f && shadowRy < 0.0f) body = Scale(body, 0.55f);
        c = Add(Scale(body, 0.06f + 1.05f * std::pow(light, 0.8f)), Scale(dusk, 0.15f));
        // The edge melts a little into the sky.
        c = Mix(c, Scale(c, 0.7f), Smooth(0.9f, 1.0f, r2));
    } else {
        const float rim = std::sqrt(r2) - 1.0f;
        c = Add(c, Scale(Rgb{0.95f, 0.55f, 0.4f}, 0.35f * std::exp(-rim * 18.0f) * std::max(0.2f, -px * 0.6f - py * 0.4f + 0.5f)));
    }
    if (ringInFront || r2 >= 1.0f) c = ring(c);

    // Three ranges of crags, the nearest darkest, the farthest hazed by the glow.
    const Rgb ranges[3] = {{0.20f, 0.10f, 0.20f}, {0.08f, 0.05f, 0.10f}, {0.015f, 0.012f, 0.02f}};
    for (int layer = 0; layer < 3; ++layer) {
        if (v >= Crag(layer, u)) c = Mix(ranges[layer], glow, 0.18f * float(2 - layer) * (1.0f - v));
    }

    // The beacon: a mast on the nearest range with a red lamp and its halo.
    const float mastX = 0.22f, mastFoot = Crag(2, mastX), mastTop = mastFoot - 0.13f;
    if (std::fabs(u - mastX) * aspect < 0.0045f && v > mastTop && v < mastFoot) c = ranges[2];
    const float lampDx = (u - mastX) * aspect, lampDy = v - mastTop;
    const float lamp = std::sqrt(lampDx * lampDx + lampDy * lampDy);
    c = Add(c, Scale(Rgb{1.0f, 0.18f, 0.1f}, std::exp(-lamp * 55.0f) * 1.4f + 0.25f * std::exp(-lamp * 12.0f)));

    // A soft vignette keeps the eye in the middle.
    const float du = u - 0.5f, dv = v - 0.5f;
    return Scale(c, 1.0f - 0.55f * Smooth(0.25f, 0.75f, du * du + dv * dv));
}

} // namespace

Picture StartUpPicture(int width, int height) {
    const float aspect = float(width) / float(std::max(1, height));
    Picture p(width, height);
    // Four samples a pixel smooth the planet's rim and the crags' edges.
    constexpr float kOffsets[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb sum{0, 0, 0};
            for (const auto& o : kOffsets)
                sum = Add(sum, StartUpScene((float(x) + o[0]) / float(width), (float(y) + o[1]) / float(height), aspect));
            p.Set(x, y, Pack(Scale(sum, 0.25f)));
        }
    }
    return p;
}

std::string LoadingPicturePath(int index) { return "misc/briefing/" + std::to_string(index) + ".bmp"; }

} // namespace texgen
