// The music player's decoder on top of the platform's Ogg Vorbis decoding:
// where the audio starts in the source, rewinds and seeks.
#include "audio/OggDecoder.h"

#include "audio/MusicSource.h"

COggDecoder::COggDecoder(CMusicSource* source)
    : m_pSource(source), m_Codec([this](char* out, int bytes) { return m_pSource->Read(out, bytes); }) {
    Init();
}

COggDecoder::~COggDecoder() { Clear(); }

bool COggDecoder::Init() {
    if (m_Codec.IsOpen()) return true;
    if (!m_pSource) return false;
    m_pSource->Seek(0, 0);
    if (!m_Codec.Open()) return false;
    m_nHeaderEnd = m_pSource->Tell();
    return true;
}

void COggDecoder::Clear() {
    if (!m_Codec.IsOpen()) return;
    m_Codec.Close();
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
    m_Codec.Resume();
}

int COggDecoder::Read(int16_t* out, unsigned bytes) {
    const int channels = m_Codec.Channels();
    if (!out || channels < 1) return 0;
    const unsigned frameBytes = 2u * static_cast<unsigned>(channels);
    return static_cast<int>(m_Codec.ReadFrames(out, bytes / frameBytes) * frameBytes);
}
