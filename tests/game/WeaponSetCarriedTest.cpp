// The weapons given back through the item manager: the weapons remembered at
// a level's end in hand again in the next world, the default sets by hero and
// game mode, a respawn's removal, and the saved block's weapons found among
// the carried items. These go through the item manager's giving and the
// weapons' own slot rules.
#include "base/GameSettings.h"
#include "game/CMainGame.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "tests/game/GrenadeRocketLaserSupport.h"
#include "tests/support/MultiTestAccess.h"

#include <string>
#include <vector>

using namespace weapontest;

namespace {

const ItemInstance* CarriedNamed(const char* name) {
    for (const ItemInstance& item : ItemMgr.m_Items)
        if (item.used && item.state == ItemInstance::kStateCarried && std::string(item.desc->Name) == name)
            return &item;
    return nullptr;
}

}  // namespace

TEST(WeaponSet, TheRifleInHandAtALevelEndIsInHandInTheNextWorldAsItWas) {
    ArmedTree tree;
    ItemInstance* rifle = tree.InHand(tree.m_pRifle, 15, 12, 40);
    // A level without statistics goes on at once, the weapons remembered.
    strai level;
    level.noStats = true;
    GameAI.m_pCurrentLevel = &level;
    MainGame.LevelEnd("worlds\\next.w");
    GameAI.m_pCurrentLevel = nullptr;

    // The next world: the items and the slots start empty.
    Bronie.OnExitWorld();
    ItemMgr.RemoveItem(rifle->index);
    Bronie.OnEnterWorld();
    Bronie.GiveWeaponsOnce();

    const ItemInstance* inHand = Bronie.m_pCurrentWeapon;
    ASSERT_NE(inHand, nullptr);
    EXPECT_STREQ(inHand->desc->Name, "ColtM4");
    EXPECT_EQ(inHand->magazine, 12);
    EXPECT_EQ(inHand->spare, 40);
    EXPECT_EQ(Bronie.m_pSlots[15], inHand);
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
    EXPECT_EQ(Bronie.m_pNextWeapon, nullptr);
}

TEST(WeaponSet, TheDefaultSetsByHeroAndGameMode) {
    struct Given {
        const char* name;
        int32_t spare;
    };
    struct Case {
        bool firstHero;
        int netMode, gameMode;
        std::vector<Given> given;
        std::vector<const char*> notGiven;
        int group;
        int grenades;
    };
    const Case cases[] = {
        {true, 0, 0, {{"Remington", 80}, {"HKP2000", 52}, {"K-Bar", 1}}, {}, 1, 2},
        {false, 0, 0, {{"DesertEagle", 45}, {"ColtM4", 64}, {"CS", 1}}, {}, 3, 2},
        {true, 1, 0, {{"Remington", 80}, {"HKP2000", 52}}, {"K-Bar"}, 1, 3},
        {false, 2, 1, {{"DesertEagle", 45}, {"ColtM4", 64}}, {"CS"}, 3, 3},
        {true, 1, 2, {{"DesertEagle", 45}, {"HKMP7", 0}, {"Scorpion", 50}}, {"Remington", "K-Bar"}, 2, 3},
        {false, 2, 3, {{"DesertEagle", 45}, {"HKMP7", 0}, {"Scorpion", 50}}, {"ColtM4", "CS"}, 2, 3},
    };
    // Every item of the sets, with its group and place.
    const struct {
        const char* name;
        int group, place;
        bool melee;
    } kinds[] = {{"K-Bar", 0, 0, true},       {"CS", 0, 1, true},     {"HKP2000", 1, 0, false},
                 {"DesertEagle", 1, 1, false}, {"Remington", 2, 0, false}, {"HKMP7", 2, 1, false},
                 {"Scorpion", 2, 2, false},    {"ColtM4", 3, 0, false}};
    for (const Case& c : cases) {
        WeaponTree tree;
        tree.WriteMesh(CItemMgr::kMarkerMesh);
        int32_t id = 2;
        for (const auto& k : kinds) {
            ItemDescription* d = WeaponTree::Describe(k.name, id++);
            d->Category = k.group;
            d->Place = k.place;
            d->Melee = k.melee;
            d->Ammo = 8;
        }
        GameSettings.m_bFirstHero = c.firstHero;
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MultiTestAccess::OwnAlive() = true;   // spawned in the session
        MultiTestAccess::Players()[Multi.OwnSlot()].m_bSpawned = 1;
        MultiTestAccess::GameMode() = c.gameMode;
        PlayerStatus.m_iGrenades = 2;
        Bronie.GimmeDefaultWeapons();
        for (const Given& g : c.given) {
            const ItemInstance* item = CarriedNamed(g.name);
            ASSERT_NE(item, nullptr) << g.name;
            EXPECT_EQ(item->spare, g.spare) << g.name;
        }
        for (const char* name : c.notGiven) EXPECT_EQ(CarriedNamed(name), nullptr) << name;
        const ItemInstance* drawn = Bronie.m_pNextWeapon ? Bronie.m_pNextWeapon : Bronie.m_pCurrentWeapon;
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->group, c.group);
        EXPECT_EQ(PlayerStatus.m_iGrenades, c.grenades);
    }
}

TEST(WeaponSet, ARespawnRemovesEveryWeapon) {
    ArmedTree tree;
    ItemInstance* rifle = tree.InHand(tree.m_pRifle, 15, 12, 40);
    ItemInstance* launcher = tree.Carry(tree.m_pLauncher, 20, 1, 3);
    Bronie.m_bAiming = true;
    Bronie.RemoveAllWeapons();
    EXPECT_EQ(Bronie.m_pCurrentWeapon, nullptr);
    for (const ItemInstance* slot : Bronie.m_pSlots) EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(Bronie.m_bAiming);
    EXPECT_FALSE(rifle->used);
    EXPECT_FALSE(launcher->used);
}

// The weapons are looked up among the items the items' block brought back.
TEST(WeaponBlock, TheSlotsAndTheWeaponInHandComeBackFromTheCarriedItems) {
    ArmedTree tree;
    ItemInstance* rifle = tree.InHand(tree.m_pRifle, 15, 12, 40);
    ItemInstance* launcher = tree.Carry(tree.m_pLauncher, 20, 1, 3);
    Bronie.m_pNextWeapon = launcher;
    const std::vector<uint8_t> bytes = SavedBlock();
    Bronie.Reset();
    ASSERT_TRUE(LoadBlock(bytes));
    EXPECT_EQ(Bronie.m_pCurrentWeapon, rifle);
    EXPECT_EQ(Bronie.m_pSlots[15], rifle);
    EXPECT_EQ(Bronie.m_pSlots[20], launcher);
    EXPECT_EQ(Bronie.m_pNextWeapon, launcher);
    for (int slot = 0; slot < CBronie::kSlots; ++slot)
        if (slot != 15 && slot != 20) EXPECT_EQ(Bronie.m_pSlots[slot], nullptr) << slot;

    // An id no carried item has gives an empty slot.
    std::vector<uint8_t> changed = bytes;
    plat::ByteWriter(changed.data() + 168 + 4 * 20, 4).WriteI32(99);
    ASSERT_TRUE(LoadBlock(changed));
    EXPECT_EQ(Bronie.m_pSlots[20], nullptr);
}
