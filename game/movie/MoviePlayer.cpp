// The movie player: opening, its own loop of events, pictures and sound,
// the end events, and letting everything go.
#include "game/movie/MoviePlayer.h"

#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "engine/DeviceGlobals.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/gfx/Device.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "render/ERect.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// Plays one movie at a time inside a blocking call. Play opens the stream, builds the texture,
// quad and sound ring, hands over to RunLoop and ends with Close. Each pass of RunLoop takes
// window events, draws a picture whose time has come, tells the stream the time, tops up the sound
// and drains the stream's events. The window and stream handlers end the playing only by setting
// m_bDone, which the loop tests at the top of a pass. A missing graphics or sound device leaves
// its resources empty, and the drawing and sound steps then do nothing.
MoviePlayer Movie;

using namespace plat::gfx;
using plat::video::MovieFrame;
using plat::video::MovieStream;

namespace {

// The codes that end the playing: the end itself, the user's abort and the
// stream errors. An aborted read does not end it by itself: the stream then
// ends with what it has read.
bool EndsPlaying(int32_t code) {
    using namespace plat::video;
    switch (code) {
    case kEventComplete:
    case kEventUserAbort:
    case kEventStreamErrorStopped:
    case kEventStreamErrorStillPlaying:
    case kEventErrorStillPlaying: return true;
    default: return false;
    }
}

// Only meaningful for a code that EndsPlaying has accepted; by itself it would count every other
// event as an error too.
bool IsError(int32_t code) { return code != plat::video::kEventComplete && code != plat::video::kEventUserAbort; }

// The largest rectangle of the picture's shape centred in the back buffer.
Rect FitPicture(uint32_t screenWidth, uint32_t screenHeight, int pictureWidth, int pictureHeight) {
    // The smaller ratio keeps the whole picture on the screen. A 640x360 picture on 1024x768 gives
    // min(1.6, 2.13) = 1.6, so 1024x576 with top at 96: the rectangle 0, 96, 1024, 672. Both
    // picture sizes must be above zero.
    const double scale =
        std::min(double(screenWidth) / double(pictureWidth), double(screenHeight) / double(pictureHeight));
    const auto w = int32_t(double(pictureWidth) * scale + 0.5), h = int32_t(double(pictureHeight) * scale + 0.5);
    const int32_t left = (int32_t(screenWidth) - w) / 2, top = (int32_t(screenHeight) - h) / 2;
    return Rect{left, top, left + w, top + h};
}

} // namespace

void MoviePlayer::Reset() {
    Close();
    m_nFramesShown = 0;
}

// Blocks until the movie has ended or been skipped. The picture count is cleared here and not in
// Close, so it can still be read after Play returns.
void MoviePlayer::Play(const char* name) {
    Close();
    m_nFramesShown = 0;
    std::string error;
    m_pGraph = MovieStream::OpenFile(name ? name : "", error);
    if (!m_pGraph) {
        Console.PrintConcat4("MoviePlayer: cannot play ", name ? name : "", ": ", error.c_str());
        return;
    }
    // Without a device there is nothing to draw on and without a sound
    // device nothing to hear; the movie still runs its time.
    if (!CreateVideoWindow() || !CreateSound()) {
        // One of the resources may already exist when a later one fails; Close lets go of whatever
        // was made.
        Close();
        return;
    }
    RunLoop();
    Close();
}

bool MoviePlayer::CreateVideoWindow() {
    Device* d = g_pD3DInterface;
    if (!d) return true;
    const PresentParams& screen = d->GetPresentParams();
    m_rcWindow = FitPicture(screen.backBufferWidth, screen.backBufferHeight, m_pGraph->Width(), m_pGraph->Height());
    if (!Succeeded(d->CreateTexture(uint32_t(m_pGraph->Width()), uint32_t(m_pGraph->Height()), 1, 0,
                                    Format::A8R8G8B8, Pool::Managed, m_pVideoTexture)) ||
        !Succeeded(d->CreateVertexBuffer(ERect::kVertices * sizeof(TLVertex), kUsageWriteOnly, ERect::kFVF,
                                         Pool::Managed, m_pVideoQuad)))
        return false;
    // Pixel centres sit on whole coordinates: the edges half a pixel before.
    const float x1 = float(m_rcWindow.left) - 0.5f, y1 = float(m_rcWindow.top) - 0.5f;
    const float x2 = float(m_rcWindow.right) - 0.5f, y2 = float(m_rcWindow.bottom) - 0.5f;
    const uint32_t white = 0xFFFFFFFFu;
    // Two triangles sharing the diagonal from top left to bottom right, already in screen
    // coordinates. A rectangle from 0 to 1024 runs here from -0.5 to 1023.5.
    const TLVertex quad[ERect::kVertices] = {
        {x1, y1, 0.0f, 1.0f, white, 0.0f, 0.0f}, {x2, y1, 0.0f, 1.0f, white, 1.0f, 0.0f},
        {x2, y2, 0.0f, 1.0f, white, 1.0f, 1.0f}, {x1, y1, 0.0f, 1.0f, white, 0.0f, 0.0f},
        {x2, y2, 0.0f, 1.0f, white, 1.0f, 1.0f}, {x1, y2, 0.0f, 1.0f, white, 0.0f, 1.0f},
    };
    void* p = nullptr;
    if (!Succeeded(m_pVideoQuad->Lock(0, 0, &p, 0)) || !p) return false;
    // Written once per movie, as the rectangle does not change while it plays.
    std::memcpy(p, quad, sizeof quad);
    m_pVideoQuad->Unlock();
    return true;
}

bool MoviePlayer::CreateSound() {
    plat::SoundDevice* device = SoundMgr.GetDevice();
    if (!device || !m_pGraph->HasSound()) return true;
    plat::BufferDesc desc;
    desc.flags = plat::kBufferCtrlVolume | plat::kBufferGetCurrentPosition2;
    desc.format = plat::PcmFormat(m_pGraph->SoundChannels(), m_pGraph->SoundRate(), 16);
    // The cast drops a part frame before the multiplication, so the ring holds whole sample
    // frames: 0.25 s at 22050 Hz is 5512 frames, or 22048 bytes in 16-bit stereo. RefillSound
    // relies on this when it wraps.
    desc.bytes = uint32_t(kSoundAheadSeconds * m_pGraph->SoundRate()) * desc.format.blockAlign;
    desc.streamed = true;
    return device->CreateBuffer(desc, m_pSound) == plat::SoundResult::Ok;
}

void MoviePlayer::RunLoop() {
    m_bDone = false;
    m_nSoundWritePos = 0;
    if (m_pSound) {
        RefillSound();   // the whole ring before it starts
        m_pSound->Play(true);
    }
    // The pictures are timed by this clock, not by the sound's play cursor, so a movie without
    // sound keeps its time as well.
    const double start = plat::PerfSeconds();
    MovieFrame next;
    bool haveNext = false;
    bool quit = false;
    while (!m_bDone) {
        plat::Event event;
        while (!quit && plat::PeekEvent(event)) {
            if (event.kind == plat::EventKind::Quit || event.kind == plat::EventKind::Close) {
                // The program's own loop must still see it.
                plat::InjectEvent(event);
                // Stops the peeking at once; otherwise this loop could take back the event it has
                // just put in the queue.
                quit = true;
            } else {
                HandleWindowEvent(event);
            }
        }
        if (quit) break;

        const double now = plat::PerfSeconds() - start;
        // One picture is read ahead and held in next until its time comes: one stamped 0.04 s
        // waits at 0.03 s and is shown at 0.05 s.
        if (!haveNext) haveNext = m_pGraph->NextFrame(next);
        // Every picture is shown, a late one at once.
        const bool show = haveNext && next.time <= now;
        if (show) {
            ShowFrame(next);
            haveNext = false;
        }
        m_pGraph->SetPosition(now);
        RefillSound();
        HandleEvents();
        // Sleeps only when nothing was shown, so several late pictures follow each other without a
        // pause.
        if (!show && !m_bDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MoviePlayer::ShowFrame(const MovieFrame& frame) {
    // Counted before the device checks, so pictures also count when there is no device or it
    // cannot draw at the moment.
    ++m_nFramesShown;
    Device* d = g_pD3DInterface;
    if (!d || !m_pVideoTexture || !m_pVideoQuad || !Succeeded(d->TestCooperativeLevel())) return;
    LockedRect locked;
    if (Succeeded(m_pVideoTexture->LockRect(0, locked, nullptr, kLockDiscard)) && locked.bits) {
        // Copied row by row because the texture's pitch may be wider than the picture's four bytes
        // per pixel.
        const size_t rowBytes = size_t(m_pGraph->Width()) * 4;
        for (int y = 0; y < m_pGraph->Height(); ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch),
                        frame.argb.data() + size_t(y) * size_t(m_pGraph->Width()), rowBytes);
        m_pVideoTexture->UnlockRect(0);
    }

    // The current target is kept so that it can be put back after Present; the movie draws
    // straight to the back buffer.
    Ref<Surface> target, backBuffer;
    d->GetRenderTarget(0, target);
    d->GetBackBuffer(0, backBuffer);
    d->SetRenderTarget(0, backBuffer.Get());
    SavedQuadStates saved;
    saved.Save();
    d->BeginScene();
    // Clears the whole back buffer to opaque black, which leaves black bars where the picture does
    // not reach.
    d->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);
    d->SetRenderState(RenderState::AlphaTestEnable, 0);
    d->SetRenderState(RenderState::CullMode, kCullNone);
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    d->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    // Takes the texture's colour alone, so the quad's vertex colour plays no part.
    d->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, kTopDisable);
    d->SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
    d->SetSamplerState(0, SamplerState::MagFilter, kTexfLinear);
    d->SetSamplerState(0, SamplerState::MinFilter, kTexfLinear);
    d->SetSamplerState(0, SamplerState::MipFilter, kTexfNone);
    d->SetSamplerState(0, SamplerState::AddressU, kAddressClamp);
    d->SetSamplerState(0, SamplerState::AddressV, kAddressClamp);
    d->SetProgram(nullptr);
    d->SetFVF(ERect::kFVF);
    d->SetTexture(0, m_pVideoTexture.Get());
    d->SetStreamSource(0, m_pVideoQuad.Get(), 0, sizeof(TLVertex));
    d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    // Unbinds the quad and the texture, so the device does not keep them bound after the draw.
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetTexture(0, nullptr);
    d->EndScene();
    saved.Restore();
    d->Present();
    d->SetRenderTarget(0, target.Get());
}

void MoviePlayer::RefillSound() {
    if (!m_pSound || !m_pGraph) return;
    const uint32_t size = m_pSound->Bytes();
    const uint32_t block = m_pSound->Format().blockAlign;
    uint32_t play = 0;
    if (m_pSound->GetCurrentPosition(&play, nullptr) != plat::SoundResult::Ok) return;
    // From the write position up to the margin behind the play cursor: the
    // bytes there are heard when the cursor comes round to them.
    const uint32_t ahead = (play + size - m_nSoundWritePos) % size;
    // Equal positions mean an empty ring, as at the start, and not a full one: each refill stops
    // at least kSoundMargin bytes short of the play cursor, so writing never brings the two
    // together.
    const uint32_t room = (ahead == 0 ? size : ahead);
    if (room <= kSoundMargin + block) return;
    // Rounded down to whole sample frames. With a ring of 44100 bytes, play at 10000, writing at
    // 2000 and 4-byte frames, room is 8000 and 7488 bytes are written, up to 9488.
    const uint32_t bytes = (room - kSoundMargin) / block * block;
    void *part1 = nullptr, *part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    if (m_pSound->Lock(m_nSoundWritePos, bytes, &part1, &bytes1, &part2, &bytes2) != plat::SoundResult::Ok) return;
    const auto channels = size_t(m_pGraph->SoundChannels());
    // A locked range that runs past the end of the ring comes back in two parts, the second from
    // the ring's start; it is empty when nothing wraps.
    for (auto [part, count] : {std::pair{part1, bytes1}, std::pair{part2, bytes2}}) {
        if (!part || !count) continue;
        auto* samples = static_cast<int16_t*>(part);
        const size_t frames = count / block;
        const size_t got = m_pGraph->ReadSound(samples, frames);
        // Past the end of the sound: silence.
        std::fill(samples + got * channels, samples + frames * channels, int16_t(0));
    }
    m_pSound->Unlock(part1, bytes1, part2, bytes2);
    m_nSoundWritePos = (m_nSoundWritePos + bytes) % size;
}

void MoviePlayer::HandleEvents() {
    if (!m_pGraph) return;
    int32_t code = 0;
    while (m_pGraph->GetEvent(code)) {
        const std::string& error = m_pGraph->LastError();
        const char* why = error.empty() ? "an error" : error.c_str();
        if (code == plat::video::kEventErrorAbort) {
            Console.PrintConcat2("MoviePlayer: the movie file cannot be read further: ", why);
            continue;
        }
        if (!EndsPlaying(code)) continue;
        if (IsError(code)) Console.PrintConcat2("MoviePlayer: the movie stopped: ", why);
        m_bDone = true;
        // Returns at the first ending code, leaving later events in the queue.
        return;
    }
}

void MoviePlayer::HandleWindowEvent(const plat::Event& event) {
    const bool key = event.kind == plat::EventKind::KeyDown;
    const bool click = event.kind == plat::EventKind::MouseButtonDown && (event.button == 0 || event.button == 1);
    // Only sets the flag: RunLoop still finishes its current pass before it stops.
    if (key || click) m_bDone = true;
}

void MoviePlayer::Close() {
    // The sound is stopped before its buffer is released, and the stream goes last. Each step
    // copes with things never made, so Close may follow a Play that failed halfway.
    if (m_pSound) m_pSound->Stop();
    m_pSound.reset();
    m_pVideoQuad.Reset();
    m_pVideoTexture.Reset();
    m_pGraph.reset();
    m_rcWindow = Rect{};
    m_bDone = false;
}
