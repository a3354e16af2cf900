// Secondary buffers on OpenAL sources. A static buffer plays one mixer buffer
// rendered from its bytes (effects and pan baked in); a streamed buffer (the
// music ring) feeds small mixer buffers from the ring just ahead of its play
// cursor, which is what lets a cursor be read and set on it.
#include "platform/sound/SoundBuffer.h"

#include "platform/Bytes.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/SoundEffects.h"
#include "platform/sound/SoundInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

using namespace sound_detail;

namespace {

// A ring is fed in chunks of this many frames, this many chunks ahead of the
// play cursor (about 70 ms at 44.1 kHz): enough to ride over the mixer's
// periods, little enough that the game's writes land a lap ahead.
constexpr uint32_t kChunkFrames = 512;
// At most 6 x 512 = 3072 frames are queued. A looping ring shorter than that is in the queue more
// than once.
constexpr size_t kQueueDepth = 6;

// 8-bit samples are unsigned around 128, so 0 becomes -1.0 and 128 becomes 0. Any other depth is
// read as two signed bytes.
float ReadSample(const uint8_t* p, int bits) {
    if (bits == 8) return (static_cast<int>(p[0]) - 128) / 128.0f;
    return int16_t(LoadU16(p)) / 32768.0f;
}

// Undoes the 16-bit scaling of ReadSample, so an unchanged sample comes back exactly. The clamp is
// needed because 1.0 scales to 32768, one more than an int16_t holds.
int16_t ToPcm16(float v) {
    float s = std::round(v * 32768.0f);
    return static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f));
}

} // namespace

// ---- 3D side --------------------------------------------------------------

template <class Change>
SoundResult Sound3DBuffer::Set(Apply apply, Change change) {
    // The guard is built from the device, so the pointer has to be checked before it.
    SoundDevice* device = m_owner.m_device;
    if (!device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*device);
    // The pending state takes deferred and immediate changes alike, so it never lags behind a
    // value that was set at once.
    change(m_pending);
    if (apply == Apply::Immediate) {
        change(m_current);
        device->Apply3DLocked(m_owner);
    }
    return SoundResult::Ok;
}

SoundResult Sound3DBuffer::SetMode(Mode3D mode, Apply apply) {
    return Set(apply, [&](State& s) { s.mode = mode; });
}

// NaN and infinite coordinates are refused before either state is touched.
SoundResult Sound3DBuffer::SetPosition(const SoundVector& p, Apply apply) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) { s.position = p; });
}

SoundResult Sound3DBuffer::SetVelocity(const SoundVector& v, Apply apply) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) { s.velocity = v; });
}

// Written as a negated comparison so that NaN fails too. Zero is allowed, and the value is not
// compared with the maximum distance, so the two can be set in either order.
SoundResult Sound3DBuffer::SetMinDistance(float distance, Apply apply) {
    if (!(distance >= 0.0f) || !std::isfinite(distance)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) { s.minDistance = distance; });
}

SoundResult Sound3DBuffer::SetMaxDistance(float distance, Apply apply) {
    if (!(distance >= 0.0f) || !std::isfinite(distance)) return SoundResult::InvalidParam;
    return Set(apply, [&](State& s) { s.maxDistance = distance; });
}

// Hands out a copy made under the device lock, so the caller never sees a state half changed by a
// setter.
Sound3DBuffer::State Sound3DBuffer::Current() const {
    if (!m_owner.m_device) return m_current;
    SoundDevice::Guard guard(*m_owner.m_device);
    return m_current;
}

Sound3DBuffer::State Sound3DBuffer::Pending() const {
    if (!m_owner.m_device) return m_pending;
    SoundDevice::Guard guard(*m_owner.m_device);
    return m_pending;
}

bool Sound3DBuffer::MutedByDistance() const {
    if (!m_owner.m_device) return m_muted;
    SoundDevice::Guard guard(*m_owner.m_device);
    return m_muted;
}

// ---- effects --------------------------------------------------------------

template <class Params>
SoundResult SoundEffectSlot::Store(SoundEffectKind kind, bool valid, Params& field, const Params& params) {
    // A slot has fields for both kinds of effect but answers only for the kind it was made with.
    // The checks run before the store, so a refused call leaves the old parameters in force.
    if (m_kind != kind) return SoundResult::InvalidCall;
    if (!valid) return SoundResult::InvalidParam;
    if (!m_owner.m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_owner.m_device);
    field = params;
    // Effects are baked into the rendered samples, so new parameters need a new render. A stopped
    // buffer keeps the mark until the next Play.
    m_owner.m_dirty = true;
    if (m_owner.m_started) m_owner.RenderStaticLocked();   // heard at once
    return SoundResult::Ok;
}

template <class Params>
SoundResult SoundEffectSlot::Load(SoundEffectKind kind, const Params& field, Params* out) const {
    if (m_kind != kind) return SoundResult::InvalidCall;
    if (!out) return SoundResult::InvalidParam;
    *out = field;
    return SoundResult::Ok;
}

SoundResult SoundEffectSlot::SetEchoParameters(const EchoParams& params) {
    return Store(SoundEffectKind::Echo, ValidEchoParams(params), m_echo, params);
}

SoundResult SoundEffectSlot::GetEchoParameters(EchoParams* out) const {
    return Load(SoundEffectKind::Echo, m_echo, out);
}

SoundResult SoundEffectSlot::SetReverbParameters(const ReverbParams& params) {
    return Store(SoundEffectKind::Reverb, ValidReverbParams(params), m_reverb, params);
}

SoundResult SoundEffectSlot::GetReverbParameters(ReverbParams* out) const {
    return Load(SoundEffectKind::Reverb, m_reverb, out);
}

// ---- buffer ---------------------------------------------------------------

SoundBuffer::SoundBuffer(SoundDevice& device, const BufferDesc& desc)
    : m_device(&device), m_flags(desc.flags), m_format(desc.format), m_streamed(desc.streamed),
      m_data(desc.bytes, desc.format.bitsPerSample == 8 ? 128 : 0) {
    // The bytes start as silence, which is 128 for unsigned 8-bit samples and 0 for 16-bit ones.
    // Only the 3D flag creates the 3D side, so m_3d can be null elsewhere.
    if (m_flags & kBufferCtrl3D) m_3d.reset(new Sound3DBuffer(*this));
}

// The OpenAL objects go and the buffer leaves the device's list under one lock, so nobody holding
// that lock finds a half-released buffer there.
SoundBuffer::~SoundBuffer() {
    if (!m_device) return;
    SoundDevice::Guard guard(*m_device);
    ReleaseAlLocked();
    auto& list = m_device->m_buffers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

SoundResult SoundBuffer::CreateAl() {
    // Clears any older error, so that the check below speaks only for alGenSources.
    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) {
        // A zero source tells ReleaseAlLocked that there is none to delete.
        m_source = 0;
        return SoundResult::OutOfMemory;
    }
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    if (Is3D()) {
        m_device->Apply3DLocked(*this);
    } else {
        // A 2D sound is a stereo source sent straight to the speakers, with
        // the pan already in its samples.
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        // With no rolloff and a position on the listener, distance cannot change the loudness.
        alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
        ApplyOutputLayoutLocked();
    }
    ApplyGainLocked();
    ApplyFrequencyLocked();
    return SoundResult::Ok;
}

// The source is stopped and detached first, because OpenAL refuses to delete a buffer that a
// source still uses. Handles are zeroed and lists emptied, so a second call finds nothing to do.
// The caller holds the device lock.
void SoundBuffer::ReleaseAlLocked() {
    if (m_source) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
        m_source = 0;
    }
    if (m_alBuffer) alDeleteBuffers(1, &m_alBuffer);
    m_alBuffer = 0;
    for (const QueuedChunk& c : m_queue) alDeleteBuffers(1, &c.alBuffer);
    m_queue.clear();
    if (!m_spare.empty()) alDeleteBuffers(static_cast<ALsizei>(m_spare.size()), m_spare.data());
    m_spare.clear();
    m_started = false;
}

// Makes 16-bit output from one of two inputs: processed floats, indexed from 0, or the raw bytes,
// indexed from firstFrame. A caller with processed floats therefore passes firstFrame 0. Mono
// input feeds both sides of a stereo output, and a mono output takes the left value.
void SoundBuffer::ConvertFrames(uint32_t firstFrame, uint32_t frames, const float* effected,
                                std::vector<int16_t>& out) const {
    const int inChannels = m_format.channels;
    const int outChannels = OutputChannels();
    // Only a 2D buffer carries the pan in its samples; a 3D one is placed by its source.
    const ChannelGains gains = Is3D() ? ChannelGains{} : PanToGains(m_pan);
    out.resize(static_cast<size_t>(frames) * outChannels);
    for (uint32_t i = 0; i < frames; ++i) {
        float left, right;
        if (effected) {
            left = effected[static_cast<size_t>(i) * inChannels];
            right = inChannels == 2 ? effected[static_cast<size_t>(i) * inChannels + 1] : left;
        } else {
            // In 16-bit stereo blockAlign is 4, so frame 10 starts at byte 40 and its right sample
            // at byte 42.
            const uint8_t* p = m_data.data() + static_cast<size_t>(firstFrame + i) * m_format.blockAlign;
            left = ReadSample(p, m_format.bitsPerSample);
            right = inChannels == 2 ? ReadSample(p + m_format.bitsPerSample / 8, m_format.bitsPerSample) : left;
        }
        if (outChannels == 1) {
            out[i] = ToPcm16(left);
        } else {
            out[2 * static_cast<size_t>(i)] = ToPcm16(left * gains.left);
            out[2 * static_cast<size_t>(i) + 1] = ToPcm16(right * gains.right);
        }
    }
}

// Renders the whole static buffer: effects on floats, conversion to 16 bits with the pan, then a
// switch of the source to the new samples. The caller holds the device lock. Without effects the
// float copy stays empty and the bytes are converted directly.
void SoundBuffer::RenderStaticLocked() {
    const uint32_t frames = FrameCount();
    const int channels = m_format.channels;
    const int rate = static_cast<int>(m_format.samplesPerSec);
    std::vector<float> effected;
    if (!m_effects.empty()) {
        effected.resize(static_cast<size_t>(frames) * channels);
        for (size_t i = 0; i < effected.size(); ++i)
            effected[i] = ReadSample(m_data.data() + i * (m_format.bitsPerSample / 8), m_format.bitsPerSample);
        // Effects run in list order on the same samples, each working on what the one before left,
        // so their order can be heard.
        for (const auto& fx : m_effects) {
            if (fx->m_kind == SoundEffectKind::Echo)
                RenderEcho(effected.data(), frames, channels, rate, fx->m_echo, m_looping);
            else
                RenderReverb(effected.data(), frames, channels, rate, fx->m_reverb, m_looping);
        }
    }
    std::vector<int16_t> pcm;
    ConvertFrames(0, frames, effected.empty() ? nullptr : effected.data(), pcm);

    // The new buffer is filled while the source may still be playing the old one, so playback
    // stops only for the switch.
    ALuint fresh = 0;
    alGenBuffers(1, &fresh);
    alBufferData(fresh, OutputChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), rate);
    // A source's buffer can only change while it is stopped: a playing
    // buffer is stopped, switched and resumed at the same frame.
    ALint state = AL_INITIAL, offset = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    const bool wasPlaying = state == AL_PLAYING;
    if (wasPlaying) alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, static_cast<ALint>(fresh));
    // Deleted only after the source has taken the fresh buffer, since OpenAL keeps a buffer that
    // is in use.
    if (m_alBuffer) alDeleteBuffers(1, &m_alBuffer);
    m_alBuffer = fresh;
    if (wasPlaying) {
        alSourcei(m_source, AL_SAMPLE_OFFSET, offset);
        alSourcePlay(m_source);
    }
    // Both fields record what this render was made from; RenderIfChangedLocked compares against
    // them.
    m_dirty = false;
    m_renderedLooping = m_looping;
}

// Renders a static buffer only when its samples would differ: after a change that set m_dirty,
// before the first render, or when looping changed and effects are present. Without effects a
// change of looping needs no render, since the source does the looping. A ring is never rendered
// whole.
void SoundBuffer::RenderIfChangedLocked() {
    if (m_streamed) return;
    // A looping echo carries its tail round into the start; a one-shot's does not.
    if (m_dirty || m_alBuffer == 0 || (!m_effects.empty() && m_renderedLooping != m_looping)) RenderStaticLocked();
}

void SoundBuffer::ApplyOutputLayoutLocked() {
    // Sides go straight to the speakers of a stereo output; a mono output
    // has no such speakers and gets the mixer's down-mix instead.
    if (!Is3D())
        alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, m_device->m_outChannels == 2 ? AL_TRUE : AL_FALSE);
}

// Muting by distance overrides the gain but leaves m_volume alone, so calling this again after the
// mute ends brings the set volume back.
void SoundBuffer::ApplyGainLocked() {
    float gain = VolumeToGain(m_volume);
    if (m_3d && m_3d->m_muted) gain = 0.0f;
    alSourcef(m_source, AL_GAIN, gain);
}

// The rate becomes a ratio to the format's own: a 22050 Hz buffer set to 44100 gets pitch 2 and
// plays an octave higher in half the time.
void SoundBuffer::ApplyFrequencyLocked() {
    float pitch = m_frequency == kFrequencyOriginal ? 1.0f
                                                    : static_cast<float>(m_frequency) / m_format.samplesPerSec;
    alSourcef(m_source, AL_PITCH, pitch);
}

// A source ends without telling anyone, so m_started can be out of date until this asks. Methods
// whose answer depends on whether the sound still plays call it first.
void SoundBuffer::SyncStateLocked() {
    if (!m_started) return;
    if (m_streamed) {
        PumpLocked();
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {   // ran to its end: the cursor goes back to the start
        m_started = false;
        m_stoppedFrame = 0;
    }
}

// Gives the play cursor as a frame of the buffer. The sync comes first because it may find that
// the sound has ended, and then the stored frame is the answer.
uint32_t SoundBuffer::PlayFrameLocked() {
    SyncStateLocked();
    if (!m_started) return m_stoppedFrame;
    ALint offset = 0;
    alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    if (!m_streamed) return std::min(static_cast<uint32_t>(offset), FrameCount() - 1);
    // The offset counts from the first chunk still queued.
    uint32_t rest = static_cast<uint32_t>(std::max(offset, 0));
    // Walks the queue to the chunk being played. With chunks of 512 frames from ring frames 1536
    // and 0, an offset of 600 leaves 88 in the second, so the cursor is at frame 88.
    for (const QueuedChunk& c : m_queue) {
        if (rest < c.frames) return c.ringFrame + rest;
        rest -= c.frames;
    }
    // The offset lies past every queued chunk, so the cursor is where feeding goes on. The modulo
    // matters after the last chunk of a ring played once, when m_feedFrame equals the frame count.
    return m_feedFrame % FrameCount();
}

// ---- streams --------------------------------------------------------------

void SoundBuffer::FillQueueLocked() {
    // Tops the queue up from m_feedFrame. A chunk never crosses the end of the ring: 1200 frames
    // are fed as 512, 512 and 176, and a looping ring then starts again at 0. A ring played once
    // stops there, even with room left in the queue.
    const uint32_t frames = FrameCount();
    std::vector<int16_t> pcm;
    while (m_queue.size() < kQueueDepth) {
        if (m_feedFrame >= frames) {
            if (!m_looping) break;
            m_feedFrame = 0;
        }
        const uint32_t n = std::min(kChunkFrames, frames - m_feedFrame);
        ConvertFrames(m_feedFrame, n, nullptr, pcm);
        ALuint b = 0;
        // Buffers that were played are used again, so new ones are generated only while the spare
        // list is empty.
        if (!m_spare.empty()) {
            b = m_spare.back();
            m_spare.pop_back();
        } else {
            alGenBuffers(1, &b);
        }
        alBufferData(b, OutputChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                     static_cast<ALsizei>(m_format.samplesPerSec));
        alSourceQueueBuffers(m_source, 1, &b);
        // The list keeps the same order as the source's own queue. PlayFrameLocked and PumpLocked
        // both rely on that to match chunks with what OpenAL plays.
        m_queue.push_back({b, m_feedFrame, n});
        m_feedFrame += n;
    }
    // Wrapping here as well keeps the feed position a valid ring frame between calls while
    // looping.
    if (m_looping && m_feedFrame >= frames) m_feedFrame = 0;
}

// Empties the queue but keeps its OpenAL buffers as spares. The play position is lost with it and
// m_feedFrame stays as it was, so a caller reads the one before and sets the other after.
void SoundBuffer::DropQueueLocked() {
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);   // unqueues everything of a stopped source
    for (const QueuedChunk& c : m_queue) m_spare.push_back(c.alBuffer);
    m_queue.clear();
}

// Keeps a started ring going: takes back played chunks, refills, then looks at the source. The
// order matters, because only after the refill does an empty queue mean that the ring has ended
// rather than that the feed was late. It has to run again before the queued chunks are used up, or
// the sound has a gap.
void SoundBuffer::PumpLocked() {
    if (!m_started) return;
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    // The front of the source's queue and the front of m_queue are the same chunk, so they are
    // removed together. A source that ran dry has all its chunks processed, and it restarts on
    // fresh ones.
    for (; processed > 0 && !m_queue.empty(); --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(m_source, 1, &b);
        m_spare.push_back(b);
        m_queue.erase(m_queue.begin());
    }
    FillQueueLocked();
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    if (m_queue.empty()) {   // a ring played once has reached its end
        m_started = false;
        m_stoppedFrame = 0;
        m_feedFrame = 0;
    } else {
        alSourcePlay(m_source);   // the feed fell behind the mixer: carry on
    }
}

uint32_t SoundBuffer::WriteFrameLocked(uint32_t playFrame) const {
    // With nothing handed to the mixer, writing may begin right at the play cursor.
    if (!m_started) return playFrame;
    // Frames already handed to the mixer must not be written: on a ring the
    // end of the queue, on a static buffer a short lead (10 ms).
    if (m_streamed) return m_feedFrame % FrameCount();
    // At 44100 Hz the lead is 441 frames, so in a buffer of 1000 frames a play cursor at 900 gives
    // a write cursor at 341.
    return (playFrame + m_format.samplesPerSec / 100) % FrameCount();
}

// Does not set m_stoppedFrame: Stop stores the frame it read beforehand, and SimulateLoss stores
// 0.
void SoundBuffer::StopAlLocked() {
    if (m_streamed)
        DropQueueLocked();
    else
        alSourceStop(m_source);
    m_started = false;
}

// ---- the game's operations ------------------------------------------------

SoundResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                              uint32_t* bytes2, uint32_t flags) {
    // Lock hands out a scratch copy rather than the buffer's own bytes, and Unlock copies it back.
    // The outputs are reset before the other checks, so a refused lock leaves no old pointer with
    // the caller.
    if (!part1 || !bytes1) return SoundResult::InvalidParam;
    *part1 = nullptr;
    *bytes1 = 0;
    if (part2) *part2 = nullptr;
    if (bytes2) *bytes2 = 0;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    if (m_lost) return SoundResult::BufferLost;
    // There is one scratch area, so only one lock can be open at a time.
    if (m_locked) return SoundResult::InvalidCall;
    const uint32_t size = Bytes();
    // The write cursor replaces the given offset. The entire-buffer flag changes only the length,
    // so the two together lock the whole ring starting at the write cursor.
    if (flags & kLockFromWriteCursor) offset = WriteFrameLocked(PlayFrameLocked()) * m_format.blockAlign;
    if (flags & kLockEntireBuffer) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return SoundResult::InvalidParam;
    // A range past the end wraps round: with 1000 bytes, offset 800 and length 500, the first part
    // has 200 bytes and the second has 300 from the start.
    uint32_t first = std::min(bytes, size - offset);
    uint32_t second = bytes - first;
    // A caller that does not take both outputs of the second part gets a lock that ends at the end
    // of the buffer.
    if (!part2 || !bytes2) second = 0;
    m_lockScratch.resize(static_cast<size_t>(first) + second);
    // The scratch starts with the present bytes, so whatever the caller leaves unwritten goes back
    // unchanged.
    std::memcpy(m_lockScratch.data(), m_data.data() + offset, first);
    if (second) std::memcpy(m_lockScratch.data() + first, m_data.data(), second);
    m_locked = true;
    m_lockOffset = offset;
    m_lockBytes1 = first;
    m_lockBytes2 = second;
    *part1 = m_lockScratch.data();
    *bytes1 = first;
    if (second) {
        *part2 = m_lockScratch.data() + first;
        *bytes2 = second;
    }
    return SoundResult::Ok;
}

SoundResult SoundBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    if (!m_locked) return SoundResult::InvalidCall;
    uint8_t* scratch = m_lockScratch.data();
    // The pointers must be the ones Lock gave, but the counts may be smaller, and only that many
    // bytes are copied back. A refused call leaves the lock open, so Unlock can be called again
    // with the right values.
    if (part1 != scratch || bytes1 > m_lockBytes1) return SoundResult::InvalidParam;
    if (bytes2 > 0 && (part2 != scratch + m_lockBytes1 || bytes2 > m_lockBytes2)) return SoundResult::InvalidParam;
    std::memcpy(m_data.data() + m_lockOffset, scratch, bytes1);
    if (bytes2 > 0) std::memcpy(m_data.data(), scratch + m_lockBytes1, bytes2);
    m_locked = false;
    // A ring needs no render: new bytes are heard when the feed reaches them, while chunks already
    // queued keep the old ones.
    if (!m_streamed) {
        m_dirty = true;
        if (m_started) RenderStaticLocked();   // heard at once, from the same frame
    }
    return SoundResult::Ok;
}

SoundResult SoundBuffer::Play(bool looping) {
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    if (m_lost) return SoundResult::BufferLost;
    // A sound that has just run out must start again here instead of passing for one still
    // playing.
    SyncStateLocked();
    // Set before feeding or rendering, since both read it.
    m_looping = looping;
    if (m_streamed) {
        if (m_started) return SoundResult::Ok;   // a ring played once keeps feeding up to its end
        // Feeding resumes at the frame where the ring stopped. The queue is filled before the
        // source starts, because a source with nothing queued would stop at once.
        m_feedFrame = m_stoppedFrame;
        FillQueueLocked();
        alSourcePlay(m_source);
        m_started = true;
        return SoundResult::Ok;
    }
    // Used for static buffers only; a ring loops by being fed from its start again.
    alSourcei(m_source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    if (m_started) {
        RenderIfChangedLocked();
        return SoundResult::Ok;
    }
    RenderIfChangedLocked();
    // Follows the render, because the offset applies to the buffer attached to the source at that
    // moment.
    alSourcei(m_source, AL_SAMPLE_OFFSET, static_cast<ALint>(m_stoppedFrame));
    alSourcePlay(m_source);
    m_started = true;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::Stop() {
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    if (!m_started) return SoundResult::Ok;
    // Read before the stop, which drops a ring's queue and the position with it. Play continues
    // from this frame.
    uint32_t frame = PlayFrameLocked();
    if (!m_started) return SoundResult::Ok;   // it had just ended
    StopAlLocked();
    m_stoppedFrame = frame;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::GetStatus(uint32_t* status) {
    if (!status) return SoundResult::InvalidParam;
    *status = 0;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    SyncStateLocked();
    // Looping is reported only while the buffer plays, even though m_looping keeps its value after
    // a stop.
    if (m_started) *status |= kStatusPlaying | (m_looping ? kStatusLooping : 0);
    if (m_lost) *status |= kStatusBufferLost;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::Restore() {
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    if (!m_lost) return SoundResult::Ok;
    // Each call uses up one failure: after SimulateLoss(2), two calls return BufferLost and the
    // third restores.
    if (m_failedRestores > 0) {
        --m_failedRestores;
        return SoundResult::BufferLost;
    }
    m_lost = false;
    // The old content does not come back. The buffer returns as silence, and the caller has to
    // write its sound again.
    std::fill(m_data.begin(), m_data.end(), m_format.bitsPerSample == 8 ? 128 : 0);
    m_dirty = true;
    return SoundResult::Ok;
}

void SoundBuffer::SimulateLoss(int failedRestores) {
    if (!m_device) return;
    SoundDevice::Guard guard(*m_device);
    if (m_started) StopAlLocked();
    // A lost buffer forgets its position, so after Restore it plays from the start.
    m_stoppedFrame = 0;
    m_lost = true;
    m_failedRestores = std::max(failedRestores, 0);
}

SoundResult SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    if (play) *play = 0;
    if (write) *write = 0;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    // Both cursors come from one play frame under one lock, so they belong together. Either
    // pointer may be null.
    const uint32_t frame = PlayFrameLocked();
    if (play) *play = frame * m_format.blockAlign;
    if (write) *write = WriteFrameLocked(frame) * m_format.blockAlign;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetCurrentPosition(uint32_t play) {
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    // Rounds down to a whole frame: with a blockAlign of 4, byte 1003 means frame 250.
    const uint32_t frame = play / m_format.blockAlign;
    if (frame >= FrameCount()) return SoundResult::InvalidParam;
    SyncStateLocked();
    // A stopped buffer only remembers the frame, and the next Play starts there.
    if (!m_started) {
        m_stoppedFrame = frame;
        return SoundResult::Ok;
    }
    if (m_streamed) {
        // The queued chunks belong to the old position, so they are dropped and the ring is fed
        // again from the new frame.
        DropQueueLocked();
        m_feedFrame = frame;
        FillQueueLocked();
        alSourcePlay(m_source);
    } else {
        alSourcei(m_source, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
    }
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetVolume(int32_t volume) {
    // The control flag is checked first, so a buffer made without it gives this answer for any
    // volume.
    if (!(m_flags & kBufferCtrlVolume)) return SoundResult::ControlUnavailable;
    if (volume < kVolumeMin || volume > kVolumeMax) return SoundResult::InvalidParam;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    m_volume = volume;
    ApplyGainLocked();
    return SoundResult::Ok;
}

SoundResult SoundBuffer::GetVolume(int32_t* out) const {
    if (!out) return SoundResult::InvalidParam;
    if (!(m_flags & kBufferCtrlVolume)) return SoundResult::ControlUnavailable;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    *out = m_volume;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetPan(int32_t pan) {
    if (!(m_flags & kBufferCtrlPan)) return SoundResult::ControlUnavailable;
    if (pan < kPanLeft || pan > kPanRight) return SoundResult::InvalidParam;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    // An unchanged pan returns early and spares a playing static buffer a full render.
    if (pan == m_pan) return SoundResult::Ok;
    m_pan = pan;
    // A ring takes the new pan with the next chunk it feeds; a static buffer
    // renders again (at once when it is playing).
    m_dirty = true;
    if (m_started) RenderIfChangedLocked();
    return SoundResult::Ok;
}

SoundResult SoundBuffer::GetPan(int32_t* out) const {
    if (!out) return SoundResult::InvalidParam;
    if (!(m_flags & kBufferCtrlPan)) return SoundResult::ControlUnavailable;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    *out = m_pan;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetFrequency(uint32_t samplesPerSec) {
    if (!(m_flags & kBufferCtrlFrequency)) return SoundResult::ControlUnavailable;
    // The original-rate value is let through separately, so it need not lie within the allowed
    // range.
    if (samplesPerSec != kFrequencyOriginal && (samplesPerSec < kFrequencyMin || samplesPerSec > kFrequencyMax))
        return SoundResult::InvalidParam;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    m_frequency = samplesPerSec;
    ApplyFrequencyLocked();
    return SoundResult::Ok;
}

// While the original rate is set, the caller gets the format's rate in Hz rather than the marker
// value.
SoundResult SoundBuffer::GetFrequency(uint32_t* out) const {
    if (!out) return SoundResult::InvalidParam;
    if (!(m_flags & kBufferCtrlFrequency)) return SoundResult::ControlUnavailable;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    *out = m_frequency == kFrequencyOriginal ? m_format.samplesPerSec : m_frequency;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetEffects(std::span<const SoundEffectKind> effects) {
    if (!(m_flags & kBufferCtrlFx)) return SoundResult::ControlUnavailable;
    if (!m_device) return SoundResult::Uninitialized;
    SoundDevice::Guard guard(*m_device);
    // Without the sync, a sound that has already run out would still count as playing and block
    // the change.
    SyncStateLocked();
    if (m_started || m_locked) return SoundResult::InvalidCall;
    // Destroys the old slots, so a pointer from FindEffect must not be kept across this call. An
    // empty list removes all effects, and the same kind may appear more than once.
    m_effects.clear();
    for (SoundEffectKind kind : effects) m_effects.emplace_back(new SoundEffectSlot(*this, kind));
    m_dirty = true;
    return SoundResult::Ok;
}

// The index counts only slots of the asked kind: with echo, reverb, echo, asking for echo 1 gives
// the third slot. An index that is negative or too large gives null.
SoundEffectSlot* SoundBuffer::FindEffect(SoundEffectKind kind, int index) {
    for (const auto& fx : m_effects)
        if (fx->m_kind == kind && index-- == 0) return fx.get();
    return nullptr;
}

} // namespace plat
