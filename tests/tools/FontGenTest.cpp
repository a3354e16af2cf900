// The bitmap-font generator: code page table, cell layout, widths, the glyph map
// and widths files as the game reads them, the Targa writer, and the three
// rendered fonts.
#include "platform/Cp1250.h"
#include "tools/fontgen/FontLayout.h"
#include "tools/fontgen/FontRender.h"
#include "tools/fontgen/Tga.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb_image.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace fontgen;
using plat::Cp1250IsPrintable;
using plat::Cp1250ToUnicode;

// ---- code page 1250 ----

TEST(Cp1250, PolishLettersAndOtherSamples) {
    const std::pair<uint8_t, uint32_t> cases[] = {
        {0xA5, 0x0104}, {0xB9, 0x0105}, {0xC6, 0x0106}, {0xE6, 0x0107}, {0xCA, 0x0118}, {0xEA, 0x0119},
        {0xA3, 0x0141}, {0xB3, 0x0142}, {0xD1, 0x0143}, {0xF1, 0x0144}, {0xD3, 0x00D3}, {0xF3, 0x00F3},
        {0x8C, 0x015A}, {0x9C, 0x015B}, {0x8F, 0x0179}, {0x9F, 0x017A}, {0xAF, 0x017B}, {0xBF, 0x017C},
        {0x41, 0x0041}, {0x7E, 0x007E}, {0x80, 0x20AC}, {0x92, 0x2019}, {0x96, 0x2013}, {0xA0, 0x00A0},
        {0xC8, 0x010C}, {0xDF, 0x00DF}, {0xFF, 0x02D9},
    };
    for (auto [byte, codePoint] : cases) {
        EXPECT_EQ(Cp1250ToUnicode(byte), codePoint) << "byte 0x" << std::hex << int(byte);
    }
}

TEST(Cp1250, UnassignedBytesAndControlsAreNotPrintable) {
    for (uint8_t byte : {0x81, 0x83, 0x88, 0x90, 0x98}) {
        EXPECT_EQ(Cp1250ToUnicode(byte), 0u);
        EXPECT_FALSE(Cp1250IsPrintable(byte));
    }
    for (int byte = 0; byte < 0x20; ++byte) EXPECT_FALSE(Cp1250IsPrintable(uint8_t(byte)));
    EXPECT_FALSE(Cp1250IsPrintable(0x7F));
    EXPECT_TRUE(Cp1250IsPrintable(' '));
    EXPECT_TRUE(Cp1250IsPrintable(0xA0));
    EXPECT_TRUE(Cp1250IsPrintable(0xBF));
}

TEST(Cp1250, AssignedBytesMapToDistinctCharacters) {
    std::map<uint32_t, int> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const uint32_t cp = Cp1250ToUnicode(uint8_t(byte));
        if (cp == 0 && byte != 0) continue;
        EXPECT_TRUE(seen.emplace(cp, byte).second)
            << "bytes 0x" << std::hex << seen[cp] << " and 0x" << byte << " share U+" << cp;
    }
    EXPECT_EQ(seen.size(), 251u);
}

// ---- cells, placement, widths ----

TEST(FontLayout, CellsFollowByteOrder) {
    EXPECT_EQ(CellOrigin(0x00), (Texel{0, 0}));
    EXPECT_EQ(CellOrigin('A'), (Texel{32, 128}));   // 0x41: column 1, row 4
    EXPECT_EQ(CellOrigin(0xB9), (Texel{288, 352})); // column 9, row 11
    EXPECT_EQ(CellOrigin(0xFF), (Texel{480, 480}));
    EXPECT_EQ(InkArea('A'), (Rect{34, 129, 64, 160}));
}

TEST(FontLayout, GlyphsArePlacedInsideTheirInkArea) {
    struct Case {
        const char* what;
        Rect box;  // from the pen on the baseline
        Texel expected;
    };
    const int baseline = 24;
    const Texel cell = CellOrigin('g');  // (224, 192)
    const Case cases[] = {
        {"ordinary glyph starts at the pen", {1, -15, 12, 6}, {cell.x + 2 + 1, cell.y + 24 - 15}},
        {"left overhang moves right", {-3, -20, 10, 0}, {cell.x + 2, cell.y + 4}},
        {"right overhang moves left", {4, -10, 33, 0}, {cell.x + 32 - 29, cell.y + 14}},
        {"full ink width fits exactly", {0, -10, 30, 0}, {cell.x + 2, cell.y + 14}},
        {"too wide keeps its left edge", {0, -10, 35, 0}, {cell.x + 2, cell.y + 14}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceGlyph('g', c.box, baseline), c.expected) << c.what;
        const Texel at = PlaceGlyph('g', c.box, baseline);
        const Rect ink = InkArea('g');
        if (c.box.Width() <= kInkWidth) {
            EXPECT_GE(at.x, ink.x0) << c.what;
            EXPECT_LE(at.x + c.box.Width(), ink.x1) << c.what;
        }
    }
}

TEST(FontLayout, SqueezeOnlyWhatDoesNotFit) {
    EXPECT_FLOAT_EQ(FitSqueeze(20.0f, 18.0f), 1.0f);
    EXPECT_FLOAT_EQ(FitSqueeze(32.0f, 30.0f), 1.0f);
    EXPECT_FLOAT_EQ(FitSqueeze(36.0f, 30.0f), 32.0f / 36.0f);  // advance over a cell
    EXPECT_FLOAT_EQ(FitSqueeze(31.0f, 40.0f), 30.0f / 40.0f);  // ink over the ink area
    EXPECT_FLOAT_EQ(FitSqueeze(64.0f, 45.0f), 0.5f);           // the stricter of the two
}

// What a drawn cell reads: the game draws a cell `wide` by `high` pixels from a
// pen at `phase` of a pixel, and pixel k of a row or column samples the texel
// 1 + (k + phase) * span / size (nearest sampling).
std::vector<int> SampledTexels(float size, float phase) {
    std::vector<int> texels;
    for (int k = 0; float(k) + phase < size; ++k)
        texels.push_back(int(std::floor(1.0f + (float(k) + phase) * float(kSampledSpan) / size)));
    return texels;
}

// The crispness the fonts are drawn for: at the size the game draws a cell
// smallest, and larger, a line drawn from a whole pixel reads each pixel row
// once and misses no pixel column. The console's font keeps every column
// whatever the pen's phase; the large fonts' blocks are a sliver over three
// texels wide, so a pen far from a whole pixel may, rarely, skip one.
TEST(PixelGrid, EveryGlyphPixelIsReadAtItsSizeAndAbove) {
    struct Case {
        const char* what;
        float wide, high;   // the cell on the screen, in pixels
        float phases;       // pens from a whole pixel up to this far from it
    } cases[] = {
        {"the console's font at 640 x 480", 12.5f * 0.55f, 12.5f, 1.0f},
        {"the console's font at 1024 x 768", 20.0f * 0.55f, 20.0f, 1.0f},
        {"the large fonts at 640 x 480", 20.625f * 0.5f, 20.625f, 0.3f},
    };
    for (const Case& c : cases) {
        const PixelGrid grid = MakePixelGrid(c.wide, c.high);
        ASSERT_GT(grid.columns, 3) << c.what;
        ASSERT_GT(grid.rows, 8) << c.what;
        for (float larger : {1.0f, 1.3f, 2.0f}) {
            for (float phase = 0.0f; phase < c.phases; phase += 0.05f) {
                std::set<int> columnsRead;
                for (int texel : SampledTexels(c.wide * larger, phase)) {
                    auto [first, last] = grid.ColumnsOf(texel);
                    for (int column = first; column <= last; ++column) columnsRead.insert(column);
                }
                for (int column = 0; column < grid.columns; ++column)
                    EXPECT_TRUE(columnsRead.count(column)) << c.what << " x" << larger << " phase " << phase << " column " << column;
            }
        }
        std::vector<int> rowsRead;
        for (int texel : SampledTexels(c.high, 0.0f)) rowsRead.push_back(grid.RowsOf(texel).first);
        for (int row = 0; row < grid.rows; ++row) EXPECT_EQ(rowsRead.at(size_t(row)), row) << c.what;
    }
}

// The game reads a widths number v as v + 1 when v < 31, else v.
int AdvanceTheGameReads(int value) { return value < 31 ? value + 1 : value; }

TEST(FontLayout, WidthsRoundTripThroughTheGamesRule) {
    for (int advance = 1; advance <= 32; ++advance) {
        EXPECT_EQ(AdvanceTheGameReads(WidthFileValue(float(advance))), advance) << advance;
    }
    EXPECT_EQ(WidthFileValue(30.6f), 30);  // rounds to 31 texels
    EXPECT_EQ(WidthFileValue(31.0f), 30);
    EXPECT_EQ(WidthFileValue(32.0f), 32);
    EXPECT_EQ(WidthFileValue(40.0f), 32);  // never wider than a cell
    EXPECT_EQ(WidthFileValue(0.0f), 0);    // the game still gives it one texel
    EXPECT_EQ(WidthFileValue(-3.0f), 0);
}

// Reads the glyph map and widths files the way the game does: lines of at
// most 17 characters, characters in cell order, numbers in step with them.
struct ReadBack {
    std::map<uint8_t, Texel> cell;  // column, row
    std::map<uint8_t, int> advance;
};

ReadBack ReadLikeTheGame(const std::string& map, const std::string& widths) {
    ReadBack out;
    std::istringstream glyphs(map), numbers(widths);
    for (int row = 0; row < 16; ++row) {
        std::string line, numberLine;
        if (!std::getline(glyphs, line)) break;
        if (line.size() > 17) ADD_FAILURE() << "line " << row << " continues as a row of its own";
        std::getline(numbers, numberLine);
        std::istringstream values(numberLine);
        for (size_t p = 0; p < line.size() && p < 16; ++p) {
            const auto byte = uint8_t(line[p]);
            EXPECT_NE(byte, '\t');
            EXPECT_NE(byte, '\r');
            EXPECT_NE(byte, 0);
            out.cell[byte] = {int(p), row};
            int v = 0;
            if (values >> v) out.advance[byte] = AdvanceTheGameReads(v);
        }
    }
    return out;
}

TEST(FontLayout, GlyphMapAndWidthsPutEveryByteInItsOwnCell) {
    std::array<int, 256> values{};
    for (int b = 0; b < 256; ++b) values[size_t(b)] = b % 33;
    const std::string map = GlyphMapText();
    const std::string widths = WidthsText(values);

    EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 16);
    EXPECT_EQ(map.substr(0, 2), "\n\n");  // rows of control codes are empty
    EXPECT_EQ(std::count(widths.begin(), widths.end(), '\n'), 16);
    EXPECT_EQ(widths.substr(0, 2), "\n\n");

    const ReadBack back = ReadLikeTheGame(map, widths);
    EXPECT_EQ(back.cell.size(), 224u);
    for (int b = 0x20; b < 256; ++b) {
        const auto byte = uint8_t(b);
        ASSERT_TRUE(back.cell.count(byte)) << b;
        EXPECT_EQ(back.cell.at(byte), (Texel{b % 16, b / 16})) << b;
        ASSERT_TRUE(back.advance.count(byte)) << b;
        EXPECT_EQ(back.advance.at(byte), AdvanceTheGameReads(values[size_t(b)])) << b;
    }
}

// ---- Targa writer ----

TEST(Tga, HeaderAndBottomUpRows) {
    const std::vector<uint8_t> coverage = {10, 20, 30,    // top row
                                           40, 50, 60};   // bottom row
    const std::vector<uint8_t> file = EncodeTga32(coverage, 3, 2);
    ASSERT_EQ(file.size(), size_t(kTgaHeaderSize + 3 * 2 * 4));
    const std::vector<uint8_t> header(file.begin(), file.begin() + kTgaHeaderSize);
    EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 8}));
    // First stored pixel: the bottom row's left one, as blue, green, red, alpha.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.begin() + 22), (std::vector<uint8_t>{255, 255, 255, 40}));
    EXPECT_EQ(file.back(), 30);
}

TEST(Tga, ReaderGetsWhiteWithCoverageAsAlphaTopRowFirst) {
    std::vector<uint8_t> coverage(5 * 4);
    for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = uint8_t(i * 12 + 1);
    const std::vector<uint8_t> file = EncodeTga32(coverage, 5, 4);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(channels, 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
        EXPECT_EQ(pixels[i * 4 + 0], 255);
        EXPECT_EQ(pixels[i * 4 + 1], 255);
        EXPECT_EQ(pixels[i * 4 + 2], 255);
        EXPECT_EQ(pixels[i * 4 + 3], coverage[i]) << "pixel " << i;
    }
    stbi_image_free(pixels);
}

TEST(Tga, RefusesSizesThatDoNotMatch) {
    EXPECT_TRUE(EncodeTga32(std::vector<uint8_t>(6), 3, 3).empty());
    EXPECT_TRUE(EncodeTga32({}, 0, 0).empty());
    EXPECT_TRUE(EncodeTga32(std::vector<uint8_t>(70000), 70000, 1).empty());
}

// ---- the rendered fonts ----

uint8_t At(const RenderedFont& f, int x, int y) { return f.coverage[size_t(y) * kAtlasSize + size_t(x)]; }

// The ink rows of a byte's cell, relative to the cell: first and one past last.
std::pair<int, int> InkRows(const RenderedFont& f, uint8_t byte) {
    const Texel c = CellOrigin(byte);
    int first = -1, end = -1;
    for (int y = 0; y < kCellSize; ++y) {
        for (int x = 0; x < kCellSize; ++x) {
            if (At(f, c.x + x, c.y + y) > 127) {
                if (first < 0) first = y;
                end = y + 1;
                break;
            }
        }
    }
    return {first, end};
}

int InkTexels(const RenderedFont& f, uint8_t byte) {
    const Texel c = CellOrigin(byte);
    int n = 0;
    for (int y = 0; y < kCellSize; ++y)
        for (int x = 0; x < kCellSize; ++x) n += At(f, c.x + x, c.y + y) != 0;
    return n;
}

// Each test process renders only the font its test needs, once.
class GameFont : public ::testing::TestWithParam<size_t> {
protected:
    const RenderedFont& Font() {
        static std::map<size_t, RenderedFont> rendered;
        const size_t i = GetParam();
        if (!rendered.count(i)) {
            std::string error;
            EXPECT_TRUE(RenderFont(GameFonts()[i], rendered[i], error)) << error;
        }
        return rendered[i];
    }
};

TEST_P(GameFont, HasEveryPolishLetterAndPrintableAscii) {
    const RenderedFont& f = Font();
    const std::set<uint8_t> missing(f.missing.begin(), f.missing.end());
    const std::string polish = "\xA5\xB9\xC6\xE6\xCA\xEA\xA3\xB3\xD1\xF1\xD3\xF3\x8C\x9C\x8F\x9F\xAF\xBF";
    for (char ch : polish) {
        EXPECT_FALSE(missing.count(uint8_t(ch))) << std::hex << int(uint8_t(ch));
        EXPECT_GT(InkTexels(f, uint8_t(ch)), 20) << std::hex << int(uint8_t(ch));
    }
    for (int b = 0x21; b < 0x7F; ++b) {
        EXPECT_FALSE(missing.count(uint8_t(b))) << char(b);
        EXPECT_GT(InkTexels(f, uint8_t(b)), 0) << char(b);
    }
}

TEST_P(GameFont, InkStaysInsideTheInkAreasOfMappedCells) {
    const RenderedFont& f = Font();
    ASSERT_EQ(f.coverage.size(), size_t(kAtlasSize) * kAtlasSize);
    int outside = 0;
    for (int y = 0; y < kAtlasSize; ++y) {
        for (int x = 0; x < kAtlasSize; ++x) {
            if (!At(f, x, y)) continue;
            const auto byte = uint8_t((y / kCellSize) * kGridCells + x / kCellSize);
            const Rect ink = InkArea(byte);
            if (byte < kFirstMappedByte || x < ink.x0 || x >= ink.x1 || y < ink.y0 || y >= ink.y1) ++outside;
        }
    }
    EXPECT_EQ(outside, 0);
    // Blanks and bytes without a character are empty cells.
    for (uint8_t byte : {0x20, 0x7F, 0x81, 0x83, 0x88, 0x90, 0x98, 0xA0}) {
        EXPECT_EQ(InkTexels(f, byte), 0) << std::hex << int(byte);
    }
}

TEST_P(GameFont, LettersShareOneBaseline) {
    const RenderedFont& f = Font();
    // Flat-bottomed letters end on the baseline row; descenders go below it.
    const int base = InkRows(f, 'x').second;
    for (char ch : {'H', 'E', 'z', 'L', '1'}) EXPECT_NEAR(InkRows(f, uint8_t(ch)).second, base, 1) << ch;
    EXPECT_NEAR(base, f.baselineRow, 1);
    EXPECT_GT(InkRows(f, 'g').second, base + 2);
    EXPECT_GT(InkRows(f, '\xA5').second, base + 1);  // A with ogonek
    EXPECT_LT(InkRows(f, '\xD3').first, InkRows(f, 'O').first);  // O with acute
    EXPECT_LT(InkRows(f, 'H').first, InkRows(f, 'x').first);
}

TEST_P(GameFont, WidthsAreProportionalAndWithinACell) {
    const RenderedFont& f = Font();
    for (int b = kFirstMappedByte; b < 256; ++b) {
        EXPECT_GE(f.widths[size_t(b)], 0) << b;
        EXPECT_LE(f.widths[size_t(b)], kMaxAdvance) << b;
    }
    EXPECT_LT(f.widths['i'], f.widths['o']);
    EXPECT_LT(f.widths['o'], f.widths['W']);
    EXPECT_EQ(f.widths[0x81], f.widths[' ']);  // unassigned bytes advance like a blank
    // Most characters keep their proportions: only a few are narrowed.
    EXPECT_LT(f.squeezed.size(), 30u);
}

// Glyphs are drawn as pixels of the cell's grid: inside a pixel's block every
// texel holds the same value, so sampling anywhere in it reads the same ink.
TEST_P(GameFont, GlyphsAreBlocksOfTheirScreenPixels) {
    const RenderedFont& f = Font();
    const FontRecipe& recipe = GameFonts()[GetParam()];
    const PixelGrid grid = MakePixelGrid(recipe.cellPixels * recipe.widthFactor, recipe.cellPixels);
    int mixed = 0;
    for (const char* text : {"AaBbGgMmWw", "\xA5\xB9\x8C\x9C\xAF\xBF"}) {
        for (const char* p = text; *p; ++p) {
            const Texel cell = CellOrigin(uint8_t(*p));
            std::map<std::pair<int, int>, std::set<uint8_t>> values;   // by pixel: the values of its own texels
            for (int y = kInkTop; y < kInkBottom; ++y) {
                for (int x = kInkLeft; x < kInkRight; ++x) {
                    auto [column, lastColumn] = grid.ColumnsOf(x);
                    if (column != lastColumn) continue;   // a texel two pixels share
                    values[{grid.RowsOf(y).first, column}].insert(At(f, cell.x + x, cell.y + y));
                }
            }
            for (const auto& [pixel, seen] : values) mixed += seen.size() > 1;
        }
    }
    EXPECT_EQ(mixed, 0);
}

INSTANTIATE_TEST_SUITE_P(All, GameFont, ::testing::Range(size_t(0), GameFonts().size()),
                         [](const auto& info) { return GameFonts()[info.param].name; });

TEST(FontFiles, WritesTheThreeFilesOfAFont) {
    test::TempTree tree;
    RenderedFont font;
    font.coverage.assign(size_t(kAtlasSize) * kAtlasSize, 0);
    font.coverage[size_t(CellOrigin('A').y + 5) * kAtlasSize + size_t(CellOrigin('A').x + 5)] = 200;
    font.widths.fill(17);
    std::string error;
    ASSERT_TRUE(WriteFontFiles(tree.Root(), "neat", font, error)) << error;

    const std::string tga = tree.Read("neat.tga");
    ASSERT_EQ(tga.size(), size_t(kTgaHeaderSize) + size_t(kAtlasSize) * kAtlasSize * 4);
    EXPECT_EQ(uint8_t(tga[12]) | (uint8_t(tga[13]) << 8), kAtlasSize);
    EXPECT_EQ(tree.Read("neat.txt"), GlyphMapText());
    EXPECT_EQ(tree.Read("neat_s.txt"), WidthsText(font.widths));
    for (const auto& entry : std::filesystem::directory_iterator(tree.Root())) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }

    EXPECT_FALSE(WriteFontFiles(tree.Root() + "/no/such/folder", "neat", font, error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos) << error;
}

TEST(FontFiles, RefusesAMissingOrUnusableFace) {
    test::TempTree tree;
    tree.Write("bad.ttf", "this is not a font at all");
    RenderedFont font;
    std::string error;
    EXPECT_FALSE(RenderFont({"x", {tree.Root() + "/none.ttf"}, 0.5f, 0.9f}, font, error));
    EXPECT_NE(error.find("none.ttf"), std::string::npos) << error;
    EXPECT_FALSE(RenderFont({"x", {tree.Root() + "/bad.ttf"}, 0.5f, 0.9f}, font, error));
    EXPECT_NE(error.find("bad.ttf"), std::string::npos) << error;
    EXPECT_FALSE(RenderFont({"x", {}, 0.5f, 0.9f}, font, error));
    EXPECT_FALSE(RenderFont({"x", GameFonts()[0].faces, 0.0f, 0.9f}, font, error));
}

} // namespace
