// COggDecoder: the music player's decoder. It serves the platform's Ogg Vorbis
// decoder the bytes of a music source, remembers where the stream headers end
// so a rewind or a seek lands on the first audio page, and hands out 16-bit
// interleaved PCM.
#pragma once
#include "platform/sound/OggVorbisDecoder.h"

#include <cstdint>

class CMusicSource;

class COggDecoder {
public:
    // Reads the stream headers at once; IsInitialised tells whether that worked.
    explicit COggDecoder(CMusicSource* source);
    virtual ~COggDecoder();
    COggDecoder(const COggDecoder&) = delete;
    COggDecoder& operator=(const COggDecoder&) = delete;

    virtual bool IsEnd() const { return m_Codec.AtEnd(); }
    virtual void Stop() {}
    // Starts the stream again from its first audio page; always true.
    virtual bool Reset();
    // Source position = header end + offset (limited by the source); the
    // decoder states stay as they are.
    virtual void Seek(int offset);
    // Fills out with whole frames; returns the bytes written, a multiple of
    // 2 x channels, less than asked only at the end of the stream.
    virtual int Read(int16_t* out, unsigned bytes);
    virtual int GetRate() const { return m_Codec.Rate(); }

    int GetChannels() const { return m_Codec.Channels(); }
    bool IsInitialised() const { return m_Codec.IsOpen(); }

    bool Init();
    void Clear();

private:
    int32_t m_nHeaderEnd = 0;
    CMusicSource* m_pSource;
    plat::OggVorbisDecoder m_Codec;
};
