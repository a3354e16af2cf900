// A skinned model's "animations\animations_desc.txt", read as the model base
// reads it when the model loads, over three animations it can name.
#include "tests/fuzz/SkinFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadSkinModelFile("animations/animations_desc.txt", data, size, true);
    return 0;
}
