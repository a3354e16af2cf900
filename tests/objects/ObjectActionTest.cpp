// Scripted actions: the conditions and the use hint, the triggers (single
// player, multiplayer, by name), the effects in their order, what depends on
// where the action starts, the shooter's shots, the kick, the refused nested
// runs, and the contact triggers with a door's auto-close.
#include "characters/CPostacMgr.h"
#include "engine/ELight.h"
#include "game/CItemMgr.h"
#include "input/EInput.h"
#include "level/GameAI.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Random.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/ui/PanelTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

using test::ConsoleLines;
using objtest::EnabledAction;
using objtest::ObjectTree;
using test::CallCount;
using test::Calls;

// An object of the given kind with a name and, when given, an action.
HOBJECT AddNamed(const char* name, const Vec3& at, const ActionParams* action = nullptr, int32_t type = OT_MESH) {
    HOBJECT h = ObjectTree::AddAt(type, at);
    Engine.SetObjectName(h, name);
    // A null action leaves the object without a record, which is how the tests get a wall or a
    // ball that cannot be triggered but can still be found by name.
    if (action) Engine.SetActionParams(h, action);
    return h;
}

// Tests that trigger as the player need this switch. Those that call RunAction as a script, or
// trigger by name, can use the plain EnabledAction record.
ActionParams PlayerAction() {
    ActionParams a = EnabledAction();
    a.playerCanStart = 1;
    return a;
}


// The first of `expected` that does not follow the ones before it in `seen`;
// empty when all appear in that order.
std::string FirstOutOfOrder(const std::vector<std::string>& seen, const std::vector<std::string>& expected) {
    // One forward scan: at never goes back, and entries of seen between two matches are skipped.
    // With seen {a, b, c}, expecting {a, c} passes. Expecting {c, a} finds c at index 2, leaves at
    // at 3 and returns "a".
    size_t at = 0;
    for (const std::string& e : expected) {
        while (at < seen.size() && seen[at] != e) ++at;
        if (at == seen.size()) return e;
        // Steps past the match, so a name expected twice must occur twice. The effects test relies
        // on this: RunAction is both the first and the last call it lists.
        ++at;
    }
    return "";
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// --- conditions ---------------------------------------------------------------

struct ConditionCase {
    const char* what;
    // Receives the object's own record and state after the object is built, so a case can change a
    // single switch of an otherwise usable action.
    std::function<void(ActionParams&, ActionState&)> setup;
    bool byPlayer;
    bool runs;
    // What GetActionAvailability must return. The table fixes the meanings: 1 when the player
    // could start it now, 2 when it is blocked for the moment by a running movement or a script
    // variable but the hint stays, 0 when there is nothing to show. hideIconIfInvalid turns a 2
    // into a 0.
    int availability;
    const char* line;   // the debug line of a refusing script variable
};

// Each case asks for the hint and then triggers the action, so both answers come from one set of
// switches. They may differ: without the player switch the hint is 0, yet a script still starts
// the action.
TEST(ActionConditions, OneTableForTriggersAndTheUseHint) {
    const ConditionCase cases[] = {
        {"usable by the player", [](ActionParams&, ActionState&) {}, true, true, 1, nullptr},
        {"disabled", [](ActionParams& a, ActionState&) { a.enabled = 0; }, true, false, 0, nullptr},
        {"no player switch, by the player", [](ActionParams& a, ActionState&) { a.playerCanStart = 0; }, true, false,
         0, nullptr},
        {"no player switch, by a script", [](ActionParams& a, ActionState&) { a.playerCanStart = 0; }, false, true, 0,
         nullptr},
        {"single use, not yet used", [](ActionParams& a, ActionState&) { a.singleUse = 1; }, true, true, 1, nullptr},
        {"single use, used",
         [](ActionParams& a, ActionState& s) {
             a.singleUse = 1;
             s.used = 1;
         },
         false, false, 0, nullptr},
        {"used, not single use", [](ActionParams&, ActionState& s) { s.used = 1; }, true, true, 1, nullptr},
        {"running", [](ActionParams&, ActionState& s) { s.running = 1; }, false, false, 2, nullptr},
        {"running, hint hidden",
         [](ActionParams& a, ActionState& s) {
             s.running = 1;
             a.hideIconIfInvalid = 1;
         },
         true, false, 0, nullptr},
        {"ActionIf not set", [](ActionParams& a, ActionState&) { SET(a.ifSet, "zasilanie"); }, true, false, 2,
         "Jest ActionIf zasilanie a zmienna nie ustawiona, wychodze!"},
        {"ActionIf set", [](ActionParams& a, ActionState&) { SET(a.ifSet, "swiatlo"); }, true, true, 1, nullptr},
        {"ActionIfNot set", [](ActionParams& a, ActionState&) { SET(a.actionIfNotSet, "swiatlo"); }, true, false, 2,
         "Jest ActionIfNot swiatlo a zmienna ustawiona, wychodze!"},
        {"ActionIfNot not set", [](ActionParams& a, ActionState&) { SET(a.actionIfNotSet, "zasilanie"); }, true, true,
         1, nullptr},
        {"ActionIf not set, hint hidden",
         [](ActionParams& a, ActionState&) {
             SET(a.ifSet, "zasilanie");
             a.hideIconIfInvalid = 1;
         },
         true, false, 0, "Jest ActionIf zasilanie a zmienna nie ustawiona, wychodze!"},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case. The expectations depend on a fresh start: "ran" is set by the
        // first case and must be unset again for the second.
        ObjectTree tree;
        // The refusals caused by script variables are compared as console text, so debug output
        // has to be on before the trigger.
        GameSettings.Debug = 1;
        // Only "swiatlo" is ever set and "zasilanie" never is, which gives the ActionIf and
        // ActionIfNot cases one variable of each kind.
        GameAI.SetVariable("swiatlo");
        ActionParams a = PlayerAction();
        // The variable is the proof of a run. The running flag would not do, because the "running"
        // cases set it themselves.
        SET(a.defaultSet, "ran");
        HOBJECT h = AddNamed("switch", {}, &a);
        c.setup(*h->pActionParams, h->m_Action);

        const size_t before = ConsoleLines().size();
        // Has to be asked before the trigger: a successful run leaves the action running, and the
        // answer would then be 2 instead of 1.
        EXPECT_EQ(EngineObject.GetActionAvailability(h), c.availability);
        EXPECT_EQ(ConsoleLines().size(), before);   // the hint asks every frame without a word
        EngineObject.TriggerAction(h, c.byPlayer);
        EXPECT_EQ(GameAI.IsVariableSet("ran"), c.runs);
        if (c.line) EXPECT_EQ(ObjectTree::Line(0), c.line);
    }
}

// An object without an action record and a null object are both answered with 0, and triggering
// either must return without touching anything.
TEST(ActionConditions, NoRecordNoObject) {
    ObjectTree tree;
    HOBJECT h = AddNamed("wall", {});
    EXPECT_EQ(EngineObject.GetActionAvailability(h), 0);
    EXPECT_EQ(EngineObject.GetActionAvailability(nullptr), 0);
    EngineObject.TriggerAction(nullptr, true);
    EngineObject.TriggerAction(h, true);
    EXPECT_EQ(h->m_Action.running, 0);
}

// The plate sets the variable the door waits for and also passes its action to the door after half
// a second. No frame is updated here, so the delayed pass stays pending and the door starts only
// through the second use.
TEST(ActionConditions, DoorIsRefusedByUseUntilThePlateSetsItsVariable) {
    ObjectTree tree;
    ActionParams door = PlayerAction();
    door.door = 1;
    SET(door.ifSet, "zasilanie");
    HOBJECT door1 = AddNamed("door1", {0, 0, 500}, &door);
    ActionParams plate = PlayerAction();
    plate.contactTrigger = 1;
    plate.singleUse = 1;
    SET(plate.defaultSet, "zasilanie");
    SET(plate.giveActionToMesh, "door1");
    plate.giveActionDelay = 0.5f;
    HOBJECT plateObject = AddNamed("plate", {0, 0, 250}, &plate);

    EXPECT_EQ(EngineObject.GetActionAvailability(door1), 2);
    EngineObject.TriggerAction(door1, true);   // the use key
    EXPECT_EQ(door1->m_Action.running, 0);

    EngineObject.RunAction(plateObject, true);
    EXPECT_EQ(plateObject->m_Action.giveActionPending, 1);   // the door's turn comes after the delay
    EXPECT_EQ(door1->m_Action.running, 0);
    // The plate is also running at this point, which alone would give 2. Being a spent single-use
    // action decides first, so the hint disappears.
    EXPECT_EQ(EngineObject.GetActionAvailability(plateObject), 0);   // used up
    // The variable is set during the plate's run and not after the delay, so the door can be used
    // at once although its handed-over turn is still pending.
    EXPECT_EQ(EngineObject.GetActionAvailability(door1), 1);
    EngineObject.TriggerAction(door1, true);
    EXPECT_EQ(door1->m_Action.running, 1);
}

// --- triggers ----------------------------------------------------------------

TEST(ActionTriggers, MultiplayerSendsTheRequestOnlyForAnActionThatMayRun) {
    // In multiplayer a trigger only sends a request and runs nothing locally. The conditions are
    // still checked before sending, so a running action produces no message.
    struct Case {
        const char* what;
        int netMode;
        bool started;
        // Counts only while the match has not started: frame 300 still blocks the request and 301
        // lets it through. With the match on, frame 200 is already enough.
        uint32_t frame;
        bool running;
        bool sent;
    } cases[] = {
        {"server, match on", 1, true, 200, false, true},
        {"client, match on", 2, true, 200, false, true},
        {"running", 1, true, 400, true, false},
        {"match waiting at frame 300", 1, false, 300, false, false},
        {"match waiting after frame 300", 2, false, 301, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MultiTestAccess::GameStarted() = c.started;
        MainGame.SetWorldFrame(c.frame);
        ActionParams a = PlayerAction();
        SET(a.defaultSet, "ran");
        HOBJECT h = AddNamed("lift", {}, &a);
        h->m_Action.running = c.running;
        EngineObject.TriggerAction(h, true);
        EXPECT_EQ(CallCount("CMulti::SendObjectAction"), c.sent ? 1 : 0);
        if (c.sent) {
            // A server's own request waits in its queue; a client's goes to the server.
            const uint8_t* request = nullptr;
            size_t length = 0;
            // Both places are searched, so the checks on the bytes below are the same for a server
            // and a client.
            if (const MultiTestAccess::strQueuedMessage* queued = test::QueuedOf(M_OBJECT_ACTION_REQUEST)) {
                request = queued->bytes;
                length = queued->length;
            }
            if (const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_OBJECT_ACTION_REQUEST)) {
                request = sent->bytes;
                length = sent->length;
            }
            // Stops the test here when neither place holds the request, since the next checks read
            // through the pointer.
            ASSERT_NE(request, nullptr);
            // The layout the receiver depends on: byte 1 tells whether the player triggered it,
            // and the object's name starts at byte 2.
            EXPECT_EQ(test::TextAt(request, length, 2), h->m_szName);
            EXPECT_EQ(request[1], 1);   // as the player's
            // Clears the request so that a later case cannot find this one and pass on it.
            MultiTestAccess::ResetMessages();
        }
        EXPECT_FALSE(GameAI.IsVariableSet("ran"));   // every peer runs it when the message comes back
    }
}

// The record lacks the player switch, so it could not start if the trigger counted as the
// player's. Null and unknown names change nothing, and the lookup ignores case: "gate" finds
// "Gate".
TEST(ActionTriggers, ByNameTheTriggerIsNotThePlayers) {
    ObjectTree tree;
    ActionParams a = EnabledAction();   // no player switch
    HOBJECT h = AddNamed("Gate", {}, &a);
    EngineObject.TriggerActionByName(nullptr);
    EngineObject.TriggerActionByName("nothing");
    EXPECT_EQ(h->m_Action.running, 0);
    EngineObject.TriggerActionByName("gate");
    EXPECT_EQ(h->m_Action.running, 1);
}

// --- effects -----------------------------------------------------------------

// One record with nearly every effect, on an object facing -X, and the
// objects it names.
struct RichScene : ObjectTree {
    HOBJECT lever, green, red, crate, victim, ball, target, next, kamera, cart;

    // The record refers to other objects by name only and those are added after the lever, so the
    // names are looked up when the action runs. "ghost" is never added and "bob" is not found,
    // which brings the failure messages into the same ordered run.
    RichScene() {
        GameSettings.Debug = 1;
        MultiTestAccess::SetRole(NetRole::Server);
        PlayerTestAccess::TimeSinceSpawn() = 10;   // past the spawn protection
        EngineObject.m_fFrameTime = 0.1f;
        // The record names this file with a backslash and the test writes it with a slash. Both
        // have to reach the same script, whose one line sets a console variable that can be read
        // back.
        Write("scripts/plate.cfg", "actiontest 1\n");
        ItemDescription& colt = *ItemMgr.AddDescription();
        // The record names no shooter weapon, so the shooter needs a description with this name in
        // order to switch on.
        SET(colt.Name, "ColtM4");

        ActionParams a = EnabledAction();
        SET(a.switchGreenPointFor, "green");
        SET(a.switchRedPointFor, "red");
        a.takeHealthAway = 50;
        // One character is enough to give the action a voice, so that PlayVoice appears in the
        // call log.
        a.voiceRusko[0] = 'x';
        a.controlBlackout = 1;
        a.blackout = 1;
        a.teleportMultiPartnerHere = 1;
        SET(a.teleportObjectHere, "crate");
        a.teleportWithMyRotation = 1;
        a.shakeScreen = 1;
        SET(a.removeJointsFor, "crate");
        a.shoot = 1;
        SET(a.shootTarget, "target");
        SET(a.setAnimForObject, "green");
        SET(a.makeObjectMoveObject, "ghost");
        SET(a.partnerRunsTo, "lever");
        a.door = 1;
        a.ladder = 1;
        SET(a.consolePrint, "plate pressed");
        SET(a.runScript, "scripts\\plate.cfg");
        SET(a.pushObject, "ball");
        a.pushForce = 100;
        SET(a.killObject, "victim");
        SET(a.defaultSetFX, "iskry");
        SET(a.defaultUnsetFX, "dym");
        SET(a.playMusic, "music\\door.ogg");
        SET(a.startWorld, "worlds\\next.w");
        // The two pairs mirror each other: a start from rest sets "open" and clears "closed", a
        // start from the destination does the opposite. After either run exactly one of them is
        // set.
        SET(a.defaultSet, "open");
        SET(a.defaultUnset, "closed");
        SET(a.destSet, "closed");
        SET(a.destUnset, "open");
        SET(a.activateAiAction, "alarm");
        SET(a.respawnCharacterName, "guard");
        SET(a.killCharacter, "bob");
        a.switchMovingOnAction = 1;
        SET(a.allowPassingBlockers, "ghost");
        SET(a.forbidPassingBlockers, "cart");
        SET(a.setPhaseFor, "bob");
        SET(a.phaseName, "biegnij");
        a.teleportPlayerHere = 1;
        // No delay is given, so "next" runs inside the lever's own run and adds the second
        // RunAction to the log.
        SET(a.giveActionToMesh, "next");
        a.cameraPositionOn = 1;
        SET(a.cameraPositionMesh, "kamera");
        a.camera.on = 1;
        lever = AddNamed("lever", {100, 0, 200}, &a);
        // A facing other than the default makes the copied rotation visible. The crate and the
        // camera must end up with forward.x at -1 and the mouse with a yaw of -pi/2.
        const ERotation west(Vec3{-1, 0, 0});
        Engine.SetObjectRotation(lever, &west);

        green = AddNamed("green", {1, 0, 0});
        red = AddNamed("red", {2, 0, 0});
        // Starts switched on while the green point starts off, so one run shows the toggle in both
        // directions.
        red->m_bRedPoint = 1;
        crate = AddNamed("crate", {3, 0, 0});
        victim = AddNamed("victim", {4, 0, 0});
        const DeathParams death = objtest::EnabledDeath();
        Engine.SetDeathParams(victim, &death);
        ball = AddNamed("ball", {5, 0, 0});
        target = AddNamed("target", {6, 0, 0});
        ActionParams passed = EnabledAction();
        // The handed-over action leaves its own mark, which separates "next was run" from "the
        // lever ran".
        SET(passed.defaultSet, "next_ran");
        next = AddNamed("next", {7, 0, 0}, &passed);
        kamera = AddNamed("kamera", {8, 0, 0});
        cart = AddNamed("cart", {9, 0, 0});
        // Building the scene may log calls of its own. They are dropped so that the order check
        // sees only the run under test.
        Calls().clear();
    }
};

// Two runs of the same lever: one from rest, checked for the order of its effects and for what
// each left behind, and one from the destination, checked for whatever must reverse. The order
// matters because later effects build on earlier ones, such as the pass to "next" coming last.
TEST(ActionEffects, ARunFromRestPerformsItsEffectsInOrder) {
    RichScene scene;
    // Set beforehand so that its absence after the run shows that the action cleared it.
    GameAI.SetVariable("closed");
    // Leftovers of an earlier movement. A start from rest must reset the angles and the offset, or
    // the object would begin its movement part of the way along.
    scene.lever->m_Action.angles[1] = 30;
    scene.lever->m_Action.moveOffset = {1, 2, 3};
    // Run as a script and not as the player: the player's use leaves a path's speed alone, so the
    // moving state checked below would not change.
    EngineObject.RunAction(scene.lever, false);

    EXPECT_EQ(FirstOutOfOrder(Calls(), {"EEngineObject::RunAction", "EEngineObject::PlayVoice",
                                        "CMulti::SendPlayerTeleport", "CPostacMgr::TeleportCharacter",
                                        "CPostacMgr::PartnerRunTo", "CPlayer::DrabinaStart",
                                        "EEngineObject::HandleDeath", "CMainGame::PlayMusic", "CMainGame::LevelEnd",
                                        "GameAI::ActivateAction", "EEngineObject::RespawnCharacter",
                                        "CPostacMgr::SetFazaByName", "EEngineObject::RunAction"}),
              "");
    EXPECT_EQ(FirstOutOfOrder(ConsoleLines(),
                              {"lever w srodku, uruchamiam akcje", "Przelaczam green point dla green w pozycje ON.",
                               "Przelaczam red point dla red w pozycje OFF.", "Chce teleportowac tu obiekt crate",
                               "Obiekt znaleziony", "SetAnimFor green - obiekt nie jest skinmeshem!",
                               "Zmuszenie obiektu do ruchu na bezierze failed - nie ma obiektu!", "ghost",
                               "plate pressed", "Kopie obiekt ball", "Zabijam obiekt victim",
                               "Dodaje Engine.m_WorldToStart worlds\\next.w", "Respawnuje postac guard",
                               "Zabijam postac bob", "NIE znaleziona",
                               "Chce wlaczyc PassingThroughBlockers dla ghost ale nie ma obiektu!",
                               "Wylaczam PassingThroughBlockers dla cart", "Wymuszam postaci bob faze o nazwie biegnij",
                               "Mesh wola przekazanie akcji na next"}),
              "");

    // What each effect left behind.
    EXPECT_EQ(scene.green->m_bGreenPoint, 1);
    EXPECT_EQ(scene.red->m_bRedPoint, 0);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 95.0f);   // 50 per second for one 0.1 s frame
    EXPECT_TRUE(PanelTestAccess::FadeOut());
    const MultiTestAccess::strSentMessage* teleport = test::LastSentOf(M_PLAYER_TELEPORT);
    ASSERT_NE(teleport, nullptr);
    EXPECT_EQ(test::VecAt(teleport->bytes, 1), (Vec3{100, 0, 200}));
    EXPECT_EQ(scene.crate->m_vPosition, (Vec3{100, 0, 200}));
    // Compared with a tolerance because the rotation is computed from the direction, while the
    // position is copied and can be compared exactly.
    EXPECT_NEAR(scene.crate->m_Rotation.forward.x, -1.0f, 1e-5f);
    EXPECT_EQ(PlayerTestAccess::ShakeSource(), (Vec3{100, 0, 200}));
    EXPECT_EQ(scene.lever->m_Action.shooterOn, 1);
    float scriptValue = 0;
    // The variable exists only if the script was found and executed, so this checks the path as
    // well as the effect.
    EXPECT_TRUE(Console.GetVariable("actiontest", &scriptValue));
    EXPECT_EQ(scriptValue, 1.0f);
    EXPECT_TRUE(scene.victim->m_bKilled);
    EXPECT_STREQ(Engine.GetObjectFX(scene.lever), "iskry");
    EXPECT_STREQ(MainGame.m_szNextWorld, "worlds\\next.w");
    EXPECT_TRUE(GameAI.IsVariableSet("open"));
    EXPECT_FALSE(GameAI.IsVariableSet("closed"));
    EXPECT_EQ(Engine.GetBezierMovingState(scene.lever), 3);   // a still path speeds up
    EXPECT_EQ(scene.cart->m_Bezier.option3, 0);
    EXPECT_EQ(Player.Position(), (Vec3{100, 0, 200}));
    EXPECT_NEAR(Mouse.m_Current.yaw, -kPi / 2, 1e-6);
    EXPECT_NEAR(Mouse.m_Saved.yaw, -kPi / 2, 1e-6);
    EXPECT_NEAR(Camera.m_Rotation.forward.x, -1.0f, 1e-5f);
    EXPECT_TRUE(GameAI.IsVariableSet("next_ran"));
    EXPECT_EQ(Engine.CameraFrom(), scene.kamera);
    EXPECT_EQ(Engine.CameraAt(), scene.lever);
    const ActionState& s = scene.lever->m_Action;
    EXPECT_EQ(s.cameraPositioningUsed, 1);
    EXPECT_EQ(s.angles[1], 0.0f);   // from rest the movement starts at 0
    EXPECT_EQ(s.moveOffset, (Vec3{}));
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(s.used, 1);
    // The mark that refuses nested runs must be gone when RunAction returns, or this object could
    // never run again.
    EXPECT_EQ(s.runInProgress, 0);

    // Back from the destination once the movement has ended.
    ActionState& back = scene.lever->m_Action;
    // The end of the movement is set by hand, since no update runs here: it stops and stands at
    // the destination. With running left at 1 the second run would not be a fresh start.
    back.running = 0;
    back.atDestination = 1;
    back.angles[1] = 30;
    back.timeSinceStart = 4;
    EngineObject.RunAction(scene.lever, false);
    EXPECT_STREQ(Engine.GetObjectFX(scene.lever), "dym");
    EXPECT_TRUE(GameAI.IsVariableSet("closed"));
    EXPECT_FALSE(GameAI.IsVariableSet("open"));
    EXPECT_EQ(Engine.GetBezierMovingState(scene.lever), 2);   // a moving path slows down
    // The green point is a toggle and does not depend on direction: on after the first run, off
    // after the second.
    EXPECT_EQ(scene.green->m_bGreenPoint, 0);
    EXPECT_EQ(back.angles[1], 30.0f);   // the way back starts where the object stands
    EXPECT_EQ(back.timeSinceStart, 0.0f);
    EXPECT_EQ(back.running, 1);
}

// The same switch brings the lever's path to state 3 when a script runs it. With the player flag
// the state stays at 0.
TEST(ActionEffects, TheUseKeyNeverSpeedsUpOrSlowsDownAPath) {
    ObjectTree tree;
    ActionParams a = PlayerAction();
    a.switchMovingOnAction = 1;
    HOBJECT h = AddNamed("tram", {}, &a);
    EngineObject.RunAction(h, true);
    EXPECT_EQ(Engine.GetBezierMovingState(h), 0);
}

struct StartCase {
    const char* what;
    // The one input that differs between the cases. It selects the variable pair, the effect, the
    // animation, and whether the old angle is kept.
    uint8_t atDestination;
    const char* setVariable;
    const char* unsetVariable;
    const char* fx;
    const char* animation;
    bool loops;
    float angle;   // an angle left by the last movement
};

// The same record and the same leftover angle are run from both ends. From rest the 45 is reset to
// 0 and the default set applies. From the destination the 45 stays, because the way back begins
// there, and the destination set applies.
TEST(ActionEffects, WhatDependsOnWhereTheActionStarts) {
    const StartCase cases[] = {
        {"from rest", 0, "otwarte", "zamkniete", "iskry", "otwieranie", true, 0.0f},
        {"from the destination", 1, "zamkniete", "otwarte", "dym", "zamykanie", false, 45.0f},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        ActionParams a = EnabledAction();
        SET(a.defaultSet, "otwarte");
        SET(a.defaultUnset, "zamkniete");
        SET(a.destSet, "zamkniete");
        SET(a.destUnset, "otwarte");
        SET(a.defaultSetFX, "iskry");
        SET(a.defaultUnsetFX, "dym");
        SET(a.defaultAnimation, "otwieranie");
        // Only the opening animation is marked as looping, so the closing one must switch the loop
        // off and not inherit it.
        a.defaultAnimationLoop = 1;
        SET(a.destinationAnimation, "zamykanie");
        // A skinned mesh, because the test reads back an animation. Elsewhere a plain mesh named
        // in setAnimForObject is turned down with a console line.
        HOBJECT h = AddNamed("hatch", {}, &a, OT_SKINMESH);
        // The variable this start has to clear is set first, otherwise the check for its absence
        // would pass without any work being done.
        GameAI.SetVariable(c.unsetVariable);
        h->m_Action.atDestination = c.atDestination;
        h->m_Action.angles[2] = 45;
        EngineObject.RunAction(h, false);
        EXPECT_TRUE(GameAI.IsVariableSet(c.setVariable));
        EXPECT_FALSE(GameAI.IsVariableSet(c.unsetVariable));
        EXPECT_STREQ(Engine.GetObjectFX(h), c.fx);
        EXPECT_STREQ(h->m_szAnimation, c.animation);
        EXPECT_EQ(h->m_bAnimationLoops, c.loops ? 1 : 0);
        EXPECT_EQ(h->m_Action.angles[2], c.angle);
        EXPECT_EQ(h->m_Action.atDestination, c.atDestination);   // the movement toggles it, not the start
    }
}

// An effect whose object or weapon cannot be found is skipped, with or without a console line, and
// must not stop the others: "ran" is still set and the action still counts as running.
TEST(ActionEffects, MissingObjectsAreReportedAndTheRestOfTheActionRuns) {
    struct Case {
        const char* what;
        void (*setup)(ActionParams&);
        const char* line;   // null: nothing is said with Debug at 0
    } cases[] = {
        {"green point", [](ActionParams& a) { SET(a.switchGreenPointFor, "nic"); },
         "Przelaczanie green point dla nic FAILED - nie ma obiektu!"},
        {"red point", [](ActionParams& a) { SET(a.switchRedPointFor, "nic"); }, nullptr},
        {"shooter weapon",
         [](ActionParams& a) {
             a.shoot = 1;
             SET(a.shootTarget, "wall");
             SET(a.shootWeapon, "Bazooka");
         },
         "turret nie moze znalezc broni Bazooka"},
        {"shooter target",
         [](ActionParams& a) {
             a.shoot = 1;
             SET(a.shootTarget, "nic");
         },
         "turret nie moze znalezc targetu nic"},
        {"animation", [](ActionParams& a) { SET(a.setAnimForObject, "nic"); }, "SetAnimFor nic nie ma obiektu!"},
        {"kick", [](ActionParams& a) { SET(a.pushObject, "nic"); }, "turret nie znalazl obiektu do kopniecia nic"},
        {"blockers off", [](ActionParams& a) { SET(a.forbidPassingBlockers, "nic"); },
         "Chce wylaczyc PassingThroughBlockers dla nic ale nie ma obiektu!"},
        {"teleport", [](ActionParams& a) { SET(a.teleportObjectHere, "nic"); }, nullptr},
        {"kill", [](ActionParams& a) { SET(a.killObject, "nic"); }, nullptr},
        {"camera", [](ActionParams& a) {
             a.cameraPositionOn = 1;
             SET(a.cameraPositionMesh, "nic");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        // The default weapon and the "wall" target both exist, so each shooter case fails for one
        // reason only: the weapon case has a valid target and the target case has a valid weapon.
        SET(ItemMgr.AddDescription()->Name, "ColtM4");
        AddNamed("wall", {0, 0, 100});
        ActionParams a = EnabledAction();
        SET(a.defaultSet, "ran");
        c.setup(a);
        HOBJECT h = AddNamed("turret", {}, &a);
        // Starts switched on, so the 0 expected below shows that a failed setup turns the shooter
        // off and does not merely leave it as it was.
        h->m_Action.shooterOn = 1;
        const size_t before = ConsoleLines().size();
        EngineObject.RunAction(h, false);
        if (c.line)
            EXPECT_TRUE(Has(ConsoleLines(), c.line));
        else
            EXPECT_EQ(ConsoleLines().size(), before);
        if (a.shoot) EXPECT_EQ(h->m_Action.shooterOn, 0);
        EXPECT_EQ(h->m_Action.cameraPositioningUsed, 0);
        EXPECT_EQ(Engine.CameraFrom(), nullptr);
        EXPECT_TRUE(GameAI.IsVariableSet("ran"));
        EXPECT_EQ(h->m_Action.running, 1);
    }
}

// Light and blinking each flip on every run, wherever it starts: on and steady, then off with
// blinking enabled, then on and steady again.
TEST(ActionEffects, ALightAndItsBlinkingToggleEachRun) {
    ObjectTree tree;
    ActionParams a = EnabledAction();
    a.switchLight = 1;
    a.switchBlinking = 1;
    HOBJECT lamp = AddNamed("lamp", {}, &a, OT_LIGHT);
    const LightBlinking blinking;
    Engine.SetLightBlinking(lamp, &blinking);
    ASSERT_EQ(lamp->m_bLightOn, 1);
    EngineObject.RunAction(lamp, false);
    EXPECT_EQ(lamp->m_bLightOn, 0);
    // The state is held twice, in the object and in its ELight. Both have to change together, or
    // the scene and the object would disagree.
    EXPECT_FALSE(static_cast<ELight*>(lamp->pObject)->m_bOn);
    EXPECT_TRUE(lamp->pLightBlinking->On());
    lamp->m_Action.running = 0;
    lamp->m_Action.atDestination = 1;
    EngineObject.RunAction(lamp, false);
    EXPECT_EQ(lamp->m_bLightOn, 1);
    EXPECT_FALSE(lamp->pLightBlinking->On());

    // A mesh has no light to switch.
    HOBJECT mesh = AddNamed("box", {}, &a);
    // The lamp's record on a plain mesh: the light switches are ignored and the run goes through.
    EngineObject.RunAction(mesh, false);
    EXPECT_EQ(mesh->m_bLightOn, 0);
}

// The impulse is the unit forward vector with 0.1 added to its height, times the force. The lift
// comes after normalising and the sum is not normalised again.
TEST(ActionEffects, TheKickGoesAlongTheForwardAxisLiftedATenth) {
    ObjectTree tree;
    // The ball gets a box body when it is first pushed: the box prefab it is
    // built from, and the simulation.
    tree.Write("prefabs/special/rigidbody_box.x", meshtest::BoxX({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    RigidBodySimulation.Init();
    ActionParams a = EnabledAction();
    SET(a.pushObject, "ball");
    a.pushForce = 50;
    HOBJECT foot = AddNamed("foot", {}, &a);
    foot->m_Rotation.forward = {6, 0, 8};   // not of unit length: the kick normalises it
    HOBJECT ball = AddNamed("ball", {0, 0, 100});
    HOBJECT lamp = AddNamed("lamp", {}, nullptr, OT_LIGHT);
    EngineObject.RunAction(foot, false);
    ERigidBodyPhysics* body = nullptr;
    ASSERT_TRUE(RigidBodySimulation.GetPhysics(ball, &body));
    // {6, 0, 8} has length 10 and becomes {0.6, 0, 0.8}, lifted to {0.6, 0.1, 0.8}. Times 50 this
    // is {30, 5, 40}. Normalising after the lift would give about 4.98 for the height, outside the
    // tolerance.
    EXPECT_NEAR(body->m_State.P[0], 30.0, 1e-4);
    EXPECT_NEAR(body->m_State.P[1], 5.0, 1e-4);
    EXPECT_NEAR(body->m_State.P[2], 40.0, 1e-4);

    // Only static meshes are kicked.
    SET(foot->pActionParams->pushObject, "lamp");
    foot->m_Action.running = 0;
    EngineObject.RunAction(foot, false);
    EXPECT_EQ(lamp->pPhysicsBody, nullptr);
}

// The count is the base plus a random number modulo the extra, so the extra itself is never
// reached: 10 and 5 give 10 to 14. An extra of 1 adds nothing, and an extra of 0 must skip the
// modulo, which would divide by zero.
TEST(ActionEffects, TheShooterFiresItsBaseShotsAndARandomExtraBelowTheExtraCount) {
    struct Case {
        int32_t base, extra;
        std::set<int32_t> counts;   // every count seen over many seeds
    } cases[] = {
        {10, 5, {10, 11, 12, 13, 14}},
        {3, 0, {3}},
        {7, 1, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + "+" + std::to_string(c.extra));
        ObjectTree tree;
        SET(ItemMgr.AddDescription()->Name, "coltm4");   // found whatever the case
        AddNamed("target", {0, 0, 100});
        ActionParams a = EnabledAction();
        a.shoot = 1;
        SET(a.shootTarget, "target");
        a.shootBase = c.base;
        a.shootRandom = c.extra;
        HOBJECT h = AddNamed("turret", {}, &a);
        std::set<int32_t> seen;
        // With five possible counts, sixty seeds are plenty for each to turn up, so the set can be
        // compared for equality and not just for its limits.
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            // Wipes the running and used marks of the previous seed, so every run is a first one.
            // The timers are then given non-zero values to show that a run clears them.
            h->m_Action = ActionState{};
            h->m_Action.shooterTimer = 3;
            h->m_Action.shooterTimer2 = 4;
            plat::SeedRandom(seed);
            EngineObject.RunAction(h, false);
            ASSERT_EQ(h->m_Action.shooterOn, 1);
            EXPECT_EQ(h->m_Action.shooterTimer, 0.0f);
            EXPECT_EQ(h->m_Action.shooterTimer2, 0.0f);
            seen.insert(h->m_Action.shotsLeft);
            // The same seed gives the same count.
            plat::SeedRandom(seed);
            // Repeats the draw from the same seed. This matches only while the shot count is the
            // first random number RunAction takes, so an effect that draws one earlier would break
            // the comparison.
            const int32_t expected = c.base + (c.extra ? plat::Random() % c.extra : 0);
            EXPECT_EQ(h->m_Action.shotsLeft, expected);
        }
        EXPECT_EQ(seen, c.counts);
    }
}

TEST(ActionEffects, TeleportingThePlayerTurnsTheMouseToTheObjectsYaw) {
    struct Case {
        Vec3 forward;
        // The yaw is the angle of the forward vector in the ground plane, atan2(x, z), with the
        // height ignored: {-3, 4, -3} gives atan2(-3, -3), which is -3/4 pi. Straight up leaves x
        // and z at 0 and the yaw at 0.
        double yaw;
    } cases[] = {
        {{0, 0, 1}, 0.0},        {{1, 0, 0}, kPi / 2},        {{-1, 0, 0}, -kPi / 2},
        {{0, 0, -1}, kPi},       {{-3, 4, -3}, -3 * kPi / 4}, {{0, 1, 0}, 0.0},   // straight up: no yaw
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        ObjectTree tree;
        ActionParams a = EnabledAction();
        a.teleportPlayerHere = 1;
        HOBJECT h = AddNamed("spawn", {10, 20, 30}, &a);
        h->m_Rotation.forward = c.forward;
        // A value that no case expects, so the saved yaw can only match if the teleport wrote it
        // along with the current one.
        Mouse.m_Saved.yaw = 7;
        EngineObject.RunAction(h, false);
        EXPECT_EQ(Player.Position(), (Vec3{10, 20, 30}));
        EXPECT_TRUE(PlayerTestAccess::ForceCollisionRefresh());
        EXPECT_NEAR(Mouse.m_Current.yaw, c.yaw, 1e-6);
        EXPECT_NEAR(Mouse.m_Saved.yaw, c.yaw, 1e-6);
    }
}

// --- nested runs -------------------------------------------------------------

// A death that hands its action to the object named "a", as a death's pass-on does.
void DeathRunsA(const char* call) {
    // The observer has to record the call itself, because the test counts the RunAction calls from
    // this log.
    Calls().push_back(call);
    // Reacts to any object's death, not only that of "a", so b's death also leads back to a while
    // a is still performing its effects.
    if (std::strcmp(call, "EEngineObject::HandleDeath") == 0) Engine.RunObjectActionByName("a", false);
}

// Actions can lead back to themselves through a pass or a death. RunAction marks the object while
// its effects run and refuses a second entry, which would otherwise recurse without end.
TEST(ActionRecursion, AnActionHandedBackWhileItsEffectsRunIsRefused) {
    struct Case {
        const char* what;
        const char* aGives;   // a passes its action at once to this object
        const char* bGives;
        const char* aKills;   // a kills this object at once; its death runs a again
        // For a to b to a: a runs, b runs inside it, and b's pass back to a is the refused third
        // call. When a kills b, b's action never runs, so only a's first run and the refused one
        // count.
        int runs;             // RunAction calls in all, the refused one included
    } cases[] = {
        {"a to b to a", "b", "a", "", 3},
        {"a to itself", "a", "", "", 2},
        {"a kills b, whose death runs a", "", "", "b", 2},
        {"a kills itself", "", "", "a", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        SetCallObserver(DeathRunsA);
        const DeathParams death = objtest::EnabledDeath();
        ActionParams a = EnabledAction();
        SET(a.giveActionToMesh, c.aGives);
        SET(a.killObject, c.aKills);
        SET(a.defaultSet, "a_ran");
        HOBJECT ha = AddNamed("a", {}, &a);
        ActionParams b = EnabledAction();
        SET(b.giveActionToMesh, c.bGives);
        HOBJECT hb = AddNamed("b", {}, &b);
        Engine.SetDeathParams(ha, &death);
        Engine.SetDeathParams(hb, &death);

        EngineObject.RunAction(ha, false);
        EXPECT_EQ(CallCount("EEngineObject::RunAction"), c.runs);
        // Debug is not raised in this test, so the refusal is reported without it.
        EXPECT_EQ(ObjectTree::Line(0), "RunAction: the action of a is already running its effects, refused");
        EXPECT_EQ(ha->m_Action.running, 1);
        // The mark is cleared on both objects even though one run was refused. A mark left behind
        // would lock that object for good.
        EXPECT_EQ(ha->m_Action.runInProgress, 0);
        EXPECT_EQ(hb->m_Action.runInProgress, 0);

        // The mark lasts one run only: once the movement ended, it runs again.
        ha->m_Action.running = 0;
        // Removed so that finding it again proves the second run. The killed flags are reset too,
        // so that run meets the objects in their first state.
        GameAI.UnsetVariable("a_ran");
        ha->m_bKilled = 0;
        hb->m_bKilled = 0;
        hb->m_Action.running = 0;
        EngineObject.RunAction(ha, false);
        EXPECT_TRUE(GameAI.IsVariableSet("a_ran"));
    }
}

// --- contact triggers and the auto-close ---------------------------------------

struct ContactCase {
    const char* what;
    int32_t type;
    // The step between the two points is tested, not just the end point. From -30 to 30 both ends
    // lie outside the box, which reaches 18 along X, yet the step crosses it and triggers.
    Vec3 from, to;   // the player's position at the start of its update and now
    bool playerSwitch;
    bool contactSwitch;
    bool triggers;
};

// Two tests have to agree: the current position must be within the range of 100 and the last step
// must cross the box. Ending at 110 fails the first although the step crossed the box; z = 45
// fails the second because the box ends at 40. A light needs the range only.
TEST(ActionContact, ThePlayersLastStepTouchesTheObjectWithinItsRange) {
    // A static mesh's box reaches 18, 24 and 40 units from its centre.
    const ContactCase cases[] = {
        {"walked across the box", OT_MESH, {-30, 0, 0}, {30, 0, 0}, true, true, true},
        {"walked up to the box", OT_MESH, {-70, 0, 0}, {-10, 0, 0}, true, true, true},
        {"stands beside the box", OT_MESH, {0, 0, 45}, {0, 0, 45}, true, true, false},
        {"walked past the box", OT_MESH, {-30, 0, 45}, {30, 0, 45}, true, true, false},
        {"walked across, now beyond the range", OT_MESH, {-10, 0, 0}, {110, 0, 0}, true, true, false},
        {"no player switch", OT_MESH, {-30, 0, 0}, {30, 0, 0}, false, true, false},
        {"no contact switch", OT_MESH, {-30, 0, 0}, {30, 0, 0}, true, false, false},
        {"a light is touched anywhere in range", OT_LIGHT, {0, 0, 90}, {0, 0, 90}, true, true, true},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        ActionParams a = EnabledAction();
        a.playerCanStart = c.playerSwitch;
        a.contactTrigger = c.contactSwitch;
        HOBJECT h = AddNamed("plate", {}, &a, c.type);
        h->m_fRange = 100;
        // Both positions are written directly, so the step is exactly the one in the table and no
        // player update is needed.
        PlayerTestAccess::PrevPosition() = c.from;
        PlayerTestAccess::Position() = c.to;
        EngineObject.UpdateContactTriggers(h);
        EXPECT_EQ(h->m_Action.running, c.triggers ? 1 : 0);
    }
}

// A character touches the object through a probe along its heading, not through its last step. The
// box face is at x = -18: from -70 it is 52 units ahead and touched, from -90 it is 72 ahead and
// missed. Without a heading there is no probe.
TEST(ActionContact, ACharactersProbeAheadTouchesTheObject) {
    struct Case {
        const char* what;
        bool partnerSwitch;
        bool active;
        Vec3 position, direction;
        bool triggers;
    } cases[] = {
        {"walking towards it", true, true, {-70, 0, 0}, {1, 0, 0}, true},
        {"a long heading counts as a direction", true, true, {-70, 0, 0}, {9, 0, 0}, true},
        {"walking away", true, true, {-70, 0, 0}, {-1, 0, 0}, false},
        {"too far ahead to touch", true, true, {-90, 0, 0}, {1, 0, 0}, false},
        {"out of range", true, true, {-120, 0, 0}, {1, 0, 0}, false},
        {"not active", true, false, {-70, 0, 0}, {1, 0, 0}, false},
        {"no heading", true, true, {-70, 0, 0}, {0, 0, 0}, false},
        {"no partner switch", false, true, {-70, 0, 0}, {1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        ActionParams a = EnabledAction();
        a.contactTrigger = 1;
        a.partnerCanUse = c.partnerSwitch;
        SET(a.defaultSet, "ran");
        HOBJECT h = AddNamed("plate", {}, &a);
        h->m_fRange = 100;
        // The player stands far out of range and does not move, so only the character can have
        // caused the run.
        PlayerTestAccess::Position() = PlayerTestAccess::PrevPosition() = {0, 0, 5000};
        // A slot well past the first, so the search has to go through the list of characters and
        // not stop at its start.
        strpostac& partner = PostacMgr.Characters()[7];
        partner.used = c.active;
        partner.vPos = c.position;
        partner.vMoveDir = c.direction;
        EngineObject.UpdateContactTriggers(h);
        EXPECT_EQ(h->m_Action.running, c.triggers ? 1 : 0);
        EXPECT_EQ(GameAI.IsVariableSet("ran"), c.triggers);
    }
}

// The timer starts once the door stands still at its destination, and the door closes on the first
// frame on which the time exceeds doorAutoClose. UpdateContactTriggers does this even for a door
// without a contact switch.
TEST(ActionContact, AnOpenDoorClosesItselfItsTimeAfterItStopped) {
    ObjectTree tree;
    ActionParams a = PlayerAction();   // a door used by hand, no contact switch
    a.door = 1;
    a.doorAutoClose = 3;
    SET(a.destSet, "closed");
    HOBJECT door = AddNamed("door", {}, &a);
    // A quarter of a second adds up exactly in binary, so twelve frames make precisely 3 s without
    // rounding, and the comparison at the limit can be tested.
    EngineObject.m_fFrameTime = 0.25f;

    // Still swinging open: the time does not count yet.
    door->m_Action.running = 1;
    // Twenty frames are 5 s, longer than the auto-close time. A timer that counted during the
    // movement would show here.
    for (int f = 0; f < 20; ++f) EngineObject.UpdateContactTriggers(door);
    EXPECT_EQ(door->m_Action.autoCloseTimer, 0.0f);

    door->m_Action.running = 0;
    door->m_Action.atDestination = 1;
    for (int f = 0; f < 12; ++f) EngineObject.UpdateContactTriggers(door);
    EXPECT_EQ(door->m_Action.running, 0);   // 3 s exactly
    // The thirteenth frame brings the time to 3.25 s, the first value above 3, and the door starts
    // back.
    EngineObject.UpdateContactTriggers(door);
    EXPECT_EQ(door->m_Action.running, 1);
    EXPECT_TRUE(GameAI.IsVariableSet("closed"));   // run back from the destination

    struct Case {
        const char* what;
        float autoClose;
        uint8_t atDestination;
    } stays[] = {{"no auto-close", 0, 1}, {"closed already", 3, 0}};
    for (const Case& c : stays) {
        SCOPED_TRACE(c.what);
        door->pActionParams->doorAutoClose = c.autoClose;
        // Drops the timer and the running state left by the close above, so each case starts with
        // a door at rest.
        door->m_Action = ActionState{};
        door->m_Action.atDestination = c.atDestination;
        // Forty frames are 10 s, far past the 3 s. The first door stays open because a time of 0
        // turns the auto-close off, the second because it is not at its destination.
        for (int f = 0; f < 40; ++f) EngineObject.UpdateContactTriggers(door);
        EXPECT_EQ(door->m_Action.running, 0);
    }
}

}  // namespace
