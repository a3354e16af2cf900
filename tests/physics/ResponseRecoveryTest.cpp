// A body that starts a step inside the world: the push-out of its working
// state, the unsticking moves of the body itself, and the small moves out
// along the contact normals after a response. The bodies are cubes with hand-
// written candidate triangles (a floor, a ceiling).
#include "tests/physics/ResponseTestSupport.h"

#include "base/TextUtils.h"
#include "platform/Random.h"

#include <cmath>

namespace {

using resptest::CubeBody;
using resptest::Pos;
using resptest::ResponseScene;
using resptest::V3;

ERigidBodySimulation& Sim() { return RigidBodySimulation; }

// How many values the generator gave since it was seeded with `seed`.
int DrawsSince(uint32_t seed) {
    int next[4];
    for (int& v : next) v = RandomInt();
    plat::SeedRandom(seed);
    std::vector<int> reference;
    for (int i = 0; i < 200; ++i) reference.push_back(RandomInt());
    for (int n = 0; n + 4 <= int(reference.size()); ++n)
        if (std::equal(next, next + 4, reference.begin() + n)) return n;
    return -1;
}

TEST(ResponsePushOut, PushesTheWorkingStateOutButNeverDown) {
    struct Case {
        const char* what;
        double centreY;
        bool ceiling;        // else a floor at 0
        double expectedY;    // of the working state
    };
    const Case cases[] = {
        {"shallow in a floor: up by halves until free", 7.2, false, 8.2},
        {"deep in a floor: four halves at most", 5.0, false, 7.0},
        {"in a ceiling: the downward normal is dropped", 5.0, true, 5.0},
        {"free: nothing", 20.0, false, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResponseScene scene;
        ERigidBodyPhysics* body = scene.Place(0, {.x = {3, c.centreY, -2}});
        scene.SetCandidates(body, c.ceiling ? ResponseScene::Plane(10, false) : ResponseScene::Plane(0, true));
        ERigidBodyState working = body->m_State;
        Sim().PushOutOfPenetration(0, &working);
        EXPECT_NEAR(working.x[1], c.expectedY, 1e-9);
        EXPECT_EQ(working.x[0], 3.0);
        EXPECT_EQ(working.x[2], -2.0);
        EXPECT_EQ(body->m_State.x[1], c.centreY) << "the body itself stays";
    }
}

TEST(ResponseUnstick, RisesByTheFirstStepLengthThatFreesTheBody) {
    struct Case {
        double depth;
        int lengthIndex;   // 0.7 doubled this many times
    };
    const Case cases[] = {{0.5, 0}, {1.0, 1}, {2.0, 2}, {5.0, 3}, {10.0, 4}, {20.0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        ResponseScene scene;
        ERigidBodyPhysics* body = scene.Place(0, {.half = 30, .x = {0, 30 - c.depth, 0}, .v = {1, -2, 3}});
        scene.SetCandidates(body, ResponseScene::Plane(0, true));
        const ERigidBodyState before = body->m_State;
        plat::SeedRandom(11);
        ASSERT_TRUE(Sim().Unstick(0));
        const double s = 0.7 * std::pow(2.0, c.lengthIndex);
        const V3 moved = Pos(body);
        EXPECT_NEAR(moved[1], before.x[1] + s, 1e-9);
        // Up, or up and along x or z: the three offsets that leave the floor.
        const double dx = moved[0] - before.x[0], dz = moved[2] - before.x[2];
        EXPECT_TRUE((dx == 0 && dz == 0) || (std::fabs(dx - s) < 1e-9 && dz == 0) ||
                    (dx == 0 && std::fabs(dz - s) < 1e-9))
            << dx << " " << dz;
        // Every shorter length used up its twelve tries; this one stopped at its first free offset.
        const int draws = DrawsSince(11);
        EXPECT_GT(draws, 12 * c.lengthIndex);
        EXPECT_LE(draws, 12 * (c.lengthIndex + 1));
        // Only the position changed.
        ERigidBodyState expected = before;
        rb::Copy(expected.x, body->m_State.x);
        EXPECT_EQ(std::memcmp(&expected, &body->m_State, sizeof expected), 0);
    }
}

TEST(ResponseUnstick, FailsAfterSeventyTwoTriesLeavingThePosition) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.half = 40, .x = {5, 10, -5}});
    scene.SetCandidates(body, ResponseScene::Plane(0, true));
    const ERigidBodyState before = body->m_State;
    plat::SeedRandom(5);
    EXPECT_FALSE(Sim().Unstick(0));
    EXPECT_EQ(DrawsSince(5), 72);
    EXPECT_EQ(std::memcmp(&before, &body->m_State, sizeof before), 0);
    EXPECT_FALSE(Sim().Unstick(1));
}

TEST(ResponseNudge, MovesAlongTheAverageNormalByTheBodysSpeed) {
    struct Case {
        const char* what;
        double speed;
        double factor;   // of 1.1 x the average normal
    };
    const Case cases[] = {
        {"below 40: no move", 39.9, 0},
        {"from 40 to 60: in proportion", 50, 50.0 / 60},
        {"at 60: the whole", 60, 1},
        {"above 60: still the whole", 200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResponseScene scene;
        ERigidBodyPhysics* body = scene.Place(0, {.x = {0, 20, 0}, .v = {0, 0, c.speed}});
        ObjectSlot wall{};
        // The body is the second object of the wall contact: its normal counts against it.
        ERigidBodyContact fromWall = scene.Contact(body, {8, 20, 0}, {-3, 0, 0});
        fromWall.hObjB = fromWall.hObjA;
        fromWall.hObjA = &wall;
        fromWall.n[0] = 3;
        scene.SetContacts({scene.Contact(body, {0, 12, 0}, {0, 2, 0}), fromWall});
        Sim().NudgeAlongNormals(0, true, 1.1, 60, 40);
        const V3 p = Pos(body);
        EXPECT_NEAR(p[0], -0.55 * c.factor, 1e-12);
        EXPECT_NEAR(p[1], 20 + 0.55 * c.factor, 1e-12);
        EXPECT_EQ(p[2], 0.0);
    }
}

TEST(ResponseNudge, AMoveIntoTheWorldIsTakenBackAndNoAveragingSkipsTheSpeedRule) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.x = {0, 1.5, 0}, .v = {0, 100, 0}});
    scene.SetCandidates(body, ResponseScene::Plane(10, false));   // the top is 0.5 under a ceiling
    scene.SetContacts({scene.Contact(body, {0, -6.5, 0}, {0, 1, 0})});
    Sim().NudgeAlongNormals(0, true, 1.1, 60, 40);
    EXPECT_EQ(Pos(body)[1], 1.5);

    body->m_State.x[1] = 0;
    rb::Set(body->m_State.v, 0, 0, 0);
    Sim().NudgeAlongNormals(0, false, 0.25, 60, 40);
    EXPECT_NEAR(Pos(body)[1], 0.25, 1e-12);
}

TEST(ResponseNudge, TheRetryAddsTheMoveUpToThreeTimes) {
    struct Case {
        const char* what;
        double depth, speed;
        bool result;
        double rise;
    };
    const Case cases[] = {
        {"slower than 10: nothing", 0.5, 9.9, false, 0},
        {"at 15 half a move, twice", 0.7, 15, true, 1.0},
        {"two moves free it", 1.5, 30, true, 2.0},
        {"three moves do not: back where it was", 3.5, 30, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResponseScene scene;
        ERigidBodyPhysics* body = scene.Place(0, {.x = {0, 8 - c.depth, 0}, .v = {c.speed, 0, 0}});
        scene.SetCandidates(body, ResponseScene::Plane(0, true));
        scene.SetContacts({scene.Contact(body, {0, -c.depth, 0}, {0, 1, 0})});
        EXPECT_EQ(Sim().NudgeAlongNormalsRetry(0), c.result);
        EXPECT_NEAR(Pos(body)[1], 8 - c.depth + c.rise, 1e-12);
    }
}

}  // namespace
