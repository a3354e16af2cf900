// Cell geometry, glyph placement and the two text files of a bitmap font.
#include "tools/fontgen/FontLayout.h"

#include <algorithm>
#include <cmath>

namespace fontgen {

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
