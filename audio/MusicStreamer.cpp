// The music player: open, the start sequence, the ring refill with its end
// tracking, and the worker thread's loop.
#include "audio/MusicStreamer.h"

#include "audio/MusicSource.h"
#include "audio/OggDecoder.h"
#include "platform/Clock.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

using plat::SoundResult;

CMusicStreamer::CMusicStreamer(plat::SoundDevice* device, bool startThread) : m_pDevice(device) {
    if (startThread) {
        m_bThreadFailed = !Start();
        SetPriority(kPriorityNormal);
    }
}

CMusicStreamer::~CMusicStreamer() {
    CWorkerThread::Stop();
    Close();
}

uint32_t CMusicStreamer::RingBytes() const { return m_pBuffer ? m_pBuffer->Bytes() : 0; }

bool CMusicStreamer::CreateBuffer(int channels) {
    if (!m_pDevice) return false;
    plat::BufferDesc desc;
    desc.flags = kRingFlags;
    desc.bytes = static_cast<uint32_t>(channels) * kRingBytesPerChannel;
    desc.format = plat::PcmFormat(channels, kRingRate, 16);
    desc.streamed = true;
    return m_pDevice->CreateBuffer(desc, m_pBuffer) == SoundResult::Ok;
}

bool CMusicStreamer::Open(const char* path) {
    Lock();
    // Without its thread nothing would refill the ring, which would then
    // repeat its first 20 ms for as long as it played.
    if (m_bOpen || m_bThreadFailed) {
        Unlock();
        return false;
    }
    m_pSource = std::make_unique<CMusicSource>();
    if (m_pSource->Open(path) != 0) {
        m_pSource.reset();
        Unlock();
        return false;
    }
    m_pDecoder = std::make_unique<COggDecoder>(m_pSource.get());
    if (!m_pDecoder->IsInitialised() || !CreateBuffer(m_pDecoder->GetChannels())) {
        m_pBuffer.reset();
        m_pDecoder.reset();
        m_pSource.reset();
        Unlock();
        return false;
    }
    m_bOpen = true;
    Unlock();
    return true;
}

void CMusicStreamer::Play(double volume, double pan, bool loop) {
    if (!m_bOpen) return;
    Stop();
    Lock();
    m_bLooping = loop;
    m_nMargin = kMargin;
    m_nWritePos = 0;
    m_nEndPos = -1;
    m_nEndBehind = 0;
    SetVolume(volume);
    SetPan(pan);
    m_bEndSeen = false;

    m_pBuffer->SetCurrentPosition(kStartCursor);
    m_pDecoder->Reset();
    Refill();   // bytes 0 .. kStartCursor - margin
    m_pBuffer->SetCurrentPosition(kPlayFrom);
    // The mixer takes a few tens of milliseconds of the ring ahead of the
    // cursor the moment it starts, so the ring is topped up before that.
    Refill();
    m_pBuffer->Play(true);
    m_pBuffer->SetCurrentPosition(kPlayFrom);
    m_bPlaying = true;
    Unlock();
}

void CMusicStreamer::Stop() {
    if (!m_bOpen) return;
    Lock();
    m_bPlaying = false;
    m_pDecoder->Stop();
    m_pBuffer->Stop();
    Unlock();
}

void CMusicStreamer::Pause() {
    Lock();
    if (m_pBuffer) m_pBuffer->Stop();
    m_bPlaying = false;
    Unlock();
}

void CMusicStreamer::Resume() {
    Lock();
    if (m_pBuffer) {
        m_pBuffer->Play(true);
        m_bPlaying = true;
    }
    Unlock();
}

void CMusicStreamer::Close() {
    Stop();
    Lock();
    m_bOpen = false;
    m_bPlaying = false;
    m_bEndSeen = false;
    if (m_pBuffer) m_pBuffer->Stop();
    m_pBuffer.reset();
    m_pDecoder.reset();
    if (m_pSource) m_pSource->Close();
    m_pSource.reset();
    Unlock();
}

namespace {

// Truncated toward zero; a value no 32-bit integer holds (or NaN) becomes the
// lowest one, which the buffer refuses like any value outside its range.
int32_t DeviceUnits(double value) {
    if (!(value > -2147483648.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

void CMusicStreamer::SetVolume(double volume) {
    if (!m_bOpen || !m_pBuffer) return;
    // A volume above 1 gives a level above 0, which the buffer refuses: it
    // keeps the level it had.
    m_pBuffer->SetVolume(volume < 0.05 ? plat::kVolumeMin : DeviceUnits((1.0 - volume) * -5000.0));
    m_dVolume = volume;
}

void CMusicStreamer::SetPan(double pan) {
    if (!m_bOpen || !m_pBuffer) return;
    m_pBuffer->SetPan(DeviceUnits(pan * 10000.0));   // beyond -1..1 the buffer refuses it
}

void CMusicStreamer::Refill() {
    for (;;) {
        if (!m_pBuffer || !m_pDecoder) return;
        const int32_t size = static_cast<int32_t>(m_pBuffer->Bytes());
        uint32_t cursor = 0;
        if (m_pBuffer->GetCurrentPosition(&cursor, nullptr) != SoundResult::Ok) return;
        const int32_t play = static_cast<int32_t>(cursor);

        int32_t len = play > m_nWritePos ? play - m_nWritePos - m_nMargin : size - m_nWritePos + play - m_nMargin;
        if (len <= m_nMargin) return;

        void *part1 = nullptr, *part2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        if (m_pBuffer->Lock(static_cast<uint32_t>(m_nWritePos), static_cast<uint32_t>(len), &part1, &bytes1, &part2,
                            &bytes2) != SoundResult::Ok)
            return;
        auto* p1 = static_cast<uint8_t*>(part1);
        auto* p2 = static_cast<uint8_t*>(part2);
        const int got1 = m_pDecoder->Read(reinterpret_cast<int16_t*>(p1), bytes1);
        if (static_cast<uint32_t>(got1) == bytes1) {
            if (p2 && bytes2) {
                const int got2 = m_pDecoder->Read(reinterpret_cast<int16_t*>(p2), bytes2);
                if (static_cast<uint32_t>(got2) < bytes2) {
                    std::memset(p2 + got2, 0, bytes2 - static_cast<uint32_t>(got2));
                    m_bEndSeen = true;
                }
            }
        } else {
            std::memset(p1 + got1, 0, bytes1 - static_cast<uint32_t>(got1));
            if (p2 && bytes2) std::memset(p2, 0, bytes2);
            m_bEndSeen = true;
        }
        m_pBuffer->Unlock(part1, bytes1, part2, bytes2);
        m_nWriteLen = len;
        m_nWritePos += len;
        if (m_nWritePos >= size) m_nWritePos -= size;

        if ((m_pDecoder->IsEnd() || m_bEndSeen) && m_nEndPos == -1) {
            m_nEndPos = m_nWritePos;
            m_nEndBehind = play >= m_nEndPos ? 1 : 0;
        }
        if (m_nEndPos == -1) return;
        if (m_nEndBehind && play < m_nEndPos) m_nEndBehind = 0;   // the cursor has wrapped
        if (m_nEndBehind || play < m_nEndPos) return;

        // The cursor has reached the end of this pass.
        if (!m_bLooping) {
            m_pBuffer->Stop();
            m_bPlaying = false;
            return;
        }
        m_pDecoder->Reset();
        m_nEndPos = -1;
        m_bEndSeen = false;
    }
}

double CMusicStreamer::BusySeconds() {
    Lock();
    const double s = m_dBusySeconds;
    Unlock();
    return s;
}

int CMusicStreamer::Run() {
    for (;;) {
        Lock();
        if (!m_bRunning) break;
        int sleepMs = kRefillMs;
        if (m_bPlaying) {
            const double start = plat::PerfSeconds();
            Refill();
            m_dBusySeconds += plat::PerfSeconds() - start;
            if (m_nEndPos != -1) sleepMs = kEndPendingMs;
        }
        Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    }
    Unlock();
    return 0;
}
