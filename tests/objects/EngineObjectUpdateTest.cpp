// The per-object behaviour's frame: when the camera counts as moved, the object
// pass (linear movers, HUD points, kill countdowns, camera-facing and
// socket-linked objects), the object step's order, world entry and the
// direction pointer.
#include "engine/EMeshSocketsMgr.h"
#include "objects/EEngineObject.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/ui/PanelTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

using objtest::EnabledAction;
using objtest::EnabledDeath;
using objtest::ObjectTree;
using test::CallCount;
using test::CallIndex;

// Alternates the camera between two points 60 units apart, so the distance test cannot fire and
// the elapsed-time test is left as the only cause of a refresh. The first call after world entry
// uses up the refresh that entry itself provokes, so the loop starts from a fresh baseline.
TEST(CameraMoved, ACameraShakingSixtyUnitsRefreshesOnlyEveryFifthOfASecond) {
    ObjectTree tree;
    EngineObject.OnEnterWorld();
    EngineObject.TestCameraMoved();   // the world-entry view cone looks along +X: a turn
    ASSERT_EQ(EngineObject.m_bRefresh, 1);
    // 60 units a frame back and forth: never more than 64 from the last refresh.
    const Vec3 shake[] = {{60, 0, 0}, {0, 0, 0}};
    EngineObject.m_fFrameTime = 0.03f;
    std::vector<int> refreshed;
    for (int f = 1; f <= 21; ++f) {
        // Odd frames stand at the origin and even ones at x = 60. The refresh on frame 7 therefore
        // records the origin and the one on frame 14 records x = 60; from either, the next
        // positions are 0 or 60 units away. Six frames add up to 0.18 s, which is still too short.
        Camera.SetPosition(&shake[f % 2]);
        EngineObject.TestCameraMoved();
        if (EngineObject.m_bRefresh) refreshed.push_back(f);
    }
    EXPECT_EQ(refreshed, (std::vector<int>{7, 14, 21}));   // 0.21 s > 0.2 s each time
}

// Brackets each limit from both sides: one case just under it that must not refresh and one just
// over it that must. The far distance is raised in one case and lowered in the other, so the
// change counts by its size, not its sign. The frame cases show a forced refresh on world frame
// 151 that is gone again on 152. The changes are plain function pointers, so they act on the
// globals alone.
TEST(CameraMoved, EachThresholdOnItsOwn) {
    struct Case {
        const char* what;
        void (*change)();
        bool moved;
    } cases[] = {
        {"nothing", [] {}, false},
        {"63 units", [] { ObjectTree::SetCamera({63, 0, 0}, ERotation(Vec3{0, 0, 1})); }, false},
        {"65 units", [] { ObjectTree::SetCamera({0, 65, 0}, ERotation(Vec3{0, 0, 1})); }, true},
        {"small turn", [] { ObjectTree::SetCamera({}, ERotation(Vec3{0.05f, 0, 1})); }, false},
        {"turn", [] { ObjectTree::SetCamera({}, ERotation(Vec3{0.2f, 0, 1})); }, true},
        {"far 63", [] { Camera.m_fFarZ += 63; }, false},
        {"far 65", [] { Camera.m_fFarZ -= 65; }, true},
        {"fov 0.09", [] { GameSettings.m_fCurrentFOV += 0.09f; }, false},
        {"fov 0.11", [] { GameSettings.m_fCurrentFOV += 0.11f; }, true},
        {"frame 151", [] { MainGame.SetWorldFrame(151); }, true},
        {"frame 152", [] { MainGame.SetWorldFrame(152); }, false},
    };
    for (const Case& c : cases) {
        // A new tree for each case puts the camera, the far distance and the world frame back to
        // their starting values, so one change cannot leak into the next case.
        ObjectTree tree;
        EngineObject.OnEnterWorld();
        // With no time passing, the periodic refresh cannot come due, and a refresh after the
        // change can only come from the change.
        EngineObject.m_fFrameTime = 0;
        EngineObject.TestCameraMoved();
        ASSERT_EQ(EngineObject.m_bRefresh, 1) << c.what;
        // The second call proves the baseline: with nothing altered since the first one, the flag
        // must drop back to 0. Without this, a flag left over from world entry would pass for a
        // detected move.
        EngineObject.TestCameraMoved();
        ASSERT_EQ(EngineObject.m_bRefresh, 0) << c.what;
        c.change();
        EngineObject.TestCameraMoved();
        EXPECT_EQ(EngineObject.m_bRefresh, c.moved ? 1 : 0) << c.what;
    }
}

TEST(CameraMoved, ARefreshMovesTheViewConeToTheCamera) {
    ObjectTree tree;
    EngineObject.OnEnterWorld();
    ASSERT_NE(EngineObject.m_pViewFinder, nullptr);
    // World entry places the cone at a fixed point, not at the camera, which the tree has put at
    // the origin. Only the first refresh brings the two together.
    EXPECT_EQ(EngineObject.m_pViewFinder->pos, (Vec3{1, 0, 0}));
    EXPECT_FLOAT_EQ(EngineObject.m_pViewFinder->radius, 10000.0f);
    ObjectTree::SetCamera({100, 20, 300}, ERotation(Vec3{0, 0, 1}));
    Camera.m_fFarZ = 5000.0f;
    GameSettings.m_fCurrentFOV = 1.0f;
    EngineObject.TestCameraMoved();
    EXPECT_EQ(EngineObject.m_pViewFinder->pos, (Vec3{100, 20, 300}));
    EXPECT_FLOAT_EQ(EngineObject.m_pViewFinder->radius, 5000.0f);
    // The cone's angle is the field-of-view setting times a quarter turn, so a setting of 1.0
    // gives about 1.571 radians.
    EXPECT_FLOAT_EQ(EngineObject.m_pViewFinder->angle, 1.0f * kPi / 2);
    EXPECT_EQ(EngineObject.m_vLastCameraPosition, (Vec3{100, 20, 300}));

    EngineObject.OnExitWorld();
    EXPECT_EQ(EngineObject.m_pViewFinder, nullptr);
}

// Invalidation works through the ordinary distance test: the remembered position is pushed more
// than 64 units from the origin, where the camera still stands, so the next check sees a move
// although the camera has not stirred.
TEST(CameraMoved, AnInvalidatedPositionCountsAsMoved) {
    ObjectTree tree;
    EngineObject.OnEnterWorld();
    EngineObject.m_fFrameTime = 0;
    EngineObject.TestCameraMoved();
    EngineObject.TestCameraMoved();
    ASSERT_EQ(EngineObject.m_bRefresh, 0);
    EngineObject.InvalidateLastCameraPosition();
    EXPECT_GT(Length(EngineObject.m_vLastCameraPosition), 64.0f);
    EngineObject.TestCameraMoved();
    EXPECT_EQ(EngineObject.m_bRefresh, 1);
}

// Both lists are filled in slot order and cut at nine. Twelve red meshes leave x = 0 to 8. Eleven
// objects ask for a green point, and the nine kept are the skinned meshes with y = 0 to 8; had the
// light been listed first, entry 0 would be (0, -1, 0).
TEST(ObjectPass, AtMostNineRedAndNineGreenPointsInSlotOrder) {
    ObjectTree tree;
    for (int i = 0; i < 12; ++i) {
        // Every third object is frozen: it is still listed.
        HOBJECT h = ObjectTree::AddAt(OT_MESH, {float(i), 0, 0}, i % 3 ? OF_DEFAULT : OF_DEFAULT | OF_FROZEN);
        h->m_bRedPoint = 1;
    }
    // The light's slot comes after the skinned meshes' whatever the order of making.
    ObjectTree::AddAt(OT_LIGHT, {0, -1, 0})->m_bGreenPoint = 1;
    for (int i = 0; i < 10; ++i) ObjectTree::AddAt(OT_SKINMESH, {0, float(i), 0})->m_bGreenPoint = 1;
    PanelTestAccess::RedPointCount() = 5;   // last frame's lists are emptied first
    EngineObject.UpdateObjects();
    ASSERT_EQ(PanelTestAccess::RedPointCount(), 9);
    ASSERT_EQ(PanelTestAccess::GreenPointCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(PanelTestAccess::RedPoints()[i], (Vec3{float(i), 0, 0})) << i;
        EXPECT_EQ(PanelTestAccess::GreenPoints()[i], (Vec3{0, float(i), 0})) << i;
    }
}

// Zero means that no countdown is running, not that one has just expired. The other object goes
// from 0.01 to below zero within one 0.02 s frame and dies. The single HandleDeath over all 51
// passes also shows that an expired countdown does not kill the same object again.
TEST(ObjectPass, ACountdownOfZeroNeverFiresOneOfAHundredthFiresOnTheNextFrame) {
    ObjectTree tree;
    const DeathParams death = EnabledDeath();
    HOBJECT never = ObjectTree::AddAt(OT_MESH, {});
    HOBJECT soon = ObjectTree::AddAt(OT_MESH, {});
    Engine.SetDeathParams(never, &death);
    Engine.SetDeathParams(soon, &death);
    never->m_fKillCountdown = 0;
    soon->m_fKillCountdown = 0.01f;
    EngineObject.m_fFrameTime = 0.02f;
    EngineObject.UpdateObjects();
    EXPECT_TRUE(soon->m_bKilled);
    EXPECT_FALSE(never->m_bKilled);
    for (int i = 0; i < 50; ++i) EngineObject.UpdateObjects();
    EXPECT_FALSE(never->m_bKilled);
    EXPECT_EQ(CallCount("EEngineObject::HandleDeath"), 1);
}

// Whether an expired countdown kills here depends on the role and on the remote-kill mark. Role 0
// kills in both cases and sends nothing. Role 1 kills in both cases but sends the death only for a
// marked object. Role 2 kills an unmarked object and leaves a marked one alive.
TEST(ObjectPass, RemoteKillsByRole) {
    struct Case {
        int32_t netMode;
        bool remoteKill;
        bool dies;
        bool deathSent;
    } cases[] = {
        {0, true, true, false},  {0, false, true, false}, {1, true, true, true},
        {1, false, true, false}, {2, true, false, false}, {2, false, true, false},
    };
    for (const Case& c : cases) {
        ObjectTree tree;
        MultiTestAccess::SetRole(NetRole(c.netMode));
        const DeathParams death = EnabledDeath();
        HOBJECT h = ObjectTree::AddAt(OT_MESH, {});
        Engine.SetDeathParams(h, &death);
        h->m_fKillCountdown = 0.5f;
        h->m_bRemoteKill = c.remoteKill;
        EngineObject.m_fFrameTime = 1.0f;
        EngineObject.UpdateObjects();
        // The countdown of 0.5 s has already run out in the first pass of 1 s. The second pass
        // checks that the death is not sent twice and that role 2 still leaves the marked object
        // alive.
        EngineObject.UpdateObjects();
        const std::string what = "role " + std::to_string(c.netMode) + (c.remoteKill ? " remote" : "");
        EXPECT_EQ(bool(h->m_bKilled), c.dies) << what;
        EXPECT_EQ(CallCount("CMulti::SendObjectDeath"), c.deathSent ? 1 : 0) << what;
        if (c.deathSent) {
            const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_OBJECT_DEATH);
            ASSERT_NE(sent, nullptr) << what;
            // The object is named in the message by its m_Pesel, which starts at byte 1. The send
            // has to come before HandleDeath.
            EXPECT_EQ(test::PeselAt(sent->bytes, 1), h->m_Pesel) << what;
            EXPECT_LT(CallIndex("CMulti::SendObjectDeath"), CallIndex("EEngineObject::HandleDeath"));
        }
    }
}

TEST(ObjectPass, AGrenadeAnnouncesItsExplosionAndItsThrowerIsTheAttackerWhileItDies) {
    ObjectTree tree;
    // Static, because a lambda without captures can still reach it. The value has to be caught
    // inside the HandleDeath call, since the attacker of record is already put back by the time
    // UpdateObjects returns.
    static int32_t attackerDuringDeath = 0;
    SetCallObserver([](const char* call) {
        // The observer has to log each call itself, because the call counts and order checks below
        // depend on that list.
        test::Calls().push_back(call);
        if (std::strcmp(call, "EEngineObject::HandleDeath") == 0) attackerDuringDeath = MultiTestAccess::LastAttacker();
    });
    // A value unlike the thrower's 42, so that both the temporary change and the later restoration
    // can be told apart from no change at all.
    MultiTestAccess::LastAttacker() = -5;
    MultiTestAccess::SetRole(NetRole::Server);   // the explosion goes out only in a session
    const DeathParams death = EnabledDeath();
    HOBJECT grenade = ObjectTree::AddAt(OT_MESH, {5, 6, 7});
    Engine.SetDeathParams(grenade, &death);
    Engine.SetObjectKind(grenade, KIND_GRENADE, KIND_GRENADE);
    grenade->m_bThrower = 1;
    grenade->m_nThrowerId = 42;
    grenade->m_fKillCountdown = 0.1f;
    EngineObject.m_fFrameTime = 0.2f;
    EngineObject.UpdateObjects();
    ASSERT_EQ(CallCount("CMulti::SendGrenadeExplosion"), 1);
    const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_GRENADE_EXPLOSION);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->bytes[1], 1);                          // the thrower's slot
    EXPECT_EQ(int32_t(test::U32At(sent->bytes, 5)), 42);   // its throw's id
    EXPECT_EQ(test::TextAt(sent->bytes, sent->length, 9), "wybuch_emiter_granat_z");
    // The name starts at byte 9 and the position at byte 73, which leaves 64 bytes for the name
    // field. Moving either field in the message means changing these offsets too.
    EXPECT_EQ(test::VecAt(sent->bytes, 73), (Vec3{5, 6, 7}));
    EXPECT_LT(CallIndex("CMulti::SendGrenadeExplosion"), CallIndex("EEngineObject::HandleDeath"));
    EXPECT_EQ(attackerDuringDeath, 42);
    EXPECT_EQ(MultiTestAccess::LastAttacker(), -5);   // the attacker of record before it
    MultiTestAccess::SetRole(NetRole::Single);
}

// One mover's settings, the number of one-second frames to run, and the place and stopped flag
// expected afterwards. Each mover starts at (100, 0, 0).
struct MoverCase {
    const char* what;
    Vec3 velocity;
    float maxDistance;
    bool stopAtEnd;
    int frames;
    Vec3 position;
    bool stopped;
};

// At 10 units a second with a limit of 25, the frames give 110, 120 and then 125, since 130 would
// overshoot. The diagonal mover has speed 5, so its third frame would reach 15; it is held at 12
// along (0, 0.6, 0.8), which is (0, 7.2, 9.6). Without stopping at the end, the third frame goes
// back to the start and drops the overshoot, and the fourth gives 110. A mover with no velocity
// ends stopped where it began.
TEST(ObjectPass, LinearMovers) {
    const MoverCase cases[] = {
        {"moving", {10, 0, 0}, 25, true, 2, {120, 0, 0}, false},
        // Stops exactly at the end, not at elapsed = 25 (250 units away).
        {"stops at the end", {10, 0, 0}, 25, true, 3, {125, 0, 0}, true},
        {"stays stopped", {10, 0, 0}, 25, true, 9, {125, 0, 0}, true},
        {"slow diagonal", {0, 3, 4}, 12, true, 5, {100, 7.2f, 9.6f}, true},
        {"restarts", {10, 0, 0}, 25, false, 3, {100, 0, 0}, false},
        {"moves again", {10, 0, 0}, 25, false, 4, {110, 0, 0}, false},
        {"still", {0, 0, 0}, -1, true, 2, {100, 0, 0}, true},
    };
    for (const MoverCase& c : cases) {
        ObjectTree tree;
        HOBJECT h = ObjectTree::AddAt(OT_MESH, {100, 0, 0});
        h->m_bLinearMotion = 1;
        h->m_vVelocity = c.velocity;
        h->m_fMaxDistance = c.maxDistance;
        h->m_bStopAtEnd = c.stopAtEnd;
        EngineObject.m_fFrameTime = 1.0f;
        for (int f = 0; f < c.frames; ++f) EngineObject.UpdateObjects();
        EXPECT_NEAR(h->m_vPosition.x, c.position.x, 1e-4f) << c.what;
        EXPECT_NEAR(h->m_vPosition.y, c.position.y, 1e-4f) << c.what;
        EXPECT_NEAR(h->m_vPosition.z, c.position.z, 1e-4f) << c.what;
        EXPECT_EQ(bool(h->m_bStopped), c.stopped) << c.what;
        // The base position is the fixed origin from which the distance travelled is measured, so
        // the mover must not write its progress into it.
        EXPECT_EQ(h->m_vBasePosition, (Vec3{100, 0, 0})) << c.what;
        // The mesh's transform follows the object.
        EXPECT_EQ(static_cast<EMesh*>(h->pObject)->m_vPosition, h->m_vPosition) << c.what;
    }
}

// Both objects stand at the same point, about 111.8 units from the camera, and differ only in the
// stored m_fCameraDistance. That stored value decides who turns, so it must be up to date before
// the pass. The camera is 50 units higher, yet the forward vector stays level because the height
// difference is left out.
TEST(ObjectPass, ACameraFacingObjectTurnsOnlyWithinTheFarDistance) {
    ObjectTree tree;
    ObjectTree::SetCamera({100, 50, 0}, ERotation(Vec3{0, 0, 1}));
    HOBJECT nearBy = ObjectTree::AddAt(OT_MESH, {});
    HOBJECT farAway = ObjectTree::AddAt(OT_MESH, {});
    for (HOBJECT h : {nearBy, farAway}) Engine.SetObjectFlags2(h, OF2_FACE_CAMERA, OF2_FACE_CAMERA);
    nearBy->m_fCameraDistance = 112;
    farAway->m_fCameraDistance = Camera.m_fFarZ + 1;
    EngineObject.UpdateObjects();
    EXPECT_NEAR(nearBy->m_Rotation.forward.x, 1.0f, 1e-5f);   // towards the camera, level
    EXPECT_NEAR(nearBy->m_Rotation.forward.y, 0.0f, 1e-5f);
    EXPECT_EQ(farAway->m_Rotation.forward, (Vec3{0, 0, 1}));
}

// An object tree with one socket definition loaded. The base constructor runs first, so the tree
// exists before the file is written, and the file has to be written before Init reads it. On
// destruction the sockets are shut down before the base class leaves the world and resets the
// globals.
class SocketTree : public ObjectTree {
public:
    SocketTree() {
        Write("scripts/mesh_sockets/parent.txt", "mesh_filename models\\parent.x\nsocket tip 10 30 20\n");
        EXPECT_EQ(MeshSocketsMgr.Init(), 1);
    }
    ~SocketTree() { MeshSocketsMgr.Shutdown(); }
};

// The child lands at parent position plus socket plus moveOffset: 100 + 10 + 1, 0 + 20 + 2, 0 + 30
// + 3. The file lists the socket as 10 30 20, so its last two numbers are swapped into y and z on
// the way. The parent's quarter turn reaches the child's rotation but not this sum.
TEST(ObjectPass, ASocketLinkedObjectFollowsItsParentsSocket) {
    SocketTree tree;
    HOBJECT parent = ObjectTree::AddAt(OT_MESH, {100, 0, 0});
    auto* mesh = static_cast<EMesh*>(parent->pObject);
    std::strcpy(mesh->m_szName, "models\\parent.x");
    const ERotation turned(kPi / 2, 0, 0);
    Engine.SetObjectRotation(parent, &turned);
    // The socket is read through the mesh's world matrix, whatever the object's turn.
    mesh->m_mWorld = MatrixTranslation(100, 0, 0);
    HOBJECT child = ObjectTree::AddAt(OT_MESH, {0, 0, 0});
    child->m_bSocketLinked = 1;
    child->m_hSocketParent = parent;
    // Written in capitals while the file says "tip": the socket is found regardless of case.
    std::strcpy(child->m_szParentSocket, "TIP");
    child->m_bUseBaseRotation = 1;
    child->m_bVisible = 1;   // in view (its parent is not)
    child->m_Action.moveOffset = {1, 2, 3};
    EngineObject.UpdateObjects();
    EXPECT_EQ(child->m_vPosition, (Vec3{111, 22, 33}));
    EXPECT_NEAR(child->m_Rotation.forward.x, 1.0f, 1e-5f);   // base (none) then the socket's turn
    EXPECT_EQ(child->m_vBasePosition, (Vec3{0, 0, 0}));       // the mover's origin stays

    // Neither the object nor its parent in view: left where it is.
    child->m_bVisible = parent->m_bVisible = 0;
    // Moving the parent's matrix would put the child at x = 511 if the link were still followed,
    // so an unchanged position proves that the step was skipped.
    mesh->m_mWorld = MatrixTranslation(500, 0, 0);
    EngineObject.UpdateObjects();
    EXPECT_EQ(child->m_vPosition, (Vec3{111, 22, 33}));
}

TEST(ObjectPass, ASocketLinkedObjectWhoseParentLacksTheSocketStaysPut) {
    SocketTree tree;
    HOBJECT parent = ObjectTree::AddAt(OT_MESH, {100, 0, 0});
    std::strcpy(static_cast<EMesh*>(parent->pObject)->m_szName, "models\\parent.x");
    HOBJECT child = ObjectTree::AddAt(OT_MESH, {4, 5, 6});
    child->m_bSocketLinked = 1;
    child->m_hSocketParent = parent;
    std::strcpy(child->m_szParentSocket, "no_such_socket");
    // Both are marked as in view so that the visibility condition lets the link through, and the
    // missing socket is the only reason left for the child to stay.
    child->m_bVisible = parent->m_bVisible = 1;
    EngineObject.UpdateObjects();
    EXPECT_EQ(child->m_vPosition, (Vec3{4, 5, 6}));
    // A deleted parent is never asked.
    Engine.DeleteObject(parent);
    EngineObject.UpdateObjects();
    EXPECT_EQ(child->m_vPosition, (Vec3{4, 5, 6}));
}

// The object is given work for every step: a sound, a laser, a waiting shooter, a running and used
// action, and a respawn name. Frame 151 in active play is the first that runs the action steps.
// Frame 150 in active play and frame 300 outside it each fail one of the two conditions.
TEST(ObjectStep, StepsRunInOrderAndActionsOnlyInGameplayAfterFrame150) {
    ObjectTree tree;
    HOBJECT h = ObjectTree::AddAt(OT_MESH, {});
    Engine.SetObjectSound(h, "hum.wav", 100, "");
    h->m_bLaserOn = 1;
    h->m_Action.shooterOn = 1;
    h->m_Action.shooterTimer = 100;   // waiting for its next shot, it stays on
    ActionParams action = EnabledAction();
    std::strcpy(action.respawnCharacterName, "guard");
    Engine.SetActionParams(h, &action);
    h->m_Action.running = 1;
    h->m_Action.used = 1;

    const char* order[] = {"EEngineObject::UpdateObjectSound", "EEngineObject::UpdateLaser",
                           "EEngineObject::UpdateShooter",     "EEngineObject::UpdateActionMovement",
                           "EEngineObject::UpdateContactTriggers", "EEngineObject::UpdateRespawner"};
    GameSettings.m_bGameActive = true;
    MainGame.SetWorldFrame(151);
    test::Calls().clear();
    EngineObject.UpdateObject(h);
    // CallIndex gives -1 for a call that was not made, so starting from -1 makes the first
    // comparison demand that the call happened, and each later one that it came after the step
    // before it.
    int last = -1;
    for (const char* call : order) {
        EXPECT_GT(CallIndex(call), last) << call;
        last = CallIndex(call);
    }
    for (auto [active, frame] : {std::pair{true, 150u}, std::pair{false, 300u}}) {
        GameSettings.m_bGameActive = active;
        MainGame.SetWorldFrame(frame);
        test::Calls().clear();
        EngineObject.UpdateObject(h);
        // The shooter still steps, right after the laser; the sound's own
        // calls may come between the steps.
        EXPECT_GT(CallIndex("EEngineObject::UpdateShooter"), CallIndex("EEngineObject::UpdateLaser")) << frame;
        EXPECT_GE(CallIndex("EEngineObject::UpdateLaser"), 0) << frame;
        EXPECT_EQ(CallIndex("EEngineObject::UpdateContactTriggers"), -1) << frame;
    }
}

// With a kill distance of 100, a body at 150 leaves the object alive and the step goes on to the
// contact triggers; at 99 the object dies and the step returns before them.
TEST(ObjectStep, APlayerBodyCloserThanTheKillDistanceEndsTheStepWithADeath) {
    ObjectTree tree;
    GameSettings.m_bGameActive = true;
    HOBJECT mine = ObjectTree::AddAt(OT_MESH, {0, 0, 0});
    DeathParams death = EnabledDeath();
    death.killIfPlayerCloserThan = 100;
    Engine.SetDeathParams(mine, &death);
    const ActionParams action = EnabledAction();
    Engine.SetActionParams(mine, &action);
    HOBJECT body = ObjectTree::AddAt(OT_SKINMESH, {0, 0, 150});
    body->m_bPlayerBody = 1;
    EngineObject.UpdateObject(mine);
    EXPECT_FALSE(mine->m_bKilled);
    EXPECT_EQ(CallCount("EEngineObject::UpdateContactTriggers"), 1);
    const Vec3 close{0, 0, 99};
    Engine.SetObjectPosition(body, &close);
    // Cleared by hand as a marker: a completed step would record the object's visibility here, so
    // a value still at 0 shows that the end was not reached.
    mine->m_bVisibleLastFrame = 0;
    test::Calls().clear();
    EngineObject.UpdateObject(mine);
    EXPECT_TRUE(mine->m_bKilled);
    EXPECT_EQ(CallCount("EEngineObject::UpdateContactTriggers"), 0);
    EXPECT_EQ(mine->m_bVisibleLastFrame, 0);   // the step ended before its last part
}

// The light's step compares the present visibility with m_bVisibleLastFrame, which the previous
// step stored, so the updates have to run in this sequence: unchanged, switched off, switched on.
// Switching off clears both the count and the entries, so no handle stays behind in the list.
TEST(ObjectStep, ALightSwitchedOffDropsItsListAndOneSwitchedOnRebuildsIt) {
    ObjectTree tree;
    HOBJECT light = ObjectTree::AddAt(OT_LIGHT, {});
    HOBJECT lit = ObjectTree::AddAt(OT_MESH, {});
    light->m_LitObjects[0] = lit;
    light->m_nLitCount = 1;
    EngineObject.UpdateObject(light);   // visible before and now: kept
    EXPECT_EQ(light->m_nLitCount, 1);
    Engine.SetObjectFlags(light, 0, OF_VISIBLE);
    EngineObject.UpdateObject(light);
    EXPECT_EQ(light->m_nLitCount, 0);
    EXPECT_EQ(light->m_LitObjects[0], nullptr);
    EXPECT_EQ(light->m_bVisibleLastFrame, 0);
    // Built a few units away only: without forgetting where, the list would
    // be kept; switched on, it is rebuilt from where the light stands.
    light->m_vLastLitPosition = Vec3{1, 2, 3};
    Engine.SetObjectFlags(light, OF_VISIBLE, OF_VISIBLE);
    EngineObject.UpdateObject(light);
    EXPECT_EQ(light->m_vLastLitPosition, light->m_vPosition);
    ASSERT_EQ(light->m_nLitCount, 1);
    EXPECT_EQ(light->m_LitObjects[0], lit);
}

// The respawner data is built on world frame 100 and not on 101, and it is built before it is
// written. The frame time is copied from the engine at each update, and moving objects are stepped
// before the camera positioning unless UpdateBezier is off.
TEST(EngineObjectFrame, UpdateOrderAndTheRespawnerCacheAtFrame100) {
    ObjectTree tree;
    MainGame.SetWorldFrame(100);
    EngineTestAccess::FrameTime() = 0.04f;
    EngineObject.Update();
    EXPECT_FLOAT_EQ(EngineObject.m_fFrameTime, 0.04f);
    EXPECT_LT(CallIndex("EEngineObject::BuildRespawnerData"), CallIndex("EEngineObject::WriteRespawnerData"));
    EXPECT_LT(CallIndex("EEngineObject::WriteRespawnerData"), CallIndex("BezierMgr::UpdateMovingObjects"));
    EXPECT_LT(CallIndex("BezierMgr::UpdateMovingObjects"), CallIndex("EEngineObject::UpdateCameraPositioning"));
    MainGame.SetWorldFrame(101);
    GameSettings.UpdateBezier = false;
    test::Calls().clear();
    EngineObject.Update();
    EXPECT_EQ(CallCount("EEngineObject::BuildRespawnerData"), 0);
    EXPECT_EQ(CallCount("BezierMgr::UpdateMovingObjects"), 0);
}

TEST(EngineObjectFrame, WorldEntryState) {
    ObjectTree tree;
    EngineObject.m_fRoll = 0.3f;
    EngineObject.m_bCameraPositioning = 1;
    EngineObject.m_CameraPositioning.motionBlur = 1;
    EXPECT_TRUE(EngineObject.IsCameraMotionBlur());
    EngineObject.OnEnterWorld();
    EXPECT_EQ(EngineObject.GetCameraRoll(), 0.0f);
    EXPECT_FALSE(EngineObject.IsCameraMotionBlur());
    // The remembered direction is set to +X, not taken from the camera, which looks along +Z here.
    // That difference is what makes the first TestCameraMoved after world entry count as a turn.
    EXPECT_EQ(EngineObject.m_vLastCameraForward, (Vec3{1, 0, 0}));
    EXPECT_FLOAT_EQ(EngineObject.m_fLastFarZ, 10000.0f);
    EXPECT_FLOAT_EQ(EngineObject.m_fLastFov, kPi / 2);
    // Entering again replaces the view cone instead of adding one.
    CollisionFinder* first = EngineObject.m_pViewFinder;
    EngineObject.OnEnterWorld();
    EXPECT_EQ(EngineObject.m_pViewFinder, first);
}

// The next target is the one with the smallest number above the stored one, whatever its slot: the
// numbers are added as 7, 1, 999, 3, 1000 and visited as 1, 3, 7. Each object's x equals its
// number, so a position tells which target was chosen.
TEST(DirectionPointer, NextTargetAfterTheCurrentNumberBelow999) {
    ObjectTree tree;
    HOBJECT targets[5];
    const int numbers[] = {7, 1, 999, 3, 1000};
    for (int i = 0; i < 5; ++i) {
        targets[i] = ObjectTree::AddAt(OT_MESH, {float(numbers[i]), 0, 0});
        ActionParams a = EnabledAction();
        a.directionPointerOn = 1;
        a.directionPointerNumber = numbers[i];
        Engine.SetActionParams(targets[i], &a);
    }
    // Number 2 would come straight after 1 if the switch were ignored, so reaching 3 in the next
    // step shows that this object is passed over.
    HOBJECT off = ObjectTree::AddAt(OT_MESH, {2, 0, 0});   // numbered but switched off
    ActionParams a = EnabledAction();
    a.directionPointerNumber = 2;
    Engine.SetActionParams(off, &a);

    EngineObject.OnEnterWorld();
    EXPECT_EQ(EngineObject.m_nDirectionPointer, 1);
    EXPECT_EQ(PlayerStatus.m_vObjective, (Vec3{1, 0, 0}));
    EngineObject.UpdateDirectionPointer(targets[1]);   // target 1 triggered
    EXPECT_EQ(EngineObject.m_nDirectionPointer, 3);
    EXPECT_EQ(EngineObject.m_vDirectionPointer, (Vec3{3, 0, 0}));
    EXPECT_EQ(PlayerStatus.m_vObjective, (Vec3{3, 0, 0}));
    EngineObject.UpdateDirectionPointer(targets[1]);   // again: counts from the stored number
    EXPECT_EQ(EngineObject.m_nDirectionPointer, 7);
    EXPECT_EQ(PlayerStatus.m_vObjective, (Vec3{7, 0, 0}));
    // 999 and 1000 are never chosen, and without a next target the HUD's is left alone.
    PlayerStatus.m_vObjective = Vec3{-1, -1, -1};
    EngineObject.UpdateDirectionPointer(targets[0]);
    EXPECT_EQ(EngineObject.m_nDirectionPointer, 7);
    EXPECT_EQ(PlayerStatus.m_vObjective, (Vec3{-1, -1, -1}));
}

}  // namespace
