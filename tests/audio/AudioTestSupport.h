// Helpers for the audio tests: a temp data tree with the console and the
// sound manager up on a loopback output, wave and Ogg fixtures written by the
// test itself, and the console's newest lines.
#pragma once
#include "audio/SoundCache.h"
#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "level/GameAI.h"
#include "platform/sound/OggVorbisEncoder.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "tests/platform/sound/SoundTestSupport.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace audiotest {

constexpr int kRate = 44100;

// A temp data tree with the console up, and what the manager reads of the
// engine and the level scripts as outside a world: no cutscene being skipped,
// the level clock at 0, no level record.
class AudioTree : public test::TempTree {
public:
    AudioTree() {
        test::ResetAllGlobals();
        Console.Create();
    }
    ~AudioTree() {
        test::ResetAllGlobals();
    }

    void WriteBytes(std::string_view name, const std::vector<uint8_t>& bytes) const {
        Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};

// The sound manager on a loopback output (nothing plays until Render).
class ManagerTree : public AudioTree {
public:
    ManagerTree() {
        plat::SoundDevice::UseLoopbackAsDefault(kRate, 2);
        SoundMgr.Init();
    }
    ~ManagerTree() {
        SoundMgr.Destroy();
        plat::SoundDevice::UseLoopbackAsDefault(0);
    }
    plat::SoundDevice& Device() const { return *SoundMgr.GetDevice(); }
};

// Float samples -1..1 (interleaved) as a PCM wave file image.
inline std::vector<uint8_t> WaveImage(int channels, int rate, int bits, const std::vector<float>& samples) {
    std::vector<uint8_t> pcm = plat::FloatToPcm(samples.data(), samples.size(), bits);
    return plat::MakeWaveFile(plat::PcmFormat(channels, rate, bits), pcm.data(), pcm.size());
}

inline std::vector<float> Sine(size_t count, float amplitude, float hz = 441.0f, int rate = kRate) {
    std::vector<float> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return s;
}

// A mono 16-bit wave of `frames` frames at 44.1 kHz.
inline void WriteMonoWave(const AudioTree& tree, std::string_view name, size_t frames, float amplitude = 0.25f) {
    tree.WriteBytes(name, WaveImage(1, kRate, 16, Sine(frames, amplitude)));
}

// Interleaved 16-bit frames of a tone per channel (each channel its own pitch).
using soundtest::Tones;

inline std::vector<uint8_t> OggImage(size_t frames, int channels, int rate, uint32_t serial = 1) {
    std::vector<uint8_t> ogg;
    std::vector<int16_t> pcm = Tones(frames, channels, rate);
    EXPECT_TRUE(plat::EncodeOggVorbis(pcm.data(), frames, channels, rate, 0.2f, ogg, serial));
    return ogg;
}

// The console's newest `count` screen lines, oldest first.
inline std::vector<std::string> NewestLines(int count) {
    std::vector<std::string> lines;
    for (int i = Console::kLines - count; i < Console::kLines; ++i) lines.push_back(Console.GetLine(i));
    return lines;
}

// True when some screen line of the console is exactly `text`.
inline bool ConsoleHas(std::string_view text) {
    for (int i = 0; i < Console::kLines; ++i)
        if (Console.GetLine(i) == text) return true;
    return false;
}

// The bytes a buffer holds now.
inline std::vector<uint8_t> BufferBytes(plat::SoundBuffer& buffer, uint32_t offset, uint32_t bytes) {
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    std::vector<uint8_t> out;
    if (buffer.Lock(offset, bytes, &p1, &n1, &p2, &n2) != plat::SoundResult::Ok) return out;
    out.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
    if (n2) out.insert(out.end(), static_cast<uint8_t*>(p2), static_cast<uint8_t*>(p2) + n2);
    buffer.Unlock(p1, 0, p2, 0);
    return out;
}

} // namespace audiotest
