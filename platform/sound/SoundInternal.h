// Private to platform/sound: the OpenAL headers, the one lock all mixer calls
// share and the mapping of the game's left-handed space onto OpenAL's.
#pragma once
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "platform/sound/SoundDevice.h"

#include <mutex>

namespace plat {
namespace sound_detail {

// OpenAL's current context is one per process, and the feed thread of the
// music ring shares the buffers with the game: every call into OpenAL, and
// every change of a buffer's state, happens under this lock.
std::mutex& AlMutex();
void MakeCurrent(ALCcontext* context);

inline ALCdevice* AlDevice(void* p) { return static_cast<ALCdevice*>(p); }
inline ALCcontext* AlContext(void* p) { return static_cast<ALCcontext*>(p); }

// Left-handed (z forward) to OpenAL's right-handed (-z forward).
inline void ToAl(const SoundVector& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

} // namespace sound_detail

struct SoundDevice::Guard {
    std::unique_lock<std::mutex> lock;
    explicit Guard(const SoundDevice& device) : lock(sound_detail::AlMutex()) {
        if (device.m_alContext) sound_detail::MakeCurrent(sound_detail::AlContext(device.m_alContext));
    }
};

} // namespace plat
