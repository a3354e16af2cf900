// The sound output: a device on OpenAL Soft with the primary format, the 3D
// listener and the secondary buffers the game plays. Shaped after what the
// sound manager and the music streamer expect of a sound card: volumes in
// hundredths of a decibel, 3D settings that wait for a commit, a left-handed
// world, and a looping ring buffer whose play cursor can be read and set.
#pragma once
#include "platform/sound/SoundTypes.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>
#include <vector>

namespace plat {

class SoundBuffer;
class SoundDevice;

// What a new secondary buffer is.
struct BufferDesc {
    uint32_t flags = 0;     // kBuffer* bits
    uint32_t bytes = 0;     // size of the sample data
    WaveFormat format;      // PCM, 8 or 16 bits, mono or stereo
    // Written while it plays (a music ring): played through a queue of small
    // mixer buffers fed from the ring just ahead of the play cursor, so bytes
    // written behind the cursor are heard one lap later. Effects are refused.
    bool streamed = false;
};

// The listener: where the ears are, and the world-wide 3D settings. Settings
// given with Apply::Deferred are heard only after CommitDeferredSettings,
// which also commits every 3D buffer's deferred settings.
class SoundListener {
public:
    struct State {
        SoundVector position;
        SoundVector front{0.0f, 0.0f, 1.0f};
        SoundVector top{0.0f, 1.0f, 0.0f};
        SoundVector velocity;
        float distanceFactor = 1.0f;   // metres per world unit (speed of sound for Doppler)
        float rolloffFactor = 1.0f;    // 0..10
        float dopplerFactor = 1.0f;    // 0..10
    };

    SoundResult SetPosition(const SoundVector& position, Apply apply);
    SoundResult SetOrientation(const SoundVector& front, const SoundVector& top, Apply apply);
    SoundResult SetVelocity(const SoundVector& velocity, Apply apply);
    SoundResult SetDistanceFactor(float metresPerUnit, Apply apply);
    SoundResult SetRolloffFactor(float rolloff, Apply apply);
    SoundResult SetDopplerFactor(float doppler, Apply apply);
    SoundResult CommitDeferredSettings();

    State Current() const;   // what is heard
    State Pending() const;   // what the next commit makes heard

private:
    friend class SoundDevice;
    friend class SoundBuffer;
    explicit SoundListener(SoundDevice& device) : m_device(device) {}
    template <class Change>
    SoundResult Set(Apply apply, Change change);

    SoundDevice& m_device;
    State m_current;
    State m_pending;
};

class SoundDevice {
public:
    // The default output. With ALSOFT_DRIVERS=null it plays into nothing in
    // real time. Null (and the reason in *result) when no output opens.
    static std::unique_ptr<SoundDevice> OpenDefault(SoundResult* result = nullptr);
    // An output that mixes into memory: nothing plays, and no play cursor
    // moves, until Render is called. Float samples, no HRTF, no limiter.
    static std::unique_ptr<SoundDevice> OpenLoopback(int samplesPerSec, int channels,
                                                     SoundResult* result = nullptr);
    // Tests: make OpenDefault open a loopback device (0 restores the default).
    static void UseLoopbackAsDefault(int samplesPerSec, int channels = 2);

    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // The mixer's output format (PCM, 1 or 2 channels, 8 or 16 bits, 100..200000
    // Hz); on a loopback device the samples stay float.
    SoundResult SetPrimaryFormat(const WaveFormat& format);
    const WaveFormat& PrimaryFormat() const { return m_primary; }

    SoundListener& Listener() { return m_listener; }

    // A secondary buffer, filled with silence. Stereo 3D buffers and 3D with
    // pan are refused (InvalidParam), as are formats other than 8/16-bit PCM
    // in one or two channels (BadFormat).
    SoundResult CreateBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>& out);

    bool IsLoopback() const { return m_loopback; }
    int OutputChannels() const { return m_outChannels; }
    int OutputRate() const { return m_outRate; }
    // Loopback only: mixes `frames` frames of interleaved float samples into
    // out (OutputChannels() per frame); false on another device.
    bool Render(float* out, size_t frames);
    int BufferCount() const;

private:
    friend class SoundBuffer;
    friend class SoundListener;
    friend class Sound3DBuffer;
    friend class SoundEffectSlot;
    struct Guard;

    SoundDevice();
    SoundResult Open(bool loopback, int rate, int channels);
    SoundResult ResetOutput(int rate, int channels);
    void ApplyListenerLocked();
    void Apply3DLocked(SoundBuffer& buffer);
    void CommitLocked();
    void PumpStreamsLocked();
    void StartPumpLocked();
    void PumpThread();

    void* m_alDevice = nullptr;    // ALCdevice
    void* m_alContext = nullptr;   // ALCcontext
    bool m_loopback = false;
    int m_outRate = 44100;
    int m_outChannels = 2;
    WaveFormat m_primary;
    SoundListener m_listener;
    std::vector<SoundBuffer*> m_buffers;   // live buffers, in creation order

    // Feeds the streamed buffers of a real device; a loopback device feeds
    // them while it renders.
    std::thread m_pump;
    std::condition_variable m_pumpWake;
    bool m_pumpStop = false;
};

} // namespace plat
