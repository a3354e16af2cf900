// Estimates that ask the world whether a place can see the target: the sight
// line itself, cover behind walls, and firing spots along straight runs and
// over the whole path. Walls are real boxes in the segment query's tables.
#include "tests/characters/EstimateSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "tests/support/PlayerTestAccess.h"

using namespace gridtest;

namespace {

TEST(EstimateSight, WallsBlockTheLineToTheTargetsEyes) {
    EstimateScene scene;
    HOBJECT target = scene.AddTarget({0, 0, 1000});
    const Vec3 from{0, 96, 0};
    EXPECT_FALSE(PostacMgrTestAccess::IsLineBlocked(&from, target));
    EXPECT_TRUE(PostacMgrTestAccess::IsLineBlocked(&from, nullptr));

    // An object never hides itself: the line may end inside a tall one.
    coltest::MakeBox("pillar", {-8, 0, -8}, {8, 300, 8});
    HOBJECT pillar = scene.AddMesh("pillar", {0, 0, 500});
    EXPECT_FALSE(PostacMgrTestAccess::IsLineBlocked(&from, pillar));
    EXPECT_TRUE(PostacMgrTestAccess::IsLineBlocked(&from, target));   // but it hides what stands behind it
    Engine.DeleteObject(pillar);

    HOBJECT wall = scene.AddWall({-50, 0, 400}, {50, 300, 420});
    EXPECT_TRUE(PostacMgrTestAccess::IsLineBlocked(&from, target));
    Engine.DeleteObject(wall);
    EXPECT_FALSE(PostacMgrTestAccess::IsLineBlocked(&from, target));
}

// A beam at head height: the line to an object ends 96 above its feet and
// meets the beam; the player's body is its eye already and is looked at
// straight, under the beam.
TEST(EstimateSight, ThePlayersBodyIsNotRaised) {
    EstimateScene scene;
    scene.AddWall({-50, 100, 190}, {50, 140, 210});
    HOBJECT target = scene.AddTarget({0, 0, 400});
    const Vec3 from{0, 120, 0};
    EXPECT_TRUE(PostacMgrTestAccess::IsLineBlocked(&from, target));
    PlayerTestAccess::SetBody(target);
    EXPECT_FALSE(PostacMgrTestAccess::IsLineBlocked(&from, target));
}

// Cover: among the places along the edges, the nearest (sum of axis
// distances) whose sight line to the target a wall blocks; on a tie the first
// in list order. With no cover at all the character dodges instead.
TEST(EstimateCover, NearestEdgePlaceBehindAWall) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> screened;   // grid places with a wall ahead
        std::pair<int, int> cover;                   // {-1, -1}: none, a dodge
    } cases[] = {
        {"one wall", {{2, 0}}, {2, 0}},
        {"nearest wins", {{0, 0}, {3, 0}}, {3, 0}},
        {"tie goes to the list order", {{2, 0}, {4, 2}}, {4, 2}},   // (4,2) was made later: nearer the head
        {"no wall", {}, {-1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EstimateScene scene;
        Grid g = MakeGrid(5, 5);
        strpostac& c = scene.Soldier(g.path, g.at(2, 2));
        c.pActFaza->estimate_kryjowka = true;
        c.hTarget = scene.AddTarget({192, 0, 4000});
        for (auto [col, row] : k.screened) scene.AddScreenAhead(g.at(col, row)->realpos);
        PostacMgrTestAccess::LaunchEstimated(&c);
        EXPECT_TRUE(c.bMoving);
        EXPECT_EQ(c.suspendCount, 0u);
        if (k.cover.first >= 0) {
            strPlace* cover = g.at(k.cover.first, k.cover.second);
            EXPECT_EQ(c.pGoalPlace, cover);
            EXPECT_EQ(c.places[c.placeCount - 1], cover);
        } else {
            EXPECT_EQ(c.pGoalPlace, nullptr);   // the dodge walks without a goal place
            EXPECT_EQ(c.placeCount, 2);
        }
    }
}

// A place with all eight neighbours is never cover, even when it is the only
// one the target cannot see (a raised place behind a wall at its height).
TEST(EstimateCover, InteriorPlacesAreNoCover) {
    EstimateScene scene;
    Grid g = MakeGrid(5, 5);
    strpostac& c = scene.Soldier(g.path, g.at(2, 2));
    c.hTarget = scene.AddTarget({192, 0, 4000});
    g.at(2, 3)->realpos.y = 400;
    scene.AddWall({172, 460, 318}, {212, 540, 328});
    const Vec3 raisedEye = g.at(2, 3)->realpos + Vec3{0, 96, 0};
    ASSERT_TRUE(PostacMgrTestAccess::IsLineBlocked(&raisedEye, c.hTarget));
    PostacMgrTestAccess::EstimateKryjowka(&c);
    EXPECT_EQ(c.pGoalPlace, nullptr);   // no cover: the dodge
    EXPECT_TRUE(c.bMoving);
}

TEST(EstimateCover, WithoutAPlaceItSaysSo) {
    EstimateScene scene;
    Grid g = MakeGrid(2, 2);
    strpostac& c = scene.Soldier(g.path, nullptr);
    c.hTarget = scene.AddTarget({0, 0, 1000});
    PostacMgrTestAccess::EstimateKryjowka(&c);
    EXPECT_TRUE(scene.ConsoleSaid("EstimateKryjowka - nie ma pActPlace postaci soldier"));
    EXPECT_EQ(c.placeCount, 0);
}

// A straight run of six places along +X from the start (x = 96 .. 576), the
// target far ahead (+Z). Run places from the third to the last but one are
// firing spots when nothing hides the target from them.
struct FiringRun {
    strPath* path = NewPath();
    strPlace* start = AddPlace(path, {0, 0, 0});
    std::vector<strPlace*> run = MakeLine(path, 6, 96, {96, 0, 0});
    FiringRun() { Link(start, 2, run[0]); }
};

TEST(EstimateFiringSpot, ThirdOrLaterRunPlaceWithAFreeLine) {
    struct Case {
        std::vector<int> screened;   // run indices with a wall ahead
        int spot;                    // run index of the spot
    } cases[] = {{{}, 2}, {{2}, 3}, {{0, 1, 2, 3}, 4}, {{3}, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.spot);
        EstimateScene scene;
        FiringRun r;
        strpostac& c = scene.Soldier(r.path, r.start);
        c.pActFaza->estimate_do_strzalu = true;
        c.hTarget = scene.AddTarget({300, 0, 6000});
        for (int i : k.screened) scene.AddScreenAhead(r.run[size_t(i)]->realpos);
        GameSettings.Debug = 1;
        PostacMgrTestAccess::LaunchEstimated(&c);
        EXPECT_EQ(c.pGoalPlace, r.run[size_t(k.spot)]);
        EXPECT_EQ(Route(c), std::vector<strPlace*>(r.run.begin(), r.run.begin() + k.spot + 1));
        EXPECT_EQ(c.pointCount, 3 * (k.spot + 1) + 1);
        EXPECT_TRUE(c.bMoving);
        EXPECT_TRUE(scene.ConsoleSaid("EstimateDoStrzalu znalazlo punkt!"));
    }
}

// No spot on any run: a near target (below 4040) is looked for over the
// whole path, nearest place first; a far one counts a failure.
TEST(EstimateFiringSpot, NoRunSpotFallsBackToThePathWhenTheTargetIsNear) {
    struct Case {
        float targetZ;
        bool walks;
    } cases[] = {{3000, true}, {5000, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.targetZ);
        EstimateScene scene;
        FiringRun r;
        strpostac& c = scene.Soldier(r.path, r.start);
        c.pActFaza->estimate_do_strzalu = true;
        c.hTarget = scene.AddTarget({300, 0, k.targetZ});
        for (int i : {2, 3, 4}) scene.AddScreenAhead(r.run[size_t(i)]->realpos);
        GameSettings.Debug = 2;
        PostacMgrTestAccess::LaunchEstimated(&c);
        EXPECT_EQ(c.bMoving, k.walks);
        if (k.walks) {
            // 96 away is too near; the next place is the nearest candidate.
            EXPECT_EQ(c.pGoalPlace, r.run[1]);
            EXPECT_EQ(c.suspendCount, 0u);
            EXPECT_TRUE(scene.ConsoleSaid("EstimateDoStrzaluSciezkami ma punkt, fill path to!"));
        } else {
            EXPECT_EQ(c.pGoalPlace, nullptr);
            EXPECT_EQ(c.placeCount, 0);
            EXPECT_EQ(c.suspendCount, 2u);   // once by the estimate, once by the launch
            EXPECT_FALSE(scene.ConsoleSaid("EstimateDoStrzaluSciezkami"));
        }
    }
}

// Over the whole path: not nearer than 128 to the current place nor farther
// than 4000, not within 192 of the target, and with a free line.
TEST(EstimateFiringSpot, PathCandidatesKeepTheirDistances) {
    EstimateScene scene;
    strPath* path = NewPath();
    strPlace* start = AddPlace(path, {0, 0, 0});
    strPlace* tooNear = AddPlace(path, {100, 0, 0});
    strPlace* byTarget = AddPlace(path, {0, 0, 1000});
    strPlace* screened = AddPlace(path, {-300, 0, 0});
    strPlace* spot = AddPlace(path, {0, 0, -400});
    strPlace* tooFar = AddPlace(path, {4100, 0, 0});
    Link(start, 2, tooNear);
    Link(start, 0, byTarget);
    Link(start, 6, screened);
    Link(start, 4, spot);
    Link(tooNear, 2, tooFar);
    strpostac& c = scene.Soldier(path, start);
    c.hTarget = scene.AddTarget({0, 0, 1100});
    scene.AddWall({-330, 0, 30}, {-270, 300, 40});
    c.fTargetDist = 1100;
    PostacMgrTestAccess::EstimateDoStrzaluSciezkami(&c);
    EXPECT_EQ(c.pGoalPlace, spot);
    EXPECT_EQ(Route(c), (std::vector<strPlace*>{start, spot}));

    // With the spot hidden too, nothing is left: a failure, then a dodge.
    scene.AddScreenAhead(spot->realpos);
    c.pGoalPlace = nullptr;
    GameSettings.Debug = 2;
    PostacMgrTestAccess::EstimateDoStrzaluSciezkami(&c);
    EXPECT_TRUE(scene.ConsoleSaid("EstimateDoStrzaluSciezkami nie ma kandydata"));
    EXPECT_EQ(c.suspendCount, 1u);
    EXPECT_EQ(c.pGoalPlace, nullptr);
    EXPECT_TRUE(c.bMoving);   // the dodge walks at once
}

}  // namespace
