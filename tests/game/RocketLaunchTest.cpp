// Launcher shots: the impact in front of a near wall, the rocket and the
// grenade projectile started as flying effects, an object that takes rockets
// as its trigger, and a projectile the effects refuse, its cartridge spent.
#include "game/CPlayer.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "tests/game/GrenadeRocketLaserSupport.h"
#include "tests/support/PlayerTestAccess.h"

#include <cmath>
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

using namespace weapontest;
using fxtest::Desc;
using fxtest::FirstNamed;

namespace {

// The launcher's effects: the rocket, the grenade projectile and an impact.
class LauncherTree : public WeaponTree {
public:
    LauncherTree() {
        // Effects are told apart by name: the tests count and look up live ones as "rakieta",
        // "granat_pocisk" and "wybuch". Slot 1 is the one the last test empties to make a grenade
        // fail to start.
        FX.m_Cache[0] = Desc(FX_NONE, 5.0f, "rakieta");
        FX.m_Cache[1] = Desc(FX_NONE, 5.0f, "granat_pocisk");
        m_Impact = Desc(FX_NONE, 1.0f, "wybuch");
        m_pLauncher = Describe("rlauncher", 12);
        m_pLauncher->Rocket_Launcher = true;
        // The impact comes from the launcher's own hit effects, filled here for concrete alone;
        // without this entry the near-wall tests would have no "wybuch" to find.
        m_pLauncher->Hit_FX[kSurfaceConcrete].Append(&m_Impact);
        // The shots run from the origin along +z, so a body 200 below stays off their line. The
        // rocket must still name it as its owner.
        PlayerTestAccess::SetBody(AddAt(OT_MESH, {0, -200, 0}));
    }
    strFXDesc m_Impact;
    ItemDescription* m_pLauncher = nullptr;
};

}  // namespace

TEST(RocketLaunch, AWallCloserThanTheClearanceGetsOnlyTheImpactFourFifthsOfTheWayThere) {
    LauncherTree tree;
    // A projectile starts 128 ahead, so a wall at 100 leaves it no room. The impact is put at 100
    // * 4/5 = 80, short of the wall.
    tree.WallAt(100.0f);
    tree.InHand(tree.m_pLauncher, 20, 1, 3);
    Bronie.FireProjectile();
    EXPECT_EQ(Live("rakieta"), 0);
    const strFX* impact = FirstNamed("wybuch");
    ASSERT_NE(impact, nullptr);
    fxtest::ExpectNear(impact->position, {0, 0, 80});
    EXPECT_EQ(test::LastSentOf(M_EFFECT), nullptr);   // nothing is sent outside a session
}

TEST(RocketLaunch, AFarWallLetsTheRocketFlyFromTheClearanceOnwards) {
    LauncherTree tree;
    tree.WallAt(2000.0f);
    tree.InHand(tree.m_pLauncher, 20, 1, 3);
    Bronie.FireProjectile();
    EXPECT_EQ(Live("wybuch"), 0);
    const strFX* rocket = FirstNamed("rakieta");
    ASSERT_NE(rocket, nullptr);
    EXPECT_TRUE(rocket->rocket);
    EXPECT_FALSE(rocket->grenade);
    EXPECT_EQ(rocket->owner, Player.Body());
    EXPECT_EQ(rocket->weapon, tree.m_pLauncher);
    fxtest::ExpectNear(rocket->position, {0, 0, 128});
    fxtest::ExpectNear(rocket->orientation.forward, {0, 0, 1});
    EXPECT_EQ(test::CountSent(M_ROCKET), 0);
}

TEST(RocketLaunch, InASessionTheRocketAndTheNearImpactAreSent) {
    LauncherTree tree;
    MultiTestAccess::SetRole(NetRole::Server);
    // The slot has to come back in both messages: as the rocket's owner byte and as byte 1 of the
    // effect message.
    MultiTestAccess::MySlot() = 3;
    tree.InHand(tree.m_pLauncher, 20, 1, 3);
    Bronie.FireProjectile();   // nothing ahead: the rocket flies
    EXPECT_EQ(test::CountSent(M_ROCKET), 1);
    // 12 is the number the launcher was described with in LauncherTree.
    EXPECT_EQ(MultiTestAccess::Shot().weapon, 12);
    fxtest::ExpectNear(MultiTestAccess::Shot().origin, {0, 0, 128});
    EXPECT_EQ(FirstNamed("rakieta")->ownerByte, 3);

    tree.WallAt(60.0f);
    // The second shot needs no reload although the magazine was given 1: taking a cartridge is not
    // FireProjectile's work.
    Bronie.FireProjectile();
    // Still the one rocket message of the first shot; the near wall sends an effect instead.
    EXPECT_EQ(test::CountSent(M_ROCKET), 1);
    const MultiTestAccess::strSentMessage* effect = test::LastSentOf(M_EFFECT);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(test::TextAt(effect->bytes, effect->length, 9), "wybuch");
    EXPECT_EQ(effect->bytes[1], 3);
    EXPECT_EQ(int32_t(test::U32At(effect->bytes, 5)), -1);
    // The position follows the name, which starts at byte 9 and has 64 bytes up to here. The wall
    // at 60 gives 60 * 4/5 = 48.
    fxtest::ExpectNear(test::VecAt(effect->bytes, 73), {0, 0, 48});
}

TEST(RocketLaunch, AnObjectThatTakesRocketsRunsItsActionInsteadOfARocket) {
    LauncherTree tree;
    // At 2000 the wall is well past the clearance, so a plain one would let a rocket fly; only the
    // action set below makes the difference.
    HOBJECT target = tree.WallAt(2000.0f);
    ActionParams action;
    action.enabled = 1;
    action.actionIfAimedAndShotWithRocket = 1;
    Engine.SetActionParams(target, &action);
    tree.InHand(tree.m_pLauncher, 20, 1, 3);
    // Cleared after the set-up, so that the count below covers the shot alone.
    test::Calls().clear();
    Bronie.FireProjectile();
    EXPECT_EQ(Live("rakieta"), 0);
    EXPECT_EQ(test::CallCount("EEngineObject::RunAction"), 1);
}

TEST(RocketLaunch, NoWeaponOrAHiddenOneLaunchesNothing) {
    LauncherTree tree;
    // Fired before InHand, this is the shot without a weapon; the one after it has a weapon, but
    // hidden. The checks at the end cover both. With nothing ahead a working launcher would start
    // a rocket, so "rakieta" is the telling count.
    Bronie.FireProjectile();
    tree.InHand(tree.m_pLauncher, 20, 1, 3);
    Bronie.m_bHidden = true;
    Bronie.FireProjectile();
    EXPECT_EQ(Live("rakieta"), 0);
    EXPECT_EQ(Live("wybuch"), 0);
}

TEST(GrenadeLauncher, TheProjectileFliesAlongTheAimAt1400) {
    LauncherTree tree;
    // The constructor makes a rocket launcher, so its flag is taken off before the grenade one is
    // set.
    tree.m_pLauncher->Rocket_Launcher = false;
    tree.m_pLauncher->Grenade_Launcher = true;
    ItemInstance* launcher = tree.InHand(tree.m_pLauncher, 20, 2, 3);
    Bronie.FireProjectile();
    EXPECT_EQ(Live("rakieta"), 0);
    const strFX* grenade = FirstNamed("granat_pocisk");
    ASSERT_NE(grenade, nullptr);
    EXPECT_TRUE(grenade->grenade);
    EXPECT_FALSE(grenade->rocket);
    EXPECT_EQ(grenade->weapon, tree.m_pLauncher);
    fxtest::ExpectNear(grenade->position, {0, 0, 128});
    fxtest::ExpectNear(grenade->velocity, {0, 0, 1400});
    // The magazine keeps its 2: FireProjectile only launches, and the cartridge is spent by Fire,
    // as the next test shows.
    EXPECT_EQ(launcher->magazine, 2);
    EXPECT_EQ(test::CountSent(M_ROCKET), 0);
}

TEST(GrenadeLauncher, AProjectileTheEffectsRefuseStillSpendsItsCartridge) {
    LauncherTree tree;
    FX.m_Cache[1].Clear();   // no "granat_pocisk"
    tree.m_pLauncher->Rocket_Launcher = false;
    tree.m_pLauncher->Grenade_Launcher = true;
    ItemInstance* launcher = tree.InHand(tree.m_pLauncher, 20, 3, 3);
    // Fire rather than FireProjectile, since the cartridge is counted on this path: the magazine
    // goes from 3 to 2 even though no grenade appears, and the 3 spare stay untouched.
    Bronie.Fire();
    EXPECT_TRUE(fxtest::ConsoleHas("granat_pocisk nie dodany!"));
    EXPECT_EQ(Live("granat_pocisk"), 0);
    EXPECT_EQ(launcher->magazine, 2);
    EXPECT_EQ(launcher->spare, 3);
}
