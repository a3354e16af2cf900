// Route search over hand-built graphs: the goal place, the greedy depth-first
// route and its limits, and the nearest-place lookups.
#include "tests/characters/GridGraphSupport.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "base/GameSettings.h"

using namespace gridtest;
using coltest::CollisionScene;
using coltest::Near;

namespace {

TEST(PathSearch, GoalPlaceStaysInTheCharactersOwnPath) {
    CollisionScene scene;
    strPath* own = NewPath();
    std::vector<strPlace*> line = MakeLine(own, 4);   // x = 0 .. 288
    strpostac& c = MakeCharacter(0, own, line[0]);
    // Another path has a place right at the goal.
    strPath* other = NewPath();
    AddPlace(other, {1000, 0, 0});

    const Vec3 goal{1000, 0, 0};
    PathMgr.FillPathTo(c.pActPlace, &goal, &c, CPathMgr::kMaxRoutePlaces);
    EXPECT_EQ(c.pGoalPlace, line[3]);
    EXPECT_EQ(Route(c), line);
}

TEST(PathSearch, RouteLengthLimitCountsStartAndGoal) {
    struct Case {
        int lineLength;
        int expectedCount;   // the goal is the last place of the line
    } cases[] = {{2, 2}, {32, 32}, {33, 0}, {40, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lineLength);
        CollisionScene scene;
        strPath* path = NewPath();
        std::vector<strPlace*> line = MakeLine(path, k.lineLength);
        strpostac& c = MakeCharacter(0, path, line[0]);
        c.vPos = {0, 0, -50};
        const Vec3 goal = line.back()->realpos + Vec3{0, 0, 10};
        PathMgr.FillPathTo(c.pActPlace, &goal, &c, CPathMgr::kMaxRoutePlaces);
        EXPECT_EQ(c.placeCount, k.expectedCount);
        EXPECT_EQ(c.pGoalPlace, line.back());   // set even when it cannot be reached
        if (k.expectedCount == 0) {
            // Only the character's own position is left to walk.
            EXPECT_EQ(c.pointCount, 1);
            EXPECT_EQ(c.points[0], c.vPos);
        } else {
            EXPECT_EQ(Route(c), std::vector<strPlace*>(line.begin(), line.begin() + k.expectedCount));
            EXPECT_EQ(c.pointCount, 3 * k.expectedCount + 1);
        }
    }
}

TEST(PathSearch, GoalInAnotherPartOfThePathIsUnreachable) {
    CollisionScene scene;
    Grid g = MakeGrid(3, 3);
    g.Isolate(2, 2);
    strpostac& c = MakeCharacter(0, g.path, g.at(0, 0));
    const Vec3 goal = g.at(2, 2)->realpos;
    PathMgr.FillPathTo(c.pActPlace, &goal, &c, CPathMgr::kMaxRoutePlaces);
    EXPECT_EQ(c.placeCount, 0);
    EXPECT_EQ(c.pGoalPlace, g.at(2, 2));
}

TEST(PathSearch, StartOnTheGoalGivesOnePlaceAndFourPoints) {
    CollisionScene scene;
    Grid g = MakeGrid(2, 2);
    strpostac& c = MakeCharacter(0, g.path, g.at(1, 1));
    c.vPos = {96 - 30, 0, 96};
    const Vec3 goal = g.at(1, 1)->realpos;
    PathMgr.FillPathTo(c.pActPlace, &goal, &c, CPathMgr::kMaxRoutePlaces);
    ASSERT_EQ(c.placeCount, 1);
    EXPECT_EQ(c.places[0], g.at(1, 1));
    ASSERT_EQ(c.pointCount, 4);
    EXPECT_TRUE(Near(c.points[0], {66, 0, 96}));
    EXPECT_TRUE(Near(c.points[1], {66 + 30 * 0.33f, 0, 96}));
    EXPECT_TRUE(Near(c.points[2], {66 + 30 * 0.67f, 0, 96}));
    EXPECT_TRUE(Near(c.points[3], {96, 0, 96}));
}

// Two neighbours of the start stand equally near the goal: the lower octant
// is tried first, and both lead there.
TEST(PathSearch, EqualDistancesGoToTheLowerOctant) {
    struct Case {
        int lowOctant, highOctant;
        Vec3 low, high, goal;
    } cases[] = {
        {1, 7, {96, 0, 96}, {-96, 0, 96}, {0, 0, 192}},      // goal ahead (+Z)
        {3, 5, {96, 0, -96}, {-96, 0, -96}, {0, 0, -192}},   // goal behind
        {0, 4, {0, 0, 96}, {0, 0, -96}, {192, 0, 0}},        // goal to the right (+X)
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lowOctant);
        CollisionScene scene;
        strPath* path = NewPath();
        strPlace* start = AddPlace(path, {0, 0, 0});
        strPlace* low = AddPlace(path, k.low);
        strPlace* high = AddPlace(path, k.high);
        strPlace* goal = AddPlace(path, k.goal);
        Link(start, k.lowOctant, low);
        Link(start, k.highOctant, high);
        // Both lead to the goal, each through a free octant of its own.
        for (strPlace* side : {low, high})
            for (int o = 0; o < 8; ++o)
                if (!side->neighbours[o] && !goal->neighbours[(o + 4) % 8]) {
                    Link(side, o, goal);
                    break;
                }
        strpostac& c = MakeCharacter(0, path, start);
        PathMgr.FillPathTo(start, &k.goal, &c, CPathMgr::kMaxRoutePlaces);
        EXPECT_EQ(Route(c), (std::vector<strPlace*>{start, low, goal}));
    }
}

// The search follows whatever looks nearest to the goal and keeps the first
// route that arrives, even when a shorter one exists; a dead end is backed
// out of and never entered again.
TEST(PathSearch, FirstRouteFoundIsKeptNotTheShortest) {
    CollisionScene scene;
    strPath* path = NewPath();
    strPlace* start = AddPlace(path, {0, 0, 0});
    strPlace* goal = AddPlace(path, {0, 0, 960});
    // Straight on: a dead end right before the goal.
    strPlace* deadEnd = AddPlace(path, {0, 0, 900});
    Link(start, 0, deadEnd);
    // To the right: a long way round over three places.
    strPlace* r1 = AddPlace(path, {300, 0, 100});
    strPlace* r2 = AddPlace(path, {300, 0, 500});
    strPlace* r3 = AddPlace(path, {300, 0, 900});
    Link(start, 1, r1);
    Link(r1, 0, r2);
    Link(r2, 0, r3);
    Link(r3, 7, goal);
    // To the left: one place and the goal, but it looks farther from the goal at first.
    strPlace* l1 = AddPlace(path, {-700, 0, 200});
    Link(start, 7, l1);
    Link(l1, 1, goal);

    strpostac& c = MakeCharacter(0, path, start);
    const Vec3 target = goal->realpos;
    PathMgr.FillPathTo(start, &target, &c, CPathMgr::kMaxRoutePlaces);
    EXPECT_EQ(Route(c), (std::vector<strPlace*>{start, r1, r2, r3, goal}));
    EXPECT_FALSE(deadEnd->open);
    EXPECT_TRUE(l1->open);   // never needed

    // A second search over the same graph opens every place again.
    PathMgr.FillPathTo(start, &target, &c, CPathMgr::kMaxRoutePlaces);
    EXPECT_EQ(c.placeCount, 5);
}

TEST(PathSearch, WithoutAStartPlaceNothingHappens) {
    CollisionScene scene;
    strPath* path = NewPath();
    MakeLine(path, 3);
    strpostac& c = MakeCharacter(0, path, nullptr);
    c.placeCount = 7;
    c.pointCount = 9;
    const Vec3 goal{192, 0, 0};
    PathMgr.FillPathTo(c.pActPlace, &goal, &c, CPathMgr::kMaxRoutePlaces);
    EXPECT_EQ(c.placeCount, 7);
    EXPECT_EQ(c.pointCount, 9);
    EXPECT_EQ(c.pGoalPlace, nullptr);
}

TEST(PathSearch, MultiplayerWalksStraightPointsWithoutAnEndPoint) {
    CollisionScene scene;
    strPath* path = NewPath();
    strPlace* a = AddPlace(path, {0, 0, 0});
    strPlace* b = AddPlace(path, {96, 0, 0});
    strPlace* d = AddPlace(path, {96, 0, 96});
    Link(a, 2, b);
    Link(b, 0, d);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        MultiTestAccess::SetRole(NetRole(mode));
        strpostac& c = MakeCharacter(0, path, a);
        c.vPos = {-10, 0, 0};
        c.vEndPoint = {500, 0, 500};
        c.pointIndex = 3;
        const Vec3 goal = d->realpos;
        PathMgr.FillPathTo(a, &goal, &c, CPathMgr::kMaxRoutePlaces);
        ASSERT_EQ(c.pointCount, 4);
        EXPECT_EQ(c.points[0], c.vPos);
        EXPECT_EQ(c.points[1], a->realpos);
        EXPECT_EQ(c.points[2], b->realpos);
        EXPECT_EQ(c.points[3], d->realpos);
        EXPECT_EQ(c.pointIndex, 0);
    }
}

TEST(PathSearch, DebugLevelThreeTellsTheSearch) {
    CollisionScene scene;
    strPath* path = NewPath();
    std::vector<strPlace*> line = MakeLine(path, 3);
    strpostac& c = MakeCharacter(0, path, line[0]);
    const Vec3 goal{192, 0, 0};
    GameSettings.Debug = 2;
    PathMgr.FillPathTo(line[0], &goal, &c, CPathMgr::kMaxRoutePlaces);
    EXPECT_FALSE(scene.ConsoleSaid("CPathMgr::FillPathTo"));
    GameSettings.Debug = 3;
    PathMgr.FillPathTo(line[0], &goal, &c, CPathMgr::kMaxRoutePlaces);
    for (const char* text : {"CPathMgr::FillPathTo", "FillRec - osiagnalem cel", "Wezel najblizszy celowi ma wspolrzedne ",
                             "Odleglosc wezla docelowego od postaci: 192", "Odleglosc wezla docelowego od mesha: 0",
                             "Wrocilo wezlow 3"})
        EXPECT_TRUE(scene.ConsoleSaid(text)) << text;
}

// ---- place lookups ----

TEST(PlaceLookup, NearestPlaceInPathSearchesTheWholeListAndFallsBackToItsHead) {
    CollisionScene scene;
    Grid g = MakeGrid(3, 1);   // list: (2,0) head, (1,0), (0,0)
    const Vec3 nearFirst{10, 0, 0};
    EXPECT_EQ(PathMgr.NearestPlaceInPath(g.at(2, 0), &nearFirst), g.at(0, 0));   // from the head onward
    EXPECT_EQ(PathMgr.NearestPlaceInPath(g.at(0, 0), &nearFirst), g.at(0, 0));   // from the tail back to the head
    const Vec3 farAway{200000, 0, 0};
    EXPECT_EQ(PathMgr.NearestPlaceInPath(g.at(0, 0), &farAway), g.path->places);
    EXPECT_EQ(PathMgr.NearestPlaceInPath(nullptr, &nearFirst), nullptr);
}

TEST(PlaceLookup, NearestPlaceOverAllPathsKeepsTheFirstOnATie) {
    CollisionScene scene;
    strPath* older = NewPath();
    strPlace* a = AddPlace(older, {100, 0, 0});
    strPath* newer = NewPath();
    strPlace* b = AddPlace(newer, {-100, 0, 0});   // the newer path comes first in the list
    strPath* path = nullptr;
    strPlace* place = nullptr;
    const Vec3 middle{0, 0, 0};
    EXPECT_TRUE(PathMgr.FindNearestPlace(&middle, &path, &place));
    EXPECT_EQ(place, b);
    EXPECT_EQ(path, newer);
    const Vec3 right{60, 0, 0};
    EXPECT_TRUE(PathMgr.FindNearestPlace(&right, &path, &place));
    EXPECT_EQ(place, a);
    EXPECT_EQ(path, older);
    const Vec3 tooFar{2e8f, 0, 0};
    EXPECT_FALSE(PathMgr.FindNearestPlace(&tooFar, &path, &place));
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(place, nullptr);
}

// A character is measured from its body while it has one, else from its feet.
TEST(PlaceLookup, CharactersAreFoundByBodyOrFeet) {
    CollisionScene scene;
    coltest::MakeBox("body", {-5, 0, -5}, {5, 100, 5});
    strPath* first = NewPath();
    strPlace* a = AddPlace(first, {0, 0, 0});
    strPlace* a2 = AddPlace(first, {900, 0, 0});
    strPath* second = NewPath();
    strPlace* b = AddPlace(second, {1000, 0, 0});

    strpostac& c = MakeCharacter(0, nullptr, nullptr);
    c.vPos = {990, 0, 0};
    PathMgr.FindPathAndPlaceFor(&c);
    EXPECT_EQ(c.pActPath, second);
    EXPECT_EQ(c.pActPlace, b);

    c.hObject = CollisionScene::AddMesh("body", {10, 0, 0});
    PathMgr.FindPathAndPlaceFor(&c);
    EXPECT_EQ(c.pActPath, first);
    EXPECT_EQ(c.pActPlace, a);

    // With a path of its own the character keeps to it.
    c.hObject = nullptr;
    c.pActPath = first;
    EXPECT_EQ(PostacMgrTestAccess::FindPlaceFor(&c), a2);
    EXPECT_EQ(c.pActPlace, a2);
    // Without one, every path is searched and the path is set too.
    c.pActPath = nullptr;
    EXPECT_EQ(PostacMgrTestAccess::FindPlaceFor(&c), b);
    EXPECT_EQ(c.pActPath, second);
}

}  // namespace
