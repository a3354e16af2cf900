// What the benchmarks timed side by side with another library share: the
// timing of our side of an iteration, and the report of the comparison.
#pragma once
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

// The processor time the work takes, every thread of the program counted,
// rather than the wall clock: on a busy machine the program is set aside now
// and then, and that must not be charged to whichever side happened to run.
inline double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double Seconds(const std::function<void()>& work) {
    const double start = ProcessSeconds();
    work();
    return ProcessSeconds() - start;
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
