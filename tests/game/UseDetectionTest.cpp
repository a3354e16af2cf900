// The crosshair's probe on a real world: how far the aim reaches, which object
// the use key may trigger and what the HUD is told about it, friend or foe.
#include "characters/CPostacMgr.h"
#include "engine/ObjectFlags.h"
#include "objects/EEngineObject.h"
#include "tests/game/CrosshairTestSupport.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/ui/PanelTestAccess.h"

#include <gtest/gtest.h>

using namespace crosshairtest;
using playertest::Hold;
using playertest::Release;

namespace {

class UseDetection : public CrosshairWorld {};

// A box whose near face stands `distance` ahead of the eye, in the crosshair.
Vec3 FaceMin(float distance) { return {-40, kEyeY - 40, distance}; }
Vec3 FaceMax(float distance) { return {40, kEyeY + 40, distance + 20}; }

// The use prompt needs the aimed object within reach and an action the
// player may start now; one that exists but is refused only shows as such.
TEST_F(UseDetection, TheUsePromptNeedsReachAndAnActionThePlayerMayStart) {
    struct Case {
        const char* what;
        float distance;
        bool action;
        const char* ifSet;   // a condition the action needs, unmet
        int useState;
        bool target;
    } cases[] = {
        {"usable at 128", 128, true, "", 1, true},
        {"usable at 130", 130, true, "", 0, false},
        {"usable close by", 20, true, "", 1, true},
        {"refused for its condition", 100, true, "zasilanie", 2, false},
        {"no action", 100, false, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HOBJECT box = c.action ? AddActionBox("box", FaceMin(c.distance), FaceMax(c.distance), "ran", c.ifSet)
                               : AddBox("box", FaceMin(c.distance), FaceMax(c.distance));
        PlayerTestAccess::UpdateActionDetection();
        EXPECT_NEAR(Player.AimDistance(), c.distance, 1e-3f);
        EXPECT_NEAR(Player.AimPoint().z, c.distance, 1e-3f);
        EXPECT_EQ(Panel.UseState(), c.useState);
        EXPECT_EQ(PlayerTestAccess::UseTarget(), c.target ? box : nullptr);
        Engine.DeleteObject(box);
    }
}

// Nothing in the crosshair: the aim reaches as far as the camera sees.
TEST_F(UseDetection, WithNothingAimedAtTheAimEndsAtTheFarDistance) {
    PlayerTestAccess::UseTarget() = m_hFloor;
    Panel.SetUseState(1);
    PlayerTestAccess::UpdateActionDetection();
    EXPECT_EQ(Player.AimDistance(), kFar);
    EXPECT_TRUE(coltest::Near(Player.AimPoint(), {0, kEyeY, kFar}));
    EXPECT_EQ(PlayerTestAccess::UseTarget(), nullptr);
    EXPECT_EQ(Panel.UseState(), 0);
    EXPECT_EQ(PanelTestAccess::TargetMeter(), -1.0f);
}

// A lamp with an action the player could start stands in the crosshair near
// by: the crosshair goes through it to the usable box behind, never using it.
TEST_F(UseDetection, ALightIsNeverAUseTarget) {
    ObjectDesc d;
    d.type = OT_LIGHT;
    d.position = {0, kEyeY, 50};
    HOBJECT lamp = Engine.AddObject(&d);
    ASSERT_NE(lamp, nullptr);
    ActionParams a;
    a.enabled = 1;
    a.playerCanStart = 1;
    Engine.SetActionParams(lamp, &a);
    ASSERT_EQ(EngineObject.GetActionAvailability(lamp), 1);
    HOBJECT box = AddActionBox("box", FaceMin(100), FaceMax(100));

    PlayerTestAccess::UpdateActionDetection();
    EXPECT_EQ(PlayerTestAccess::UseTarget(), box);
    EXPECT_NEAR(Player.AimDistance(), 100, 1e-3f);
}

// The use key works on what the crosshair found in the same frame.
TEST_F(UseDetection, TheUseKeyRunsTheActionOfTheObjectInTheCrosshair) {
    AddActionBox("switch", FaceMin(90), FaceMax(90), "switched");
    // The player's own view: the camera follows the mouse and the body.
    Player.TeleportTo({0, kStandY, 0});
    Frames(30);
    ASSERT_NEAR(Player.AimDistance(), 90, 1.0f);
    Hold(CPlayer::kActionUse);
    Frames(1);
    Release(CPlayer::kActionUse);
    EXPECT_TRUE(GameAI.IsVariableSet("switched"));
}

// What the HUD learns about the object aimed at: a friend by its side flag,
// an enemy by being a character; a remote player is a friend only as a team
// mate, which no session has yet.
TEST_F(UseDetection, FriendOrEnemyFollowsTheSideFlagAndTheKind) {
    struct Case {
        const char* what;
        uint8_t side;
        uint32_t kind;
        bool isFriend, enemy;
    } cases[] = {
        {"a character on the player's side", 1, KIND_CHARACTER, true, false},
        {"a hostile character", 0, KIND_CHARACTER, false, true},
        {"a remote player", 1, KIND_MULTI_PLAYER, false, true},
        {"a friendly crate", 1, 0, true, false},
        {"a crate", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HOBJECT h = AddBox("someone", FaceMin(300), FaceMax(300));
        h->m_bSide = c.side;
        Engine.SetObjectKind(h, c.kind, 0xFFFFFFFFu);
        Panel.SetTargetFriend(!c.enemy);
        Panel.SetTargetEnemy(!c.enemy);
        PlayerTestAccess::UpdateActionDetection();
        EXPECT_EQ(PanelTestAccess::TargetFriend(), c.isFriend);
        EXPECT_EQ(PanelTestAccess::TargetEnemy(), c.enemy);
        EXPECT_STREQ(PanelTestAccess::TargetName(), "");
        EXPECT_EQ(PanelTestAccess::TargetMeter(), -1.0f);   // no partner
        Engine.DeleteObject(h);
    }
}

// An aimed partner shows its health against the maximum of its kind; a
// friendly character that is no partner, and an enemy, show none.
TEST_F(UseDetection, AnAimedPartnerShowsItsHealth) {
    struct Case {
        const char* what;
        uint8_t side;
        bool partner, weak;
        float meter, meterMax;
    } cases[] = {
        {"a partner", 1, true, false, 37, 1000},
        {"a weak partner", 1, true, true, 37, 5},
        {"a friend, no partner", 1, false, false, -1, 0},
        {"a partner turned enemy", 0, true, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HOBJECT body = AddBox("dallan", FaceMin(300), FaceMax(300));
        body->m_bSide = c.side;
        Engine.SetObjectKind(body, KIND_CHARACTER, 0xFFFFFFFFu);
        strPostacDsc* description = PostacMgrTestAccess::NewDescription();
        ASSERT_NE(description, nullptr);
        description->partner = c.partner;
        description->weak = c.weak;
        strpostac* character = PostacMgrTestAccess::NewCharacter(description);
        ASSERT_NE(character, nullptr);
        character->hObject = body;
        character->fHealth = 37;
        PanelTestAccess::TargetMeterMax() = 0;
        PlayerTestAccess::UpdateActionDetection();
        EXPECT_EQ(PanelTestAccess::TargetMeter(), c.meter);
        EXPECT_EQ(PanelTestAccess::TargetMeterMax(), c.meterMax);
        character->used = false;
        description->used = false;
        Engine.DeleteObject(body);
    }
}

// With a weapon in hand and its light on, the lit spot raises an alarm there.
TEST_F(UseDetection, TheWeaponLightsSpotRaisesAnAlarm) {
    AddBox("wall", FaceMin(500), FaceMax(500));
    ItemInstance weapon;
    Bronie.m_pCurrentWeapon = &weapon;
    for (bool lightOn : {false, true}) {
        SCOPED_TRACE(lightOn);
        PostacMgr.ClearAlarms();
        Bronie.m_bLightOn = lightOn;
        PlayerTestAccess::UpdateActionDetection();
        const strAlarm& alarm = PostacMgrTestAccess::Alarms()[0];
        ASSERT_EQ(alarm.used, lightOn);
        if (!lightOn) continue;
        EXPECT_TRUE(coltest::Near(alarm.position, {0, kEyeY, 500}));
        EXPECT_EQ(alarm.hearingRadius, 0.0f);
        EXPECT_EQ(alarm.clearLineRadius, 320.0f);
        EXPECT_EQ(alarm.sightRange, 640.0f);
    }
    Bronie.m_pCurrentWeapon = nullptr;
}

// On a ladder the hands hold the rungs: nothing is usable, whatever is aimed at.
TEST_F(UseDetection, OnALadderNothingIsUsable) {
    AddActionBox("switch", FaceMin(50), FaceMax(50));
    PlayerTestAccess::OnLadder() = true;
    PlayerTestAccess::UseTarget() = m_hFloor;
    Panel.SetTargetFriend(true);
    Panel.SetTargetEnemy(true);
    PlayerTestAccess::UpdateActionDetection();
    EXPECT_EQ(PlayerTestAccess::UseTarget(), nullptr);
    EXPECT_EQ(Panel.UseState(), 0);
    EXPECT_FALSE(PanelTestAccess::TargetFriend());
    EXPECT_FALSE(PanelTestAccess::TargetEnemy());
    PlayerTestAccess::OnLadder() = false;
}

}  // namespace
