// MoviePlayer: plays a movie full-screen in a loop of its own until it ends
// or the player skips it with a key or a click, then lets everything go. The
// pictures are drawn through the graphics device at their times, the sound
// streams through the sound device; the game's own loop waits meanwhile.
// Nothing in the game plays a movie; the test harness does.
#pragma once
#include "platform/gfx/Resources.h"
#include "platform/video/MovieStream.h"

#include <cstdint>
#include <memory>

namespace plat {
class SoundBuffer;
struct Event;
} // namespace plat

class MoviePlayer {
public:
    // The sound ring, in seconds of the movie's sound: about as long as the
    // music's, and short enough that the pictures the stream may hold while
    // reading ahead (MovieStream::kMaxQueuedFrames) cover it up to 60 a second.
    static constexpr double kSoundAheadSeconds = 0.25;
    // Bytes left free behind the play cursor when the sound is topped up.
    static constexpr uint32_t kSoundMargin = 512;

    MoviePlayer() = default;
    ~MoviePlayer() = default;   // Close lets go, not the destructor
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Plays the movie of a data name ("movies\intro.avi") to its end or until
    // skipped, and returns when it is gone. A file that cannot be played gives
    // a console line and plays nothing.
    void Play(const char* name);
    // Lets go of the stream, the picture and the sound; a second call does
    // nothing.
    void Close();
    // Drains the stream's events: the end, a user abort and the stream errors
    // (6, 7 and 8) end the playing; an aborted read (3) does not by itself.
    void HandleEvents();
    // The movie window's share of the event queue: a key press or a left or
    // right click skips the movie.
    void HandleWindowEvent(const plat::Event& event);
    // Close, and the count of pictures shown forgotten: back to the start.
    void Reset();

    // What plays: the stream (demuxer, decoders and their event queue), the
    // picture the frames are copied into and the quad it is drawn with, the
    // streamed sound, where on the back buffer the pictures go, and the done
    // flag.
    std::unique_ptr<plat::video::MovieStream> m_pGraph;
    plat::gfx::Ref<plat::gfx::Texture> m_pVideoTexture;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pVideoQuad;
    std::unique_ptr<plat::SoundBuffer> m_pSound;
    plat::gfx::Rect m_rcWindow{0, 0, 0, 0};
    bool m_bDone = false;

    // Pictures shown by the last Play (the harness reports them).
    int m_nFramesShown = 0;

private:
    bool CreateVideoWindow();
    bool CreateSound();
    void RunLoop();
    void ShowFrame(const plat::video::MovieFrame& frame);
    void RefillSound();

    uint32_t m_nSoundWritePos = 0;   // the next byte of the ring to write
};

extern MoviePlayer Movie;
