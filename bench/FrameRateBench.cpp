// The whole frame of the sample room "worlds\test.w" and of the courtyard
// "worlds\courtyard.w" at 640 x 480 and 1024 x 768, drawn headless on the
// software rasteriser (SDL_VIDEODRIVER=offscreen) with post-processing on:
// every pass, the post-processing chain and the HUD, then the back buffer read
// back so the frame is waited for. The counter "fps" is frames a second;
// "cpu_ms" is the CPU time of a frame over every thread of the process (the
// rasteriser's included), which says more than "fps" on a loaded machine.
//
// BM_FrameShare draws the same frames with one family of passes switched off
// (the lights with their shadow volumes, the shadow volumes alone, the
// projectors, the sky light, depth of field, the whole post-processing); its
// counter "share" is the part of the whole frame that family costs.
#include "app/D3DMain.h"
#include "base/GameSettings.h"
#include "bench/SampleWorld.h"
#include "game/CMainGame.h"
#include "platform/gfx/Device.h"
#include "render/EPostProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kWorlds[] = {"worlds\\test.w", "worlds\\courtyard.w"};
constexpr int kSizes[][2] = {{640, 480}, {1024, 768}};
constexpr int kFrames = 24;

// One world at one size brought up once and kept for every benchmark that
// asks for the same; post-processing starts only after the world's quiet
// frames, so the program runs past them first.
struct Scene {
    std::string world;
    int width = 0, height = 0;
    std::unique_ptr<benchscene::SampleWorld> running;
    bool ready = false;
};
// The scene kept between benchmarks. It goes down at the end of main, while
// the program's own statics (the input devices, the device) are still there:
// torn down among the exit handlers it would meet some of them destroyed.
Scene& CurrentScene() {
    static Scene scene;
    return scene;
}
Scene& SceneFor(int world, int size) {
    Scene& scene = CurrentScene();
    const int w = kSizes[size][0], h = kSizes[size][1];
    if (scene.running && scene.world == kWorlds[world] && scene.width == w && scene.height == h) return scene;
    scene.running.reset();
    scene.world = kWorlds[world];
    scene.width = w;
    scene.height = h;
    scene.running = std::make_unique<benchscene::SampleWorld>(kWorlds[world], w, h);
    scene.ready = scene.running->Ready();
    if (scene.ready) {
        RunProgramLoop([] { return MainGame.WorldFrame() <= EPostProcess::kQuietFrames + 2; });
        scene.ready = g_pD3DInterface && MainGame.WorldFrame() > EPostProcess::kQuietFrames &&
                      GameSettings.screenwidth == w && GameSettings.screenheight == h;
    }
    return scene;
}

// The process's CPU time (every thread's, the rasteriser's with them).
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One frame, waited for: drawn, presented and the back buffer read back.
double Frame(std::vector<uint32_t>& pixels) {
    const auto start = std::chrono::steady_clock::now();
    g_D3DMain.Render();
    g_pD3DInterface->ReadSurface(g_pMainRenderTarget.Get(), pixels);
    return Seconds(start);
}

// With ZORV_FRAME_DUMP naming a folder, the last frame's pixels are written
// there (raw 32-bit ARGB rows) so two builds' pictures can be compared byte
// for byte.
void DumpFrame(const std::vector<uint32_t>& pixels, int world, int size) {
    const char* folder = std::getenv("ZORV_FRAME_DUMP");
    if (!folder || !*folder) return;
    const std::string name = std::string(folder) + "/frame_" + std::to_string(world) + "_" +
                             std::to_string(kSizes[size][0]) + ".raw";
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(uint32_t)));
}

void Label(benchmark::State& state, int world, int size) {
    state.SetLabel(std::string(kWorlds[world]) + " " + std::to_string(kSizes[size][0]) + "x" +
                   std::to_string(kSizes[size][1]));
}

void BM_Frame(benchmark::State& state) {
    const int world = int(state.range(0)), size = int(state.range(1));
    Scene& scene = SceneFor(world, size);
    if (!scene.ready) {
        state.SkipWithError("the world did not come up at that size");
        return;
    }
    Label(state, world, size);
    std::vector<uint32_t> pixels;
    Frame(pixels);   // the first frame after the run's pause, not counted
    double total = 0;
    const double cpuStart = CpuSeconds();
    for (auto _ : state) {
        const double t = Frame(pixels);
        total += t;
        state.SetIterationTime(t);
    }
    const double cpu = CpuSeconds() - cpuStart;
    DumpFrame(pixels, world, size);
    if (total > 0) state.counters["fps"] = benchmark::Counter(double(state.iterations()) / total);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3 / double(state.iterations()));
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"world", "size"})
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The families of passes that can be left out of a frame, each by its switch.
struct Family {
    const char* name;
    bool GameSettings::*setting;
};
constexpr Family kFamilies[] = {
    {"lights", &GameSettings::DrawLights},
    {"shadow_volumes", &GameSettings::bUseStencilShadows},
    {"projectors", &GameSettings::DrawProjectors},
    {"sky_light", &GameSettings::UseSkyLight},
    {"depth_of_field", &GameSettings::m_bDepthOfField},
    {"post_processing", &GameSettings::m_bPostProcess},
};

void BM_FrameShare(benchmark::State& state) {
    const int world = int(state.range(0)), size = int(state.range(1));
    const Family& family = kFamilies[state.range(2)];
    Scene& scene = SceneFor(world, size);
    if (!scene.ready) {
        state.SkipWithError("the world did not come up at that size");
        return;
    }
    state.SetLabel(std::string(family.name) + " " + kWorlds[world] + " " + std::to_string(kSizes[size][0]));
    std::vector<uint32_t> pixels;
    bool& on = GameSettings.*(family.setting);
    const bool was = on;
    Frame(pixels);
    double whole = 0, without = 0;
    for (auto _ : state) {
        on = was;
        whole += Frame(pixels);
        on = false;
        const double t = Frame(pixels);
        without += t;
        state.SetIterationTime(t);
    }
    on = was;
    Frame(pixels);
    if (whole > 0) state.counters["share"] = benchmark::Counter(1.0 - without / whole);
    state.counters["whole_ms"] = benchmark::Counter(whole * 1e3 / double(state.iterations()));
}
BENCHMARK(BM_FrameShare)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"world", "size", "family"})
    ->Iterations(kFrames / 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CurrentScene().running.reset();
    return 0;
}
