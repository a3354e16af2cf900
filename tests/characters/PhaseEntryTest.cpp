// Entering a phase: the entry actions in their fixed order, the phases that
// stop early (self_delete, a partner on a run, ghost, a patrol that cannot
// start), the network roles, attachments, the shot interval kept per
// character and the guard against phases that keep changing phases.
#include "tests/characters/GridGraphSupport.h"
#include "tests/characters/PhaseTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "base/Console.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using phasetest::CalledInOrder;
using phasetest::Calls;
using phasetest::CountCalls;
using phasetest::PhaseScene;

// An enemy whose default phase stands looped.
const std::string kSoldier =
    "postac wrog\n"
    "model models\\postac\\postac.x\n"
    "default_faza stoi\n"
    "socket_weapon bron\n"
    "faza stoi\n"
    "animacja stoi\n"
    "loop\n";

// The entry actions a phase can ask for, by the name each callee notes.
const char* const kEntryCalls[] = {
    "CPostacMgr::UpdateFootsteps", "CPostacMgr::UpdateVisibility", "CPostacMgr::StartPhaseAnimation",
    "EEngine::SetAnimation",       "CPostacMgr::StrzalWlasciwy",   "CPostacMgr::UpdateCanShoot",
    "CFX::AddFXByName",            "CPostacMgr::FireRocket",       "CPostacMgr::StartPhase",
    "GameAI::SetVariable",         "GameAI::UnsetVariable",        "EEngine::RunObjectActionByName",
    "CPlayer::TakeDamage",         "CPostacMgr::PlayCharacterSound", "CSoundMgr::PlaySound2D",
    "CPostacMgr::SetFazaByName",   "CPostacMgr::UpdateJazde",      "CPostacMgr::StartBezier",
    "EEngine::SetBezierMoving",    "CPostacMgr::Zabij",
};

std::string NoEntryCalls() {
    std::string found;
    for (const char* call : kEntryCalls)
        if (CountCalls(call)) found += std::string(" ") + call;
    return found;
}

bool InPhase(const strpostac& c, const char* name) { return c.pActFaza && std::strcmp(c.pActFaza->name, name) == 0; }

TEST(PhaseEntry, EntryActionsRunInTheirFixedOrder) {
    PhaseScene scene;
    scene.ReadScript(kSoldier +
                     "faza wszystko\n"
                     "animacja salutuje\n"
                     "strzal_raz\n"
                     "strzal 0.5\n"
                     "FX iskry bron\n"
                     "patrol\n"
                     "rakieta bron kolega\n"
                     "set alarm_wszczety\n"
                     "unset cisza\n"
                     "action drzwi1\n"
                     "odepchnij_gracza\n"
                     "sound sounds\\wrog\\krzyk.wav\n"
                     "sound_2D sounds\\wrog\\gwizdek.wav\n"
                     "setfaza0 stoi kolega\n"
                     "jedzie_na wozek\n"
                     "bezier start1\n"
                     "print hej, tu wszystko\n"
                     "zabij\n");
    scene.PlayerAt({0, 0, 3000});
    scene.Thing("drzwi1", {500, 0, 0});
    scene.Thing("wozek", {200, 0, 200});
    const gridtest::Grid grid = gridtest::MakeGrid(5, 5);
    strpostac& kolega = scene.Character("wrog", "kolega", {-500, 0, 0});
    strpostac& c = scene.Character("wrog", "Marek", grid.at(2, 2)->realpos);
    c.pActPath = grid.path;
    c.pActPlace = grid.at(2, 2);
    c.vMoveDir = {0, 0, 1};
    Calls().clear();

    PostacMgr.SetFaza(&c, "wszystko", 0);

    EXPECT_TRUE(CalledInOrder({
        "CPostacMgr::SetFaza",
        "CPostacMgr::UpdateFootsteps",
        "CPostacMgr::UpdateVisibility",
        "CPostacMgr::StartPhaseAnimation",
        "EEngine::SetAnimation",
        "CPostacMgr::StrzalWlasciwy",
        "CPostacMgr::UpdateCanShoot",
        "CFX::AddFXByName",
        "CPostacMgr::FireRocket",
        "CPostacMgr::StartPhase",
        "GameAI::SetVariable",
        "GameAI::UnsetVariable",
        "EEngine::RunObjectActionByName",
        "CPlayer::TakeDamage",
        "CPostacMgr::PlayCharacterSound",
        "CSoundMgr::PlaySound2D",
        "CPostacMgr::SetFazaByName",
        "CPostacMgr::SetFaza",   // the other character's phase
        "CPostacMgr::UpdateJazde",
        "CPostacMgr::StartBezier",
        "EEngine::SetBezierMoving",
        "EEngine::StartBezierMoving",
        "CPostacMgr::Zabij",
    }));
    // Each once: nothing ran twice or came back round.
    for (const char* call : {"CPostacMgr::StrzalWlasciwy", "CPostacMgr::FireRocket", "GameAI::SetVariable",
                             "CPlayer::TakeDamage", "CSoundMgr::PlaySound2D", "CPostacMgr::Zabij"})
        EXPECT_EQ(CountCalls(call), 1u) << call;
    EXPECT_TRUE(InPhase(c, "wszystko"));
    EXPECT_TRUE(InPhase(kolega, "stoi"));
    EXPECT_TRUE(c.bMoving) << "the patrol set off, so the phase went on";
    // The last entry action kills the character, which ends its Bezier ride.
    EXPECT_TRUE(c.bDead);
    EXPECT_FALSE(c.bOnBezier);
    EXPECT_TRUE(GameAI.IsVariableSet("alarm_wszczety"));
    EXPECT_TRUE(scene.ConsoleSaid("hej, tu wszystko"));
}

// The body takes its light from the ground it stands on; a phase change has
// it look down again on the engine's next step even though it did not move.
TEST(PhaseEntry, EnteringAPhaseMakesTheBodyLookAtItsLightAgain) {
    PhaseScene scene;
    scene.ReadScript(kSoldier);
    strpostac& c = scene.Character("wrog", "Marek");
    HOBJECT floor = scene.floor;
    floor->m_bWorldObject = 1;   // as the world reader leaves the world's own meshes
    EngineObject.PrepareObjectForWorld(c.hObject);
    EngineObject.UpdateGroundLight(c.hObject);
    ASSERT_TRUE(c.hObject->m_bGroundTestDone);
    // The ground's light changes; a body that looked already keeps its old one.
    floor->m_nAmbientIndex = 2;
    EngineObject.UpdateGroundLight(c.hObject);
    EXPECT_EQ(c.hObject->m_nAmbientIndex, 0);

    PostacMgr.SetFaza(&c, "stoi", 0);
    EngineObject.UpdateGroundLight(c.hObject);
    EXPECT_EQ(c.hObject->m_nAmbientIndex, 2);
}

TEST(PhaseEntry, SelfDeleteRunsNoOtherEntryAction) {
    PhaseScene scene;
    scene.ReadScript(kSoldier +
                     "faza znika\n"
                     "self_delete\n"
                     "animacja salutuje\n"
                     "set widziany\n"
                     "print zegnam\n"
                     "zabij\n");
    strpostac& c = scene.Character("wrog", "Marek");
    PostacMgr.SetFaza(&c, "stoi", 0);
    Calls().clear();

    PostacMgr.SetFaza(&c, "znika", 0);

    EXPECT_TRUE(c.bDelete);
    EXPECT_TRUE(InPhase(c, "stoi"));
    EXPECT_EQ(NoEntryCalls(), "");
    EXPECT_FALSE(GameAI.IsVariableSet("widziany"));
    EXPECT_FALSE(scene.ConsoleSaid("zegnam"));
    // The update removes it at the end of the frame.
    PostacMgr.Update();
    EXPECT_FALSE(c.used);
}

TEST(PhaseEntry, APartnerOnARunOnlyTellsTheClients) {
    PhaseScene scene;
    scene.ReadScript("postac kumpel\n"
                     "model models\\postac\\postac.x\n"
                     "partner\n"
                     "default_faza stoi\n"
                     "faza stoi\nanimacja stoi\nloop\n"
                     "faza biegnie\nanimacja dol_idzie\nset pobiegl\n"
                     "faza znika\nself_delete\n");
    MultiTestAccess::SetRole(NetRole::Server);
    strpostac& c = scene.Character("kumpel", "Kumpel");
    PostacMgr.SetFaza(&c, "stoi", 0);
    c.bPartnerRunning = true;
    Calls().clear();

    PostacMgr.SetFaza(&c, "biegnie", 0);
    EXPECT_EQ(CountCalls("CMulti::SendCharacterPhase"), 1u);
    EXPECT_EQ(NoEntryCalls(), "");
    EXPECT_TRUE(InPhase(c, "stoi"));
    EXPECT_FALSE(GameAI.IsVariableSet("pobiegl"));

    // self_delete still takes it out.
    PostacMgr.SetFaza(&c, "znika", 0);
    EXPECT_TRUE(c.bDelete);
    MultiTestAccess::SetRole(NetRole::Single);
}

TEST(PhaseEntry, NetworkRolesDecideWhoChangesPhasesAndWhoRunsActions) {
    PhaseScene scene;
    scene.ReadScript(kSoldier + "faza otwiera\nanimacja salutuje\naction brama\n");
    scene.Thing("brama", {300, 0, 0});
    const struct Case {
        int netMode;
        bool hasPhase;      // the character already has a phase
        int fromNetwork;
        bool taken;         // it ends in "otwiera"
        bool sent;          // the server tells the clients
        bool actionHere;    // the action runs here at once
    } cases[] = {
        {0, true, 0, true, false, true},
        {1, true, 0, true, true, false},     // the server's request goes through the object actions
        {2, true, 0, false, false, false},   // a client waits for the server's word
        {2, false, 0, true, false, false},   // but takes its first phase itself
        {2, true, 1, true, false, false},    // the server's word
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.netMode << " phase " << k.hasPhase << " net " << k.fromNetwork);
        MultiTestAccess::SetRole(NetRole::Single);
        strpostac& c = scene.Character("wrog", "Marek");
        if (k.hasPhase) PostacMgr.SetFaza(&c, "stoi", 0);
        MultiTestAccess::SetRole(NetRole(k.netMode));
        Calls().clear();
        PostacMgr.SetFaza(&c, "otwiera", k.fromNetwork);
        EXPECT_EQ(InPhase(c, "otwiera"), k.taken);
        EXPECT_EQ(CountCalls("CMulti::SendCharacterPhase"), k.sent ? 1u : 0u);
        EXPECT_EQ(CountCalls("EEngine::RunObjectActionByName"), k.actionHere ? 1u : 0u);
        PostacMgrTestAccess::DeleteCharacter(&c);
    }
    MultiTestAccess::SetRole(NetRole::Single);
}

TEST(PhaseEntry, AGhostGetsExactlyItsFlagsAndNothingMore) {
    PhaseScene scene;
    scene.ReadScript(kSoldier +
                     "faza duch\n"
                     "ghost\n"
                     "force_display\n"
                     "attach krzeslo skrzynka\n"
                     "set straszy\n");
    scene.Thing("skrzynka", {100, 0, 0});
    strpostac& c = scene.Character("wrog", "Marek");
    ItemInstance* weapon = scene.Arm(c, 0.3f);
    Engine.SetObjectFlags(c.hObject, 0x2015, 0xFFFFFFFF);
    Engine.SetObjectFlags2(c.hObject, 0x22000000 | OF2_NO_FOG, 0xFFFFFFFF);
    PostacMgr.SetFaza(&c, "stoi", 0);
    weapon->object->m_nFlags = OF_VISIBLE;
    Calls().clear();

    PostacMgr.SetFaza(&c, "duch", 0);

    EXPECT_TRUE(c.bGhost);
    EXPECT_FALSE(c.IsLiving());
    EXPECT_EQ(c.hObject->m_nFlags, 0x80u);
    EXPECT_EQ(c.hObject->m_nFlags2, 0x22001000u);
    for (const char* call : {"GameAI::SetVariable", "CPostacMgr::StartPhase", "CPostacMgr::UpdateCanShoot"})
        EXPECT_EQ(CountCalls(call), 0u) << call;
    EXPECT_EQ(c.hAttached, nullptr);
    EXPECT_EQ(weapon->object->m_nFlags, OF_VISIBLE) << "the weapon step comes after the ghost's end";
    // The update leaves it alone from now on.
    Calls().clear();
    PostacMgr.Update();
    EXPECT_EQ(CountCalls("CPostacMgr::UpdatePostac"), 0u);
}

TEST(PhaseEntry, APatrolThatCannotSetOffFallsBackToTheDefaultPhase) {
    PhaseScene scene;
    scene.ReadScript("postac wrog\n"
                     "model models\\postac\\postac.x\n"
                     "default_faza warta\n"
                     "faza warta\nanimacja stoi\nloop\npatrol\nset warta_stoi\n"
                     "faza obchod\nanimacja dol_idzie\nloop\npatrol\nset obchod_idzie\n");
    // Without a place on the graph no patrol starts.
    strpostac& c = scene.Character("wrog", "Marek");
    PostacMgr.SetFaza(&c, "obchod", 0);
    EXPECT_TRUE(scene.ConsoleSaid("LaunchPatrol - nie ma ActPlace"));
    EXPECT_TRUE(InPhase(c, "warta")) << "the default phase instead";
    EXPECT_FALSE(GameAI.IsVariableSet("obchod_idzie")) << "the rest of the patrol's entry is skipped";
    // The default phase itself does not fall back: it goes on with its entry.
    EXPECT_TRUE(GameAI.IsVariableSet("warta_stoi"));
}

// An estimate that finds no route for the fourth time puts the character to
// sleep in the middle of its entry; it wakes into the phase it was entering.
// The early way out is a trace: on the console only above debug level 2.
TEST(PhaseEntry, AnEstimateThatPutsTheCharacterToSleepSaysSoAtTheDebugLevel) {
    for (const int debug : {0, 2, 3})
    for (const char* phase : {"szuka", "bot_szuka"}) {
        SCOPED_TRACE(std::string(phase) + " at debug level " + std::to_string(debug));
        PhaseScene scene;
        GameSettings.Debug = debug;
        scene.ReadScript(kSoldier +
                         "faza szuka\nanimacja stoi\nloop\nestimate_do_gracza\n"
                         "faza bot_szuka\nbot\nloop\nestimate_do_gracza\n");
        strpostac& c = scene.Character("wrog", "Marek");
        c.suspendCount = PostacMgrTestAccess::SuspendFrames();   // without a target the estimate fails once more
        PostacMgr.SetFaza(&c, phase, 0);
        EXPECT_TRUE(c.bSuspended);
        EXPECT_STREQ(c.resumePhase, phase);
        const bool bot = std::strcmp(phase, "bot_szuka") == 0;
        EXPECT_EQ(scene.ConsoleSaid("Wychodze z SetFaza: Marek bo Suspended."), !bot && debug > 2);
    }
}

TEST(PhaseEntry, GoingToASocketMovesTheCharacterThereOrLeavesItWhereItIs) {
    PhaseScene scene;
    scene.ReadScript(kSoldier +
                     "faza siada\nanimacja stoi\nloop\ngo_to_socket krzeslo\n"
                     "faza do_szafy\nanimacja stoi\nloop\ngo_to_socket szafa\n");
    GameSettings.Debug = 2;
    strpostac& c = scene.Character("wrog", "Marek");
    Vec3 seat;
    ASSERT_TRUE(Engine.GetSocketPosition(c.hObject, "krzeslo", &seat, nullptr));
    ASSERT_GT(Length(seat - c.vPos), 100.0f);

    PostacMgr.SetFaza(&c, "siada", 0);
    EXPECT_FLOAT_EQ(c.vPos.x, seat.x);
    EXPECT_FLOAT_EQ(c.vPos.z, seat.z);
    EXPECT_FLOAT_EQ(c.hObject->m_vPosition.z, seat.z);
    EXPECT_FALSE(scene.ConsoleSaid("Socketa nie znaleziono!"));

    const Vec3 before = c.vPos;
    PostacMgr.SetFaza(&c, "do_szafy", 0);
    EXPECT_EQ(c.vPos, before);
    EXPECT_TRUE(scene.ConsoleSaid("Socketa nie znaleziono!"));
    GameSettings.Debug = 0;
}

TEST(PhaseEntry, AnAttachedObjectHangsOnTheBodyUntilAPhaseLetsGo) {
    PhaseScene scene;
    scene.ReadScript(kSoldier +
                     "faza niesie\nanimacja stoi\nloop\nattach krzeslo Skrzynka\n"
                     "faza dalej_niesie\nanimacja salutuje\nattach krzeslo skrzynka\n"
                     "faza odklada\nanimacja stoi\nloop\n");
    HOBJECT box = scene.Thing("skrzynka", {100, 0, 0});
    strpostac& c = scene.Character("wrog", "Marek");

    PostacMgr.SetFaza(&c, "niesie", 0);
    EXPECT_EQ(c.hAttached, box);
    EXPECT_TRUE(box->m_bSocketLinked);
    EXPECT_EQ(box->m_hSocketParent, c.hObject);
    EXPECT_STREQ(box->m_szParentSocket, "krzeslo");
    EXPECT_EQ(box->m_nFlags2, 0x22201000u);
    EXPECT_STREQ(c.attachedName, "Skrzynka");

    // The same object named again stays as it hangs.
    box->m_nFlags2 = 0;
    PostacMgr.SetFaza(&c, "dalej_niesie", 0);
    EXPECT_EQ(c.hAttached, box);
    EXPECT_EQ(box->m_nFlags2, 0u);
    EXPECT_EQ(box->m_hSocketParent, c.hObject);

    PostacMgr.SetFaza(&c, "odklada", 0);
    EXPECT_EQ(c.hAttached, nullptr);
    EXPECT_FALSE(box->m_bSocketLinked);
    EXPECT_EQ(box->m_hSocketParent, nullptr);
    EXPECT_STREQ(c.attachedName, "");
}

TEST(PhaseEntry, TheHeldWeaponIsShownOrHiddenOnEveryEntry) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hide_weapon" : "shown");
        PhaseScene scene;
        scene.ReadScript(std::string("postac wrog\nmodel models\\postac\\postac.x\n") + (hidden ? "hide_weapon\n" : "") +
                         "faza stoi\nanimacja stoi\nloop\n");
        strpostac& c = scene.Character("wrog", "Marek");
        ItemInstance* weapon = scene.Arm(c, 0.1f);
        weapon->object->m_nFlags = 0x2;
        PostacMgr.SetFaza(&c, "stoi", 0);
        EXPECT_EQ(weapon->object->m_nFlags, hidden ? 0x80u : 0x6091u);
    }
}

// Two soldiers of one description share its phases: what one's weapon or
// position asks for stays with that soldier.
TEST(PhaseEntry, TheShotIntervalStaysWithTheCharacterAndTheCentreStepWithThePhase) {
    PhaseScene scene;
    scene.ReadScript(kSoldier +
                     "faza strzela\nanimacja stoi\nloop\nstrzal 2.5\n"
                     "faza bot_strzela\nbot\nloop\n"
                     "faza wstaje\nanimacja salutuje\ngo_to_center\n");
    strpostac& armed = scene.Character("wrog", "Marek", {0, 0, 0});
    strpostac& unarmed = scene.Character("wrog", "Jurek", {400, 0, 0});
    ItemInstance* weapon = scene.Arm(armed, 0.125f);
    const strFaza& shooting = *PostacMgrTestAccess::FindPhase(armed.pDsc, "strzela");

    PostacMgr.SetFaza(&armed, "strzela", 0);
    PostacMgr.SetFaza(&unarmed, "strzela", 0);
    EXPECT_FLOAT_EQ(armed.fShotInterval, 0.125f);
    EXPECT_FLOAT_EQ(unarmed.fShotInterval, 2.5f);
    EXPECT_FLOAT_EQ(shooting.strzal, 2.5f);
    // Neither sees a target here, so neither may fire yet, armed or not.
    EXPECT_FALSE(armed.bCanShoot);
    EXPECT_FALSE(unarmed.bCanShoot);
    // A weapon that shoots without a pause does not stop the phase shooting for anyone.
    weapon->desc->Shoot_Delay = 0;
    PostacMgr.SetFaza(&armed, "strzela", 0);
    EXPECT_FLOAT_EQ(armed.fShotInterval, 0.0f);
    PostacMgr.SetFaza(&unarmed, "stoi", 0);
    PostacMgr.SetFaza(&unarmed, "strzela", 0);
    EXPECT_FLOAT_EQ(unarmed.fShotInterval, 2.5f);
    // A bot phase takes the weapon's pace even without an interval of its own.
    weapon->desc->Shoot_Delay = 0.2f;
    PostacMgr.SetFaza(&armed, "bot_strzela", 0);
    EXPECT_FLOAT_EQ(armed.fShotInterval, 0.2f);

    // The centre step: the character moves to its root bone, its animation
    // starts at once, and the phase keeps starting it without a blend, for
    // every character of the description.
    Vec3 bone;
    ASSERT_TRUE(Engine.GetBonePosition(armed.hObject, "Bip01", &bone));
    armed.vPos = {900, 0, 900};
    PostacMgr.SetFaza(&armed, "wstaje", 0);
    EXPECT_FLOAT_EQ(armed.vPos.x, bone.x);
    EXPECT_FLOAT_EQ(armed.vPos.z, bone.z);
    EXPECT_FLOAT_EQ(armed.fBlendLeft, 0.0f);
    const strFaza& centre = *PostacMgrTestAccess::FindPhase(armed.pDsc, "wstaje");
    EXPECT_TRUE(centre.no_interpolation);
    // Another phase blends; the centre phase, entered by another character, does not.
    PostacMgr.SetFaza(&armed, "stoi", 0);
    EXPECT_FLOAT_EQ(armed.fBlendLeft, 0.2f);
    PostacMgr.SetFaza(&unarmed, "wstaje", 0);
    EXPECT_FLOAT_EQ(unarmed.fBlendLeft, 0.0f);
}

// A phase change asked for again while the same change of the same
// character is still running would only start the same chain once more: it
// is dropped at once, with a console line, and the running one finishes.
TEST(PhaseEntry, PhasesThatKeepChangingPhasesAreCutAtTheFirstRepeat) {
    const struct Case {
        const char* script;
        const char* phase;       // Marek's phase, set by the test
        const char* line;        // the one console line of the guard
        size_t calls;            // phase changes asked for, the dropped one included
        const char* jurek;       // Jurek's phase after it
    } cases[] = {
        // A phase naming its own character.
        {"postac wrog\nmodel models\\postac\\postac.x\ndefault_faza krzyk\n"
         "faza krzyk\nanimacja stoi\nloop\nsetfaza0 krzyk Marek\n",
         "krzyk", "SetFaza: faza krzyk u Marek juz sie zaczyna, pomijam", 2, "(none)"},
        // Two characters naming each other.
        {"postac wrog\nmodel models\\postac\\postac.x\ndefault_faza ping\n"
         "faza ping\nanimacja stoi\nloop\nsetfaza0 pong Jurek\n"
         "faza pong\nanimacja stoi\nloop\nsetfaza0 ping Marek\n",
         "ping", "SetFaza: faza ping u Marek juz sie zaczyna, pomijam", 3, "pong"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        PhaseScene scene;
        scene.ReadScript(k.script);
        strpostac& marek = scene.Character("wrog", "Marek");
        strpostac& jurek = scene.Character("wrog", "Jurek", {300, 0, 0});
        Calls().clear();

        PostacMgr.SetFaza(&marek, k.phase, 0);

        EXPECT_EQ(scene.ConsoleCount("pomijam"), 1u);
        EXPECT_TRUE(scene.ConsoleSaid(k.line));
        EXPECT_EQ(CountCalls("CPostacMgr::SetFaza"), k.calls);
        EXPECT_EQ(PostacMgrTestAccess::SetFazaDepth(), 0);
        EXPECT_TRUE(InPhase(marek, k.phase));
        EXPECT_EQ(phasetest::PhaseName(jurek), k.jurek);
    }
}

// A patrol that cannot set off falls back to the default phase, whose
// estimate finds no route; each failed estimate falls back again ("bot_stoi",
// which finds none either) until the fourth puts the character to sleep, to
// wake into the phase it was entering. Nothing of the chain is dropped.
TEST(PhaseEntry, AChainOfFallbacksGoesOnUntilTheCharacterFallsAsleep) {
    PhaseScene scene;
    scene.ReadScript("postac wrog\n"
                     "model models\\postac\\postac.x\n"
                     "default_faza szuka\n"
                     "faza szuka\nanimacja stoi\nloop\nestimate_do_gracza\n"
                     "faza bot_stoi\nbot\nloop\nestimate_do_gracza\n"
                     "faza obchod\nanimacja dol_idzie\nloop\npatrol\n");
    strpostac& c = scene.Character("wrog", "Marek");
    Calls().clear();

    PostacMgr.SetFaza(&c, "obchod", 0);

    EXPECT_EQ(scene.ConsoleCount("pomijam"), 0u);
    // obchod, szuka, and bot_stoi three times.
    EXPECT_EQ(CountCalls("CPostacMgr::SetFaza"), 5u);
    EXPECT_TRUE(c.bSuspended);
    EXPECT_STREQ(c.resumePhase, "bot_stoi");
    EXPECT_EQ(c.suspendCount, PostacMgrTestAccess::SuspendFrames() + 1);
    EXPECT_FALSE(c.bMoving);
    EXPECT_EQ(PostacMgrTestAccess::SetFazaDepth(), 0);
}

// However long a chain of characters setting one another, the nesting stops
// at the guard's depth with its own console line.
TEST(PhaseEntry, AChainOfCharactersStopsAtTheGuardsDepth) {
    constexpr int kLinks = PostacMgrTestAccess::kMaxSetFazaDepth + 2;
    std::string script = "postac wrog\nmodel models\\postac\\postac.x\ndefault_faza f0\n";
    for (int i = 0; i < kLinks; ++i) {
        script += "faza f" + std::to_string(i) + "\nanimacja stoi\nloop\n";
        if (i + 1 < kLinks) script += "setfaza0 f" + std::to_string(i + 1) + " c" + std::to_string(i + 1) + "\n";
    }
    PhaseScene scene;
    scene.ReadScript(script);
    std::vector<strpostac*> chain;
    for (int i = 0; i < kLinks; ++i)
        chain.push_back(&scene.Character("wrog", ("c" + std::to_string(i)).c_str(), {float(40 * i), 0, 0}));
    Calls().clear();

    PostacMgr.SetFaza(chain[0], "f0", 0);

    const int deepest = PostacMgrTestAccess::kMaxSetFazaDepth;
    EXPECT_TRUE(scene.ConsoleSaid("SetFaza: za gleboko, pomijam faze f" + std::to_string(deepest) + " u c" +
                                  std::to_string(deepest)));
    EXPECT_EQ(scene.ConsoleCount("pomijam"), 1u);
    for (int i = 0; i < kLinks; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(phasetest::PhaseName(*chain[size_t(i)]), i < deepest ? "f" + std::to_string(i) : "(none)");
    }
    EXPECT_EQ(PostacMgrTestAccess::SetFazaDepth(), 0);
}

}  // namespace
