// Bezier paths: reading a world's path file, whose every segment is measured
// and tabled with 40000 samples, and a frame of objects travelling the paths.
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "world/BezierMgr.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A closed ring of curved segments round the origin.
std::string Ring(int nodes) {
    std::string text;
    // Bezier control points sit at one and two thirds of the chord, pushed out by a fifth of its
    // midpoint vector. As y is 300 at both ends, the bulge also lifts them by 60, to 360.
    const float radius = 2000;
    for (int i = 0; i < nodes; ++i) {
        const float a = 2 * kPi * float(i) / float(nodes), b = 2 * kPi * float(i + 1) / float(nodes);
        const Vec3 p{radius * std::cos(a), 300, radius * std::sin(a)};
        const Vec3 q{radius * std::cos(b), 300, radius * std::sin(b)};
        const Vec3 bulge = (p + q) * 0.1f;
        const Vec3 k1 = p + (q - p) / 3.0f + bulge, k2 = p + (q - p) * (2.0f / 3.0f) + bulge;
        char block[512];
        // Node numbers are 1-based and the last node links back to the first: with 16 nodes, i =
        // 15 writes nr 16 and next_in_path_nr 1.
        std::snprintf(block, sizeof block,
                      "bezier_node ring%d\nnr %d\npos %f %f %f\nksztalt1 %f %f %f\nksztalt2 %f %f %f\n"
                      "values %d 0 0 0 0\nnext_in_path_nr %d\n\n",
                      i, i + 1, p.x, p.y, p.z, k1.x, k1.y, k1.z, k2.x, k2.y, k2.z, 100 + 10 * (i % 5),
                      (i + 1) % nodes + 1);
        text += block;
    }
    return text;
}

void BezierLoadNodes(benchmark::State& state) {
    const int nodes = int(state.range(0));
    objtest::ObjectTree tree;
    SetCallObserver(nullptr);   // the test tree records every call; a benchmark would only grow it
    tree.Write("worlds/ring.bzr", Ring(nodes));
    for (auto _ : state) {
        // Emptying the table first keeps nodes from piling up across iterations; its cost is part
        // of the measured time.
        BezierMgr.DeleteAllNodes();
        benchmark::DoNotOptimize(BezierMgr.LoadNodes("worlds\\ring.bzr"));
    }
    // Counting nodes as items makes the rates for 16 and 128 nodes comparable.
    state.SetItemsProcessed(state.iterations() * nodes);
}

void BezierMovingFrame(benchmark::State& state) {
    const int movers = int(state.range(0));
    objtest::ObjectTree tree;
    SetCallObserver(nullptr);
    tree.Write("worlds/ring.bzr", Ring(32));
    BezierMgr.LoadNodes("worlds\\ring.bzr");
    char start[32];
    for (int i = 0; i < movers; ++i) {
        HOBJECT h = objtest::ObjectTree::AddAt(OT_MESH, {0, 0, 0});
        // The modulus must match the node count given to Ring, or names without a node would
        // appear. With 64 movers each node starts two, such as 1 and 33 on ring1.
        std::snprintf(start, sizeof start, "ring%d", i % 32);
        Engine.SetBezierMoving(h, true, start, 0, 0, false, 0, true, false, true, 64);
    }
    Engine.SetBezierWorldLoaded(true);
    // The frame time is set by hand, because the loop below calls the update alone, outside a
    // whole engine frame.
    EngineTestAccess::FrameTime() = 1.0f / 60.0f;
    // Nothing is reset between iterations, so each update continues from where the last one left
    // the objects.
    for (auto _ : state) BezierMgr.UpdateMovingObjects();
    state.SetItemsProcessed(state.iterations() * movers);
}

BENCHMARK(BezierLoadNodes)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BezierMovingFrame)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
