// Bitmap fonts rendered with stb_truetype.
#include "tools/fontgen/FontRender.h"

#include "platform/Cp1250.h"
#include "tools/fontgen/FontLayout.h"
#include "tools/fontgen/Tga.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace fontgen {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kComicNeue = "/usr/share/fonts/opentype/comic-neue/";

struct Face {
    std::vector<unsigned char> data;  // stb_truetype reads from here for the face's life
    stbtt_fontinfo info{};
    float unitsToEm = 0.0f;           // font units -> ems
};

bool LoadFace(const std::string& path, Face& face, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open font " + path;
        return false;
    }
    face.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = face.data.size() >= 12 ? stbtt_GetFontOffsetForIndex(face.data.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&face.info, face.data.data(), offset)) {
        error = "not a usable TrueType/OpenType font: " + path;
        return false;
    }
    face.unitsToEm = stbtt_ScaleForMappingEmToPixels(&face.info, 1.0f);
    return true;
}

// One character of the font, measured in ems at its face's proportions.
struct Glyph {
    const Face* face = nullptr;
    int index = 0;
    float advance = 0.0f;
    bool hasInk = false;
    float inkLeft = 0.0f, inkRight = 0.0f, inkTop = 0.0f, inkBottom = 0.0f;  // y up
};

Glyph Measure(const Face& face, int index) {
    Glyph g;
    g.face = &face;
    g.index = index;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, index, &advance, &bearing);
    g.advance = float(advance) * face.unitsToEm;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (stbtt_GetGlyphBox(&face.info, index, &x0, &y0, &x1, &y1) && x1 > x0 && y1 > y0) {
        g.hasInk = true;
        g.inkLeft = float(x0) * face.unitsToEm;
        g.inkRight = float(x1) * face.unitsToEm;
        g.inkBottom = float(y0) * face.unitsToEm;
        g.inkTop = float(y1) * face.unitsToEm;
    }
    return g;
}

// The scale (pixels per em) up to which a glyph fits a cell unsqueezed: its
// ink within the whole pixel columns, its advance within the cell's width.
float UnsqueezedScaleLimit(const Glyph& g, const PixelGrid& grid, float cellWide) {
    float limit = g.advance > 0.0f ? cellWide / g.advance : 1e9f;
    // The ink box is rounded outwards to whole pixels: keep a little room.
    if (g.hasInk && g.inkRight > g.inkLeft)
        limit = std::min(limit, (float(grid.columns) - 0.25f) / (g.inkRight - g.inkLeft));
    return limit;
}

// A glyph rendered at pixel size: coverage 0..255, row 0 at the top; `box` is
// its pixel box from the pen on the baseline (y grows downwards).
struct PixelGlyph {
    Rect box;
    std::vector<uint8_t> coverage;
};

PixelGlyph RenderPixels(const Glyph& g, float scaleX, float scaleY, float shiftX) {
    PixelGlyph p;
    const stbtt_fontinfo* info = &g.face->info;
    const float sx = scaleX * g.face->unitsToEm, sy = scaleY * g.face->unitsToEm;
    stbtt_GetGlyphBitmapBoxSubpixel(info, g.index, sx, sy, shiftX, 0.0f, &p.box.x0, &p.box.y0, &p.box.x1, &p.box.y1);
    if (p.box.Width() <= 0 || p.box.Height() <= 0) return PixelGlyph{};
    p.coverage.assign(size_t(p.box.Width()) * size_t(p.box.Height()), 0);
    stbtt_MakeGlyphBitmapSubpixel(info, p.coverage.data(), p.box.Width(), p.box.Height(), p.box.Width(), sx, sy,
                                  shiftX, 0.0f, g.index);
    return p;
}

// How far a rendered glyph is from pure ink and pure background: the smaller,
// the fewer half-covered pixels smear its strokes.
long Blur(const PixelGlyph& p) {
    long sum = 0;
    for (uint8_t c : p.coverage) sum += long(c) * long(255 - c);
    return sum;
}

// Half-covered pixels of a stroke's edge go a little towards ink or background,
// so that small text keeps firm strokes without turning jagged.
uint8_t Firm(uint8_t coverage) {
    const float c = float(coverage) / 255.0f;
    const float firm = std::clamp((c - 0.5f) * 1.5f + 0.5f, 0.0f, 1.0f);
    return uint8_t(std::lround(firm * 255.0f));
}

struct Drawn {
    float squeeze = 1.0f;   // the horizontal squeeze the glyph needed
    int inkEnd = 0;         // pixel columns from the pen to the right of its ink
};

// Draws one glyph into its cell as pixels of the grid at `scale` pixels per
// em, on the baseline at the top of pixel row `baselinePixel`.
Drawn DrawGlyph(const Glyph& g, uint8_t byte, float scale, float cellWide, const PixelGrid& grid, int baselinePixel,
                std::vector<uint8_t>& atlas) {
    Drawn drawn;
    float& squeeze = drawn.squeeze;
    if (g.hasInk && (g.inkRight - g.inkLeft) * scale > float(grid.columns))
        squeeze = float(grid.columns) / ((g.inkRight - g.inkLeft) * scale);
    if (g.advance * scale > cellWide) squeeze = std::min(squeeze, cellWide / (g.advance * scale));
    if (!g.hasInk) return drawn;

    // The sharpest of four horizontal placements on the pixel grid that fits.
    // The box is rounded outwards, so it may come out a pixel wider than the
    // ink; narrow a little more until one fits.
    PixelGlyph best;
    for (int attempt = 0; attempt < 8 && best.coverage.empty(); ++attempt) {
        long bestBlur = -1;
        int narrowest = 0;
        for (float shift : {0.0f, 0.25f, 0.5f, 0.75f}) {
            PixelGlyph p = RenderPixels(g, scale * squeeze, scale, shift);
            if (p.coverage.empty()) return drawn;
            narrowest = narrowest ? std::min(narrowest, p.box.Width()) : p.box.Width();
            if (p.box.Width() > grid.columns) continue;
            const long blur = Blur(p);
            if (bestBlur < 0 || blur < bestBlur) {
                bestBlur = blur;
                best = std::move(p);
            }
        }
        if (best.coverage.empty()) squeeze *= (float(grid.columns) - 0.25f) / float(narrowest);
    }
    if (best.coverage.empty()) return drawn;

    // The glyph's pixels in the cell's grid: from the pen at the ink area's
    // left edge, moved sideways where it overhangs.
    int left = best.box.x0;
    if (left + best.box.Width() > grid.columns) left = grid.columns - best.box.Width();
    if (left < 0) left = 0;
    drawn.inkEnd = left + best.box.Width();
    const int top = baselinePixel + best.box.y0;
    std::vector<uint8_t> pixels(size_t(grid.columns) * size_t(grid.rows), 0);
    for (int y = 0; y < best.box.Height(); ++y) {
        const int row = top + y;
        if (row < 0 || row >= grid.rows) continue;
        for (int x = 0; x < best.box.Width(); ++x) {
            const int column = left + x;
            if (column >= grid.columns) continue;
            pixels[size_t(row) * size_t(grid.columns) + size_t(column)] =
                Firm(best.coverage[size_t(y) * size_t(best.box.Width()) + size_t(x)]);
        }
    }

    // Every texel of the ink area takes the strongest pixel whose block it overlaps.
    const Texel cell = CellOrigin(byte);
    for (int ty = kInkTop; ty < kInkBottom; ++ty) {
        const auto [row0, row1] = grid.RowsOf(ty);
        for (int tx = kInkLeft; tx < kInkRight; ++tx) {
            const auto [col0, col1] = grid.ColumnsOf(tx);
            uint8_t value = 0;
            for (int row = row0; row <= std::min(row1, grid.rows - 1); ++row)
                for (int column = col0; column <= std::min(col1, grid.columns - 1); ++column)
                    value = std::max(value, pixels[size_t(row) * size_t(grid.columns) + size_t(column)]);
            atlas[size_t(cell.y + ty) * kAtlasSize + size_t(cell.x + tx)] = value;
        }
    }
    return drawn;
}

bool WriteFileReplacing(const std::filesystem::path& path, const void* data, size_t size,
                        std::string& error) {
    std::filesystem::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), std::streamsize(size));
        out.close();
        if (!out) {
            error = "cannot write " + temp.string();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot replace " + path.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace

const std::vector<FontRecipe>& GameFonts() {
    // Width factors are the ones the game draws each font with.
    // Cells are drawn smallest in the 640 x 480 mode: the fonts' sizes (20 and
    // 33 pixels high at 1024 x 768) scaled by 640 / 1024.
    constexpr float kSmallest = 640.0f / 1024.0f;
    static const std::vector<FontRecipe> fonts = {
        {"system", {std::string(kDejaVu) + "DejaVuSansCondensed-Bold.ttf", std::string(kDejaVu) + "DejaVuSans-Bold.ttf"}, 0.55f, 0.9f, 20.0f * kSmallest},
        {"hand",
         {std::string(kComicNeue) + "ComicNeue-Regular.otf", std::string(kDejaVu) + "DejaVuSans.ttf"},
         0.5f, 0.9f, 33.0f * kSmallest},
        {"neat",
         {std::string(kDejaVu) + "DejaVuSansCondensed.ttf", std::string(kDejaVu) + "DejaVuSans.ttf"},
         0.5f, 0.9f, 33.0f * kSmallest},
    };
    return fonts;
}

bool RenderFont(const FontRecipe& recipe, RenderedFont& out, std::string& error) {
    if (recipe.faces.empty() || !(recipe.widthFactor > 0.0f) || !(recipe.fitShare > 0.0f) ||
        recipe.fitShare > 1.0f) {
        error = "font " + recipe.name + ": needs a face, a width factor above 0 and a share in (0, 1]";
        return false;
    }
    std::vector<std::unique_ptr<Face>> faces;
    for (const std::string& path : recipe.faces) {
        faces.push_back(std::make_unique<Face>());
        if (!LoadFace(path, *faces.back(), error)) return false;
    }

    out = RenderedFont{};
    out.coverage.assign(size_t(kAtlasSize) * kAtlasSize, 0);

    std::array<Glyph, 256> glyphs{};
    std::array<bool, 256> present{};
    for (int byte = kFirstMappedByte; byte < 256; ++byte) {
        if (!plat::Cp1250IsPrintable(uint8_t(byte))) continue;
        const int codePoint = int(plat::Cp1250ToUnicode(uint8_t(byte)));
        for (const auto& face : faces) {
            if (const int index = stbtt_FindGlyphIndex(&face->info, codePoint)) {
                glyphs[size_t(byte)] = Measure(*face, index);
                present[size_t(byte)] = true;
                break;
            }
        }
        if (!present[size_t(byte)]) out.missing.push_back(uint8_t(byte));
    }

    // The scale in pixels per em: the whole font's ink height fits the cell's
    // pixel rows (one spare for rounding), and fitShare of the characters fit
    // its columns and its width unsqueezed.
    const float cellWide = recipe.cellPixels * recipe.widthFactor;
    const PixelGrid grid = MakePixelGrid(cellWide, recipe.cellPixels);
    if (grid.columns < 1 || grid.rows < 2) {
        error = "font " + recipe.name + ": a cell of " + std::to_string(recipe.cellPixels) + " pixels is too small";
        return false;
    }
    float top = 0.0f, bottom = 0.0f;
    std::vector<float> limits;
    for (int byte = 0; byte < 256; ++byte) {
        if (!present[size_t(byte)]) continue;
        const Glyph& g = glyphs[size_t(byte)];
        if (g.hasInk) {
            top = std::max(top, g.inkTop);
            bottom = std::min(bottom, g.inkBottom);
        }
        limits.push_back(UnsqueezedScaleLimit(g, grid, cellWide));
    }
    if (limits.empty() || !(top > bottom)) {
        error = "font " + recipe.name + ": the faces have no characters of code page 1250";
        return false;
    }
    std::sort(limits.begin(), limits.end());
    const size_t keep = std::max<size_t>(1, size_t(std::ceil(recipe.fitShare * float(limits.size()))));
    const float heightEm = top - bottom;
    const float scale = std::min(float(grid.rows - 1) / heightEm, limits[limits.size() - keep]);
    // Centre the font's ink height in the cell's rows.
    const int baselinePixel = int(std::lround((float(grid.rows) - heightEm * scale) / 2.0f + top * scale));
    out.baselineRow = int(std::ceil(grid.RowTop(baselinePixel)));

    // Advances are whole pixels at that size, never short of the glyph's ink;
    // a squeezed glyph, one of the widest, keeps a pixel free after its ink.
    // They are written in the widths file's 32nds of a cell.
    auto widthValue = [&](float advanceEm, float squeeze, int inkEnd) {
        const int inkAndGap = squeeze < 1.0f ? inkEnd + 1 : inkEnd;
        const float pixels = std::max({1.0f, std::round(advanceEm * scale * squeeze), float(inkAndGap)});
        return WidthFileValue(std::min(pixels, cellWide) * float(kMaxAdvance) / cellWide);
    };
    const int blankWidth = present[0x20] ? widthValue(glyphs[0x20].advance, 1.0f, 0) : kMaxAdvance / 2;
    out.widths.fill(blankWidth);
    for (int byte = kFirstMappedByte; byte < 256; ++byte) {
        if (!present[size_t(byte)]) continue;
        const Glyph& g = glyphs[size_t(byte)];
        const Drawn drawn = DrawGlyph(g, uint8_t(byte), scale, cellWide, grid, baselinePixel, out.coverage);
        if (drawn.squeeze < 1.0f) out.squeezed.push_back(uint8_t(byte));
        out.widths[size_t(byte)] = widthValue(g.advance, drawn.squeeze, drawn.inkEnd);
    }
    return true;
}

bool WriteFontFiles(const std::string& folder, std::string_view name, const RenderedFont& font,
                    std::string& error) {
    const std::filesystem::path dir(folder);
    const std::string stem(name);
    const std::vector<uint8_t> tga = EncodeTga32(font.coverage, kAtlasSize, kAtlasSize);
    if (tga.empty()) {
        error = "font " + stem + ": the atlas has the wrong size";
        return false;
    }
    const std::string map = GlyphMapText();
    const std::string widths = WidthsText(font.widths);
    return WriteFileReplacing(dir / (stem + ".tga"), tga.data(), tga.size(), error) &&
           WriteFileReplacing(dir / (stem + ".txt"), map.data(), map.size(), error) &&
           WriteFileReplacing(dir / (stem + "_s.txt"), widths.data(), widths.size(), error);
}

} // namespace fontgen
