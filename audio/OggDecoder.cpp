// Ogg Vorbis decoding: header reading, packet decoding and the conversion of
// the decoded floats to 16-bit frames.
#include "audio/OggDecoder.h"

#include "audio/MusicSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int16_t OggSampleToPcm(float sample) {
    float s = sample * 32767.0f;
    if (!(s == s)) return 0;
    s = std::clamp(s, -32767.0f, 32767.0f);
    return static_cast<int16_t>(static_cast<int>(s));   // truncates toward zero
}

COggDecoder::COggDecoder(CMusicSource* source) : m_pSource(source) { Init(); }

COggDecoder::~COggDecoder() { Clear(); }

int COggDecoder::ReadBlock() {
    char* buffer = ogg_sync_buffer(&m_Sync, kBlockBytes);
    if (!buffer) return 0;
    const int n = m_pSource->Read(buffer, kBlockBytes);
    ogg_sync_wrote(&m_Sync, n);
    return n;
}

void COggDecoder::ReleaseStates() {
    // The comment record is released too: its strings would otherwise leak at
    // every rewind, that is at every play and every loop of the music.
    if (m_bBlockUp) vorbis_block_clear(&m_Block);
    if (m_bDspUp) vorbis_dsp_clear(&m_Dsp);
    if (m_bInfoUp) {
        vorbis_comment_clear(&m_Comment);
        vorbis_info_clear(&m_Info);
    }
    if (m_bStreamUp) ogg_stream_clear(&m_Stream);
    if (m_bSyncUp) ogg_sync_clear(&m_Sync);
    m_bSyncUp = m_bStreamUp = m_bInfoUp = m_bDspUp = m_bBlockUp = false;
}

bool COggDecoder::FailInit() {
    ReleaseStates();
    return false;
}

bool COggDecoder::Init() {
    if (m_bInitialised) return true;
    if (!m_pSource) return false;
    m_pSource->Seek(0, 0);
    ogg_sync_init(&m_Sync);
    m_bSyncUp = true;
    ReadBlock();
    if (ogg_sync_pageout(&m_Sync, &m_Page) != 1) return FailInit();

    ogg_stream_init(&m_Stream, ogg_page_serialno(&m_Page));
    m_bStreamUp = true;
    vorbis_info_init(&m_Info);
    vorbis_comment_init(&m_Comment);
    m_bInfoUp = true;
    if (ogg_stream_pagein(&m_Stream, &m_Page) < 0 || ogg_stream_packetout(&m_Stream, &m_Packet) != 1 ||
        vorbis_synthesis_headerin(&m_Info, &m_Comment, &m_Packet) < 0)
        return FailInit();

    // The comment and setup headers. A header libvorbis refuses makes the
    // stream unplayable, so it fails here rather than in the decoder set-up.
    int headers = 0;
    while (headers < 2) {
        int result;
        while (headers < 2 && (result = ogg_sync_pageout(&m_Sync, &m_Page)) != 0) {
            if (result < 0) continue;   // a hole in the data: skip
            ogg_stream_pagein(&m_Stream, &m_Page);
            while (headers < 2) {
                result = ogg_stream_packetout(&m_Stream, &m_Packet);
                if (result == 0) break;
                if (result < 0 || vorbis_synthesis_headerin(&m_Info, &m_Comment, &m_Packet) < 0) return FailInit();
                ++headers;
            }
        }
        if (ReadBlock() == 0 && headers < 2) return FailInit();
    }

    if (vorbis_synthesis_init(&m_Dsp, &m_Info) != 0) return FailInit();
    m_bDspUp = true;
    if (vorbis_block_init(&m_Dsp, &m_Block) != 0) return FailInit();
    m_bBlockUp = true;
    m_nHeaderEnd = m_pSource->Tell();
    m_bInitialised = true;
    return true;
}

void COggDecoder::Clear() {
    if (!m_bInitialised) return;
    m_bEnd = false;
    m_bInitialised = false;
    ReleaseStates();
    Seek(0);
}

bool COggDecoder::Reset() {
    Clear();
    Init();
    Seek(0);
    return true;
}

void COggDecoder::Seek(int offset) {
    if (m_pSource) m_pSource->Seek(m_nHeaderEnd + offset, 0);
    m_bEnd = false;
}

bool COggDecoder::DecodeNextPacket() {
    while (!m_bEnd) {
        if (ogg_stream_packetout(&m_Stream, &m_Packet) > 0) {
            if (vorbis_synthesis(&m_Block, &m_Packet) == 0) vorbis_synthesis_blockin(&m_Dsp, &m_Block);
            return true;
        }
        const int result = ogg_sync_pageout(&m_Sync, &m_Page);
        if (result < 0) continue;
        if (result > 0) {
            ogg_stream_pagein(&m_Stream, &m_Page);   // a page of another logical stream is refused
            continue;
        }
        if (ReadBlock() == 0) m_bEnd = true;
    }
    return false;
}

int COggDecoder::Read(int16_t* out, unsigned bytes) {
    if (!m_bInitialised || !out) return 0;
    const int channels = m_Info.channels;
    if (channels < 1) return 0;
    unsigned wanted = bytes / (2u * static_cast<unsigned>(channels));
    unsigned delivered = 0;
    while (!m_bEnd && wanted > 0) {
        float** pcm = nullptr;
        const int n = vorbis_synthesis_pcmout(&m_Dsp, &pcm);
        if (n <= 0) {
            DecodeNextPacket();
            continue;
        }
        const unsigned take = std::min(static_cast<unsigned>(n), wanted);
        int16_t* dst = out + static_cast<size_t>(delivered) * channels;
        for (unsigned i = 0; i < take; ++i)
            for (int c = 0; c < channels; ++c) *dst++ = OggSampleToPcm(pcm[c][i]);
        vorbis_synthesis_read(&m_Dsp, static_cast<int>(take));
        wanted -= take;
        delivered += take;
    }
    return static_cast<int>(delivered * 2u * static_cast<unsigned>(channels));
}
