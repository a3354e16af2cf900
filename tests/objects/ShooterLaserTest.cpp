// Shooting objects (their shots at the weapon's interval, tracer or rocket,
// and when they stop) and laser tripwires (the beam from the "laser" socket
// cut at a wall, the crossing that kills the emitter and costs the player 50
// health once, and when nobody is tested).
#include "engine/EMeshSocketsMgr.h"
#include "game/CItemMgr.h"
#include "platform/Random.h"
#include "render/CFX.h"
#include "render/ELaserMgr.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

using objtest::EnabledAction;
using objtest::EnabledDeath;
using objtest::ObjectTree;
using test::CallCount;


// Both exact in binary, so the interval is a whole number of frames.
constexpr float kInterval = 0.5f;
constexpr float kFrame = 0.125f;

// Returns the description itself, not a copy, so a test can later check that a tracer carries this
// same pointer as its weapon.
ItemDescription* AddWeapon(const char* name, bool rocket = false) {
    ItemDescription& w = *ItemMgr.AddDescription();
    SET(w.Name, name);
    w.Rocket_Launcher = rocket;
    w.Shoot_Delay = kInterval;
    SET(w.Shoot_Sound, "sounds\\strzal.wav");
    return &w;
}

// A turret at the origin aiming at a target 1000 ahead, started by its action.
HOBJECT AddTurret(const char* name, const char* weapon, int base = 10, int extra = 5) {
    // The turret knows its target only by the name "cel", which is also how a later test finds the
    // target to delete it.
    HOBJECT target = ObjectTree::AddAt(OT_MESH, {0, 0, 1000});
    Engine.SetObjectName(target, "cel");
    ActionParams a = EnabledAction();
    a.shoot = 1;
    SET(a.shootTarget, "cel");
    SET(a.shootWeapon, weapon);
    // The extra count is an exclusive bound: 10 and 5 give 10 to 14 shots, while 1 and 0 give
    // exactly one.
    a.shootBase = base;
    a.shootRandom = extra;
    HOBJECT h = ObjectTree::AddAt(OT_MESH, {});
    Engine.SetObjectName(h, name);
    Engine.SetActionParams(h, &a);
    // Running the action only switches the shooter on; the shots come from the UpdateShooter calls
    // that follow.
    EngineObject.RunAction(h, false);
    return h;
}

// The frames (from 0) on which the turret fired, stepping until it stops.
std::vector<int> FiringFrames(HOBJECT h, int maxFrames = 400) {
    std::vector<int> frames;
    EngineObject.m_fFrameTime = kFrame;
    // The frame limit ends the loop for a turret that never switches off. Fourteen shots four
    // frames apart end on frame 52, far below 400.
    for (int f = 0; f < maxFrames && h->m_Action.shooterOn; ++f) {
        // A tracer is counted under AddFX and a rocket under AddFXAttached, so the sum notices a
        // shot of either kind.
        const int before = CallCount("CFX::AddFX") + CallCount("CFX::AddFXAttached");
        EngineObject.UpdateShooter(h);
        if (CallCount("CFX::AddFX") + CallCount("CFX::AddFXAttached") > before) frames.push_back(f);
    }
    return frames;
}

TEST(Shooter, TenAndFiveExtraFireTenToFourteenShotsAtTheIntervalThenStop) {
    // Gathers the shot counts of all seeds; a turret that ignored its random part would leave a
    // single value here and fail the last check.
    std::set<size_t> counts;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        ObjectTree tree;
        AddWeapon("ColtM4");
        // Seeded before the turret is started, so the extra shots depend on this seed whether they
        // are drawn at the start or while firing.
        plat::SeedRandom(seed);
        HOBJECT h = AddTurret("wieza", "ColtM4");
        ASSERT_EQ(h->m_Action.shooterOn, 1);
        const std::vector<int> frames = FiringFrames(h);
        EXPECT_EQ(h->m_Action.shooterOn, 0);
        // Has to stop the test on failure, because frames[0] is read below.
        ASSERT_GE(frames.size(), 10u);
        EXPECT_LE(frames.size(), 14u);
        counts.insert(frames.size());
        EXPECT_EQ(frames[0], 0);   // the first shot comes at once
        // Each gap must be 0.5 / 0.125 = 4 frames; the added 0.5 makes the cast round to the
        // nearest whole number instead of cutting down.
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_EQ(frames[i] - frames[i - 1], int(kInterval / kFrame + 0.5f)) << i;
        // Stopped for good.
        EngineObject.UpdateShooter(h);
        // Only UpdateShooter runs here, so no tracer ages. One more shot from the extra call above
        // would make the live count exceed the recorded frames.
        EXPECT_EQ(size_t(FX.CountLive()), frames.size());   // every tracer still flies
    }
    EXPECT_GT(counts.size(), 1u);   // the extra shots vary
}

TEST(Shooter, ATracerFliesAtTheTargetFasterForAFastShooter) {
    struct Case {
        const char* name;
        float speed;
    } cases[] = {{"wieza", 4400.0f}, {"wieza_FastShot_2", 14000.0f}};
    // Both turrets share weapon and target and differ only in name, so the higher speed can come
    // only from the name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTree tree;
        const ItemDescription* weapon = AddWeapon("ColtM4");
        // One shot and no extra, so a single update both fires and switches the shooter off.
        HOBJECT h = AddTurret(c.name, "ColtM4", 1, 0);
        EngineObject.m_fFrameTime = kFrame;
        EngineObject.UpdateShooter(h);
        ASSERT_EQ(FX.CountLive(), 1);
        const strFX& tracer = FX.m_FX[1];   // record 0 is the sink
        EXPECT_EQ(tracer.type, FX_TRACER);
        EXPECT_EQ(tracer.position, (Vec3{0, 0, 0}));
        // The target lies straight ahead on +Z, so the whole speed must show in z and nothing in x
        // or y.
        EXPECT_NEAR(tracer.velocity.z, c.speed, 1e-2f);
        EXPECT_NEAR(std::fabs(tracer.velocity.x) + std::fabs(tracer.velocity.y), 0.0f, 1e-3f);
        EXPECT_NEAR(tracer.orientation.forward.z, 1.0f, 1e-5f);
        EXPECT_EQ(tracer.scale, (Vec3{1.8f, 1.8f, 32.0f}));
        EXPECT_TRUE(tracer.move);
        EXPECT_FALSE(tracer.useRotation);
        EXPECT_EQ(tracer.lifeTime, 5.0f);
        EXPECT_EQ(tracer.weapon, weapon);
        EXPECT_EQ(tracer.owner, h);
        EXPECT_EQ(h->m_Action.shooterOn, 0);   // its one shot fired
    }
}

TEST(Shooter, ARocketLauncherStartsARocketNotATracer) {
    ObjectTree tree;
    AddWeapon("Bazooka", true);
    HOBJECT h = AddTurret("wieza", "Bazooka", 2, 0);
    EXPECT_EQ(FiringFrames(h).size(), 2u);
    EXPECT_EQ(CallCount("CFX::AddFXAttached"), 2);
    EXPECT_EQ(CallCount("CFX::AddFX"), 0);
}

TEST(Shooter, AShooterWhoseTargetIsGoneSwitchesOff) {
    ObjectTree tree;
    AddWeapon("ColtM4");
    HOBJECT h = AddTurret("wieza", "ColtM4");
    // Deleted after the start but before the first update, which would otherwise fire at once; no
    // live effect means the missing target is noticed before the shot.
    Engine.DeleteObject(Engine.FindObject("cel"));
    EngineObject.m_fFrameTime = kFrame;
    EngineObject.UpdateShooter(h);
    EXPECT_EQ(h->m_Action.shooterOn, 0);
    EXPECT_EQ(FX.CountLive(), 0);
}

// --- laser tripwires -----------------------------------------------------------

// An emitter at the origin looking along +Z whose "laser" socket sits 60 up.
class LaserTree : public ObjectTree {
public:
    LaserTree() {
        // The socket file must exist before Init reads the sockets. Its third number is the
        // height: 0 0 60 becomes (0, 60, 0) in the world.
        Write("scripts/mesh_sockets/emiter.txt", "mesh_filename emiter.x\nsocket laser 0 0 60\n");
        MeshSocketsMgr.Init();
        emitter = Add(OT_MESH, "emiter.x");
        Engine.SetObjectName(emitter, "emiter");
        DeathParams d;
        d.enabled = 1;   // deleted at its death
        Engine.SetDeathParams(emitter, &d);
        emitter->m_bLaserOn = 1;
    }
    HOBJECT emitter = nullptr;
};

TEST(Laser, TheBeamRunsFromTheSocketUntilAWall) {
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall);
        LaserTree tree;
        if (wall) ObjectTree::AddAt(OT_MESH, {0, 60, 1000});   // its near face at z = 960
        EngineObject.UpdateLaser(tree.emitter);
        const int index = tree.emitter->m_nLaserIndex;
        // An index below kNoLaser means the update obtained a beam; without one there would be no
        // record to read next.
        ASSERT_LT(index, kNoLaser);
        const strLaser beam = LaserMgr.GetBeam(index);
        EXPECT_TRUE(beam.used);
        EXPECT_EQ(beam.colour, 0x600000u);
        EXPECT_NEAR(Length(beam.start - Vec3{0, 60, 0}), 0.0f, 1e-3f);
        // A free beam ends 4096 along +Z; the mesh centred at 1000 reaches 40 towards the emitter
        // and cuts it at 960.
        const Vec3 end = wall ? Vec3{0, 60, 960} : Vec3{0, 60, 4096};
        EXPECT_NEAR(Length(beam.end - end), 0.0f, 1e-2f) << beam.end;
        EXPECT_EQ(tree.emitter->m_vLaser[1], beam.end);
        // Made once.
        EngineObject.UpdateLaser(tree.emitter);
        // The second update must reuse the beam held in m_nLaserIndex instead of adding another.
        EXPECT_EQ(CallCount("ELaserMgr::AddLaser"), 1);
    }
}

TEST(Laser, ACrossingCostsThePlayerFiftyOnceWhateverTheFrameRate) {
    for (const float frame : {1.0f / 60, 1.0f / 30, 0.3f}) {
        SCOPED_TRACE(frame);
        LaserTree tree;
        PlayerTestAccess::SetBody(ObjectTree::AddAt(OT_MESH, {0, 60, 500}));
        const float health = PlayerStatus.m_fHealth;
        EngineObject.m_fFrameTime = frame;
        int frames = 0;
        // Looks the emitter up by name each time, since its handle must not be read once the
        // object is deleted. The limit of 100 ends the loop if it never dies.
        while (Engine.FindObject("emiter") && frames < 100) {
            EngineObject.UpdateObjects();
            ++frames;
        }
        EXPECT_EQ(Engine.FindObject("emiter"), nullptr);   // the tripwire died
        // Allows a 0.1 s countdown plus two frames of slack: with 0.3 s frames the limit is 0.7 s,
        // so two frames at most.
        EXPECT_LE(frames * frame, 0.1f + 2 * frame);
        // The player stays in the beam throughout, so a charge repeated on each frame would cost
        // more than 50 at the short frame times.
        EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, health - 50.0f);
        EXPECT_FALSE(LaserMgr.GetBeam(0).used);
    }
}

TEST(Laser, WhoIsTestedForACrossing) {
    struct Case {
        const char* what;
        int32_t netMode;
        bool occluded;
        float playerDistance;
        bool countdown;   // the tripwire starts dying
        bool damage;
    } cases[] = {
        {"single player", 0, false, 100, true, true},
        {"single player, hidden", 0, true, 100, false, false},
        {"single player, far from the player", 0, false, 5000, false, false},
        {"server, hidden and far", 1, true, 5000, true, false},
        {"client", 2, false, 100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaserTree tree;
        MultiTestAccess::SetRole(NetRole(c.netMode));
        PlayerTestAccess::SetBody(ObjectTree::AddAt(OT_MESH, {0, 60, 500}));
        const float health = PlayerStatus.m_fHealth;
        // Hidden state and distance are set by hand, and the distance need not match the body,
        // which stands in the beam in every row. Only these two and the role decide the outcome.
        tree.emitter->m_bOccluded = c.occluded;
        tree.emitter->m_fPlayerDistance = c.playerDistance;
        EngineObject.UpdateLaser(tree.emitter);
        // The countdown and the remote-kill flag must start together. On the server they do so
        // without this update lowering the local player's health.
        EXPECT_EQ(tree.emitter->m_fKillCountdown > 0, c.countdown);
        EXPECT_EQ(bool(tree.emitter->m_bRemoteKill), c.countdown);
        EXPECT_EQ(PlayerStatus.m_fHealth < health, c.damage);
    }
}

TEST(Laser, NobodyInTheBeamNothingHappens) {
    LaserTree tree;
    // The player stands 500 to the side of the beam, while the mesh below lies right in its path.
    PlayerTestAccess::SetBody(ObjectTree::AddAt(OT_MESH, {500, 60, 500}));
    HOBJECT wall = ObjectTree::AddAt(OT_MESH, {0, 60, 300});   // a static mesh does not cross it
    (void)wall;
    for (int i = 0; i < 5; ++i) EngineObject.UpdateLaser(tree.emitter);
    EXPECT_EQ(tree.emitter->m_fKillCountdown, 0.0f);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 100.0f);
}

}  // namespace
