// The music player: Refill arithmetic against a ring whose cursor the test
// moves, the ring's format, volumes, and the life cycle through the sound
// manager's music operations.
#include "audio/MusicSource.h"
#include "audio/MusicStreamer.h"
#include "audio/OggDecoder.h"
#include "base/CallNotes.h"
#include "tests/audio/AudioTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace audiotest;

constexpr int32_t kStereoRing = 2 * 0x4800;

// The PCM the player should stream: the file decoded on its own.
std::vector<uint8_t> Decoded(const char* name) {
    CMusicSource source;
    EXPECT_EQ(source.Open(name), 0);
    COggDecoder decoder(&source);
    std::vector<uint8_t> all;
    std::vector<int16_t> block(2048);
    for (int got; (got = decoder.Read(block.data(), 4096)) > 0;) {
        const auto* p = reinterpret_cast<const uint8_t*>(block.data());
        all.insert(all.end(), p, p + got);
    }
    return all;
}

class RefillTest : public testing::Test {
protected:
    // A player without its thread: only Play and the test's Refill calls write the ring.
    void OpenPlayer(size_t frames, int channels = 2, int rate = kRate) {
        tree.WriteBytes("music/t.ogg", OggImage(frames, channels, rate));
        music = Decoded("music\\t.ogg");
        player = std::make_unique<CMusicStreamer>(&tree.Device(), false);
        ASSERT_TRUE(player->Open("music\\t.ogg"));
    }
    void MoveCursorAndRefill(uint32_t cursor) {
        ASSERT_EQ(player->Buffer()->SetCurrentPosition(cursor), plat::SoundResult::Ok);
        player->Lock();
        player->Refill();
        player->Unlock();
    }
    // The music bytes [from, from + count), silence past the end of the music.
    std::vector<uint8_t> Music(size_t from, size_t count) const {
        std::vector<uint8_t> out(count, 0);
        for (size_t i = 0; i < count && from + i < music.size(); ++i) out[i] = music[from + i];
        return out;
    }
    std::vector<uint8_t> Ring(uint32_t offset, uint32_t count) const {
        return BufferBytes(*player->Buffer(), offset, count);
    }
    bool BufferPlaying() const {
        uint32_t status = 0;
        EXPECT_EQ(player->Buffer()->GetStatus(&status), plat::SoundResult::Ok);
        return status & plat::kStatusPlaying;
    }

    ManagerTree tree;
    std::vector<uint8_t> music;
    std::unique_ptr<CMusicStreamer> player;
};

TEST_F(RefillTest, TheRingIsStereoOrMonoAt44100WhateverTheFilesRate) {
    struct Case {
        int channels, rate;
        uint32_t bytes;
    } cases[] = {{2, 44100, 36864}, {1, 44100, 18432}, {2, 22050, 36864}, {1, 48000, 18432}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        OpenPlayer(4000, c.channels, c.rate);
        const plat::WaveFormat& f = player->Buffer()->Format();
        EXPECT_EQ(player->Buffer()->Bytes(), c.bytes);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.samplesPerSec, 44100u);
        EXPECT_EQ(f.bitsPerSample, 16);
        EXPECT_EQ(player->Buffer()->Flags(), CMusicStreamer::kRingFlags);
    }
}

TEST_F(RefillTest, FromTheStartAroundTheRing) {
    OpenPlayer(44100);   // 1 s: several laps
    const int32_t S = kStereoRing;

    // The start: with the cursor at 4096 one refill fills 0..3583.
    player->Buffer()->SetCurrentPosition(4096);
    player->Lock();
    player->Decoder()->Reset();
    player->Refill();
    player->Unlock();
    EXPECT_EQ(player->WritePosition(), 3584);
    EXPECT_EQ(player->WriteLength(), 3584);
    EXPECT_EQ(Ring(0, 3584), Music(0, 3584));
    EXPECT_EQ(Ring(3584, 512), std::vector<uint8_t>(512, 0));

    // Play does that, then tops the rest up to the margin behind 1024 before
    // the ring starts, and plays from 1024.
    player->Play(1.0, 0.0, false);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(BufferPlaying());
    uint32_t cursor = 0;
    player->Buffer()->GetCurrentPosition(&cursor, nullptr);
    EXPECT_EQ(cursor, 1024u);
    EXPECT_EQ(player->WritePosition(), 512);
    EXPECT_EQ(Ring(0, S), [&] {
        std::vector<uint8_t> lap = Music(S, 512);   // the next lap already begins behind the cursor
        std::vector<uint8_t> rest = Music(512, S - 512);
        lap.insert(lap.end(), rest.begin(), rest.end());
        return lap;
    }());

    // The cursor moves on: free space up to 512 behind it, in one part.
    MoveCursorAndRefill(20000);
    EXPECT_EQ(player->WriteLength(), 20000 - 512 - 512);
    EXPECT_EQ(player->WritePosition(), 19488);
    EXPECT_EQ(Ring(512, 18976), Music(S + 512, 18976));

    // Across the end of the ring: two parts.
    MoveCursorAndRefill(1000);
    EXPECT_EQ(player->WriteLength(), S - 19488 + 1000 - 512);
    EXPECT_EQ(player->WritePosition(), 488);
    EXPECT_EQ(Ring(19488, S - 19488), Music(S + 19488, S - 19488));
    EXPECT_EQ(Ring(0, 488), Music(2 * S, 488));

    // Less than the margin free: nothing is written.
    MoveCursorAndRefill(1400);
    EXPECT_EQ(player->WritePosition(), 488);
    EXPECT_EQ(player->EndPosition(), -1);
}

// The mixer takes several chunks of the ring ahead of the cursor the moment
// the ring starts, before the thread's first refill: what it takes must be the
// music, not the ring's empty rest.
TEST_F(RefillTest, TheMixersFirstTakeOfTheRingIsMusic) {
    OpenPlayer(44100);
    player->Play(1.0, 0.0, false);
    constexpr size_t kFrames = 2560, kWindow = 256;
    std::vector<float> out(2 * kFrames);
    ASSERT_TRUE(tree.Device().Render(out.data(), kFrames));
    const auto* pcm = reinterpret_cast<const int16_t*>(music.data());
    for (size_t w = 0; w < kFrames; w += kWindow) {
        double heard = 0, given = 0;
        for (size_t i = 2 * w; i < 2 * (w + kWindow); ++i) {
            heard += double(out[i]) * out[i];
            const double sample = pcm[CMusicStreamer::kPlayFrom / 2 + i] / 32768.0;   // playback starts at 1024
            given += sample * sample;
        }
        ASSERT_GT(given, 0.0);
        EXPECT_GT(heard, 0.25 * given) << "frames " << w << ".." << w + kWindow;
    }
}

// A piece shorter than the ring: its end is seen while Play fills the ring.
class EndTest : public RefillTest {
protected:
    void SetUp() override {
        OpenPlayer(5000);   // 20000 bytes
    }
    void PlayToTheEnd(bool loop) {
        player->Play(1.0, 0.0, loop);
        EXPECT_TRUE(player->EndSeen());
        EXPECT_EQ(player->EndPosition(), 512);
        EXPECT_TRUE(player->EndBehind()) << "found behind the cursor at 1024: it has to wrap first";
        EXPECT_EQ(Ring(3584, 20000 - 3584), Music(3584, 20000 - 3584));
        EXPECT_EQ(Ring(20000, kStereoRing - 20000), std::vector<uint8_t>(kStereoRing - 20000, 0));
        MoveCursorAndRefill(30000);   // still on the first lap
        EXPECT_TRUE(player->EndBehind());
        EXPECT_TRUE(player->IsPlaying());
        MoveCursorAndRefill(508);   // wrapped, just short of the end
        EXPECT_FALSE(player->EndBehind());
        EXPECT_TRUE(player->IsPlaying());
        EXPECT_EQ(player->WritePosition(), 36860);
    }
};

TEST_F(EndTest, APiecePlayedOnceStopsWhenTheCursorPassesItsEnd) {
    PlayToTheEnd(false);
    MoveCursorAndRefill(1100);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(BufferPlaying());
}

TEST_F(EndTest, ALoopingPieceRewindsWithinTheSameRefill) {
    PlayToTheEnd(true);
    MoveCursorAndRefill(1100);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(BufferPlaying());
    EXPECT_EQ(player->EndPosition(), -1);
    EXPECT_FALSE(player->EndSeen());
    EXPECT_FALSE(player->Decoder()->IsEnd());
    const int32_t from = player->WritePosition();
    EXPECT_EQ(from, 588);
    // The next pass starts at the write position, after the silence.
    MoveCursorAndRefill(12000);
    EXPECT_EQ(Ring(static_cast<uint32_t>(from), 12000 - 512 - static_cast<uint32_t>(from)),
              Music(0, 12000 - 512 - static_cast<size_t>(from)));
}

TEST_F(RefillTest, VolumeOfTheRing) {
    OpenPlayer(4000);
    struct Case {
        double volume;
        int32_t expected;
    } cases[] = {{1.0, 0},         {0.5, -2500},  {0.25, -3750}, {0.0625, -4687}, {0.05, -4750},
                 {0.04, -10000},   {1.00001, 0},  {0.04, -10000},
                 // Above 0 the buffer takes no level: it keeps the one it had.
                 {1.5, -10000},    {1e300, -10000}};
    for (const Case& c : cases) {
        player->SetVolume(c.volume);
        int32_t v = 1;
        ASSERT_EQ(player->Buffer()->GetVolume(&v), plat::SoundResult::Ok);
        EXPECT_EQ(v, c.expected) << c.volume;
        EXPECT_EQ(player->Volume(), c.volume) << "stored as given";
    }
    struct PanCase {
        double pan;
        int32_t expected;
    } pans[] = {{-0.5, -5000}, {0.99999, 9999}, {1.5, 9999}, {std::nan(""), 9999}, {-1.0, -10000}};
    for (const PanCase& c : pans) {
        player->SetPan(c.pan);
        int32_t pan = 0;
        ASSERT_EQ(player->Buffer()->GetPan(&pan), plat::SoundResult::Ok);
        EXPECT_EQ(pan, c.expected) << c.pan;
    }
}

// ---- through the manager -------------------------------------------------------

class MusicTest : public testing::Test {
protected:
    void SetUp() override {
        tree.WriteBytes("music/a.ogg", OggImage(44100, 2, kRate));
        tree.WriteBytes("music/b.ogg", OggImage(22050, 1, 22050));
        Tracked() = 0;
        SetCallObserver([](const char* call) {
            if (std::strcmp(call, "Debug::TrackAllocation") == 0) ++Tracked();
        });
    }
    void TearDown() override { SetCallObserver(nullptr); }
    // Allocations named to the debug tracker so far.
    static int& Tracked() {
        static int count = 0;
        return count;
    }
    int32_t PlayerVolume() {
        int32_t v = 1;
        EXPECT_EQ(SoundMgr.GetMusicPlayer()->Buffer()->GetVolume(&v), plat::SoundResult::Ok);
        return v;
    }
    uint32_t Cursor() {
        uint32_t c = 0;
        SoundMgr.GetMusicPlayer()->Buffer()->GetCurrentPosition(&c, nullptr);
        return c;
    }
    void Render(size_t frames) {
        std::vector<float> out(frames * 2);
        ASSERT_TRUE(tree.Device().Render(out.data(), frames));
    }

    ManagerTree tree;
};

TEST_F(MusicTest, VolumeAtTheStartAndLater) {
    SoundMgr.Music_SetVolume(0.0625f);
    SoundMgr.Music_Play("music\\a.ogg", true);
    ASSERT_TRUE(SoundMgr.GetMusicPlayer());
    EXPECT_EQ(PlayerVolume(), -4687) << "the stored volume as it is";
    SoundMgr.Music_SetVolume(0.0625f);
    EXPECT_EQ(PlayerVolume(), -2500) << "its fourth root";
    SoundMgr.Music_SetVolume(0.04f);
    EXPECT_EQ(PlayerVolume(), -2763);
    float stored = 0.0f;
    SoundMgr.Music_GetVolume(&stored);
    EXPECT_EQ(stored, 0.04f);
}

TEST_F(MusicTest, MissingOrUnplayableFilesLeaveNoPlayer) {
    tree.Write("music/bad.ogg", "not music at all");
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {
        {"music\\none.ogg", "ERROR in CSoundMgr::Music_Play(): Music file doesn't exist!"},
        {"music\\bad.ogg", "ERROR in CSoundMgr::Music_Play(): loading failed..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SoundMgr.Music_Play("music\\a.ogg", true);
        ASSERT_TRUE(SoundMgr.GetMusicPlayer());
        SoundMgr.Music_Play(c.file, true);
        EXPECT_EQ(SoundMgr.GetMusicPlayer(), nullptr);
        EXPECT_EQ(NewestLines(4), (std::vector<std::string>{" ", c.error, std::string("Music File: ") + c.file, " "}));
        SoundMgr.Music_Pause();   // no player: nothing happens
        SoundMgr.Music_Resume();
        SoundMgr.Music_Stop();
        SoundMgr.Music_SetVolume(0.5f);
    }
    SoundMgr.Music_Play(nullptr, true);
    EXPECT_EQ(SoundMgr.GetMusicPlayer(), nullptr);
}

TEST_F(MusicTest, AFailedWorkerThreadIsAFailedOpen) {
    CWorkerThread::FailThreadCreationForTests(1);
    SoundMgr.Music_Play("music\\a.ogg", true);
    EXPECT_EQ(SoundMgr.GetMusicPlayer(), nullptr) << "a ring nobody refills would buzz";
    EXPECT_EQ(NewestLines(3)[0], "ERROR in CSoundMgr::Music_Play(): loading failed...");
    SoundMgr.Music_Play("music\\a.ogg", true);
    EXPECT_TRUE(SoundMgr.GetMusicPlayer());
}

TEST_F(MusicTest, MusicOfMoreThanTwoChannelsGetsNoRing) {
    // The device makes rings of one or two channels only: the piece is one
    // that cannot be loaded, reported as such and nothing else.
    tree.WriteBytes("music/three.ogg", OggImage(4000, 3, kRate));
    const std::string before = NewestLines(1)[0];
    SoundMgr.Music_Play("music\\three.ogg", true);
    EXPECT_EQ(SoundMgr.GetMusicPlayer(), nullptr);
    EXPECT_EQ(NewestLines(5), (std::vector<std::string>{before, " ", "ERROR in CSoundMgr::Music_Play(): loading failed...",
                                                        "Music File: music\\three.ogg", " "}));
}

// The piece with its identification header's rate changed, and its first
// page's checksum made again so that the change reads as the header itself.
std::vector<uint8_t> WithRate(std::vector<uint8_t> ogg, uint32_t rate) {
    static const uint8_t kId[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto at = std::search(ogg.begin(), ogg.end(), std::begin(kId), std::end(kId));
    if (at == ogg.end()) return {};
    const size_t rateAt = size_t(at - ogg.begin()) + 7 + 4 + 1;   // after the version and the channels
    for (int i = 0; i < 4; ++i) ogg[rateAt + size_t(i)] = uint8_t(rate >> (8 * i));
    // The first page: its header, its segment table, its segments.
    size_t pageBytes = 27 + ogg[26];
    for (size_t i = 0; i < ogg[26]; ++i) pageBytes += ogg[27 + i];
    for (int i = 22; i < 26; ++i) ogg[size_t(i)] = 0;
    uint32_t crc = 0;
    for (size_t i = 0; i < pageBytes; ++i) {
        crc ^= uint32_t(ogg[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) ogg[size_t(22 + i)] = uint8_t(crc >> (8 * i));
    return ogg;
}

TEST_F(MusicTest, TheHeadersRateIsNotReadAPiecePlaysAt44100) {
    for (uint32_t rate : {50u, 22050u, 1000000u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(rate);
        const std::vector<uint8_t> ogg = WithRate(OggImage(4000, 2, kRate), rate);
        ASSERT_FALSE(ogg.empty());
        tree.WriteBytes("music/fast.ogg", ogg);
        SoundMgr.Music_Play("music\\fast.ogg", true);
        ASSERT_TRUE(SoundMgr.GetMusicPlayer());
        EXPECT_EQ(SoundMgr.GetMusicPlayer()->Buffer()->Format().samplesPerSec, 44100u);
    }
}

TEST_F(MusicTest, EachPieceGetsAFreshPlayerAndThread) {
    SoundMgr.Music_Play("music\\a.ogg", false);
    CMusicStreamer* first = SoundMgr.GetMusicPlayer();
    ASSERT_TRUE(first);
    first->Lock();
    EXPECT_TRUE(first->IsRunning());
    EXPECT_TRUE(first->IsPlaying());
    first->Unlock();
    SoundMgr.Music_Play("music\\b.ogg", true);
    CMusicStreamer* second = SoundMgr.GetMusicPlayer();
    ASSERT_TRUE(second);
    second->Lock();
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_TRUE(second->IsLooping());
    EXPECT_EQ(second->Buffer()->Format().samplesPerSec, 44100u) << "a 22050 Hz piece too";
    second->Unlock();
    EXPECT_EQ(Tracked(), 3) << "made, deleted, made";
    SoundMgr.Music_Release();
    EXPECT_EQ(SoundMgr.GetMusicPlayer(), nullptr);
    EXPECT_EQ(Tracked(), 4);
}

TEST_F(MusicTest, PauseResumeAndStop) {
    SoundMgr.Music_Play("music\\a.ogg", true);
    CMusicStreamer* player = SoundMgr.GetMusicPlayer();
    ASSERT_TRUE(player);
    Render(2000);
    const uint32_t played = Cursor();
    EXPECT_EQ(played, 1024u + 2000 * 4);

    SoundMgr.Music_Pause();
    player->Lock();
    EXPECT_FALSE(player->IsPlaying());
    player->Unlock();
    Render(2000);
    EXPECT_EQ(Cursor(), played) << "paused: the cursor stays";

    SoundMgr.Music_Resume();
    player->Lock();
    EXPECT_TRUE(player->IsPlaying());
    player->Unlock();
    Render(1000);
    EXPECT_EQ(Cursor(), played + 4000) << "resumed where it was";

    SoundMgr.Music_Stop();
    player->Lock();
    EXPECT_FALSE(player->IsPlaying());
    player->Unlock();
    player->Play(1.0, 0.0, true);   // a new play starts from the beginning
    EXPECT_EQ(Cursor(), 1024u);
    player->Lock();
    EXPECT_EQ(player->WritePosition(), 512);
    player->Unlock();
}

} // namespace
