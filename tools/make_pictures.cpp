// make_pictures OUTDIR: draws the loading screen's sample pictures into
// OUTDIR/misc/briefing/0.bmp to 9.bmp, the end-of-demo screen into
// OUTDIR/misc/bmp/end_screen.bmp and the start-up dialog's picture into
// OUTDIR/misc/bmp/startup.bmp, and the backgrounds of the level-end, chapter
// and end-game screens and the menu's credits page into OUTDIR/misc/bmp
// (24-bit Windows bitmaps). The build runs it into data/.
#include "platform/image/BmpWriter.h"
#include "tools/datafile/DataFile.h"
#include "tools/texgen/LoadingPictures.h"
#include "tools/texgen/MenuPictures.h"
#include "tools/texgen/ScreenPictures.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_pictures OUTDIR  (writes OUTDIR/misc/briefing/N.bmp and OUTDIR/misc/bmp/*.bmp)\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    auto save = [&](const texgen::Picture& picture, const std::string& path) {
        std::vector<uint8_t> bytes;
        if (!plat::EncodeBmp(picture.bgra.data(), uint32_t(picture.width), uint32_t(picture.height),
                             uint32_t(picture.width) * 4, 24, bytes)) {
            std::fprintf(stderr, "make_pictures: cannot encode %s\n", path.c_str());
            return false;
        }
        if (!datafile::WriteDataFile(root / path, bytes, "make_pictures")) return false;
        std::printf("make_pictures: %s %dx%d\n", path.c_str(), picture.width, picture.height);
        return true;
    };
    for (int i = 0; i < texgen::kLoadingPictureCount; ++i) {
        if (!save(texgen::LoadingPicture(i, texgen::kLoadingPictureWidth, texgen::kLoadingPictureHeight),
                  texgen::LoadingPicturePath(i)))
            return 1;
    }
    // The end of the demo: the last landscape at the sample settings' screen size,
    // its dark foot under the end text.
    if (!save(texgen::LoadingPicture(texgen::kLoadingPictureCount - 1, 640, 480), "misc/bmp/end_screen.bmp"))
        return 1;
    if (!save(texgen::StartUpPicture(texgen::kStartUpPictureWidth, texgen::kStartUpPictureHeight),
              texgen::kStartUpPicturePath))
        return 1;
    for (const texgen::SampleTexture& screen : texgen::ScreenPictures())
        if (!save(screen.picture, screen.path)) return 1;
    if (!save(texgen::CreditsPicture(texgen::kCreditsPictureWidth, texgen::kCreditsPictureHeight),
              texgen::kCreditsPicturePath))
        return 1;
    return 0;
}
