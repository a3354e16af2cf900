// Wave file images and the sample files the media tools write.
#include "platform/sound/SampleMedia.h"

#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace plat {

// Builds sample media in memory and saves it: float samples are scaled to PCM bytes, PCM bytes are
// wrapped in a wave header, and finished bytes are written to a file. The steps share no state,
// and both builders write through a ByteWriter into a vector reserved for the full size.
std::vector<uint8_t> FloatToPcm(const float* samples, size_t count, int bitsPerSample) {
    std::vector<uint8_t> out;
    out.reserve(count * (bitsPerSample == 8 ? 1 : 2));
    ByteWriter w(out);
    for (size_t i = 0; i < count; ++i) {
        float c = std::clamp(samples[i], -1.0f, 1.0f);
        if (bitsPerSample == 8) {
            // Silence sits at 128: -1 gives 1 and 1 gives 255.
            w.WriteU8(static_cast<uint8_t>(std::lround(c * 127.0f) + 128));
        } else {
            w.WriteI16(static_cast<int16_t>(std::lround(c * 32767.0f)));
        }
    }
    return out;
}

std::vector<uint8_t> MakeWaveFile(const WaveFormat& format, const void* data, size_t bytes) {
    const uint32_t size = static_cast<uint32_t>(bytes);
    const uint32_t padded = size + (size & 1);
    std::vector<uint8_t> out;
    out.reserve(44 + padded);
    ByteWriter w(out);
    w.WriteText("RIFF");
    // The RIFF size counts what follows it. 5 data bytes are padded to 6 and give 42 here, while
    // the data chunk still states 5.
    w.WriteU32(36 + padded);
    w.WriteText("WAVE");
    w.WriteText("fmt ");
    w.WriteU32(16);
    w.WriteU16(format.formatTag);
    w.WriteU16(format.channels);
    w.WriteU32(format.samplesPerSec);
    w.WriteU32(format.avgBytesPerSec);
    w.WriteU16(format.blockAlign);
    w.WriteU16(format.bitsPerSample);
    w.WriteText("data");
    w.WriteU32(size);
    w.WriteBytes(data, size);
    w.WriteZeros(size & 1);
    return out;
}

bool SaveSampleFile(std::string_view dataName, const std::vector<uint8_t>& bytes) {
    // Parents come first: sounds, then sounds\weapons. The file write alone decides the result.
    for (size_t cut = dataName.find_first_of("\\/"); cut != std::string_view::npos;
         cut = dataName.find_first_of("\\/", cut + 1))
        MakeFolder(dataName.substr(0, cut));
    if (WriteWholeFile(dataName, bytes.data(), bytes.size())) return true;
    std::string line = "Cannot write ";
    line += dataName;
    LogLine(line);
    return false;
}

} // namespace plat
