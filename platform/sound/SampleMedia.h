// Writing sample media: a PCM wave file image, and the files the tools that
// author the game's sounds and music write (the Ogg Vorbis encoder has its own
// library, platform/sound/OggVorbisEncoder.h, outside the game).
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

// Writes a file under the data root (sounds\weapons\exp1.wav), making the
// folders on its way; false with a log line when it cannot.
bool SaveSampleFile(std::string_view dataName, const std::vector<uint8_t>& bytes);

} // namespace plat
