// CMusicStreamer: the music player. It keeps a whole Ogg Vorbis file in
// memory, decodes it on demand and streams the PCM into a small looping ring
// buffer that its own worker thread refills every 20 ms (every 1 ms while the
// end of the piece is pending).
#pragma once
#include "audio/WorkerThread.h"

#include <cstdint>
#include <memory>

class CMusicSource;
class COggDecoder;
namespace plat {
class SoundBuffer;
class SoundDevice;
} // namespace plat

class CMusicStreamer : public CWorkerThread {
public:
    static constexpr uint32_t kRingBytesPerChannel = 0x4800;   // 9216 frames, about 0.21 s at 44.1 kHz
    static constexpr uint32_t kRingFlags = 0x100C2;            // cursor, volume, pan, static
    static constexpr int kRingRate = 44100;                    // every piece plays at this rate
    static constexpr int32_t kMargin = 512;                    // bytes kept free behind the play cursor
    static constexpr uint32_t kStartCursor = 4096;             // the first refill fills up to 512 before it
    static constexpr uint32_t kPlayFrom = 1024;                // playback starts this far into the music
    static constexpr int kRefillMs = 20;
    static constexpr int kEndPendingMs = 1;

    // Starts the worker thread at once; it idles until something plays.
    // Without `startThread` nothing refills but Play and explicit Refill calls
    // (tests drive the ring that way).
    explicit CMusicStreamer(plat::SoundDevice* device, bool startThread = true);
    ~CMusicStreamer() override;

    // Reads the file and its stream headers and makes the ring buffer (the
    // file's own channel count, 44100 Hz). False when already open, when the
    // worker thread could not be started (nothing would refill the ring),
    // for a file that cannot be read, that is no Ogg Vorbis stream, or when
    // the ring cannot be made (the device takes 1 or 2 channels).
    bool Open(const char* path);
    // Stops, then starts from the beginning of the music.
    void Play(double volume, double pan, bool loop);
    void Stop();
    void Pause();
    void Resume();
    void Close();
    // -10000 below 0.05, else (1 - volume) x -5000; pan x 10000. A value
    // the buffer does not take leaves the one it had. No lock (the thread
    // never touches volume or pan).
    void SetVolume(double volume);
    void SetPan(double pan);

    // Tops the ring up from the write position to the margin behind the play
    // cursor and follows the end of the stream: stops a piece played once,
    // rewinds a looping one. The caller holds the lock.
    void Refill();

    // State, for the sound manager and tests (read under the lock when the
    // thread runs).
    bool IsOpen() const { return m_bOpen; }
    bool IsPlaying() const { return m_bPlaying; }
    bool IsLooping() const { return m_bLooping; }
    bool EndSeen() const { return m_bEndSeen; }
    int32_t WritePosition() const { return m_nWritePos; }
    int32_t WriteLength() const { return m_nWriteLen; }
    int32_t EndPosition() const { return m_nEndPos; }
    bool EndBehind() const { return m_nEndBehind != 0; }
    double Volume() const { return m_dVolume; }
    plat::SoundBuffer* Buffer() const { return m_pBuffer.get(); }
    COggDecoder* Decoder() const { return m_pDecoder.get(); }
    uint32_t RingBytes() const;
    // Wall-clock seconds the thread has spent refilling (decoding and
    // writing), taken under the lock: what the music costs the thread.
    double BusySeconds();

protected:
    int Run() override;

private:
    bool CreateBuffer(int channels);

    plat::SoundDevice* m_pDevice;
    bool m_bEndSeen = false;
    int32_t m_nWritePos = 0;
    int32_t m_nWriteLen = 0;
    int32_t m_nMargin = kMargin;
    int32_t m_nEndPos = -1;
    int32_t m_nEndBehind = 0;
    std::unique_ptr<plat::SoundBuffer> m_pBuffer;
    bool m_bPlaying = false;
    bool m_bLooping = false;
    double m_dVolume = 0.0;
    bool m_bOpen = false;
    std::unique_ptr<COggDecoder> m_pDecoder;
    std::unique_ptr<CMusicSource> m_pSource;
    bool m_bThreadFailed = false;
    double m_dBusySeconds = 0.0;
};
