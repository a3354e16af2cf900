// Flat shapes for the pictures drawn in code: rectangles, framed panels,
// discs, rings and arcs, thick lines and triangles, each in one colour and
// clipped to the picture. Texel (x, y) counts as inside a round shape when its
// centre (x + 0.5, y + 0.5) is.
#pragma once
#include "tools/texgen/SampleTextures.h"

#include <cstdint>

namespace texgen {

// A picture of the given size, clear (0x00000000) everywhere.
Picture Blank(int width, int height);
// Texels x0 <= x < x1, y0 <= y < y1.
void FillRect(Picture& p, int x0, int y0, int x1, int y1, uint32_t argb);
// A rim of the given width inside the rectangle around a filled inside; the
// corners are cut off diagonally when bevel > 0.
void Frame(Picture& p, int x0, int y0, int x1, int y1, int rim, int bevel, uint32_t rimArgb, uint32_t insideArgb);
// Distance of a texel's centre from (cx, cy).
float Distance(int x, int y, float cx, float cy);
void Disc(Picture& p, float cx, float cy, float r, uint32_t argb);
void Ring(Picture& p, float cx, float cy, float r0, float r1, uint32_t argb);
// The part of a ring between two angles (radians, from +x towards +y, the
// picture's downward axis; from < to, either may pass 2 pi).
void Arc(Picture& p, float cx, float cy, float r0, float r1, float from, float to, uint32_t argb);
// A line of the given half-width from (ax, ay) to (bx, by), round at its ends.
void Stroke(Picture& p, float ax, float ay, float bx, float by, float half, uint32_t argb);
// A filled triangle, corners in either turning order.
void FillTriangle(Picture& p, float ax, float ay, float bx, float by, float cx, float cy, uint32_t argb);

} // namespace texgen
