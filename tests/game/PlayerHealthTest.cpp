// The player's health: regeneration and caps, God, the heartbeat, the frames and
// states that hold changes back, spawn protection, damage by difficulty, mode and
// level, bullets, explosions, and what fire and the quick-load key do after death.
#include "tests/game/PlayerTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"

#include "collision/EIntersectSegment.h"
#include "game/CItemMgr.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace playertest;

namespace {

// Drives the player's health code in small steps and checks the numbers it leaves in the global
// PlayerStatus. HandleHealth takes a change, applies it to health and cap, and runs one frame's
// recovery; TakeDamage, BulletHit and OnExplosion scale a blow before it reaches health. A test
// sets health and cap, makes such calls and compares the loss with a value worked out by hand. The
// PlayerDeath tests start with a killed player, run whole frames with a key held and read the
// recorded load requests. Because the state is global, the loops put it back before each case.
constexpr const char* kHeartbeat = "sounds\\hero\\serducho.wav";

class PlayerHealth : public PlayerWorld {
protected:
    // Recovery is scaled by the stored frame time. Many tests call HandleHealth directly, outside
    // a running frame, so the time is set here; with kDt a hundredth of a second, 100 calls make
    // one second.
    PlayerHealth() { PlayerTestAccess::FrameTime() = kDt; }
    // Health climbs while it is below the cap, so tests pass equal values to leave no recovery
    // pending. Apart from the slow recovery below 25, a later difference then comes from the call
    // under test.
    static void SetHealth(float health, float cap) {
        PlayerStatus.m_fHealth = health;
        PlayerStatus.m_fHealthCap = cap;
    }
};

TEST_F(PlayerHealth, AMedkitRaisesTheCapAndHealthClimbsToItAtEightPerSecond) {
    SetHealth(30, 30);
    // This call already runs one recovery step, so the loop adds 99 more: 100 steps x 0.01 s x 8
    // gives 30 + 8 = 38, while the cap jumps at once to 30 + 50 = 80.
    Player.HandleHealth(50, false);
    for (int i = 1; i < 100; ++i) Player.HandleHealth(0, false);   // one second in all
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealthCap, 80.0f);
    EXPECT_NEAR(PlayerStatus.m_fHealth, 38.0f, 0.01f);
}

TEST_F(PlayerHealth, DamageLowersHealthAndCapTogetherSoNothingRegenerates) {
    SetHealth(90, 90);
    // Both values go from 90 to 50. If the cap stayed at 90, the 300 empty calls would heal the
    // wound at 8 a second.
    Player.HandleHealth(-40, false);
    for (int i = 0; i < 300; ++i) Player.HandleHealth(0, false);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 50.0f);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealthCap, 50.0f);
}

TEST_F(PlayerHealth, BelowTwentyFiveHealthComesBackSlowlyOnlyWhileStandingStill) {
    SetHealth(20, 20);
    // Health equals the cap here, so the fast climb has nothing to do; 100 steps yield one point,
    // from 20 to 21.
    for (int i = 0; i < 100; ++i) Player.HandleHealth(0, false);
    EXPECT_NEAR(PlayerStatus.m_fHealth, 21.0f, 0.01f);
    PlayerTestAccess::MovingOnGround() = true;
    for (int i = 0; i < 100; ++i) Player.HandleHealth(0, false);
    EXPECT_NEAR(PlayerStatus.m_fHealth, 21.0f, 0.01f);
    PlayerTestAccess::MovingOnGround() = false;
    // Ten seconds at one point a second would reach 31 from 21; the exact 25 shows that slow
    // recovery stops at its limit.
    for (int i = 0; i < 1000; ++i) Player.HandleHealth(0, false);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 25.0f);
}

TEST_F(PlayerHealth, GodKeepsHealthAtOneAndThePlayerAlive) {
    GameSettings.God = true;
    PlayerTestAccess::MovingOnGround() = true;   // no slow recovery on top
    SetHealth(0.5f, 0.5f);
    Player.HandleHealth(0, false);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 1.0f);
    Player.HandleHealth(-500, false);
    EXPECT_GE(PlayerStatus.m_fHealth, 1.0f);
    EXPECT_FALSE(PlayerStatus.m_bDead);
}

TEST_F(PlayerHealth, HealthBelowOneKills) {
    SetHealth(10, 10);
    // Leaves 10 - 9.5 = 0.5: still above zero, but below one, which counts as dead.
    Player.HandleHealth(-9.5f, true);
    EXPECT_TRUE(PlayerStatus.m_bDead);
    // Death is handled within the same call that caused it, so the death clock already shows one
    // frame.
    EXPECT_FLOAT_EQ(Player.DeathTime(), kDt);   // the first death step ran
}

// The sound marks a downward crossing of 50 or 20, not being below it. A drop from 60 to 15 passes
// both marks and still plays one beat.
TEST_F(PlayerHealth, OneHeartbeatPerCallWhateverMarksArePassed) {
    struct Case {
        float from, change;
        int beats;
    } cases[] = {
        {60, -5, 0},    // stays above 50
        {60, -15, 1},   // crosses 50
        {30, -15, 1},   // crosses 20
        {60, -45, 1},   // crosses 50 and 20 in one call
        {49, -1, 0},    // already below 50, stays above 20
    };
    for (const Case& c : cases) {
        // The sound record grows from case to case, so each case counts the difference.
        const int before = Count2D(kHeartbeat);
        PlayerStatus.m_bDead = false;
        SetHealth(c.from, c.from);
        Player.HandleHealth(c.change, false);
        EXPECT_EQ(Count2D(kHeartbeat) - before, c.beats) << c.from << " " << c.change;
    }
}

TEST_F(PlayerHealth, NothingChangesBeforeFrameSixtyWhileDeadUnderAForcedCameraOrTheLetterbox) {
    const std::function<void()> holds[] = {
        [] { MainGame.SetWorldFrame(59); },
        [] { PlayerStatus.m_bDead = true; },
        [] { EngineTestAccess::CameraForced() = true; },
        [] { Panel.SetLetterbox(true); },
    };
    // All four conditions are put back before one is applied, so each is shown to hold changes
    // back by itself. The order matters: a reset after hold() would undo it.
    for (const auto& hold : holds) {
        SetHealth(40, 40);
        PlayerStatus.m_bDead = false;
        MainGame.SetWorldFrame(300);
        EngineTestAccess::CameraForced() = false;
        Panel.SetLetterbox(false);
        hold();
        // Damage and healing are both tried, and the cap is checked as well as health, since a cap
        // raised to 90 would let health climb later.
        Player.HandleHealth(-30, false);
        Player.HandleHealth(50, false);
        EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 40.0f);
        EXPECT_FLOAT_EQ(PlayerStatus.m_fHealthCap, 40.0f);
    }
}

TEST_F(PlayerHealth, SpawnProtectionInMultiplayerIgnoresDamageButNotHealing) {
    MultiTestAccess::SetRole(NetRole::Server);
    // Protection covers spawn times below five seconds: 4.9 is still inside it and 5.0 is already
    // outside.
    PlayerTestAccess::TimeSinceSpawn() = 4.9f;
    SetHealth(60, 60);
    Player.HandleHealth(-30, false);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 60.0f);
    Player.HandleHealth(20, false);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealthCap, 80.0f);
    PlayerTestAccess::TimeSinceSpawn() = 5.0f;
    Player.HandleHealth(-30, false);
    // Health is about 60 plus a few hundredths of recovery before this blow, so it ends near 30;
    // the bound of 40 leaves room for those steps.
    EXPECT_LT(PlayerStatus.m_fHealth, 40.0f);
}

TEST_F(PlayerHealth, InvariantsHoldAfterEveryStep) {
    // The list mixes blows larger than the health left, a heal far over the maximum and zero
    // changes, so both ends of the range are pushed against.
    const float changes[] = {-7, 50, 0, -120, 300, -0.5f, 12, -33, 0, 50, -99, 8};
    PlayerStatus.m_fMaxHealth = 100;
    for (int round = 0; round < 3; ++round)
        for (float c : changes) {
            // A dead player ignores changes, so without reviving him the rest of the list would
            // test nothing. Health under one is lifted to 5 for the same reason: he would die
            // again at the next step.
            PlayerStatus.m_bDead = false;
            if (PlayerStatus.m_fHealth < 1) SetHealth(5, 5);
            Player.HandleHealth(c, false);
            const struct PlayerStatus& s = PlayerStatus;
            EXPECT_LE(0.0f, s.m_fHealth);
            EXPECT_LE(s.m_fHealth, s.m_fHealthCap);
            EXPECT_LE(s.m_fHealthCap, s.m_fMaxHealth);
        }
}

// The factors are 0.45, 0.8 and 1.8 for difficulties 0, 1 and 2, and 1 for another value such as
// 7. An easy level multiplies by a further 0.3: on difficulty 1, 10 x 0.8 x 0.3 = 2.4.
TEST_F(PlayerHealth, DamageIsScaledByDifficultyAndTheEasyLevel) {
    struct Case {
        int difficulty;
        bool easy;
        float taken;   // of 10
    } cases[] = {
        {0, false, 4.5f}, {1, false, 8.0f}, {2, false, 18.0f}, {7, false, 10.0f},
        {0, true, 1.35f}, {1, true, 2.4f},  {2, true, 5.4f},
    };
    strai level;
    for (const Case& c : cases) {
        SetHealth(100, 100);
        GameSettings.Difficulty = c.difficulty;
        level.easy = c.easy;
        GameAI.m_pCurrentLevel = &level;
        Player.TakeDamage(Vec3{100, 0, 0}, 10, false);
        EXPECT_NEAR(100.0f - PlayerStatus.m_fHealth, c.taken, 1e-4f) << c.difficulty << " " << c.easy;
    }
}

// Two scalings follow each other: the bullet's own by session and mode, then TakeDamage's by
// difficulty. In mode 0 on difficulty 1 the loss is 10 x 1.2 x 0.8 = 9.6; in a team mode on
// difficulty 2 it is 10 x 0.5 x 1.8 = 9.
TEST_F(PlayerHealth, BulletDamageBySessionAndGameMode) {
    struct Case {
        int netMode, gameMode, difficulty;
        float taken;   // before the difficulty factor of TakeDamage
    } cases[] = {
        {0, 0, 1, 30.0f},          // single player: Enemy_Hit 20 x 1.5
        {1, 0, 0, 10.0f},          // mode 0: Hit 10
        {1, 0, 1, 12.0f},          // x 1.2 on normal
        {1, 0, 2, 15.0f},          // x 1.5 on hard
        {1, 1, 1, 10 * 0.75f * 1.2f},
        {2, 2, 2, 5.0f},           // team modes: x 0.5, no difficulty
        {2, 3, 1, 5.0f},
    };
    ItemDescription weapon;
    // Different values show which field was used: single player reads Enemy_Hit, the multiplayer
    // cases read Hit.
    weapon.Hit = 10;
    weapon.Enemy_Hit = 20;
    HOBJECT enemy = AddBox("enemy", {300, 0, 0}, {340, 100, 40});
    for (const Case& c : cases) {
        SetHealth(100, 100);
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MultiTestAccess::OwnAlive() = true;   // spawned in the session
        MultiTestAccess::GameMode() = c.gameMode;
        GameSettings.Difficulty = c.difficulty;
        // Well past the five seconds of spawn protection, which would otherwise swallow the
        // multiplayer hits.
        PlayerTestAccess::TimeSinceSpawn() = 100;
        // A value other than zero, so that the zero expected below proves the hit restarted the
        // timer.
        PlayerTestAccess::TimeSinceHit() = 3;
        IntersectResult hit;
        hit.m_hObject = Player.Body();
        const size_t before = Sounds(true).size();
        EXPECT_TRUE(PlayerTestAccess::BulletHit(&weapon, &hit, enemy));
        const float factor = c.difficulty == 0 ? 0.45f : c.difficulty == 1 ? 0.8f : 1.8f;
        EXPECT_NEAR(100.0f - PlayerStatus.m_fHealth, c.taken * factor, 1e-3f) << c.netMode << c.gameMode;
        EXPECT_FLOAT_EQ(Player.TimeSinceHit(), 0.0f);
        const std::vector<std::string> sounds = Sounds(true);
        ASSERT_EQ(sounds.size(), before + 1);
        // A search from position 0 tests for a prefix; the rest of the file name is left open.
        EXPECT_EQ(sounds.back().rfind("sounds\\hero\\wcialo", 0), 0u);
    }
}

TEST_F(PlayerHealth, APartnersBulletIsTakenSilentlyAndOthersAreNotTaken) {
    ItemDescription weapon;
    weapon.Enemy_Hit = 20;
    // The partner's body as the character manager marks it: on the player's side.
    HOBJECT partner = AddBox("partner", {300, 0, 0}, {340, 100, 40});
    partner->m_bSide = 1;
    IntersectResult hit;
    hit.m_hObject = Player.Body();
    // True means the bullet was dealt with, not that it hurt: health stays full and no sound is
    // played.
    EXPECT_TRUE(PlayerTestAccess::BulletHit(&weapon, &hit, partner));
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 100.0f);
    EXPECT_TRUE(Sounds(true).empty());

    HOBJECT enemy = AddBox("enemy", {-340, 0, 0}, {-300, 100, 40});
    // Four refusals follow: no shooter, the player as his own shooter, no hit result, and a hit on
    // some other object. Each returns false and leaves health alone.
    EXPECT_FALSE(PlayerTestAccess::BulletHit(&weapon, &hit, nullptr));
    EXPECT_FALSE(PlayerTestAccess::BulletHit(&weapon, &hit, Player.Body()));
    EXPECT_FALSE(PlayerTestAccess::BulletHit(&weapon, nullptr, enemy));
    hit.m_hObject = enemy;
    EXPECT_FALSE(PlayerTestAccess::BulletHit(&weapon, &hit, enemy));
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 100.0f);
}

// Two distances count. Up to four radii, 2560 units, the blast restarts the timer; within one
// radius, 640, it also hurts if nothing stands between. At 320 the loss is (1 - 320 / 640) x 20 x
// 2 = 20.
TEST_F(PlayerHealth, ExplosionBands) {
    // Power 1: radius 640 around a centre on the x axis; a wall may stand
    // between the blast and the player.
    struct Case {
        float distance;
        bool blocked;
        bool resetsTimer;
        float taken;   // difficulty 1 doubles (1 - d / r) x 20
    } cases[] = {
        {2561, false, false, 0}, {2000, false, true, 0}, {641, false, true, 0},
        {320, true, true, 0},    {320, false, true, 20}, {0, false, true, 40},
    };
    GameSettings.Difficulty = 1;
    HOBJECT wall = AddBox("wall", {100, 0, -500}, {120, 400, 500});
    for (const Case& c : cases) {
        SetHealth(100, 100);
        PlayerTestAccess::TimeSinceExplosion() = 3;
        // The wall stays in place for all cases; the NOINTERSECT flag alone decides whether it
        // blocks the line from the blast.
        Engine.SetObjectFlags(wall, c.blocked ? OF_DEFAULT : OF_DEFAULT | NOINTERSECT, 0xFFFFFFFFu);
        PlayerTestAccess::OnExplosion(Player.Position() + Vec3{c.distance, 0, 0}, 1.0f);
        EXPECT_EQ(Player.TimeSinceExplosion() == 0, c.resetsTimer) << c.distance;
        EXPECT_NEAR(100.0f - PlayerStatus.m_fHealth, c.taken, 1e-3f) << c.distance;
    }
    SetHealth(100, 100);
    PlayerTestAccess::OnExplosion(Player.Position(), 0.0f);   // no radius: nothing, and no division by it
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 100.0f);
}

class PlayerDeath : public PlayerHealth {
protected:
    // Kills the player before each test. The killing call already runs the first death step, so
    // the death clock starts at 0.01; requests are cleared so that a test sees just its own.
    PlayerDeath() {
        std::snprintf(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), "worlds\\level2.w");
        Player.HandleHealth(-200, false);
        Requests().clear();
    }
};

TEST_F(PlayerDeath, FireIsIgnoredForTwoSecondsThenLoadsTheAutomaticSaveOfThisWorld) {
    ASSERT_TRUE(PlayerStatus.m_bDead);
    WriteSave("_auto", "WORLDS\\Level2.w");
    Hold(CPlayer::kActionFire);
    // 195 frames bring the death clock to 1.96 s, short of the two seconds; the next ten take it
    // to 2.06.
    Frames(195);
    EXPECT_TRUE(Requests().empty());
    Frames(10);
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(Requests()[0], "SaveMgr::AutoLoad");
    EXPECT_FALSE(Menu.IsOn());
}

// Fire after death loads the automatic save whichever world it was made in;
// with none, or one the load refuses, the player stays dead with the load's
// console line, and the menu stays off.
TEST_F(PlayerDeath, FireLoadsTheAutomaticSaveOfAnyWorld) {
    struct Case {
        const char* what;
        const char* autoWorld;   // null: no automatic save
        bool damaged;            // a header of another version
        const char* line;        // the load's own console line, or null
    } cases[] = {
        {"another world", "worlds\\level1.w", false, nullptr},
        {"none", nullptr, false, "Saved game not found: save\\_auto.sav"},
        {"another version", "worlds\\level2.w", true, nullptr},
    };
    Hold(CPlayer::kActionFire);
    for (const Case& c : cases) {
        // Removes the save of the case before, or the case without one would find it. std::remove
        // takes a host path, so the scene's root is put in front.
        std::remove((scene.Root() + "/save/_auto.sav").c_str());
        if (c.autoWorld) WriteSave("_auto", c.autoWorld);
        if (c.damaged) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(plat::ReadWholeFile("save\\_auto.sav", bytes));
            ASSERT_GE(bytes.size(), 4u);
            // Overwrites the first four bytes, which hold the version, with a number one too high,
            // so the load refuses the file.
            plat::StoreU32(bytes.data(), uint32_t(SaveMgr::kVersion + 1));
            ASSERT_TRUE(plat::WriteWholeFile("save\\_auto.sav", bytes.data(), bytes.size()));
        }
        Requests().clear();
        Menu.Off();
        // Puts the clock past the two-second wait, so the held fire key acts in the very next
        // frame.
        PlayerTestAccess::DeathTime() = 2.5f;
        Frames(1);
        ASSERT_FALSE(Requests().empty()) << c.what;
        EXPECT_EQ(Requests()[0], "SaveMgr::AutoLoad") << c.what;
        // A failed automatic load must not fall back to the quick save.
        EXPECT_EQ(std::count(Requests().begin(), Requests().end(), "SaveMgr::QuickLoad"), 0) << c.what;
        EXPECT_FALSE(Menu.IsOn()) << c.what;
        if (c.line) EXPECT_TRUE(scene.ConsoleSaid(c.line)) << c.what;
    }
}

// Twenty held frames make one request. The released frames in between let the second press count
// as new, so two requests are expected in all.
TEST_F(PlayerDeath, TheQuickLoadKeyActsOncePerPress) {
    Hold(PlayerTestAccess::kActionQuickLoad);
    Frames(20);
    Release(PlayerTestAccess::kActionQuickLoad);
    Frames(5);
    Hold(PlayerTestAccess::kActionQuickLoad);
    Frames(5);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"SaveMgr::QuickLoad", "SaveMgr::QuickLoad"}));
}

TEST_F(PlayerDeath, TheDeathCameraSinksTowardsTheGround) {
    const Vec3 start = PlayerTestAccess::DeathCameraPosition();
    // The ground is put 59 below the player's centre, about the height at which he stands.
    PlayerTestAccess::GroundPoint() = Player.Position() - Vec3{0, 59, 0};
    Frames(300);
    Vec3 eye;
    Camera.GetPosition(&eye);
    // Exact equality holds because the sinking stops at 24 above the ground point and three
    // seconds are enough to get there.
    EXPECT_FLOAT_EQ(eye.y, PlayerTestAccess::GroundPoint().y + 24);
    EXPECT_LT(eye.y, start.y);
    // 300 frames plus the step run by the killing call in the constructor.
    EXPECT_NEAR(Player.DeathTime(), 3.01f, 1e-3f);
}

}  // namespace
