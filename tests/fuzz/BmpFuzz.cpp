// A Windows bitmap (the loading screen's and briefing pictures; 1 to 32 bits,
// palettes, channel masks, either row order) loaded every way the game loads
// a picture file.
#include "tests/fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadPictureEveryWay(data, size, "misc/briefing/fuzz.bmp", "misc\\briefing\\fuzz.bmp");
    return 0;
}
