// Cost per call of the geometry tests the collision code runs most: segment
// against triangle, sphere and box, triangle against box, box against box; and of
// the math the orientation and world matrices are rebuilt with.
#include "base/ERotation.h"
#include "base/Geometry.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// A fixed spread of segments so that hits and misses both take their share (the
// generator is the game's own 15-bit sequence, written out here for a stable set).
std::vector<Vec3> Points(int n) {
    std::vector<Vec3> out;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f * 4 - 2; // -2..2
    };
    for (int i = 0; i < n; ++i) out.push_back({next(), next(), next()});
    return out;
}

const std::vector<Vec3>& Cloud() {
    static const std::vector<Vec3> points = Points(1024);
    return points;
}

// Runs test (p0, p1) over consecutive pairs of the cloud.
template <class Test> void SegmentLoop(benchmark::State& state, Test test) {
    const auto& p = Cloud();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(test(p[i], p[i + 1]));
        i = (i + 2) & 1023;
    }
}

const Vec3 kTriA{-1, 0, -1}, kTriB{1, 0.2f, -1}, kTriC{0, -0.1f, 1};

void BM_SegmentCrossesTriangle(benchmark::State& state) {
    SegmentLoop(state, [](const Vec3& p0, const Vec3& p1) { return SegmentCrossesTriangle(p0, p1, kTriA, kTriB, kTriC); });
}
BENCHMARK(BM_SegmentCrossesTriangle);

void BM_SegmentTriangleHit(benchmark::State& state) {
    Vec3 hit;
    float t;
    SegmentLoop(state, [&](const Vec3& p0, const Vec3& p1) {
        return SegmentTriangleHit(p0, p1, kTriA, kTriB, kTriC, &hit, &t);
    });
}
BENCHMARK(BM_SegmentTriangleHit);

void BM_SegmentTouchesSphere(benchmark::State& state) {
    SegmentLoop(state, [](const Vec3& p0, const Vec3& p1) { return SegmentTouchesSphere(p0, p1, {0.2f, 0, 0.1f}, 0.8f); });
}
BENCHMARK(BM_SegmentTouchesSphere);

void BM_SegmentIntersectsBox(benchmark::State& state) {
    SegmentLoop(state, [](const Vec3& p0, const Vec3& p1) {
        return SegmentIntersectsBox(p0, p1, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    });
}
BENCHMARK(BM_SegmentIntersectsBox);

void BM_TriangleIntersectsBox(benchmark::State& state) {
    const auto& p = Cloud();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TriangleIntersectsBox(p[i], p[i + 1], p[i + 2], {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
        i = (i + 3) % 1020;
    }
}
BENCHMARK(BM_TriangleIntersectsBox);

// Boxes turned and placed around the origin, half of them touching a fixed one.
void BM_CornerBoxesIntersect(benchmark::State& state) {
    const auto& p = Cloud();
    Vec3 fixed[8];
    BoxCorners({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, fixed);
    std::vector<std::array<Vec3, 8>> boxes(256);
    for (size_t k = 0; k < boxes.size(); ++k) {
        Vec3 local[8];
        BoxCorners({-0.4f, -0.3f, -0.2f}, {0.4f, 0.3f, 0.2f}, local);
        const Mat4 m = MatrixRotationYawPitchRoll(p[k].x, p[k].y, p[k].z) * MatrixTranslation(p[k + 256]);
        for (int c = 0; c < 8; ++c) boxes[k][c] = TransformPoint(local[c], m);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CornerBoxesIntersect(fixed, boxes[i].data()));
        i = (i + 1) & 255;
    }
}
BENCHMARK(BM_CornerBoxesIntersect);

void BM_RotateAxisAngle(benchmark::State& state) {
    ERotation r(0.3f, 0.2f, 0.1f);
    const Vec3 axis{0, 1, 0};
    for (auto _ : state) {
        r.RotateAxisAngle(axis, 0.001f);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RotateAxisAngle);

void BM_WorldMatrixAndInverse(benchmark::State& state) {
    const Quat q = QuaternionRotationYawPitchRoll(0.3f, 0.2f, 0.1f);
    Mat4 inv;
    for (auto _ : state) {
        const Mat4 world = MatrixTransformation(Vec3{1, 2, 1}, q, Vec3{10, 0, -3});
        benchmark::DoNotOptimize(MatrixInverse(world, &inv));
        benchmark::DoNotOptimize(inv);
    }
}
BENCHMARK(BM_WorldMatrixAndInverse);

} // namespace

BENCHMARK_MAIN();
