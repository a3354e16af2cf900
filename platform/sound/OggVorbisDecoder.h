// OggVorbisDecoder: the first logical Ogg Vorbis stream of a byte source,
// decoded with libogg and libvorbis into interleaved 16-bit frames. The
// music player above owns the bytes and where they are read from.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

// A decoded sample as 16-bit PCM: times 32767, truncated toward zero, kept
// within -32767..32767 (NaN is silence).
int16_t VorbisSampleToPcm(float sample);

class OggVorbisDecoder {
public:
    // Fills `out` with up to `bytes` bytes of the encoded stream from where
    // its owner stands; 0 at the end.
    using ByteReader = std::function<int(char* out, int bytes)>;
    static constexpr int kBlockBytes = 4096;   // what one read asks of the reader

    explicit OggVorbisDecoder(ByteReader reader);
    ~OggVorbisDecoder();
    OggVorbisDecoder(const OggVorbisDecoder&) = delete;
    OggVorbisDecoder& operator=(const OggVorbisDecoder&) = delete;

    // Reads the three stream headers. False, with nothing held, when the bytes
    // are not Vorbis or stop before the headers end; a header libvorbis refuses
    // makes the stream unplayable, so it fails here already.
    bool Open();
    // Lets go of every decoder state; Open may follow again.
    void Close();
    bool IsOpen() const;

    int Channels() const;   // 0 when not open
    int Rate() const;       // 0 when not open

    // Decodes up to `frames` whole frames into `out` (frames x channels
    // samples); returns the frames written, fewer than asked only when the
    // reader ran dry. A page of another logical stream is refused.
    unsigned ReadFrames(int16_t* out, unsigned frames);
    // The reader gave nothing at the last ask.
    bool AtEnd() const { return m_bEnd; }
    // The owner moved the reader: it may give more again. The decoder states
    // stay as they are.
    void Resume() { m_bEnd = false; }

private:
    struct Codec;   // libogg's and libvorbis's states

    bool DecodeNextPacket();
    int ReadBlock();   // one block from the reader into the sync state; the bytes read
    bool FailOpen();   // releases what a failed Open had set up; false

    ByteReader m_Read;
    std::unique_ptr<Codec> m_pCodec;
    bool m_bOpen = false;
    bool m_bEnd = false;
};

} // namespace plat
