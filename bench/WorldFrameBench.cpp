// One frame of the sample world "worlds\test.w", drawn headless on the software
// rasteriser (SDL_VIDEODRIVER=offscreen), against a bare draw of the same
// triangles through the device: every subset of the world's drawing meshes,
// as many draws and triangles as the engine's frame made, with no effect, no
// visibility test and no light passes around them. The counter
// "x_engine_over_bare" says what the engine adds per frame. Each frame ends by
// reading the back buffer back, so both sides wait for the rasteriser alike.
#include "app/D3DMain.h"
#include "base/GameSettings.h"
#include "bench/SampleWorld.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "platform/gfx/Device.h"
#include "render/ERenderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using plat::gfx::Device;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Waits for the frame: the back buffer read back.
void FinishFrame(Device& device, std::vector<uint32_t>& pixels) {
    device.ReadSurface(g_pMainRenderTarget.Get(), pixels);
}

// Every subset of every loaded drawing mesh, in the order the manager keeps them.
struct Subset {
    const plat::Mesh* mesh;
    uint32_t attribId, faces;
};
std::vector<Subset> WorldSubsets() {
    std::vector<Subset> out;
    for (int i = 0; i < EMeshMgr::kMaxMeshes; ++i) {
        const plat::Mesh* video = MeshMgr.GetVideoMesh(i);
        if (!video) continue;
        for (const plat::AttributeRange& r : video->GetAttributeTable())
            if (r.FaceCount) out.push_back({video, r.AttribId, r.FaceCount});
    }
    return out;
}

void BM_WorldFrame(benchmark::State& state) {
    benchscene::SampleWorld world;
    if (!world.Ready()) {
        state.SkipWithError("the sample world did not come up");
        return;
    }
    Device& device = *g_pD3DInterface;
    std::vector<uint32_t> pixels;

    // One frame counted: how many subset draws and triangles the engine makes.
    GameSettings.PrintPolygonCount = true;
    g_D3DMain.Render();
    FinishFrame(device, pixels);
    const ERenderer::PolygonStats counted = Renderer.Stats();
    GameSettings.PrintPolygonCount = false;
    const std::vector<Subset> subsets = WorldSubsets();
    if (subsets.empty() || counted.m_nSwitchedSubsets <= 0) {
        state.SkipWithError("the frame drew no mesh");
        return;
    }

    // The bare frame: clear, the same number of subset draws taken round the
    // world's subsets, present.
    const plat::gfx::Matrix4 identity;
    auto bareFrame = [&] {
        device.Clear(plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
        device.BeginScene();
        device.SetTransform(plat::gfx::TransformState::World, identity);
        for (int64_t k = 0; k < counted.m_nSwitchedSubsets; ++k) {
            const Subset& s = subsets[size_t(k) % subsets.size()];
            s.mesh->DrawSubset(s.attribId);
        }
        device.EndScene();
        device.Present();
        FinishFrame(device, pixels);
    };

    int64_t bareTriangles = 0;
    for (int64_t k = 0; k < counted.m_nSwitchedSubsets; ++k) bareTriangles += subsets[size_t(k) % subsets.size()].faces;

    double engineTotal = 0, bareTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        g_D3DMain.Render();
        FinishFrame(device, pixels);
        const double engine = Seconds(start);
        engineTotal += engine;
        state.SetIterationTime(engine);

        start = std::chrono::steady_clock::now();
        bareFrame();
        bareTotal += Seconds(start);
    }
    state.counters["subset_draws"] = benchmark::Counter(double(counted.m_nSwitchedSubsets));
    state.counters["triangles"] = benchmark::Counter(double(counted.m_nRenderedMeshPolygons));
    state.counters["bare_triangles"] = benchmark::Counter(double(bareTriangles));
    state.counters["bare_ms"] = benchmark::Counter(bareTotal * 1e3 / double(state.iterations()));
    if (bareTotal > 0) state.counters["x_engine_over_bare"] = benchmark::Counter(engineTotal / bareTotal);
}
BENCHMARK(BM_WorldFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
