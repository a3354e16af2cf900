// A skinned model's "sockets.txt", read as the model base reads it when the
// model loads.
#include "tests/fuzz/SkinFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadSkinModelFile("sockets.txt", data, size);
    return 0;
}
