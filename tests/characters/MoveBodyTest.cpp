// Keeping the engine objects in step with a character: the body follows moves
// and turns beyond its thresholds, a rider stands on its object or socket, the
// held weapon sits at its socket.
#include "tests/characters/MoveTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "skin/ESkinMeshBase.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using movetest::MoveScene;

// The body object takes a move only beyond 1 unit; its skeleton is rebuilt
// only after such a move or a turn of its level facing beyond 0.03. Its
// orientation always stands upright.
TEST(MoveBody, TheBodyFollowsMovesAndTurnsOnlyBeyondTheirThresholds) {
    struct Case {
        float move, yaw, pitch;
        bool objectMoves, skeletonRebuilt;
    };
    const Case cases[] = {
        {0.9f, 0, 0, false, false},    {1.1f, 0, 0, true, true},     {0, 0.02f, 0, false, false},
        {0, 0.04f, 0, false, true},    {0.9f, 0.04f, 0, false, true}, {1.1f, 0.04f, 0, true, true},
        {0, 0, 0.6f, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "move " << k.move << " yaw " << k.yaw << " pitch " << k.pitch);
        MoveScene scene;
        strpostac& c = scene.Walker(MoveScene::Along({300}));
        c.vPos = {100, 0, 50};
        HOBJECT body = scene.GiveBody(c);
        const Vec3 footBefore = MoveScene::Bone(body, "Bip01_L_Foot");

        const Vec3 position = c.vPos + Vec3{k.move, 0, 0};
        const ERotation orientation(k.yaw, k.pitch, 0);
        PostacMgrTestAccess::SetPosition(&c, &position, &orientation);

        Vec3 objectAt;
        Engine.GetObjectPosition(body, &objectAt);
        EXPECT_TRUE(coltest::Near(objectAt, k.objectMoves ? position : Vec3{100, 0, 50}));
        const Vec3 footAfter = MoveScene::Bone(body, "Bip01_L_Foot");
        EXPECT_EQ(!coltest::Near(footAfter, footBefore, 1e-4f), k.skeletonRebuilt);
        ERotation objectTurn;
        Engine.GetObjectRotation(body, &objectTurn);
        EXPECT_NEAR(objectTurn.forward.y, 0.0f, 1e-6f);
        EXPECT_NEAR(objectTurn.forward.x, std::sin(k.yaw), 1e-4f);
    }
}

// Riding: the character stands on the named object (at its socket when the
// phase names one) facing as it does, and has no route of its own. A ridden
// object that is not there sends it to `on_brak_jedzie`.
TEST(MoveBody, ARiderStandsOnItsObjectOrItsSocket) {
    struct Case {
        const char* rides;
        const char* socket;
        bool rides_;
    };
    const Case cases[] = {{"winda", "", true}, {"winda", "siodlo", true}, {"nie_ma", "", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.rides << " " << k.socket);
        MoveScene scene;
        strpostac& c = scene.Walker(MoveScene::Along({300, 300}));
        HOBJECT body = scene.GiveBody(c);
        c.hTarget = scene.AddTarget({0, 0, -1000});
        HOBJECT ridden = scene.AddSkin({500, 20, 300});
        Engine.SetObjectName(ridden, "winda");
        const ERotation turned(1.0f, 0, 0);
        Engine.SetObjectRotation(ridden, &turned);
        strSkinMeshSocket saddle;
        std::snprintf(saddle.szName, sizeof saddle.szName, "siodlo");
        std::snprintf(saddle.szBoneName, sizeof saddle.szBoneName, "Bip01_Spine1");
        saddle.vOffset = {0, 10, 0};
        MoveScene::SkinOf(ridden)->AddSocket(&saddle);
        Engine.UpdateSkinMeshMatrices(ridden);
        strFaza* riding = gridtest::AddPhase(*c.pDsc, "jedzie");
        std::snprintf(riding->jedzie_na, sizeof riding->jedzie_na, "%s", k.rides);
        std::snprintf(riding->jedzie_na_socket, sizeof riding->jedzie_na_socket, "%s", k.socket);
        std::snprintf(riding->on_brak_jedzie, sizeof riding->on_brak_jedzie, "spada");
        gridtest::AddPhase(*c.pDsc, "spada");
        c.pActFaza = riding;

        PostacMgrTestAccess::UpdateJazde(&c);
        EXPECT_EQ(c.bRiding, k.rides_);
        if (!k.rides_) {
            EXPECT_STREQ(c.pActFaza->name, "spada");
            continue;
        }
        EXPECT_EQ(c.pActPlace, nullptr);
        EXPECT_EQ(c.pointCount, 0);
        Vec3 expected{500, 20, 300};
        if (k.socket[0]) ASSERT_TRUE(Engine.GetSocketPosition(ridden, "siodlo", &expected, nullptr));
        EXPECT_TRUE(coltest::Near(c.vPos, expected));
        Vec3 bodyAt;
        Engine.GetObjectPosition(body, &bodyAt);
        EXPECT_TRUE(coltest::Near(bodyAt, expected));
        EXPECT_TRUE(coltest::Near(c.rotCurrent.forward, turned.forward));
        EXPECT_TRUE(coltest::Near(c.rotTarget.forward, turned.forward));
    }
}

// A rider facing a mesh that does not exist says so; without a target nothing
// of the riding step runs.
TEST(MoveBody, RidingNeedsATargetAndNamesAMissingMeshToFace) {
    MoveScene scene;
    strpostac& c = scene.Walker(MoveScene::Along({300, 300}));
    scene.GiveBody(c);
    HOBJECT ridden = scene.AddSkin({500, 0, 300});
    Engine.SetObjectName(ridden, "winda");
    std::snprintf(scene.Walk().jedzie_na, sizeof scene.Walk().jedzie_na, "winda");
    std::snprintf(scene.Walk().obrot_do_mesha, sizeof scene.Walk().obrot_do_mesha, "latarnia");

    PostacMgrTestAccess::UpdateJazde(&c);
    EXPECT_FALSE(c.bRiding);
    EXPECT_EQ(c.pointCount, 3) << "the route stays without a target";

    c.hTarget = scene.AddTarget({0, 0, 0});
    c.vLookMeshPos = {500, 0, 1300};
    PostacMgrTestAccess::UpdateJazde(&c);
    EXPECT_TRUE(c.bRiding);
    EXPECT_TRUE(scene.ConsoleSaid("Obrot do mesha latarnia - nie ma mesha!"));
    EXPECT_TRUE(coltest::Near(c.rotCurrent.forward, {0, 0, 1}));
}

// The held weapon goes to the body's weapon socket; a socket the body lacks
// hides the weapon with a line naming socket and character; without a socket
// the weapon stands at the feet raised by the phase's `mod_y`.
TEST(MoveBody, TheWeaponSitsAtItsSocket) {
    struct Case {
        const char* socket;
        bool placed;
    };
    for (const Case& k : {Case{"bron", true}, Case{"reka", false}, Case{"", true}}) {
        SCOPED_TRACE(k.socket);
        MoveScene scene;
        strpostac& c = scene.Walker(MoveScene::Along({300}));
        c.vPos = {100, 0, 50};
        HOBJECT body = scene.GiveBody(c);
        strSkinMeshSocket grip;
        std::snprintf(grip.szName, sizeof grip.szName, "bron");
        std::snprintf(grip.szBoneName, sizeof grip.szBoneName, "Bip01_R_Hand");
        grip.vOffset = {0, 0, 5};
        MoveScene::SkinOf(body)->AddSocket(&grip);
        std::snprintf(c.pDsc->socket_weapon, sizeof c.pDsc->socket_weapon, "%s", k.socket);
        scene.Walk().mod_y = 30;
        ItemInstance weapon;
        weapon.object = scene.AddWall({-5, -5, -20}, {5, 5, 20});
        c.pWeapon = &weapon;
        c.fHealth = 100;

        PostacMgrTestAccess::UpdatePozycjeGanow(&c);
        EXPECT_EQ(c.bWeaponPlaced, k.placed);
        EXPECT_EQ(c.bHideWeapon, !k.placed);
        EXPECT_EQ(scene.ConsoleSaid("brak socketa bronireka u soldier"), !k.placed);
        if (!k.placed) continue;
        Vec3 expected{100, 30, 50};
        if (k.socket[0]) ASSERT_TRUE(Engine.GetSocketPosition(body, "bron", &expected, nullptr));
        Vec3 weaponAt;
        Engine.GetObjectPosition(weapon.object, &weaponAt);
        EXPECT_TRUE(coltest::Near(weaponAt, expected));
        EXPECT_TRUE(coltest::Near(c.vWeaponPos, expected));
    }
}

}  // namespace
