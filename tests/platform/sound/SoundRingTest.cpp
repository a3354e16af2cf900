// The music ring: a looping buffer written while it plays, with a play cursor
// that moves exactly as far as the mixer has played and can be set.
#include "tests/platform/sound/SoundTestSupport.h"

#include <chrono>
#include <thread>

namespace {

using plat::SoundResult;
using namespace soundtest;

// The music streamer's ring: 16-bit stereo, 0x4800 bytes per channel.
constexpr uint32_t kRingFlags = 0x100C2;
constexpr uint32_t kRingBytes = 2 * 0x4800;
constexpr uint32_t kRingFrames = kRingBytes / 4;

std::unique_ptr<plat::SoundBuffer> MakeRing(plat::SoundDevice& device) {
    plat::BufferDesc desc{kRingFlags, kRingBytes, plat::PcmFormat(2, kRate, 16), true};
    std::unique_ptr<plat::SoundBuffer> ring;
    EXPECT_EQ(device.CreateBuffer(desc, ring), SoundResult::Ok);
    return ring;
}

// Fills frames [first, first + count) of the ring with one level on both sides.
void FillLevel(plat::SoundBuffer& ring, uint32_t first, uint32_t count, float level) {
    Write(ring, first * 4, ToPcm(std::vector<float>(count * 2, level), 16));
}

uint32_t PlayCursor(plat::SoundBuffer& ring) {
    uint32_t play = 0, write = 0;
    EXPECT_EQ(ring.GetCurrentPosition(&play, &write), SoundResult::Ok);
    return play;
}

TEST(SoundRing, LockAcrossTheEndReturnsBothParts) {
    auto device = OpenLoopback();
    auto ring = MakeRing(*device);
    // The streamer's refill: free space from the write position up to 512
    // bytes behind the play cursor, wrapping at the end.
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(ring->Lock(kRingBytes - 1024, 4096 - 512, &p1, &n1, &p2, &n2), SoundResult::Ok);
    EXPECT_EQ(n1, 1024u);
    EXPECT_EQ(n2, 4096u - 512 - 1024);
    ASSERT_EQ(ring->Unlock(p1, n1, p2, n2), SoundResult::Ok);
    // Without a second pointer only the part up to the end is locked.
    ASSERT_EQ(ring->Lock(kRingBytes - 1024, 4096, &p1, &n1, nullptr, nullptr), SoundResult::Ok);
    EXPECT_EQ(n1, 1024u);
    ASSERT_EQ(ring->Unlock(p1, n1, nullptr, 0), SoundResult::Ok);
}

TEST(SoundRing, CursorMovesExactlyAsFarAsTheMixerPlayedAndCanBeSet) {
    auto device = OpenLoopback();
    auto ring = MakeRing(*device);
    ASSERT_EQ(ring->SetCurrentPosition(4096), SoundResult::Ok);
    EXPECT_EQ(PlayCursor(*ring), 4096u);
    ASSERT_EQ(ring->SetCurrentPosition(1024), SoundResult::Ok);
    ASSERT_EQ(ring->Play(true), SoundResult::Ok);
    ASSERT_EQ(ring->SetCurrentPosition(1024), SoundResult::Ok);   // the streamer sets it again once playing
    EXPECT_EQ(PlayCursor(*ring), 1024u);

    Render(*device, 1000);
    EXPECT_EQ(PlayCursor(*ring), 1024u + 4000);
    uint32_t play = 0, write = 0;
    ASSERT_EQ(ring->GetCurrentPosition(&play, &write), SoundResult::Ok);
    const uint32_t ahead = (write + kRingBytes - play) % kRingBytes;
    EXPECT_GT(ahead, 0u);
    EXPECT_LT(ahead, kRingBytes / 2) << "the mixer holds only a little of the ring";

    Render(*device, kRingFrames);   // one whole lap
    EXPECT_EQ(PlayCursor(*ring), 1024u + 4000);
    ASSERT_EQ(ring->SetCurrentPosition(kRingBytes - 4), SoundResult::Ok);
    Render(*device, 2);
    EXPECT_EQ(PlayCursor(*ring), 4u);
    EXPECT_EQ(ring->SetCurrentPosition(kRingBytes), SoundResult::InvalidParam);
    uint32_t status = 0;
    ASSERT_EQ(ring->GetStatus(&status), SoundResult::Ok);
    EXPECT_EQ(status, plat::kStatusPlaying | plat::kStatusLooping);

    ASSERT_EQ(ring->Stop(), SoundResult::Ok);
    Render(*device, 500);
    EXPECT_EQ(PlayCursor(*ring), 4u);
    ASSERT_EQ(ring->Play(true), SoundResult::Ok);   // resumes where it stopped
    Render(*device, 10);
    EXPECT_EQ(PlayCursor(*ring), 44u);
}

TEST(SoundRing, BytesWrittenBehindTheCursorAreHeardOneLapLater) {
    auto device = OpenLoopback();
    auto ring = MakeRing(*device);
    const float a = 0.25f, b = -0.5f;
    FillLevel(*ring, 0, kRingFrames, a);
    ASSERT_EQ(ring->Play(true), SoundResult::Ok);
    const uint32_t half = kRingFrames / 2;
    std::vector<float> first = Render(*device, half);
    EXPECT_NEAR(first[2 * 100], a, 1e-4f);
    ASSERT_EQ(PlayCursor(*ring), half * 4);

    // Write what was already played, up to 128 frames (512 bytes) behind the cursor.
    FillLevel(*ring, 0, half - 128, b);
    std::vector<float> rest = Render(*device, half);   // the rest of this lap: unchanged
    for (size_t i = 0; i < half; i += 97) ASSERT_NEAR(rest[2 * i], a, 1e-4f) << "frame " << half + i;
    std::vector<float> next = Render(*device, half);   // the next lap: the new bytes
    for (size_t i = 0; i < half - 128; i += 97) {
        ASSERT_NEAR(next[2 * i], b, 1e-4f) << "frame " << i;
        ASSERT_NEAR(next[2 * i + 1], b, 1e-4f) << "frame " << i;
    }
    EXPECT_NEAR(next[2 * (half - 1)], a, 1e-4f);
}

TEST(SoundRing, VolumeAndPanApplyToTheStream) {
    auto device = OpenLoopback();
    auto ring = MakeRing(*device);
    FillLevel(*ring, 0, kRingFrames, 0.5f);
    ASSERT_EQ(ring->SetVolume(-2000), SoundResult::Ok);
    ASSERT_EQ(ring->SetPan(10000), SoundResult::Ok);
    ASSERT_EQ(ring->Play(true), SoundResult::Ok);
    std::vector<float> out = Render(*device, 2000);
    EXPECT_NEAR(out[2 * 1500], 0.0f, 1e-5f);
    EXPECT_NEAR(out[2 * 1500 + 1], 0.05f, 1e-3f);
    ASSERT_EQ(ring->SetVolume(plat::kVolumeMin), SoundResult::Ok);
    out = Render(*device, 2000);
    EXPECT_EQ(Rms(out, 1000, 1000), 0.0);
}

TEST(SoundRing, PlayedOnceItStopsAtTheEnd) {
    auto device = OpenLoopback();
    auto ring = MakeRing(*device);
    FillLevel(*ring, 0, kRingFrames, 0.25f);
    ASSERT_EQ(ring->SetCurrentPosition((kRingFrames - 1000) * 4), SoundResult::Ok);
    ASSERT_EQ(ring->Play(false), SoundResult::Ok);
    std::vector<float> out = Render(*device, 1500);
    EXPECT_NEAR(out[2 * 999], 0.25f, 1e-4f);
    EXPECT_EQ(out[2 * 1001], 0.0f);
    uint32_t status = 1;
    ASSERT_EQ(ring->GetStatus(&status), SoundResult::Ok);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(PlayCursor(*ring), 0u);
}

TEST(SoundRing, KeepsPlayingOnARealDevice) {
    auto device = plat::SoundDevice::OpenDefault();
    ASSERT_TRUE(device);
    auto ring = MakeRing(*device);
    ASSERT_EQ(ring->Play(true), SoundResult::Ok);
    // The feed thread keeps the mixer supplied: the cursor goes round and
    // round (a ring lasts about 0.21 s) while nobody touches the buffer.
    uint32_t last = PlayCursor(*ring);
    int moves = 0;
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uint32_t now = PlayCursor(*ring);
        if (now != last) ++moves;
        last = now;
    }
    EXPECT_GT(moves, 10);
    uint32_t status = 0;
    ASSERT_EQ(ring->GetStatus(&status), SoundResult::Ok);
    EXPECT_EQ(status, plat::kStatusPlaying | plat::kStatusLooping);
    ASSERT_EQ(ring->Stop(), SoundResult::Ok);
}

} // namespace
