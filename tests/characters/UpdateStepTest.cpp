// One character's step: the order of its sub-steps on each path through it
// (walking, riding, on a Bezier path, the partner's run, asleep, dead, without
// a phase), when it shoots, its timers and the console trace.
#include "engine/Camera.h"
#include "multi/CMulti.h"
#include "tests/characters/UpdateTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "ui/Panel.h"

#include <functional>

namespace {

using updatetest::Join;
using updatetest::kFrame;
using updatetest::StepCalls;
using updatetest::UpdateWorld;
using Calls = std::vector<std::string>;

// The walk of an enemy on the graph, phase end included.
const Calls kWalk = {"UpdatePostac",  "UpdateVisibility", "UpdateTurns",  "CheckContact",
                     "UpdatePathMove", "UpdateRotation",  "SetPosition",  "UpdateWeapons",
                     "UpdatePozycjeGanow", "CheckHazards", "CheckPhaseEnd", "UpdateVoice"};

// One step of the character the setup makes, its calls from the log. Once
// the step has changed the phase, the calls named in `entry` are the phase
// entry's own and are left out.
Calls StepOf(const std::function<strpostac&(UpdateWorld&)>& setup, UpdateWorld& world, const Calls& entry) {
    // The character is made before the log is cleared, so calls made while setting it up do not
    // count as part of the step.
    strpostac& c = setup(world);
    test::Calls().clear();
    // The step is called directly, not through a frame, so the frame's own choice of whom to step
    // plays no part here.
    PostacMgrTestAccess::UpdatePostac(&c);
    Calls calls;
    bool changed = false;
    for (const std::string& call : StepCalls()) {
        // Tested before the flag is updated, so SetFaza itself stays in the list, and so does a
        // call of the same name made earlier. From UpdateVisibility, SetFaza, UpdateVisibility,
        // UpdateWeapons the second UpdateVisibility alone is dropped.
        if (changed && std::find(entry.begin(), entry.end(), call) != entry.end()) continue;
        changed = changed || call == "SetFaza";
        calls.push_back(call);
    }
    return calls;
}

// A phase entry looks around at once.
const Calls kEntry = {"UpdateVisibility"};

// A case gives the full list of calls, so a sub-step that is missing, added or moved fails it.
// When a sub-step is added to UpdatePostac, the lists of the paths it runs on have to change too,
// kWalk among them, which several cases share.
TEST(UpdateStep, SubStepsRunInTheirOrderOnEveryPath) {
    struct Case {
        const char* what;
        std::function<strpostac&(UpdateWorld&)> setup;
        Calls expected;
        // Empty unless the case changes phase; StepOf then filters nothing out.
        Calls entry = {};
    };
    const Case cases[] = {
        {"a walking enemy", [](UpdateWorld& w) -> strpostac& { return w.Guard1(); }, kWalk},
        {"a looping phase does not look for its end",
         [](UpdateWorld& w) -> strpostac& {
             // The loop flag belongs to the phase in the description, so it is set there before
             // the character is made. Against kWalk the list lacks CheckPhaseEnd and nothing else.
             UpdateWorld::Phase(w.Guard(), "czuwa").loop = true;
             return w.Guard1();
         },
         {"UpdatePostac", "UpdateVisibility", "UpdateTurns", "CheckContact", "UpdatePathMove", "UpdateRotation",
          "SetPosition", "UpdateWeapons", "UpdatePozycjeGanow", "CheckHazards", "UpdateVoice"}},
        {"a waiting character looks for its end even in a loop",
         [](UpdateWorld& w) -> strpostac& {
             UpdateWorld::Phase(w.Guard(), "czuwa").loop = true;
             strpostac& c = w.Guard1();
             // Waiting overrides the loop: CheckPhaseEnd is back and the list is kWalk again.
             c.bWaiting = true;
             return c;
         },
         kWalk},
        {"a bot phase on the ground, with goggles and a laser",
         [](UpdateWorld& w) -> strpostac& {
             strFaza& bot = UpdateWorld::Phase(w.Guard(), "bot_idzie");
             bot.bot = true;
             // This flag brings ProbeGround in at the very start of the step, before the character
             // looks around. The partner below gets its probe late, just before SetPosition.
             bot.rownaj_do_podloza = true;
             strpostac& c = w.Guard1("bot_idzie");
             // Goggles and laser add a call each, on either side of UpdatePozycjeGanow: the
             // goggles right after the weapons, the laser once that call is done.
             c.hGoggles = test::EngineTree::Add(OT_MESH, "gogle.x");
             c.bLaser = true;
             return c;
         },
         {"UpdatePostac", "ProbeGround", "UpdateVisibility", "BotUpdate", "UpdateTurns", "CheckContact",
          "UpdatePathMove", "UpdateRotation", "SetPosition", "UpdateWeapons", "UpdateGoggles", "UpdatePozycjeGanow",
          "UpdateLaser", "CheckHazards", "CheckPhaseEnd", "UpdateVoice"}},
        {"the partner regenerates and is put on the ground before it is placed",
         [](UpdateWorld& w) -> strpostac& { return w.Character(w.Partner(), "idzie"); },
         {"UpdatePostac", "RegenerateHealth", "UpdateVisibility", "UpdateTurns", "CheckContact", "UpdatePathMove",
          "UpdateRotation", "ProbeGround", "SetPosition", "UpdateWeapons", "UpdatePozycjeGanow", "CheckHazards",
          "CheckPhaseEnd", "UpdateVoice"}},
        {"a weak partner does not regenerate",
         [](UpdateWorld& w) -> strpostac& {
             // Set on the description, as in the healing test; the list is the partner's without
             // RegenerateHealth.
             w.Partner().weak = true;
             return w.Character(w.Partner(), "idzie");
         },
         {"UpdatePostac", "UpdateVisibility", "UpdateTurns", "CheckContact", "UpdatePathMove", "UpdateRotation",
          "ProbeGround", "SetPosition", "UpdateWeapons", "UpdatePozycjeGanow", "CheckHazards", "CheckPhaseEnd",
          "UpdateVoice"}},
        {"a running partner runs on its own: no contact, no route, no phase end, never asleep",
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Character(w.Partner(), "idzie", 50000);
             c.bPartnerRunning = true;
             // At 50000 and with a count of 10 the character is well past both limits for sleep,
             // 36000 and the fourth frame, so it is the running alone that keeps it awake.
             c.suspendCount = 10;
             return c;
         },
         {"UpdatePostac", "RegenerateHealth", "UpdateVisibility", "BotUpdate", "PartnerUpdateRunTo", "UpdateTurns",
          "UpdateRotation", "ProbeGround", "SetPosition", "UpdateWeapons", "UpdatePozycjeGanow", "CheckHazards",
          "UpdateVoice"}},
        {"a rider goes with its vehicle: no route, turn, placing or hazards, never asleep",
         [](UpdateWorld& w) -> strpostac& {
             UpdateWorld::RidingPhase(w.Guard());
             strpostac& c = w.Guard1("jedzie", 50000);
             // UpdateJazde takes the place of the walk's movement. The distance and the count
             // would again bring sleep if riding did not prevent it.
             c.bRiding = true;
             c.suspendCount = 10;
             return c;
         },
         {"UpdatePostac", "UpdateVisibility", "UpdateJazde", "UpdateTurns", "CheckContact", "UpdateWeapons",
          "UpdatePozycjeGanow", "CheckPhaseEnd", "UpdateVoice"}},
        {"on a Bezier path: no route, turn, placing or hazards, never asleep",
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1("czuwa", 50000);
             // UpdateBezier stands where UpdateJazde does for a rider, and the rest of the two
             // lists is the same.
             UpdateWorld::OnBezier(c);
             c.suspendCount = 10;
             return c;
         },
         {"UpdatePostac", "UpdateVisibility", "UpdateBezier", "UpdateTurns", "CheckContact", "UpdateWeapons",
          "UpdatePozycjeGanow", "CheckPhaseEnd", "UpdateVoice"}},
        {"off the graph it stands and looks for a place",
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             // Without a place the step breaks off after looking around, before turns and contact.
             // The weapons and UpdatePozycjeGanow still follow, as they do on the other early ways
             // out for the living.
             c.pActPlace = nullptr;
             return c;
         },
         {"UpdatePostac", "UpdateVisibility", "UpdateWeapons", "UpdatePozycjeGanow"}},
        {"off the graph in a cutscene it carries on",
         [](UpdateWorld& w) -> strpostac& {
             // The letterbox lifts the need for a place: with pActPlace null just as above, the
             // full walk runs.
             Panel.SetLetterbox(true);
             strpostac& c = w.Guard1();
             c.pActPlace = nullptr;
             return c;
         },
         kWalk},
        {"a multiplayer client follows the server's moves",
         [](UpdateWorld& w) -> strpostac& {
             // The list is kWalk with UpdateBotMove in place of UpdatePathMove, so a client
             // differs from a lone player in how it moves and in nothing else here.
             MultiTestAccess::SetRole(NetRole::Client);
             return w.Guard1();
         },
         {"UpdatePostac", "UpdateVisibility", "UpdateTurns", "CheckContact", "UpdateBotMove", "UpdateRotation",
          "SetPosition", "UpdateWeapons", "UpdatePozycjeGanow", "CheckHazards", "CheckPhaseEnd", "UpdateVoice"}},
        {"the target nearer than the phase allows switches and ends the step",
         [](UpdateWorld& w) -> strpostac& {
             strFaza& watch = UpdateWorld::Phase(w.Guard(), "czuwa");
             // The target stands at 1000, nearer than 1500, so the step changes to "atak" right
             // after looking around. Turns, contact and movement are left out for this step.
             watch.on_gracz_blizej_niz = 1500;
             CopyText(watch.on_gracz_blizej_niz_faza, 64, "atak");
             // Called for its effect: the phase being switched to has to be in the description.
             UpdateWorld::Phase(w.Guard(), "atak");
             return w.Guard1("czuwa", 1000);
         },
         {"UpdatePostac", "UpdateVisibility", "SetFaza", "UpdateWeapons", "UpdatePozycjeGanow"},
         kEntry},
        {"a distance of 1 is no such switch",
         [](UpdateWorld& w) -> strpostac& {
             strFaza& watch = UpdateWorld::Phase(w.Guard(), "czuwa");
             // By plain comparison the 0.5 set below is nearer than 1 and would switch. The full
             // walk shows that a threshold of 1 counts as none, even with a phase named.
             watch.on_gracz_blizej_niz = 1;
             CopyText(watch.on_gracz_blizej_niz_faza, 64, "atak");
             strpostac& c = w.Guard1("czuwa", 1000);
             c.fTargetDist = 0.5f;
             return c;
         },
         kWalk},
        {"without a phase it falls back",
         [](UpdateWorld& w) -> strpostac& { return w.Guard1(nullptr); },
         {"UpdatePostac", "SetFaza", "UpdateWeapons", "UpdatePozycjeGanow"},
         kEntry},
        {"asleep it only watches for waking, and keeps its weapon in hand",
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             // UpdateSuspended replaces everything from looking around to the voice, while the
             // weapon calls stay.
             c.bSuspended = true;
             return c;
         },
         {"UpdatePostac", "UpdateSuspended", "UpdateWeapons", "UpdatePozycjeGanow"}},
        {"an asleep partner still regenerates",
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Character(w.Partner(), "idzie");
             // RegenerateHealth comes before the check for sleep, so a sleeping partner keeps it;
             // compare the sleeping enemy above, which has no such call.
             c.bSuspended = true;
             return c;
         },
         {"UpdatePostac", "RegenerateHealth", "UpdateSuspended", "UpdateWeapons", "UpdatePozycjeGanow"}},
        {"a dead character's goggles follow it, then its corpse lies",
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             // Death is dealt with before sleep, phases and weapons. The goggles are placed first,
             // then the corpse takes over, and no weapon call follows.
             c.bDead = true;
             c.hGoggles = test::EngineTree::Add(OT_MESH, "gogle.x");
             return c;
         },
         {"UpdatePostac", "UpdateGoggles", "UpdateCorpse"}},
        {"a dead character without goggles",
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             c.bDead = true;
             return c;
         },
         {"UpdatePostac", "UpdateCorpse"}},
        {"a gone corpse does nothing",
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             // bGhost ends the step before UpdateCorpse, which bDead alone would reach.
             c.bDead = c.bGhost = true;
             return c;
         },
         {"UpdatePostac"}},
        {"no body, nothing",
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             c.hObject = nullptr;
             return c;
         },
         {"UpdatePostac"}},
    };
    for (const Case& c : cases) {
        // A new world for each case, since the setups change descriptions, the network role and
        // the panel.
        UpdateWorld world;
        // Joined into one text, so a failure prints both whole sequences side by side.
        EXPECT_EQ(Join(StepOf(c.setup, world, c.entry)), Join(c.expected)) << c.what;
    }
}

TEST(UpdateStep, WithoutAPhaseItAlwaysSaysSoAndFallsBack) {
    struct Case {
        const char* what;
        bool hasBotStoi;
        // The step adds one and then decides: from 2 it reaches 3 and still falls back to a phase,
        // from 3 it reaches 4 and falls asleep. This is the same fourth frame as for sleep at a
        // distance.
        uint32_t countBefore;
        const char* phaseAfter;   // null: asleep instead
    } cases[] = {
        {"to the description's default", false, 0, "czuwa"},
        {"to \"bot_stoi\" before the default", true, 2, "bot_stoi"},
        {"asleep once the count is past its limit", true, 3, nullptr},
    };
    for (const Case& k : cases) {
        UpdateWorld world;
        // The third case has this phase too, so its sleep is not for want of something to fall
        // back to.
        if (k.hasBotStoi) UpdateWorld::Phase(world.Guard(), "bot_stoi");
        strpostac& c = world.Guard1(nullptr);
        c.suspendCount = k.countBefore;
        // Marks where the log stands, so that what was printed while setting up is not taken for
        // the step's output.
        const size_t before = updatetest::LogLines(world).size();
        PostacMgrTestAccess::UpdatePostac(&c);
        // Printed whatever the debug level, with the description's name; each
        // such frame counts towards sleep.
        const std::vector<std::string> lines = updatetest::LogLines(world, before);
        // Stops the test here if nothing was printed, because the next line reads the first entry.
        ASSERT_FALSE(lines.empty()) << k.what;
        EXPECT_EQ(lines[0], "Postac guard nie ma fazy!") << k.what;
        EXPECT_EQ(c.suspendCount, k.countBefore + 1) << k.what;
        if (k.phaseAfter) {
            // An assertion that ends the test, since the phase's name is read through this pointer
            // next.
            ASSERT_NE(c.pActFaza, nullptr) << k.what;
            EXPECT_STREQ(c.pActFaza->name, k.phaseAfter) << k.what;
        } else {
            EXPECT_TRUE(c.bSuspended) << k.what;
        }
    }
}

// Two questions are asked: does the phase shoot at all, and does something want the shot now. The
// first five cases keep a shooting phase and vary the second; the others settle the first, and the
// last one has everything asking and still holds fire.
TEST(UpdateStep, ShootsWhenThePhaseShootsAndSomethingWantsTheShot) {
    struct Case {
        const char* what;
        float strzal;          // the phase's interval
        // It decides over strzal: an interval of 0 silences a phase with strzal 2, and 0.2 makes a
        // bot phase with strzal 0 fire.
        float shotInterval;    // the character's effective one
        bool bot;
        // Matters for a bot phase with no interval. The frame is added first, so 0 becomes 0.25
        // and it fires, while -1 becomes -0.75 and it is still busy.
        float upperTimer;      // before the step adds the frame
        bool letterbox, cameraForced;
        const char* target;    // the phase's strzal_target
        const char* mesh;      // the phase's strzal_mesh
        bool shoots;
    } cases[] = {
        {"a cutscene makes a shooting phase fire", 2, 2, false, 0, true, false, "", "", true},
        {"so does a scripted camera", 2, 2, false, 0, false, true, "", "", true},
        {"so does a phase naming a character to shoot", 2, 2, false, 0, false, false, "partner1", "", true},
        {"so does a phase naming an object to shoot", 2, 2, false, 0, false, false, "", "beczka", true},
        {"with nothing asking, a character without a weapon holds fire", 2, 2, false, 0, false, false, "", "", false},
        {"a weapon with no delay makes the phase a quiet one", 2, 0, false, 0, true, false, "", "", false},
        {"a weapon's delay makes a bot phase shoot, its upper body busy or not", 0, 0.2f, true, -1, true, false, "",
         "", true},
        {"a bot's upper body ready to fire", 0, 0, true, 0, true, false, "", "", true},
        {"a bot's upper body still busy", 0, 0, true, -1, true, false, "", "", false},
        {"a phase that does not shoot", 0, 0, false, 5, true, true, "partner1", "beczka", false},
    };
    for (const Case& k : cases) {
        UpdateWorld world;
        strFaza& phase = UpdateWorld::Phase(world.Guard(), "czuwa");
        phase.strzal = k.strzal;
        phase.bot = k.bot;
        CopyText(phase.strzal_target, sizeof phase.strzal_target, k.target);
        CopyText(phase.strzal_mesh, sizeof phase.strzal_mesh, k.mesh);
        Panel.SetLetterbox(k.letterbox);
        EngineTestAccess::CameraForced() = k.cameraForced;
        strpostac& c = world.Guard1();
        // The bot's upper-body animation is on already: nothing restarts it.
        CopyText(c.animBotUp, sizeof c.animBotUp, "gora_bron_n");
        // Written over whatever making the character set, so the character's interval can differ
        // from the phase's, as the cases with 2 and 0 need.
        c.fShotInterval = k.shotInterval;
        c.fUpperTimer = k.upperTimer;
        test::Calls().clear();
        PostacMgrTestAccess::UpdatePostac(&c);
        EXPECT_EQ(updatetest::StepCount("UpdateStrzal"), k.shoots ? 1 : 0) << k.what;
        // The shot comes after the weapons are placed and before the hazards.
        if (k.shoots) {
            const Calls calls = StepCalls();
            // Gives a call's place in the list, or the list's length if it is not there. A missing
            // UpdatePozycjeGanow thus fails the first comparison instead of passing for early.
            const auto at = [&calls](const char* name) {
                return int(std::find(calls.begin(), calls.end(), name) - calls.begin());
            };
            EXPECT_LT(at("UpdatePozycjeGanow"), at("UpdateStrzal")) << k.what;
            EXPECT_LT(at("UpdateStrzal"), at("CheckHazards")) << k.what;
        }
    }
}

TEST(UpdateStep, TimersAdvanceWithTheFrameAndSwayWrapsAtAFullCircle) {
    UpdateWorld world;
    // With the character at the origin this makes a 3-4-5 triangle, hence the distance of 500
    // below.
    Camera.m_vPosition = {300, 0, 400};
    strpostac& c = world.Guard1();
    c.vPos = {0, 0, 0};
    // The starting values differ from timer to timer, so a timer advanced in place of another
    // would show. fBlendLeft and fBurstPause run down, the others run up.
    c.fBlendLeft = 1;
    c.fPhaseTime = 2;
    c.fNodeTime = 3;
    c.fUpperTimer = -1;
    c.fClock = 10;
    c.fBurstPause = 0.5f;
    // Just below a full circle of about 6.2832: a quarter more makes 6.5, which wraps to about
    // 0.2168. fSwayB starts at 1 and shows the same advance without the wrap.
    c.fSwayA = 6.25f;
    c.fSwayB = 1;
    c.fMoveTime = 0;
    PostacMgrTestAccess::UpdatePostac(&c);
    EXPECT_FLOAT_EQ(c.fCameraDist, 500);
    EXPECT_FLOAT_EQ(c.fBlendLeft, 1 - kFrame);
    EXPECT_FLOAT_EQ(c.fPhaseTime, 2 + kFrame);
    EXPECT_FLOAT_EQ(c.fNodeTime, 3 + kFrame);
    EXPECT_FLOAT_EQ(c.fUpperTimer, -1 + kFrame);
    EXPECT_FLOAT_EQ(c.fClock, 10 + kFrame);
    EXPECT_FLOAT_EQ(c.fBurstPause, 0.5f - kFrame);
    // A wider tolerance than for the other timers, because subtracting two nearly equal numbers
    // makes the rounding error large beside the small result.
    EXPECT_NEAR(c.fSwayA, 6.5f - 6.2831855f, 1e-5);
    EXPECT_FLOAT_EQ(c.fSwayB, 1 + kFrame);
    EXPECT_FLOAT_EQ(c.fMoveTime, kFrame);

    // Asleep, the clocks still run (they wake it); the walk's clocks do not.
    c.bSuspended = true;
    // The second step on the same character: fClock goes from 10.25 to 10.5, while fMoveTime and
    // fSwayB keep the values of the first step.
    PostacMgrTestAccess::UpdatePostac(&c);
    EXPECT_FLOAT_EQ(c.fClock, 10 + 2 * kFrame);
    EXPECT_FLOAT_EQ(c.fMoveTime, kFrame);
    EXPECT_FLOAT_EQ(c.fSwayB, 1 + kFrame);

    // A corpse's clocks stop, though its camera distance is kept.
    c.bSuspended = false;
    c.bDead = true;
    // Moved so that the new distance of 100 cannot be the 500 left from before; fClock staying at
    // 10.5 shows that the corpse's step did run past the camera but not the clocks.
    Camera.m_vPosition = {0, 0, 100};
    PostacMgrTestAccess::UpdatePostac(&c);
    EXPECT_FLOAT_EQ(c.fClock, 10 + 2 * kFrame);
    EXPECT_FLOAT_EQ(c.fCameraDist, 100);
}

// The lines mark points the step has reached, not calls it has made: a plain enemy prints "przed
// BotUpdate" although BotUpdate is not in its list of calls. They have to be read together with
// the sub-step lists above.
TEST(UpdateStep, TheConsoleTraceFollowsEachPathAboveDebugLevelThree) {
    struct Case {
        const char* what;
        int debug;
        std::function<strpostac&(UpdateWorld&)> setup;
        Calls lines;
    };
    const Case cases[] = {
        {"a walking enemy", 4, [](UpdateWorld& w) -> strpostac& { return w.Guard1(); },
         {"UpdatePostac guard1", "przed sprawdzeniem widzenia", "przed BotUpdate", "przed skretami",
          "przed kontaktem", "przed ruchem", "przed obrotem", "przed SetPosition", "przed ganami", "przed strzalem",
          "przed sprawdzeniem konca animacji", "wychodze, z UpdatePostac guard1"}},
        {"nothing at level 3", 3, [](UpdateWorld& w) -> strpostac& { return w.Guard1(); }, {}},
        {"a running partner", 4,
         [](UpdateWorld& w) -> strpostac& {
             // The trace carries the character's own name, the last argument here, while the
             // message about a missing phase carries the description's.
             strpostac& c = w.Character(w.Partner(), "idzie", 1000, "Ania");
             c.bPartnerRunning = true;
             return c;
         },
         {"UpdatePostac Ania", "Partner running", "przed sprawdzeniem widzenia", "przed BotUpdate",
          "przed PartnerUpdateRunTo", "przed skretami", "przed kontaktem", "przed obrotem", "przed SetPosition",
          "przed ganami", "przed strzalem", "wychodze, z UpdatePostac Ania"}},
        {"a running partner needs no phase", 4,
         [](UpdateWorld& w) -> strpostac& {
             // The same lines as with a phase, and no complaint that it is missing: a running
             // partner passes the check that makes others fall back.
             strpostac& c = w.Character(w.Partner(), nullptr, 1000, "Ania");
             c.bPartnerRunning = true;
             return c;
         },
         {"UpdatePostac Ania", "Partner running", "przed sprawdzeniem widzenia", "przed BotUpdate",
          "przed PartnerUpdateRunTo", "przed skretami", "przed kontaktem", "przed obrotem", "przed SetPosition",
          "przed ganami", "przed strzalem", "wychodze, z UpdatePostac Ania"}},
        {"a rider on a Bezier path", 4,
         [](UpdateWorld& w) -> strpostac& {
             // Two ways of moving at once, which shows their order: UpdateJazde comes before
             // UpdateBezier. The lines for movement and rotation are printed as well, but the one
             // for SetPosition is not.
             UpdateWorld::RidingPhase(w.Guard());
             strpostac& c = w.Guard1("jedzie");
             UpdateWorld::OnBezier(c);
             return c;
         },
         {"UpdatePostac guard1", "przed sprawdzeniem widzenia", "przed BotUpdate", "przed UpdateJazde",
          "przed UpdateBezier", "przed skretami", "przed kontaktem", "przed ruchem", "przed obrotem", "przed ganami",
          "przed strzalem", "przed sprawdzeniem konca animacji", "wychodze, z UpdatePostac guard1"}},
        {"off the graph", 4,
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             // The search for a place is announced, and then the step leaves with its own line. A
             // different line for each early way out tells from the trace where a character
             // stopped.
             c.pActPlace = nullptr;
             return c;
         },
         {"UpdatePostac guard1", "przed sprawdzeniem widzenia", "przed BotUpdate", "przed FindPlaceFor",
          "wychodze, bo !pActPlace"}},
        {"asleep", 4,
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1();
             c.bSuspended = true;
             return c;
         },
         {"UpdatePostac guard1", "wychodze, bo suspended"}},
        {"without a phase", 4, [](UpdateWorld& w) -> strpostac& { return w.Guard1(nullptr); },
         {"UpdatePostac guard1", "Postac guard nie ma fazy!", "wychodze, bo !pActFaza"}},
        {"falling asleep", 4,
         [](UpdateWorld& w) -> strpostac& {
             strpostac& c = w.Guard1("czuwa", 50000);
             // This step makes the fourth, so sleep comes now. The whole walk is printed first and
             // just the closing line differs: falling asleep is decided at the end of the step.
             c.suspendCount = 3;
             return c;
         },
         {"UpdatePostac guard1", "przed sprawdzeniem widzenia", "przed BotUpdate", "przed skretami",
          "przed kontaktem", "przed ruchem", "przed obrotem", "przed SetPosition", "przed ganami", "przed strzalem",
          "przed sprawdzeniem konca animacji", "wychodze, bo StartSuspended"}},
    };
    // The step's own lines, whatever the sub-steps print besides.
    const auto own = [](const std::string& line) {
        // rfind from position 0 asks whether the line starts with the text. The message about a
        // missing phase is searched for anywhere in the line, because "Postac" and a name stand
        // before it.
        return line.rfind("przed ", 0) == 0 || line.rfind("wychodze, ", 0) == 0 ||
               line.rfind("UpdatePostac ", 0) == 0 || line == "Partner running" ||
               line.find("nie ma fazy!") != std::string::npos;
    };
    for (const Case& k : cases) {
        UpdateWorld world;
        // Level 4 prints and level 3 does not, which fixes the limit from both sides.
        GameSettings.Debug = k.debug;
        strpostac& c = k.setup(world);
        // Counted after the setup, which may print at this debug level too.
        const size_t before = updatetest::LogLines(world).size();
        PostacMgrTestAccess::UpdatePostac(&c);
        Calls lines;
        for (const std::string& line : updatetest::LogLines(world, before))
            if (own(line)) lines.push_back(line);
        // For level 3 both texts are empty, so a single line of the step's own would fail the
        // case.
        EXPECT_EQ(Join(lines), Join(k.lines)) << k.what;
    }
}

}  // namespace
