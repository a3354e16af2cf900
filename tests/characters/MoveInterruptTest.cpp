// What stops a walk at a waypoint: the target close by while chasing, a
// closed door within the next three points (opened only by the partner or for
// enemies by a door that lets them through); a phase that walks to its end
// whatever happens, and a fleeing partner that nothing stops.
#include "tests/characters/MoveTestSupport.h"

#include "engine/EEngine.h"
#include "engine/ObjectParams.h"
#include "multi/CMulti.h"

#include <gtest/gtest.h>
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

using movetest::MoveScene;

// Points 40 apart along +X; a phase speed of 40 a frame reaches a point each frame.
constexpr float kStep = 40;

strpostac& FastWalker(MoveScene& scene, int segments) {
    MoveScene::FrameTime(0.1f);
    strpostac& c = scene.Walker(MoveScene::Along(std::vector<float>(size_t(segments), kStep)));
    scene.Walk().force_speed = kStep / 0.1f;
    return c;
}

// A closed door across the route standing between x0 and x1.
HOBJECT Door(MoveScene& scene, float x0, float x1, bool enemiesMayOpen) {
    HOBJECT door = scene.AddWall({x0, 0, -100}, {x1, 200, 100});
    ActionParams params;
    params.enabled = 1;
    params.door = 1;
    params.enemyCanOpenDoor = enemiesMayOpen ? 1 : 0;
    Engine.SetActionParams(door, &params);
    return door;
}

// Near is the phase's `do_gracza` held to 64..128. A character chasing its
// target, or in a firing-spot or sideways run, stops there (a bot phase never).
TEST(MoveInterrupt, TheTargetCloseByStopsAChase) {
    struct Case {
        float doGracza, distance;
        bool chasing, firingRun, sideRun, bot, partnerFleeing;
        bool stops;
    };
    const Case cases[] = {
        {0, 63, true, false, false, false, false, true},     {0, 65, true, false, false, false, false, false},
        {500, 127, true, false, false, false, false, true},  {500, 129, true, false, false, false, false, false},
        {100, 99, true, false, false, false, false, true},   {100, 101, true, false, false, false, false, false},
        {100, 99, false, false, false, false, false, false}, {100, 99, false, true, false, false, false, true},
        {100, 99, false, false, true, false, false, true},   {100, 99, true, false, false, true, false, false},
        {100, 99, true, false, false, false, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "do_gracza " << k.doGracza << " at " << k.distance
                                          << (k.chasing ? " chasing" : "") << (k.firingRun ? " firing run" : "")
                                          << (k.sideRun ? " side run" : "") << (k.bot ? " bot" : "")
                                          << (k.partnerFleeing ? " fleeing partner" : ""));
        MoveScene scene;
        GameSettings.Debug = 4;
        strpostac& c = FastWalker(scene, 6);
        strFaza& walk = scene.Walk();
        walk.do_gracza = k.doGracza;
        walk.estimate_do_strzalu = k.firingRun;
        walk.estimate_bok = k.sideRun;
        walk.bot = k.bot;
        c.bChasing = k.chasing;
        c.bPartner = c.bFleeing = k.partnerFleeing;
        c.fTargetDist = k.distance;

        PostacMgrTestAccess::UpdatePathMove(&c);
        // The reason is named even for a fleeing partner, which walks on.
        const bool walksOn = !k.stops || k.partnerFleeing;
        EXPECT_EQ(scene.ConsoleSaid("Blisko gracza - przerywam!"), k.stops);
        EXPECT_EQ(c.bMoving, walksOn);
        if (!walksOn) {
            EXPECT_STREQ(c.pActFaza->name, "stoj");
            EXPECT_EQ(c.vPos.x, 0.0f);   // where the last frame left it
        } else {
            EXPECT_EQ(c.pointIndex, 1);
            EXPECT_STREQ(c.pActFaza->name, "idz");
        }
    }
}

// A closed door on the route within three points of the waypoint just reached
// stops the walk. The partner opens it, an enemy only when the door lets
// enemies through; a door farther ahead is none of this waypoint's business.
TEST(MoveInterrupt, AClosedDoorWithinThreePointsStopsTheWalkAndOnlyPermittedWalkersOpenIt) {
    struct Case {
        bool partner, enemiesMayOpen;
        float doorAt;   // x of the door's middle
        bool stops, opens;
    };
    const Case cases[] = {
        {false, false, 150, true, false}, {false, true, 150, true, true},   {true, false, 150, true, true},
        {true, true, 150, true, true},    {false, true, 190, false, false}, {true, false, 190, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << (k.partner ? "partner" : "enemy")
                                          << (k.enemiesMayOpen ? ", enemies may open" : "") << ", door at "
                                          << k.doorAt);
        MoveScene scene;
        GameSettings.Debug = 4;
        strpostac& c = FastWalker(scene, 8);
        c.bPartner = k.partner;
        c.fTargetDist = PostacMgrTestAccess::kNoTargetDistance;
        HOBJECT door = Door(scene, k.doorAt - 5, k.doorAt + 5, k.enemiesMayOpen);

        // The first waypoint is x = 40; three points ahead is x = 160.
        PostacMgrTestAccess::UpdatePathMove(&c);
        EXPECT_EQ(c.bMoving, !k.stops);
        EXPECT_EQ(scene.ConsoleSaid("Przed drzwiami - przerywam!"), k.stops);
        EXPECT_EQ(door->m_Action.running != 0, k.opens);
    }
}

// The door test itself: a segment through a closed door is true for anyone,
// through an open or moving door or a plain wall false.
TEST(MoveInterrupt, OnlyAClosedDoorOnTheSegmentCounts) {
    MoveScene scene;
    HOBJECT door = Door(scene, 95, 105, false);
    scene.AddWall({195, 0, -100}, {205, 200, 100});
    const Vec3 from{0, 64, 0}, through{150, 64, 0}, past{300, 64, 0}, short_{90, 64, 0};
    EXPECT_TRUE(PostacMgrTestAccess::OpenDoorAhead(&from, &through, false));
    EXPECT_FALSE(PostacMgrTestAccess::OpenDoorAhead(&from, &short_, true));
    EXPECT_EQ(door->m_Action.running, 0) << "an enemy may not open this door";
    EXPECT_TRUE(PostacMgrTestAccess::OpenDoorAhead(&from, &past, true));
    EXPECT_NE(door->m_Action.running, 0) << "the partner opens it";
    EXPECT_FALSE(PostacMgrTestAccess::OpenDoorAhead(&from, &past, true)) << "a moving door is no longer in the way";
}

// On a server the opening goes out as a request (naming the partner as the
// one who asks) and the door moves when it comes back; a client opens nothing.
TEST(MoveInterrupt, AServerRequestsTheDoorsOpeningAndAClientLeavesIt) {
    for (const int netMode : {1, 2}) {
        SCOPED_TRACE(netMode);
        MoveScene scene;
        HOBJECT door = Door(scene, 95, 105, false);
        door->pActionParams->playerCanStart = 1;   // the request goes as the player's
        MultiTestAccess::SetRole(NetRole(netMode));
        MultiTestAccess::GameStarted() = true;
        const Vec3 from{0, 64, 0}, to{150, 64, 0};
        EXPECT_TRUE(PostacMgrTestAccess::OpenDoorAhead(&from, &to, true));
        EXPECT_EQ(door->m_Action.running, 0);
        EXPECT_EQ(movetest::CallCount("CMulti::SendObjectAction"), netMode == 1 ? 1 : 0);
        if (netMode == 1) {
            // The server's own request waits in its queue.
            const MultiTestAccess::strQueuedMessage* request = test::QueuedOf(M_OBJECT_ACTION_REQUEST);
            ASSERT_NE(request, nullptr);
            EXPECT_EQ(test::TextAt(request->bytes, request->length, 2), door->m_szName);
            EXPECT_EQ(request->bytes[1], 1);   // as the player's
        }
        MultiTestAccess::SetRole(NetRole::Single);
        MultiTestAccess::ResetMessages();
    }
}

// `nie_przerywaj`: the walk goes on past every reason to stop and ends only at
// its last point; a door on the way is still opened when the walker may.
TEST(MoveInterrupt, APhaseThatMustNotBeInterruptedWalksToItsEnd) {
    MoveScene scene;
    strpostac& c = FastWalker(scene, 8);
    scene.Walk().nie_przerywaj = true;
    c.bChasing = true;
    c.bPartner = true;
    c.fTargetDist = 10;
    HOBJECT door = Door(scene, 145, 155, false);

    int frames = 0;
    while (c.bMoving && frames++ < 50) PostacMgrTestAccess::UpdatePathMove(&c);
    EXPECT_EQ(frames, 8) << "a waypoint a frame, to the last";
    EXPECT_NEAR(c.vPos.x, 7 * kStep, 1e-3f);
    EXPECT_STREQ(c.pActFaza->name, "stoj");
    EXPECT_NE(door->m_Action.running, 0);
}

}  // namespace
