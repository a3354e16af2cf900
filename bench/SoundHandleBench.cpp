// The sound manager's handle calls with many live sounds: every call first
// checks its handle against the live sounds (a stale one is ignored), and a
// frame of a world with many characters and bodies makes several calls per
// sound. Each iteration moves every live 3D sound once and asks whether it
// plays, for 1, 16, 64 and 256 sounds on a loopback output (nothing plays
// aloud); the time per call should stay flat as the sounds grow.
#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundDevice.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

namespace {

constexpr int kRate = 44100;

void SoundHandleCalls(benchmark::State& state) {
    test::ResetAllGlobals();
    test::TempTree tree;
    Console.Create();
    std::vector<float> samples(kRate / 10, 0.1f);
    const std::vector<uint8_t> pcm = plat::FloatToPcm(samples.data(), samples.size(), 16);
    const std::vector<uint8_t> wave = plat::MakeWaveFile(plat::PcmFormat(1, kRate, 16), pcm.data(), pcm.size());
    tree.Write("s/mono.wav", std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
    plat::SoundDevice::UseLoopbackAsDefault(kRate, 2);
    SoundMgr.Init();
    std::vector<strSound*> sounds;
    for (int64_t i = 0; i < state.range(0); ++i)
        if (strSound* s = SoundMgr.CreateSound3D("s\\mono.wav", false, false)) sounds.push_back(s);
    if (sounds.size() != size_t(state.range(0))) state.SkipWithError("the sounds could not be made");
    Vec3 position{0, 0, 0};
    for (auto _ : state) {
        for (strSound* s : sounds) {
            position.x += 1.0f;
            SoundMgr.SetSoundPosition(s, &position);
            benchmark::DoNotOptimize(SoundMgr.IsPlaying(s));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sounds.size()) * 2);
    SoundMgr.Destroy();
    plat::SoundDevice::UseLoopbackAsDefault(0);
    test::ResetAllGlobals();
}
BENCHMARK(SoundHandleCalls)->Arg(1)->Arg(16)->Arg(64)->Arg(256);

} // namespace

BENCHMARK_MAIN();
