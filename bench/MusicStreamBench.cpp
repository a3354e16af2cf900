// What streamed music costs its worker thread, per second of music:
//  - MusicRefillWork: the thread's whole job for one second of music (50
//    refills of 20 ms, Ogg Vorbis decoding included) done on the benchmark
//    thread, so the CPU column is that job's CPU time;
//  - MusicWorkerLive: the real player with its thread on the default output
//    (run with ALSOFT_DRIVERS=null when there is no sound card), counting the
//    time the thread spends refilling per second of music played.
#include "audio/MusicStreamer.h"
#include "audio/OggDecoder.h"
#include "audio/SoundMgr.h"
#include "platform/sound/OggVorbisEncoder.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr const char* kMusic = "music\\bench.ogg";

// Twenty seconds of a stereo piece (chords and a little noise, so the encoder
// has real work) under a temporary data root, made once.
void MakeMusic() {
    static bool made = false;
    if (made) return;
    // The data root for the whole run, removed when the program ends.
    static test::TempTree tree;
    const size_t frames = 20 * kRate;
    std::vector<int16_t> pcm(frames * 2);
    uint32_t seed = 1;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        seed = seed * 214013u + 2531011u;
        const double noise = double((seed >> 16) & 0x7FFF) / 16383.5 - 1.0;
        const double chord = std::sin(2 * M_PI * 220 * t) + 0.7 * std::sin(2 * M_PI * 277.2 * t) +
                             0.5 * std::sin(2 * M_PI * 329.6 * (t + 0.1 * std::sin(t)));
        pcm[2 * i] = static_cast<int16_t>(6000 * chord + 800 * noise);
        pcm[2 * i + 1] = static_cast<int16_t>(6000 * chord * std::cos(t) - 800 * noise);
    }
    std::vector<uint8_t> ogg;
    plat::EncodeOggVorbis(pcm.data(), frames, 2, kRate, 0.4f, ogg);
    plat::SaveSampleFile(kMusic, ogg);
    made = true;
}

void MusicRefillWork(benchmark::State& state) {
    MakeMusic();
    auto device = plat::SoundDevice::OpenLoopback(kRate, 2);
    if (!device) {
        state.SkipWithError("no loopback output");
        return;
    }
    {
        CMusicStreamer player(device.get(), false);
        if (!player.Open(kMusic)) {
            state.SkipWithError("music did not open");
            return;
        }
        player.Play(1.0, 0.0, true);   // looping, so the piece never runs dry
        player.Buffer()->Stop();       // the benchmark moves the cursor itself
        const uint32_t ring = player.RingBytes();
        const uint32_t step = kRate / 50 * 4;   // 20 ms of stereo
        uint32_t cursor = CMusicStreamer::kPlayFrom;
        for (auto _ : state) {
            for (int pass = 0; pass < 50; ++pass) {
                cursor = (cursor + step) % ring;
                player.Buffer()->SetCurrentPosition(cursor - cursor % 4);
                player.Lock();
                player.Refill();
                player.Unlock();
            }
        }
        state.SetLabel("per second of music");
    }
}
BENCHMARK(MusicRefillWork)->Unit(benchmark::kMillisecond);

void MusicWorkerLive(benchmark::State& state) {
    MakeMusic();
    SoundMgr.Init();
    if (!SoundMgr.GetDevice()) {
        state.SkipWithError("no sound output (try ALSOFT_DRIVERS=null)");
        return;
    }
    const double seconds = 3.0;
    double busy = 0.0;
    for (auto _ : state) {
        SoundMgr.Music_Play(kMusic, true);
        CMusicStreamer* player = SoundMgr.GetMusicPlayer();
        if (!player) {
            state.SkipWithError("music did not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        busy += player->BusySeconds();
        SoundMgr.Music_Release();
    }
    SoundMgr.Destroy();
    const double music = seconds * double(state.iterations());
    state.counters["worker_busy_ms_per_s"] = music > 0 ? 1000.0 * busy / music : 0.0;
    state.counters["worker_busy_percent"] = music > 0 ? 100.0 * busy / music : 0.0;
}
BENCHMARK(MusicWorkerLive)->Iterations(2)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
