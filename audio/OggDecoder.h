// COggDecoder: decodes the first logical Ogg Vorbis stream of a music source
// into 16-bit interleaved PCM with libogg and libvorbis.
#pragma once
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>

class CMusicSource;

// A decoded sample as 16-bit PCM: times 32767, truncated toward zero, kept
// within -32767..32767 (NaN is silence).
int16_t OggSampleToPcm(float sample);

class COggDecoder {
public:
    static constexpr int kBlockBytes = 4096;   // source reads into the sync state

    // Reads the stream headers at once; IsInitialised tells whether that worked.
    explicit COggDecoder(CMusicSource* source);
    virtual ~COggDecoder();
    COggDecoder(const COggDecoder&) = delete;
    COggDecoder& operator=(const COggDecoder&) = delete;

    virtual bool IsEnd() const { return m_bEnd; }
    virtual void Stop() {}
    // Starts the stream again from its first audio page; always true.
    virtual bool Reset();
    // Source position = header end + offset (limited by the source); the
    // decoder states stay as they are.
    virtual void Seek(int offset);
    // Fills out with whole frames; returns the bytes written, a multiple of
    // 2 x channels, less than asked only at the end of the stream.
    virtual int Read(int16_t* out, unsigned bytes);
    virtual int GetRate() const { return m_bInitialised ? static_cast<int>(m_Info.rate) : 0; }

    int GetChannels() const { return m_bInitialised ? m_Info.channels : 0; }
    bool IsInitialised() const { return m_bInitialised; }

    bool Init();
    void Clear();

private:
    bool DecodeNextPacket();
    // Reads one block from the source into the sync state; the bytes read.
    int ReadBlock();
    // Releases whatever a failed Init had set up; returns false.
    bool FailInit();
    void ReleaseStates();

    bool m_bInitialised = false;
    int32_t m_nHeaderEnd = 0;
    CMusicSource* m_pSource;
    bool m_bEnd = false;

    ogg_sync_state m_Sync{};
    ogg_stream_state m_Stream{};
    ogg_page m_Page{};
    ogg_packet m_Packet{};
    vorbis_info m_Info{};
    vorbis_comment m_Comment{};
    vorbis_dsp_state m_Dsp{};
    vorbis_block m_Block{};

    // Which states hold something to release.
    bool m_bSyncUp = false, m_bStreamUp = false, m_bInfoUp = false, m_bDspUp = false, m_bBlockUp = false;
};
