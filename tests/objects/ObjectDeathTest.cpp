// Object deaths by their death parameters: the script-variable gate, a single
// death, what a death switches off and hands on, chained deaths now and after
// a pause, the broken replacement mesh with its bounded names, the object
// brought to the dead one's place, and the deletion.
#include "engine/EMesh.h"
#include "level/GameAI.h"
#include "render/ELaserMgr.h"
#include "tests/objects/EngineObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using objtest::EnabledAction;
using objtest::EnabledDeath;
using objtest::ObjectTree;
using test::CallCount;


// The death parameters of other objects find their targets by name, so chained, activated and
// teleported objects are built through here. With death left null no parameters are set, and
// HandleDeath then leaves the object alone.
HOBJECT AddNamed(const char* name, const Vec3& at, const DeathParams* death = nullptr) {
    HOBJECT h = ObjectTree::AddAt(OT_MESH, at);
    Engine.SetObjectName(h, name);
    if (death) Engine.SetDeathParams(h, death);
    return h;
}

// Looks through all kLines lines for an exact match, so a message is found even when later ones
// were printed after it. Line(0) alone would miss it.
bool ConsoleHas(const std::string& line) {
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i) == line) return true;
    return false;
}

// Each comparison adds 0 or 1, so a message printed twice gives 2. ConsoleHas could not tell that
// from a single print.
int ConsoleCount(const std::string& line) {
    int n = 0;
    for (int i = 0; i < Console.kLines; ++i) n += Console.GetLine(i) == line;
    return n;
}

// handleDeathIf holds a death back while its variable is unset. A refused death must leave no
// trace, neither m_bKilled nor the setWhenDead variable, so that a later call can still carry it
// out.
TEST(ObjectDeath, AnObjectWaitingForAVariableSurvivesUntilItIsSet) {
    ObjectTree tree;
    GameSettings.Debug = 1;
    DeathParams d = EnabledDeath();
    SET(d.handleDeathIf, "alarm");
    SET(d.setWhenDead, "door_broken");
    HOBJECT h = AddNamed("door", {}, &d);
    // Three refusals in a row: had one of them marked the object killed, the call after the
    // variable is set would count as a second death and do nothing.
    for (int i = 0; i < 3; ++i) EngineObject.HandleDeath(h, nullptr, nullptr);
    EXPECT_FALSE(h->m_bKilled);
    EXPECT_FALSE(GameAI.IsVariableSet("door_broken"));
    EXPECT_EQ(ObjectTree::Line(0), "Wymagana zmienna alarm ale nie ustawiona!");

    GameAI.SetVariable("alarm");
    EngineObject.HandleDeath(h, nullptr, nullptr);
    EXPECT_TRUE(h->m_bKilled);
    EXPECT_TRUE(GameAI.IsVariableSet("door_broken"));
}

// m_bKilled makes a death happen once. The console count and the variable show separately that a
// repeated call prints nothing and sets nothing.
TEST(ObjectDeath, ASecondDeathDoesNothing) {
    ObjectTree tree;
    DeathParams d = EnabledDeath();
    SET(d.consolePrint, "lampa pekla");
    SET(d.setWhenDead, "ciemno");
    HOBJECT h = AddNamed("lampa", {}, &d);
    EngineObject.HandleDeath(h, nullptr, nullptr);
    // The first death set this variable. Clearing it makes a second run of the effects visible,
    // because the variable would come back.
    GameAI.UnsetVariable("ciemno");
    EngineObject.HandleDeath(h, nullptr, nullptr);
    EXPECT_EQ(ConsoleCount("lampa pekla"), 1);
    EXPECT_FALSE(GameAI.IsVariableSet("ciemno"));
    // Nothing at all for no object, or one without death parameters.
    HOBJECT plain = AddNamed("sciana", {});
    EngineObject.HandleDeath(plain, nullptr, nullptr);
    EngineObject.HandleDeath(nullptr, nullptr, nullptr);
    EXPECT_FALSE(plain->m_bKilled);
    // Four calls were made: two for lampa, one for sciana and one with null. The count of 1 shows
    // that calls refused by the early checks are not recorded, only the death that went through.
    EXPECT_EQ(CallCount("EEngineObject::HandleDeath"), 1);
}

// Gives one object a sound, a laser beam and two kinds of motion, then checks that one HandleDeath
// call ends them all, runs the action of the object named in activateObjectName and sets the dead
// object's own variable.
TEST(ObjectDeath, TheDeadObjectFallsSilentAndHandsOnToItsActionAndTheScript) {
    ObjectTree tree;
    GameSettings.Debug = 1;
    DeathParams d = EnabledDeath();
    d.passActionOn = 1;
    SET(d.activateObjectName, "syrena");
    SET(d.setWhenDead, "alarm");
    HOBJECT h = AddNamed("emiter", {10, 20, 30}, &d);
    Engine.SetObjectSound(h, "sounds\\hum.wav", 300, "");
    h->m_bLaserOn = 1;
    // A real beam is taken from the manager, so the test can see that the death releases it there
    // and does not merely forget the index.
    h->m_nLaserIndex = LaserMgr.AddLaser({0, 0, 0}, {0, 0, 100}, 0x600000);
    h->m_Bezier.enabled = 1;
    h->m_Bezier.stateFlags[1] = 1;
    h->m_bLinearMotion = 1;
    ActionParams siren = EnabledAction();
    // The variable set by the siren's own action is the trace that this action ran. It differs
    // from "alarm", which comes from the dead object's setWhenDead.
    SET(siren.defaultSet, "syrena_wyje");
    HOBJECT sirenObject = AddNamed("syrena", {});
    Engine.SetActionParams(sirenObject, &siren);

    // The death resets m_nLaserIndex to kNoLaser, so the index is kept here to look the beam up
    // afterwards.
    const int beam = h->m_nLaserIndex;
    EngineObject.HandleDeath(h, nullptr, nullptr);
    EXPECT_TRUE(h->m_bKilled);
    EXPECT_EQ(h->pObjectSound, nullptr);
    EXPECT_TRUE(h->m_nFlags & NOINTERSECT);
    EXPECT_FALSE(LaserMgr.GetBeam(beam).used);
    EXPECT_EQ(h->m_nLaserIndex, kNoLaser);
    EXPECT_EQ(h->m_bLaserOn, 0);   // a dead tripwire draws no new beam
    EXPECT_EQ(h->m_Bezier.enabled, 0);
    EXPECT_EQ(h->m_Bezier.stateFlags[1], 0);
    EXPECT_EQ(h->m_bLinearMotion, 0);
    EXPECT_TRUE(ConsoleHas("Przekazuje akcje na syrena"));
    EXPECT_TRUE(GameAI.IsVariableSet("syrena_wyje"));
    EXPECT_TRUE(GameAI.IsVariableSet("alarm"));
}

// A chain a -> b -> c: each kills the next, with b's pause before c dies.
struct ChainCase {
    const char* what;
    // Goes into destroyOtherPause of b, in seconds. Zero lets c die inside the same HandleDeath
    // call.
    float pauseAtB;
    bool cDiesAtOnce;
};

// Killing a must reach c through b. Without a pause the whole chain runs inside one call; with
// one, c only gets a countdown, which UpdateObjects runs down frame by frame.
TEST(ObjectDeath, AChainDiesInOneCallOrAfterItsPause) {
    const ChainCase cases[] = {{"no pause", 0.0f, true}, {"a pause at b", 0.5f, false}};
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        DeathParams da = EnabledDeath();
        da.killOtherOn = 1;
        SET(da.destroyObjectName, "b");
        // The copy carries killOtherOn over, so b also kills onwards; only its target and its
        // pause differ. The record of c names nobody, which ends the chain.
        DeathParams db = da;
        SET(db.destroyObjectName, "c");
        db.destroyOtherPause = c.pauseAtB;
        const DeathParams dc = EnabledDeath();
        HOBJECT a = AddNamed("a", {}, &da);
        HOBJECT b = AddNamed("b", {}, &db);
        HOBJECT cc = AddNamed("c", {}, &dc);

        EngineObject.HandleDeath(a, nullptr, nullptr);
        EXPECT_TRUE(a->m_bKilled);
        EXPECT_TRUE(b->m_bKilled);
        EXPECT_EQ(bool(cc->m_bKilled), c.cDiesAtOnce);
        if (c.cDiesAtOnce) continue;
        // The remaining time is stored on the victim c, not on b, which is already dead.
        EXPECT_FLOAT_EQ(cc->m_fKillCountdown, 0.5f);
        // With 0.3 s a frame the first update leaves 0.5 - 0.3 = 0.2 s and c lives. The second
        // takes the countdown below zero and c dies.
        EngineObject.m_fFrameTime = 0.3f;
        EngineObject.UpdateObjects();
        EXPECT_FALSE(cc->m_bKilled);
        EngineObject.UpdateObjects();
        EXPECT_TRUE(cc->m_bKilled);
    }
}

// A name in destroyObjectName is not enough: with killOtherOn left unset, b survives the death of
// a.
TEST(ObjectDeath, TheOtherObjectNeedsItsSwitch) {
    ObjectTree tree;
    DeathParams da = EnabledDeath();
    SET(da.destroyObjectName, "b");   // named, switched off
    const DeathParams db = EnabledDeath();
    HOBJECT a = AddNamed("a", {}, &da);
    HOBJECT b = AddNamed("b", {}, &db);
    EngineObject.HandleDeath(a, nullptr, nullptr);
    EXPECT_FALSE(b->m_bKilled);
}

// A barrel whose death deletes it and puts a broken mesh in its place. Build it after the
// ObjectTree, and change d before AddDead, since that call hands the parameters to the engine.
struct ReplacementScene {
    HOBJECT dead = nullptr;
    DeathParams d = EnabledDeath();

    ReplacementScene() {
        test::EngineTree::WriteMesh("meshes\\beczka_rozbita.x");
        d.deleteAtDeath = 1;
        SET(d.createMeshOnDeath, "meshes\\beczka_rozbita.x");
        SET(d.createdMeshName, "beczka_rozbita");
        d.createdMeshGetsValues = 1;
        // The first two values come back as the topple duration (2) and the topple travel speed
        // (30) of the new mesh. They differ, so a mix-up would show.
        d.createdMeshValues[0] = 2.0f;
        d.createdMeshValues[1] = 30.0f;
        d.createdMeshValues[2] = 90.0f;
        d.createdMeshDisappears = 1;
        d.timeToDisappearCreatedMesh = 7.0f;
    }
    // Gives the barrel a shadow, a turn, a scale and a disappear range of its own, so that what
    // the replacement takes over can be told from the defaults of a new mesh.
    HOBJECT AddDead() {
        dead = ObjectTree::AddAt(OT_MESH, {100, 0, 50}, OF_DEFAULT | OF_SHADOW);
        Engine.SetObjectName(dead, "beczka");
        // One flag the replacement must lose and one it must keep. The full mask writes all bits,
        // so nothing else is left in the expected value.
        Engine.SetObjectFlags2(dead, KILL_PLAYER | OF2_NO_FOG, 0xFFFFFFFFu);
        const ERotation turned(Vec3{1, 0, 0});
        Engine.SetObjectRotation(dead, &turned);
        Engine.SetObjectScale(dead, 2, 2, 2);
        Engine.SetDisappearRange(dead, 3000);
        Engine.SetDeathParams(dead, &d);
        return dead;
    }
};

TEST(ObjectDeath, TheReplacementMeshTakesThePlaceFlagsNameAndMotion) {
    ObjectTree tree;
    ReplacementScene scene;
    HOBJECT parent = AddNamed("wozek", {});
    HOBJECT dead = scene.AddDead();
    // The socket link is set field by field, without attaching anything, because only its transfer
    // to the new mesh is under test.
    dead->m_bSocketLinked = 1;
    dead->m_hSocketParent = parent;
    SET(dead->m_szParentObject, "wozek");
    SET(dead->m_szParentSocket, "gora");

    EngineObject.HandleDeath(dead, nullptr, nullptr);
    // The death has deleted the barrel, so from here on the checks go by name and no longer touch
    // the old handle.
    EXPECT_EQ(Engine.FindObject("beczka"), nullptr);   // deleted
    HOBJECT mesh = Engine.FindObject("beczka_rozbita");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_nType, OT_MESH);
    EXPECT_EQ(mesh->m_vPosition, (Vec3{100, 0, 50}));
    EXPECT_NEAR(mesh->m_Rotation.forward.x, 1.0f, 1e-5f);
    float sx = 0, sy = 0, sz = 0;
    Engine.GetObjectScale(mesh, &sx, &sy, &sz);
    EXPECT_EQ((Vec3{sx, sy, sz}), (Vec3{2, 2, 2}));
    EXPECT_EQ(mesh->m_bWorldObject, 1);
    EXPECT_EQ(mesh->m_fDisappearRange, 3000.0f);
    // Hit again like the barrel was, no longer deadly, and pushed.
    EXPECT_EQ(mesh->m_nFlags, OF_DEFAULT | OF_SHADOW);
    EXPECT_EQ(mesh->m_nFlags2, OF2_NO_FOG | OF2_PUSHED);
    EXPECT_EQ(mesh->m_bSocketLinked, 1);
    EXPECT_EQ(mesh->m_hSocketParent, parent);
    EXPECT_STREQ(mesh->m_szParentSocket, "gora");
    // The cast holds only for an OT_MESH object, the type expected above.
    const EMesh* payload = static_cast<const EMesh*>(mesh->pObject);
    EXPECT_TRUE(payload->m_bTopple);
    EXPECT_FLOAT_EQ(payload->m_fToppleDuration, 2.0f);
    EXPECT_FLOAT_EQ(payload->m_fToppleTravelSpeed, 30.0f);
    EXPECT_TRUE(payload->m_bDisappear);
    EXPECT_FLOAT_EQ(payload->m_fDisappearTime, 7.0f);
}

// Pins the limits of both copies: a file name of 127 characters plus its terminator fits, 128 is
// refused whole instead of being cut, and a field without a terminator is not read past its end. A
// refused object name still leaves the mesh, only unnamed.
TEST(ObjectDeath, ReplacementNamesAreCopiedWithinTheirFields) {
    struct Case {
        const char* what;
        size_t fileLength;       // characters of the file name, the 256-byte field filled unterminated at 256
        bool nameUnterminated;   // the 32-byte name field has no terminator
        bool made;
        bool named;
    } cases[] = {
        {"file name that fits", 127, false, true, true},
        {"file name one too long", 128, false, false, false},
        {"file field without an end", 256, false, false, false},
        {"name field without an end", 127, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        ReplacementScene scene;
        std::string file = "meshes\\";
        // The folder takes 7 characters and ".x" takes 2, so a length of 127 needs 118 letters in
        // between.
        file += std::string(c.fileLength - file.size() - 2, 'a') + ".x";
        // The mesh on disk has the name cut to 127 characters. If a longer name were silently
        // shortened, the file would be found and a replacement would appear where none is
        // expected.
        test::EngineTree::WriteMesh(file.substr(0, 127).c_str());
        // Copies the terminator too when there is room, 128 bytes for the 127-character name. At
        // 256 characters the minimum is 256, which fills the field and leaves no terminator.
        std::memcpy(scene.d.createMeshOnDeath, file.data(), std::min(file.size() + 1, sizeof scene.d.createMeshOnDeath));
        if (c.nameUnterminated) std::memset(scene.d.createdMeshName, 'n', sizeof scene.d.createdMeshName);
        scene.AddDead();
        // Counted with the barrel in place: a replacement leaves the total unchanged, while a
        // refused file name lowers it by one, since the barrel is deleted either way.
        const int before = Engine.GetObjectCount();

        EngineObject.HandleDeath(scene.dead, nullptr, nullptr);
        // The barrel went; a replacement took its place or did not.
        EXPECT_EQ(Engine.GetObjectCount(), before - 1 + (c.made ? 1 : 0));
        EXPECT_EQ(Engine.FindObject("beczka_rozbita") != nullptr, c.named);
        // A refused file name and a refused object name print the same line, so three of the four
        // cases expect it.
        if (!c.made || !c.named) EXPECT_EQ(ObjectTree::Line(0), "!!! 6");
    }
}

TEST(ObjectDeath, AnObjectIsBroughtToTheDeadOnesPlace) {
    ObjectTree tree;
    DeathParams d = EnabledDeath();
    SET(d.teleportObjectHereOnDeath, "skrzynka");
    HOBJECT h = AddNamed("szafa", {300, 10, -40}, &d);
    HOBJECT crate = AddNamed("skrzynka", {0, 0, 0});
    // Hidden and with a running timer, so the test sees that the crate is also made visible and
    // its timer cleared, not only moved.
    crate->m_bVisible = 0;
    crate->m_fOcclusionTimer = 3;
    EngineObject.HandleDeath(h, nullptr, nullptr);
    EXPECT_EQ(crate->m_vPosition, (Vec3{300, 10, -40}));
    EXPECT_EQ(crate->m_bVisible, 1);
    EXPECT_EQ(crate->m_fOcclusionTimer, 0.0f);

    // The first death is over, so the record can be reused for a second object. A target that does
    // not exist only prints a message naming the dead object and the missing one.
    SET(d.teleportObjectHereOnDeath, "nic");
    HOBJECT other = AddNamed("szafka", {}, &d);
    EngineObject.HandleDeath(other, nullptr, nullptr);
    EXPECT_EQ(ObjectTree::Line(0), "TeleportObjectHereOnDeath from szafka can't find nic");
}

TEST(ObjectDeath, TheDeadObjectIsDeletedWhenItsRecordSaysSo) {
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted);
        ObjectTree tree;
        DeathParams d = EnabledDeath();
        d.deleteAtDeath = deleted;
        HOBJECT h = AddNamed("wazon", {}, &d);
        const int before = Engine.GetObjectCount();
        // In the deleting case h is gone after this call, so the checks use the name and the
        // object count.
        EngineObject.HandleDeath(h, nullptr, nullptr);
        EXPECT_EQ(Engine.FindObject("wazon") == nullptr, deleted);
        EXPECT_EQ(Engine.GetObjectCount(), before - (deleted ? 1 : 0));
    }
}

// A direct HandleDeath deletes the object at once, but here RunAction is still working on it. The
// object is therefore only marked with m_bDeleteMe, the action's later effects still run, and h
// can be read afterwards.
TEST(ObjectDeath, AnActionKillingItsOwnObjectFinishesBeforeTheObjectGoes) {
    ObjectTree tree;
    DeathParams d = EnabledDeath();
    d.deleteAtDeath = 1;
    ActionParams a = EnabledAction();
    SET(a.killObject, "mina");
    SET(a.defaultSet, "po_akcji");   // an effect after the kill
    HOBJECT h = AddNamed("mina", {}, &d);
    Engine.SetActionParams(h, &a);
    EngineObject.RunAction(h, false);
    EXPECT_TRUE(h->m_bKilled);
    EXPECT_TRUE(GameAI.IsVariableSet("po_akcji"));
    EXPECT_EQ(h->m_bUsed, 1);
    EXPECT_EQ(h->m_bDeleteMe, 1);   // the engine deletes it at the end of its frame
}

}  // namespace
