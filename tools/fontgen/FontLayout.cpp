// Cell geometry, glyph placement and the two text files of a bitmap font.
#include "tools/fontgen/FontLayout.h"

#include <algorithm>
#include <cmath>

namespace fontgen {

PixelGrid MakePixelGrid(float pixelsWide, float pixelsHigh) {
    PixelGrid g;
    g.texelsPerColumn = float(kSampledSpan) / std::max(pixelsWide, 1.0f);
    g.texelsPerRow = float(kSampledSpan) / std::max(pixelsHigh, 1.0f);
    // A little slack, so that a block ending on the area's edge counts.
    constexpr float kSlack = 1e-3f;
    // A cell drawn from a whole pixel, as a line of text starts, reads its
    // texels at 1 + k * span / size: columns are centred on those samples, so
    // the pen may stray up to half a pixel either way before a sample meets a
    // texel that two columns share. Blocks of a whole number of texels need no sharing at all: they start on
    // a texel edge, and every sample reads a texel of one column only.
    g.columnLeft = std::max(float(kInkLeft), 1.0f + g.texelsPerColumn / 2.0f);
    if (std::fabs(g.texelsPerColumn - std::round(g.texelsPerColumn)) < 0.05f) g.columnLeft = std::round(g.columnLeft);
    g.columns = int((float(kInkRight) - g.columnLeft) / g.texelsPerColumn + kSlack);
    g.rows = 0;
    while (g.RowTop(g.rows + 1) <= float(kInkBottom) + kSlack) ++g.rows;
    return g;
}

float PixelGrid::RowTop(int row) const { return float(kInkTop) + (float(row) - 0.5f) * texelsPerRow; }

namespace {

// The blocks of width `size` starting at `origin` that overlap texel [t, t + 1).
std::pair<int, int> BlocksOverlapping(int t, float origin, float size) {
    // A texel that only touches a block, or holds a sliver of it too thin for a
    // sample to land in more than rarely, does not count as overlapping it.
    constexpr float kEdge = 0.1f;
    return {int(std::floor((float(t) - origin + kEdge) / size)), int(std::floor((float(t + 1) - origin - kEdge) / size))};
}

} // namespace

std::pair<int, int> PixelGrid::ColumnsOf(int texelX) const {
    if (texelX < kInkLeft || texelX >= kInkRight) return {0, -1};
    auto [first, last] = BlocksOverlapping(texelX, columnLeft, texelsPerColumn);
    return {std::max(first, 0), last};
}

std::pair<int, int> PixelGrid::RowsOf(int texelY) const {
    if (texelY < kInkTop || texelY >= kInkBottom) return {0, -1};
    // Lines start on whole pixels, so each sample sits in the middle of its
    // row's block: the row of the texel's centre is the one it is read for.
    const int row = int(std::floor((float(texelY) + 0.5f - RowTop(0)) / texelsPerRow));
    return {row, row};
}

Texel CellOrigin(uint8_t byte) {
    return {(byte % kGridCells) * kCellSize, (byte / kGridCells) * kCellSize};
}

Rect InkArea(uint8_t byte) {
    const Texel c = CellOrigin(byte);
    return {c.x + kInkLeft, c.y + kInkTop, c.x + kInkRight, c.y + kInkBottom};
}

Texel PlaceGlyph(uint8_t byte, const Rect& box, int baselineRow) {
    int pen = kInkLeft;
    if (pen + box.x1 > kInkRight) pen = kInkRight - box.x1;  // overhang on the right
    // Overhang on the left; this also wins for a glyph too wide for the area.
    if (pen + box.x0 < kInkLeft) pen = kInkLeft - box.x0;
    const Texel c = CellOrigin(byte);
    return {c.x + pen + box.x0, c.y + baselineRow + box.y0};
}

float FitSqueeze(float advance, float inkWidth) {
    float squeeze = 1.0f;
    if (inkWidth > float(kInkWidth)) squeeze = std::min(squeeze, float(kInkWidth) / inkWidth);
    if (advance > float(kMaxAdvance)) squeeze = std::min(squeeze, float(kMaxAdvance) / advance);
    return squeeze;
}

int WidthFileValue(float advanceTexels) {
    const int advance = std::clamp(int(std::lround(advanceTexels)), 1, kMaxAdvance);
    return advance >= kMaxAdvance ? kMaxAdvance : advance - 1;
}

std::string GlyphMapText() {
    std::string text;
    for (int row = 0; row < kGridCells; ++row) {
        for (int col = 0; col < kGridCells; ++col) {
            const int byte = row * kGridCells + col;
            if (byte >= kFirstMappedByte) text.push_back(char(uint8_t(byte)));
        }
        text.push_back('\n');
    }
    return text;
}

std::string WidthsText(const std::array<int, 256>& values) {
    std::string text;
    for (int row = 0; row < kGridCells; ++row) {
        bool first = true;
        for (int col = 0; col < kGridCells; ++col) {
            const int byte = row * kGridCells + col;
            if (byte < kFirstMappedByte) continue;
            if (!first) text.push_back(' ');
            text += std::to_string(values[size_t(byte)]);
            first = false;
        }
        text.push_back('\n');
    }
    return text;
}

} // namespace fontgen
