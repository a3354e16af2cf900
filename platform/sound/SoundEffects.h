// The effects a buffer can carry, rendered by us into its samples: an echo
// with long delays (the voices use up to 420 ms, beyond what the mixer's own
// echo reaches) and a small reverb.
#pragma once
#include "platform/sound/SoundTypes.h"

#include <cstddef>

namespace plat {

// Both work in place on interleaved float frames of 1 or 2 channels. With
// `looping` the buffer is taken to repeat, so the tail of one pass sounds into
// the start of the next: the effect runs over the buffer until it settles and
// keeps the pass after that. Without it the effect starts silent and its tail
// ends with the buffer, as a one-shot buffer's does.
void RenderEcho(float* frames, size_t frameCount, int channels, int samplesPerSec,
                const EchoParams& params, bool looping);
void RenderReverb(float* frames, size_t frameCount, int channels, int samplesPerSec,
                  const ReverbParams& params, bool looping);

// Delay of an echo channel in frames: the milliseconds at the buffer's rate, at least 1.
size_t EchoDelayFrames(float milliseconds, int samplesPerSec);

} // namespace plat
