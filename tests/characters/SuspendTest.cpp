// Falling asleep and waking: a phase that cannot be found, too many frames far
// away, the partner that dodges instead, the cutscene that holds everyone as
// they are, and the wake checks every 3 s (1 s for the partner) within range.
#include "tests/characters/PhaseTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "base/TextUtils.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using phasetest::Calls;
using phasetest::CountCalls;
using phasetest::PhaseName;
using phasetest::PhaseScene;

const std::string kScript =
    "postac wrog\n"
    "model models\\postac\\postac.x\n"
    "default_faza stoi\n"
    "faza stoi\nanimacja stoi\nloop\n"
    "faza estimate\nanimacja salutuje\nloop\n"
    "faza czuwa\nanimacja stoi\nloop\non_kontakt stoi\n"
    "faza dalej\nanimacja salutuje\nloop\n"
    "postac slepy\n"
    "model models\\postac\\postac.x\n"
    "nie_patrz_na_gracza\n"
    "default_faza stoi\n"
    "faza stoi\nanimacja stoi\nloop\n"
    "postac kumpel\n"
    "model models\\postac\\postac.x\n"
    "partner\n"
    "nie_patrz_na_gracza\n"
    "default_faza bot_stoi\n"
    "faza bot_stoi\nbot\nloop\n"
    "faza bot_unika\nbot\nloop\nestimate_kluczy\n"
    "faza bot_kluczy\nbot\nloop\n";

TEST(Suspend, AMissingPhasePutsTheCharacterToSleepUntilItWakesIntoItsOldOne) {
    const struct Case {
        const char* before;       // its phase before, if any
        const char* resumeBefore; // the phase it was to wake into before
        const char* wakesInto;
    } cases[] = {
        {"stoi", "", "stoi"},
        {nullptr, "dalej", "dalej"},   // no phase: the earlier wake phase stays
        {nullptr, "", "estimate"},
    };
    PhaseScene scene;
    scene.ReadScript(kScript);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.wakesInto);
        strpostac& c = scene.Character("wrog", "Marek");
        if (k.before) PostacMgr.SetFaza(&c, k.before, 0);
        CopyText(c.resumePhase, sizeof c.resumePhase, k.resumeBefore);
        scene.NewConsole();
        Calls().clear();

        PostacMgr.SetFaza(&c, "brak", 0);
        EXPECT_NE(scene.NewConsole().find("Nie znaleziono fazy brak u faceta wrog"), std::string::npos);
        EXPECT_TRUE(c.bSuspended);
        EXPECT_EQ(CountCalls("EEngine::SetAnimationLayer2"), 1u);
        EXPECT_STREQ(c.animBase, "");
        EXPECT_STREQ(c.resumePhase, k.before ? k.before : k.resumeBefore);

        // A phase change while asleep keeps the old phase.
        PostacMgr.SetFaza(&c, "dalej", 0);
        EXPECT_EQ(PhaseName(c), k.before ? k.before : "(none)");

        c.fTargetDist = 1000;
        PostacMgrTestAccess::WakeUp(&c);
        EXPECT_FALSE(c.bSuspended);
        EXPECT_EQ(PhaseName(c), k.wakesInto);
        PostacMgrTestAccess::DeleteCharacter(&c);
    }
}

TEST(Suspend, TooManyFarFramesPutTheCharacterToSleepUnlessItWatchesForContact) {
    PhaseScene scene;
    scene.ReadScript(kScript);
    strpostac& distant = scene.Character("wrog", "Marek");
    PostacMgr.SetFaza(&distant, "stoi", 0);
    distant.suspendCount = PostacMgrTestAccess::SuspendFrames() + 1;
    PostacMgr.SetFaza(&distant, "dalej", 0);
    EXPECT_TRUE(distant.bSuspended);
    EXPECT_EQ(PhaseName(distant), "stoi");
    EXPECT_STREQ(distant.resumePhase, "stoi");

    // Leaving a phase that waits for contact starts the count again.
    strpostac& watching = scene.Character("wrog", "Jurek", {300, 0, 0});
    PostacMgr.SetFaza(&watching, "czuwa", 0);
    watching.suspendCount = PostacMgrTestAccess::SuspendFrames() + 1;
    PostacMgr.SetFaza(&watching, "dalej", 0);
    EXPECT_FALSE(watching.bSuspended);
    EXPECT_EQ(watching.suspendCount, 0u);
    EXPECT_EQ(PhaseName(watching), "dalej");

    // Nothing puts a dead character or a ghost to sleep.
    strpostac& dead = scene.Character("wrog", "Zenek", {600, 0, 0});
    dead.bDead = true;
    PostacMgrTestAccess::StartSuspended(&dead);
    EXPECT_FALSE(dead.bSuspended);
    dead.bDead = false;
}

// The partner among bot phases dodges about instead, on the first draw's
// even half; a phase that dodges already puts it to sleep.
TEST(Suspend, ThePartnerMayDodgeInsteadOfSleeping) {
    uint32_t evenSeed = 0, oddSeed = 0;
    for (uint32_t seed = 1; seed < 100 && (!evenSeed || !oddSeed); ++seed) {
        plat::SeedRandom(seed);
        (RandomInt() % 2 == 0 ? evenSeed : oddSeed) = seed;
    }
    const struct Case {
        const char* phase;
        uint32_t seed;
        bool sleeps;
        const char* after;
    } cases[] = {
        {"bot_stoi", evenSeed, false, "bot_kluczy"},
        {"bot_stoi", oddSeed, true, "bot_stoi"},
        {"bot_unika", evenSeed, true, "bot_unika"},
    };
    PhaseScene scene;
    scene.ReadScript(kScript);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.phase << " seed " << k.seed);
        strpostac& c = scene.Character("kumpel", "Kumpel");
        // Set as it stands: without a graph the dodging phase's own entry would fall back.
        c.pActFaza = PostacMgrTestAccess::FindPhase(c.pDsc, k.phase);
        plat::SeedRandom(k.seed);
        PostacMgrTestAccess::StartSuspended(&c);
        EXPECT_EQ(c.bSuspended, k.sleeps);
        EXPECT_EQ(PhaseName(c), k.after);
        PostacMgrTestAccess::DeleteCharacter(&c);
    }
}

// Half-second frames of sleep until it wakes or the time is up; the time it
// woke at, or -1.
float SleepFor(strpostac& c, float seconds) {
    PostacMgrTestAccess::FrameTime() = 0.5f;
    for (float t = 0.5f; t <= seconds; t += 0.5f) {
        PostacMgrTestAccess::UpdateSuspended(&c);
        if (!c.bSuspended) return t;
    }
    return -1;
}

// The index (from 1) of the first of the generator's numbers after this seed
// that falls on a quarter.
int FirstQuarterDraw(uint32_t seed) {
    plat::SeedRandom(seed);
    for (int k = 1;; ++k)
        if (RandomInt() % 4 == 0) return k;
}

TEST(Suspend, WithinRangeASleeperWakesByAQuarterDrawAtEachCheck) {
    const struct Case {
        const char* description;
        float distance;
        float period;   // seconds between two wake checks; 0: never wakes
    } cases[] = {
        {"slepy", 5000, 3.0f},
        {"kumpel", 5000, 1.0f},
        {"slepy", 36500, 0.0f},
    };
    // The wake is told on the console with the debug level on only, like the
    // fall asleep.
    for (const uint32_t seed : {3u, 11u}) {
        for (const Case& k : cases) {
            const int debug = seed == 3u ? 0 : 1;
            SCOPED_TRACE(testing::Message() << k.description << " at " << k.distance << " seed " << seed
                                            << " debug " << debug);
            PhaseScene scene;
            GameSettings.Debug = debug;
            scene.ReadScript(kScript);
            strpostac& c = scene.Character(k.description, "Spioch");
            c.hTarget = scene.PlayerAt({0, 100, k.distance});
            c.fTargetDist = k.distance;
            if (k.description == std::string("kumpel"))
                c.pActFaza = PostacMgrTestAccess::FindPhase(c.pDsc, "bot_unika");   // it sleeps, never dodges
            else
                PostacMgr.SetFaza(&c, "stoi", 0);
            c.suspendCount = PostacMgrTestAccess::SuspendFrames() + 1;
            PostacMgrTestAccess::StartSuspended(&c);
            ASSERT_TRUE(c.bSuspended);
            const int draws = FirstQuarterDraw(seed);
            plat::SeedRandom(seed);
            scene.NewConsole();

            const float woke = SleepFor(c, 60);
            if (k.period > 0) {
                EXPECT_FLOAT_EQ(woke, draws * k.period);
                EXPECT_EQ(scene.NewConsole().find("Spioch budzi sie z bSuspended - los") != std::string::npos,
                          debug != 0);
                EXPECT_EQ(c.suspendCount, 0u);
            } else {
                EXPECT_EQ(woke, -1.0f);
            }
            // Asleep or not, it turned to face its target and shoots at nothing.
            EXPECT_NEAR(c.vFaceDir.z, 1.0f, 1e-5f);
            EXPECT_NEAR(c.vFaceDir.y, 0.0f, 1e-5f);
        }
    }
}

TEST(Suspend, ACutsceneHoldsSleepersAndWakersAsTheyAre) {
    PhaseScene scene;
    scene.ReadScript(kScript);
    strpostac& asleep = scene.Character("slepy", "Spioch");
    asleep.hTarget = scene.PlayerAt({0, 0, 2000});
    asleep.fTargetDist = 2000;
    PostacMgr.SetFaza(&asleep, "stoi", 0);
    asleep.suspendCount = PostacMgrTestAccess::SuspendFrames() + 1;
    PostacMgrTestAccess::StartSuspended(&asleep);
    ASSERT_TRUE(asleep.bSuspended);
    strpostac& awake = scene.Character("wrog", "Marek", {300, 0, 0});
    PostacMgr.SetFaza(&awake, "stoi", 0);

    Panel.SetLetterbox(true);
    EXPECT_EQ(SleepFor(asleep, 30), -1.0f);
    PostacMgr.SetFaza(&awake, "brak", 0);
    EXPECT_FALSE(awake.bSuspended);
    EXPECT_EQ(PhaseName(awake), "stoi");

    // After the cutscene the sleeper's checks run again.
    Panel.SetLetterbox(false);
    EXPECT_GT(SleepFor(asleep, 120), 0.0f);
}

}  // namespace
