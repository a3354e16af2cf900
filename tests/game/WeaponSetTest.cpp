// Weapon sets: the weapons' world entry and exit, the weapons remembered at a
// level's end and given back in the next world, the default sets by hero and
// game mode, the reset of a new game and the removal of a respawn.
#include "base/GameSettings.h"
#include "game/CMainGame.h"
#include "game/SaveMgr.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "tests/game/GrenadeRocketLaserSupport.h"
#include "tests/support/MultiTestAccess.h"

#include <string>

using namespace weapontest;

// Checks which weapon state survives each boundary of play. Entering a world clears the slots and
// the hands, but the records in m_Remembered last across it, and GiveWeaponsOnce turns them back
// into items, guarded by m_bWeaponsGiven. Only the reset of a new game wipes the records as well.
// The tests first fill the state with values that differ from the expected ones, so that a step
// that did nothing would be noticed.
TEST(WeaponSet, WorldEntryEmptiesTheSlotsAndMakesTheHandOfTheHeroPlayed) {
    struct Case {
        bool firstHero;
        const char* hand;
    };
    const Case cases[] = {{true, "models\\!bronie\\rusko_m26\\rusko_m26.x"}, {false, "models\\!bronie\\m26\\m26.x"}};
    for (const Case& c : cases) {
        ArmedTree tree;
        GameSettings.m_bFirstHero = c.firstHero;
        // The hand's mesh must exist before OnEnterWorld, which creates the object from that file.
        tree.WriteMesh(c.hand);
        tree.InHand(tree.m_pRifle, 15, 12, 40);
        // The action, the aim blend and the given flag are set to values the entry has to clear;
        // otherwise the checks below would hold without it.
        Bronie.m_iAction = kActionReload;
        Bronie.m_fAimBlend = 0.5f;
        Bronie.m_bWeaponsGiven = true;
        Bronie.OnEnterWorld();
        EXPECT_EQ(Bronie.m_pCurrentWeapon, nullptr);
        for (const ItemInstance* slot : Bronie.m_pSlots) EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(Bronie.m_iAction, kActionNone);
        EXPECT_EQ(Bronie.m_fAimBlend, 0.0f);
        EXPECT_FALSE(Bronie.m_bWeaponsGiven);
        HOBJECT hand = Bronie.m_hGrenadeHand;
        ASSERT_NE(hand, nullptr) << c.hand;
        EXPECT_EQ(hand->m_nType, OT_SKINMESH);
        EXPECT_STREQ(hand->m_szFileName, c.hand);
        EXPECT_EQ(hand->m_nFlags, 0x180u);
        EXPECT_EQ(hand->m_nFlags2, 0x30011240u);
        EXPECT_EQ(hand->m_nKind, KIND_ITEM);
        float x = 0, y = 0, z = 0;
        Engine.GetObjectScale(hand, &x, &y, &z);
        EXPECT_FLOAT_EQ(x, 0.1f);
        EXPECT_FLOAT_EQ(z, 0.1f);

        Bronie.OnExitWorld();
        EXPECT_EQ(Bronie.m_hGrenadeHand, nullptr);
        // Checked through the copy of the handle taken earlier, as the member itself is already
        // null.
        EXPECT_FALSE(hand->m_bUsed);
    }
}

TEST(WeaponSet, TheLevelEndRemembersTheSlotsAndEmptySlotsKeepWhatTheyOnceHeld) {
    ArmedTree tree;
    // From an older level end: a shotgun the player has since lost.
    RememberedWeapon& stale = Bronie.m_Remembered[5];
    // Slot 5 stays empty in this test. Remembering writes only the slots that hold a weapon, so
    // this record must come through the level end unchanged, while 15 and 20 are written.
    stale.used = true;
    CopyText(stale.name, sizeof stale.name, "Remington");
    stale.magazine = 6;
    stale.spare = 18;
    tree.InHand(tree.m_pRifle, 15, 12, 40);
    tree.Carry(tree.m_pLauncher, 20, 1, 3);

    // A level without statistics goes on at once, the weapons remembered.
    strai level;
    level.noStats = true;
    GameAI.m_pCurrentLevel = &level;
    MainGame.LevelEnd("worlds\\next.w");
    // The level is a local object, so the shared pointer to it must be cleared before the test
    // returns.
    GameAI.m_pCurrentLevel = nullptr;
    EXPECT_TRUE(Bronie.m_Remembered[5].used);
    EXPECT_STREQ(Bronie.m_Remembered[5].name, "Remington");
    EXPECT_EQ(Bronie.m_Remembered[5].magazine, 6);
    EXPECT_EQ(Bronie.m_Remembered[5].spare, 18);
    const RememberedWeapon& rifle = Bronie.m_Remembered[15];
    EXPECT_TRUE(rifle.used);
    EXPECT_STREQ(rifle.name, "ColtM4");
    EXPECT_EQ(rifle.magazine, 12);
    EXPECT_EQ(rifle.spare, 40);
    EXPECT_TRUE(Bronie.m_Remembered[20].used);
    // The slot remembered is that of the weapon in hand, 15, and not that of the launcher carried
    // in 20.
    EXPECT_EQ(Bronie.m_iRememberedSlot, 15);

    Bronie.m_pCurrentWeapon = nullptr;   // empty hands remember no slot
    Bronie.RememberWeapons();
    EXPECT_EQ(Bronie.m_iRememberedSlot, CBronie::kNoSlot);
}

TEST(WeaponSet, AWorldEnteredFromASavedGameGetsNoWeaponsGiven) {
    ArmedTree tree;
    Bronie.m_Remembered[15].used = true;
    CopyText(Bronie.m_Remembered[15].name, sizeof Bronie.m_Remembered[15].name, "ColtM4");
    SaveMgr.m_bLoadedFromSave = true;
    Bronie.GiveWeaponsOnce();
    // The flag is set although nothing was given. That is why the second call, with the load flag
    // off, still gives nothing.
    EXPECT_TRUE(Bronie.m_bWeaponsGiven);
    EXPECT_EQ(test::CallCount("CItemMgr::GiveItem"), 0);

    SaveMgr.m_bLoadedFromSave = false;
    Bronie.GiveWeaponsOnce();   // once a world only
    EXPECT_EQ(test::CallCount("CItemMgr::GiveItem"), 0);
    Bronie.m_bWeaponsGiven = false;
    Bronie.GiveWeaponsOnce();
    // One record is marked used, so one item is given once the flag has been cleared.
    EXPECT_EQ(test::CallCount("CItemMgr::GiveItem"), 1);
}

TEST(WeaponSet, ANewGameForgetsTheWeaponsAndRefillsMedkitsAndGrenades) {
    struct Case {
        int difficulty;
        int netMode;
        int medkits;
        int grenades;
    };
    // Difficulty 0 gives 6 medkits, 1 and 2 give 3. Net mode 1 still refills the medkits, but the
    // grenades end at 1 instead of 6.
    const Case cases[] = {{0, 0, 6, 6}, {1, 0, 3, 6}, {2, 0, 3, 6}, {0, 1, 6, 1}};
    for (const Case& c : cases) {
        ArmedTree tree;
        GameSettings.Difficulty = c.difficulty;
        MultiTestAccess::SetRole(NetRole(c.netMode));
        // Both counts start at 1, below each refilled value, so a refill cannot be mistaken for a
        // count left alone.
        PlayerStatus.m_iMedkits = PlayerStatus.m_iGrenades = 1;
        Bronie.m_Remembered[15].used = true;
        CopyText(Bronie.m_Remembered[15].name, sizeof Bronie.m_Remembered[15].name, "ColtM4");
        Bronie.m_iRememberedSlot = 15;
        tree.InHand(tree.m_pRifle, 15, 12, 40);
        Bronie.ResetWeapons();
        EXPECT_EQ(PlayerStatus.m_iMedkits, c.medkits) << c.difficulty << " " << c.netMode;
        EXPECT_EQ(PlayerStatus.m_iGrenades, c.grenades) << c.difficulty << " " << c.netMode;
        // Unlike a level end, which leaves the record of an empty slot as it was, the reset clears
        // the mark and the name, so nothing from the old game can be given in the new one.
        EXPECT_FALSE(Bronie.m_Remembered[15].used);
        EXPECT_STREQ(Bronie.m_Remembered[15].name, "");
        EXPECT_EQ(Bronie.m_iRememberedSlot, CBronie::kNoSlot);
        EXPECT_EQ(Bronie.m_pCurrentWeapon, nullptr);
        EXPECT_FLOAT_EQ(Bronie.m_fHandHidden, 1.0f);
    }
}
