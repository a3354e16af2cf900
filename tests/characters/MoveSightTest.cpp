// Seeing the target on the way stops some runs at a waypoint: a firing-spot
// run after five waypoints with the target within 2560, a run to cover after
// six while the target comes closer, a run to a mesh after three with the
// target within 128 and coming closer; never under the scripted camera, and a
// bot phase runs on. The sight is the real timed test against the player.
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/characters/GridGraphSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "base/GameSettings.h"
#include "engine/EEngine.h"

#include <gtest/gtest.h>

namespace {

// Points every 40 units along -Z from `startZ` towards the player at the origin
// (or along +Z away from it), a phase speed of 40 a frame: one waypoint a frame.
strpostac* Runner(charworld::CharacterWorld& world, float startZ, float direction, int points) {
    world.ReadScript(charworld::Enemy("wrog", "", "faza idz\nforce_speed 400\non_koniec stoi\n"));
    strpostac* c = world.Make("wrog", {0, 0, startZ});
    if (!c) return nullptr;
    strPath* path = gridtest::NewPath();
    c->pActPath = path;
    c->pActPlace = gridtest::MakeLine(path, 2)[0];
    c->pActFaza = PostacMgrTestAccess::FindPhase(c->pDsc, "idz");
    c->pointCount = points;
    for (int i = 0; i < points; ++i) c->points[i] = {0, 0, startZ + direction * 40.0f * float(i)};
    c->vPos = c->points[0];
    c->fSegLen = 40;
    c->fSegPos = 0;
    c->vMoveDir = c->vFaceDir = {0, 0, direction};
    c->bMoving = true;
    c->fTargetDist = startZ;   // as the estimate that started the run measured it
    return c;
}

struct Case {
    const char* what;
    float startZ, direction;
    bool firingRun, coverRun, meshRun, bot, scriptedCamera;
    int stopsAtWaypoint;   // 0: walks to its end
    const char* line;
};

TEST(MoveSight, SeeingTheTargetStopsSomeRunsAfterEnoughWaypoints) {
    const Case cases[] = {
        {"firing run", 2000, -1, true, false, false, false, false, 6, "Do strzalu, widze gracza - przerywam!"},
        {"firing run too far", 3000, -1, true, false, false, false, false, 0, nullptr},
        {"firing run of a bot", 2000, -1, true, false, false, true, false, 0, nullptr},
        {"firing run under the scripted camera", 2000, -1, true, false, false, false, true, 0, nullptr},
        {"run to cover, coming closer", 2000, -1, false, true, false, false, false, 7,
         "EstimateKryjowka, widze gracza - przerywam!"},
        {"run to cover, going away", 1000, 1, false, true, false, false, false, 0, nullptr},
        {"run to a mesh", 280, -1, false, false, true, false, false, 6, "EstimateDoMesha, blisko gracza - przerywam!"},
        {"plain run", 2000, -1, false, false, false, false, false, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        charworld::CharacterWorld world;
        GameSettings.Debug = 4;
        strpostac* c = Runner(world, k.startZ, k.direction, 9);
        ASSERT_TRUE(c);
        strFaza& run = *c->pActFaza;
        run.estimate_do_strzalu = k.firingRun;
        run.estimate_kryjowka = k.coverRun;
        if (k.meshRun) CopyText(run.estimate_do_mesha, sizeof run.estimate_do_mesha, "cel");
        run.bot = k.bot;
        PostacMgrTestAccess::FrameTime() = EngineTestAccess::FrameTime() = 0.1f;
        EngineTestAccess::CameraForced() = k.scriptedCamera;

        // The body not in use stands where the player does and would hide it.
        const Vec3 aside{0, -5000, 0};
        Engine.SetObjectPosition(Player.CrouchingBody(), &aside);
        int frames = 0;
        while (c->bMoving && frames++ < 20) PostacMgrTestAccess::UpdatePathMove(c);
        EXPECT_FALSE(c->bMoving);
        EXPECT_EQ(frames, k.stopsAtWaypoint ? k.stopsAtWaypoint : 8) << "a waypoint a frame";
        if (k.line) EXPECT_TRUE(world.ConsoleSaid(k.line));
        ASSERT_TRUE(c->pActFaza);
        EXPECT_STREQ(c->pActFaza->name, "stoi");
    }
}

}  // namespace
