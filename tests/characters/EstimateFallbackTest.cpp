// What a character does when its estimate found no route: "bot_stoi" when
// its description has it, else its default phase and then one of that
// phase's endings; and the random choice among a phase's next phases.
#include "tests/characters/EstimateSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "platform/Random.h"

#include <set>
#include <string>

using namespace gridtest;

namespace {

TEST(EstimateFallback, BotStandsElseDefaultPhaseAndOneOfItsEndings) {
    struct Case {
        const char* name;
        bool hasBotStoi;
        bool seesTarget;
        bool hasSightEndings;
        const char* expected;
    } cases[] = {
        {"bot phase", true, true, true, "bot_stoi"},
        {"ending", false, false, true, "idz"},
        // Entering the default phase looks again: without a target nothing
        // is in sight, so a sighting from before does not count.
        {"sighting from before the fallback", false, true, true, "idz"},
        {"in sight, no sight endings", false, true, false, "idz"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EstimateScene scene;
        Grid g = MakeGrid(2, 2);
        strpostac& c = scene.Soldier(g.path, g.at(0, 0));
        strPostacDsc& d = *c.pDsc;
        strFaza* idle = AddPhase(d, "czekaj");
        idle->on_koniec.Append("idz");
        if (k.hasSightEndings) idle->on_koniec_widzi.Append("strzelaj");
        AddPhase(d, "idz");
        AddPhase(d, "strzelaj");
        if (k.hasBotStoi) AddPhase(d, "bot_stoi");
        c.pActFaza->estimate_do_gracza = true;   // no target: no route
        c.bSeesTarget = k.seesTarget;
        PostacMgrTestAccess::LaunchEstimated(&c);
        ASSERT_NE(c.pActFaza, nullptr);
        EXPECT_STREQ(c.pActFaza->name, k.expected);
        EXPECT_EQ(c.suspendCount, 1u);
        EXPECT_FALSE(c.bSuspended);
    }
}

TEST(EstimateFallback, ReturnsWhetherTheCharacterIsTakenCareOf) {
    EstimateScene scene;
    Grid g = MakeGrid(2, 2);
    strpostac& c = scene.Soldier(g.path, g.at(0, 0));
    AddPhase(*c.pDsc, "czekaj");
    EXPECT_FALSE(PostacMgrTestAccess::FallbackPhase(&c));
    EXPECT_STREQ(c.pActFaza->name, "czekaj");
    AddPhase(*c.pDsc, "bot_stoi");
    EXPECT_TRUE(PostacMgrTestAccess::FallbackPhase(&c));
    EXPECT_STREQ(c.pActFaza->name, "bot_stoi");
    c.suspendCount = 4;
    EXPECT_TRUE(PostacMgrTestAccess::FallbackPhase(&c));
    EXPECT_TRUE(c.bSuspended);
    EXPECT_STREQ(c.pActFaza->name, "bot_stoi");   // asleep in the phase it had

    strpostac& bare = MakeCharacter(1, g.path, g.at(1, 1), "bare");
    EXPECT_FALSE(PostacMgrTestAccess::FallbackPhase(&bare));
}

// Every entry of a list comes up over a few draws and nothing else does; an
// empty list, or no phase, gives the empty name.
TEST(EstimateFallback, RandomNextPhases) {
    EstimateScene scene;
    plat::SeedRandom(7);
    Grid g = MakeGrid(2, 2);
    strpostac& c = scene.Soldier(g.path, g.at(0, 0));
    strFaza& f = *c.pActFaza;
    for (const char* name : {"a", "b", "c"}) f.on_koniec.Append(name);
    f.on_koniec_widzi.Append("w");
    f.on_closer.Append("x");
    f.on_closer.Append("y");

    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) seen.insert(PostacMgrTestAccess::RandomOnKoniec(&c));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
    seen.clear();
    for (int i = 0; i < 40; ++i) seen.insert(PostacMgrTestAccess::RandomOnCloser(&c));
    EXPECT_EQ(seen, (std::set<std::string>{"x", "y"}));
    EXPECT_STREQ(PostacMgrTestAccess::RandomOnKoniecWidzi(&c), "w");
    EXPECT_STREQ(PostacMgrTestAccess::RandomOnCloserWidzi(&c), "");
    c.pActFaza = nullptr;
    EXPECT_STREQ(PostacMgrTestAccess::RandomOnKoniec(&c), "");
}

}  // namespace
