// When a phase ends and which phase follows: the duration, the waiting
// partner's re-check, "estimate", bot phases and finished animations; then
// the free sides (left first, each with a draw of its own), the lists for a
// near target and for one in sight, and the fallback.
#include "tests/characters/GridGraphSupport.h"
#include "tests/characters/PhaseTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "base/TextUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using phasetest::Calls;
using phasetest::CountCalls;
using phasetest::PhaseName;
using phasetest::PhaseScene;

const std::string kHead =
    "postac wrog\n"
    "model models\\postac\\postac.x\n"
    "default_faza stoi\n"
    "faza stoi\nanimacja stoi\nloop\n"
    "faza dalej\nanimacja stoi\nloop\n";

TEST(PhaseEnd, EachKindOfPhaseEndsInItsOwnWay) {
    const struct Case {
        const char* phase;
        float phaseTime;     // seconds in the phase
        float played;        // seconds the body's animation has played
        bool dead;
        bool ended;
    } cases[] = {
        {"trwa", 1.9f, 1.0f, false, false},   // a duration rules over a finished animation
        {"trwa", 2.1f, 0.0f, false, true},
        {"petla", 5.0f, 0.0f, false, false},  // looped, not waiting: never
        {"estimate", 0.0f, 0.0f, false, true},
        {"bot_idzie", 0.9f, 0.0f, false, false},
        {"bot_idzie", 1.1f, 0.0f, false, true},
        {"salut_raz", 0.0f, 0.1f, false, false},
        {"salut_raz", 0.0f, 0.5f, false, true},
        {"warstwy", 0.0f, 0.0f, false, true},  // no whole-body animation to wait for
        {"salut_raz", 0.0f, 0.5f, true, false},
    };
    PhaseScene scene;
    scene.ReadScript(kHead +
                     "faza trwa\nanimacja salutuje\nczas_trwania 2\non_koniec dalej\n"
                     "faza petla\nanimacja stoi\nloop\nczas_trwania 1\non_koniec dalej\n"
                     "faza estimate\non_koniec dalej\n"
                     "faza bot_idzie\nbot\non_koniec dalej\n"
                     "faza salut_raz\nanimacja salutuje\non_koniec dalej\n"
                     "faza warstwy\nanimacja_up gora_celuje\non_koniec dalej\n");
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.phase << " time " << k.phaseTime << " played " << k.played
                                        << (k.dead ? " dead" : ""));
        strpostac& c = scene.Character("wrog", "Marek");
        PostacMgr.SetFaza(&c, k.phase, 0);
        for (float t = 0; t < k.played; t += 0.05f) PhaseScene::StepBody(c.hObject, 0.05f);
        c.fPhaseTime = k.phaseTime;
        c.bDead = k.dead;
        Calls().clear();
        PostacMgrTestAccess::CheckPhaseEnd(&c);
        EXPECT_EQ(CountCalls("CPostacMgr::SetFaza") > 0, k.ended);
        if (k.ended) EXPECT_EQ(PhaseName(c), "dalej");
        c.bDead = false;
        PostacMgrTestAccess::DeleteCharacter(&c);
    }
}

// The two draws of the generator after this seed, in the order they are taken.
void Draws(uint32_t seed, float* a, float* b) {
    plat::SeedRandom(seed);
    *a = RandomFloat(1.0f);
    *b = RandomFloat(1.0f);
}

// A seed whose first draw is well below (or above) its second.
uint32_t SeedWith(bool firstLower) {
    // Small seeds all begin with a small number: step through large ones.
    for (uint32_t seed = 1; seed < 100000000; seed += 999983) {
        float a, b;
        Draws(seed, &a, &b);
        if (firstLower ? a + 0.2f < b : b + 0.2f < a) return seed;
    }
    ADD_FAILURE() << "no such seed";
    return 1;
}

// The target far ahead (+Z): left is the place at -X, right the one at +X.
TEST(PhaseEnd, TheLeftSideIsTriedFirstEachSideWithADrawOfItsOwn) {
    const uint32_t secondLower = SeedWith(false);   // b < a
    const uint32_t firstLower = SeedWith(true);     // a < b
    const struct Case {
        const char* what;
        uint32_t seed;
        bool leftChanceBetween;   // the left chance lies between the draws, else it is 1
        bool rightChanceBetween;  // likewise the right one
        bool leftOpen;            // the place on the left is there
        float targetDistance;
        const char* next;
    } cases[] = {
        {"left takes the second draw", secondLower, true, false, true, 5000, "w_lewo"},
        {"right takes the first draw", firstLower, true, true, true, 5000, "w_prawo"},
        {"a closed left passes to the right", secondLower, false, false, false, 5000, "w_prawo"},
        {"a near target frees no side", secondLower, false, false, true, 1000, "dalej"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PhaseScene scene;
        scene.ReadScript(kHead +
                         "faza rozglada\nanimacja stoi\nczas_trwania 0.5\n"
                         "on_free_left w_lewo\non_free_right w_prawo\non_koniec dalej\n"
                         "faza w_lewo\nanimacja stoi\nloop\n"
                         "faza w_prawo\nanimacja stoi\nloop\n");
        const gridtest::Grid grid = gridtest::MakeGrid(5, 5);
        if (!k.leftOpen) grid.Isolate(1, 2);
        strpostac& c = scene.Character("wrog", "Marek", grid.at(2, 2)->realpos);
        c.pActPath = grid.path;
        c.pActPlace = grid.at(2, 2);
        c.hTarget = scene.Thing("cel", c.vPos + Vec3{0, 0, k.targetDistance});
        PostacMgr.SetFaza(&c, "rozglada", 0);
        c.pActPlace = grid.at(2, 2);
        c.fTargetDist = k.targetDistance;
        c.fPhaseTime = 1.0f;
        float a, b;
        Draws(k.seed, &a, &b);
        strFaza& phase = *c.pActFaza;
        phase.on_free_left_chance = k.leftChanceBetween ? (a + b) / 2 : 1.0f;
        phase.on_free_right_chance = k.rightChanceBetween ? (a + b) / 2 : 1.0f;
        plat::SeedRandom(k.seed);

        PostacMgrTestAccess::CheckPhaseEnd(&c);
        EXPECT_EQ(PhaseName(c), k.next);
    }
}

TEST(PhaseEnd, ANearTargetAndOneInSightChooseTheirOwnLists) {
    const struct Case {
        const char* phase;
        float distance;
        bool sees;
        const char* next;
    } cases[] = {
        {"patrzy", 400, true, "blisko_widzi"},
        {"patrzy", 500, false, "blisko"},            // at the distance itself counts as near
        {"patrzy", 600, true, "widzi"},
        {"patrzy", 600, false, "dalej"},
        {"patrzy_bez_widzi", 400, true, "blisko"},   // no sight list: the near one
        {"zasieg_1", 0, true, "widzi"},              // a distance of 1 or less means none
        {"tylko_widzi", 600, true, "widzi"},
        {"tylko_widzi", 600, false, "stoi"},         // nothing else: the fallback's default phase
    };
    PhaseScene scene;
    scene.ReadScript(kHead +
                     "faza patrzy\nanimacja stoi\nczas_trwania 0.5\ndo_gracza 500\n"
                     "on_closer_widzi blisko_widzi\non_closer blisko\non_koniec_widzi widzi\non_koniec dalej\n"
                     "faza patrzy_bez_widzi\nanimacja stoi\nczas_trwania 0.5\ndo_gracza 500\n"
                     "on_closer blisko\non_koniec_widzi widzi\non_koniec dalej\n"
                     "faza zasieg_1\nanimacja stoi\nczas_trwania 0.5\ndo_gracza 1\n"
                     "on_closer_widzi blisko_widzi\non_closer blisko\non_koniec_widzi widzi\non_koniec dalej\n"
                     "faza tylko_widzi\nanimacja stoi\nczas_trwania 0.5\non_koniec_widzi widzi\n"
                     "faza blisko_widzi\nanimacja stoi\nloop\n"
                     "faza blisko\nanimacja stoi\nloop\n"
                     "faza widzi\nanimacja stoi\nloop\n");
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.phase << " at " << k.distance << (k.sees ? " seen" : " unseen"));
        strpostac& c = scene.Character("wrog", "Marek");
        PostacMgr.SetFaza(&c, k.phase, 0);
        c.fTargetDist = k.distance;
        c.bSeesTarget = k.sees;
        c.fPhaseTime = 1.0f;
        PostacMgrTestAccess::CheckPhaseEnd(&c);
        EXPECT_EQ(PhaseName(c), k.next);
        PostacMgrTestAccess::DeleteCharacter(&c);
    }
}

// The partner near the player waits in its bot phase and looks again every
// 0.2 s, without starting its waiting animation over.
TEST(PhaseEnd, AWaitingPartnerLooksAgainEveryFifthOfASecond) {
    PhaseScene scene;
    scene.ReadScript("postac kumpel\n"
                     "model models\\postac\\postac.x\n"
                     "partner\n"
                     "default_faza bot_czeka\n"
                     "faza bot_czeka\nbot\nloop\non_koniec bot_czeka\n");
    strpostac& c = scene.Character("kumpel", "Kumpel");
    c.hTarget = scene.PlayerAt({0, 0, 300});
    PostacMgr.SetFaza(&c, "bot_czeka", 0);
    ASSERT_TRUE(c.bWaiting);
    EXPECT_FALSE(c.bMoving);
    EXPECT_STREQ(c.animBase, "czujna_nuda");
    EXPECT_EQ(CountCalls("EEngine::SetAnimation"), 1u);

    PostacMgrTestAccess::FrameTime() = 0.0625f;   // four frames make 0.25 s
    Calls().clear();
    std::string changes;
    size_t animationsStarted = 0;
    for (int frame = 1; frame <= 16; ++frame) {
        PostacMgrTestAccess::CheckPhaseEnd(&c);
        if (CountCalls("CPostacMgr::SetFaza")) changes += " " + std::to_string(frame);
        animationsStarted += CountCalls("EEngine::SetAnimation");
        Calls().clear();
        EXPECT_TRUE(c.bWaiting) << frame;
    }
    EXPECT_EQ(changes, " 4 8 12 16");
    EXPECT_EQ(animationsStarted, 0u);
}

}  // namespace
