// Drawing flat shapes into pictures.
#include "tools/texgen/Shapes.h"

#include "platform/math/Math.h"

#include <algorithm>
#include <cmath>

namespace texgen {

Picture Blank(int width, int height) {
    Picture p(width, height);
    FillRect(p, 0, 0, width, height, 0x00000000u);
    return p;
}

// The bounds are clipped before the loops run, so a rectangle partly or wholly outside the picture
// is fine, and one with x1 <= x0 or y1 <= y0 draws nothing.
void FillRect(Picture& p, int x0, int y0, int x1, int y1, uint32_t argb) {
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) p.Set(x, y, argb);
}

void Frame(Picture& p, int x0, int y0, int x1, int y1, int rim, int bevel, uint32_t rimArgb, uint32_t insideArgb) {
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
            // Steps to the nearest side, 0 on the outermost texels. They count from the unclipped
            // rectangle, so a panel hanging over the picture's edge keeps its rim on its own
            // sides.
            const int dx = std::min(x - x0, x1 - 1 - x), dy = std::min(y - y0, y1 - 1 - y);
            // With bevel 3, texels whose steps sum to 0, 1 or 2 are left as they were: six at each
            // corner.
            if (dx + dy < bevel) continue;   // cut off
            const bool edge = dx < rim || dy < rim || dx + dy < bevel + rim;
            p.Set(x, y, edge ? rimArgb : insideArgb);
        }
    }
}

float Distance(int x, int y, float cx, float cy) { return std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy); }

// A radius of 1 round (4, 4) covers the four texels meeting there, whose centres are each about
// 0.71 away.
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

void Arc(Picture& p, float cx, float cy, float r0, float r1, float from, float to, uint32_t argb) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float d = Distance(x, y, cx, cy);
            if (d < r0 || d > r1) continue;
            // atan2 gives -pi to pi, so whole turns are added until the angle reaches from. With
            // from 4.7 and to 7, a texel straight to the right goes from 0 to 6.28 and is drawn.
            float a = std::atan2(float(y) + 0.5f - cy, float(x) + 0.5f - cx);
            while (a < from) a += kTwoPi;
            if (a <= to) p.Set(x, y, argb);
        }
}

void Stroke(Picture& p, float ax, float ay, float bx, float by, float half, uint32_t argb) {
    const float lx = bx - ax, ly = by - ay, len2 = lx * lx + ly * ly;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float px = float(x) + 0.5f - ax, py = float(y) + 0.5f - ay;
            // The nearest point of the line, as a fraction of its length. Clamping rounds the
            // ends; a line of no length becomes a disc round (ax, ay).
            const float t = len2 > 0.0f ? std::clamp((px * lx + py * ly) / len2, 0.0f, 1.0f) : 0.0f;
            if (std::hypot(px - t * lx, py - t * ly) <= half) p.Set(x, y, argb);
        }
}

void FillTriangle(Picture& p, float ax, float ay, float bx, float by, float cx, float cy, uint32_t argb) {
    // Which side of the edge from (x0, y0) to (x1, y1) the point lies on.
    auto side = [](float x0, float y0, float x1, float y1, float x, float y) {
        return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float s0 = side(ax, ay, bx, by, px, py), s1 = side(bx, by, cx, cy, px, py);
            const float s2 = side(cx, cy, ax, ay, px, py);
            // Zero counts for both turning orders, so triangles sharing an edge leave no gap along
            // it.
            if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) p.Set(x, y, argb);
        }
}

} // namespace texgen
