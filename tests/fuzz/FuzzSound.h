// What the sound targets share: the sound manager up on a loopback output,
// which plays nothing until it is asked to mix, so an input's sounds and music
// are mixed on the target's own thread.
#pragma once
#include "audio/SoundMgr.h"
#include "platform/sound/SoundDevice.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

// The manager's output, opened at the first call (after the first input has
// reset every global) and kept for the whole run: opening an output for every
// input would cost more than the reading.
inline plat::SoundDevice& SoundOutput() {
    if (!SoundMgr.GetDevice()) {
        plat::SoundDevice::UseLoopbackAsDefault(44100, 2);
        SoundMgr.Init();
    }
    if (!SoundMgr.GetDevice()) {
        std::fprintf(stderr, "fuzz: the loopback sound output cannot be opened\n");
        std::abort();
    }
    return *SoundMgr.GetDevice();
}

// Mixes `frames` frames of everything that plays, as the output would.
inline void Mix(size_t frames) {
    plat::SoundDevice& output = SoundOutput();
    std::vector<float> mixed(frames * size_t(output.OutputChannels()));
    output.Render(mixed.data(), frames);
}

} // namespace fuzz
