// Estimates that move across the target's line: the dodge, the sideways run,
// the one-place side step, the escape out of sight, whether a side is free,
// and the patrol step. The target stands far ahead (+Z), so its octant is 0,
// right is +X (octant 2) and left is -X (octant 6).
#include "tests/characters/EstimateSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "platform/Random.h"

#include <set>

using namespace gridtest;
using coltest::Near;

namespace {

constexpr Vec3 kFarAhead{0, 0, 5000};

// A corridor along +X: one row of places 96 apart.
std::vector<strPlace*> Corridor(int length, float startX = 0) {
    return MakeLine(NewPath(), length, 96, {startX, 0, 0});
}

// The dodge steps at right angles to the target, then one place on, and
// walks there at once; over a few seeds it goes both ways.
TEST(EstimateDodge, RightAnglesToTheTargetAndWalksAtOnce) {
    std::set<bool> sides;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        EstimateScene scene;
        plat::SeedRandom(seed);
        Grid g = MakeGrid(5, 5);
        strpostac& c = scene.Soldier(g.path, g.at(2, 2));
        c.vPos = {200, 0, 190};
        c.hTarget = scene.AddTarget(c.vPos + kFarAhead);
        ASSERT_TRUE(PostacMgrTestAccess::EstimateKluczy(&c));
        ASSERT_EQ(c.placeCount, 2);
        const bool right = c.places[0] == g.at(3, 2);
        EXPECT_TRUE(right || c.places[0] == g.at(1, 2));
        EXPECT_EQ(c.places[1], right ? g.at(4, 2) : g.at(0, 2));
        EXPECT_EQ(c.places[2], c.places[1]);
        sides.insert(right);
        EXPECT_EQ(c.pGoalPlace, nullptr);
        EXPECT_TRUE(c.bMoving);
        EXPECT_EQ(c.vPos, (Vec3{200, 0, 190}));   // the first point is the feet
        EXPECT_FLOAT_EQ(c.fSegLen, Length(c.points[1] - c.points[0]));
        EXPECT_EQ(c.fSegPos, 0);
        EXPECT_TRUE(Near(c.vMoveDir, Normalize(c.points[1] - c.points[0])));
    }
    EXPECT_EQ(sides.size(), 2u);
}

// A place beyond the step must be neither the current place nor within 8 of
// the feet.
TEST(EstimateDodge, NeedsAPlaceBeyondTheStep) {
    EstimateScene scene;
    strPath* path = NewPath();
    strPlace* here = AddPlace(path, {0, 0, 0});
    strPlace* step = AddPlace(path, {96, 0, 0});
    strPlace* underFeet = AddPlace(path, {3, 0, 5});   // linked to the step only
    Link(here, 2, step);
    Link(step, 5, underFeet);
    strpostac& c = scene.Soldier(path, here);
    c.hTarget = scene.AddTarget(kFarAhead);
    c.placeCount = 5;
    EXPECT_FALSE(PostacMgrTestAccess::EstimateKluczy(&c));
    EXPECT_EQ(c.placeCount, 0);
    EXPECT_FALSE(c.bMoving);

    c.hTarget = nullptr;
    EXPECT_FALSE(PostacMgrTestAccess::EstimateKluczy(&c));
}

// A dodge phase that finds no dodge counts a failure and falls back.
TEST(EstimateDodge, FailedDodgePhaseCountsTowardSleep) {
    EstimateScene scene;
    strPath* path = NewPath();
    strPlace* lone = AddPlace(path, {0, 0, 0});
    strpostac& c = scene.Soldier(path, lone);
    c.pActFaza->estimate_kluczy = true;
    c.hTarget = scene.AddTarget(kFarAhead);
    c.suspendCount = 3;
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.suspendCount, 4u);
    EXPECT_TRUE(c.bSuspended);
}

// The sideways run goes straight along the first side octant that is open
// two places deep, whichever side the coin picks first; it chooses no goal
// place, so the character stays where it is.
TEST(EstimateSideRun, RunsAlongTheOpenSide) {
    struct Case {
        int length, standAt, expectedRun;
    } cases[] = {{6, 1, 4}, {6, 0, 5}, {40, 0, 26}};
    for (const Case& k : cases) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << k.length << " at " << k.standAt << " seed " << seed);
            EstimateScene scene;
            plat::SeedRandom(seed);
            std::vector<strPlace*> row = Corridor(k.length);
            strpostac& c = scene.Soldier(PathMgr.m_pPaths, row[size_t(k.standAt)]);
            c.pActFaza->estimate_bok = true;
            c.hTarget = scene.AddTarget(c.vPos + kFarAhead);
            PostacMgrTestAccess::LaunchEstimated(&c);
            ASSERT_EQ(c.placeCount, k.expectedRun);
            for (int i = 0; i < k.expectedRun; ++i) EXPECT_EQ(c.places[i], row[size_t(k.standAt + 1 + i)]) << i;
            EXPECT_EQ(c.pointCount, 3 * k.expectedRun + 1);
            EXPECT_EQ(c.pGoalPlace, nullptr);
            EXPECT_FALSE(c.bMoving);
            EXPECT_EQ(c.suspendCount, 0u);
        }
    }
}

TEST(EstimateSideRun, WithNoSideItDodges) {
    EstimateScene scene;
    strPath* path = NewPath();
    strPlace* here = AddPlace(path, {0, 0, 0});
    strPlace* ahead = AddPlace(path, {0, 0, 96});
    strPlace* aside = AddPlace(path, {96, 0, 96});
    Link(here, 0, ahead);
    Link(ahead, 2, aside);
    strpostac& c = scene.Soldier(path, here);
    c.hTarget = scene.AddTarget(kFarAhead);
    PostacMgrTestAccess::EstimateBok(&c, 26);
    EXPECT_EQ(Route(c), (std::vector<strPlace*>{ahead, aside}));
    EXPECT_TRUE(c.bMoving);
}

// One place aside, without walking; a side with no place dodges instead.
TEST(EstimateSideStep, OnePlaceLeftOrRight) {
    EstimateScene scene;
    Grid g = MakeGrid(3, 3);
    strpostac& c = scene.Soldier(g.path, g.at(1, 1));
    c.hTarget = scene.AddTarget(g.at(1, 1)->realpos + kFarAhead);
    PostacMgrTestAccess::EstimateRight(&c);
    EXPECT_EQ(Route(c), std::vector<strPlace*>{g.at(2, 1)});
    EXPECT_EQ(c.pointCount, 4);
    EXPECT_FALSE(c.bMoving);
    PostacMgrTestAccess::EstimateLeft(&c);
    EXPECT_EQ(Route(c), std::vector<strPlace*>{g.at(0, 1)});

    // At the left edge the step left becomes a dodge.
    c.pActPlace = g.at(0, 1);
    c.vPos = g.at(0, 1)->realpos;
    PostacMgrTestAccess::EstimateLeft(&c);
    EXPECT_EQ(c.placeCount, 2);
    EXPECT_TRUE(c.bMoving);
}

// A side-step phase neither falls back nor counts a failure: one place is
// all it asks for.
TEST(EstimateSideStep, PhaseNeverFallsBack) {
    EstimateScene scene;
    Grid g = MakeGrid(3, 3);
    strpostac& c = scene.Soldier(g.path, g.at(1, 1));
    c.pActFaza->estimate_left = true;
    c.hTarget = scene.AddTarget(g.at(1, 1)->realpos + kFarAhead);
    c.suspendCount = 3;
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.placeCount, 1);
    EXPECT_EQ(c.suspendCount, 3u);
    EXPECT_FALSE(c.bSuspended);
    EXPECT_FALSE(c.bMoving);
}

// Escape aside: up to four places out, the farthest one the target cannot see.
TEST(EstimateEscape, FarthestHiddenPlaceOfTheRun) {
    struct Case {
        std::vector<int> screened;   // run indices with a wall ahead
        int routeLength;             // 0: no escape
    } cases[] = {{{1}, 2}, {{1, 3}, 4}, {{0}, 1}, {{}, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.routeLength);
        EstimateScene scene;
        std::vector<strPlace*> row = Corridor(6, -96);   // the character on the second, run of up to 4
        strpostac& c = scene.Soldier(PathMgr.m_pPaths, row[1]);
        c.hTarget = scene.AddTarget(c.vPos + kFarAhead);
        for (int i : k.screened) scene.AddScreenAhead(row[size_t(2 + i)]->realpos);
        EXPECT_EQ(PostacMgrTestAccess::EstimateUcieczkaWBok(&c, +1), k.routeLength > 0);
        EXPECT_EQ(c.placeCount, k.routeLength);
        if (k.routeLength) EXPECT_EQ(c.places[k.routeLength - 1], row[size_t(1 + k.routeLength)]);
        // Leftward there is one place only, and the target sees it.
        EXPECT_FALSE(PostacMgrTestAccess::EstimateUcieczkaWBok(&c, -1));
    }
}

// A side is free when the current place has a neighbour there, and only for
// a target 3048 away or more.
TEST(EstimateSideFree, NeedsANeighbourAndADistantTarget) {
    struct Case {
        int col;
        float targetDistance;
        bool left, right;
    } cases[] = {
        {1, 3047, false, false}, {1, 3048, true, true}, {0, 5000, false, true}, {2, 5000, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.col << " " << k.targetDistance);
        EstimateScene scene;
        Grid g = MakeGrid(3, 3);
        strpostac& c = scene.Soldier(g.path, g.at(k.col, 1));
        c.hTarget = scene.AddTarget(c.vPos + kFarAhead);
        c.fTargetDist = k.targetDistance;
        EXPECT_EQ(PostacMgrTestAccess::IsLeftFree(&c), k.left);
        EXPECT_EQ(PostacMgrTestAccess::IsRightFree(&c), k.right);
    }
    EstimateScene scene;
    Grid g = MakeGrid(3, 3);
    strpostac& c = scene.Soldier(g.path, g.at(1, 1));
    c.fTargetDist = 5000;
    EXPECT_FALSE(PostacMgrTestAccess::IsRightFree(&c));   // no target
}

// A patrol step keeps to neighbours within 8 of its height; with none, the
// character walks to its own place.
TEST(EstimatePatrol, StepsOnlyToLevelNeighbours) {
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        EstimateScene scene;
        plat::SeedRandom(seed);
        Grid g = MakeGrid(3, 3);
        strPlace* here = g.at(1, 1);
        for (strPlace* n : here->neighbours) n->realpos.y = (n == g.at(0, 0)) ? -8.0f : 9.0f;
        strpostac& c = scene.Soldier(g.path, here);
        c.vMoveDir = {0, 0, 1};
        PostacMgrTestAccess::LaunchPatrol(&c);
        EXPECT_EQ(c.pGoalPlace, g.at(0, 0));
        EXPECT_EQ(Route(c), (std::vector<strPlace*>{here, g.at(0, 0)}));
        EXPECT_TRUE(c.bMoving);

        for (strPlace* n : here->neighbours) n->realpos.y = 20;
        c.vPos = here->realpos + Vec3{30, 0, 0};
        PostacMgrTestAccess::LaunchPatrol(&c);
        EXPECT_EQ(c.pGoalPlace, here);
        EXPECT_EQ(Route(c), (std::vector<strPlace*>{here, here}));
        EXPECT_TRUE(c.bMoving);
        EXPECT_TRUE(Near(c.vMoveDir, {-1, 0, 0}));   // back onto its place
    }
}

TEST(EstimatePatrol, WithoutAPlaceItSaysSo) {
    EstimateScene scene;
    strpostac& c = scene.Soldier(NewPath(), nullptr);
    c.bMoving = true;
    c.placeCount = 3;
    PostacMgrTestAccess::LaunchPatrol(&c);
    EXPECT_TRUE(scene.ConsoleSaid("LaunchPatrol - nie ma ActPlace"));
    EXPECT_FALSE(c.bMoving);
    EXPECT_EQ(c.placeCount, 0);
}

}  // namespace
