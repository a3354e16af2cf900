// What a benchmark timed side by side with Assimp reports: Assimp's time per
// iteration ("assimp_ms") and how many times less ours takes ("x_faster").
#pragma once
#include <benchmark/benchmark.h>

inline void ReportAgainstAssimp(benchmark::State& state, double oursSeconds, double assimpSeconds) {
    if (assimpSeconds <= 0 || oursSeconds <= 0) return;
    state.counters["assimp_ms"] = benchmark::Counter(assimpSeconds * 1e3 / double(state.iterations()));
    state.counters["x_faster"] = benchmark::Counter(assimpSeconds / oursSeconds);
}
