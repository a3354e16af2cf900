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

float FootprintEm(const Glyph& g) {
    return std::max(g.advance, g.hasInk ? g.inkRight - g.inkLeft : 0.0f);
}

// Draws one glyph into its cell at texels-per-em (sx, sy), keeping inside the
// cell's ink area. Returns the horizontal squeeze it needed.
float DrawGlyph(const Glyph& g, uint8_t byte, float sx, float sy, int baselineRow,
                std::vector<uint8_t>& atlas) {
    float squeeze = FitSqueeze(g.advance * sx, g.hasInk ? (g.inkRight - g.inkLeft) * sx : 0.0f);
    if (!g.hasInk) return squeeze;
    const stbtt_fontinfo* info = &g.face->info;
    const float scaleY = sy * g.face->unitsToEm;
    Rect box;
    // The bitmap box is rounded outwards, so it may come out a texel wider than
    // the ink; narrow a little more until it fits.
    for (int attempt = 0; attempt < 8; ++attempt) {
        stbtt_GetGlyphBitmapBox(info, g.index, sx * squeeze * g.face->unitsToEm, scaleY, &box.x0, &box.y0,
                                &box.x1, &box.y1);
        if (box.Width() <= kInkWidth) break;
        squeeze *= float(kInkWidth) / float(box.Width() + 1);
    }
    if (box.Width() <= 0 || box.Height() <= 0) return squeeze;

    std::vector<uint8_t> bitmap(size_t(box.Width()) * size_t(box.Height()));
    stbtt_MakeGlyphBitmap(info, bitmap.data(), box.Width(), box.Height(), box.Width(),
                          sx * squeeze * g.face->unitsToEm, scaleY, g.index);

    const Texel at = PlaceGlyph(byte, box, baselineRow);
    const Rect ink = InkArea(byte);
    for (int y = 0; y < box.Height(); ++y) {
        const int ay = at.y + y;
        if (ay < ink.y0 || ay >= ink.y1) continue;
        for (int x = 0; x < box.Width(); ++x) {
            const int ax = at.x + x;
            if (ax < ink.x0 || ax >= ink.x1) continue;
            uint8_t& dst = atlas[size_t(ay) * kAtlasSize + size_t(ax)];
            dst = std::max(dst, bitmap[size_t(y) * size_t(box.Width()) + size_t(x)]);
        }
    }
    return squeeze;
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
    static const std::vector<FontRecipe> fonts = {
        {"system", {std::string(kDejaVu) + "DejaVuSans.ttf"}, 0.55f, 0.9f},
        {"hand",
         {std::string(kComicNeue) + "ComicNeue-Regular.otf", std::string(kDejaVu) + "DejaVuSans.ttf"},
         0.5f, 0.9f},
        {"neat",
         {std::string(kDejaVu) + "DejaVuSansCondensed.ttf", std::string(kDejaVu) + "DejaVuSans.ttf"},
         0.5f, 0.9f},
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

    // The scale: the whole font's ink height fits a cell (one texel spare for
    // rounding), and fitShare of the characters fit its width.
    float top = 0.0f, bottom = 0.0f;
    std::vector<float> footprints;
    for (int byte = 0; byte < 256; ++byte) {
        if (!present[size_t(byte)]) continue;
        const Glyph& g = glyphs[size_t(byte)];
        if (g.hasInk) {
            top = std::max(top, g.inkTop);
            bottom = std::min(bottom, g.inkBottom);
        }
        footprints.push_back(FootprintEm(g));
    }
    if (footprints.empty() || !(top > bottom)) {
        error = "font " + recipe.name + ": the faces have no characters of code page 1250";
        return false;
    }
    std::sort(footprints.begin(), footprints.end());
    const size_t fitIndex = std::min(footprints.size() - 1,
                                     size_t(std::ceil(recipe.fitShare * float(footprints.size()))) - 1);
    const float heightEm = top - bottom;
    float sy = float(kInkHeight - 1) / heightEm;
    if (footprints[fitIndex] > 0.0f) {
        sy = std::min(sy, float(kInkWidth) / footprints[fitIndex] * recipe.widthFactor);
    }
    const float sx = sy / recipe.widthFactor;
    // Centre the font's ink height in the cell.
    out.baselineRow = kInkTop + int(std::lround((float(kInkHeight) - heightEm * sy) / 2.0f + top * sy));

    const int blankWidth = present[0x20] ? WidthFileValue(glyphs[0x20].advance * sx) : kMaxAdvance / 2;
    out.widths.fill(blankWidth);
    for (int byte = kFirstMappedByte; byte < 256; ++byte) {
        if (!present[size_t(byte)]) continue;
        const Glyph& g = glyphs[size_t(byte)];
        const float squeeze = DrawGlyph(g, uint8_t(byte), sx, sy, out.baselineRow, out.coverage);
        if (squeeze < 1.0f) out.squeezed.push_back(uint8_t(byte));
        out.widths[size_t(byte)] = WidthFileValue(g.advance * sx * squeeze);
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
