// A movie file opened for playing: the demuxer, the video and audio decoders
// and the event queue the movie window drains. Pictures come out as
// A8R8G8B8 at the movie's own size, top row first, with their presentation
// times; sound comes out as 16-bit PCM for the audio layer's streamed buffer.
// Built on FFmpeg's libraries, which no other folder sees.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::video {

// The codes the stream puts on its event queue, numbered as the movie window
// has always known them.
enum MovieEventCode : int32_t {
    kEventComplete = 1,                  // every frame has been shown its time
    kEventUserAbort = 2,
    kEventErrorAbort = 3,                // the file stopped being readable
    kEventStreamErrorStopped = 6,        // a frame or a sound could not be decoded
    kEventStreamErrorStillPlaying = 7,
    kEventErrorStillPlaying = 8,
};

struct MovieFrame {
    double time = 0.0;              // seconds from the first frame
    std::vector<uint32_t> argb;     // Width() x Height(), top row first
};

class MovieStream {
public:
    // The largest picture taken, each way: anything bigger is refused at open.
    static constexpr int kMaxSide = 2048;
    // Decoded pictures waiting to be shown at most; reading sound ahead stops
    // there rather than keep more pictures.
    static constexpr size_t kMaxQueuedFrames = 16;
    // Sound decoded and not taken is kept for this long at most (a movie
    // played without a sound device), the oldest given up first.
    static constexpr int kMaxQueuedSoundSeconds = 4;

    // Opens a data name ("movies\intro.avi") through the path resolver. Null,
    // with the reason in `error`, for a missing file, one no demuxer takes,
    // or one without a picture stream the decoders know.
    static std::unique_ptr<MovieStream> OpenFile(std::string_view name, std::string& error);
    // The same for a movie held in memory.
    static std::unique_ptr<MovieStream> OpenMemory(std::vector<uint8_t> bytes, std::string& error);
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The container's own count of pictures; -1 when it keeps none.
    int64_t FrameCount() const { return m_frameCount; }
    // Seconds one picture stays, from the stream's frame rate (1/25 unknown).
    double FrameDuration() const { return m_frameDuration; }

    bool HasSound() const { return m_hasSound; }
    int SoundRate() const { return m_soundRate; }
    int SoundChannels() const { return m_soundChannels; }   // 1 or 2

    // The next picture in presentation order. False when none is left: at
    // the end of the file, or after an error, which also puts its event on
    // the queue.
    bool NextFrame(MovieFrame& out);
    // Up to `frames` sample frames of interleaved 16-bit sound; fewer at the
    // end, or when reading further would pile up more than kMaxQueuedFrames
    // pictures.
    size_t ReadSound(int16_t* out, size_t frames);

    // The playing position in seconds from the first frame: once every
    // picture has been handed out and the last one's time is over, the end
    // is put on the queue (once), also after a read error (not after a
    // decode error).
    void SetPosition(double seconds);

    // The event queue: the oldest code first; false when it is empty.
    bool GetEvent(int32_t& code);
    void PostEvent(int32_t code);

    // What went wrong last, for a console line (empty when nothing did).
    const std::string& LastError() const { return m_lastError; }

private:
    struct Media;   // the FFmpeg objects
    MovieStream();
    bool Open(std::string& error);
    // Reads one packet and decodes what it gives; false when nothing more
    // will come (the end or an error).
    bool Pump();
    void DecodeVideo();
    void DecodeSound();
    void Fail(int32_t code, std::string why);
    void FinishInput();

    std::unique_ptr<Media> m_media;
    int m_width = 0, m_height = 0;
    int64_t m_frameCount = -1;
    double m_frameDuration = 1.0 / 25.0;
    bool m_hasSound = false;
    int m_soundRate = 0, m_soundChannels = 0;

    std::deque<MovieFrame> m_frames;
    std::deque<int16_t> m_sound;
    double m_lastFrameTime = -1.0;     // the time of the last picture decoded
    double m_firstTime = 0.0;          // the first picture's stream time, taken as 0
    bool m_haveFirstTime = false;
    bool m_inputDone = false;          // nothing more comes from the file
    bool m_failed = false;
    bool m_readAborted = false;        // the failure was a read error: the end still comes
    bool m_completePosted = false;
    double m_endTime = -1.0;           // after the last picture handed out: when its time is over
    std::deque<int32_t> m_events;
    std::string m_lastError;
};

} // namespace plat::video
