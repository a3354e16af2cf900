// The frame of every character: switched off it freezes all, who is stepped
// after a load, behind a visibility blocker and in multiplayer, the hazard
// list, first frames, deletion at the end, falling asleep far from the
// target, healing, and the trace file.
#include "engine/ObjectFlags.h"
#include "game/CMainGame.h"
#include "game/SaveMgr.h"
#include "multi/CMulti.h"
#include "tests/characters/UpdateTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <functional>

namespace {

using updatetest::kFrame;
using updatetest::StepCount;
using updatetest::UpdateWorld;

// The same world runs first with UpdateModels off and then on, so what stood still for five frames
// is seen to move in the sixth. Without the second half, a setup in which nothing could move would
// pass as well.
TEST(UpdateFrame, SwitchedOffNothingMovesAgesOrGoes) {
    UpdateWorld world;
    strpostac& walker = world.Guard1();
    strpostac& leaving = world.Guard1();
    leaving.bDelete = true;
    // In place before the first frame, so the null entry checked below shows that the frame fills
    // the hazard list, not the adding of an object.
    HOBJECT hazard = Engine.AddObjectFromFile(OT_MESH, "body.x", OF_DEFAULT, KILL_CHARACTERS, nullptr, nullptr);
    ASSERT_NE(hazard, nullptr);
    const Vec3 noise{0, 0, 0};
    PostacMgr.AddAlarm(&noise, 500, 0, 0, 2);
    // Read back from the manager rather than taken from the AddAlarm arguments: the checks need it
    // unchanged after five frozen frames and one lower after a single live one.
    const int32_t lifetime = PostacMgrTestAccess::Alarms()[0].lifetime;

    GameSettings.UpdateModels = false;
    test::Calls().clear();
    UpdateWorld::Frames(5);
    EXPECT_EQ(StepCount("UpdatePostac"), 0);
    EXPECT_EQ(test::CallCount("CPostacMgr::UpdateVoiceChannels"), 0);
    EXPECT_EQ(walker.fClock, 0);
    EXPECT_TRUE(leaving.used);
    EXPECT_TRUE(PostacMgrTestAccess::Alarms()[0].used);
    EXPECT_EQ(PostacMgrTestAccess::Alarms()[0].lifetime, lifetime);
    EXPECT_EQ(PostacMgrTestAccess::Hazards()[0], nullptr);

    // Switched on again, the frame runs whole: everyone is stepped, the one
    // leaving too, and it goes only once the frame is done.
    GameSettings.UpdateModels = true;
    test::Calls().clear();
    UpdateWorld::Frames(1);
    EXPECT_EQ(StepCount("UpdatePostac"), 2);
    EXPECT_EQ(walker.fClock, kFrame);
    EXPECT_FALSE(leaving.used);
    // One less, not six: the frozen frames are not made up for afterwards.
    EXPECT_EQ(PostacMgrTestAccess::Alarms()[0].lifetime, lifetime - 1);
    EXPECT_EQ(PostacMgrTestAccess::Hazards()[0], hazard);
}

// A case has one character and one frame, so the number of UpdatePostac calls is 1 or 0 and says
// directly whether the frame chose to step it. The load cases sit on the edge of the rule: at
// world frame 239 an enemy still waits, at 240 it moves.
TEST(UpdateFrame, WhoIsSteppedAfterALoadBehindBlockersAndInMultiplayer) {
    struct Case {
        const char* what;
        bool loaded;
        uint32_t worldFrame;
        int netMode;
        bool culled;
        // A function rather than a finished character, because the character belongs to the case's
        // own world, which exists only inside the loop below.
        std::function<strpostac&(UpdateWorld&)> make;
        bool stepped;
    };
    const auto enemy = [](UpdateWorld& w) -> strpostac& { return w.Guard1(); };
    const auto partner = [](UpdateWorld& w) -> strpostac& { return w.Character(w.Partner(), "idzie"); };
    // Riding shows in the phase or in bRiding. This maker picks a riding phase, riderAlready sets
    // the flag in the default phase, and either has to be enough just after a load.
    const auto riderByPhase = [](UpdateWorld& w) -> strpostac& {
        UpdateWorld::RidingPhase(w.Guard());
        return w.Guard1("jedzie");
    };
    const auto riderAlready = [](UpdateWorld& w) -> strpostac& {
        strpostac& c = w.Guard1();
        c.bRiding = true;
        return c;
    };
    const Case cases[] = {
        {"in a world entered afresh everyone moves", false, 0, 0, false, enemy, true},
        {"just loaded, an enemy waits", true, 239, 0, false, enemy, false},
        {"just loaded, the partner waits too", true, 239, 0, false, partner, false},
        {"just loaded, a phase that rides goes", true, 239, 0, false, riderByPhase, true},
        {"just loaded, a rider goes", true, 0, 0, false, riderAlready, true},
        {"240 frames after a load everyone moves", true, 240, 0, false, enemy, true},
        {"just loaded on a server everyone moves", true, 0, 1, false, enemy, true},
        {"just loaded on a client everyone moves", true, 0, 2, false, enemy, true},
        {"behind a blocker an enemy waits", false, 500, 0, true, enemy, false},
        {"behind a blocker the partner moves", false, 500, 0, true, partner, true},
        {"behind a blocker a rider moves", false, 500, 0, true, riderAlready, true},
        {"behind a blocker just after a load the partner still waits", true, 10, 0, true, partner, false},
        {"behind a blocker in multiplayer an enemy moves", false, 500, 1, true, enemy, true},
        {"a gone corpse is never stepped",
         false, 0, 0, false,
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             c.bDead = c.bGhost = true;
             return c;
         },
         false},
        {"without a body there is nothing to step",
         false, 0, 0, false,
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             c.hObject = nullptr;
             return c;
         },
         false},
    };
    for (const Case& k : cases) {
        UpdateWorld world;
        SaveMgr.m_bLoadedFromSave = k.loaded;
        MainGame.SetWorldFrame(k.worldFrame);
        // The table keeps the role as a number: 1 is the server and 2 the client, as the cases
        // name them.
        MultiTestAccess::SetRole(NetRole(k.netMode));
        strpostac& c = k.make(world);
        // The blocker is imitated by setting the body's flag directly. One case has no body, hence
        // the check of the pointer.
        if (c.hObject) c.hObject->m_bOccluded = k.culled ? 1 : 0;
        test::Calls().clear();
        UpdateWorld::Frames(1);
        EXPECT_EQ(StepCount("UpdatePostac"), k.stepped ? 1 : 0) << k.what;
    }
}

TEST(UpdateFrame, HazardsAreListedInSlotOrderUpTo255) {
    UpdateWorld world;
    const auto add = [](uint32_t flags2) {
        return Engine.AddObjectFromFile(OT_MESH, "body.x", OF_DEFAULT, flags2, nullptr, nullptr);
    };
    test::EngineTree::WriteMesh("body.x");
    // This object lacks KILL_CHARACTERS and sits far behind the two entries the frame will fill,
    // so it disappears only if the frame also clears what it does not use.
    PostacMgrTestAccess::Hazards()[7] = add(0);   // a stale entry from an earlier frame
    // A second flag is set here, and the next object has that flag alone: the frame has to test
    // the KILL_CHARACTERS bit, not compare the whole value.
    HOBJECT first = add(KILL_CHARACTERS | OF2_SHADOW_W);
    add(OF2_SHADOW_W);
    HOBJECT removed = add(KILL_CHARACTERS);
    HOBJECT second = add(KILL_CHARACTERS);
    ASSERT_TRUE(first && removed && second);
    // Deleted from between the other two, so the second hazard must move up to entry 1 and leave
    // no gap.
    Engine.DeleteObject(removed);
    UpdateWorld::Frames(1);
    EXPECT_EQ(PostacMgrTestAccess::Hazards()[0], first);
    EXPECT_EQ(PostacMgrTestAccess::Hazards()[1], second);
    for (int i = 2; i < PostacMgrTestAccess::kMaxHazards; ++i)
        ASSERT_EQ(PostacMgrTestAccess::Hazards()[i], nullptr) << i;

    // More than the list holds: the first 255 in slot order, the last entry null.
    std::vector<HOBJECT> all = {first, second};
    while (all.size() < 300) all.push_back(add(KILL_CHARACTERS));
    // The order of adding need not be the order of slots, since a deleted object's slot may be
    // used again. Sorting by m_nIndex gives the expected order wherever the new objects landed.
    std::sort(all.begin(), all.end(), [](HOBJECT a, HOBJECT b) { return a->m_nIndex < b->m_nIndex; });
    UpdateWorld::Frames(1);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(PostacMgrTestAccess::Hazards()[i], all[size_t(i)]) << i;
    // Of 300 hazards 45 are left out rather than one more squeezed in here, so a loop that stops
    // at null ends inside the array.
    EXPECT_EQ(PostacMgrTestAccess::Hazards()[255], nullptr);
}

TEST(UpdateFrame, ANewCharacterIsMadeOnItsFirstFrameAndFindsItsPlace) {
    UpdateWorld world;
    strpostac& fresh = world.Guard1();
    fresh.bInitialized = false;
    fresh.pActPlace = nullptr;   // found on the graph before the step
    test::Calls().clear();
    UpdateWorld::Frames(2);
    // Position 0 means the log opens with these two calls, side by side and in this order: the
    // character is made and stepped in the same frame. The second frame adds a step but no second
    // InitCharacter.
    EXPECT_EQ(updatetest::Join(updatetest::StepCalls()).find("InitCharacter, UpdatePostac"), 0u);
    EXPECT_EQ(StepCount("InitCharacter"), 1);
    EXPECT_EQ(StepCount("UpdatePostac"), 2);
    EXPECT_EQ(fresh.pActPlace, world.Place());
}

TEST(UpdateFrame, WithoutAGraphOnlyARiderIsStepped) {
    UpdateWorld world(false);
    strpostac& walker = world.Guard1();
    strpostac& rider = world.Guard1();
    rider.bRiding = true;
    // With both places null the two characters differ in bRiding alone.
    walker.pActPlace = rider.pActPlace = nullptr;
    test::Calls().clear();
    UpdateWorld::Frames(1);
    EXPECT_EQ(StepCount("UpdatePostac"), 1);
    // One call does not tell which of the two was stepped; the clocks do.
    EXPECT_EQ(rider.fClock, kFrame);
    EXPECT_EQ(walker.fClock, 0);
}

TEST(UpdateFrame, FarFromItsTargetACharacterFallsAsleepOnTheFourthFrame) {
    struct Case {
        const char* what;
        float targetDistance;
        std::function<void(strpostac&)> adjust;
        int asleepOnFrame;   // 0: awake all along
    };
    // From the third case on, the distance stays at the 40000 that brings sleep in the first, and
    // one thing is changed, so staying awake is due to that thing.
    const Case cases[] = {
        {"beyond 36000", 40000, [](strpostac&) {}, 4},
        {"at 30000 it stays awake", 30000, [](strpostac&) {}, 0},
        {"a phase waiting for contact stays awake",
         40000, [](strpostac& c) { c.pActFaza->on_kontakt.Append("atak"); }, 0},
        {"on a Bezier path it stays awake", 40000, [](strpostac& c) { UpdateWorld::OnBezier(c); }, 0},
        {"riding it stays awake",
         40000, [](strpostac& c) { c.pActFaza = &UpdateWorld::RidingPhase(*c.pDsc); }, 0},
        {"a running partner stays awake", 40000, [](strpostac& c) { c.bPartnerRunning = true; }, 0},
        {"a scripted camera keeps it awake", 40000, [](strpostac&) { EngineTestAccess::CameraForced() = true; }, 0},
    };
    for (const Case& k : cases) {
        UpdateWorld world;
        strpostac& c = world.Guard1("czuwa", k.targetDistance);
        // Applied once the character exists, because some of the changes go through its pActFaza
        // or pDsc.
        k.adjust(c);
        int asleepOn = 0;
        // Eight frames are twice the four that sleep takes. The loop stops at the first sleep, so
        // asleepOn keeps that frame's number, and 0 means it was awake to the end.
        for (int frame = 1; frame <= 8 && !asleepOn; ++frame) {
            UpdateWorld::Frames(1);
            if (c.bSuspended) asleepOn = frame;
        }
        EXPECT_EQ(asleepOn, k.asleepOnFrame) << k.what;
        EXPECT_EQ(StepCount("StartSuspended"), k.asleepOnFrame ? 1 : 0) << k.what;
    }
}

TEST(UpdateFrame, TheScriptedCameraClearsTheCountTowardsSleep) {
    UpdateWorld world;
    strpostac& c = world.Guard1("czuwa", 40000);
    // One frame short of sleep, which comes on the fourth.
    UpdateWorld::Frames(3);
    EXPECT_EQ(c.suspendCount, 3u);
    EngineTestAccess::CameraForced() = true;
    // Had the count gone on from 3, the first of these frames would have brought sleep; had it
    // merely paused, it would still read 3.
    UpdateWorld::Frames(2);
    EXPECT_EQ(c.suspendCount, 0u);
    EXPECT_FALSE(c.bSuspended);
    // The camera back with the player, the count starts again from nothing.
    EngineTestAccess::CameraForced() = false;
    UpdateWorld::Frames(3);
    EXPECT_FALSE(c.bSuspended);
    UpdateWorld::Frames(1);
    EXPECT_TRUE(c.bSuspended);
}

TEST(UpdateFrame, HealingRates) {
    struct Case {
        const char* what;
        bool partner, weak;
        int difficulty;
        float hp, health;
        bool dead;
        float after;   // health one second (four frames) later
    };
    // A frame is a quarter of a second. With HP 100 the limit is 50, so 30 gains 4 x 0.25 and ends
    // at 31, while 49.5 reaches 50 in two frames and stops. HP 0 puts the limit at 0 and leaves
    // the partner's regeneration alone; HP 3000 puts it at 1500, so 900 gains 1 + 5.
    const Case cases[] = {
        {"below half its HP an enemy heals a point a second", false, false, 1, 100, 30, false, 31},
        {"it heals up to half and no further", false, false, 1, 100, 49.5f, false, 50},
        {"at half it stays", false, false, 1, 100, 50, false, 50},
        {"the partner regenerates 5 a second", true, false, 1, 0, 900, false, 905},
        {"on easy too", true, false, 0, 0, 900, false, 905},
        {"on hard 1 a second", true, false, 2, 0, 900, false, 901},
        {"up to 1000", true, false, 0, 0, 998, false, 1000},
        {"a partner above 1000 is not cut down", true, false, 0, 0, 1200, false, 1200},
        {"below half its HP the partner heals on top", true, false, 1, 3000, 900, false, 906},
        {"a weak partner does not regenerate", true, true, 1, 0, 900, false, 900},
        {"the dead do not heal", true, false, 1, 3000, 500, true, 500},
    };
    for (const Case& k : cases) {
        UpdateWorld world;
        GameSettings.Difficulty = k.difficulty;
        strPostacDsc& d = k.partner ? world.Partner() : world.Guard();
        d.HP = k.hp;
        d.weak = k.weak;
        strpostac& c = world.Character(d, k.partner ? "idzie" : "czuwa");
        // Set after the character is made, so the health it was created with does not matter.
        c.fHealth = k.health;
        c.bDead = k.dead;
        UpdateWorld::Frames(4);
        EXPECT_FLOAT_EQ(c.fHealth, k.after) << k.what;
    }
}

TEST(UpdateFrame, TheTraceFileFollowsTheFrame) {
    UpdateWorld world;
    world.Guard1();
    UpdateWorld::Frames(1);
    EXPECT_FALSE(world.Exists("!techs.txt"));
    GameSettings.raporttechs = true;
    UpdateWorld::Frames(1);
    // The whole text is compared, so the file holds one frame's trace and nothing from the frame
    // before the switch.
    EXPECT_EQ(world.Read("!techs.txt"),
              "CPostacMgr::Update\nPrzed TnijAlarmy\nPrzed usunieciem postaci\nexiting CPostacMgr::Update()\n");
}

}  // namespace
