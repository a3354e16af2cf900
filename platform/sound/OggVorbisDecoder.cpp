// Ogg Vorbis decoding: header reading, packet decoding and the conversion of
// the decoded floats to 16-bit frames.
#include "platform/sound/OggVorbisDecoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>

namespace plat {

// Full scale maps to -32767..32767, so -32768 never comes out. A sample of 0.5 becomes 16383.5 and
// is stored as 16383; 1.5 is clamped to 32767.
int16_t VorbisSampleToPcm(float sample) {
    float s = sample * 32767.0f;
    // Only NaN differs from itself. It has to be caught before the clamp, which would let it
    // through to an integer conversion with no defined result.
    if (!(s == s)) return 0;
    s = std::clamp(s, -32767.0f, 32767.0f);
    return static_cast<int16_t>(static_cast<int>(s));   // truncates toward zero
}

// The library states of one open stream. The flags record how far Open got, so a half-built Codec
// can be destroyed at any point.
struct OggVorbisDecoder::Codec {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    ogg_page page{};
    ogg_packet packet{};
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    // Which states hold something to release.
    bool syncUp = false, streamUp = false, infoUp = false, dspUp = false, blockUp = false;

    ~Codec() { Release(); }

    // Releases in the reverse order of set-up, since the block refers to the dsp state and that to
    // the info. Clearing the flags makes a second call do nothing.
    void Release() {
        // The comment record is released too: its strings would otherwise leak
        // at every rewind, that is at every play and every loop of the music.
        if (blockUp) vorbis_block_clear(&block);
        if (dspUp) vorbis_dsp_clear(&dsp);
        if (infoUp) {
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
        }
        if (streamUp) ogg_stream_clear(&stream);
        if (syncUp) ogg_sync_clear(&sync);
        syncUp = streamUp = infoUp = dspUp = blockUp = false;
    }
};

OggVorbisDecoder::OggVorbisDecoder(ByteReader reader) : m_Read(std::move(reader)) {}

OggVorbisDecoder::~OggVorbisDecoder() = default;

bool OggVorbisDecoder::IsOpen() const { return m_bOpen; }

int OggVorbisDecoder::Channels() const { return m_bOpen ? m_pCodec->info.channels : 0; }

int OggVorbisDecoder::Rate() const { return m_bOpen ? static_cast<int>(m_pCodec->info.rate) : 0; }

// Moves up to kBlockBytes from the reader into the sync buffer and returns how many arrived. A
// missing reader or a negative result counts as 0, which callers take as the end of the data.
int OggVorbisDecoder::ReadBlock() {
    char* buffer = ogg_sync_buffer(&m_pCodec->sync, kBlockBytes);
    if (!buffer) return 0;
    const int n = m_Read ? std::max(m_Read(buffer, kBlockBytes), 0) : 0;
    ogg_sync_wrote(&m_pCodec->sync, n);
    return n;
}

// Destroying the Codec releases whatever was set up so far; m_bOpen is still false at this point.
bool OggVorbisDecoder::FailOpen() {
    m_pCodec.reset();
    return false;
}

bool OggVorbisDecoder::Open() {
    if (m_bOpen) return true;
    m_pCodec = std::make_unique<Codec>();
    Codec& c = *m_pCodec;
    ogg_sync_init(&c.sync);
    c.syncUp = true;
    ReadBlock();
    // Anything but 1 means that the first block does not begin with a complete Ogg page, and
    // opening fails.
    if (ogg_sync_pageout(&c.sync, &c.page) != 1) return FailOpen();

    // The stream takes the serial number of the first page, so pages of other logical streams are
    // refused later on.
    ogg_stream_init(&c.stream, ogg_page_serialno(&c.page));
    c.streamUp = true;
    vorbis_info_init(&c.info);
    vorbis_comment_init(&c.comment);
    c.infoUp = true;
    if (ogg_stream_pagein(&c.stream, &c.page) < 0 || ogg_stream_packetout(&c.stream, &c.packet) != 1 ||
        vorbis_synthesis_headerin(&c.info, &c.comment, &c.packet) < 0)
        return FailOpen();

    // The comment and setup headers.
    int headers = 0;
    // The two remaining headers may share a page or spread over several, so packets are drained
    // from each page before the next is taken, and another block is read when no page is complete.
    while (headers < 2) {
        int result;
        while (headers < 2 && (result = ogg_sync_pageout(&c.sync, &c.page)) != 0) {
            if (result < 0) continue;   // a hole in the data: skip
            ogg_stream_pagein(&c.stream, &c.page);
            while (headers < 2) {
                result = ogg_stream_packetout(&c.stream, &c.packet);
                if (result == 0) break;
                if (result < 0 || vorbis_synthesis_headerin(&c.info, &c.comment, &c.packet) < 0) return FailOpen();
                ++headers;
            }
        }
        // This also reads once after both headers are in. Those bytes wait in sync for
        // DecodeNextPacket, so an empty read fails only while a header is missing.
        if (ReadBlock() == 0 && headers < 2) return FailOpen();
    }

    if (vorbis_synthesis_init(&c.dsp, &c.info) != 0) return FailOpen();
    c.dspUp = true;
    if (vorbis_block_init(&c.dsp, &c.block) != 0) return FailOpen();
    c.blockUp = true;
    m_bOpen = true;
    m_bEnd = false;
    return true;
}

// The reader is not rewound here; a later Open reads on from wherever it stands.
void OggVorbisDecoder::Close() {
    m_pCodec.reset();
    m_bOpen = false;
    m_bEnd = false;
}

// Takes the next packet from the nearest source that has one: the current stream, then a page
// already buffered, then a new block. Needs an open codec. True means a packet was consumed, not
// that it gave samples.
bool OggVorbisDecoder::DecodeNextPacket() {
    Codec& c = *m_pCodec;
    while (!m_bEnd) {
        if (ogg_stream_packetout(&c.stream, &c.packet) > 0) {
            // A packet that fails to decode is skipped and playback goes on with the next one.
            if (vorbis_synthesis(&c.block, &c.packet) == 0) vorbis_synthesis_blockin(&c.dsp, &c.block);
            return true;
        }
        const int result = ogg_sync_pageout(&c.sync, &c.page);
        if (result < 0) continue;
        if (result > 0) {
            ogg_stream_pagein(&c.stream, &c.page);   // a page of another logical stream is refused
            continue;
        }
        // The end is set only when no packet or page is left and the reader gives nothing more.
        if (ReadBlock() == 0) m_bEnd = true;
    }
    return false;
}

// Fills out with interleaved samples, so it must hold frames times the channel count. On an open
// stream, fewer frames than asked for come back only at its end.
unsigned OggVorbisDecoder::ReadFrames(int16_t* out, unsigned frames) {
    if (!m_bOpen || !out) return 0;
    Codec& c = *m_pCodec;
    const int channels = c.info.channels;
    if (channels < 1) return 0;
    unsigned delivered = 0;
    while (!m_bEnd && frames > 0) {
        float** pcm = nullptr;
        const int n = vorbis_synthesis_pcmout(&c.dsp, &pcm);
        if (n <= 0) {
            // The result can be ignored: at the end m_bEnd stops the loop, and a packet without
            // samples just leads to another round.
            DecodeNextPacket();
            continue;
        }
        const unsigned take = std::min(static_cast<unsigned>(n), frames);
        // After 100 stereo frames, writing goes on at sample 200.
        int16_t* dst = out + static_cast<size_t>(delivered) * channels;
        for (unsigned i = 0; i < take; ++i)
            for (int ch = 0; ch < channels; ++ch) *dst++ = VorbisSampleToPcm(pcm[ch][i]);
        // Tells the library how much was used. With 1024 frames ready and 300 wanted, the other
        // 724 are offered again on the next call.
        vorbis_synthesis_read(&c.dsp, static_cast<int>(take));
        frames -= take;
        delivered += take;
    }
    return delivered;
}

} // namespace plat
