// The Ogg Vorbis encoder of the media tools (and the tests that need music
// files). It lives in its own library, zorv_media_tools: the game decodes
// music but never encodes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// A Vorbis stream stores its channel count in one byte.
inline constexpr int kMaxVorbisChannels = 255;

// Encodes interleaved 16-bit frames (1 to kMaxVorbisChannels channels, in
// the order given) as one Ogg Vorbis stream with variable bit rate at
// `quality` (-0.1..1). False when the encoder refuses the settings.
bool EncodeOggVorbis(const int16_t* frames, size_t frameCount, int channels, int samplesPerSec, float quality,
                     std::vector<uint8_t>& out, uint32_t serialNumber = 1);

} // namespace plat
