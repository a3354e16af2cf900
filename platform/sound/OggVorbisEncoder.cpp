// Ogg Vorbis encoding with libvorbisenc, one logical stream per call.
#include "platform/sound/OggVorbisEncoder.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace plat {
namespace {

// Turns interleaved 16-bit frames into a complete Ogg Vorbis stream in memory. Three header
// packets go out first, then the samples pass through libvorbis in blocks of up to 1024 frames.
// Finished packets move into one Ogg stream, and its pages are appended to the output, header
// bytes before body bytes. The libvorbis states build on one another, so they are set up from the
// info to the block and cleared the other way round.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

bool EncodeOggVorbis(const int16_t* frames, size_t frameCount, int channels, int samplesPerSec, float quality,
                     std::vector<uint8_t>& out, uint32_t serialNumber) {
    // Cleared before the checks, so a refused call leaves an empty vector. Null frames pass only
    // with a count of 0, which still gives a stream with headers.
    out.clear();
    if (channels < 1 || channels > kMaxVorbisChannels || samplesPerSec <= 0 || (!frames && frameCount)) return false;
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
        // 2500 frames go in as 1024, 1024 and 452, then a last round of 0.
        size_t n = std::min(kBlock, frameCount - done);
        if (n > 0) {
            // The libvorbis buffer is planar: in stereo, the right sample of frame 3 is frames[7]
            // and lands in in[1][3].
            float** in = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    in[c][i] = frames[(done + i) * static_cast<size_t>(channels) + c] / 32768.0f;
            done += n;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));   // 0 marks the end
        // One write may complete no block or several, so blocks are drained until none is left.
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

} // namespace plat
