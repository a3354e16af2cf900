// The sound device on OpenAL Soft: output, primary format, listener, commit,
// and the feed of streamed buffers.
#include "platform/sound/SoundDevice.h"

#include "platform/CheckedNumbers.h"
#include "platform/Log.h"
#include "platform/PinLibraries.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace plat {
namespace sound_detail {

// One mutex for the whole process, built on first use, because OpenAL's current context is
// process-wide too. PumpThread holds it whenever it touches buffers.
std::mutex& AlMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {
// The context last made current, or null. It stays true only while every switch goes through
// MakeCurrent; a direct alcMakeContextCurrent elsewhere would leave it stale.
ALCcontext* g_current = nullptr;
}

void MakeCurrent(ALCcontext* context) {
    if (g_current == context) return;
    alcMakeContextCurrent(context);
    g_current = context;
}

} // namespace sound_detail

using namespace sound_detail;

namespace {

// Doubles as the switch: OpenDefault opens a loopback output when this is above 0, and the real
// output otherwise.
std::atomic<int> g_loopbackRate{0};
std::atomic<int> g_loopbackChannels{2};

constexpr float kSpeedOfSound = 343.3f;   // metres per second
// Every 2D sound is a stereo source; ask for room for many of each kind
// (OpenAL Soft's default is 256 sources in all).
constexpr ALCint kSourcesOfEachKind = 1024;

bool NonZero(const SoundVector& v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f; }

float Distance(const SoundVector& a, const SoundVector& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The mixer's settings: the output rate and room for sources; a loopback
// output also names its sample layout, and is kept free of HRTF and of the
// limiter so that tests read the mix as it is.
constexpr int kMaxAttributes = 16;
// Fills attrs with key and value pairs. A loopback output takes 8 layout entries plus the 7 common
// ones, 15 of the 16 places, so one more pair needs a larger kMaxAttributes.
void OutputAttributes(bool loopback, int rate, int channels, ALCint (&attrs)[kMaxAttributes]) {
    int n = 0;
    if (loopback) {
        const ALCint layout[] = {ALC_FORMAT_CHANNELS_SOFT, channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
        for (ALCint v : layout) attrs[n++] = v;
    }
    // The closing 0 ends the list for OpenAL, so this block has to be copied last.
    const ALCint common[] = {ALC_FREQUENCY, rate, ALC_MONO_SOURCES, kSourcesOfEachKind,
                             ALC_STEREO_SOURCES, kSourcesOfEachKind, 0};
    for (ALCint v : common) attrs[n++] = v;
}

// The block align must agree with the other fields: 2 channels of 16 bits give 4. A format that
// passes therefore has a block align of at least 1, which the buffer's frame count relies on as
// its divisor.
bool ValidPcm(const WaveFormat& f) {
    return f.formatTag == kWaveFormatPcm && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= kFrequencyMin &&
           f.samplesPerSec <= kFrequencyMax && f.blockAlign == f.channels * f.bitsPerSample / 8;
}

} // namespace

// ---- listener -------------------------------------------------------------

template <class Change>
SoundResult SoundListener::Set(Apply apply, Change change) {
    SoundDevice::Guard guard(m_device);
    if (!m_device.m_alContext) return SoundResult::Uninitialized;
    // The pending state takes immediate changes too; otherwise the next commit would copy an old
    // value back over them. Other settings still waiting in the pending state stay deferred.
    change(m_pending);
    if (apply == Apply::Immediate) {
        change(m_current);
        m_device.ApplyListenerLocked();
        // Each 3D source depends on the listener through the rolloff factor and the distance used
        // for muting, so all of them are worked out again.
        for (SoundBuffer* b : m_device.m_buffers)
            if (b->Is3D()) m_device.Apply3DLocked(*b);
    }
    return SoundResult::Ok;
}

SoundResult SoundListener::SetPosition(const SoundVector& position, Apply apply) {
    if (!Finite(position)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) { s.position = position; });
}

SoundResult SoundListener::SetOrientation(const SoundVector& front, const SoundVector& top, Apply apply) {
    // A zero front or top has no direction. The test comes before Set, so a refused call leaves
    // both states as they were.
    if (!Finite(front) || !Finite(top) || !NonZero(front) || !NonZero(top)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) {
        s.front = front;
        s.top = top;
    });
}

SoundResult SoundListener::SetVelocity(const SoundVector& velocity, Apply apply) {
    if (!Finite(velocity)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) { s.velocity = velocity; });
}

SoundResult SoundListener::SetDistanceFactor(float metresPerUnit, Apply apply) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused.
    // Infinity passes the first test and needs the second.
    if (!(metresPerUnit > 0.0f) || !std::isfinite(metresPerUnit)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) { s.distanceFactor = metresPerUnit; });
}

SoundResult SoundListener::SetRolloffFactor(float rolloff, Apply apply) {
    // The closed range refuses NaN and both infinities by itself, so no separate finite test is
    // needed.
    if (!(rolloff >= 0.0f && rolloff <= 10.0f)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) { s.rolloffFactor = rolloff; });
}

SoundResult SoundListener::SetDopplerFactor(float doppler, Apply apply) {
    if (!(doppler >= 0.0f && doppler <= 10.0f)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) { s.dopplerFactor = doppler; });
}

SoundResult SoundListener::CommitDeferredSettings() {
    SoundDevice::Guard guard(m_device);
    if (!m_device.m_alContext) return SoundResult::Uninitialized;
    m_device.CommitLocked();
    return SoundResult::Ok;
}

SoundListener::State SoundListener::Current() const {
    SoundDevice::Guard guard(m_device);
    return m_current;
}

SoundListener::State SoundListener::Pending() const {
    SoundDevice::Guard guard(m_device);
    return m_pending;
}

// ---- device ---------------------------------------------------------------

SoundDevice::SoundDevice() : m_listener(*this) {}

std::unique_ptr<SoundDevice> SoundDevice::OpenDefault(SoundResult* result) {
    if (int rate = g_loopbackRate.load(); rate > 0) return OpenLoopback(rate, g_loopbackChannels.load(), result);
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<SoundDevice> device(new SoundDevice);
    SoundResult r = device->Open(false, 44100, 2);
    if (result) *result = r;
    if (r != SoundResult::Ok) return nullptr;
    return device;
}

std::unique_ptr<SoundDevice> SoundDevice::OpenLoopback(int samplesPerSec, int channels, SoundResult* result) {
    std::unique_ptr<SoundDevice> device(new SoundDevice);
    SoundResult r = device->Open(true, samplesPerSec, channels);
    if (result) *result = r;
    if (r != SoundResult::Ok) return nullptr;
    return device;
}

void SoundDevice::UseLoopbackAsDefault(int samplesPerSec, int channels) {
    // The channel count is stored before the rate, so a thread that sees the new positive rate in
    // OpenDefault also sees the channels that belong to it.
    g_loopbackChannels = channels;
    g_loopbackRate = samplesPerSec;
}

SoundResult SoundDevice::Open(bool loopback, int rate, int channels) {
    if (channels < 1 || channels > 2 || rate < static_cast<int>(kFrequencyMin) ||
        rate > static_cast<int>(kFrequencyMax))
        return SoundResult::BadFormat;
    Guard guard(*this);
    m_loopback = loopback;
    ALCdevice* device = loopback ? alcLoopbackOpenDeviceSOFT(nullptr) : alcOpenDevice(nullptr);
    if (!device) {
        LogLine(loopback ? "Sound: no loopback output (ALC_SOFT_loopback)" : "Sound: no sound output could be opened");
        return SoundResult::NoDriver;
    }
    m_alDevice = device;
    PinLoadedLibraries();
    if (loopback && !alcIsRenderFormatSupportedSOFT(device, rate, channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                                                    ALC_FLOAT_SOFT)) {
        // The failed device object is destroyed by its opener right after this, and its destructor
        // closes a non-null m_alDevice; clearing the pointer prevents a second close.
        alcCloseDevice(device);
        m_alDevice = nullptr;
        return SoundResult::BadFormat;
    }
    ALCint attrs[kMaxAttributes];
    OutputAttributes(loopback, rate, channels, attrs);
    ALCcontext* context = alcCreateContext(device, attrs);
    if (!context) {
        LogLine("Sound: the mixer could not be started (alcCreateContext)");
        alcCloseDevice(device);
        m_alDevice = nullptr;
        return SoundResult::Generic;
    }
    m_alContext = context;
    // The al calls below act on the current context, so this has to come first.
    MakeCurrent(context);
    // The mixer may settle on another rate than the one asked for. Starting from the requested
    // rate keeps a sensible value if the query writes nothing; m_primary keeps the requested rate
    // either way.
    ALCint actualRate = rate;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &actualRate);
    m_outRate = actualRate;
    m_outChannels = channels;
    m_primary = PcmFormat(channels, rate, 16);
    // DirectSound's rolloff between the minimum and maximum distances is
    // OpenAL's clamped inverse distance with the minimum as reference.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    ApplyListenerLocked();
    return SoundResult::Ok;
}

SoundDevice::~SoundDevice() {
    {
        // The flag is set under the guard, and the scope ends before the join: the pump thread
        // must get AlMutex back to leave its wait and see the flag, so joining with the lock held
        // would hang.
        Guard guard(*this);
        m_pumpStop = true;
    }
    m_pumpWake.notify_all();
    if (m_pump.joinable()) m_pump.join();

    Guard guard(*this);
    // Buffers the game still holds outlive the device as empty shells that
    // answer Uninitialized.
    for (SoundBuffer* b : m_buffers) {
        // The list does not own its buffers. Their mixer objects are released while the context
        // still exists, and before m_device is cleared.
        b->ReleaseAlLocked();
        b->m_device = nullptr;
    }
    m_buffers.clear();
    if (m_alContext) {
        // A context should not be current when it is destroyed. This also clears the cached
        // pointer, so a later context created at the same address is not mistaken for the current
        // one.
        MakeCurrent(nullptr);
        alcDestroyContext(AlContext(m_alContext));
    }
    if (m_alDevice) alcCloseDevice(AlDevice(m_alDevice));
}

SoundResult SoundDevice::SetPrimaryFormat(const WaveFormat& format) {
    if (!ValidPcm(format)) return SoundResult::BadFormat;
    Guard guard(*this);
    if (!m_alContext) return SoundResult::Uninitialized;
    SoundResult r = ResetOutput(static_cast<int>(format.samplesPerSec), format.channels);
    // Recorded only once the mixer has accepted the reset. Just the rate and channel count reach
    // the mixer; the bit depth is only remembered.
    if (r == SoundResult::Ok) m_primary = format;
    return r;
}

SoundResult SoundDevice::ResetOutput(int rate, int channels) {
    ALCdevice* device = AlDevice(m_alDevice);
    ALCint attrs[kMaxAttributes];
    OutputAttributes(m_loopback, rate, channels, attrs);
    if (!alcResetDeviceSOFT(device, attrs)) return SoundResult::BadFormat;
    ALCint actualRate = rate;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &actualRate);
    m_outRate = actualRate;
    // Render advances its output pointer by this count, so it must match the layout just given to
    // the loopback mixer.
    if (m_loopback) m_outChannels = channels;
    for (SoundBuffer* b : m_buffers) b->ApplyOutputLayoutLocked();
    return SoundResult::Ok;
}

SoundResult SoundDevice::CreateBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>& out) {
    // The caller's previous buffer is destroyed first, even if this call then fails.
    out.reset();
    if (desc.flags & kBufferPrimary) return SoundResult::InvalidParam;   // the device is the primary buffer
    if (!ValidPcm(desc.format)) return SoundResult::BadFormat;
    // The last test asks for at least one whole frame, for example 4 bytes for 16-bit stereo.
    if (desc.bytes < kBufferBytesMin || desc.bytes > kBufferBytesMax || desc.bytes < desc.format.blockAlign)
        return SoundResult::InvalidParam;
    if (desc.flags & kBufferCtrl3D) {
        // 3D sound is positioned mono; a stereo wave cannot be placed.
        if (desc.format.channels != 1) return SoundResult::InvalidParam;
        if (desc.flags & kBufferCtrlPan) return SoundResult::InvalidParam;
    }
    if (desc.streamed && (desc.flags & kBufferCtrlFx)) return SoundResult::InvalidParam;

    std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(*this, desc));
    Guard guard(*this);
    if (!m_alContext) return SoundResult::Uninitialized;
    SoundResult r = buffer->CreateAl();
    if (r != SoundResult::Ok) {
        // The buffer is not in m_buffers yet, so it is undone here by hand and left without a
        // device, like the shells the device destructor leaves behind.
        buffer->ReleaseAlLocked();
        buffer->m_device = nullptr;
        return r;
    }
    // Registered only after CreateAl succeeds, so the loops over m_buffers do not meet a half-made
    // source. The raw pointer stays valid when ownership moves to the caller below.
    m_buffers.push_back(buffer.get());
    if (desc.streamed) StartPumpLocked();
    out = std::move(buffer);
    return SoundResult::Ok;
}

int SoundDevice::BufferCount() const {
    Guard guard(*this);
    return static_cast<int>(m_buffers.size());
}

bool SoundDevice::Render(float* out, size_t frames) {
    Guard guard(*this);
    if (!m_loopback || !m_alContext) return false;
    // Small slices with the rings fed between them, as the feed thread of a
    // real device would.
    constexpr size_t kSlice = 256;
    while (frames > 0) {
        // With 600 frames the slices are 256, 256 and 88, and the rings are fed four times: before
        // each slice and once after the last.
        size_t n = std::min(frames, kSlice);
        PumpStreamsLocked();
        alcRenderSamplesSOFT(AlDevice(m_alDevice), out, static_cast<ALCsizei>(n));
        // Samples are interleaved, so a full stereo slice moves the pointer on by 512 floats.
        out += n * static_cast<size_t>(m_outChannels);
        frames -= n;
    }
    PumpStreamsLocked();
    return true;
}

void SoundDevice::ApplyListenerLocked() {
    const SoundListener::State& s = m_listener.m_current;
    ALfloat v[3];
    ToAl(s.position, v);
    alListenerfv(AL_POSITION, v);
    ToAl(s.velocity, v);
    alListenerfv(AL_VELOCITY, v);
    ALfloat orientation[6];
    ToAl(s.front, orientation);
    ToAl(s.top, orientation + 3);
    alListenerfv(AL_ORIENTATION, orientation);
    // The distance factor scales the speed of sound instead of the positions, which stay in world
    // units. At 0.01 metres per unit sound travels 34330 units per second.
    alSpeedOfSound(kSpeedOfSound / s.distanceFactor);
    alDopplerFactor(s.dopplerFactor);
}

void SoundDevice::Apply3DLocked(SoundBuffer& buffer) {
    Sound3DBuffer& b3 = *buffer.m_3d;
    const Sound3DBuffer::State& s = b3.m_current;
    const ALuint source = buffer.m_source;
    ALfloat v[3];
    float distance = 0.0f;
    // Normal measures from the listener, while HeadRelative positions are already offsets from it
    // and are measured from zero. Disabled pins the source to the listener and leaves the distance
    // at 0.
    switch (s.mode) {
    case Mode3D::Normal:
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        ToAl(s.position, v);
        distance = Distance(s.position, m_listener.m_current.position);
        break;
    case Mode3D::HeadRelative:
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        ToAl(s.position, v);
        distance = Distance(s.position, SoundVector{});
        break;
    case Mode3D::Disabled:
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        v[0] = v[1] = v[2] = 0.0f;
        break;
    }
    alSourcefv(source, AL_POSITION, v);
    ToAl(s.velocity, v);
    alSourcefv(source, AL_VELOCITY, v);
    alSourcef(source, AL_REFERENCE_DISTANCE, s.minDistance);
    alSourcef(source, AL_MAX_DISTANCE, s.maxDistance);
    // OpenAL keeps rolloff per source, so the listener's world-wide value is copied to each one.
    alSourcef(source, AL_ROLLOFF_FACTOR, m_listener.m_current.rolloffFactor);
    // The clamped distance model stops fading at the maximum distance but does not go silent,
    // hence this separate mute. With a maximum of 50, a source at exactly 50 is still heard and
    // one at 51 is muted.
    b3.m_muted = (buffer.m_flags & kBufferMute3DAtMaxDistance) && distance > s.maxDistance;
    // Comes after m_muted is updated, so that the gain can take the new value into account.
    buffer.ApplyGainLocked();
}

void SoundDevice::CommitLocked() {
    // All pending states are copied before anything is applied, because Apply3DLocked reads the
    // listener's current position and rolloff for every buffer.
    m_listener.m_current = m_listener.m_pending;
    for (SoundBuffer* b : m_buffers)
        if (b->Is3D()) b->m_3d->m_current = b->m_3d->m_pending;
    // One mixer update for the whole commit, so nothing is heard half-moved.
    alDeferUpdatesSOFT();
    ApplyListenerLocked();
    for (SoundBuffer* b : m_buffers)
        if (b->Is3D()) Apply3DLocked(*b);
    alProcessUpdatesSOFT();
}

void SoundDevice::PumpStreamsLocked() {
    for (SoundBuffer* b : m_buffers)
        if (b->m_streamed && b->m_started) b->PumpLocked();
}

void SoundDevice::StartPumpLocked() {
    // Render feeds a loopback device's rings itself. On a real device one thread, started with the
    // first streamed buffer, serves all later ones until the device is destroyed.
    if (m_loopback || m_pump.joinable()) return;
    m_pump = std::thread([this] { PumpThread(); });
}

void SoundDevice::PumpThread() {
    // The lock is held except during wait_for, which releases it while sleeping so that other
    // threads can use the device. An early wake-up only feeds the rings sooner.
    std::unique_lock<std::mutex> lock(AlMutex());
    while (!m_pumpStop) {
        // The queue holds about 70 ms; a feed every 5 ms keeps it full.
        m_pumpWake.wait_for(lock, std::chrono::milliseconds(5));
        // The destructor may have set the flag during the wait, so it is tested again before the
        // context is touched.
        if (m_pumpStop) break;
        // Another device may have made its own context current while this thread slept.
        MakeCurrent(AlContext(m_alContext));
        PumpStreamsLocked();
    }
}

} // namespace plat
