// Wave file images and Ogg Vorbis encoding.
#include "platform/sound/SampleMedia.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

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

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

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

bool EncodeOggVorbis(const int16_t* frames, size_t frameCount, int channels, int samplesPerSec, float quality,
                     std::vector<uint8_t>& out, uint32_t serialNumber) {
    out.clear();
    if (channels < 1 || channels > 2 || samplesPerSec <= 0 || (!frames && frameCount)) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, samplesPerSec, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "Kyrin2 tools");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(serialNumber));

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // The headers end on a page of their own, as decoders expect.
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

    constexpr size_t kBlock = 1024;
    size_t done = 0;
    bool finished = false;
    while (!finished) {
        size_t n = std::min(kBlock, frameCount - done);
        if (n > 0) {
            float** in = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    in[c][i] = frames[(done + i) * static_cast<size_t>(channels) + c] / 32768.0f;
            done += n;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));   // 0 marks the end
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) AppendPage(out, page);
            }
        }
        if (n == 0) finished = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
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
