// Launching a phase's estimate: which one runs, how a failed route is judged
// and counted toward suspension, and the estimates that search toward a
// goal point (ahead, an object, a character, the target, away from it).
#include "tests/characters/EstimateSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "tests/support/PlayerTestAccess.h"

using namespace gridtest;
using coltest::Near;

namespace {

// A grid of 5 x 5 places 96 apart; the soldier stands in the middle.
struct Field {
    Grid grid = MakeGrid(5, 5);
    strPlace* centre() const { return grid.at(2, 2); }
};

// Only the first estimate the phase asks for runs, in the fixed order.
TEST(EstimateLaunch, OnlyTheFirstEstimateInOrderRuns) {
    struct Case {
        const char* name;
        void (*ask)(strFaza&);
        const char* runs;
        std::vector<const char*> notRun;
    } cases[] = {
        {"cover and chase", [](strFaza& f) { f.estimate_kryjowka = f.estimate_do_gracza = true; }, "EstimateDoGracza",
         {"EstimateKryjowka"}},
        {"ahead 0 is no estimate", [](strFaza& f) { f.estimate_przod = 0; f.estimate_kluczy = true; },
         "EstimateKluczy", {"EstimatePrzod"}},
        {"ahead first", [](strFaza& f) { f.estimate_przod = 200; f.estimate_do_gracza = true; }, "EstimatePrzod",
         {"EstimateDoGracza"}},
        {"object before character",
         [](strFaza& f) {
             std::snprintf(f.estimate_do_mesha, sizeof f.estimate_do_mesha, "lamp");
             std::snprintf(f.estimate_do_postaci, sizeof f.estimate_do_postaci, "kumpel");
         },
         "EstimateDoMesha", {"EstimateDoPostaci"}},
        {"side run before away", [](strFaza& f) { f.estimate_bok = f.estimate_od_gracza = true; }, "EstimateBok",
         {"EstimateOdGracza"}},
        {"away before firing spot", [](strFaza& f) { f.estimate_od_gracza = f.estimate_do_strzalu = true; },
         "EstimateOdGracza", {"EstimateDoStrzalu"}},
        {"right before left", [](strFaza& f) { f.estimate_right = f.estimate_left = true; }, "EstimateRight",
         {"EstimateLeft"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EstimateScene scene;
        Field field;
        strpostac& c = scene.Soldier(field.grid.path, field.centre());
        c.hTarget = scene.AddTarget({192, 0, 1500});
        k.ask(*c.pActFaza);
        GameSettings.Debug = 2;
        scene.NewLines();
        PostacMgrTestAccess::LaunchEstimated(&c);
        const std::vector<std::string> lines = scene.NewLines();
        EXPECT_TRUE(EstimateScene::Has(lines, k.runs));
        for (const char* other : k.notRun) EXPECT_FALSE(EstimateScene::Has(lines, other)) << other;
    }
}

TEST(EstimateLaunch, LaunchMeasuresTheTargetAndClearsTheLastRoute) {
    EstimateScene scene;
    Field field;
    strpostac& c = scene.Soldier(field.grid.path, field.centre());
    c.pActFaza->estimate_kluczy = true;
    // What a walk in progress leaves behind.
    c.vEndPoint = {5000, 0, 0};
    c.pGoalPlace = field.grid.at(0, 0);
    c.fSegLen = 50;
    c.bMoving = true;
    for (int i = 0; i < strpostac::kRoutePlaces; ++i) c.places[i] = field.grid.at(0, 0);
    PostacMgrTestAccess::LaunchEstimated(&c);   // no target: the dodge cannot run
    EXPECT_EQ(c.fTargetDist, PostacMgrTestAccess::kNoTargetDistance);
    EXPECT_EQ(c.vEndPoint, Vec3{});
    EXPECT_EQ(c.pGoalPlace, nullptr);
    EXPECT_EQ(c.fSegLen, 0);
    EXPECT_FALSE(c.bMoving);
    for (strPlace* p : c.places) EXPECT_EQ(p, nullptr);

    c.hTarget = scene.AddTarget({192, 0, 192 + 700});
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_FLOAT_EQ(c.fTargetDist, 700);
}

// A route of the start place alone goes nowhere: a failure, however many
// places an earlier route left in the table.
TEST(EstimateLaunch, OnePlaceRouteFailsEvenAfterALongerOne) {
    EstimateScene scene;
    Field field;
    strpostac& c = scene.Soldier(field.grid.path, field.centre());
    c.vFaceDir = {0, 0, 1};
    c.pActFaza->estimate_przod = 10;   // the nearest place to the goal is the one it stands on
    c.places[1] = field.grid.at(2, 3);
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.placeCount, 1);
    EXPECT_EQ(c.suspendCount, 1u);
    EXPECT_FALSE(c.bMoving);
}

// Every failed launch counts; the fourth in a row puts the character to
// sleep, and one route walked clears the count.
TEST(EstimateLaunch, FourthFailureInARowSuspendsAndAWalkResets) {
    EstimateScene scene;
    Field field;
    strpostac& c = scene.Soldier(field.grid.path, field.centre());
    strFaza* estimate = c.pActFaza;
    estimate->estimate_do_gracza = true;   // without a target it finds nothing
    // The default phase a failure falls back to, which ends in itself.
    AddPhase(*c.pDsc, "czekaj")->on_koniec.Append("czekaj");
    for (uint32_t failure = 1; failure <= 4; ++failure) {
        c.pActFaza = estimate;   // the fallback left it waiting: the same estimate again
        PostacMgrTestAccess::LaunchEstimated(&c);
        EXPECT_EQ(c.suspendCount, failure);
        EXPECT_EQ(c.bSuspended, failure == 4) << failure;
    }

    c.bSuspended = false;
    c.suspendCount = 3;
    c.pActFaza = estimate;
    c.hTarget = scene.AddTarget({192, 0, 192 + 800});
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.suspendCount, 0u);
    EXPECT_FALSE(c.bSuspended);
    EXPECT_TRUE(c.bMoving);
    EXPECT_TRUE(c.bChasing);
    EXPECT_EQ(c.pGoalPlace, field.grid.at(2, 4));
    // Walking starts on the first segment of the points.
    EXPECT_EQ(c.vPos, c.points[0]);
    EXPECT_FLOAT_EQ(c.fSegLen, Length(c.points[1] - c.points[0]));
    EXPECT_TRUE(Near(c.vMoveDir, Normalize(c.points[1] - c.points[0])));
    EXPECT_EQ(c.vFaceDir, c.vMoveDir);
}

TEST(EstimateLaunch, ChaseGivesUpBeyondItsRange) {
    struct Case {
        float distance;
        bool walks;
    } cases[] = {{800, true}, {18048, true}, {18049, false}, {30000, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.distance);
        EstimateScene scene;
        Field field;
        strpostac& c = scene.Soldier(field.grid.path, field.centre());
        c.pActFaza->estimate_do_gracza = true;
        c.hTarget = scene.AddTarget({192, 0, 192 + k.distance});
        PostacMgrTestAccess::LaunchEstimated(&c);
        EXPECT_EQ(c.bMoving, k.walks);
        EXPECT_EQ(c.bChasing, k.walks);
        EXPECT_EQ(c.suspendCount, k.walks ? 0u : 1u);
        EXPECT_EQ(c.placeCount, k.walks ? 3 : 0);
    }
}

// The chase stops 128 short of the target on the straight line from the feet.
TEST(EstimateLaunch, ChaseGoalIsShortOfTheTarget) {
    EstimateScene scene;
    strPath* path = NewPath();
    std::vector<strPlace*> line = MakeLine(path, 12);   // x = 0 .. 1056
    strpostac& c = scene.Soldier(path, line[0]);
    c.pActFaza->estimate_do_gracza = true;
    c.hTarget = scene.AddTarget({1000, 0, 0});
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.pGoalPlace, line[9]);   // 864 is the place nearest to 872
}

TEST(EstimateLaunch, PartnerFollowsThePlayerWithoutATarget) {
    EstimateScene scene;
    strPath* path = NewPath();
    std::vector<strPlace*> line = MakeLine(path, 12);
    strpostac& c = scene.Soldier(path, line[0]);
    PlayerTestAccess::Position() = {700, 0, 0};
    PostacMgrTestAccess::EstimateDoGraczaPos(&c);
    EXPECT_EQ(c.pGoalPlace, line[6]);   // 576 is the place nearest to 572
    EXPECT_EQ(c.placeCount, 7);
}

TEST(EstimateLaunch, AheadGoesAlongTheFacing) {
    EstimateScene scene;
    Field field;
    strpostac& c = scene.Soldier(field.grid.path, field.centre());
    c.vFaceDir = {0, 0, -3};   // its length does not matter
    c.pActFaza->estimate_przod = 190;
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.pGoalPlace, field.grid.at(2, 0));
    EXPECT_TRUE(c.bMoving);
}

// Away from the target, flat, at least 1024 and at most 2048.
TEST(EstimateLaunch, AwayKeepsBetweenItsDistances) {
    struct Case {
        float targetOffset;   // along +X from the feet
        int goalIndex;        // places 96 apart along -X from index 0
    } cases[] = {{300, 11}, {1500, 16}, {3000, 21}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.targetOffset);
        EstimateScene scene;
        strPath* path = NewPath();
        std::vector<strPlace*> line;
        for (int i = 0; i < 24; ++i) {
            line.push_back(AddPlace(path, {-96.0f * float(i), 0, 0}));
            if (i) Link(line[size_t(i)], 2, line[size_t(i - 1)]);
        }
        strpostac& c = scene.Soldier(path, line[0]);
        c.pActFaza->estimate_od_gracza = true;
        c.hTarget = scene.AddTarget({k.targetOffset, 400, 0});   // height does not count
        PostacMgrTestAccess::LaunchEstimated(&c);
        EXPECT_EQ(c.pGoalPlace, line[size_t(k.goalIndex)]);
        EXPECT_TRUE(c.bMoving);
    }
}

TEST(EstimateLaunch, ToAnObjectByNameAndExactlyOntoIt) {
    EstimateScene scene;
    Field field;
    strpostac& c = scene.Soldier(field.grid.path, field.centre());
    std::snprintf(c.pActFaza->estimate_do_mesha, sizeof c.pActFaza->estimate_do_mesha, "LAMP");
    GameSettings.Debug = 2;

    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_TRUE(EstimateScene::Has(scene.NewLines(), "Estimate do mesh nie ma mesha"));
    EXPECT_FALSE(c.bMoving);

    HOBJECT lamp = scene.AddTarget({390, 0, 200});
    Engine.SetObjectName(lamp, "lamp");
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.pGoalPlace, field.grid.at(4, 2));
    const int plain = c.pointCount;
    EXPECT_TRUE(c.bMoving);

    c.pActFaza->exact_mesh = true;
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.pointCount, plain + 1);
    EXPECT_EQ(c.points[c.pointCount - 1], (Vec3{390, 0, 200}));

    // Without a place it looks for one; with no graph near, it gives up for now.
    c.pActPlace = nullptr;
    c.pActPath = nullptr;
    c.vPos = {2e8f, 0, 0};
    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.suspendCount, 4u);   // set to 3, and the failure counts
    EXPECT_TRUE(c.bSuspended);
    EXPECT_TRUE(EstimateScene::Has(scene.NewLines(), "dalej nie ma sciezki!!!"));
}

// The path ends exactly at the other character, in the estimating
// character's own end point; the other one's is left alone.
TEST(EstimateLaunch, ToACharacterEndsExactlyAtIt) {
    EstimateScene scene;
    Field field;
    strpostac& c = scene.Soldier(field.grid.path, field.centre());
    std::snprintf(c.pActFaza->estimate_do_postaci, sizeof c.pActFaza->estimate_do_postaci, "KUMPEL");
    strpostac& ghost = MakeCharacter(1, field.grid.path, field.grid.at(0, 0), "kumpel");
    ghost.bGhost = true;
    strpostac& mate = MakeCharacter(2, field.grid.path, nullptr, "Kumpel");
    mate.vPos = {380, 0, 20};

    PostacMgrTestAccess::LaunchEstimated(&c);
    EXPECT_EQ(c.vEndPoint, mate.vPos);
    EXPECT_EQ(mate.vEndPoint, Vec3{});
    EXPECT_EQ(c.pGoalPlace, field.grid.at(4, 0));
    EXPECT_EQ(c.points[c.pointCount - 1], mate.vPos);
    EXPECT_TRUE(c.bMoving);
}

}  // namespace
