// Firing: the cadence of a held trigger, the last-cartridge animation, the
// reload and the switch when a weapon runs dry, near hits resolved at once
// and far ones by a streak, the shotgun's pellets, reload arithmetic and the
// rocket launcher's draw.
#include "tests/game/WeaponTestSupport.h"

#include <cmath>
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

using weapontest::WeaponWorld;

class WeaponFire : public WeaponWorld {
public:
    // A wall across the view whose face lies `distance` in front of the muzzle
    // of a weapon with a model.
    void WallAt(float distance, float x = 0) {
        const float face = kEye.z + weapontest::kMuzzleAhead + distance;
        AddBox("wall", {x - 1000, 0, face}, {x + 1000, 1000, face + 20});
    }
    // The live streak of the effect manager, or null.
    static const strFX* Streak() {
        for (int i = 1; i < CFX::MAX_FX; ++i)
            if (FX.m_FX[i].active && FX.m_FX[i].type == FX_TRACER) return &FX.m_FX[i];
        return nullptr;
    }
};

// Fire held with a frame of 1/64 s and a delay of 8 frames: shots at frames
// 0, 8 and 16, the last on the last cartridge; at frame 24 the empty weapon
// reloads, and once the reload has played it is idle again.
TEST_F(WeaponFire, AHeldTriggerFiresEveryShootDelayThenReloads) {
    ItemDescription* rifle = Describe("HKMP7", 2, 0, 20, 90);
    rifle->Shoot_Delay = 0.125f;
    CopyText(rifle->Anim_Last_Bullet_Shoot, sizeof rifle->Anim_Last_Bullet_Shoot, "last_shoot");
    ItemInstance* weapon = Carry(rifle, 3, 10, true);
    Draw(weapon);

    constexpr float kFrame = 1.0f / 64;
    std::vector<int> shotFrames;
    for (int frame = 0; frame < 25; ++frame) {
        const int before = weapon->magazine;
        Bronie.Fire();
        if (weapon->magazine < before) shotFrames.push_back(frame);
        if (frame == 16) {
            EXPECT_STREQ(Bronie.m_szAnim, "last_shoot");
        }
        if (frame == 8) {
            EXPECT_STREQ(Bronie.m_szAnim, "shoot");
        }
        Step(1, kFrame);
    }
    EXPECT_EQ(shotFrames, (std::vector<int>{0, 8, 16}));
    EXPECT_EQ(PlayerStatus.m_iShots[0], 3);
    EXPECT_EQ(PlayerStatus.m_iShots[1], 3);
    EXPECT_EQ(Bronie.m_iAction, kActionReload);
    EXPECT_STREQ(Bronie.m_szAnim, "reload");
    EXPECT_EQ(weapon->magazine, 10);
    EXPECT_EQ(weapon->spare, 0);

    Step(40, kFrame);   // the reload plays out
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
    EXPECT_STREQ(Bronie.m_szAnim, "idle");
}

TEST_F(WeaponFire, AWeaponRunDryWithoutSpareGivesWayToALoadedOneInGroupOrder) {
    ItemInstance* pistol = Carry(Describe("HKP2000", 1, 0), 1, 0);
    ItemInstance* glock = Carry(Describe("Glock", 0, 0), 5, 0);
    ItemInstance* emptyRifle = Carry(Describe("ColtM4", 3, 0), 0, 10);
    ItemInstance* loadedRifle = Carry(Describe("HKMP7", 3, 2), 5, 0);
    ItemInstance* launcher = Carry(Describe("rlauncher", 4, 0), 1, 0);
    for (ItemInstance* w : {glock, emptyRifle, loadedRifle, launcher}) Bronie.TakeWeapon(w);
    Draw(pistol);

    Bronie.Fire();
    EXPECT_EQ(pistol->magazine, 0);
    Step(40);   // the shot ends, the reload finds no spare, the pistol goes down
    EXPECT_EQ(Bronie.m_pCurrentWeapon, loadedRifle);
}

TEST_F(WeaponFire, TheLastLoadedWeaponRunDryIsPutAway) {
    ItemInstance* pistol = Carry(Describe("HKP2000", 1, 0), 1, 0);
    Draw(pistol);
    Bronie.Fire();
    Step(40);
    EXPECT_EQ(Bronie.m_pCurrentWeapon, nullptr);
    EXPECT_EQ(Bronie.m_pSlots[5], pistol);
}

// A hit within 640 units of the muzzle is resolved in the shot's own frame;
// a farther one is met by a streak that the effects fly. In multiplayer the
// near range is the whole shot and no streak flies.
TEST_F(WeaponFire, NearHitsAreResolvedAtOnceAndFarOnesByAStreak) {
    const struct {
        float distance;
        int netMode;
        bool atOnce;
    } cases[] = {{600, 0, true}, {700, 0, false}, {700, 1, true}};
    int wall = 0;
    for (const auto& c : cases) {
        MultiTestAccess::SetRole(NetRole(c.netMode));
        ItemDescription* rifle = Describe("ColtM4", wall, 0);
        rifle->Unique_Id = 7;
        ItemInstance* weapon = Carry(rifle, 30, 0, true);
        Draw(weapon);
        WallAt(c.distance, float(wall) * 5000);
        Look(kEye + Vec3{float(wall) * 5000, 0, 0}, {0, 0, 1});   // each wall in a place of its own
        Step(1);
        Forget();

        Bronie.Fire();
        EXPECT_EQ(Count("CMainGame::BulletHit"), c.atOnce ? 1 : 0) << c.distance << " " << c.netMode;
        const strFX* streak = Streak();
        ASSERT_EQ(streak != nullptr, !c.atOnce) << c.distance << " " << c.netMode;
        if (streak) {
            EXPECT_NEAR(Length(streak->velocity), CBronie::kStreakSpeed, 1.0f);
            EXPECT_EQ(streak->owner, Player.Body());
            EXPECT_EQ(streak->weapon, rifle);
            EXPECT_EQ(streak->lifeTime, 5.0f);
            // It starts 640 units along the shot.
            const Vec3 muzzle = kEye + Vec3{float(wall) * 5000, 0, weapontest::kMuzzleAhead};
            EXPECT_NEAR(Length(streak->position - muzzle), 640.0f, 1.0f);
        }
        if (c.netMode != 0) {
            EXPECT_EQ(test::CountSent(M_SHOT), 1);
            EXPECT_EQ(MultiTestAccess::Shot().weapon, 7);
        }
        Step(5);
        EXPECT_EQ(Count("CMainGame::BulletHit"), 1) << c.distance << " " << c.netMode;
        EXPECT_EQ(Streak(), nullptr);
        Bronie.ReleaseCurrentWeapon();
        ++wall;
    }
}

TEST_F(WeaponFire, StreaksFlyAtTheirSpeedAndNotInMultiplayer) {
    const struct {
        bool bright;
        int netMode;
        float speed;   // 0: none starts
    } cases[] = {{false, 0, CBronie::kStreakSpeed}, {true, 0, CBronie::kBrightStreakSpeed}, {false, 2, 0}};
    for (const auto& c : cases) {
        FX.RemoveAllFX();
        MultiTestAccess::SetRole(NetRole(c.netMode));
        ItemDescription* desc = Describe("Scorpion", 4, 0);
        desc->Bright_Bullet = c.bright;
        ItemInstance* weapon = Carry(desc, 20, 0);
        const Vec3 start{0, 100, 0};
        ERotation along;
        along.SetDirection(Vec3{1, 0, 0});
        Bronie.FireTracer(weapon, &start, &along, nullptr);
        const strFX* streak = Streak();
        ASSERT_EQ(streak != nullptr, c.speed > 0) << c.bright << " " << c.netMode;
        if (!streak) continue;
        EXPECT_NEAR(streak->velocity.x, c.speed, 0.5f);
        EXPECT_EQ(streak->brightTracer, c.bright);
        EXPECT_EQ(streak->scale.z, 32.0f);
    }
    Bronie.FireTracer(nullptr, nullptr, nullptr, nullptr);   // nothing to fire
}

TEST_F(WeaponFire, AShotgunShotIsSixPellets) {
    ItemDescription* desc = Describe("Remington", 1, 1, 8, 80);
    desc->Shotgun = true;
    ItemInstance* shotgun = Carry(desc, 8, 0, true);
    Draw(shotgun);
    WallAt(300);
    Step(1);
    Forget();
    Bronie.Fire();
    EXPECT_EQ(shotgun->magazine, 7);
    EXPECT_EQ(PlayerStatus.m_iShots[0], 6);
    EXPECT_EQ(PlayerStatus.m_iShots[1], 6);
    EXPECT_EQ(Count("CMainGame::BulletHit"), 6);
}

TEST_F(WeaponFire, AShotKicksTheViewUpwards) {
    ItemInstance* pistol = Carry(Describe("HKP2000", 1, 0), 13, 0);
    Draw(pistol);
    plat::SeedRandom(7);
    Mouse.m_Current.pitch = 0.0;
    Mouse.m_Current.yaw = 0.0;
    pistol->desc->HitBack = 3.0f;
    Bronie.Fire();
    // k = (0 + pi/2) x 0.2, the kick below k x 0.04 either way sideways.
    EXPECT_LT(Mouse.m_Current.pitch, 0.0);
    EXPECT_GT(Mouse.m_Current.pitch, -0.32 * 0.04);
    EXPECT_EQ(std::fabs(Mouse.m_Current.yaw), -Mouse.m_Current.pitch);
    EXPECT_EQ(Bronie.m_fRecoil, 1.0f);   // HitBack capped
    EXPECT_EQ(Bronie.m_fRecoilDecay, 1.0f);
    EXPECT_EQ(pistol->timeSinceShot, 0.0f);
}

// Through a sniper scope at full aim the shot goes exactly along the view and
// the view stays still; at the same aim without a scope it spreads and kicks.
TEST_F(WeaponFire, AScopeAtFullAimGivesNoSpreadAndNoKick) {
    const struct {
        bool scope;
        bool straight;
    } cases[] = {{true, true}, {false, false}};
    int group = 0;
    for (const auto& c : cases) {
        plat::SeedRandom(3);
        FX.RemoveAllFX();
        ItemDescription* desc = Describe("Snajperka", group++, 0);
        desc->Snajper_Celownik = c.scope;
        Draw(Carry(desc, 5, 0));
        Bronie.m_bAiming = true;
        Bronie.m_fAimBlend = 1.0f;
        ASSERT_EQ(Bronie.IsScoped(), c.scope);
        Mouse.m_Current.pitch = 0.0;
        Mouse.m_Current.yaw = 0.0;
        Bronie.Fire();
        // Nothing ahead: the shot flies on as a streak along its direction.
        const strFX* streak = Streak();
        ASSERT_NE(streak, nullptr);
        const Vec3 along = Normalize(streak->velocity);
        const bool straight = std::fabs(along.x) < 1e-5f && std::fabs(along.y) < 1e-5f;
        EXPECT_EQ(straight, c.straight) << c.scope;
        EXPECT_EQ(Mouse.m_Current.pitch == 0.0 && Mouse.m_Current.yaw == 0.0, c.straight) << c.scope;
        Bronie.ReleaseCurrentWeapon();
    }
}

TEST_F(WeaponFire, AReloadMovesWhatTheMagazineLacksFromTheSpare) {
    const struct {
        const char* what;
        int magazine, spare;
        bool melee;
        int32_t action;
        int magazineAfter, spareAfter;
    } cases[] = {
        {"partly empty", 10, 50, false, kActionReload, 30, 30},
        {"spare short", 10, 5, false, kActionReload, 15, 0},
        {"full", 30, 50, false, kActionNone, 30, 50},
        {"loaded, no spare", 5, 0, false, kActionNone, 5, 0},
        {"melee", 0, 10, true, kActionNone, 0, 10},
    };
    for (const auto& c : cases) {
        ItemDescription* desc = Describe(c.what, 3, 0, 30, 90);
        ItemInstance* weapon = Carry(desc, c.magazine, c.spare);
        weapon->melee = c.melee;
        Bronie.m_pCurrentWeapon = weapon;
        Bronie.m_iAction = kActionNone;
        Bronie.Reload();
        EXPECT_EQ(Bronie.m_iAction, c.action) << c.what;
        EXPECT_EQ(weapon->magazine, c.magazineAfter) << c.what;
        EXPECT_EQ(weapon->spare, c.spareAfter) << c.what;
    }
    // Not while another action runs.
    ItemInstance* busy = Carry(Describe("busy", 3, 0, 30, 90), 0, 30);
    Bronie.m_pCurrentWeapon = busy;
    Bronie.m_iAction = kActionShoot;
    Bronie.Reload();
    EXPECT_EQ(busy->magazine, 0);
}

// A reload whose animation the data does not give, or the model lacks, still
// ends: the weapon does not stay busy for ever.
TEST_F(WeaponFire, AReloadWithoutAPlayableAnimationStillEnds) {
    for (const char* anim : {"", "no_such_animation"}) {
        ItemDescription* desc = Describe(anim[0] ? "lacking" : "unnamed", anim[0] ? 2 : 3, 0, 30, 90);
        CopyText(desc->Anim_Reload, sizeof desc->Anim_Reload, anim);
        ItemInstance* weapon = Carry(desc, 10, 50, true);
        Draw(weapon);
        Bronie.Reload();
        ASSERT_EQ(Bronie.m_iAction, kActionReload) << anim;
        Step(2);
        EXPECT_EQ(Bronie.m_iAction, kActionNone) << anim;
        EXPECT_EQ(weapon->magazine, 30) << anim;
        Bronie.ReleaseCurrentWeapon();
    }
}

// Drawing a rocket launcher loads an empty tube, and every draw takes a
// rocket from the spare, also when the tube was loaded already.
TEST_F(WeaponFire, EveryDrawOfARocketLauncherTakesARocketFromTheSpare) {
    const struct {
        int magazine, spare;
        int magazineAfter, spareAfter;
    } cases[] = {{0, 3, 1, 2}, {1, 3, 1, 2}, {1, 0, 1, 0}, {0, 1, 1, 0}};
    int group = 0;
    for (const auto& c : cases) {
        ItemDescription* desc = Describe("rlauncher", group++, 0, 1, 10);
        desc->Rocket_Launcher = true;
        ItemInstance* launcher = Carry(desc, c.magazine, c.spare);
        Draw(launcher);
        EXPECT_EQ(Bronie.m_pCurrentWeapon, launcher);
        EXPECT_EQ(launcher->magazine, c.magazineAfter) << c.magazine << "/" << c.spare;
        EXPECT_EQ(launcher->spare, c.spareAfter) << c.magazine << "/" << c.spare;
        Bronie.ReleaseCurrentWeapon();
    }
}

// After a shot the launcher takes a rocket from the spare into the tube and
// is lowered; its draw then takes one more.
TEST_F(WeaponFire, ARocketLauncherShotCostsOneRocketAndItsReloadTwoFromTheSpare) {
    ItemDescription* desc = Describe("rlauncher", 4, 0, 1, 10);
    desc->Rocket_Launcher = true;
    CopyText(desc->Reload_Sound, sizeof desc->Reload_Sound, "sounds\\weapons\\reload.wav");
    ItemInstance* launcher = Carry(desc, 1, 4, true);
    Draw(launcher);
    ASSERT_EQ(launcher->magazine, 1);
    ASSERT_EQ(launcher->spare, 3);

    Bronie.Fire();
    EXPECT_EQ(launcher->magazine, 0);
    // The shot plays and the launcher goes down loaded from the spare.
    for (int i = 0; i < 200 && Bronie.m_iAction != kActionSwitch; ++i) Step(1);
    EXPECT_EQ(Bronie.m_iAction, kActionSwitch);
    EXPECT_EQ(Bronie.m_pNextWeapon, launcher);
    EXPECT_EQ(launcher->magazine, 1);
    EXPECT_EQ(launcher->spare, 2);
    // It goes down at 1 a second and is drawn again.
    for (int i = 0; i < 200 && Bronie.m_iAction != kActionDraw; ++i) Step(1);
    EXPECT_EQ(Bronie.m_iAction, kActionDraw);
    EXPECT_STREQ(Bronie.m_szAnim, "wyjmuje");
    EXPECT_EQ(launcher->magazine, 1);
    EXPECT_EQ(launcher->spare, 1);
    Step(60);
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
    EXPECT_EQ(launcher->spare, 1);
}

// With no spare left the previous weapon is wanted; when the launcher is the
// only weapon the walk ends on it, and its draw loads the empty tube.
TEST_F(WeaponFire, AnEmptyLauncherDrawnAgainHasItsTubeLoaded) {
    ItemDescription* desc = Describe("rlauncher", 4, 0, 1, 10);
    desc->Rocket_Launcher = true;
    ItemInstance* launcher = Carry(desc, 1, 0);
    Draw(launcher);
    Bronie.Fire();
    ASSERT_EQ(launcher->magazine, 0);
    Step(300);
    EXPECT_EQ(Bronie.m_pCurrentWeapon, launcher);
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
    EXPECT_EQ(launcher->magazine, 1);
    EXPECT_EQ(launcher->spare, 0);
}

} // namespace
