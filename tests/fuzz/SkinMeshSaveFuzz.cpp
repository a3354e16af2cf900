// A skinned mesh's block of a saved game, read into an instance of the model
// it was saved from (the layer tests' five-node rig), then played on for a few
// frames and saved again, as the game goes on after loading.
#include "base/SaveStream.h"
#include "platform/Files.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/skin/SkinLayersSupport.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("save/fuzz.sav", data, size);
    {
        auto animations = skinlayers::MakeRigAnimations();
        skinlayers::Rig rig(animations);
        if (FILE* f = plat::OpenFile("save\\fuzz.sav", "rb")) {
            if (rig.mesh.LoadGame(f)) {
                rig.Frames(3, 0.125f);
                int32_t next = 0;
                ReadInt(f, &next);   // the stream goes on in step
            }
            std::fclose(f);
        }
        if (FILE* out = plat::OpenFile("save\\again.sav", "wb")) {
            rig.mesh.SaveGame(out);
            std::fclose(out);
        }
    }
    SkinMeshAnimation.Shutdown();
    return 0;
}
