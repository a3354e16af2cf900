// Drawing the screens' backgrounds and cursor.
#include "tools/texgen/ScreenPictures.h"

#include "tools/texgen/MenuPictures.h"

#include <algorithm>
#include <cmath>

namespace texgen {

namespace {

// A rectangle on the 1024 x 768 layout grid the screens are drawn on.
struct GridBox {
    float left, top, right, bottom;
};

bool Inside(const GridBox& b, float gx, float gy) { return gx >= b.left && gx < b.right && gy >= b.top && gy < b.bottom; }

// Near the rim of a box, within `width` grid units.
bool OnRim(const GridBox& b, float gx, float gy, float width) {
    if (!Inside(b, gx, gy)) return false;
    return gx < b.left + width || gx >= b.right - width || gy < b.top + width || gy >= b.bottom - width;
}

// The base colour with a gentle vertical gradient and a little grain; boxes
// drawn as slightly lighter panels with a light rim, so the base colour still
// covers most of the picture.
Picture Panelled(int width, int height, uint32_t base, const std::vector<GridBox>& panels) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y) {
        const float gy = (float(y) + 0.5f) * 768.0f / float(height);
        const int gradient = int(std::lround(12.0f * (0.5f - gy / 768.0f)));
        for (int x = 0; x < width; ++x) {
            const float gx = (float(x) + 0.5f) * 1024.0f / float(width);
            uint32_t c = Shade(base, gradient + Grain(x, y, 3));
            for (const GridBox& b : panels) {
                if (OnRim(b, gx, gy, 4.0f)) c = Shade(base, 90);
                else if (Inside(b, gx, gy)) c = Shade(base, 14);
            }
            p.Set(x, y, c);
        }
    }
    return p;
}

// A hero's portrait inside a box of the grid, clear of its rim, laid over
// the panel so the picture stays opaque. Both are shown lit: light enough
// that no pixel of them passes for another screen's colour.
void PortraitIn(Picture& p, const GridBox& b, bool mainHero) {
    constexpr float kInset = 24.0f;
    const float sx = float(p.width) / 1024.0f, sy = float(p.height) / 768.0f;
    const int x0 = int(std::lround((b.left + kInset) * sx)), y0 = int(std::lround((b.top + kInset) * sy));
    const int x1 = int(std::lround((b.right - kInset) * sx)), y1 = int(std::lround((b.bottom - kInset) * sy));
    Picture portrait(p.width, p.height);
    DrawHeroPortrait(portrait, x0, y0, x1, y1, mainHero, true);
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
            const uint32_t top = portrait.At(x, y), under = p.At(x, y);
            const uint32_t alpha = top >> 24;
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t a = (top >> shift) & 255, u = (under >> shift) & 255;
                out |= ((a * alpha + u * (255 - alpha) + 127) / 255) << shift;
            }
            p.Set(x, y, out);
        }
}

// The chapter choice: the second hero in the left half, the main hero in
// the right one, as the click on each half chooses them.
Picture ChapterChoice(int width, int height, const GridBox& left, const GridBox& right) {
    Picture p = Panelled(width, height, kChapterColour, {left, right});
    PortraitIn(p, left, false);
    PortraitIn(p, right, true);
    return p;
}

} // namespace

std::vector<SampleTexture> ScreenPictures(int width, int height) {
    // The statistics table, and the OK button under it.
    const GridBox table{150, 100, 880, 570};
    const GridBox ok{420, 700, 580, 746};
    // The chapter choice: the two halves of the band that takes a click.
    const GridBox left{64, 168, 500, 532};
    const GridBox right{524, 168, 960, 532};
    return {
        {"misc/bmp/stats.bmp", Panelled(width, height, kStatsColour, {table, ok})},
        {"misc/bmp/stats1.bmp", Panelled(width, height, kMultiStatsColour, {table})},
        {"misc/bmp/new_chapter.bmp", ChapterChoice(width, height, left, right)},
        {"misc/bmp/end_game.bmp", Panelled(width, height, kEndGameColour, {GridBox{640, 0, 840, 768}})},
    };
}

Picture ScreenCursor(int size) {
    Picture p(size, size);
    const float s = float(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // An arrow: between the left edge and the diagonal, down to 3/4.
            const bool arrow = fx <= fy && fy <= 0.75f * s && fx <= 0.75f * s - 0.5f * fy + 0.25f * s;
            const bool tail = fx >= 0.3f * s && fx <= 0.45f * s && fy >= 0.5f * s && fy <= s - 1.0f && fx <= fy;
            if (!arrow && !tail) {
                p.Set(x, y, 0x00000000u);
                continue;
            }
            const bool rim = fx < 1.5f || fy - fx < 1.5f || fy > 0.75f * s - 1.5f;
            p.Set(x, y, rim ? 0xFF202020u : 0xFFFFFFFFu);
        }
    }
    return p;
}

} // namespace texgen
