// Which comment the heroes choose, on injected snapshots of a fight with the
// game's generator seeded: the several-enemies-down rule and its one-in-four
// share for the own hero, the gaps of each hero, the rules in their order and
// their chances, and the kinds and speakers that must never come up.
#include "tests/game/HeroChatterTestSupport.h"

#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>

namespace {

using chattertest::ChatterScene;

constexpr int32_t kNone = HeroChatter::kNoKind;

// One choice: the kind each speaker was given (kNone: not asked).
struct Choice {
    int32_t own = kNone;
    int32_t partner = kNone;
};

Choice Choose(uint32_t seed) {
    plat::SeedRandom(seed);
    HeroChatter.ChooseComment();
    return {HeroChatter.m_iLastOwnKind, HeroChatter.m_iLastPartnerKind};
}

class ChatterRules : public ChatterScene {};

// Three enemies down within four seconds, both heroes long quiet: exactly one
// of them says the enemies-down line, the own hero in about one case of four.
TEST_F(ChatterRules, SeveralEnemiesDownGiveOneLineOwnHeroOneTimeInFour) {
    for (bool firstHero : {true, false}) {
        SCOPED_TRACE(firstHero ? "main hero" : "second hero");
        GameSettings.m_bFirstHero = firstHero;
        strpostac* partner = AddPartner(false);
        constexpr int kSeeds = 400;
        int own = 0;
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            Quiet(100, 100);
            HeroChatter.m_pPartner = partner;
            QuietHistory(5);
            EnemiesAlive(0, 9, 2);
            const Choice c = Choose(seed);
            ASSERT_TRUE((c.own == 0) != (c.partner == 0)) << "seed " << seed;
            ASSERT_EQ(c.own == 0 ? c.partner : c.own, kNone) << "seed " << seed;
            own += c.own == 0;
            HeroChatter.OnExitWorld();
        }
        EXPECT_GE(own, 70);
        EXPECT_LE(own, 130);
        PostacMgr.DeleteAllCharacters();
    }
}

// The quiet a hero needs before the enemies-down line: partner 15 s and own
// 30 s when the player is the main hero, partner 30 s and own 20 s for the
// second hero. The other hero is kept from speaking (own: quiet for only half
// a second; partner: a silent one).
TEST_F(ChatterRules, GapsFollowThePlayersHero) {
    struct Case {
        bool firstHero;
        chattertest::Speaker speaker;
        float quiet;
        bool speaks;
    };
    using enum chattertest::Speaker;
    const Case cases[] = {
        {true, Partner, 15.5f, true},  {true, Partner, 14.5f, false}, {false, Partner, 30.5f, true},
        {false, Partner, 29.5f, false}, {true, Own, 30.5f, true},      {true, Own, 29.5f, false},
        {false, Own, 20.5f, true},      {false, Own, 19.5f, false},
    };
    strpostac* talking = AddPartner(false);
    strpostac* silent = AddPartner(true);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.firstHero ? "main" : "second") << " hero, "
                                        << (k.speaker == Own ? "own" : "partner") << " quiet " << k.quiet);
        GameSettings.m_bFirstHero = k.firstHero;
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            if (k.speaker == Partner) {
                Quiet(0.5f, k.quiet);
                HeroChatter.m_pPartner = talking;
            } else {
                Quiet(k.quiet, 100);
                HeroChatter.m_pPartner = silent;
            }
            QuietHistory(5);
            EnemiesAlive(0, 9, 2);
            const Choice c = Choose(seed);
            const int32_t said = k.speaker == Partner ? c.partner : c.own;
            ASSERT_EQ(said, k.speaks ? 0 : kNone) << "seed " << seed;
            ASSERT_EQ(k.speaker == Partner ? c.own : c.partner, kNone) << "seed " << seed;
            HeroChatter.OnExitWorld();
        }
    }
}

// Each rule on a fight made for it, over many seeds: only its kinds come up,
// from its speaker, about as often as its chance says.
TEST_F(ChatterRules, EachRuleSaysItsKindAtItsChance) {
    struct Case {
        const char* name;
        std::function<void()> fight;   // on a quiet history, both heroes long quiet
        std::set<std::pair<char, int32_t>> kinds;   // ('o'wn or 'p'artner, kind)
        int atLeast, atMost;   // of 480 seeds, lines chosen
    };
    strpostac* partner = AddPartner(false);
    strpostac* silent = AddPartner(true);
    const Case cases[] = {
        // Someone else's kill: the partner praises it one time in three.
        {"other kill", [] { HeroChatter.m_History[0].otherKills = 1; }, {{'p', 5}}, 120, 200},
        // The player's kill, the partner silent: the own hero one time in six.
        {"player kill, own",
         [&] {
             HeroChatter.m_pPartner = silent;
             HeroChatter.m_History[0].playerKills = 1;
         },
         {{'o', 5}}, 50, 110},
        // The player's kill seen by a near partner while the own hero is still
        // catching breath: the partner one time in six.
        {"player kill, partner near",
         [] {
             HeroChatter.m_fOwnTimer = 5;
             HeroChatter.m_History[0].playerKills = 1;
         },
         {{'p', 6}}, 50, 110},
        {"player kill, partner far",
         [] {
             HeroChatter.m_fOwnTimer = 5;
             HeroChatter.m_fPartnerDistance = 500;
             HeroChatter.m_History[0].playerKills = 1;
         },
         {}, 0, 0},
        // The partner hurt by 15: one time in eight, either of two kinds.
        {"partner hurt", [] { HeroChatter.m_History[0].partnerHealth = 985; }, {{'p', 3}, {'p', 7}}, 35, 90},
        // The player hurt by 15, the partner near: one time in five, then half
        // the partner's help, half the own hero's cry.
        {"player hurt, partner near", [] { HeroChatter.m_History[0].playerHealth = 85; },
         {{'p', 4}, {'o', 7}}, 65, 130},
        {"player hurt, partner far",
         [] {
             HeroChatter.m_History[0].playerHealth = 85;
             HeroChatter.m_fPartnerDistance = 500;
         },
         {{'o', 7}}, 65, 130},
        // The partner badly hurt: its hurt line first (one in eight), else one
        // time in two the badly-hurt line.
        {"partner badly hurt", [] { HeroChatter.m_History[0].partnerHealth = 950; },
         {{'p', 3}, {'p', 7}, {'p', 9}}, 220, 320},
        // The player wounded over six seconds, the partner within 640: always.
        {"player wounded",
         [] {
             for (int i = 0; i <= 5; ++i) HeroChatter.m_History[i].playerHealth = 60;
             HeroChatter.m_fPartnerDistance = 600;
         },
         {{'p', 8}}, 480, 480},
        {"player wounded, partner far",
         [] {
             for (int i = 0; i <= 5; ++i) HeroChatter.m_History[i].playerHealth = 60;
             HeroChatter.m_fPartnerDistance = 700;
         },
         {}, 0, 0},
        // Enemies thinning over a second and a half (not yet several down in
        // four seconds): one of the two always, the own hero one time in four.
        {"enemies thinning",
         [] {
             EnemiesAlive(10, 15, 4);
             EnemiesAlive(4, 9, 5);
             EnemiesAlive(0, 3, 2);
         },
         {{'o', 10}, {'p', 10}}, 480, 480},
    };
    GameSettings.m_bFirstHero = true;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::map<std::pair<char, int32_t>, int> seen;
        int chosen = 0;
        for (uint32_t seed = 1; seed <= 480; ++seed) {
            Quiet(100, 100);
            HeroChatter.m_pPartner = partner;
            QuietHistory(5);
            k.fight();
            const Choice c = Choose(seed);
            if (c.own != kNone) ++seen[{'o', c.own}];
            if (c.partner != kNone) ++seen[{'p', c.partner}];
            chosen += (c.own != kNone) + (c.partner != kNone);
            HeroChatter.OnExitWorld();
        }
        for (const auto& [said, count] : seen)
            EXPECT_TRUE(k.kinds.count(said)) << said.first << " kind " << said.second << " x" << count;
        for (const auto& kind : k.kinds) EXPECT_GT(seen[kind], 0) << kind.first << " kind " << kind.second;
        EXPECT_GE(chosen, k.atLeast);
        EXPECT_LE(chosen, k.atMost);
    }
}

// An earlier rule that fires ends the choice. With every later rule's fight
// there too (the player's kill, both heroes wounded, the last of which always
// fires), the praise of someone else's kill still comes up as often as its own
// chance, one time in three.
TEST_F(ChatterRules, TheFirstRuleThatFiresDecides) {
    strpostac* partner = AddPartner(false);
    GameSettings.m_bFirstHero = true;
    int praised = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        Quiet(100, 100);
        HeroChatter.m_pPartner = partner;
        QuietHistory(5);
        HeroChatter.m_History[0].otherKills = 1;
        HeroChatter.m_History[0].playerKills = 1;
        HeroChatter.m_History[0].partnerHealth = 900;
        HeroChatter.m_History[0].playerHealth = 40;
        const Choice c = Choose(seed);
        ASSERT_TRUE(c.own != kNone || c.partner != kNone) << "seed " << seed;
        if (c.partner == 5) {
            ASSERT_EQ(c.own, kNone) << "seed " << seed;
            ++praised;
        }
        HeroChatter.OnExitWorld();
    }
    EXPECT_GE(praised, 70);
    EXPECT_LE(praised, 130);
}

// Nothing is chosen while a line plays, while both heroes spoke less than two
// seconds ago, or when neither may speak (no partner, own quiet for a second).
TEST_F(ChatterRules, NothingWhileSpeakingOrJustSpoken) {
    strpostac* partner = AddPartner(false);
    GameSettings.m_bFirstHero = false;   // the own hero's lines are never dropped
    struct Case {
        const char* name;
        float own, partner;
        bool withPartner;
        bool playing;
    };
    const Case cases[] = {
        {"both just spoke", 1.9f, 1.9f, true, false},
        {"no partner, own too recent", 0.9f, 100, false, false},
        {"a line playing", 100, 100, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Quiet(k.own, k.partner);
            HeroChatter.m_pPartner = k.withPartner ? partner : nullptr;
            if (k.playing) {
                HeroChatter.OwnComment(7);
                ASSERT_NE(HeroChatter.m_pOwnSound, nullptr);
                HeroChatter.m_iLastOwnKind = kNone;
            }
            QuietHistory(5);
            EnemiesAlive(0, 9, 2);
            HeroChatter.m_History[0].playerHealth = 10;
            const Choice c = Choose(seed);
            ASSERT_EQ(c.own, kNone) << "seed " << seed;
            ASSERT_EQ(c.partner, kNone) << "seed " << seed;
            HeroChatter.OnExitWorld();
        }
    }
}

// Over many made-up fights and quiet times: a silent partner is never given a
// line, and kinds 1, 2 and 11 never come up from anyone.
TEST_F(ChatterRules, SilentPartnerNeverSpeaksAndSomeKindsNeverComeUp) {
    strpostac* talking = AddPartner(false);
    strpostac* silent = AddPartner(true);
    std::mt19937 fights(20261216);
    std::uniform_real_distribution<float> quiet(0.0f, 40.0f), health(0.0f, 100.0f), distance(0.0f, 900.0f);
    std::uniform_int_distribution<int> enemies(0, 8), kills(0, 3), coin(0, 1);
    int ownLines = 0, partnerLines = 0;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        const bool isSilent = seed % 2 == 0;
        GameSettings.m_bFirstHero = coin(fights) != 0;
        Quiet(quiet(fights), quiet(fights));
        HeroChatter.m_pPartner = isSilent ? silent : talking;
        HeroChatter.m_fPartnerDistance = distance(fights);
        for (int i = 0; i < 16; ++i) {
            PlayerSnapshot& s = HeroChatter.m_History[i];
            s.playerHealth = health(fights);
            s.partnerHealth = health(fights) * 10;
            s.enemiesAlive = enemies(fights);
            s.playerKills = kills(fights);
            s.otherKills = kills(fights);
        }
        const Choice c = Choose(seed);
        if (isSilent) ASSERT_EQ(c.partner, kNone) << "seed " << seed;
        for (int32_t never : {1, 2, 11}) {
            ASSERT_NE(c.own, never) << "seed " << seed;
            ASSERT_NE(c.partner, never) << "seed " << seed;
        }
        ownLines += c.own != kNone;
        partnerLines += c.partner != kNone;
        HeroChatter.OnExitWorld();
    }
    // The made-up fights do make both heroes talk.
    EXPECT_GT(ownLines, 50);
    EXPECT_GT(partnerLines, 50);
}

}  // namespace
