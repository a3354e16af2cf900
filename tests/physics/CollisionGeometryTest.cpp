// The stateless geometry of the collision code: distances to segments, edges
// and triangles, the quaternion product and the closest approach of two
// moving points.
#include "tests/app/AppTestSupport.h"
#include "tests/physics/CollisionSupport.h"

#include <cmath>

using namespace coltest3d;

namespace {

// Each row goes through both call forms, with and without the closest-point output, and the two
// must return the same distance.
TEST(CollisionGeometry, PointSegmentDistance) {
    struct Row {
        const char* what;
        V3 point, start, end;
        double distance;
        // Where the perpendicular foot falls outside the segment, the nearer end is expected
        // instead: for the point (-1, 1, 0) that is the start, at a distance of sqrt(1 + 1).
        V3 closest;
    } rows[] = {
        {"foot inside", {1, 1, 0}, {0, 0, 0}, {2, 0, 0}, 1, {1, 0, 0}},
        {"before the start", {-1, 1, 0}, {0, 0, 0}, {2, 0, 0}, std::sqrt(2.0), {0, 0, 0}},
        {"foot on the start", {0, 3, 0}, {0, 0, 0}, {2, 0, 0}, 3, {0, 0, 0}},
        {"foot on the end", {2, 5, 0}, {0, 0, 0}, {2, 0, 0}, 5, {2, 0, 0}},
        {"beyond the end", {3, 0, 0}, {0, 0, 0}, {2, 0, 0}, 1, {2, 0, 0}},
        {"no length", {1, 1, 2}, {1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},
        // Squared length 2.5e-9: taken as a point at the start.
        {"shorter than the limit", {0.00005, 1, 0}, {0, 0, 0}, {0.00005, 0, 0}, std::sqrt(1 + 2.5e-9), {0, 0, 0}},
    };
    for (const Row& r : rows) {
        double closest[3] = {};
        // The tolerance has to stay this tight for the row below the length limit. Projecting onto
        // that tiny segment would give exactly 1, while taking its start gives about
        // 1.00000000125, so a tolerance of 1e-8 would accept either.
        EXPECT_NEAR(PointSegmentDistance(r.point.data(), r.start.data(), r.end.data(), closest), r.distance, 1e-12)
            << r.what;
        EXPECT_TRUE(NearV(closest, r.closest)) << r.what;
        EXPECT_NEAR(PointSegmentDistance(r.point.data(), r.start.data(), r.end.data()), r.distance, 1e-12) << r.what;
    }
}

TEST(CollisionGeometry, NearestTriangleEdge) {
    test::AppTree tree;
    const V3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    struct Row {
        const char* what;
        V3 point;
        // Edges count from 0 as a-b, b-c, c-a. With -1 no edge is near enough, yet the distance to
        // the nearest one is still returned.
        int index;
        // For the b-c row the edge lies on x + y = 1 and the point sums to 1.02, so it is 0.02 /
        // sqrt(2), about 0.0141, away.
        double distance;
    } rows[] = {
        {"by a-b", {0.5, -0.01, 0}, 0, 0.01},
        {"by b-c", {0.51, 0.51, 0}, 1, 0.02 / std::sqrt(2.0)},
        {"by c-a", {-0.02, 0.5, 0}, 2, 0.02},
        {"exactly 0.03 away still counts", {0.5, -0.03, 0}, 0, 0.03},
        {"farther than 0.03", {0.5, -0.0301, 0}, -1, 0.0301},
        {"a tie keeps the first", {-0.01, -0.01, 0}, 0, 0.01 * std::sqrt(2.0)},
    };
    for (const Row& r : rows) {
        // 7 is no valid result, so the -1 row passes only if the function writes the index itself.
        int index = 7;
        EXPECT_NEAR(NearestTriangleEdge(a.data(), b.data(), c.data(), r.point.data(), &index), r.distance, 1e-12)
            << r.what;
        EXPECT_EQ(index, r.index) << r.what;
    }
    // One unit above the middle of b-c: that edge is 1 away, and the other two are sqrt(0.25 + 1)
    // = 1.118034 away. The last argument prints the three in edge order, and only that text is
    // checked here.
    const V3 p{0.5, 0.5, 1};
    int index;
    NearestTriangleEdge(a.data(), b.data(), c.data(), p.data(), &index, true);
    EXPECT_EQ(Console.GetLine(Console.kLines - 1), "   dLens: 1.118034, 1.000000, 1.118034");
}

TEST(CollisionGeometry, QuaternionProductHasTheLeftFactorFirst) {
    struct Row {
        // The third row tells the factor order apart: its x is 4*5 + 1*8 + 2*7 - 3*6 = 24, whereas
        // swapped factors would give 32.
        std::array<double, 4> a, b, product;   // x, y, z, w
    } rows[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},    // i j = k
        {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},   // j i = -k
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
        {{0, 0, 0, 1}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Row& r : rows) {
        double out[4];
        QuaternionMultiplyDouble(out, r.a.data(), r.b.data());
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(out[i], r.product[size_t(i)]) << i;
    }
    // A null in any of the three positions must make the call return without writing, so the nines
    // survive.
    double out[4] = {9, 9, 9, 9};
    QuaternionMultiplyDouble(out, nullptr, rows[0].b.data());
    QuaternionMultiplyDouble(out, rows[0].a.data(), nullptr);
    QuaternionMultiplyDouble(nullptr, rows[0].a.data(), rows[0].b.data());
    for (double v : out) EXPECT_EQ(v, 9);
}

TEST(CollisionGeometry, ClosestApproachOfTwoMovingPoints) {
    struct Row {
        const char* what;
        V3 P0, P1, Q0, Q1;
        // Both points are taken at the same moment of the motion, not as the nearest points of the
        // two paths. In the last row the gap starts at (1, -1, 0) and changes by (-4, 4, 0), so it
        // closes at t = 8 / 32 = 0.25, with both points at (1, 0, 0).
        V3 P, Q;
        double distance;
        bool midpoint;   // written only between the ends
    } rows[] = {
        {"paths that cross half way", {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, 0, true},
        {"moving apart: the start", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 0}, {0, 1, 0}, 1, false},
        {"still closing at the end", {-2, 0, 0}, {-1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 2, false},
        {"same motion, equal gaps: the end", {0, 0, 0}, {1, 0, 0}, {0, 3, 0}, {1, 3, 0}, {1, 0, 0}, {1, 3, 0}, 3,
         false},
        // Relative motion of squared length 2.5e-9 counts as none.
        {"nearly the same motion, start nearer", {0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1.00005, 2, 0}, {0, 0, 0},
         {0, 2, 0}, 2, false},
        {"crossing at a quarter", {0, 0, 0}, {4, 0, 0}, {1, -1, 0}, {1, 3, 0}, {1, 0, 0}, {1, 0, 0}, 0, true},
    };
    for (const Row& r : rows) {
        double P[3], Q[3];
        ClosestApproachPoints(r.P0.data(), r.P1.data(), r.Q0.data(), r.Q1.data(), P, Q);
        EXPECT_TRUE(NearV(P, r.P)) << r.what;
        EXPECT_TRUE(NearV(Q, r.Q)) << r.what;
        // The sevens reveal whether the midpoint was written. The call returns true in either
        // case, so its result does not tell a caller that the midpoint is valid.
        double distance = -1, mid[3] = {7, 7, 7};
        EXPECT_TRUE(ClosestApproachDistance(r.P0.data(), r.P1.data(), r.Q0.data(), r.Q1.data(), &distance, mid));
        EXPECT_NEAR(distance, r.distance, 1e-12) << r.what;
        if (r.midpoint)
            EXPECT_TRUE(NearV(mid, {(r.P[0] + r.Q[0]) / 2, (r.P[1] + r.Q[1]) / 2, (r.P[2] + r.Q[2]) / 2})) << r.what;
        else
            EXPECT_TRUE(NearV(mid, {7, 7, 7})) << r.what;
    }
}

TEST(CollisionGeometry, PointTriangleDistance) {
    const V3 a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    struct Row {
        const char* what;
        V3 point;
        // The distance is unsigned, so a point below the face gives a positive value too. In the
        // last row the nearest point is (0, 1, 0) on the edge c-a, giving sqrt(9 + 16) = 5.
        double distance;
    } rows[] = {
        {"above the inside: the perpendicular", {1, 1, 2}, 2},
        {"below the inside", {1, 1, -3}, 3},
        {"in the plane, inside", {1, 1, 0}, 0},
        {"beside an edge", {-1, 1, 0}, 1},
        {"beyond a corner", {5, -1, 0}, std::sqrt(2.0)},
        {"above and beyond an edge", {-3, 1, 4}, 5},
    };
    for (const Row& r : rows) {
        double d = -1;
        PointTriangleDistance(r.point.data(), a.data(), b.data(), c.data(), &d);
        EXPECT_NEAR(d, r.distance, 1e-12) << r.what;
    }
    // No distance can be -1, so it shows that a null point or corner leaves the output untouched.
    double d = -1;
    PointTriangleDistance(nullptr, a.data(), b.data(), c.data(), &d);
    PointTriangleDistance(rows[0].point.data(), a.data(), nullptr, c.data(), &d);
    EXPECT_EQ(d, -1);
}

}   // namespace
