// The collision walks measure an end point shared by several segments once
// (PreparedTriangle::Side) and finish the test from those values
// (HitMeasured). Both must give SegmentHit's answer to the bit: whether it
// hits, the crossing point and t, for segments that cross, miss, graze an
// edge or a corner, or lie in the plane.
#include "physics/RigidBodyCollisionGeometry.h"

#include "platform/Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Outcome {
    bool hit = false;
    double point[3] = {-7, -7, -7};
    double t = -7;
};

Outcome General(const double a[3], const double b[3], const double c[3], const double p[3], const double q[3]) {
    Outcome o;
    o.hit = rbgeo::SegmentHit(p, q, a, b, c, o.point, &o.t);
    return o;
}

Outcome Measured(const double a[3], const double b[3], const double c[3], const double p[3], const double q[3]) {
    Outcome o;
    const rbgeo::PreparedTriangle tri(a, b, c);
    o.hit = tri.HitMeasured(p, q, tri.Side(p), tri.Side(q), o.point, &o.t);
    return o;
}

void ExpectSame(const Outcome& general, const Outcome& measured, const char* what) {
    EXPECT_EQ(measured.hit, general.hit) << what;
    EXPECT_EQ(std::memcmp(measured.point, general.point, sizeof general.point), 0) << what;
    EXPECT_EQ(std::memcmp(&measured.t, &general.t, sizeof general.t), 0) << what;
}

TEST(CollisionShortcut, MeasuredEndsGiveTheGeneralAnswerToTheBit) {
    struct Case {
        const char* what;
        double a[3], b[3], c[3], p[3], q[3];
    };
    const Case cases[] = {
        {"through the middle", {0, 0, 0}, {64, 0, 0}, {0, 0, 64}, {10, 5, 10}, {10, -5, 10}},
        {"beside the triangle", {0, 0, 0}, {64, 0, 0}, {0, 0, 64}, {60, 5, 60}, {60, -5, 60}},
        {"through a corner", {0, 0, 0}, {64, 0, 0}, {0, 0, 64}, {0, 5, 0}, {0, -5, 0}},
        {"through an edge", {0, 0, 0}, {64, 0, 0}, {0, 0, 64}, {32, 5, 32}, {32, -5, 32}},
        {"ending in the plane", {0, 0, 0}, {64, 0, 0}, {0, 0, 64}, {10, 5, 10}, {10, 0, 10}},
        {"lying in the plane", {0, 0, 0}, {64, 0, 0}, {0, 0, 64}, {-5, 0, 10}, {70, 0, 10}},
        {"short of the plane", {0, 0, 0}, {64, 0, 0}, {0, 0, 64}, {10, 5, 10}, {10, 1, 10}},
        {"nearly parallel", {0, 0, 0}, {64, 0, 0}, {0, 0, 64}, {-100, 1e-12, 10}, {100, -1e-12, 10}},
        {"degenerate triangle", {0, 0, 0}, {64, 0, 0}, {128, 0, 0}, {10, 5, 0}, {10, -5, 0}},
        {"slanted face", {1.5, 32.25, -32}, {-30.125, 31.75, 33}, {31, -32.5, 30.5}, {0, 0, 0}, {5, 40, -3}},
    };
    for (const Case& c : cases) ExpectSame(General(c.a, c.b, c.c, c.p, c.q), Measured(c.a, c.b, c.c, c.p, c.q), c.what);

    // Crates' faces turned every way, with segments about them, as the walks
    // meet them; a good share hit.
    plat::SeedRandom(7);
    const auto r = [](double lo, double hi) { return lo + (hi - lo) * double(plat::Random() % 32768) / 32767.0; };
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        const double a[3] = {r(-40, 40), r(-40, 40), r(-40, 40)}, b[3] = {r(-40, 40), r(-40, 40), r(-40, 40)},
                     c[3] = {r(-40, 40), r(-40, 40), r(-40, 40)};
        // Half the segments start at a corner of the triangle, where the
        // walks' shared ends lie.
        double p[3] = {r(-40, 40), r(-40, 40), r(-40, 40)};
        if (i % 2) std::memcpy(p, i % 4 == 1 ? a : b, sizeof p);
        const double q[3] = {r(-40, 40), r(-40, 40), r(-40, 40)};
        const Outcome general = General(a, b, c, p, q);
        hits += general.hit ? 1 : 0;
        ExpectSame(general, Measured(a, b, c, p, q), "random");
    }
    EXPECT_GT(hits, 1000);
}

}  // namespace
