// What the benchmarks timed side by side with another library share: the
// timing of our side of an iteration, and the report of the comparison.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

inline double Seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times our side of one iteration as the iteration's time and adds it to
// `total`; false, with the benchmark stopped by an error, when it failed.
inline bool TimeOurs(benchmark::State& state, const std::function<bool()>& ours, double& total) {
    bool ok = true;
    const double t = Seconds([&] { ok = ours(); });
    if (!ok) {
        state.SkipWithError("our load failed");
        return false;
    }
    state.SetIterationTime(t);
    total += t;
    return true;
}

// Assimp's time per iteration ("assimp_ms") and how many times less ours
// takes ("x_faster").
inline void ReportAgainstAssimp(benchmark::State& state, double oursSeconds, double assimpSeconds) {
    if (assimpSeconds <= 0 || oursSeconds <= 0) return;
    state.counters["assimp_ms"] = benchmark::Counter(assimpSeconds * 1e3 / double(state.iterations()));
    state.counters["x_faster"] = benchmark::Counter(assimpSeconds / oursSeconds);
}
