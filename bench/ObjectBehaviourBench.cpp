// Object behaviour frames per second: the whole per-frame pass (camera test,
// object pass and each object's step, approved lights, the light pass with its
// in-view verdicts and lit lists) over a table of meshes and point lights,
// with the camera walking a circle through them so that verdicts, approvals
// and lit lists keep changing.
#include "platform/Random.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using objtest::ObjectTree;

// A point in the 4000-unit square the objects stand in, from the game's
// generator (seeded by the caller, so every run builds the same table).
Vec3 Scattered(float y) {
    const float x = float(plat::Random()) / 32767.0f * 4000.0f - 2000.0f;
    const float z = float(plat::Random()) / 32767.0f * 4000.0f - 2000.0f;
    return {x, y, z};
}

void ObjectBehaviourFrames(benchmark::State& state) {
    const int meshes = int(state.range(0)), lights = int(state.range(1));
    ObjectTree tree;
    SetCallObserver(nullptr);   // the test tree records every call; a benchmark would only grow it
    plat::SeedRandom(7);
    for (int i = 0; i < meshes; ++i) tree.AddDrawableMesh(Scattered(0));
    for (int i = 0; i < lights; ++i) {
        HOBJECT light = ObjectTree::AddAt(OT_LIGHT, Scattered(300));
        Engine.SetLightRange(light, 640.0f);
    }
    EngineObject.OnEnterWorld();
    EngineTestAccess::FrameTime() = 1.0f / 60.0f;
    float angle = 0;
    auto frame = [&angle] {
        angle += 0.02f;
        const Vec3 eye{1500.0f * std::cos(angle), 64.0f, 1500.0f * std::sin(angle)};
        const Vec3 ahead{-std::sin(angle), 0.0f, std::cos(angle)};
        ObjectTree::SetCamera(eye, ERotation(ahead));
        EngineObject.Update();
    };
    // A full circle first: every light has made its tables and every object
    // its first verdict, so the loop measures the frames of a running world.
    for (int i = 0; i < 315; ++i) frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * int64_t(meshes + lights));
}

BENCHMARK(ObjectBehaviourFrames)->Args({300, 8})->Args({2000, 64})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
