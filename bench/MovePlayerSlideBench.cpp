// Slide moves per second: the player's body walking in circles with gravity on a
// fixture level, open ground against ground strewn with low rubble (many small
// boxes under and around the body, each twelve triangles, climbed as steps).
#include "tests/collision/MovePlayerSlideFixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using slidetest::SlideLevel;

constexpr float kStandY = 59.5f;

// Rubble: boxes `size` wide and 3 to 9 high on a grid of `spacing` over
// [-extent, extent], heights from the game's 15-bit sequence written out here.
// The boxes of each 64-unit cell make one object, as a level's props would.
void AddRubble(SlideLevel& level, float extent, float spacing, float size) {
    uint32_t seed = 12345;
    constexpr float kCell = 64;
    for (float cx = -extent; cx < extent; cx += kCell)
        for (float cz = -extent; cz < extent; cz += kCell) {
            std::vector<SlideLevel::Triangle> tris;
            for (float x = cx; x < cx + kCell; x += spacing)
                for (float z = cz; z < cz + kCell; z += spacing) {
                    seed = seed * 214013u + 2531011u;
                    const float h = 3 + float((seed >> 16) & 0x7FFF) / 32767.0f * 6;
                    for (const auto& t : SlideLevel::BoxTriangles({x, 0, z}, {x + size, h, z + size}))
                        tris.push_back(t);
                }
            level.AddTriangles("rubble", tris);
        }
}

void WalkInCircles(benchmark::State& state, SlideLevel& level) {
    EMovePlayerSlide slide;
    slide.SetNeighbours(&level);
    const Vec3 home{0, kStandY + 10, 0};
    HOBJECT body = level.AddPlayer(home);
    float angle = 0;
    double gathered = 0;
    int64_t moves = 0;
    for (auto _ : state) {
        angle += 0.05f;
        const Vec3 step{16 * std::cos(angle), -6, 16 * std::sin(angle)};
        Vec3 target = body->m_vPosition + step;
        bool standing = false;
        benchmark::DoNotOptimize(slide.MovePlayerSlide(body, &target, &standing, true));
        if (Length(target - home) > 400) target = home;
        Engine.SetObjectPosition(body, &target, false);
        gathered += slide.m_iNumTriangles;
        ++moves;
    }
    state.SetItemsProcessed(moves);
    state.counters["triangles"] = moves ? gathered / double(moves) : 0;
}

void BM_SlideOpenFloor(benchmark::State& state) {
    SlideLevel level;
    level.AddBox("floor", {-2000, -40, -2000}, {2000, 0, 2000});
    WalkInCircles(state, level);
}
BENCHMARK(BM_SlideOpenFloor);

void BM_SlideRubble(benchmark::State& state) {
    SlideLevel level;
    level.AddBox("floor", {-2000, -40, -2000}, {2000, 0, 2000});
    const float spacing = float(state.range(0));
    AddRubble(level, 448, spacing, spacing * 0.5f);
    WalkInCircles(state, level);
}
BENCHMARK(BM_SlideRubble)->Arg(32)->Arg(16)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
