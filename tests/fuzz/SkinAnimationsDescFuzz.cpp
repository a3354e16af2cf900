// A skinned model's "animations\animations_desc.txt", read as the model base
// reads it when the model loads, over three animations it can name.
#include "tests/fuzz/SkinFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("models/fuzz/fuzz.x", fuzz::SkinSkeletonX());
    for (const char* file : {"czujna_nuda_DEFAULT.bin", "dol_idzie_przod.bin", "gora_bron_n.bin"})
        fuzz::WriteEmptyAnimation(input, file);
    input.Write("models/fuzz/animations/animations_desc.txt", data, size);
    fuzz::LoadSkinModelAndRelease();
    return 0;
}
