// A secondary sound buffer: the whole wave of one sound (or a music ring),
// with volume, pan, frequency, play/stop and cursors, its 3D settings and the
// effects rendered into its samples. Made by SoundDevice::CreateBuffer.
#pragma once
#include "platform/sound/SoundTypes.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace plat {

class SoundBuffer;
class SoundDevice;
struct BufferDesc;

// The 3D side of a buffer created with kBufferCtrl3D. Deferred settings are
// heard after the listener's next commit.
class Sound3DBuffer {
public:
    struct State {
        Mode3D mode = Mode3D::Normal;
        SoundVector position;
        SoundVector velocity;
        float minDistance = 1.0f;
        float maxDistance = 1.0e9f;
    };

    SoundResult SetMode(Mode3D mode, Apply apply);
    SoundResult SetPosition(const SoundVector& position, Apply apply);
    SoundResult SetVelocity(const SoundVector& velocity, Apply apply);
    SoundResult SetMinDistance(float distance, Apply apply);
    SoundResult SetMaxDistance(float distance, Apply apply);

    State Current() const;
    State Pending() const;
    // True while the buffer is silenced for standing beyond its maximum distance.
    bool MutedByDistance() const;

private:
    friend class SoundBuffer;
    friend class SoundDevice;
    explicit Sound3DBuffer(SoundBuffer& owner) : m_owner(owner) {}
    template <class Change>
    SoundResult Set(Apply apply, Change change);

    SoundBuffer& m_owner;
    State m_current;
    State m_pending;
    bool m_muted = false;
};

// One effect in a buffer's chain; its parameters are rendered into the
// buffer's samples when it next plays (at once when it is playing).
class SoundEffectSlot {
public:
    SoundEffectKind Kind() const { return m_kind; }
    SoundResult SetEchoParameters(const EchoParams& params);       // InvalidCall on a reverb
    SoundResult GetEchoParameters(EchoParams* out) const;
    SoundResult SetReverbParameters(const ReverbParams& params);   // InvalidCall on an echo
    SoundResult GetReverbParameters(ReverbParams* out) const;

private:
    friend class SoundBuffer;
    SoundEffectSlot(SoundBuffer& owner, SoundEffectKind kind) : m_owner(owner), m_kind(kind) {}
    template <class Params>
    SoundResult Store(SoundEffectKind kind, bool valid, Params& field, const Params& params);
    template <class Params>
    SoundResult Load(SoundEffectKind kind, const Params& field, Params* out) const;

    SoundBuffer& m_owner;
    SoundEffectKind m_kind;
    EchoParams m_echo;
    ReverbParams m_reverb;
};

class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    uint32_t Flags() const { return m_flags; }
    uint32_t Bytes() const { return static_cast<uint32_t>(m_data.size()); }
    const WaveFormat& Format() const { return m_format; }
    bool Streamed() const { return m_streamed; }

    // Locks `bytes` bytes from `offset` for writing: the first part runs to
    // the end of the buffer at most, the rest (on a wrap) is the second part
    // from offset 0 (null and 0 when there is none). The parts hold the
    // current bytes; Unlock writes back the counts given to it. One lock at a
    // time. kLockEntireBuffer locks the whole buffer from `offset`;
    // kLockFromWriteCursor starts at the write cursor.
    SoundResult Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                     uint32_t* bytes2, uint32_t flags = 0);
    SoundResult Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

    // Plays from the play cursor; Play on a playing buffer only changes the
    // looping. A buffer played once stops at its end with the cursor at 0.
    SoundResult Play(bool looping);
    // Stops; the play cursor stays where it stopped.
    SoundResult Stop();
    SoundResult GetStatus(uint32_t* status);
    // Brings back a lost buffer (its bytes are then silence).
    SoundResult Restore();

    // Byte offsets. The write cursor is where bytes may be written without
    // racing the mixer (on a ring: the end of what is already queued).
    SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write);
    SoundResult SetCurrentPosition(uint32_t play);

    SoundResult SetVolume(int32_t hundredthsOfDb);    // kVolumeMin..0; needs kBufferCtrlVolume
    SoundResult GetVolume(int32_t* out) const;
    SoundResult SetPan(int32_t pan);                  // kPanLeft..kPanRight; needs kBufferCtrlPan
    SoundResult GetPan(int32_t* out) const;
    SoundResult SetFrequency(uint32_t samplesPerSec); // kFrequencyOriginal or 100..200000; needs kBufferCtrlFrequency
    SoundResult GetFrequency(uint32_t* out) const;

    // Null unless created with kBufferCtrl3D.
    Sound3DBuffer* Get3D() { return m_3d.get(); }

    // Replaces the effect chain (an empty span removes it). Needs
    // kBufferCtrlFx and a stopped buffer; every effect starts with its
    // default parameters.
    SoundResult SetEffects(std::span<const SoundEffectKind> effects);
    // The index-th effect of that kind in the chain, or null. The slot lives
    // until the next SetEffects or the buffer's end.
    SoundEffectSlot* FindEffect(SoundEffectKind kind, int index = 0);

    // Makes the buffer lost, as when another program takes the sound card:
    // it stops, reports kStatusBufferLost, refuses to play and lock, and
    // Restore fails `failedRestores` times before it works. OpenAL never
    // loses a buffer; this keeps the game's restore path exercised.
    void SimulateLoss(int failedRestores);

private:
    friend class SoundDevice;
    friend class SoundListener;
    friend class Sound3DBuffer;
    friend class SoundEffectSlot;
    struct QueuedChunk {
        unsigned alBuffer = 0;
        uint32_t ringFrame = 0;   // first frame of the ring it holds
        uint32_t frames = 0;
    };

    SoundBuffer(SoundDevice& device, const BufferDesc& desc);
    SoundResult CreateAl();
    void ReleaseAlLocked();
    bool Is3D() const { return m_3d != nullptr; }
    uint32_t FrameCount() const { return static_cast<uint32_t>(m_data.size() / m_format.blockAlign); }
    int OutputChannels() const { return Is3D() ? 1 : 2; }
    // Turns frames of the buffer's bytes into the mixer's 16-bit samples
    // (pan applied; mono for 3D, stereo for 2D).
    void ConvertFrames(uint32_t firstFrame, uint32_t frames, const float* effected, std::vector<int16_t>& out) const;
    void RenderStaticLocked();
    void RenderIfChangedLocked();
    void ApplyOutputLayoutLocked();
    void ApplyGainLocked();
    void ApplyFrequencyLocked();
    uint32_t PlayFrameLocked();
    uint32_t WriteFrameLocked(uint32_t playFrame) const;
    void SyncStateLocked();
    // Streams.
    void FillQueueLocked();
    void DropQueueLocked();
    void PumpLocked();
    void StopAlLocked();

    SoundDevice* m_device;
    uint32_t m_flags;
    WaveFormat m_format;
    bool m_streamed;
    std::vector<uint8_t> m_data;          // the bytes the game locks and writes
    std::unique_ptr<Sound3DBuffer> m_3d;
    std::vector<std::unique_ptr<SoundEffectSlot>> m_effects;

    int32_t m_volume = 0;
    int32_t m_pan = 0;
    uint32_t m_frequency = 0;             // 0: the format's own rate

    bool m_started = false;               // Play was called and neither Stop nor the end came
    bool m_looping = false;
    uint32_t m_stoppedFrame = 0;          // play cursor while not playing

    // Lock bookkeeping: the caller writes into m_lockScratch.
    bool m_locked = false;
    uint32_t m_lockOffset = 0, m_lockBytes1 = 0, m_lockBytes2 = 0;
    std::vector<uint8_t> m_lockScratch;

    bool m_lost = false;
    int m_failedRestores = 0;

    unsigned m_source = 0;
    // Static buffers: the rendered mixer buffer and what it was rendered from.
    unsigned m_alBuffer = 0;
    bool m_dirty = true;
    bool m_renderedLooping = false;
    // Streamed buffers: the queued chunks in play order, spare mixer buffers
    // and the ring frame the next chunk starts at.
    std::vector<QueuedChunk> m_queue;
    std::vector<unsigned> m_spare;
    uint32_t m_feedFrame = 0;
};

} // namespace plat
