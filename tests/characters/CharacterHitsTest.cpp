// Bullets, blows, reported hits, explosions and hazards on characters: the
// damage by zone, armour, partner, shooter, difficulty and weapon; health
// thresholds and floors; what an explosion reaches.
#include "base/GameSettings.h"
#include "game/CMainGame.h"
#include "game/HeroChatter.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "tests/characters/HitsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

using charworld::CallLog;
using charworld::CharacterWorld;
using charworld::Describe;
using charworld::Partner;
using hitstest::HitOn;
using hitstest::Made;
using hitstest::UsedAlarms;
using hitstest::Weapon;

// Health given to a target before a shot or blow in tests that measure exact damage. The largest
// damage in those tables is 200, so the target survives and the fall in health is the damage
// itself. The explosion test uses it too, as the starting health of characters described with HP
// 1000.
constexpr float kFullHealth = 1000;

// The four kinds of target that damage rules tell apart: an ordinary character, one armoured by
// the `zbrojny` line, a partner and a weak partner. The damage table and the blow table both read
// this script, so a change here moves the expected figures of both.
std::string HitWorldScript() {
    return Describe("wrog", "HP 1000") + Describe("pancerny", "HP 1000\nzbrojny") + Partner("partner") +
           Partner("slaby", "weak");
}

// Who fires. Partner and PartnerClose shoot from the same body; only the distance at which the
// partner is put before the shot differs.
enum class By { Player, Partner, PartnerClose, Enemy };
// Which of three weapons fires. All three have the same damage figures, so a difference between
// rows comes from the Lethal flag or the explosive body hit alone.
enum class Gun { Plain, Lethal, Explosive };

// Every bullet of one table goes through the real hit on real bodies: the
// target's health falls by exactly the damage.
TEST(CharacterHits, DamageDependsOnZoneArmourPartnerShooterDifficultyAndWeapon) {
    // One world serves the whole table, so whatever a row depends on (difficulty, network role,
    // alarms, the target's health, the partner's place) has to be set again at the top of the
    // loop.
    CharacterWorld world;
    world.ReadScript(HitWorldScript());
    strpostac& enemy = Made("wrog", {0, 0, 1000});
    strpostac& armoured = Made("pancerny", {300, 0, 1000});
    strpostac& partner = Made("partner", {-300, 0, 1000});
    strpostac& weak = Made("slaby", {-600, 0, 1000});
    strpostac& gunman = Made("wrog", {0, 0, 3000}, "strzelec");

    // The three figures are the damage by the player, by an enemy and by the partner: a plain body
    // hit takes 10, 4 or 6 depending on the shooter.
    ItemDescription& plain = Weapon("pistolet", 10, 4, 6);
    ItemDescription& lethal = Weapon("karabin", 10, 4, 6);
    lethal.Lethal = true;
    ItemDescription& explosive = Weapon("granatnik", 10, 4, 6);
    explosive.Hit_FX[kSurfaceBody].Append(hitstest::ExplosiveBodyHit());

    // The expected damage is the shooter's figure times factors. A head multiplies by 10; from
    // difficulty 1 up an arm takes 0.95 and a leg 0.85 of it. Armour leaves 0.15, or 1.5 with
    // explosive rounds: an enemy's shot gives 4 x 0.15 = 0.6, and the partner's 6 x 1.5 = 9,
    // because his bullets count as explosive against armour. A close partner deals four times his
    // figure, 6 x 4 = 24.
    struct Case {
        const char* what;
        strpostac* target;
        int32_t zone;
        By by;
        int32_t difficulty;
        Gun gun;
        // Cast to NetRole: 0 is play outside multiplayer, 1 the server and 2 a client. The table
        // uses 0 and 1 only, since a client would take no health at all.
        int netMode;
        float damage;
    };
    // Lethal raises only the player's body shot, to the 100 of a headshot; it does not stack with
    // the head and changes nothing for an arm, for armour or for an enemy's shot. On the partner
    // an enemy's 4 becomes 1.2 (0.3 of it) and the player's 10 becomes 0.9 (0.09 of it), with the
    // head counting no more than the body. In multiplayer Lethal does reach him: 0.9 x 10 = 9.
    const Case cases[] = {
        {"body by the player", &enemy, ZONE_OTHER, By::Player, 1, Gun::Plain, 0, 10},
        {"head by the player", &enemy, ZONE_HEAD, By::Player, 1, Gun::Plain, 0, 100},
        {"arm, difficulty 1", &enemy, ZONE_LEFT_ARM, By::Player, 1, Gun::Plain, 0, 9.5f},
        {"right arm, difficulty 2", &enemy, ZONE_RIGHT_ARM, By::Player, 2, Gun::Plain, 0, 9.5f},
        {"leg, difficulty 1", &enemy, ZONE_RIGHT_LEG, By::Player, 1, Gun::Plain, 0, 8.5f},
        {"arm, difficulty 0: whole", &enemy, ZONE_LEFT_ARM, By::Player, 0, Gun::Plain, 0, 10},
        {"leg, difficulty 0: whole", &enemy, ZONE_LEFT_LEG, By::Player, 0, Gun::Plain, 0, 10},
        {"head, difficulty 2", &enemy, ZONE_HEAD, By::Player, 2, Gun::Plain, 0, 100},
        {"body by an enemy", &enemy, ZONE_OTHER, By::Enemy, 1, Gun::Plain, 0, 4},
        {"head by an enemy", &enemy, ZONE_HEAD, By::Enemy, 1, Gun::Plain, 0, 40},
        {"body by the partner far off", &enemy, ZONE_OTHER, By::Partner, 1, Gun::Plain, 0, 6},
        {"body by the partner close", &enemy, ZONE_OTHER, By::PartnerClose, 1, Gun::Plain, 0, 24},
        {"Lethal in the body", &enemy, ZONE_OTHER, By::Player, 1, Gun::Lethal, 0, 100},
        {"Lethal in the head", &enemy, ZONE_HEAD, By::Player, 1, Gun::Lethal, 0, 100},
        {"Lethal in the arm", &enemy, ZONE_LEFT_ARM, By::Player, 1, Gun::Lethal, 0, 9.5f},
        {"Lethal fired by an enemy", &enemy, ZONE_OTHER, By::Enemy, 1, Gun::Lethal, 0, 4},
        {"explosive rounds, no armour", &enemy, ZONE_OTHER, By::Player, 1, Gun::Explosive, 0, 10},
        {"armour", &armoured, ZONE_OTHER, By::Player, 1, Gun::Plain, 0, 1.5f},
        {"armour, head", &armoured, ZONE_HEAD, By::Player, 1, Gun::Plain, 0, 15},
        {"armour, explosive rounds", &armoured, ZONE_OTHER, By::Player, 1, Gun::Explosive, 0, 15},
        {"armour, Lethal", &armoured, ZONE_OTHER, By::Player, 1, Gun::Lethal, 0, 1.5f},
        {"armour, by the partner", &armoured, ZONE_OTHER, By::Partner, 1, Gun::Plain, 0, 9},
        {"armour, by an enemy", &armoured, ZONE_OTHER, By::Enemy, 1, Gun::Plain, 0, 0.6f},
        {"partner by the player", &partner, ZONE_OTHER, By::Player, 2, Gun::Plain, 0, 0.9f},
        {"partner's head by the player", &partner, ZONE_HEAD, By::Player, 2, Gun::Plain, 0, 0.9f},
        {"partner by an enemy", &partner, ZONE_OTHER, By::Enemy, 2, Gun::Plain, 0, 1.2f},
        {"partner, Lethal by the player", &partner, ZONE_OTHER, By::Player, 2, Gun::Lethal, 0, 0.9f},
        {"weak partner by an enemy", &weak, ZONE_OTHER, By::Enemy, 2, Gun::Plain, 0, 4},
        {"weak partner's head", &weak, ZONE_HEAD, By::Enemy, 2, Gun::Plain, 0, 4},
        {"multiplayer: an enemy's bullet deals Hit", &enemy, ZONE_OTHER, By::Enemy, 1, Gun::Plain, 1, 10},
        {"multiplayer: no partner's own damage", &enemy, ZONE_OTHER, By::PartnerClose, 1, Gun::Plain, 1, 10},
        {"multiplayer: Lethal hurts the partner", &partner, ZONE_OTHER, By::Player, 2, Gun::Lethal, 1, 9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GameSettings.Difficulty = k.difficulty;
        MultiTestAccess::SetRole(NetRole(k.netMode));
        // Each bullet leaves an alarm behind, so those of the earlier rows are dropped before the
        // next shot.
        PostacMgr.ClearAlarms();
        strpostac& target = *k.target;
        // The rows share their targets, so without this the damage of earlier rows would add up in
        // the difference checked below.
        target.fHealth = kFullHealth;
        // 200 and 2000 units from the target lie on either side of the limit for the partner's
        // close-range damage. The hit is made only after this move, because in some rows the
        // target is the partner himself.
        partner.vPos = target.vPos + Vec3{0, 0, k.by == By::PartnerClose ? 200.0f : 2000.0f};
        // BulletHit gets the shooter as a body, not as a character, and has to work out from that
        // body whether the player, an enemy or the partner fired.
        HOBJECT shooter = k.by == By::Player ? Player.Body() : k.by == By::Enemy ? gunman.hObject : partner.hObject;
        const ItemDescription& gun = k.gun == Gun::Lethal ? lethal : k.gun == Gun::Explosive ? explosive : plain;
        const IntersectResult hit = HitOn(target, k.zone);
        EXPECT_TRUE(PostacMgr.BulletHit(&gun, &hit, shooter, 0));
        EXPECT_NEAR(kFullHealth - target.fHealth, k.damage, 1e-3f);
        EXPECT_FALSE(target.bDead);
    }
}

// Health 60 with thresholds 50 then 45: a fall to 40 crosses both, and only
// the first listed counts. The wounded cry comes on a fall below 50.
TEST(CharacterHits, OnlyTheFirstCrossedThresholdSwitchesThePhase) {
    struct Case {
        float before, damage;
        const char* phase;
        bool cries;
    };
    // 60 - 20 = 40 passes both 50 and 45, and the 50 line stands first, so `ranny` wins. 48 - 8 =
    // 40 starts below 50 and passes only 45. 55 - 4 = 51 stops short of both. 100 - 51 = 49 passes
    // 50 alone. The cry goes with the step over 50, so the rows starting at 48 and 50 stay silent
    // even though their phase changes.
    const Case cases[] = {
        {60, 20, "ranny", true},
        {48, 8, "bardzo_ranny", false},
        {50, 10, "bardzo_ranny", false},   // already at 50: not above that threshold
        {100, 10, "stoi", false},
        {55, 4, "stoi", false},
        {100, 51, "ranny", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.before);
        CharacterWorld world;
        // The order of the two health_detect_faza lines is part of the test: with 45 listed first,
        // the fall from 60 to 40 would be expected to end in `bardzo_ranny`.
        world.ReadScript(Describe("wrog", "health_detect_faza 50 ranny\nhealth_detect_faza 45 bardzo_ranny",
                                  "faza ranny\nanimacja stoi\nfaza bardzo_ranny\nanimacja stoi\n"));
        strpostac& c = Made("wrog", {0, 0, 1000});
        // A known starting phase that is neither of the two wounded ones, so `stoi` after the shot
        // proves that no threshold switched it.
        PostacMgr.SetFaza(&c, "stoi", 0);
        c.fHealth = k.before;
        const ItemDescription& gun = Weapon("pistolet", k.damage);
        const IntersectResult hit = HitOn(c);
        CallLog log;
        EXPECT_TRUE(PostacMgr.BulletHit(&gun, &hit, Player.Body(), 0));
        ASSERT_NE(c.pActFaza, nullptr);
        EXPECT_STREQ(c.pActFaza->name, k.phase);
        EXPECT_EQ(CallLog::Count("CPostacMgr::PlayVoice"), k.cries ? 1 : 0);
    }
}

// Whatever hits it, an immortal phase keeps 1 health; the partner keeps 80
// on the two easier difficulties and a weak one keeps nothing.
TEST(CharacterHits, ImmortalKeepsOneAndThePartnerEightyOnTheEasierDifficulties) {
    struct Case {
        const char* description;
        bool immortal;
        int32_t difficulty;
        float health;   // after the hit; 0 or less: dead
    };
    // The shot deals 1000 to a health of 100. An ordinary character ends at 100 - 1000 = -900. The
    // partner takes 0.3 of it, so on difficulty 2 he ends at 100 - 300 = -200, while on 0 and 1 he
    // is held at 80. The weak partner has neither the reduction nor the floor and ends at -900
    // even on difficulty 0. An immortal phase also holds the partner at 1 where he would otherwise
    // die.
    const Case cases[] = {
        {"wrog", true, 2, 1},      {"wrog", false, 2, -900}, {"partner", false, 0, 80},
        {"partner", false, 1, 80}, {"partner", false, 2, -200}, {"slaby", false, 0, -900},
        {"partner", true, 2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.description) + " difficulty " + std::to_string(k.difficulty));
        CharacterWorld world;
        world.ReadScript(Describe("wrog", "", "faza swiety\nimmortal\n") +
                         Partner("partner", "", "faza swiety\nimmortal\n") + Partner("slaby", "weak"));
        GameSettings.Difficulty = k.difficulty;
        strpostac& c = Made(k.description, {0, 0, 1000});
        // Immortality belongs to the phase, not to the character, so it holds only once the
        // character has been switched into `swiety`.
        if (k.immortal) PostacMgr.SetFaza(&c, "swiety", 0);
        c.fHealth = 100;
        // The player's figure is 0 and the enemy's 1000. The shot below has no shooter, and such a
        // shot deals the enemy's figure; with the two swapped it would do no damage.
        const ItemDescription& gun = Weapon("pistolet", 0, 1000);
        const IntersectResult hit = HitOn(c);
        EXPECT_TRUE(PostacMgr.BulletHit(&gun, &hit, nullptr, 0));
        EXPECT_NEAR(c.fHealth, k.health, 1e-3f);
        EXPECT_EQ(c.bDead, k.health <= 0);
    }
}

// A hit away from any character still raises the alarm and is left to the
// next handler; a corpse takes the bullet and no more damage.
TEST(CharacterHits, EveryBulletRaisesAnAlarmAndOnlyBodiesTakeIt) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog"));
    strpostac& c = Made("wrog", {0, 0, 1000});
    const ItemDescription& gun = Weapon("pistolet", 10);

    // Starts as a hit on the character, then gets the body and the point of a box that belongs to
    // no character. BulletHit must go by the body that was struck and leave the character's health
    // alone.
    IntersectResult wall = HitOn(c);
    wall.m_hObject = world.paths.Box({-100, 0, 400}, {100, 300, 440});
    wall.m_vPoint = {0, 100, 400};
    EXPECT_FALSE(PostacMgr.BulletHit(&gun, &wall, Player.Body(), 0));
    const std::vector<strAlarm> alarms = UsedAlarms();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].position, (Vec3{0, 100, 400}));
    EXPECT_EQ(alarms[0].hearingRadius, 640);
    EXPECT_EQ(alarms[0].clearLineRadius, 1280);
    EXPECT_EQ(alarms[0].sightRange, 0);
    // 100 is the health of a character whose description has no HP line; later tests count on it
    // for their killing blows.
    EXPECT_EQ(c.fHealth, 100);

    // Health and the dead flag are set by hand, without going through a death, so no alarm of a
    // death mixes with the bullets' alarms counted below.
    c.fHealth = -5;
    c.bDead = true;
    const IntersectResult body = HitOn(c);
    // The corpse still stops the bullet: the result is true, so no later handler gets it, and the
    // bullet adds its own alarm to the one from the wall.
    EXPECT_TRUE(PostacMgr.BulletHit(&gun, &body, Player.Body(), 0));
    EXPECT_EQ(c.fHealth, -5);
    EXPECT_EQ(UsedAlarms().size(), 2u);
}

// A hit with no threshold crossed: an `on_any_hit` phase starts over from
// where the character stands; without one the phase goes on (the flinch
// needs a full skeleton, which the tiny model has not).
// The partner's stray bullet on the player's body, through the game's own hit
// dispatch: his body is made by the character manager, which puts it on the
// player's side, and the player takes the bullet without harm. An enemy's
// bullet hurts.
TEST(CharacterHits, ThePartnersStrayBulletLeavesThePlayerUnharmed) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog") + Partner("partner"));
    strpostac& partner = Made("partner", {-300, 0, 1000});
    strpostac& enemy = Made("wrog", {300, 0, 1000});
    // All three figures are 10, so an unhurt player cannot be put down to a weapon that deals
    // nothing for the shooter in question.
    const ItemDescription& gun = Weapon("pistolet", 10, 10, 10);
    ASSERT_NE(Player.Body(), nullptr);
    PlayerStatus.m_fHealth = 100;

    IntersectResult hit;
    hit.m_bHit = 1;
    hit.m_hObject = Player.Body();
    hit.m_vPoint = Player.Position();
    hit.m_vSegmentStart = partner.vPos + Vec3{0, 100, 0};
    hit.m_vSegmentEnd = Player.Position();
    // The partner fires first, while the player's health is still exactly 100. The second shot
    // differs only in the shooter's body and the start of the segment, so the harm it does depends
    // on who fired.
    MainGame.BulletHit(&gun, &hit, partner.hObject, 0);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 100.0f);

    hit.m_vSegmentStart = enemy.vPos + Vec3{0, 100, 0};
    MainGame.BulletHit(&gun, &hit, enemy.hObject, 0);
    EXPECT_LT(PlayerStatus.m_fHealth, 100.0f);
}

// `on_any_hit` names the phase to go to after a hit of whatever strength. The switch must also
// drop the old path: its first point becomes the character's own position and its point count 0,
// or it would walk on along a route made for the phase it left.
TEST(CharacterHits, AnyHitPhaseStartsOverFromWhereTheCharacterStands) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog", "", "faza czujny\non_any_hit unik\nfaza unik\nanimacja stoi\n"));
    // Without a shooter the second figure counts, so each hit takes 1 from a health of 100: enough
    // to be a hit, too little to kill.
    const ItemDescription& gun = Weapon("pistolet", 0, 1);

    strpostac& dodger = Made("wrog", {0, 0, 1000});
    PostacMgr.SetFaza(&dodger, "czujny", 0);
    // A made-up path with a first point far from the character, so that the checks below can tell
    // a path started afresh from one left as it was.
    dodger.pointCount = 5;
    dodger.placeCount = 3;
    dodger.points[0] = {9, 9, 9};
    const IntersectResult hit = HitOn(dodger);
    EXPECT_TRUE(PostacMgr.BulletHit(&gun, &hit, nullptr, 0));
    EXPECT_STREQ(dodger.pActFaza->name, "unik");
    EXPECT_EQ(dodger.points[0], dodger.vPos);
    EXPECT_EQ(dodger.pointCount, 0);

    strpostac& enemy = Made("wrog", {400, 0, 1000}, "drugi");
    PostacMgr.SetFaza(&enemy, "stoi", 0);
    const IntersectResult enemyHit = HitOn(enemy);
    EXPECT_TRUE(PostacMgr.BulletHit(&gun, &enemyHit, nullptr, 0));
    EXPECT_STREQ(enemy.pActFaza->name, "stoi");
}

// The player's statistics and the heroes' kill counts: hits, headshots and
// kills by the player; a kill by the partner counts as another's.
TEST(CharacterHits, StatisticsCountThePlayersHitsHeadshotsAndKills) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog") + Partner("partner"));
    // HeroChatter and PlayerStatus are globals that outlive the world, so their counts are put
    // back to zero before anything is shot.
    HeroChatter.Reset();
    strpostac& partner = Made("partner", {-2000, 0, 1000});
    // The player's 10 kills only through the head: 10 x 10 = 100 uses up the whole health, and 0
    // already counts as dead. The partner's 500 kills with a body shot.
    const ItemDescription& gun = Weapon("pistolet", 10, 500, 500);
    PlayerStatus.Reset();

    strpostac& a = Made("wrog", {0, 0, 1000}, "a");
    const IntersectResult head = HitOn(a, ZONE_HEAD);
    PostacMgr.BulletHit(&gun, &head, Player.Body(), 0);
    EXPECT_EQ(PlayerStatus.m_iHits[0], 1);
    EXPECT_EQ(PlayerStatus.m_iHits[1], 1);
    EXPECT_EQ(PlayerStatus.m_iHeadShots[0], 1);
    EXPECT_EQ(PlayerStatus.m_iShotKills[0], 1);
    EXPECT_EQ(PlayerStatus.m_iShotKills[1], 1);
    EXPECT_TRUE(a.bDead);
    EXPECT_EQ(HeroChatter.m_iPlayerKills, 1);

    strpostac& b = Made("wrog", {300, 0, 1000}, "b");
    const IntersectResult body = HitOn(b);
    PostacMgr.BulletHit(&gun, &body, partner.hObject, 0);
    EXPECT_TRUE(b.bDead);
    // The counts still hold the 1 from the first shot, so the partner's hit and kill added nothing
    // to the player's statistics.
    EXPECT_EQ(PlayerStatus.m_iHits[0], 1) << "not the player's";
    EXPECT_EQ(PlayerStatus.m_iShotKills[0], 1);
    EXPECT_EQ(HeroChatter.m_iOtherKills, 1);
}

// In multiplayer the hit joins the replicated shot with its damage as one
// byte; a client leaves the health to the server.
TEST(CharacterHits, MultiplayerRecordsTheHitAndOnlyTheServerTakesHealth) {
    struct Case {
        int netMode;
        float hit;
        float taken;
        int shotHits;
        uint8_t damageByte;
    };
    // The byte stops at 255 instead of wrapping round: a hit of 300 is sent as 255 while the
    // server itself takes the full 300. A client records its 40 but leaves the health as it was.
    // Outside multiplayer nothing is recorded.
    const Case cases[] = {{0, 10, 10, 0, 0}, {1, 300, 300, 1, 255}, {1, 40, 40, 1, 40}, {2, 40, 0, 1, 40}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.netMode);
        CharacterWorld world;
        world.ReadScript(Describe("wrog", "HP 1000"));
        strpostac& c = Made("wrog", {0, 0, 1000});
        c.netId = 42;
        MultiTestAccess::SetRole(NetRole(k.netMode));
        const ItemDescription& gun = Weapon("pistolet", k.hit);
        const IntersectResult hit = HitOn(c);
        EXPECT_TRUE(PostacMgr.BulletHit(&gun, &hit, Player.Body(), 0));
        EXPECT_NEAR(1000 - c.fHealth, k.taken, 1e-3f);
        // Each multiplayer row expects exactly one recorded hit, so hits must not carry over from
        // the row before.
        EXPECT_EQ(MultiTestAccess::Shot().hitCount, k.shotHits);
        if (k.shotHits == 0) continue;
        const MultiTestAccess::strShotHit& added = MultiTestAccess::Shot().hits[MultiTestAccess::Shot().hitCount - 1];
        EXPECT_EQ(added.kind, 2);
        EXPECT_EQ(added.target, 42);
        EXPECT_EQ(added.damage, k.damageByte);
        EXPECT_EQ(added.point, hit.m_vPoint);
    }
}

// A client's reported damage is believed up to the most one bullet of its
// weapon can take from that character (here a headshot: 10 x 10).
TEST(CharacterHits, TheServerBoundsAReportedHitByItsWeapon) {
    struct Case {
        const char* what;
        int netMode;
        bool weapon;
        uint8_t reported;
        float taken;
        bool said;
    };
    // A report within the limit is taken as it stands, 60 for 60, with no zone or shooter factor
    // applied again. 250 is cut to 100 and complained about on the console. Without a weapon there
    // is no limit to measure by, so nothing is taken, with the same complaint. A client ignores
    // the report silently.
    const Case cases[] = {
        {"within the weapon's reach", 1, true, 60, 60, false},
        {"the most a headshot can", 1, true, 100, 100, false},
        {"above it", 1, true, 250, 100, true},
        {"no weapon known", 1, false, 30, 0, true},
        {"not the server", 2, true, 60, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CharacterWorld world;
        world.ReadScript(Describe("wrog", "HP 1000"));
        strpostac& c = Made("wrog", {0, 0, 1000});
        MultiTestAccess::SetRole(NetRole(k.netMode));
        // The 99s would allow up to 990 with a headshot, so a report of 250 cut to 100 shows that
        // the limit comes from the first figure, the player's.
        const ItemDescription& gun = Weapon("pistolet", 10, 99, 99);
        PostacMgr.ApplyNetworkHit(&c, k.weapon ? &gun : nullptr, nullptr, k.reported);
        EXPECT_NEAR(1000 - c.fHealth, k.taken, 1e-3f);
        EXPECT_EQ(world.ConsoleSaid("more than its weapon can"), k.said);
    }
}

// A death by a reported hit has to do what a death by a local bullet does: count the hit and the
// kill for the player and the heroes. On the server it also sends one message about the killing.
TEST(CharacterHits, AReportedHitKillsAndCountsThePlayersKill) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog"));
    HeroChatter.Reset();
    PlayerStatus.Reset();
    strpostac& c = Made("wrog", {0, 0, 1000});
    MultiTestAccess::SetRole(NetRole::Server);
    // Marks the shooter's body as a player's before the hit; the counts below are credited to that
    // body.
    Player.Body()->m_nKind = KIND_PLAYER_BODY;
    const ItemDescription& gun = Weapon("pistolet", 100);
    // The reported 100 is within the limit of 100 x 10 and equals the character's whole health, so
    // it dies at exactly 0.
    PostacMgr.ApplyNetworkHit(&c, &gun, Player.Body(), 100);
    EXPECT_TRUE(c.bDead);
    EXPECT_EQ(PlayerStatus.m_iHits[0], 1);
    EXPECT_EQ(PlayerStatus.m_iShotKills[0], 1);
    EXPECT_EQ(HeroChatter.m_iPlayerKills, 1);
    EXPECT_EQ(test::CountSent(M_CHARACTER_KILLED), 1);
}

// A blow: 50 with a melee weapon, 200 bare-handed; armour stops it and a
// weak partner lets it pass on.
TEST(CharacterHits, BlowsByWeaponArmourAndWeakPartner) {
    struct Case {
        const char* description;
        bool meleeWeapon;
        bool taken;
        float damage;
    };
    // The result and the damage are separate. Armour takes the blow (true) but loses nothing,
    // while the weak partner gives false, so the blow can go on to something behind him. The
    // ordinary partner gets the full 50, without the reduction he has against bullets.
    const Case cases[] = {
        {"wrog", true, true, 50}, {"wrog", false, true, 200},   {"pancerny", true, true, 0},
        {"slaby", true, false, 0}, {"partner", true, true, 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.description) + (k.meleeWeapon ? " knife" : " fist"));
        CharacterWorld world;
        world.ReadScript(HitWorldScript());
        PlayerStatus.Reset();
        strpostac& c = Made(k.description, {0, 0, 1000});
        c.fHealth = kFullHealth;
        // The weapon's own figure is 0, so the 50 or 200 comes from the kind of blow, chosen by
        // the Melee flag.
        ItemDescription& blade = Weapon("noz", 0);
        blade.Melee = k.meleeWeapon;
        const IntersectResult hit = HitOn(c);
        EXPECT_EQ(PostacMgr.MeleeHit(&blade, &hit, Player.Body()), k.taken);
        EXPECT_NEAR(kFullHealth - c.fHealth, k.damage, 1e-3f);
        // The blow counts as a hit in every row, even when armour stops it or it passes on.
        EXPECT_EQ(PlayerStatus.m_iMeleeHits[0], 1);
    }
}

// A bare-handed blow of 200 is more than the 100 health of a character without an HP line. The
// kill goes into m_iKills, not into the m_iShotKills that bullets raise.
TEST(CharacterHits, AKillingBlowKillsAndCounts) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog"));
    PlayerStatus.Reset();
    strpostac& c = Made("wrog", {0, 0, 1000});
    const ItemDescription& fist = Weapon("piesc", 0);
    const IntersectResult hit = HitOn(c);
    EXPECT_TRUE(PostacMgr.MeleeHit(&fist, &hit, Player.Body()));
    EXPECT_TRUE(c.bDead);
    EXPECT_EQ(PlayerStatus.m_iKills[0], 1);
    EXPECT_EQ(PlayerStatus.m_iKills[1], 1);
}

// Power 1 reaches 1240 units and deals 600 at its centre, less with
// distance; a wall between, or being the partner, keeps a character whole.
// The blast is heard and seen once all are hurt.
TEST(CharacterHits, AnExplosionFallsOffWithDistanceAndAWallStopsIt) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog", "HP 1000") + Partner("partner"));
    CharacterWorld::PlacePlayer({0, 56, -5000});   // the player's body would block the blast too
    const Vec3 centre{0, 0, 0};
    struct Case {
        const char* name;
        Vec3 at;
        float damage;
    };
    // The damage is 600 x (1240 - distance) / 1240: at 620 half of it, 300; at 1000 about 116; at
    // 1300 nothing, as that is beyond the reach. `za_sciana` is also 1000 away and would lose the
    // same 116 without the wall.
    const Case cases[] = {
        {"przy", {0, 0, 620}, 300},
        {"dalej", {1000, 0, 0}, 600.0f * 240 / 1240},
        {"poza", {0, 0, -1300}, 0},
        {"za_sciana", {-1000, 0, 0}, 0},
    };
    // The wall crosses the line from the centre to `za_sciana` at x -600 to -560 and touches none
    // of the lines to the other characters.
    world.paths.Box({-600, 0, -200}, {-560, 400, 200});
    for (const Case& k : cases) Made("wrog", k.at, k.name);
    // Only 300 from the centre with nothing between, where another character would lose about 455,
    // so his unchanged health comes from being the partner.
    strpostac& partner = Made("partner", {0, 0, -300});
    const float partnerHealth = partner.fHealth;

    PostacMgr.HandleExplosion(&centre, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(kFullHealth - PostacMgr.FindCharacterByName(k.name)->fHealth, k.damage, 0.01f);
    }
    EXPECT_EQ(partner.fHealth, partnerHealth);
    const std::vector<strAlarm> alarms = UsedAlarms();
    // One alarm for the whole blast, however many it hurt. Nobody dies here, and a death would add
    // an alarm of its own.
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].position, centre);
    EXPECT_EQ(alarms[0].hearingRadius, 640);
    EXPECT_EQ(alarms[0].clearLineRadius, 1200);
    EXPECT_EQ(alarms[0].sightRange, 3000);
    EXPECT_EQ(alarms[0].lifetime, 1 + 1) << "an alarm lives its count plus one";
}

// The character stands right at the centre, where the smallest real blast would hurt most. NaN
// needs its own row because every ordered comparison with it is false: a test for power at or
// below 0 would let it through and turn the health into NaN.
TEST(CharacterHits, AnExplosionWithoutPowerDoesNothing) {
    for (const float power : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(power);
        CharacterWorld world;
        world.ReadScript(Describe("wrog"));
        strpostac& c = Made("wrog", {0, 0, 0});
        const Vec3 centre{0, 0, 0};
        PostacMgr.HandleExplosion(&centre, power);
        EXPECT_EQ(c.fHealth, 100);
        EXPECT_FALSE(std::isnan(c.fHealth));
        EXPECT_TRUE(UsedAlarms().empty());
    }
}

// The first character in the table takes its threshold phase; the blast goes
// on to the one behind it, kills it, and is still heard.
TEST(CharacterHits, AnExplosionGoesOnPastACharacterThatTakesAThresholdPhase) {
    CharacterWorld world;
    world.ReadScript(Describe("twardy", "HP 1000\nhealth_detect_faza 900 ranny", "faza ranny\nanimacja stoi\n") +
                     Describe("wrog") + Describe("skrzynia", "destroy_on_death") +
                     Describe("swiety", "", "faza swiety\nimmortal\n"));
    PlayerStatus.Reset();
    CharacterWorld::PlacePlayer({0, 56, -5000});
    // The four stand on different sides of the centre, so no body shields another. At 300 units
    // the blast deals about 455 and at 400 about 406. The tough one falls from 1000 to about 545,
    // past its threshold of 900; the others have 100 and would all die but for their own rules.
    strpostac& tough = Made("twardy", {0, 0, 300});
    PostacMgr.SetFaza(&tough, "stoi", 0);
    strpostac& behind = Made("wrog", {300, 0, 0});
    strpostac& crate = Made("skrzynia", {0, 0, -400});
    strpostac& saint = Made("swiety", {-300, 0, 0});
    PostacMgr.SetFaza(&saint, "swiety", 0);
    // The test means something only if the character that changes phase comes first in the table.
    // If slots were handed out in another order, this fails instead of letting the test pass for
    // nothing.
    ASSERT_LT(&tough - PostacMgr.Characters().data(), &behind - PostacMgr.Characters().data());

    const Vec3 centre{0, 0, 0};
    PostacMgr.HandleExplosion(&centre, 1);
    EXPECT_STREQ(tough.pActFaza->name, "ranny");
    EXPECT_TRUE(behind.bDead);
    // Only the ordinary death counts as a kill; the crate that is removed does not.
    EXPECT_EQ(PlayerStatus.m_iKills[0], 1);
    EXPECT_TRUE(crate.bDelete) << "destroy_on_death: gone, not dead";
    EXPECT_FALSE(crate.bDead);
    EXPECT_EQ(saint.fHealth, 1);
    EXPECT_EQ(UsedAlarms().size(), 2u) << "the death's and the blast's";
}

// A hazard kills what stands in it, but not an immortal phase; the partner is
// put 128 before a far player, or 128 past a near one.
TEST(CharacterHits, AHazardKillsAnEnemyAndMovesThePartnerBesideThePlayer) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog", "", "faza swiety\nimmortal\nanimacja stoi\n") + Partner("partner"));
    HOBJECT pit = world.paths.Box({-200, 0, 800}, {200, 200, 1200}, KILL_CHARACTERS, "dol", 0);
    ASSERT_NE(pit, nullptr);
    // 300 is the distance from the middle of this box to its corners: the root of 200² + 100² +
    // 200².
    pit->m_fRange = 300;
    // The hazard is put straight into the first slot of the table that CheckHazards goes through,
    // and the check is then called for one character at a time, without running a frame.
    PostacMgrTestAccess::Hazards()[0] = pit;

    strpostac& victim = Made("wrog", {0, 0, 1000});
    PostacMgrTestAccess::CheckHazards(&victim);
    EXPECT_TRUE(victim.bDead);

    strpostac& saint = Made("wrog", {100, 0, 1000}, "swiety");
    PostacMgr.SetFaza(&saint, "swiety", 0);
    PostacMgrTestAccess::CheckHazards(&saint);
    EXPECT_FALSE(saint.bDead);

    // 800 units past the far side of the box, so a hazard must not kill merely because it is in
    // the table.
    strpostac& outside = Made("wrog", {0, 0, 2000}, "obok");
    PostacMgrTestAccess::CheckHazards(&outside);
    EXPECT_FALSE(outside.bDead);

    struct Case {
        Vec3 player;
        float fromPlayer;   // along the line from the partner to the player: negative before
    };
    // The partner starts at z 1000, so the line to the player runs towards smaller z. For the
    // player at -1000 he lands at -1000 + 128 = -872, short of him; for the player at 400 he lands
    // at 400 - 128 = 272, beyond him.
    for (const Case& k : {Case{{0, 0, -1000}, -128}, Case{{0, 0, 400}, 128}}) {
        SCOPED_TRACE(k.player.z);
        CharacterWorld::PlacePlayer(k.player);
        strpostac& partner = Made("partner", {0, 0, 1000});
        // All four are set so that the check below shows each one cleared; one left over would let
        // him carry on with a movement that began at his old place.
        partner.bMoving = partner.bOnBezier = partner.bPartnerRunning = partner.bDoorAhead = true;
        PostacMgrTestAccess::CheckHazards(&partner);
        EXPECT_FALSE(partner.bDead);
        EXPECT_NEAR(partner.vPos.x, 0, 1e-3f);
        EXPECT_NEAR(partner.vPos.z, k.player.z - k.fromPlayer, 1e-2f);
        EXPECT_FALSE(partner.bMoving || partner.bOnBezier || partner.bPartnerRunning || partner.bDoorAhead);
        // The body has to be moved together with the character's position, or he would be drawn
        // and hit where he stood before.
        EXPECT_EQ(partner.hObject->m_vPosition, partner.vPos);
        // Removed so that the next row makes a new partner, back inside the hazard at z 1000.
        PostacMgrTestAccess::DeleteCharacter(&partner);
    }
}

}  // namespace
