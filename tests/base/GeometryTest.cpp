// Geometry helpers against hand-computed cases, with the boundaries that collision
// depends on: end points in a plane, vertices and edges, tangents, faces, corners.
#include "base/Geometry.h"
#include "tests/platform/math/Near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace {

constexpr float kHalfPi = kPi / 2;

TEST(Geometry, TransformPointHasNoPerspectiveDivide) {
    EXPECT_EQ(TransformPoint({1, 2, 3}, MatrixTranslation(10, 0, 0)), (Vec3{11, 2, 3}));
    EXPECT_TRUE(Near(TransformPoint({0, 0, 1}, MatrixRotationY(kHalfPi)), Vec3{1, 0, 0}));
    Mat4 projective;
    projective.m[2][3] = 1; // w = z
    projective.m[3][3] = 0;
    EXPECT_EQ(TransformPoint({1, 1, 2}, projective), (Vec3{1, 1, 2}));
}

TEST(Geometry, PerpendicularVector) {
    const float r14 = std::sqrt(14.0f);
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{-1, 0, 0}, {0, 1, 1}},
        {{0, 0, 2}, {2, 2, 0}},
        {{0, -3, 0}, {3, 0, 3}},
        {{1, 2, 3}, {r14, r14, -r14}},
        {{3, -4, 0}, {5, 3.75f, 5}}, // y has the largest magnitude
        {{0, 0, 0}, {0, 0, 0}},      // no perpendicular: zero, not NaN
    };
    for (const auto& c : cases) {
        const Vec3 p = PerpendicularVector(c.in);
        EXPECT_TRUE(Near(p, c.out)) << c.in;
        EXPECT_NEAR(Dot(p, c.in), 0.0f, 1e-5f) << c.in;
    }
}

TEST(Geometry, RotationBetweenVectors) {
    struct Case {
        const char* name;
        Vec3 from, to, axis;
        float angle;
        bool turnsOnto; // the matrix turns the direction of from into that of to
    } cases[] = {
        {"x to y", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kHalfPi, true},
        {"lengths do not matter", {0, 0, 5}, {3, 0, 0}, {0, 15, 0}, kHalfPi, true},
        {"opposite", {1, 0, 0}, {-1, 0, 0}, {0, 1, 1}, kPi, true},
        {"equal", {0, 0, 2}, {0, 0, 3}, {1, 1, 0}, 0, true},
        // The cross product is long enough, but the directions nearly agree: the
        // perpendicular axis is kept even though it no longer turns from onto to.
        {"nearly equal", {0, 0, 1}, {0.05f, 0, 1}, {1, 1, 0}, std::atan(0.05f), false},
        {"zero from stands for +X", {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, kHalfPi, false},
        {"zero to stands for +Z", {0, 1, 0}, {0, 0, 0}, {1, 0, 1}, kHalfPi, false},
    };
    for (const auto& c : cases) {
        Mat4 m;
        Vec3 axis;
        float angle = -1;
        RotationBetweenVectors(c.from, c.to, &m, &axis, &angle);
        EXPECT_TRUE(Near(axis, c.axis)) << c.name;
        EXPECT_NEAR(angle, c.angle, 1e-5f) << c.name;
        EXPECT_TRUE(Near(m, MatrixRotationAxis(c.axis, c.angle))) << c.name;
        if (c.turnsOnto) {
            EXPECT_TRUE(Near(TransformPoint(Normalize(c.from), m), Normalize(c.to), 1e-4f)) << c.name;
        }
    }
    float angle = 0;
    RotationBetweenVectors({1, 0, 0}, {0, 0, 1}, nullptr, nullptr, &angle); // outputs are optional
    EXPECT_NEAR(angle, kHalfPi, 1e-6f);
}

TEST(Geometry, AnglesFromMatrix) {
    struct Case {
        const char* name;
        Mat4 m;
        float pitch, yaw, roll;
    } cases[] = {
        {"identity", Mat4{}, 0, 0, 0},
        {"yaw quarter", MatrixRotationY(kHalfPi), 0, kHalfPi, 0},
        {"yaw half", MatrixRotationY(kPi), 0, kPi, 0},
        {"pitch down", MatrixRotationX(0.25f), 0.25f, 0, 0},
        {"roll", MatrixRotationZ(-0.25f), 0, 0, kTwoPi - 0.25f},
        {"all three", MatrixRotationYawPitchRoll(1.0f, 0.5f, 2.0f), 0.5f, 1.0f, 2.0f},
        {"zero matrix", MatrixScaling(0, 0, 0), 0, 0, 0},
        // A sine a hair below zero would round to 2 pi itself; it reads as 0.
        {"tiny negative yaw", MatrixRotationY(-1e-7f), 0, 0, 0},
    };
    for (const auto& c : cases) {
        float pitch = -1, yaw = -1, roll = -1;
        AnglesFromMatrix(c.m, &pitch, &yaw, &roll);
        EXPECT_NEAR(pitch, c.pitch, 1e-5f) << c.name;
        EXPECT_NEAR(yaw, c.yaw, 1e-5f) << c.name;
        EXPECT_NEAR(roll, c.roll, 1e-5f) << c.name;
        for (float a : {pitch, yaw, roll}) {
            EXPECT_GE(a, 0.0f) << c.name;
            EXPECT_LT(a, kTwoPi) << c.name;
        }
    }
}

// ---- segment against triangle ------------------------------------------------------

// The triangle (0,0,0), (1,0,0), (0,1,0) in the plane z = 0.
const Vec3 kA{0, 0, 0}, kB{1, 0, 0}, kC{0, 1, 0};

struct SegmentCase {
    const char* name;
    Vec3 p0, p1;
    bool crosses;
};

const SegmentCase kTriangleCases[] = {
    {"through the inside", {0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, true},
    {"through the inside, backwards", {0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}, true},
    {"slanted through the inside", {-1, -1, -1}, {1.4f, 1.4f, 1}, true},
    {"through vertex A", {0, 0, -1}, {0, 0, 1}, true},
    {"through vertex B", {1, 0, -1}, {1, 0, 1}, true},
    {"through vertex C", {0, 1, -1}, {0, 1, 1}, true},
    {"through the middle of edge BC", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, true},
    {"through the middle of edge AB", {0.5f, 0, -1}, {0.5f, 0, 1}, true},
    {"just outside edge BC", {0.51f, 0.5f, -1}, {0.51f, 0.5f, 1}, false},
    {"just outside edge CA", {-0.01f, 0.5f, -1}, {-0.01f, 0.5f, 1}, false},
    {"outside the triangle", {1, 1, -1}, {1, 1, 1}, false},
    {"start in the plane", {0.2f, 0.2f, 0}, {0.2f, 0.2f, 1}, false},
    {"end in the plane", {0.2f, 0.2f, -1}, {0.2f, 0.2f, 0}, false},
    {"lying in the plane", {-1, 0.2f, 0}, {2, 0.2f, 0}, false},
    {"both ends above", {0.2f, 0.2f, 0.5f}, {0.2f, 0.2f, 2}, false},
    {"parallel above", {-1, 0.2f, 1}, {2, 0.2f, 1}, false},
    // Crosses, but |n . (p1 - p0)| = 0.00008 is under the parallel tolerance.
    {"crossing by less than the tolerance", {0.2f, 0.2f, -0.00004f}, {0.2f, 0.2f, 0.00004f}, false},
};

TEST(Geometry, SegmentCrossesTriangle) {
    for (const auto& c : kTriangleCases) {
        EXPECT_EQ(SegmentCrossesTriangle(c.p0, c.p1, kA, kB, kC), c.crosses) << c.name;
        EXPECT_EQ(SegmentCrossesTriangleWithNormal(c.p0, c.p1, kA, kB, kC, {0, 0, 1}), c.crosses) << c.name;
        EXPECT_EQ(SegmentTriangleHit(c.p0, c.p1, kA, kB, kC, nullptr, nullptr), c.crosses) << c.name;
        PreparedTriangle prepared;
        ASSERT_TRUE(PrepareTriangle(kA, kB, kC, &prepared));
        EXPECT_EQ(SegmentPreparedTriangleHit(c.p0, c.p1, prepared, nullptr, nullptr), c.crosses) << c.name;
        // The corners in the other order only turn the normal round.
        EXPECT_EQ(SegmentCrossesTriangle(c.p0, c.p1, kA, kC, kB), c.crosses) << c.name;
    }
}

TEST(Geometry, DegenerateTrianglesAreNeverCrossed) {
    const Vec3 down{0.5f, 0, -1}, up{0.5f, 0, 1};
    // Corners on one line.
    EXPECT_FALSE(SegmentCrossesTriangle(down, up, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}));
    // A real but tiny triangle: its normal (0, 0, 0.000025) counts as none.
    EXPECT_FALSE(SegmentCrossesTriangle({0.001f, 0.001f, -1}, {0.001f, 0.001f, 1}, {0, 0, 0}, {0.005f, 0, 0},
                                        {0, 0.005f, 0}));
    // Neither can be prepared for many segments.
    PreparedTriangle prepared;
    EXPECT_FALSE(PrepareTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, &prepared));
    EXPECT_FALSE(PrepareTriangle({0, 0, 0}, {0.005f, 0, 0}, {0, 0.005f, 0}, &prepared));
    // With a caller's normal there is no such test, but a segment through the
    // line of a collinear triangle must still miss (not pass on NaN).
    EXPECT_FALSE(SegmentCrossesTriangleWithNormal(down, up, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}));
    // A zero normal puts both ends in "the plane".
    EXPECT_FALSE(SegmentCrossesTriangleWithNormal({0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, kA, kB, kC, {0, 0, 0}));
}

TEST(Geometry, SegmentTriangleHitReportsPointAndParameter) {
    Vec3 p{9, 9, 9};
    float t = -1;
    ASSERT_TRUE(SegmentTriangleHit({0.2f, 0.2f, -1}, {0.2f, 0.2f, 3}, kA, kB, kC, &p, &t));
    EXPECT_NEAR(t, 0.25f, 1e-6f);
    EXPECT_TRUE(Near(p, Vec3{0.2f, 0.2f, 0}));

    // Through the plane outside the triangle: t and the point are written anyway.
    p = {9, 9, 9};
    t = -1;
    EXPECT_FALSE(SegmentTriangleHit({2, 2, -1}, {2, 2, 1}, kA, kB, kC, &p, &t));
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    EXPECT_TRUE(Near(p, Vec3{2, 2, 0}));

    // The prepared triangle reports the same, to the bit.
    PreparedTriangle prepared;
    ASSERT_TRUE(PrepareTriangle(kA, kB, kC, &prepared));
    for (const Vec3& end : {Vec3{0.2f, 0.2f, 3}, Vec3{2, 2, 1}, Vec3{0.7f, 0.1f, 0.3f}}) {
        const Vec3 start{0.3f, 0.1f, -1};
        Vec3 plainPoint{9, 9, 9}, preparedPoint{9, 9, 9};
        float plainT = -1, preparedT = -1;
        EXPECT_EQ(SegmentTriangleHit(start, end, kA, kB, kC, &plainPoint, &plainT),
                  SegmentPreparedTriangleHit(start, end, prepared, &preparedPoint, &preparedT));
        EXPECT_EQ(plainPoint, preparedPoint);
        EXPECT_EQ(plainT, preparedT);
    }

    // Not crossing the plane at all: nothing is written.
    p = {9, 9, 9};
    t = -1;
    EXPECT_FALSE(SegmentTriangleHit({0.2f, 0.2f, 1}, {0.2f, 0.2f, 2}, kA, kB, kC, &p, &t));
    EXPECT_EQ(t, -1.0f);
    EXPECT_EQ(p, (Vec3{9, 9, 9}));
}

TEST(Geometry, SegmentTriangleHitDouble) {
    const Vec3d a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    for (const auto& s : kTriangleCases) {
        if (std::string_view(s.name) == "crossing by less than the tolerance") continue; // see below
        const Vec3d p0{s.p0.x, s.p0.y, s.p0.z}, p1{s.p1.x, s.p1.y, s.p1.z};
        EXPECT_EQ(SegmentTriangleHitDouble(p0, p1, a, b, c, nullptr, nullptr), s.crosses) << s.name;
    }
    Vec3d p;
    double t = -1;
    ASSERT_TRUE(SegmentTriangleHitDouble({0.25, 0.5, -1}, {0.25, 0.5, 3}, a, b, c, &p, &t));
    EXPECT_DOUBLE_EQ(t, 0.25);
    EXPECT_EQ(p, (Vec3d{0.25, 0.5, 0}));
    // A crossing by 0.00008 is under the float tolerance but well over 1e-8.
    EXPECT_TRUE(SegmentTriangleHitDouble({0.2, 0.2, -0.00004}, {0.2, 0.2, 0.00004}, a, b, c, &p, &t));
    EXPECT_FALSE(SegmentTriangleHitDouble({0.2, 0.2, -4e-9}, {0.2, 0.2, 4e-9}, a, b, c, &p, &t));
}

// ---- spheres ---------------------------------------------------------------------

TEST(Geometry, SegmentTouchesSphere) {
    struct Case {
        const char* name;
        Vec3 p0, p1;
        bool touches;
    } cases[] = {
        {"through the centre", {-2, 0, 0}, {2, 0, 0}, true},
        {"tangent at one point", {-2, 1, 0}, {2, 1, 0}, true},
        {"passing just outside", {-2, 1.01f, 0}, {2, 1.01f, 0}, false},
        {"ending on the surface", {3, 0, 0}, {1, 0, 0}, true},
        {"stopping short", {3, 0, 0}, {1.01f, 0, 0}, false},
        {"pointing away", {2, 0, 0}, {3, 0, 0}, false},
        {"wholly inside", {-0.1f, 0, 0}, {0.1f, 0.2f, 0}, true},
        {"a point inside", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, true},
        {"a point outside", {1.5f, 0, 0}, {1.5f, 0, 0}, false},
        // Shorter than the 0.001 squared-length limit: only the start counts.
        {"very short, start inside", {0.99f, 0, 0}, {1.02f, 0, 0}, true},
        {"very short, start outside", {1.01f, 0, 0}, {0.99f, 0, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SegmentTouchesSphere(c.p0, c.p1, {0, 0, 0}, 1), c.touches) << c.name;
    EXPECT_TRUE(SegmentTouchesSphere({7, 3, 0}, {7, 3, 10}, {7, 5, 5}, 2)); // tangent off the origin
}

TEST(Geometry, SegmentSphereIntersection) {
    struct Case {
        const char* name;
        Vec3 p0, p1;
        bool hits;
        float t;
    } cases[] = {
        {"from the centre: the exit", {0, 0, 0}, {2, 0, 0}, true, 0.5f},
        {"from outside: the entry", {-2, 0, 0}, {2, 0, 0}, true, 0.25f},
        {"from inside off centre: the exit", {0.5f, 0, 0}, {2.5f, 0, 0}, true, 0.25f},
        {"ending on the surface", {-3, 0, 0}, {-1, 0, 0}, true, 1},
        {"stopping short", {-3, 0, 0}, {-2, 0, 0}, false, 0},
        {"sphere behind", {2, 0, 0}, {3, 0, 0}, false, 0},
        {"grazing", {-2, 1, 0}, {2, 1, 0}, false, 0},
        {"a point", {0, 0, 0}, {0, 0, 0}, false, 0},
    };
    for (const auto& c : cases) {
        float t = -7;
        EXPECT_EQ(SegmentSphereIntersection(c.p0, c.p1, {0, 0, 0}, 1, &t), c.hits) << c.name;
        if (c.hits) {
            EXPECT_NEAR(t, c.t, 1e-6f) << c.name;
        } else {
            EXPECT_EQ(t, -7.0f) << c.name;
        }
    }
}

// ---- boxes -----------------------------------------------------------------------

const Vec3 kMin{0, 0, 0}, kMax{1, 1, 1};

TEST(Geometry, BoxCornersAndTables) {
    Vec3 c[8];
    BoxCorners({0, 0, 0}, {1, 2, 3}, c);
    const Vec3 expected[8] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], expected[i]) << i;

    // Every edge runs along one axis; every triangle lies in a face, and all of
    // them are wound the same way (their normals all point into the box).
    for (const auto& e : kBoxEdges) {
        const Vec3 d = c[e[1]] - c[e[0]];
        EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1);
    }
    const Vec3 centre{0.5f, 1, 1.5f};
    float area = 0;
    for (const auto& t : kBoxTriangles) {
        const Vec3 n = Cross(c[t[1]] - c[t[0]], c[t[2]] - c[t[0]]);
        EXPECT_GT(Dot(n, centre - c[t[0]]), 0);
        area += Length(n) / 2;
    }
    EXPECT_FLOAT_EQ(area, 2 * (1 * 2 + 2 * 3 + 1 * 3));
}

TEST(Geometry, SegmentIntersectsBox) {
    const SegmentCase cases[] = {
        {"straight through", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
        {"one end inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, true},
        {"one end on a face", {1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
        {"lying in a face", {-1, 0.5f, 1}, {2, 0.5f, 1}, true},
        {"along an edge", {-1, 0, 0}, {2, 0, 0}, true},
        {"through a corner only", {-1, 1, -1}, {1, -1, 1}, true},
        {"ending at a corner", {-1, -1, -1}, {0, 0, 0}, true},
        {"along one axis only", {0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, true},
        {"parallel, outside", {-1, 1.5f, 0.5f}, {2, 1.5f, 0.5f}, false},
        {"slanted, above", {-1, 0.5f, 2}, {2, 0.5f, 1.01f}, false},
        {"short, outside", {2, 2, 2}, {3, 3, 3}, false},
        {"stopping short of a face", {-1, 0.5f, 0.5f}, {-0.01f, 0.5f, 0.5f}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SegmentIntersectsBox(c.p0, c.p1, kMin, kMax), c.crosses) << c.name;
}

struct TriangleCase {
    const char* name;
    Vec3 a, b, c;
    bool touches;
};

TEST(Geometry, TriangleIntersectsBox) {
    const TriangleCase cases[] = {
        {"a corner inside", {0.5f, 0.5f, 0.5f}, {3, 0, 0}, {0, 3, 0}, true},
        {"slicing the box, corners and edges outside", {-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 5, 0.5f}, true},
        {"in the plane of a face, touching a corner", {-1, -1, 1}, {3, -1, 1}, {-1, 3, 1}, true},
        {"just above a face", {-1, -1, 1.01f}, {3, -1, 1.01f}, {-1, 3, 1.01f}, false},
        {"far away", {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, false},
        {"beside an edge", {1.5f, -1, -1}, {1.5f, 2, -1}, {1.5f, 0.5f, 2}, false},
    };
    Vec3 corners[8];
    BoxCorners(kMin, kMax, corners);
    for (const auto& c : cases) {
        EXPECT_EQ(TriangleIntersectsBox(c.a, c.b, c.c, kMin, kMax), c.touches) << c.name;
        EXPECT_EQ(TriangleIntersectsBoxCorners(c.a, c.b, c.c, kMin, kMax, corners), c.touches) << c.name;
    }
}

TEST(Geometry, TriangleBoxIntersectionPoints) {
    Vec3 corners[8];
    BoxCorners(kMin, kMax, corners);
    struct Case {
        const char* name;
        Vec3 a, b, c;
        int startCount; // points already in the array
        std::vector<Vec3> appended;
    } cases[] = {
        // The four upright box edges, in edge order.
        {"a slice at z = 0.5", {-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 5, 0.5f}, 0,
         {{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}}},
        // The box edge 2-6 inside it, then edge AB leaving through x = 1 and edge
        // CA entering through y = 1, after the point already there.
        {"poking out of two faces", {0.5f, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {0.5f, 2, 0.5f}, 1,
         {{1, 1, 0.5f}, {1, 0.5f, 0.5f}, {0.5f, 1, 0.5f}}},
        // From the bottom face to the top face: the min-z plane takes both edge
        // ends on it (t = 0 of AB, t = 1 of CA), the max-z plane leaves out the end
        // of AB (t = 1) and takes the start of BC.
        {"an upright sliver", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {0.6f, 0.5f, 0.5f}, 0,
         {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}}},
        {"far away", {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, 0, {}},
    };
    for (const auto& c : cases) {
        Vec3 points[64];
        int count = c.startCount;
        const bool any = TriangleBoxIntersectionPoints(c.a, c.b, c.c, kMin, kMax, corners, &count, points, 64);
        EXPECT_EQ(any, !c.appended.empty()) << c.name;
        ASSERT_EQ(count, c.startCount + static_cast<int>(c.appended.size())) << c.name;
        for (size_t i = 0; i < c.appended.size(); ++i)
            EXPECT_TRUE(Near(points[c.startCount + i], c.appended[i])) << c.name << " point " << i;
    }
}

TEST(Geometry, TriangleBoxIntersectionPointsKeepsToTheCapacity) {
    Vec3 corners[8];
    BoxCorners(kMin, kMax, corners);
    const Vec3 sentinel{-9, -9, -9};
    Vec3 points[5] = {sentinel, sentinel, sentinel, sentinel, sentinel};
    int count = 2;
    // Four crossings, room for two more.
    EXPECT_TRUE(TriangleBoxIntersectionPoints({-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 5, 0.5f}, kMin, kMax, corners, &count,
                                              points, 4));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(points[4], sentinel);
    // Full: nothing more is written and nothing was appended.
    EXPECT_FALSE(TriangleBoxIntersectionPoints({-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 5, 0.5f}, kMin, kMax, corners,
                                               &count, points, 4));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(points[4], sentinel);
    EXPECT_FALSE(TriangleBoxIntersectionPoints({-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 5, 0.5f}, kMin, kMax, corners,
                                               nullptr, points, 4));
}

// The unit cube centred on (cx, 0, cz), turned an eighth of a turn about Y: a
// diamond |x - cx| + |z - cz| <= 0.7071 seen from above.
void TurnedCube(float cx, float cz, Vec3 out[8]) {
    BoxCorners({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, out);
    const Mat4 m = MatrixRotationY(kPi / 4) * MatrixTranslation(cx, 0, cz);
    for (int i = 0; i < 8; ++i) out[i] = TransformPoint(out[i], m);
}

TEST(Geometry, SegmentIntersectsCornerBox) {
    Vec3 cube[8], turned[8];
    BoxCorners(kMin, kMax, cube);
    TurnedCube(0, 0, turned);
    struct Case {
        const char* name;
        const Vec3* corners;
        Vec3 p0, p1;
        bool touches;
    } cases[] = {
        {"an end inside", cube, {0.5f, 0.5f, 0.5f}, {5, 5, 5}, true},
        {"an end on a face", cube, {1, 0.5f, 0.5f}, {5, 0.5f, 0.5f}, true},
        {"straight through", cube, {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
        {"slanted through", cube, {-0.5f, 1.2f, 0.5f}, {1.2f, -0.5f, 0.5f}, true},
        {"wholly beyond one face", cube, {2, -5, -5}, {3, 5, 5}, false},
        {"passing a corner, beyond no single face", cube, {-1, 0.5f, 0.5f}, {0.5f, 2, 0.5f}, false},
        {"through the turned cube", turned, {-2, 0, 0.68f}, {2, 0, 0.68f}, true},
        {"inside its bounding box, outside the turned cube", turned, {0.6f, 0, 0.6f}, {0.65f, 0.1f, 0.65f}, false},
        {"past the turned cube's corner", turned, {-2, 0, 0.75f}, {2, 0, 0.75f}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SegmentIntersectsCornerBox(c.p0, c.p1, c.corners), c.touches) << c.name;
}

TEST(Geometry, CornerBoxesIntersect) {
    auto box = [](Vec3 min, Vec3 max, Vec3 out[8]) { BoxCorners(min, max, out); };
    Vec3 a[8], overlapping[8], apart[8], inner[8], touching[8], turnedNear[8], turnedIn[8];
    box({0, 0, 0}, {1, 1, 1}, a);
    box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, overlapping);
    box({1.5f, 0, 0}, {2.5f, 1, 1}, apart);
    box({0.25f, 0.25f, 0.25f}, {0.75f, 0.75f, 0.75f}, inner);
    box({1, 0, 0}, {2, 1, 1}, touching);
    // Bounding boxes overlap, the boxes do not: 0.6 + 0.6 > 0.7071.
    TurnedCube(1.6f, 1.6f, turnedNear);
    TurnedCube(1.3f, 0.5f, turnedIn);
    struct Case {
        const char* name;
        const Vec3* b;
        bool touches;
    } cases[] = {
        {"overlapping", overlapping, true},
        {"apart", apart, false},
        {"one inside the other", inner, true},
        {"face to face", touching, true},
        {"turned, near a corner", turnedNear, false},
        {"turned, into a face", turnedIn, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CornerBoxesIntersect(a, c.b), c.touches) << c.name;
        EXPECT_EQ(CornerBoxesIntersect(c.b, a), c.touches) << c.name << " (swapped)";
    }
}

} // namespace
