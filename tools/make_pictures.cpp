// make_pictures OUTDIR: draws the loading screen's sample pictures into
// OUTDIR/misc/briefing/0.bmp to 9.bmp (24-bit Windows bitmaps). The build runs
// it into data/.
#include "platform/image/BmpWriter.h"
#include "tools/datafile/DataFile.h"
#include "tools/texgen/LoadingPictures.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_pictures OUTDIR  (writes OUTDIR/misc/briefing/N.bmp)\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    for (int i = 0; i < texgen::kLoadingPictureCount; ++i) {
        const texgen::Picture picture =
            texgen::LoadingPicture(i, texgen::kLoadingPictureWidth, texgen::kLoadingPictureHeight);
        std::vector<uint8_t> bytes;
        if (!plat::EncodeBmp(picture.bgra.data(), uint32_t(picture.width), uint32_t(picture.height),
                             uint32_t(picture.width) * 4, 24, bytes)) {
            std::fprintf(stderr, "make_pictures: cannot encode %s\n", texgen::LoadingPicturePath(i).c_str());
            return 1;
        }
        if (!datafile::WriteDataFile(root / texgen::LoadingPicturePath(i), bytes, "make_pictures")) return 1;
        std::printf("make_pictures: %s %dx%d\n", texgen::LoadingPicturePath(i).c_str(), picture.width,
                    picture.height);
    }
    return 0;
}
