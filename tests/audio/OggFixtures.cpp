// Ogg fixtures the sample media writer cannot make: more than two channels,
// encoded here with vorbisenc.
#include "tests/audio/AudioTestSupport.h"

#include <vorbis/vorbisenc.h>

namespace audiotest {

// Encodes a quiet sine per channel into a complete Ogg Vorbis file held in memory. The three
// header packets are flushed to pages before any audio goes in; then all frames are submitted at
// once, and each analysed block passes through the bitrate stage into packets and pages. The
// encoder state is released in reverse order of its setup.
std::vector<uint8_t> MultichannelOgg(int channels, size_t frames) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, kRate, 0.1f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 5);
    ogg_packet headers[3];
    vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
    for (ogg_packet& h : headers) ogg_stream_packetin(&stream, &h);
    ogg_page page;
    // The page only points into the stream's own storage, so its bytes are copied out before the
    // next flush.
    auto keep = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    while (ogg_stream_flush(&stream, &page)) keep();
    float** in = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
    for (int c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i) in[c][i] = 0.1f * static_cast<float>(std::sin(0.01 * double(i) * (c + 1)));
    vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
    // A count of 0 declares the end of the input; without it the encoder would hold back the last
    // frames and mark no final packet.
    vorbis_analysis_wrote(&dsp, 0);
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) ogg_stream_packetin(&stream, &packet);
    }
    while (ogg_stream_flush(&stream, &page)) keep();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace audiotest
