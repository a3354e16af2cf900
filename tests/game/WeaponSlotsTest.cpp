// Which weapons the slots take: hand grenades counted up to six, an empty slot
// taking the weapon, an occupied one refusing a second knife and merging the
// cartridges of another gun up to the caps.
#include "tests/game/WeaponTestSupport.h"

namespace {

using weapontest::WeaponWorld;

class WeaponSlots : public WeaponWorld {};

TEST_F(WeaponSlots, HandGrenadesTakeNoSlotAndCountUpToSix) {
    ItemDescription* grenade = Describe("M26", 4, 0);
    grenade->Grenade = true;
    for (int i = 0; i < CBronie::kMaxGrenadeWeapons; ++i) {
        ItemInstance* item = Carry(grenade, 1, 0);
        EXPECT_TRUE(Bronie.CanTakeWeapon(item)) << i;
        EXPECT_TRUE(Bronie.TakeWeapon(item)) << i;
    }
    ItemInstance* seventh = Carry(grenade, 1, 0);
    EXPECT_FALSE(Bronie.CanTakeWeapon(seventh));
    EXPECT_FALSE(Bronie.TakeWeapon(seventh));
    EXPECT_EQ(Bronie.m_nGrenadeWeapons, CBronie::kMaxGrenadeWeapons);
    for (const ItemInstance* slot : Bronie.m_pSlots) EXPECT_EQ(slot, nullptr);
}

TEST_F(WeaponSlots, AnEmptySlotTakesAndAnOccupiedOneRefusesASecondKnife) {
    ItemDescription* knife = Describe("K-Bar", 0, 0, 0, 0);
    knife->Melee = true;
    ItemInstance* first = Carry(knife, 0, 0);
    ItemInstance* second = Carry(knife, 0, 0);
    EXPECT_TRUE(Bronie.CanTakeWeapon(first));
    EXPECT_TRUE(Bronie.TakeWeapon(first));
    EXPECT_EQ(Bronie.m_pSlots[0], first);
    EXPECT_FALSE(Bronie.CanTakeWeapon(second));
    EXPECT_FALSE(Bronie.TakeWeapon(second));
    EXPECT_EQ(Bronie.m_pSlots[0], first);
}

TEST_F(WeaponSlots, AGroupOrPlaceOutsideTheTableIsRefused) {
    const struct {
        int group, place;
    } cases[] = {{5, 0}, {0, 5}, {-1, 2}, {2, -1}};
    for (const auto& c : cases) {
        ItemInstance* item = Carry(Describe("Odd", c.group, c.place), 10, 0);
        EXPECT_FALSE(Bronie.CanTakeWeapon(item)) << c.group << "," << c.place;
        EXPECT_FALSE(Bronie.TakeWeapon(item)) << c.group << "," << c.place;
    }
    for (const ItemInstance* slot : Bronie.m_pSlots) EXPECT_EQ(slot, nullptr);
}

TEST_F(WeaponSlots, OnlyLiveWeaponsWithADescriptionAreTaken) {
    ItemDescription* medkit = Describe("Medkit", 0, 1);
    medkit->Weapon = false;
    EXPECT_FALSE(Bronie.TakeWeapon(Carry(medkit, 0, 0)));
    ItemInstance* freed = Carry(Describe("HKP2000", 1, 0), 13, 0);
    freed->used = false;
    EXPECT_FALSE(Bronie.TakeWeapon(freed));
    EXPECT_FALSE(Bronie.TakeWeapon(nullptr));
    EXPECT_EQ(Bronie.m_pSlots[1], nullptr);
    EXPECT_EQ(Bronie.m_pSlots[5], nullptr);
}

// A second gun of a kind already carried: its loaded cartridges go to the
// spare of the one in use, or load the one lying empty in its slot first;
// the spare never passes Max_Ammo_Carried.
TEST_F(WeaponSlots, ASecondGunMergesItsCartridgesUpToTheCaps) {
    const struct Case {
        const char* what;
        bool inHand;
        int magazine, spare;   // of the gun in the slot
        int picked;            // cartridges loaded in the gun picked up
        bool canTake, taken;
        int magazineAfter, spareAfter;
    } cases[] = {
        {"loaded: to the spare", false, 10, 20, 30, true, true, 10, 50},
        {"loaded: spare capped", false, 10, 80, 30, true, true, 10, 90},
        {"loaded, spare full: refused", false, 10, 90, 30, false, false, 10, 90},
        {"in hand and empty: to the spare", true, 0, 10, 30, true, true, 0, 40},
        {"in hand, spare full: refused", true, 0, 90, 30, false, false, 0, 90},
        {"empty in its slot: loaded, rest spare", false, 0, 10, 30, true, true, 30, 10},
        {"empty in its slot: all loaded", false, 0, 5, 20, true, true, 25, 0},
        {"empty, spare full: loaded, spare capped", false, 0, 90, 30, false, true, 30, 90},
    };
    // Each case in a slot of its own.
    int slot = 0;
    for (const Case& c : cases) {
        ItemDescription* rifle = Describe(c.what, slot / CBronie::kPlaces, slot % CBronie::kPlaces, 30, 90);
        ItemInstance* held = Carry(rifle, c.magazine, c.spare);
        ASSERT_TRUE(Bronie.TakeWeapon(held)) << c.what;
        Bronie.m_pCurrentWeapon = c.inHand ? held : nullptr;
        ItemInstance* picked = Carry(rifle, c.picked, 0);
        EXPECT_EQ(Bronie.CanTakeWeapon(picked), c.canTake) << c.what;
        EXPECT_EQ(Bronie.TakeWeapon(picked), c.taken) << c.what;
        EXPECT_EQ(held->magazine, c.magazineAfter) << c.what;
        EXPECT_EQ(held->spare, c.spareAfter) << c.what;
        EXPECT_EQ(Bronie.m_pSlots[slot], held) << c.what;
        ++slot;
    }
}

} // namespace
