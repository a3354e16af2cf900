// make_fonts OUTDIR: renders the game's three bitmap fonts ("system", "hand",
// "neat") into OUTDIR/misc/fonts: for each an atlas NAME.tga, a glyph map
// NAME.txt and a widths file NAME_s.txt. The build runs it into data/.
#include "tools/fontgen/FontRender.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_fonts OUTDIR  (writes OUTDIR/misc/fonts/...)\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "misc" / "fonts";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "make_fonts: cannot make %s: %s\n", folder.string().c_str(), ec.message().c_str());
        return 1;
    }

    for (const fontgen::FontRecipe& recipe : fontgen::GameFonts()) {
        fontgen::RenderedFont font;
        std::string error;
        if (!fontgen::RenderFont(recipe, font, error) ||
            !fontgen::WriteFontFiles(folder.string(), recipe.name, font, error)) {
            std::fprintf(stderr, "make_fonts: %s\n", error.c_str());
            return 1;
        }
        std::printf("make_fonts: %s: baseline %d, %zu characters narrowed, %zu missing\n", recipe.name.c_str(),
                    font.baselineRow, font.squeezed.size(), font.missing.size());
        for (uint8_t byte : font.missing) {
            std::printf("make_fonts: %s: no face has byte 0x%02X; its cell stays blank\n", recipe.name.c_str(),
                        unsigned(byte));
        }
    }
    return 0;
}
