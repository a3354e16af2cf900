// Rendering the game's bitmap fonts from TrueType/OpenType faces (stb_truetype)
// into a coverage atlas plus its widths, and writing the three files the game
// reads for each font.
#pragma once
#include "tools/fontgen/FontLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fontgen {

struct FontRecipe {
    std::string name;                // file stem under misc/fonts: "system", "hand", "neat"
    std::vector<std::string> faces;  // font files; a later face supplies what the earlier lack
    float widthFactor = 0.5f;        // the game draws a cell this wide for a height of 1
    float fitShare = 0.9f;           // share of the characters that keep their own proportions
    // The height in screen pixels of a cell where the game draws the font
    // smallest (size 1 in its smallest screen mode). The glyphs are drawn as
    // pixels of that size, so text is crisp there and at every larger size.
    float cellPixels = float(kSampledSpan);
};

// The three fonts of the game, from faces of Debian's font packages
// (fonts-dejavu-core, fonts-dejavu-extra, fonts-comic-neue).
const std::vector<FontRecipe>& GameFonts();

struct RenderedFont {
    std::vector<uint8_t> coverage;     // kAtlasSize x kAtlasSize, row 0 at the top
    std::array<int, 256> widths{};     // widths file numbers, by byte
    std::vector<uint8_t> missing;      // characters no face has: blank cells
    std::vector<uint8_t> squeezed;     // characters drawn narrower to fit their cells
    int baselineRow = 0;               // baseline inside every cell
};

// Renders every character of code page 1250 into its cell, as a bitmap of the
// screen pixels the cell becomes at `cellPixels` (PixelGrid). The scale is the
// largest at which the tallest and deepest ink of the font fits the cell's
// pixel rows (one spare for rounding) and `fitShare` of the characters fit its
// pixel columns and advance within a cell, the cell being drawn `widthFactor`
// times as wide as high; wider characters are squeezed horizontally. Each
// glyph sits on the pixel grid where its edges come out sharpest, and advances
// by whole pixels at that size. Bytes without a character (controls,
// unassigned bytes, and characters no face has) get blank cells that advance
// like a space.
bool RenderFont(const FontRecipe& recipe, RenderedFont& out, std::string& error);

// Writes NAME.tga, NAME.txt (glyph map) and NAME_s.txt (widths) into `folder`,
// which must exist. Each file is written beside its place and then renamed over
// it, so an interrupted run never leaves a cut file behind.
bool WriteFontFiles(const std::string& folder, std::string_view name, const RenderedFont& font,
                    std::string& error);

} // namespace fontgen
