// Wave file images and the sample files the media tools write.
#include "platform/sound/SampleMedia.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace plat {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }
} // namespace

std::vector<uint8_t> FloatToPcm(const float* samples, size_t count, int bitsPerSample) {
    std::vector<uint8_t> out;
    out.reserve(count * (bitsPerSample == 8 ? 1 : 2));
    for (size_t i = 0; i < count; ++i) {
        float c = std::clamp(samples[i], -1.0f, 1.0f);
        if (bitsPerSample == 8) {
            out.push_back(static_cast<uint8_t>(std::lround(c * 127.0f) + 128));
        } else {
            Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
        }
    }
    return out;
}

std::vector<uint8_t> MakeWaveFile(const WaveFormat& format, const void* data, size_t bytes) {
    const uint32_t size = static_cast<uint32_t>(bytes);
    const uint32_t padded = size + (size & 1);
    std::vector<uint8_t> out;
    out.reserve(44 + padded);
    PutTag(out, "RIFF");
    Put32(out, 36 + padded);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, format.formatTag);
    Put16(out, format.channels);
    Put32(out, format.samplesPerSec);
    Put32(out, format.avgBytesPerSec);
    Put16(out, format.blockAlign);
    Put16(out, format.bitsPerSample);
    PutTag(out, "data");
    Put32(out, size);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (size) out.insert(out.end(), p, p + size);
    if (size & 1) out.push_back(0);
    return out;
}

bool SaveSampleFile(std::string_view dataName, const std::vector<uint8_t>& bytes) {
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
