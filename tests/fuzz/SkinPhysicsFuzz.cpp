// A skinned model's "physics.txt", the hit spheres of its frames, read as the
// model base reads it when the model loads; its frames run past the end of the
// node physics table.
#include "tests/fuzz/SkinFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadSkinModelFile("physics.txt", data, size);
    return 0;
}
