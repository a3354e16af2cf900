// Buffer creation rules, controls, locks, play state and lost buffers, on a
// loopback device (time passes only when the test renders).
#include "tests/platform/sound/SoundTestSupport.h"

namespace {

using plat::SoundResult;
using namespace soundtest;

// These two sets mirror the split in the creation rules: pan goes with 2D buffers and position
// with 3D ones. Adding the pan flag to k3D makes creation fail, as the "3D with pan" case shows.
constexpr uint32_t k2D = plat::kBufferCtrlPan | plat::kBufferCtrlVolume;   // 0xC0
constexpr uint32_t k3D = plat::kBufferCtrl3D | plat::kBufferCtrlVolume | plat::kBufferMute3DAtMaxDistance;   // 0x20090

TEST(SoundBuffer, CreationRules) {
    auto device = OpenLoopback();
    ASSERT_TRUE(device);
    struct Case {
        const char* what;
        uint32_t flags;
        plat::WaveFormat format;
        uint32_t bytes;
        bool streamed;
        SoundResult expected;
    };
    plat::WaveFormat mono16 = plat::PcmFormat(1, 22050, 16);
    plat::WaveFormat stereo16 = plat::PcmFormat(2, 44100, 16);
    plat::WaveFormat mono8 = plat::PcmFormat(1, 11025, 8);
    plat::WaveFormat float32 = plat::PcmFormat(1, 44100, 32);
    float32.formatTag = 3;
    // Mono at 16 bits has 2 bytes to a frame, so a block align of 4 contradicts the other fields
    // and only that mismatch can cause the refusal.
    plat::WaveFormat badAlign = mono16;
    badAlign.blockAlign = 4;
    plat::WaveFormat quad = plat::PcmFormat(4, 44100, 16);
    plat::WaveFormat slow = plat::PcmFormat(1, 50, 16);
    // Each refused row breaks one rule, so a wrong result points at that rule. For example, a
    // 16-bit stereo frame takes 2 x 2 = 4 bytes, and the 3-byte row can't hold even one.
    const Case cases[] = {
        {"2D mono", k2D, mono16, 1000, false, SoundResult::Ok},
        {"2D stereo", k2D, stereo16, 1000, false, SoundResult::Ok},
        {"3D mono 8-bit", k3D, mono8, 1000, false, SoundResult::Ok},
        {"3D with frequency and effects", k3D | plat::kBufferCtrlFrequency | plat::kBufferCtrlFx, mono16, 1000, false,
         SoundResult::Ok},
        {"music ring", 0x100C2, stereo16, 36864, true, SoundResult::Ok},
        {"3D stereo", k3D, stereo16, 1000, false, SoundResult::InvalidParam},
        {"3D with pan", k3D | plat::kBufferCtrlPan, mono16, 1000, false, SoundResult::InvalidParam},
        {"primary", plat::kBufferPrimary, stereo16, 1000, false, SoundResult::InvalidParam},
        {"ring with effects", 0x100C2 | plat::kBufferCtrlFx, stereo16, 36864, true, SoundResult::InvalidParam},
        {"float samples", k2D, float32, 1000, false, SoundResult::BadFormat},
        {"block align", k2D, badAlign, 1000, false, SoundResult::BadFormat},
        {"four channels", k2D, quad, 1000, false, SoundResult::BadFormat},
        {"rate below 100", k2D, slow, 1000, false, SoundResult::BadFormat},
        {"empty", k2D, mono16, 0, false, SoundResult::InvalidParam},
        {"less than a frame", k2D, stereo16, 3, false, SoundResult::InvalidParam},
        {"too big", k2D, mono16, 0x10000000, false, SoundResult::InvalidParam},
    };
    // A refused creation must leave the pointer null, and a 3D interface must exist exactly when
    // the 3D flag was asked for. The unique_ptr lives for one turn of the loop, so an accepted
    // buffer is destroyed before the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::BufferDesc desc{c.flags, c.bytes, c.format, c.streamed};
        std::unique_ptr<plat::SoundBuffer> buffer;
        EXPECT_EQ(device->CreateBuffer(desc, buffer), c.expected);
        EXPECT_EQ(buffer != nullptr, c.expected == SoundResult::Ok);
        if (buffer) {
            EXPECT_EQ(buffer->Get3D() != nullptr, (c.flags & plat::kBufferCtrl3D) != 0);
        }
    }
    // Zero here means that destroyed buffers left the device's count and refused ones never stayed
    // in it.
    EXPECT_EQ(device->BufferCount(), 0);
}

TEST(SoundBuffer, ControlsNeedTheirFlagsAndRanges) {
    auto device = OpenLoopback();
    // With no control flags every setter must refuse. The values passed are all within range, so
    // only the missing flag can be the reason.
    auto plain = MakeBuffer(*device, 0, 1, std::vector<float>(100, 0.0f));
    EXPECT_EQ(plain->SetVolume(-100), SoundResult::ControlUnavailable);
    EXPECT_EQ(plain->SetPan(100), SoundResult::ControlUnavailable);
    EXPECT_EQ(plain->SetFrequency(22050), SoundResult::ControlUnavailable);
    const plat::SoundEffectKind echo[] = {plat::SoundEffectKind::Echo};
    EXPECT_EQ(plain->SetEffects(echo), SoundResult::ControlUnavailable);

    auto full = MakeBuffer(*device, k2D | plat::kBufferCtrlFrequency, 1, std::vector<float>(100, 0.0f));
    // The accepted ranges include their ends: volume -10000 to 0, pan -10000 to 10000, frequency
    // 100 to 200000. The calls probe one step outside them.
    EXPECT_EQ(full->SetVolume(-10001), SoundResult::InvalidParam);
    EXPECT_EQ(full->SetVolume(1), SoundResult::InvalidParam);
    EXPECT_EQ(full->SetVolume(-2000), SoundResult::Ok);
    EXPECT_EQ(full->SetPan(10001), SoundResult::InvalidParam);
    EXPECT_EQ(full->SetPan(-10000), SoundResult::Ok);
    EXPECT_EQ(full->SetFrequency(99), SoundResult::InvalidParam);
    EXPECT_EQ(full->SetFrequency(200001), SoundResult::InvalidParam);
    EXPECT_EQ(full->SetFrequency(200000), SoundResult::Ok);
    int32_t volume = 0, pan = 0;
    uint32_t frequency = 0;
    EXPECT_EQ(full->GetVolume(&volume), SoundResult::Ok);
    EXPECT_EQ(full->GetPan(&pan), SoundResult::Ok);
    EXPECT_EQ(full->GetFrequency(&frequency), SoundResult::Ok);
    EXPECT_EQ(volume, -2000);
    EXPECT_EQ(pan, -10000);
    EXPECT_EQ(frequency, 200000u);
    // kFrequencyOriginal is a request, not a rate: it is accepted by the setter, and the getter
    // then reports the rate the buffer was created with.
    EXPECT_EQ(full->SetFrequency(plat::kFrequencyOriginal), SoundResult::Ok);
    EXPECT_EQ(full->GetFrequency(&frequency), SoundResult::Ok);
    EXPECT_EQ(frequency, static_cast<uint32_t>(kRate));
}

TEST(SoundBuffer, LockGivesTwoPartsOnAWrap) {
    auto device = OpenLoopback();
    // At 8 bits mono a frame is one byte, so offsets, counts and sample indexes below are the same
    // numbers.
    plat::BufferDesc desc{k2D, 1000, plat::PcmFormat(1, kRate, 8), false};
    std::unique_ptr<plat::SoundBuffer> buffer;
    ASSERT_EQ(device->CreateBuffer(desc, buffer), SoundResult::Ok);

    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // 900 + 300 runs past the end at 1000, so the first part is the last 100 bytes and the second
    // is 200 bytes from the start of the buffer.
    ASSERT_EQ(buffer->Lock(900, 300, &p1, &n1, &p2, &n2), SoundResult::Ok);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 200u);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 128);   // a new 8-bit buffer holds silence
    void *q1 = nullptr, *q2 = nullptr;
    uint32_t m1 = 0, m2 = 0;
    // The refused lock gets its own variables so that p1, p2 and their counts stay fit for the
    // Unlock below.
    EXPECT_EQ(buffer->Lock(0, 10, &q1, &m1, &q2, &m2), SoundResult::InvalidCall) << "one lock at a time";
    // The two parts get different values so that the later read can tell which bytes came from
    // which part.
    std::fill_n(static_cast<uint8_t*>(p1), n1, 1);
    std::fill_n(static_cast<uint8_t*>(p2), n2, 2);
    // Only the counts given back are written.
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, 150), SoundResult::Ok);
    // The first Unlock ended the lock, so there is nothing left to release.
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), SoundResult::InvalidCall);

    // With kLockEntireBuffer the zero offset and size don't matter: the whole buffer comes back as
    // one part, and the second pointer is null.
    ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, plat::kLockEntireBuffer), SoundResult::Ok);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    uint8_t* all = static_cast<uint8_t*>(p1);
    // Of the 200 bytes in the second part only 150 were given back, so bytes 0 to 149 hold 2,
    // bytes 150 to 899 still hold silence, and bytes 900 to 999 hold 1.
    EXPECT_EQ(all[0], 2);
    EXPECT_EQ(all[149], 2);
    EXPECT_EQ(all[150], 128);
    EXPECT_EQ(all[899], 128);
    EXPECT_EQ(all[900], 1);
    EXPECT_EQ(all[999], 1);
    EXPECT_EQ(buffer->Unlock(all + 1, 10, nullptr, 0), SoundResult::InvalidParam) << "not the locked pointer";
    EXPECT_EQ(buffer->Unlock(p1, 1001, nullptr, 0), SoundResult::InvalidParam);
    // The two refused calls left the lock open, which is why this one succeeds. Zero counts
    // release it without handing any bytes back.
    ASSERT_EQ(buffer->Unlock(p1, 0, nullptr, 0), SoundResult::Ok);

    // Offset 1000 is one past the last byte. A lock may wrap round the end, but it can't start
    // there or be longer than the buffer.
    EXPECT_EQ(buffer->Lock(1000, 1, &p1, &n1, &p2, &n2), SoundResult::InvalidParam);
    EXPECT_EQ(buffer->Lock(0, 1001, &p1, &n1, &p2, &n2), SoundResult::InvalidParam);
}

// Positions are in bytes and rendering is in frames, hence the factor 2 for 16-bit mono. The steps
// build on one another, since each Play starts from the cursor the previous step left.
TEST(SoundBuffer, PlaysToItsEndOnceOrLoopsAndStopKeepsThePosition) {
    auto device = OpenLoopback();
    auto buffer = MakeBuffer(*device, k2D, 1, Sine(1000, 0.25f));
    uint32_t status = 0, play = 0, write = 0;

    ASSERT_EQ(buffer->Play(false), SoundResult::Ok);
    ASSERT_EQ(buffer->GetStatus(&status), SoundResult::Ok);
    EXPECT_EQ(status, plat::kStatusPlaying);
    Render(*device, 600);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), SoundResult::Ok);
    EXPECT_EQ(play, 600u * 2);
    ASSERT_EQ(buffer->Stop(), SoundResult::Ok);
    Render(*device, 300);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), SoundResult::Ok);
    EXPECT_EQ(play, 600u * 2) << "a stopped buffer keeps its cursor";
    ASSERT_EQ(buffer->GetStatus(&status), SoundResult::Ok);
    EXPECT_EQ(status, 0u);

    ASSERT_EQ(buffer->Play(false), SoundResult::Ok);   // carries on from 600
    Render(*device, 300);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), SoundResult::Ok);
    EXPECT_EQ(play, 900u * 2);
    // Only 100 frames are left, so 200 run past the end. Unlike Stop, which keeps the cursor,
    // reaching the end puts it back to 0.
    Render(*device, 200);
    ASSERT_EQ(buffer->GetStatus(&status), SoundResult::Ok);
    EXPECT_EQ(status, 0u) << "played once, it stops at its end";
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), SoundResult::Ok);
    EXPECT_EQ(play, 0u);

    ASSERT_EQ(buffer->SetCurrentPosition(500 * 2), SoundResult::Ok);
    ASSERT_EQ(buffer->Play(true), SoundResult::Ok);
    Render(*device, 1700);   // 500 + 1700 = two laps and 200
    ASSERT_EQ(buffer->GetStatus(&status), SoundResult::Ok);
    EXPECT_EQ(status, plat::kStatusPlaying | plat::kStatusLooping);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), SoundResult::Ok);
    EXPECT_EQ(play, 200u * 2);
    // 1000 frames are 2000 bytes, the size of the buffer, so this is the first offset outside it.
    EXPECT_EQ(buffer->SetCurrentPosition(1000 * 2), SoundResult::InvalidParam);
}

TEST(SoundBuffer, EffectsAreSetOnAStoppedBufferOnly) {
    auto device = OpenLoopback();
    auto buffer = MakeBuffer(*device, k2D | plat::kBufferCtrlFx, 1, Sine(1000, 0.25f));
    const plat::SoundEffectKind chain[] = {plat::SoundEffectKind::Echo, plat::SoundEffectKind::Reverb,
                                           plat::SoundEffectKind::Echo};
    ASSERT_EQ(buffer->SetEffects(chain), SoundResult::Ok);
    // The index counts effects of the same kind from zero. The chain holds two echoes, so index 1
    // finds the second one, past the reverb between them, and index 2 finds nothing.
    ASSERT_NE(buffer->FindEffect(plat::SoundEffectKind::Echo, 1), nullptr);
    EXPECT_EQ(buffer->FindEffect(plat::SoundEffectKind::Echo, 2), nullptr);
    plat::SoundEffectSlot* echo = buffer->FindEffect(plat::SoundEffectKind::Echo);
    ASSERT_NE(echo, nullptr);
    plat::EchoParams params;
    ASSERT_EQ(echo->GetEchoParameters(&params), SoundResult::Ok);
    EXPECT_EQ(params.leftDelay, 500.0f);   // the defaults
    EXPECT_EQ(echo->SetEchoParameters(plat::EchoParams{26.0f, 50.0f, 420.0f, 420.0f, 0}), SoundResult::Ok);
    // Only the left delay differs from the accepted set above, so 4200 ms alone causes the
    // refusal.
    EXPECT_EQ(echo->SetEchoParameters(plat::EchoParams{26.0f, 50.0f, 4200.0f, 420.0f, 0}),
              SoundResult::InvalidParam);
    // The slot is an echo, so reverb values are a wrong call rather than a value out of range.
    EXPECT_EQ(echo->SetReverbParameters(plat::ReverbParams{}), SoundResult::InvalidCall);

    ASSERT_EQ(buffer->Play(false), SoundResult::Ok);
    EXPECT_EQ(buffer->SetEffects(chain), SoundResult::InvalidCall);
    // Parameters may change while it plays.
    EXPECT_EQ(echo->SetEchoParameters(plat::EchoParams{10.0f, 10.0f, 100.0f, 100.0f, 1}), SoundResult::Ok);
    // 1200 frames outlast the 1000 in the buffer, so it stops by itself and the chain can be
    // changed without a call to Stop. An empty chain then removes all the effects.
    Render(*device, 1200);
    EXPECT_EQ(buffer->SetEffects({}), SoundResult::Ok);
    EXPECT_EQ(buffer->FindEffect(plat::SoundEffectKind::Echo), nullptr);
}

TEST(SoundBuffer, LostBufferRefusesPlayUntilRestoredAndComesBackSilent) {
    auto device = OpenLoopback();
    auto buffer = MakeBuffer(*device, k2D, 1, std::vector<float>(100, 0.5f));
    ASSERT_EQ(buffer->Play(true), SoundResult::Ok);
    // The argument is the number of Restore calls that still fail, so the third one below
    // succeeds. The loss also ends the looping playback: the status holds the lost bit and nothing
    // else.
    buffer->SimulateLoss(2);
    uint32_t status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), SoundResult::Ok);
    EXPECT_EQ(status, plat::kStatusBufferLost);
    EXPECT_EQ(buffer->Play(false), SoundResult::BufferLost);
    void *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, plat::kLockEntireBuffer), SoundResult::BufferLost);
    EXPECT_EQ(buffer->Restore(), SoundResult::BufferLost);
    EXPECT_EQ(buffer->Restore(), SoundResult::BufferLost);
    EXPECT_EQ(buffer->Restore(), SoundResult::Ok);
    ASSERT_EQ(buffer->GetStatus(&status), SoundResult::Ok);
    // Restore doesn't resume playback. The caller has to start the buffer again and, to hear
    // anything, fill it again first.
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(buffer->Play(false), SoundResult::Ok);
    std::vector<float> out = Render(*device, 100);
    EXPECT_EQ(Rms(out, 0, 100), 0.0) << "a restored buffer has lost its bytes";
}

// Elsewhere the buffer is declared after the device and so is destroyed before it. Here the device
// goes first, and the buffer must answer with an error instead of reaching for it. Get3D still
// returns a usable pointer, whose calls fail in the same way.
TEST(SoundBuffer, OutlivesItsDeviceAsAnEmptyShell) {
    auto device = OpenLoopback();
    auto buffer = MakeBuffer(*device, k3D, 1, std::vector<float>(100, 0.5f));
    ASSERT_EQ(device->BufferCount(), 1);
    device.reset();
    EXPECT_EQ(buffer->Play(false), SoundResult::Uninitialized);
    EXPECT_EQ(buffer->Get3D()->SetPosition({1, 2, 3}, plat::Apply::Immediate), SoundResult::Uninitialized);
}

} // namespace
