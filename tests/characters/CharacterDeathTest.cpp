// A character's death and its corpse: the body's new words, the alarm, the
// medkit by difficulty, the dropped weapon, the held object thrown, the lost
// mission when the partner dies, and the corpse that waits for the player to
// go before it goes.
#include "base/GameSettings.h"
#include "engine/EMesh.h"
#include "engine/ObjectFlags.h"
#include "game/CPlayer.h"
#include "multi/CMulti.h"
#include "platform/Random.h"
#include "render/ELaserMgr.h"
#include "tests/characters/HitsTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <string>
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

using charworld::CallLog;
using charworld::CharacterWorld;
using charworld::Describe;
using charworld::Partner;
using hitstest::Made;
using hitstest::UsedAlarms;

void Kill(strpostac& c, const Vec3* from = nullptr) { PostacMgr.Zabij(&c, from, nullptr, nullptr, nullptr, 0); }

int CountItems(const char* name) {
    int n = 0;
    for (const ItemInstance& item : ItemMgr.m_Items)
        if (item.used && CompareNoCase(item.desc->Name, name) == 0) ++n;
    return n;
}

// Items with a box to lie as in the world.
void DescribeItems() {
    pathworld::InstallBoxModel("skrzynka.x", {-8, -8, -8}, {8, 8, 8});
    ItemDescription& medkit = *ItemMgr.AddDescription();
    CopyText(medkit.Name, sizeof medkit.Name, "PainKiller");
    CopyText(medkit.Drop_Object, sizeof medkit.Drop_Object, "skrzynka.x");
    medkit.PainKiller = true;
    ItemDescription& gun = *ItemMgr.AddDescription();
    CopyText(gun.Name, sizeof gun.Name, "ak");
    CopyText(gun.Drop_Object, sizeof gun.Drop_Object, "skrzynka.x");
    gun.Weapon = true;
}

TEST(CharacterDeath, TheBodyBecomesACorpseAndTheDeathIsHeard) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog", "laser bron"));
    const Vec3 at{200, 0, 600};
    const ERotation west(Vec3{-1, 0, 0});
    strpostac* c = PostacMgr.RespawnCharacter("wrog", &at, &west, "stoi", nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->bLaser);
    const int laser = c->laserSlot;
    c->suspendCount = 7;
    SkinMeshOf(c->hObject)->SetAimYaw(0.5f);

    const Vec3 from{200, 0, 0};
    Kill(*c, &from);
    EXPECT_TRUE(c->bDead);
    EXPECT_EQ(c->fCorpseTime, 0);
    EXPECT_EQ(c->suspendCount, 0u);
    EXPECT_EQ(c->hObject->m_nKind, KIND_DEAD_CHARACTER);
    EXPECT_EQ(c->hObject->m_nFlags2, 0x22001000u);
    EXPECT_EQ(c->hObject->m_nFlags & OF_COLLIDE, 0u);
    EXPECT_NE(c->hObject->m_nFlags & OF_VISIBLE, 0u);
    EXPECT_FALSE(c->bLaser);
    EXPECT_FALSE(LaserMgr.GetBeam(laser).used);
    float yaw = 1;
    SkinMeshOf(c->hObject)->GetAimYaw(&yaw);
    EXPECT_EQ(yaw, 0);
    const std::vector<strAlarm> alarms = UsedAlarms();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].position, (Vec3{200, 128, 600}));
    EXPECT_EQ(alarms[0].hearingRadius, 812);
    EXPECT_EQ(alarms[0].clearLineRadius, 812);
    EXPECT_EQ(alarms[0].sightRange, 2048);

    // Only the living die: nothing happens to a corpse.
    Kill(*c, &from);
    EXPECT_EQ(UsedAlarms().size(), 1u);
}

// One medkit in 2, 3 or 6 deaths by difficulty, over many deaths from a
// seeded generator; never with `nie_wyrzucaj_apteczki`, nor when the body is
// destroyed on death.
TEST(CharacterDeath, MedkitsDropByDifficultyAndNeverWhenTheDescriptionSaysNo) {
    struct Case {
        const char* keys;
        int32_t difficulty;
        int expected;   // of 600 deaths
    };
    const Case cases[] = {
        {"", 0, 300}, {"", 1, 200}, {"", 2, 100}, {"nie_wyrzucaj_apteczki", 0, 0}, {"destroy_on_death", 0, 0},
    };
    constexpr int kDeaths = 600;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.keys) + " difficulty " + std::to_string(k.difficulty));
        CharacterWorld world;
        world.ReadScript(Describe("wrog", k.keys));
        DescribeItems();
        GameSettings.Difficulty = k.difficulty;
        strpostac& c = Made("wrog", {0, 0, 1000});
        plat::SeedRandom(7);
        int medkits = 0;
        for (int i = 0; i < kDeaths; ++i) {
            c.bDead = false;
            Kill(c);
            medkits += CountItems("PainKiller");
            ItemMgr.RemoveAllItems();
            PostacMgr.ClearAlarms();
        }
        EXPECT_NEAR(medkits, k.expected, k.expected * 0.15);
    }
}

TEST(CharacterDeath, ADroppedMedkitLiesThrownInTheWorldForAWhile) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog"));
    DescribeItems();
    GameSettings.Difficulty = 0;
    strpostac& c = Made("wrog", {0, 0, 1000});
    const ItemInstance* medkit = nullptr;
    for (int i = 0; i < 50 && !medkit; ++i) {
        c.bDead = false;
        Kill(c);
        for (const ItemInstance& item : ItemMgr.m_Items)
            if (item.used && item.medkit) medkit = &item;
    }
    ASSERT_NE(medkit, nullptr);
    EXPECT_EQ(medkit->state, ItemInstance::kStateInWorld);
    EXPECT_EQ(medkit->lifetime, 150);
    ASSERT_NE(medkit->object, nullptr);
    EXPECT_LT(Length(medkit->object->m_vPosition - Vec3{0, 16, 1000}), 1.0f);
}

// The held weapon falls where the body stands (or at its weapon socket) and
// lies as a thrown item; `nie_zostawiaj_gana` takes it away; in multiplayer
// the server offers it as a pickup instead.
TEST(CharacterDeath, TheWeaponIsDroppedUnlessTheDescriptionKeepsIt) {
    struct Case {
        const char* keys;
        int netMode;
        bool lies;
        bool atSocket;
        int pickups;
    };
    const Case cases[] = {
        {"weapon ak\nnie_wyrzucaj_apteczki", 0, true, false, 0},
        {"weapon ak\nnie_wyrzucaj_apteczki\nsocket_weapon bron", 0, true, true, 0},
        {"weapon ak\nnie_wyrzucaj_apteczki\nnie_zostawiaj_gana", 0, false, false, 0},
        {"weapon ak\nnie_wyrzucaj_apteczki", 1, false, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        CharacterWorld world;
        world.ReadScript(Describe("wrog", k.keys));
        DescribeItems();
        MultiTestAccess::SetRole(NetRole(k.netMode));
        strpostac& c = Made("wrog", {0, 0, 1000});
        ItemInstance* weapon = c.pWeapon;
        ASSERT_NE(weapon, nullptr);
        Vec3 socket{};
        ASSERT_TRUE(Engine.GetSocketPosition(c.hObject, "bron", &socket, nullptr));

        Kill(c);
        EXPECT_EQ(c.pWeapon, nullptr);
        EXPECT_EQ(weapon->used, k.lies);
        int pickups = 0;
        for (const MultiTestAccess::strPickup& p : MultiTestAccess::Pickups()) {
            if (!p.used) continue;
            ++pickups;
            EXPECT_EQ(p.item, uint8_t(ItemMgr.FindDescription("ak")->Unique_Id));
        }
        EXPECT_EQ(pickups, k.pickups);
        if (!k.lies) continue;
        EXPECT_EQ(weapon->state, ItemInstance::kStateInWorld);
        EXPECT_EQ(weapon->lifetime, 150);
        EXPECT_EQ(weapon->object->m_nFlags, 0x2291u);
        const Vec3 expected = k.atSocket ? socket : Vec3{0, 32, 1000};
        EXPECT_LT(Length(weapon->object->m_vPosition - expected), 1.0f);
    }
}

// The partner's death loses the mission, unless its phase ignores it; the
// player's death timer starts again for the end screen.
TEST(CharacterDeath, ThePartnersDeathLosesTheMission) {
    struct Case {
        const char* description;
        const char* phase;
        bool lost;
    };
    const Case cases[] = {{"partner", "stoi", true}, {"partner", "spokojny", false}, {"wrog", "stoi", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.description) + " " + k.phase);
        CharacterWorld world;
        world.ReadScript(Partner("partner", "", "faza spokojny\npartner_death_ignored\n") + Describe("wrog"));
        strpostac& c = Made(k.description, {0, 0, 1000});
        PostacMgr.SetFaza(&c, k.phase, 0);
        PlayerTestAccess::DeathTime() = 5;
        Kill(c);
        EXPECT_TRUE(c.bDead);
        EXPECT_EQ(Panel.IsMissionLost(), k.lost);
        EXPECT_EQ(Player.DeathTime(), k.lost ? 0 : 5);
    }
}

// What the phase names at death is set off, and a server tells the clients.
TEST(CharacterDeath, ThePhasesDeathActionsRunAndTheServerTellsTheClients) {
    CharacterWorld world;
    world.ReadScript(Describe("wrog", "", "faza straz\non_death_activate brama\non_death_destroy beczka\n"));
    world.paths.Box({500, 0, 500}, {540, 40, 540}, 0, "beczka");
    strpostac& c = Made("wrog", {0, 0, 1000});
    PostacMgr.SetFaza(&c, "straz", 0);
    CallLog log;
    Kill(c);
    EXPECT_EQ(CallLog::Count("EEngine::RunObjectActionByName"), 1);
    EXPECT_EQ(test::CountSent(M_CHARACTER_KILLED), 0);

    strpostac& d = Made("wrog", {300, 0, 1000}, "drugi");
    MultiTestAccess::SetRole(NetRole::Server);
    Kill(d);
    EXPECT_EQ(test::CountSent(M_CHARACTER_KILLED), 1);
}

// A held object flies off and vanishes later; a grenade goes at once.
TEST(CharacterDeath, AHeldObjectIsThrownAwayAndAGrenadeRemoved) {
    for (const char* name : {"skrzynka", "GRANAT_1", "m26_grenade"}) {
        SCOPED_TRACE(name);
        CharacterWorld world;
        world.ReadScript(Describe("wrog"));
        strpostac& c = Made("wrog", {0, 0, 1000});
        HOBJECT held = world.paths.Box({20, 100, 1000}, {40, 120, 1020}, 0, name);
        ASSERT_NE(held, nullptr);
        held->m_bSocketLinked = 1;
        held->m_hSocketParent = c.hObject;
        c.hAttached = held;
        Kill(c);
        EXPECT_EQ(c.hAttached, nullptr);
        const bool grenade = name[0] != 's';
        EXPECT_EQ(held->m_bUsed != 0, !grenade);
        if (grenade) continue;
        EXPECT_EQ(held->m_bSocketLinked, 0);
        EXPECT_EQ(held->m_hSocketParent, nullptr);
        EXPECT_NE(held->m_nFlags2 & OF2_PUSHED, 0u);
    }
}

// A corpse goes after the global 30 s, or its description's shorter time,
// but never while its target (the player) stands within 640 of it.
TEST(CharacterDeath, ACorpseWaitsForThePlayerToGoAndThenGoes) {
    struct Case {
        const char* keys;
        int seconds;   // whole frames of one second before it goes
    };
    const Case cases[] = {{"", 31}, {"corpse_disappear_time 5", 6}, {"corpse_disappear_time 60", 31}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        CharacterWorld world;
        world.ReadScript(Describe("wrog", k.keys));
        strpostac& c = Made("wrog", {0, 0, 3000});
        c.hTarget = Player.Body();
        Kill(c);
        PostacMgrTestAccess::FrameTime() = 1;
        for (int i = 1; i < k.seconds; ++i) PostacMgrTestAccess::UpdateCorpse(&c);
        EXPECT_FALSE(c.bGhost);
        PostacMgrTestAccess::UpdateCorpse(&c);
        EXPECT_TRUE(c.bGhost);
        EXPECT_EQ(c.hObject, nullptr);
    }

    CharacterWorld world;
    world.ReadScript(Describe("wrog"));
    strpostac& c = Made("wrog", {0, 0, 3000});
    c.hTarget = Player.Body();
    Kill(c);
    HOBJECT body = c.hObject;
    CharacterWorld::PlacePlayer({0, 56, 2500});
    PostacMgrTestAccess::FrameTime() = 100;
    PostacMgrTestAccess::UpdateCorpse(&c);
    EXPECT_FALSE(c.bGhost) << "the player stands 500 off";
    CharacterWorld::PlacePlayer({0, 56, 2300});
    PostacMgrTestAccess::UpdateCorpse(&c);
    EXPECT_TRUE(c.bGhost);
    EXPECT_FALSE(body->m_bUsed);
}

}  // namespace
