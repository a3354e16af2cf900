// How much of one frame each rendering pass costs on the OpenGL back end, on the
// software rasteriser (SDL_VIDEODRIVER=offscreen), for the sample room
// "worlds\test.w" and the courtyard "worlds\courtyard.w" at 640 x 480 and
// 1024 x 768, post-processing on.
//
// One frame of the running game is captured at the device's back end
// (platform/gfx/FrameCapture.h), split into the passes the renderer marks
// (Device::MarkPass), and drawn again straight through the GL back end without
// the engine, waiting for the rasteriser at the end of every pass. Rows, per
// world and screen size:
//   .../<pass>   time: that pass; "share_%": its part of the frame replayed pass
//                by pass in the same iteration; "draws": its draw calls.
//                "lights" is every light's pass (its stencil volumes and its
//                light) together, "light <name>" one light's.
//   .../frame    the whole captured frame replayed with one wait at its end;
//                "fps" its rate (the drawing alone).
//   .../live     one whole frame of the running game (update and drawing) and
//                the wait for it; "fps" its rate.
// Every pass row replays the whole frame each iteration (a pass draws on what
// the passes before it left); its iteration count is set so that a row takes
// about --benchmark_min_time seconds, so a short run stays short. The worlds
// come up one after the other, each measured while it is up (its rows are run
// by a run of their own, each with its header; --benchmark_format=json gives
// a document per world and size).
#include "app/WinMain.h"
#include "base/GameSettings.h"
#include "bench/SampleWorld.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/FrameCapture.h"
#include "render/EPostProcess.h"
#include "tests/support/ResetGlobals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using plat::gfx::CapturingBackend;
using plat::gfx::FrameCapture;

struct Config {
    const char* world;
    const char* label;
    int width, height;
};
constexpr Config kConfigs[] = {
    {"worlds\\test.w", "test.w", 640, 480},
    {"worlds\\test.w", "test.w", 1024, 768},
    {"worlds\\courtyard.w", "courtyard.w", 640, 480},
    {"worlds\\courtyard.w", "courtyard.w", 1024, 768},
};
// Frames run after the world is ready and before the capture, at the least:
// the post-processing also waits for its quiet frames after the world's entry.
constexpr int kSettleFrames = 5;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The world that is up, its captured frame and the rows measured on it.
struct Scene {
    std::unique_ptr<benchscene::SampleWorld> world;
    CapturingBackend* capture = nullptr;
    FrameCapture frame;
    std::vector<double> passSeconds;   // of the last replay, per pass

    // Replays the frame pass by pass, waiting at each pass's end.
    void ReplayByPass() {
        passSeconds.assign(frame.Passes().size(), 0.0);
        for (size_t p = 0; p < frame.Passes().size(); ++p) {
            const double start = Now();
            capture->Replay(frame, p);
            capture->WaitForDrawing();
            passSeconds[p] = Now() - start;
        }
    }
    double FrameSeconds() const {
        double sum = 0;
        for (double s : passSeconds) sum += s;
        return sum;
    }
};
Scene* g_scene = nullptr;

// A row of passes: one pass, or every pass of a mark ("lights").
struct PassRow {
    std::string name;
    std::vector<size_t> passes;
    size_t draws = 0;
};

void BM_Pass(benchmark::State& state, PassRow row) {
    Scene& scene = *g_scene;
    double shareSum = 0;
    for (auto _ : state) {
        scene.ReplayByPass();
        double seconds = 0;
        for (size_t p : row.passes) seconds += scene.passSeconds[p];
        state.SetIterationTime(seconds);
        shareSum += seconds / scene.FrameSeconds();
    }
    state.counters["share_%"] = 100.0 * shareSum / double(state.iterations());
    state.counters["draws"] = double(row.draws);
}

void BM_Frame(benchmark::State& state) {
    Scene& scene = *g_scene;
    double total = 0;
    for (auto _ : state) {
        const double start = Now();
        for (size_t p = 0; p < scene.frame.Passes().size(); ++p) scene.capture->Replay(scene.frame, p);
        scene.capture->WaitForDrawing();
        const double seconds = Now() - start;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["fps"] = double(state.iterations()) / total;
}

void BM_Live(benchmark::State& state) {
    Scene& scene = *g_scene;
    double total = 0;
    for (auto _ : state) {
        const double start = Now();
        RunFramePart();
        scene.capture->WaitForDrawing();
        const double seconds = Now() - start;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["fps"] = double(state.iterations()) / total;
}

// The value of a --benchmark_ switch as given, or null.
const char* Switch(int argc, char** argv, const char* name) {
    const size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
    return nullptr;
}

// The reporter every run of rows prints with: the library's own default one
// goes with its first run.
std::unique_ptr<benchmark::BenchmarkReporter> MakeReporter(const char* format) {
    const std::string f = format ? format : "console";
    if (f == "json") return std::make_unique<benchmark::JSONReporter>();
    if (f == "csv") return std::make_unique<benchmark::CSVReporter>();
    // The counters in columns, without colours (the output is a table to keep).
    return std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_Tabular);
}
benchmark::BenchmarkReporter* g_reporter = nullptr;

// Brings the world up, captures a frame and measures it. False (with a line on
// stderr) when the world cannot be measured.
bool MeasureConfig(const Config& c, double minTime) {
    std::string prefix = std::string("FramePass/") + c.label + "/" + std::to_string(c.width) + "x" +
                         std::to_string(c.height) + "/";
    auto scene = std::make_unique<Scene>();
    scene->world = std::make_unique<benchscene::SampleWorld>(c.world, c.width, c.height);
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "%s: %s\n", prefix.c_str(), why);
        // The error row makes the run say so (scripts/smoke-bench looks for it).
        benchmark::RegisterBenchmark((prefix + "frame").c_str(), [why](benchmark::State& s) {
            s.SkipWithError(why);
        });
        benchmark::RunSpecifiedBenchmarks(g_reporter);
        benchmark::ClearRegisteredBenchmarks();
        return false;
    };
    if (!scene->world->Ready()) return fail("the world did not come up");
    GameSettings.m_bPostProcess = true;
    int frames = 0;
    RunProgramLoop([&frames] {
        return ++frames < kSettleFrames || MainGame.WorldFrame() <= EPostProcess::kQuietFrames + 1;
    });

    plat::gfx::Device& device = *g_pD3DInterface;
    scene->capture = &CapturingBackend::InstallOn(device);
    scene->capture->Start(scene->frame);
    RunFramePart();
    scene->capture->Stop();
    const auto& passes = scene->frame.Passes();
    if (passes.empty()) return fail("the frame drew nothing");
    bool posted = false;
    for (const auto& p : passes) posted |= p.mark == "post-processing" && p.draws > 0;
    if (!posted) return fail("the frame drew no post-processing");

    // Warm up, then as many iterations as fill the least measuring time.
    scene->ReplayByPass();
    scene->ReplayByPass();
    const int64_t iterations =
        std::max<int64_t>(1, int64_t(std::ceil(minTime / std::max(scene->FrameSeconds(), 1e-6))));
    g_scene = scene.get();

    std::vector<PassRow> rows;
    PassRow lights{"lights", {}, 0};
    for (size_t i = 0; i < passes.size(); ++i) {
        if (passes[i].mark == "light") {
            lights.passes.push_back(i);
            lights.draws += passes[i].draws;
        }
    }
    for (size_t i = 0; i < passes.size(); ++i) {
        if (!lights.passes.empty() && i == lights.passes.front()) rows.push_back(lights);
        rows.push_back({passes[i].name, {i}, passes[i].draws});
    }
    for (const PassRow& row : rows) {
        std::string name = row.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        benchmark::RegisterBenchmark((prefix + name).c_str(), BM_Pass, row)
            ->UseManualTime()
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((prefix + "frame").c_str(), BM_Frame)
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "live").c_str(), BM_Live)
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks(g_reporter);
    benchmark::ClearRegisteredBenchmarks();

    g_scene = nullptr;
    scene->frame.Clear();
    scene.reset();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // --benchmark_min_time as given (seconds), 0.5 by default as the library's.
    const char* minTimeSwitch = Switch(argc, argv, "--benchmark_min_time");
    const double minTime = minTimeSwitch ? std::max(0.0, std::atof(minTimeSwitch)) : 0.5;
    const std::unique_ptr<benchmark::BenchmarkReporter> reporter =
        MakeReporter(Switch(argc, argv, "--benchmark_format"));
    g_reporter = reporter.get();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const Config& c : kConfigs) {
        MeasureConfig(c, minTime);
        // The next world starts the program again from its first state.
        test::ResetAllGlobals();
    }
    benchmark::Shutdown();
    return 0;
}
