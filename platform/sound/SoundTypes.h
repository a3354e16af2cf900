// Values shared by the sound device and its buffers: wave formats, results,
// buffer flags, and the conversions from the game's units to mixer gains.
#pragma once
#include <cstdint>

namespace plat {

// A direction or position in the game's left-handed space (x right, y up,
// z forward); 12 bytes like the engine's vectors.
struct SoundVector {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The format record of a wave file's "fmt " chunk.
struct WaveFormat {
    uint16_t formatTag = 0;         // 1 = PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;        // bytes per frame
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

constexpr uint16_t kWaveFormatPcm = 1;

// A PCM format with the derived fields filled in.
WaveFormat PcmFormat(int channels, int samplesPerSec, int bitsPerSample);

enum class SoundResult : uint8_t {
    Ok,
    Allocated,           // the output is taken by someone else
    BadFormat,           // a wave format the device does not play
    BufferTooSmall,
    ControlUnavailable,  // the buffer was not created with the control asked for
    InvalidCall,         // not now (a locked buffer, effects on a playing one, ...)
    InvalidParam,
    NoAggregation,
    OutOfMemory,
    Uninitialized,       // the device is gone
    Unsupported,
    BufferLost,
    NoDriver,            // no output could be opened
    Generic,
};

// The name the game prints for a result ("DSERR_INVALIDPARAM"; "DS_OK" for Ok).
const char* SoundResultName(SoundResult result);

// Buffer capabilities, with the bit values the game's buffer descriptions use.
constexpr uint32_t kBufferPrimary = 0x1;
constexpr uint32_t kBufferStatic = 0x2;                  // a hint only
constexpr uint32_t kBufferCtrl3D = 0x10;
constexpr uint32_t kBufferCtrlFrequency = 0x20;
constexpr uint32_t kBufferCtrlPan = 0x40;
constexpr uint32_t kBufferCtrlVolume = 0x80;
constexpr uint32_t kBufferCtrlFx = 0x200;
constexpr uint32_t kBufferGetCurrentPosition2 = 0x10000;  // accepted; cursors are always exact
constexpr uint32_t kBufferMute3DAtMaxDistance = 0x20000;

// SoundBuffer::GetStatus bits.
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusBufferLost = 0x2;
constexpr uint32_t kStatusLooping = 0x4;

// SoundBuffer::Lock flags.
constexpr uint32_t kLockFromWriteCursor = 0x1;
constexpr uint32_t kLockEntireBuffer = 0x2;

// Volume and pan are hundredths of a decibel; frequency is in samples per second.
constexpr int32_t kVolumeMin = -10000;   // silence
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanCenter = 0;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kFrequencyOriginal = 0;
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 200000;

// Buffer sizes a device accepts, in bytes.
constexpr uint32_t kBufferBytesMin = 4;
constexpr uint32_t kBufferBytesMax = 0x0FFFFFFF;

// Linear gain of an attenuation in hundredths of a decibel: 0 -> 1, -2000 -> 0.1;
// kVolumeMin and below are silence (exactly 0).
float VolumeToGain(int32_t hundredthsOfDb);

// Pan attenuates one side only: a pan of +p lowers the left channel by p
// hundredths of a decibel and leaves the right one whole (and the mirror for -p).
struct ChannelGains {
    float left = 1.0f;
    float right = 1.0f;
};
ChannelGains PanToGains(int32_t pan);

// Gain of a 3D sound at a distance: 1 up to the minimum distance, then
// min / (min + rolloff * (d - min)) up to the maximum distance, where it stays.
// (A buffer with kBufferMute3DAtMaxDistance is silent beyond the maximum.)
float InverseDistanceGain(float distance, float minDistance, float maxDistance, float rolloff);

enum class Mode3D : uint8_t {
    Normal,        // position in world space
    HeadRelative,  // position relative to the listener
    Disabled,      // no 3D processing: heard at the listener's head
};

// When a 3D setting takes effect: now, or at the listener's next commit.
enum class Apply : uint8_t { Immediate, Deferred };

// Echo: each channel repeats after its delay, fed back by `feedback` percent;
// `wetDryMix` percent of the output is echo. With panDelay the repeats swap
// sides on every pass.
struct EchoParams {
    float wetDryMix = 50.0f;    // 0..100
    float feedback = 50.0f;     // 0..100
    float leftDelay = 500.0f;   // 1..2000 ms
    float rightDelay = 500.0f;  // 1..2000 ms
    int32_t panDelay = 0;       // 0 or 1
};
bool ValidEchoParams(const EchoParams& params);

// Reverb after the classic studio model: input gain, reverb mix and the
// high-frequency share of the reverb time.
struct ReverbParams {
    float inGain = 0.0f;             // -96..0 dB
    float reverbMix = 0.0f;          // -96..0 dB
    float reverbTime = 1000.0f;      // 0.001..3000 ms
    float highFreqRTRatio = 0.001f;  // 0.001..0.999
};
bool ValidReverbParams(const ReverbParams& params);

enum class SoundEffectKind : uint8_t { Echo, Reverb };

} // namespace plat
