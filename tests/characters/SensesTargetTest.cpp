// Whom a character takes as its target: the nearest body of the other side, the
// player when nearer (enemies) or when the shotgun is no use (the partner), the
// player for phases that ignore the partner, and what a multiplayer client keeps.
#include "game/CItemMgr.h"
#include "multi/CMulti.h"
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <optional>

namespace {

using charworld::CharacterWorld;

// The scene along +z from the chooser at the origin: the player, the partner
// and two more enemies at these distances (none when empty).
struct Scene {
    const char* name;
    bool partnerChooses;       // else the enemy "wrog" chooses
    float player;
    std::optional<float> partner, enemy2, enemy3;
    const char* expected;      // "player", "partner", "enemy2", "enemy3"
    bool ignorePartner = false;        // the enemy's phase has ignore_partner
    bool partnerIgnored = false;       // the partner's body is hidden from enemies
    bool partnerKilled = false;        // the engine killed the partner's body
    bool shotgun = false;              // the partner holds a shotgun
};

const Scene kScenes[] = {
    {"enemy_takes_nearer_partner", false, 900, 400.0f, {}, {}, "partner"},
    {"enemy_takes_nearer_player", false, 300, 400.0f, {}, {}, "player"},
    {"enemy_ignores_own_side", false, 900, {}, 100.0f, {}, "player"},
    {"enemy_alone_takes_player", false, 5000, {}, {}, {}, "player"},
    {"ignore_partner_phase", false, 900, 100.0f, {}, {}, "player", true},
    {"hidden_partner", false, 900, 100.0f, {}, {}, "player", false, true},
    {"killed_partner", false, 900, 100.0f, {}, {}, "player", false, false, true},
    {"partner_takes_nearest_enemy", true, 100, {}, 700.0f, 600.0f, "enemy3"},
    {"partner_keeps_enemy_though_player_nearer", true, 100, {}, 700.0f, {}, "enemy2"},
    {"partner_without_enemies", true, 5000, {}, {}, {}, "player"},
    {"later_of_equal_distance_wins", true, 100, {}, 500.0f, 500.0f, "enemy3"},
    {"shotgun_partner_far_enemy", true, 100, {}, 3100.0f, {}, "player", false, false, false, true},
    {"shotgun_partner_near_enemy", true, 100, {}, 2900.0f, {}, "enemy2", false, false, false, true},
    {"rifle_partner_far_enemy", true, 100, {}, 3100.0f, {}, "enemy2"},
};

TEST(SensesTarget, NearestOfTheOtherSide) {
    for (const Scene& s : kScenes) {
        SCOPED_TRACE(s.name);
        CharacterWorld world;
        pathworld::InstallBoxModel("models\\bron.x", {-2, -2, -30}, {2, 2, 30});
        for (const char* name : {"Shotgun", "Rifle"}) {
            ItemDescription* d = ItemMgr.AddDescription();
            CopyText(d->Name, sizeof d->Name, name);
            CopyText(d->Drop_Object, sizeof d->Drop_Object, "models\\bron.x");
            d->Weapon = true;
            d->Shotgun = std::string(name) == "Shotgun";
        }
        world.ReadScript(charworld::Enemy("wrog", "", s.ignorePartner ? "faza sam\nignore_partner\n" : "") +
                         charworld::Partner("kumpel", s.shotgun ? "weapon Shotgun\n" : "weapon Rifle\n"));
        // The chooser stands at the origin (the partner when it chooses).
        strpostac* chooser = world.Make(s.partnerChooses ? "kumpel" : "wrog", {0, 0, 0});
        ASSERT_NE(chooser, nullptr);
        if (s.ignorePartner) chooser->pActFaza = PostacMgrTestAccess::FindPhase(chooser->pDsc, "sam");
        CharacterWorld::PlacePlayer({0, 0, s.player});
        strpostac* partner = s.partner ? world.Make("kumpel", {0, 0, *s.partner}) : nullptr;
        strpostac* enemy2 = s.enemy2 ? world.Make("wrog", {-*s.enemy2 * 0.6f, 0, *s.enemy2 * 0.8f}, "wrog2") : nullptr;
        strpostac* enemy3 = s.enemy3 ? world.Make("wrog", {*s.enemy3, 0, 0}, "wrog3") : nullptr;
        if (partner && s.partnerIgnored) partner->hObject->m_bIgnoredByEnemies = 1;
        if (partner && s.partnerKilled) partner->hObject->m_bKilled = 1;

        PostacMgrTestAccess::ChooseTarget(chooser);
        const std::string expected = s.expected;
        HOBJECT want = expected == "player"    ? Player.Body()
                       : expected == "partner" ? (partner ? partner->hObject : nullptr)
                       : expected == "enemy2"  ? (enemy2 ? enemy2->hObject : nullptr)
                                               : (enemy3 ? enemy3->hObject : nullptr);
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(chooser->hTarget, want) << "target " << (chooser->hTarget ? chooser->hTarget->m_szName : "none");
    }
}

TEST(SensesTarget, DeadBodiesAndOtherKindsAreNoTargets) {
    CharacterWorld world;
    world.ReadScript(charworld::Enemy("wrog") + charworld::Partner("kumpel"));
    strpostac* partner = world.Make("kumpel", {0, 0, 0});
    strpostac* corpse = world.Make("wrog", {0, 0, 100}, "trup");
    strpostac* enemy = world.Make("wrog", {0, 0, 800});
    ASSERT_TRUE(partner && corpse && enemy);
    Engine.SetObjectKind(corpse->hObject, KIND_DEAD_CHARACTER, 0xFFFFFFFFu);
    CharacterWorld::PlacePlayer({0, 0, 5000});
    PostacMgrTestAccess::ChooseTarget(partner);
    EXPECT_EQ(partner->hTarget, enemy->hObject);

    // A remote player's character (kind 32) of the other side counts.
    Engine.SetObjectKind(corpse->hObject, KIND_MULTI_PLAYER, 0xFFFFFFFFu);
    PostacMgrTestAccess::ChooseTarget(partner);
    EXPECT_EQ(partner->hTarget, corpse->hObject);
}

TEST(SensesTarget, ClientKeepsItsTargetButFollowsThePlayersBodySwap) {
    CharacterWorld world;
    world.ReadScript(charworld::Enemy("wrog") + charworld::Partner("kumpel"));
    strpostac* enemy = world.Make("wrog", {0, 0, 0});
    strpostac* partner = world.Make("kumpel", {0, 0, 100});
    ASSERT_TRUE(enemy && partner);
    MultiTestAccess::SetRole(NetRole::Client);
    CharacterWorld::PlacePlayer({0, 0, 50}, true);   // crouching: the crouching body is in use

    enemy->hTarget = Player.StandingBody();
    PostacMgrTestAccess::ChooseTarget(enemy);
    EXPECT_EQ(enemy->hTarget, Player.CrouchingBody());

    // The player stands up again: the target follows to the standing body.
    enemy->hTarget = Player.Body();
    CharacterWorld::PlacePlayer({0, 0, 3000});
    PostacMgrTestAccess::ChooseTarget(enemy);
    EXPECT_EQ(enemy->hTarget, Player.StandingBody());
    // Another target stays, however near the partner is.
    HOBJECT other = partner->hObject;
    enemy->hTarget = other;
    PostacMgrTestAccess::ChooseTarget(enemy);
    EXPECT_EQ(enemy->hTarget, other);
}

}  // namespace
