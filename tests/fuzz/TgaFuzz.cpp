// A Targa picture (true colour, grey, palette, run-length packed, either
// origin) loaded every way the game loads a texture file.
#include "tests/fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadPictureEveryWay(data, size, "textures/fuzz.tga", "textures\\fuzz.tga");
    return 0;
}
