// A .dds picture (compressed, uncompressed through channel masks, float, with
// mip levels, a cube map) loaded every way the game loads a texture file.
#include "tests/fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadPictureEveryWay(data, size, "textures/fuzz.dds", "textures\\fuzz.dds");
    return 0;
}
