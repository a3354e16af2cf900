// The partner entering a bot phase keeps near whom it follows: it steps aside
// when too close, waits near the player, runs after the player farther away
// (after a character only far away, and only for the second hero) and waits
// again beyond that.
#include "tests/characters/GridGraphSupport.h"
#include "tests/characters/PhaseTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using phasetest::Calls;
using phasetest::CountCalls;
using phasetest::PhaseScene;

TEST(PhasePartner, FollowsByDistanceToWhomItFollows) {
    enum Does { kStepsAside, kWaits, kRuns, kNothing };
    const struct Case {
        const char* what;
        bool characterTarget;
        float distance;
        bool secondHero;
        Does does;
    } cases[] = {
        {"player too close", false, 100, false, kStepsAside},
        {"player near", false, 300, false, kWaits},
        {"player farther", false, 1000, false, kRuns},
        {"player far away", false, 3000, false, kWaits},
        {"character too close", true, 100, false, kStepsAside},
        {"character in between", true, 1000, false, kNothing},
        {"character far, first hero", true, 3000, false, kNothing},
        {"character far, second hero", true, 3000, true, kRuns},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PhaseScene scene;
        scene.ReadScript("postac kumpel\n"
                         "model models\\postac\\postac.x\n"
                         "partner\n"
                         "default_faza bot_idzie\n"
                         "faza bot_idzie\nbot\nloop\n");
        const gridtest::Grid grid = gridtest::MakeGrid(5, 16);
        strpostac& c = scene.Character("kumpel", "Kumpel", grid.at(2, 1)->realpos);
        c.pActPath = grid.path;
        c.pActPlace = grid.at(2, 1);
        const Vec3 ahead = c.vPos + Vec3{0, 0, k.distance};
        // The player stands where the run goes, in reach of the graph.
        scene.PlayerAt(k.characterTarget ? c.vPos + Vec3{0, 0, 1000} : ahead);
        c.hTarget = k.characterTarget ? PhaseScene::Body(ahead, "obcy") : Player.Body();
        GameSettings.m_bFirstHero = !k.secondHero;
        Calls().clear();

        PostacMgr.SetFaza(&c, "bot_idzie", 0);

        EXPECT_FLOAT_EQ(c.fTargetDist, k.distance);
        EXPECT_EQ(c.bWaiting, k.does == kWaits);
        EXPECT_EQ(std::string(c.animBase) == "czujna_nuda", k.does == kWaits);
        EXPECT_EQ(CountCalls("CPostacMgr::BotUpdateWWezleBiegu") > 0, k.does == kStepsAside || k.does == kRuns);
        if (k.does == kStepsAside || k.does == kRuns) EXPECT_TRUE(c.bMoving);
        if (k.does == kRuns) EXPECT_GT(c.placeCount, 1);
        GameSettings.m_bFirstHero = true;
    }
}

}  // namespace
