// A skinned model's ".bin" animation file, read as the model base reads each
// one, then sampled as an instance samples it: looping at a time within and
// far beyond its period, and once past its end.
#include "skin/ESkinMeshAnimation.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("models/fuzz/animations/fuzz.bin", data, size);
    strSkinAnimation animation;
    if (SkinMeshAnimation.Load_Animation_From_Bin_File("models\\fuzz\\animations\\fuzz.bin", &animation)) {
        for (const auto& [loop, time] : {std::pair{1, 0.37}, {1, 1e6}, {1, -2.5}, {0, 1e6}}) {
            strAnimationLayer layer;
            layer.bLoop = uint8_t(loop);
            layer.dTime = time;
            FillLinkFieldsWithMatrices(&animation, &layer);
        }
    }
    SkinMeshAnimation.ReleaseAnimation(&animation);
    SkinMeshAnimation.Shutdown();
    return 0;
}
