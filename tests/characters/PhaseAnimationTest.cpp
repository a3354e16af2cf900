// A phase's animation on entry: restarted or left playing, the body layers,
// and the phases that start none; Bezier phases from start to end.
#include "tests/characters/PhaseTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using phasetest::Calls;
using phasetest::CountCalls;
using phasetest::PhaseScene;

// Enters phases through PostacMgr.SetFaza and judges them by two things: the engine calls noted in
// Calls() and the animation and Bezier fields left on the character. Each test builds its own
// PhaseScene, reads this one script and only then makes characters from "wrog". The log is cleared
// just before the step under test, so calls made while setting up do not count. Several phases
// here differ from another in one respect, such as "stoi" and "stoi_raz", which lacks the loop, so
// a changed result points at that respect.
const char* const kScript =
    "postac wrog\n"
    "model models\\postac\\postac.x\n"
    "default_faza stoi\n"
    "faza stoi\nanimacja stoi\nloop\n"
    "faza stoi_dalej\nanimacja STOI\nloop\n"
    "faza stoi_raz\nanimacja stoi\n"
    "faza stoi_po_sciezce\nanimacja stoi\nloop\nbezier start1\non_koniec stoi\n"
    "faza salut\nanimacja salutuje\nloop\n"
    "faza celuje\nanimacja_up gora_celuje\nanimacja_dn dol_idzie\nloop\n"
    "faza celuje_dalej\nanimacja tanczy\nanimacja_up gora_celuje\nanimacja_dn dol_idzie\nloop\n"
    "faza bot_idzie\nbot\nanimacja salutuje\nloop\n"
    "faza bez_blendu\nanimacja salutuje\nno_interpolation\n";

// A start is skipped only when the new phase is looped, is no Bezier phase and asks for what
// already plays. Names match without regard to case: "stoi_dalej" asks for "STOI" while "stoi"
// plays, and nothing starts.
TEST(PhaseAnimation, ALoopedAnimationAlreadyPlayingIsNotStartedAgain) {
    const struct Case {
        const char* first;
        const char* second;
        bool restarted;
    } cases[] = {
        {"stoi", "stoi", false},
        {"stoi", "stoi_dalej", false},            // another phase, the same animation
        {"stoi", "stoi_raz", true},               // not looped: always from the start
        {"stoi_raz", "stoi_raz", true},
        {"stoi", "stoi_po_sciezce", true},        // a Bezier phase starts it over
        {"salut", "stoi", true},
        {"celuje", "celuje_dalej", false},        // the layers follow the same rule
        {"stoi", "celuje", true},
    };
    PhaseScene scene;
    scene.ReadScript(kScript);
    // The cases share one scene, so each makes its own Marek and deletes him at the end; the next
    // case then begins without a phase or an animation left over.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.first) + " then " + k.second);
        strpostac& c = scene.Character("wrog", "Marek");
        PostacMgr.SetFaza(&c, k.first, 0);
        Calls().clear();
        PostacMgr.SetFaza(&c, k.second, 0);
        // A phase may start a whole-body animation or one or two layers, so the three counts are
        // added and only zero or more than zero matters.
        const size_t started = CountCalls("EEngine::SetAnimation") + CountCalls("EEngine::SetAnimationLayer1") +
                               CountCalls("EEngine::SetAnimationLayer2");
        EXPECT_EQ(started > 0, k.restarted);
        PostacMgrTestAccess::DeleteCharacter(&c);
    }
}

TEST(PhaseAnimation, TheBodyLayersPlayWhenThereIsNoWholeBodyAnimation) {
    PhaseScene scene;
    scene.ReadScript(kScript);
    strpostac& c = scene.Character("wrog", "Marek");
    PostacMgr.SetFaza(&c, "stoi", 0);
    EXPECT_STREQ(c.animBase, "stoi");
    EXPECT_EQ(c.botDir, -1);
    EXPECT_FLOAT_EQ(c.fBlendLeft, 0.2f);

    // "tanczy" is no animation of the model: its layers play instead.
    Calls().clear();
    PostacMgr.SetFaza(&c, "celuje_dalej", 0);
    EXPECT_EQ(CountCalls("EEngine::SetAnimation"), 0u);
    EXPECT_EQ(CountCalls("EEngine::SetAnimationLayer1"), 1u);
    EXPECT_EQ(CountCalls("EEngine::SetAnimationLayer2"), 1u);
    EXPECT_STREQ(c.animBase, "");
    EXPECT_STREQ(c.animUp, "gora_celuje");
    EXPECT_STREQ(c.animDn, "dol_idzie");
    // These two fields tell the cases apart: 999 while the layers play, -1 after a whole-body
    // animation.
    EXPECT_EQ(c.botDir, 999);
    EXPECT_EQ(c.botPose, 999);

    // Back to a whole-body animation: the layers are forgotten.
    PostacMgr.SetFaza(&c, "salut", 0);
    EXPECT_STREQ(c.animBase, "salutuje");
    EXPECT_STREQ(c.animUp, "");
    EXPECT_STREQ(c.animDn, "");
    EXPECT_EQ(c.botPose, -1);

    // Without a blend when the phase says so.
    PostacMgr.SetFaza(&c, "stoi", 0);
    // Entering "stoi" just before leaves a blend of 0.2, so the 0 checked next can only come from
    // this phase.
    PostacMgr.SetFaza(&c, "bez_blendu", 0);
    EXPECT_FLOAT_EQ(c.fBlendLeft, 0.0f);
}

TEST(PhaseAnimation, BotPhasesSleepersAndBodiesThatAreNoSkinnedMeshStartNone) {
    PhaseScene scene;
    scene.ReadScript(kScript);
    strpostac& bot = scene.Character("wrog", "Bot");
    strpostac& sleeper = scene.Character("wrog", "Spioch");
    strpostac& box = scene.Character("wrog", "Skrzynka");
    PostacMgr.SetFaza(&sleeper, "stoi", 0);
    sleeper.bSuspended = true;
    // The phase is swapped behind SetFaza's back, so "stoi" is still the animation on record while
    // the phase asks for "salutuje". If the call below ignored bSuspended, animBase would change.
    sleeper.pActFaza = PostacMgrTestAccess::FindPhase(sleeper.pDsc, "salut");
    // The old body is deleted while its handle is still held; the next line overwrites that handle
    // with a plain object.
    Engine.DeleteObject(box.hObject);
    box.hObject = scene.Thing("skrzynka", {0, 0, 500});
    Calls().clear();

    PostacMgr.SetFaza(&bot, "bot_idzie", 0);
    PostacMgrTestAccess::StartPhaseAnimation(&sleeper, true);
    PostacMgr.SetFaza(&box, "salut", 0);

    // One count covers all three characters; the animBase checks below show which of them would
    // have started something.
    EXPECT_EQ(CountCalls("EEngine::SetAnimation"), 0u);
    EXPECT_STREQ(bot.animBase, "");
    EXPECT_STREQ(sleeper.animBase, "stoi");
    EXPECT_STREQ(box.animBase, "");
}

// No engine step runs here, so the test plays the engine's part: it writes m_Bezier.state by hand,
// 1 for a body under way and 0 for one at rest, and calls UpdateBezier after each change.
TEST(PhaseAnimation, ABezierPhaseRidesThePathAndEndsWhereItStops) {
    PhaseScene scene;
    scene.ReadScript(kScript);
    strpostac& c = scene.Character("wrog", "Marek");
    PostacMgr.SetFaza(&c, "salut", 0);
    Calls().clear();

    PostacMgr.SetFaza(&c, "stoi_po_sciezce", 0);
    const BezierMovingState& b = c.hObject->m_Bezier;
    EXPECT_TRUE(c.bOnBezier);
    EXPECT_EQ(b.enabled, 1);
    EXPECT_STREQ(b.startNode, "start1");
    EXPECT_EQ(b.loop, 1);
    EXPECT_EQ(b.param1, 0.0f);
    EXPECT_EQ(b.flag1, 0);
    EXPECT_EQ(b.param2, 0.0f);
    EXPECT_EQ(b.option1, 1);
    EXPECT_EQ(b.option2, 0);
    EXPECT_EQ(b.option3, 1);
    EXPECT_EQ(b.distanceToCalcRotation, 64.0f);
    EXPECT_EQ(CountCalls("EEngine::StartBezierMoving"), 1u);

    // While the engine moves the body along the path, the character follows it.
    c.hObject->m_Bezier.state = 1;
    const Vec3 along{120, 0, 40};
    Engine.SetObjectPosition(c.hObject, &along);
    // With state 1 the update only copies the body's position into vPos and keeps the phase; with
    // state 0, further down, it stops the ride and takes "on_koniec stoi".
    PostacMgrTestAccess::UpdateBezier(&c);
    EXPECT_TRUE(c.bOnBezier);
    EXPECT_FLOAT_EQ(c.vPos.x, 120.0f);
    EXPECT_TRUE(c.pActFaza && std::strcmp(c.pActFaza->name, "stoi_po_sciezce") == 0);

    // Still again: off the path, into the phase's first ending.
    c.hObject->m_Bezier.state = 0;
    Calls().clear();
    PostacMgrTestAccess::UpdateBezier(&c);
    EXPECT_EQ(CountCalls("EEngine::StopBezierMoving"), 1u);
    EXPECT_FALSE(c.bOnBezier);
    EXPECT_TRUE(c.pActFaza && std::strcmp(c.pActFaza->name, "stoi") == 0);

    // A phase change on the path stops the ride first.
    PostacMgr.SetFaza(&c, "stoi_po_sciezce", 0);
    // Cleared after the ride has begun again, so the single stop counted below belongs to the
    // change to "salut".
    Calls().clear();
    PostacMgr.SetFaza(&c, "salut", 0);
    EXPECT_EQ(CountCalls("EEngine::StopBezierMoving"), 1u);
    EXPECT_FALSE(c.bOnBezier);
}

}  // namespace
