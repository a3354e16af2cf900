// One frame's update of 64 instances of the sample soldier playing their
// starting animation, each at its own place and phase: the layers sampled, the
// node matrices and palettes recomputed and the bounds measured, as the
// engine's per-object pass runs it every frame.
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "platform/Paths.h"
#include "skin/ESkinMesh.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/ResetGlobals.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr const char* kSoldier = "models\\zolnierz\\zolnierz.x";
constexpr int kSoldiers = 64;

void BM_UpdateSoldiers(benchmark::State& state) {
    plat::SetDataRoot(ZORV_SOURCE_DATA_DIR);
    test::ResetAllGlobals();
    std::vector<std::unique_ptr<ESkinMesh>> soldiers;
    for (int i = 0; i < kSoldiers; ++i) {
        auto soldier = std::make_unique<ESkinMesh>();
        soldier->Create(kSoldier);
        if (!soldier->m_bCreated) {
            state.SkipWithError("the soldier did not load");
            return;
        }
        const Vec3 at{float(i % 8) * 100.0f, 0, float(i / 8) * 100.0f};
        soldier->SetPosition(&at);
        soldiers.push_back(std::move(soldier));
    }
    // Spread the soldiers over their animation with frames of different lengths.
    for (int i = 0; i < kSoldiers; ++i) {
        EngineTestAccess::FrameTime() = 0.01f * float(i % 7 + 1);
        soldiers[size_t(i)]->Update();
    }
    EngineTestAccess::FrameTime() = 1.0f / 60.0f;
    for (auto _ : state) {
        for (auto& soldier : soldiers) soldier->Update();
        benchmark::ClobberMemory();
    }
    state.counters["nodes"] = double(soldiers[0]->m_iNumNodes);
    soldiers.clear();
    test::ResetAllGlobals();
}
BENCHMARK(BM_UpdateSoldiers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
