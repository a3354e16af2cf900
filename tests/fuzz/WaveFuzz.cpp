// A wave file as the sound manager loads it: into the wave cache and made a 2D
// sound from there, then read afresh for a 3D sound with frequency control and
// effects; both are played and mixed for a moment.
#include "tests/fuzz/FuzzSound.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("sounds/fuzz.wav", data, size);
    fuzz::SoundOutput();
    SoundMgr.PreloadSound("sounds\\fuzz.wav");
    strSound* flat = SoundMgr.CreateSound2D("sounds\\fuzz.wav", true);
    SoundMgr.ClearSoundCache();
    strSound* placed = SoundMgr.CreateSound3D("sounds\\fuzz.wav", true, true);
    SoundMgr.PlaySound(flat, false);
    SoundMgr.PlaySound(placed, true);
    fuzz::Mix(1024);
    SoundMgr.ReleaseAllSounds();
    return 0;
}
