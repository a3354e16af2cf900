// Drawing the sample textures.
#include "tools/texgen/SampleTextures.h"

#include "platform/Bytes.h"
#include "tools/texgen/ScreenPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace texgen {

void Picture::Set(int x, int y, uint32_t argb) {
    plat::StoreU32(bgra.data() + (size_t(y) * size_t(width) + size_t(x)) * 4, argb);
}

uint32_t Picture::At(int x, int y) const {
    return plat::LoadU32(bgra.data() + (size_t(y) * size_t(width) + size_t(x)) * 4);
}

uint32_t Shade(uint32_t argb, int delta) {
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        int c = std::clamp(int((argb >> shift) & 255) + delta, 0, 255);
        out |= uint32_t(c) << shift;
    }
    return out;
}

int Grain(int x, int y, int amplitude) {
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return int(h % uint32_t(2 * amplitude + 1)) - amplitude;
}

Picture Paint(int size, const std::function<uint32_t(int, int)>& colour) {
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) p.Set(x, y, colour(x, y));
    return p;
}

namespace {

// A small fixed grain so the bricks do not look flat (same on every run).
int Grain(int x, int y) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return int((h >> 24) % 17) - 8;
}

// Distance in texels from (x, y) to the nearest mortar texel, capped at 3.
int DistanceToMortar(int x, int y) {
    for (int d = 0; d < 3; ++d)
        for (int dy = -d; dy <= d; ++dy)
            for (int dx = -d; dx <= d; ++dx)
                if (IsMortar(x + dx, y + dy)) return d;
    return 3;
}

} // namespace

bool IsMortar(int x, int y) {
    const int row = (y >= 0 ? y : y - kBrickHeight + 1) / kBrickHeight;
    const int offset = (row & 1) ? kBrickWidth / 2 : 0;
    const int yIn = ((y % kBrickHeight) + kBrickHeight) % kBrickHeight;
    const int xIn = (((x + offset) % kBrickWidth) + kBrickWidth) % kBrickWidth;
    return yIn < kMortar || xIn < kMortar;
}

Picture BrickWall(int size, uint32_t brickArgb, uint32_t mortarArgb) {
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            p.Set(x, y, Shade(IsMortar(x, y) ? mortarArgb : brickArgb, Grain(x, y)));
    return p;
}

Picture BrickNormals(int size) {
    Picture p(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The slope points away from the nearest groove: compare the
            // distance to the mortar on either side.
            float gx = float(DistanceToMortar(x - 1, y) - DistanceToMortar(x + 1, y));
            float gy = float(DistanceToMortar(x, y - 1) - DistanceToMortar(x, y + 1));
            float nx = gx * 0.35f, ny = gy * 0.35f, nz = 1.0f;
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            auto pack = [](float v) { return uint32_t(std::lround((v * 0.5f + 0.5f) * 255.0f)); };
            p.Set(x, y, 0xFF000000u | pack(nx / len) << 16 | pack(ny / len) << 8 | pack(nz / len));
        }
    }
    return p;
}

Picture Crosshair(int size) {
    Picture p(size, size);
    const float c = (size - 1) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = std::fabs(x - c), dy = std::fabs(y - c);
            // Four arms with a gap in the middle, soft at their sides.
            float arm = std::min(dx, dy);
            float along = std::max(dx, dy);
            float a = std::clamp(1.5f - arm, 0.0f, 1.0f) * (along >= 3.0f ? 1.0f : 0.0f);
            p.Set(x, y, uint32_t(a * 255.0f + 0.5f) << 24 | 0x00FFFFFFu);
        }
    }
    return p;
}

Picture ProgressBar(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y) {
        // Light at the top, a little darker below.
        int level = 255 - (y * 64) / std::max(1, height - 1);
        uint32_t c = uint32_t(level);
        for (int x = 0; x < width; ++x) p.Set(x, y, 0xFF000000u | c << 16 | c << 8 | c);
    }
    return p;
}

Picture WindowCross(int size) {
    Picture p(size, size);
    const int frame = kWindowFrame * size / 64, half = kWindowCrossHalf * size / 64;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance from the middle lines in texels, the same on either side.
            const int dx = std::abs(2 * x + 1 - size) / 2;
            const int dy = std::abs(2 * y + 1 - size) / 2;
            const bool edge = std::min(std::min(x, size - 1 - x), std::min(y, size - 1 - y)) < frame;
            const bool bar = dx < half || dy < half;
            p.Set(x, y, edge || bar ? 0xFF141210u : 0xFFF4F0E6u);
        }
    }
    return p;
}

std::vector<SampleTexture> SampleTextures() {
    return {
        {"textures/sciana.tga", BrickWall(64, 0xFF8A3B26, 0xFFA8A29A)},
        {"textures/sciana_b.tga", BrickWall(64, 0xFF5E5048, 0xFF9A968E)},
        {"textures/sciana_normal.tga", BrickNormals(64)},
        {"misc/celownik.tga", Crosshair(32)},
        {"misc/hud_progress_bar.tga", ProgressBar(16, 8)},
        {"textures/okno.tga", WindowCross(64)},
        // The cutscenes' fades and flashes: plain opaque black and white, the
        // overlay's level given by the colour it is drawn with.
        {"misc/menu_black.tga", Paint(8, [](int, int) { return 0xFF000000u; })},
        {"misc/siberia_bialy.tga", Paint(8, [](int, int) { return 0xFFFFFFFFu; })},
        {"misc/hud_kursor.tga", ScreenCursor(32)},
    };
}

} // namespace texgen
