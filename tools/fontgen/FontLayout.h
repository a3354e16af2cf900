// How a bitmap font lies in its atlas: a 16 x 16 grid of cells, one per byte of
// code page 1250 in byte order, and the glyph map and widths files that tell the
// game's font reader where each character is and how far it advances.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace fontgen {

inline constexpr int kGridCells = 16;                      // cells a row and rows
inline constexpr int kCellSize = 32;                       // texels; widths are 32nds of a cell
inline constexpr int kAtlasSize = kGridCells * kCellSize;  // 512: one texel is 1/512
inline constexpr int kFirstMappedByte = 0x20;              // rows 0 and 1 (controls) stay empty

// The part of a cell that may hold ink. The game samples a cell from one texel
// (immediate text) or two texels (prebuilt text) in from its left edge to one
// texel past its right edge, and from one texel below its top edge; with the
// first two columns and the first row kept blank every glyph shows whole and
// no neighbour's ink bleeds in, under nearest and linear filtering alike.
inline constexpr int kInkLeft = 2;
inline constexpr int kInkRight = kCellSize;   // exclusive
inline constexpr int kInkTop = 1;
inline constexpr int kInkBottom = kCellSize;  // exclusive
inline constexpr int kInkWidth = kInkRight - kInkLeft;
inline constexpr int kInkHeight = kInkBottom - kInkTop;
inline constexpr int kMaxAdvance = kCellSize;  // the widths file's "full cell"

// The game draws a cell as a quad whose texture range spans this many texels
// of the cell across and down (one or two texels in from its left edge, one in
// from its top: see above).
inline constexpr int kSampledSpan = kCellSize - 1;

// A cell cut into the pixels the game makes of it on the screen. Drawn
// `pixelsWide` by `pixelsHigh` with nearest sampling, the screen pixels of a
// cell read texels 1 + (k + phase) * span / size, k = 0, 1, ... along each
// axis: one sample per block of span / size texels, whatever the phase. A
// glyph drawn in such blocks, one block per pixel of its bitmap, shows each
// pixel once at that size and at least once at any larger one, so no stroke
// falls between two samples and none is smeared. Lines of text start on whole
// pixel rows, so rows are centred on their samples and each texel row belongs
// to the row of its centre. A line's pen moves by fractions of a pixel, so a
// texel column that two columns share holds the stronger of the two pixels:
// at worst a pixel is read beside its neighbour, never lost.
struct PixelGrid {
    float texelsPerColumn = 1.0f;
    float texelsPerRow = 1.0f;
    float columnLeft = float(kInkLeft);   // where pixel column 0 begins, in texels
    int columns = 0;   // whole pixel columns inside the ink area
    int rows = 0;      // whole pixel rows inside the ink area

    // The first and last pixel column whose block overlaps a texel column of
    // the cell, and the pixel row a texel row is read for (first and last the
    // same); first > last outside the ink area.
    std::pair<int, int> ColumnsOf(int texelX) const;
    std::pair<int, int> RowsOf(int texelY) const;
    // Where pixel row `row` begins, in texel rows from the cell's top.
    float RowTop(int row) const;
};

PixelGrid MakePixelGrid(float pixelsWide, float pixelsHigh);

struct Texel {
    int x = 0;
    int y = 0;
    bool operator==(const Texel&) const = default;
};

struct Rect {  // half-open: [x0, x1) x [y0, y1)
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
    bool operator==(const Rect&) const = default;
};

// Top-left texel of the byte's cell: column byte % 16, row byte / 16.
Texel CellOrigin(uint8_t byte);
// The byte's ink area in atlas texels.
Rect InkArea(uint8_t byte);

// Where a glyph bitmap goes. `box` is its ink box in texels relative to the pen
// on the baseline (y grows downwards), `baselineRow` the baseline's row inside
// every cell. The pen sits at the ink area's left edge; a glyph that reaches
// left of its pen or beyond the ink area's right edge is moved sideways to fit.
// Returns the atlas texel of the bitmap's top-left corner (callers clip what
// still falls outside the ink area).
Texel PlaceGlyph(uint8_t byte, const Rect& box, int baselineRow);

// The horizontal factor (at most 1) that makes a glyph of this advance and ink
// width, in texels, fit its cell: ink within the ink area, advance within a cell.
float FitSqueeze(float advance, float inkWidth);

// The number the widths file holds for an advance in texels (32nds of the
// cell). The game adds one to every number below 31, so a glyph keeps its own
// advance: 1..31 texels are written one less, a full cell (32, or more, which is
// cut) as 32.
int WidthFileValue(float advanceTexels);

// The glyph map: 16 lines; line r holds the bytes r * 16 .. r * 16 + 15 in
// order, so each byte lies in its own cell; lines 0 and 1 (control codes) are
// empty. Lines end with a line feed alone.
std::string GlyphMapText();

// The widths file for the same grid: line r holds the numbers of line r's bytes
// separated by blanks.
std::string WidthsText(const std::array<int, 256>& values);

} // namespace fontgen
