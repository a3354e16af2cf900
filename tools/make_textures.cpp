// make_textures OUTDIR: draws the sample data tree's textures (a brick wall in
// two tints with its normal map, the crosshair, the progress bar) into
// OUTDIR/textures and OUTDIR/misc as Targa files. The build runs it into data/.
#include "tools/fontgen/Tga.h"
#include "tools/texgen/SampleTextures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_textures OUTDIR  (writes OUTDIR/textures/... and OUTDIR/misc/...)\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    for (const texgen::SampleTexture& t : texgen::SampleTextures()) {
        const std::filesystem::path file = root / t.path;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        const std::vector<uint8_t> bytes = fontgen::EncodeTgaBgra(t.picture.bgra, t.picture.width, t.picture.height);
        // Written beside and renamed, so a build never sees half a file.
        const std::filesystem::path part = file.string() + ".part";
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (ec || bytes.empty() || !out) {
                std::fprintf(stderr, "make_textures: cannot write %s\n", file.string().c_str());
                return 1;
            }
        }
        std::filesystem::rename(part, file, ec);
        if (ec) {
            std::fprintf(stderr, "make_textures: cannot write %s: %s\n", file.string().c_str(), ec.message().c_str());
            return 1;
        }
        std::printf("make_textures: %s %dx%d\n", t.path.c_str(), t.picture.width, t.picture.height);
    }
    return 0;
}
