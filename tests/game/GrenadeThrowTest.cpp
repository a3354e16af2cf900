// The hand grenade: the hand's sequence from the grenade command to the throw
// and back, the impulse a tap and a held key give, the thrown body with its
// fuse, and the commands that throw nothing.
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "multi/CMulti.h"
#include "physics/ERigidBodySimulation.h"
#include "tests/game/GrenadeRocketLaserSupport.h"

#include <cmath>
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

using namespace weapontest;

namespace {

constexpr float kDt = fxtest::kFrame;   // 1/8 s: the hand moves a whole step a frame

class GrenadeTree : public WeaponTree {
public:
    // Without the grenade's mesh the engine refuses every throw.
    explicit GrenadeTree(bool withMesh = true) {
        RigidBodySimulation.Init();
        // The shape a sphere-built body is made of (a closed box does).
        WriteMesh("prefabs\\special\\rigidbody_sphere.x");
        if (withMesh) WriteMesh(CBronie::kGrenadeMesh);
        PlayerStatus.m_iGrenades = 3;
    }
    // One weapons update: the command while the key is held, the hand's
    // sequence, and the key let go at the end as every update does.
    static void Frame(bool held) {
        if (held) Bronie.HoldGrenade();
        if (Bronie.m_iAction >= kActionGrenadeRaise) Bronie.UpdateGrenade();
        Bronie.m_bGrenadeKeyHeld = false;
    }
    // Frames until the hand is down again (at most `limit`).
    static int FramesUntilIdle(bool held, int limit = 100) {
        int n = 0;
        while (n < limit && (n == 0 || Bronie.m_iAction != kActionNone)) {
            Frame(held);
            ++n;
        }
        return n;
    }
};

std::vector<HOBJECT> ThrownGrenades() {
    std::vector<HOBJECT> found;
    for (ObjectSlot& s : Engine.Objects())
        if (s.m_bUsed && (s.m_nKind & KIND_GRENADE)) found.push_back(&s);
    return found;
}

float ImpulseOf(HOBJECT grenade) {
    ERigidBodyPhysics* body = nullptr;
    if (!RigidBodySimulation.GetPhysics(grenade, &body) || !body) return -1.0f;
    const double* p = body->m_State.P;
    return float(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
}

}  // namespace

// A tap, half a second's and a second's hold each throw once; a second of
// cooking is the most.
TEST(GrenadeThrow, TheImpulseGrowsWithTheTimeTheKeyIsHeldAfterThePin) {
    struct Case {
        int heldFrames;   // frames the key stays down after the pin is out
        float impulse;
    };
    const Case cases[] = {{0, 4000.0f}, {4, 13000.0f}, {8, 22000.0f}};
    for (const Case& c : cases) {
        GrenadeTree tree;
        EngineTestAccess::FrameTime() = kDt;
        GrenadeTree::Frame(true);    // raise: no weapon to put away, the hand comes at once
        EXPECT_EQ(Bronie.m_iAction, kActionGrenadeHold);
        EXPECT_TRUE(Bronie.m_bHandShown);
        GrenadeTree::Frame(true);    // the hand is up: the pin comes out
        EXPECT_FLOAT_EQ(Bronie.m_fHandHidden, 0.0f);
        for (int i = 0; i < c.heldFrames; ++i) GrenadeTree::Frame(true);
        GrenadeTree::FramesUntilIdle(false);
        const std::vector<HOBJECT> thrown = ThrownGrenades();
        ASSERT_EQ(thrown.size(), 1u) << c.heldFrames;
        EXPECT_NEAR(ImpulseOf(thrown[0]), c.impulse, 1.0f) << c.heldFrames;
        EXPECT_EQ(PlayerStatus.m_iGrenades, 2);
        EXPECT_EQ(Bronie.m_iAction, kActionNone);
        EXPECT_FALSE(Bronie.m_bHandShown);
    }
}

TEST(GrenadeThrow, TheGrenadeLeavesBesideTheViewAsASphereBuiltBodyOnAFuse) {
    GrenadeTree tree;
    EngineTestAccess::FrameTime() = kDt;
    GrenadeTree::Frame(true);
    GrenadeTree::FramesUntilIdle(false);
    const std::vector<HOBJECT> thrown = ThrownGrenades();
    ASSERT_EQ(thrown.size(), 1u);
    HOBJECT g = thrown[0];
    EXPECT_EQ(g->m_nFlags, 0x2191u);
    EXPECT_EQ(g->m_nFlags2, 0x20008020u);
    EXPECT_EQ(g->m_nKind, KIND_GRENADE);
    EXPECT_TRUE(g->m_bWorldObject);
    EXPECT_FLOAT_EQ(g->m_fKillCountdown, 2.5f);
    RigidBodyPhysicsParams params;
    Engine.GetRigidBodyParams(g, &params);
    EXPECT_TRUE(params.bAsSphere);
    EXPECT_STREQ(params.szConstructionPrefab, CBronie::kGrenadePhysics);
    ASSERT_NE(g->pPhysicsBody, nullptr);
    const DeathParams death = Engine.GetDeathParams(g);
    EXPECT_TRUE(death.enabled);
    EXPECT_TRUE(death.deleteAtDeath);
    EXPECT_FALSE(death.bulletHurts || death.explosionHurts || death.secondKindHurts);
    EXPECT_FLOAT_EQ(death.hitPoints, 5.0f);
    EXPECT_STREQ(death.fxOnDeath, "wybuch_emiter_granat_z");
    // The camera at the origin looks along +Z with +X to its right.
    ERigidBodyPhysics* body = nullptr;
    ASSERT_TRUE(RigidBodySimulation.GetPhysics(g, &body));
    const double* p = body->m_State.P;
    EXPECT_NEAR(p[0], 0.0, 1e-3);
    EXPECT_NEAR(p[1] / p[2], 0.1, 1e-4);   // a little above the view
    EXPECT_EQ(test::CountSent(M_GRENADE), 0);
}

TEST(GrenadeThrow, AWeaponInHandGoesDownFirstAndComesBackAfterTheThrow) {
    GrenadeTree tree;
    EngineTestAccess::FrameTime() = kDt / 2;   // the weapon takes two frames each way
    tree.InHand(tree.Describe("ColtM4", 7), 15, 5, 20);
    GrenadeTree::Frame(true);
    EXPECT_EQ(Bronie.m_iAction, kActionGrenadeRaise);
    EXPECT_FLOAT_EQ(Bronie.m_fWeaponLowered, 0.5f);
    EXPECT_FALSE(Bronie.m_bHandShown);
    GrenadeTree::Frame(true);
    EXPECT_EQ(Bronie.m_iAction, kActionGrenadeHold);
    EXPECT_FLOAT_EQ(Bronie.m_fWeaponLowered, 1.0f);
    GrenadeTree::FramesUntilIdle(false);
    EXPECT_EQ(ThrownGrenades().size(), 1u);
    EXPECT_FLOAT_EQ(Bronie.m_fWeaponLowered, 0.0f);
    EXPECT_FLOAT_EQ(Bronie.m_fHandHidden, 1.0f);
}

TEST(GrenadeThrow, NoGrenadesOrBusyHandsThrowNothing) {
    struct Case {
        int grenades;
        int action;
        bool keyHeld;   // the command still notes the key
    };
    const Case cases[] = {
        {0, kActionNone, true}, {3, kActionReload, false}, {3, kActionSwitch, false}, {3, kActionDraw, false}};
    for (const Case& c : cases) {
        GrenadeTree tree;
        PlayerStatus.m_iGrenades = c.grenades;
        Bronie.m_iAction = c.action;
        Bronie.m_bAiming = true;
        Bronie.HoldGrenade();
        EXPECT_EQ(Bronie.m_iAction, c.action);
        EXPECT_EQ(Bronie.m_bGrenadeKeyHeld, c.keyHeld);
        EXPECT_FALSE(Bronie.m_bAiming);   // the command always stops aiming
        EXPECT_TRUE(ThrownGrenades().empty());
        EXPECT_EQ(PlayerStatus.m_iGrenades, c.grenades);
    }
}

TEST(GrenadeThrow, AGrenadeTheEngineRefusesIsSpentAllTheSame) {
    GrenadeTree tree(false);
    EngineTestAccess::FrameTime() = kDt;
    GrenadeTree::Frame(true);
    GrenadeTree::FramesUntilIdle(false);
    EXPECT_TRUE(fxtest::ConsoleHas("Nie dodalem granatu!"));
    EXPECT_TRUE(ThrownGrenades().empty());
    EXPECT_EQ(PlayerStatus.m_iGrenades, 2);
    EXPECT_EQ(Bronie.m_iAction, kActionNone);   // the hand still goes down
}

TEST(GrenadeThrow, InASessionTheThrowIsSentAndTheGrenadeKnowsItsThrower) {
    GrenadeTree tree;
    MultiTestAccess::SetRole(NetRole::Client);
    MultiTestAccess::MySlot() = 5;
    EngineTestAccess::FrameTime() = kDt;
    GrenadeTree::Frame(true);
    GrenadeTree::FramesUntilIdle(false);
    const std::vector<HOBJECT> thrown = ThrownGrenades();
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(test::CountSent(M_GRENADE), 1);
    EXPECT_EQ(thrown[0]->m_bThrower, 5);
}
