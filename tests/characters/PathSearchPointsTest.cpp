// Turning a route into points to walk: thirds of every segment, corners
// pulled toward their chord, the exact end point, and straight copies.
#include "platform/CheckedNumbers.h"
#include "tests/characters/GridGraphSupport.h"
#include "tests/collision/CollisionTestSupport.h"

#include <cmath>

using namespace gridtest;
using coltest::CollisionScene;
using coltest::Near;

namespace {

// A character at `feet` whose route is the given places, in order.
strpostac& RouteOver(const Vec3& feet, const std::vector<strPlace*>& route) {
    strpostac& c = MakeCharacter(0, PathMgr.m_pPaths, route.empty() ? nullptr : route[0]);
    c.vPos = feet;
    c.placeCount = int32_t(route.size());
    for (size_t i = 0; i < route.size(); ++i) c.places[i] = route[i];
    return c;
}

bool AllFinite(const strpostac& c) {
    for (int i = 0; i < c.pointCount; ++i)
        if (!plat::Finite(c.points[i])) return false;
    return true;
}

// A right-angled corner: feet at the origin, 300 along +X, then 300 along +Z.
// The corner's pull is (M - corner) = (-150, 0, 150), so the points move by
// 0.22, 0.14 and 0.06 of it.
TEST(PathSearchPoints, CornerIsPulledTowardTheChord) {
    CollisionScene scene;
    strPath* path = NewPath();
    strPlace* corner = AddPlace(path, {300, 0, 0});
    strPlace* end = AddPlace(path, {300, 0, 300});
    strpostac& c = RouteOver({0, 0, 0}, {corner, end});
    c.pointIndex = 5;
    EXPECT_EQ(PathMgr.BuildPathPoints(&c), 7);
    ASSERT_EQ(c.pointCount, 7);
    EXPECT_EQ(c.pointIndex, 0);
    const Vec3 expected[7] = {
        {0, 0, 0},                        // the feet stay
        {99 - 9, 0, 9},                   // a third of the way, pulled by 0.06
        {201 - 21, 0, 21},                // two thirds, pulled by 0.14
        {300 - 33, 0, 33},                // the corner, pulled by 0.22
        {300 - 21, 0, 99 + 21},           // 0.14
        {300 - 9, 0, 201 + 9},            // 0.06
        {300, 0, 300},                    // the last place stays
    };
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(Near(c.points[i], expected[i], 1e-2f)) << i;
}

// Three points per segment and the last place: 3n + 1. The end point comes
// last when it lies more than 4 from the origin.
TEST(PathSearchPoints, CountAndEndPoint) {
    struct Case {
        int places;
        Vec3 endPoint;
        int expectedCount;
    } cases[] = {
        {0, {}, 1},          {0, {0, 0, 500}, 2},  {1, {}, 4},       {3, {4, 0, 0}, 10},
        {3, {3, 3, 0}, 11},  {3, {0, -5, 0}, 11},  {32, {}, 97},     {32, {7, 7, 7}, 98},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.places << " places, end " << k.endPoint.x << "," << k.endPoint.y);
        CollisionScene scene;
        strPath* path = NewPath();
        std::vector<strPlace*> line = MakeLine(path, k.places, 96, {96, 0, 0});
        strpostac& c = RouteOver({0, 0, 0}, line);
        c.vEndPoint = k.endPoint;
        EXPECT_EQ(PathMgr.BuildPathPoints(&c), k.expectedCount);
        ASSERT_EQ(c.pointCount, k.expectedCount);
        const int last = 3 * k.places;
        EXPECT_EQ(c.points[last], k.places ? line.back()->realpos : c.vPos);
        if (k.expectedCount > last + 1) EXPECT_EQ(c.points[last + 1], k.endPoint);
    }
}

// The route ends at its last place: neither an entry past the count nor one
// after a gap is read.
TEST(PathSearchPoints, OnlyTheRoutesPlacesAreControlPoints) {
    CollisionScene scene;
    strPath* path = NewPath();
    std::vector<strPlace*> line = MakeLine(path, 4, 96, {96, 0, 0});
    strpostac& c = RouteOver({0, 0, 0}, {line[0], line[1]});
    c.places[2] = line[3];   // an entry past the count
    EXPECT_EQ(PathMgr.BuildPathPoints(&c), 7);
    EXPECT_EQ(c.points[6], line[1]->realpos);

    c.placeCount = 3;
    c.places[1] = nullptr;   // a gap ends the route
    EXPECT_EQ(PathMgr.BuildPathPoints(&c), 4);
    EXPECT_EQ(c.points[3], line[0]->realpos);
}

// The feet on the first place, two places at one spot, and a straight row
// (no corner to pull) all give plain numbers, never NaN.
TEST(PathSearchPoints, ZeroLengthsGiveNoNaN) {
    CollisionScene scene;
    strPath* path = NewPath();
    strPlace* a = AddPlace(path, {96, 0, 0});
    strPlace* same = AddPlace(path, {96, 0, 0});
    strPlace* b = AddPlace(path, {192, 0, 0});
    strPlace* d = AddPlace(path, {288, 0, 0});

    strpostac& onPlace = RouteOver({96, 0, 0}, {a});
    EXPECT_EQ(PathMgr.BuildPathPoints(&onPlace), 4);
    EXPECT_TRUE(AllFinite(onPlace));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(onPlace.points[i], a->realpos) << i;

    strpostac& doubled = RouteOver({0, 0, 0}, {a, same, b});
    EXPECT_EQ(PathMgr.BuildPathPoints(&doubled), 10);
    EXPECT_TRUE(AllFinite(doubled));
    EXPECT_EQ(doubled.points[9], b->realpos);

    strpostac& straight = RouteOver({0, 0, 0}, {a, b, d});
    EXPECT_EQ(PathMgr.BuildPathPoints(&straight), 10);
    EXPECT_TRUE(AllFinite(straight));
    EXPECT_TRUE(Near(straight.points[3], a->realpos));   // nothing to pull toward
}

TEST(PathSearchPoints, CopyWritesTheFeetAndEveryPlace) {
    CollisionScene scene;
    strPath* path = NewPath();
    std::vector<strPlace*> line = MakeLine(path, 3, 96, {96, 0, 0});
    strpostac& c = RouteOver({0, 0, 5}, line);
    c.vEndPoint = {900, 0, 900};   // never added to straight points
    c.pointIndex = 4;
    PathMgr.CopyPathPoints(&c);
    ASSERT_EQ(c.pointCount, 4);
    EXPECT_EQ(c.pointIndex, 0);
    EXPECT_EQ(c.points[0], (Vec3{0, 0, 5}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.points[i + 1], line[size_t(i)]->realpos);

    c.places[1] = nullptr;   // a gap ends the copy
    PathMgr.CopyPathPoints(&c);
    EXPECT_EQ(c.pointCount, 2);
}

}  // namespace
