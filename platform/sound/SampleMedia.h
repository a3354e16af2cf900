// Writing sample media: a PCM wave file image and an Ogg Vorbis encoding, for
// the tools that author the game's sounds and music and for tests that need
// such files.
#pragma once
#include "platform/sound/SoundTypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plat {

// Float samples (-1..1, clamped) as PCM bytes: 8-bit unsigned or 16-bit
// little-endian signed, full scale 127 / 32767.
std::vector<uint8_t> FloatToPcm(const float* samples, size_t count, int bitsPerSample);

// The bytes of a RIFF/WAVE file: the 12-byte header, a 16-byte "fmt " chunk
// and the "data" chunk (padded to an even length), 44 bytes before the data.
std::vector<uint8_t> MakeWaveFile(const WaveFormat& format, const void* data, size_t bytes);

// Encodes interleaved 16-bit frames (1 or 2 channels) as one Ogg Vorbis
// stream with variable bit rate at `quality` (-0.1..1). False when the
// encoder refuses the settings.
bool EncodeOggVorbis(const int16_t* frames, size_t frameCount, int channels, int samplesPerSec, float quality,
                     std::vector<uint8_t>& out, uint32_t serialNumber = 1);

// Writes a file under the data root (sounds\weapons\exp1.wav), making the
// folders on its way; false with a log line when it cannot.
bool SaveSampleFile(std::string_view dataName, const std::vector<uint8_t>& bytes);

} // namespace plat
