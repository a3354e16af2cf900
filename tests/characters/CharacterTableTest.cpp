// The character table: new records and their health, a full table, the
// lookups by name, object and description, deleting a character with what it
// holds, the player hit, and world entry and exit.
#include "game/CItemMgr.h"
#include "game/PlayerStatus.h"
#include "render/ELaserMgr.h"
#include "tests/characters/CharacterTableSupport.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tabletest::Describe;
using test::EngineTree;

// The description's HP counts for enemies only, weak or not; a partner gets a fixed 1000, or 5
// when weak. Each case first dirties the record that will be handed out, so a field the creation
// forgets to reset shows up as a leftover.
TEST(CharacterTable, ANewCharacterTakesItsHealthAndSwitchesFromTheDescription) {
    struct Case {
        const char* what;
        float hp;
        bool partner, weak, hideWeapon;
        float health;
    } cases[] = {
        {"an enemy keeps its HP", 250, false, false, false, 250},
        {"an enemy without HP has none", 0, false, false, true, 0},
        {"a weak enemy keeps its HP", 30, false, true, false, 30},
        {"a partner starts with 1000 whatever its HP", 300, true, false, false, 1000},
        {"a weak partner starts with 5", 300, true, true, true, 5},
    };
    for (const Case& c : cases) {
        EngineTree tree;
        strPostacDsc& d = Describe(4, "guard", c.hp, c.partner, c.weak);
        d.hide_weapon = c.hideWeapon;
        // Leftovers of an earlier character in the first free slot are cleared.
        strpostac& old = PostacMgr.Characters()[0];
        old.fVisTimer = 3;
        old.bDead = true;
        old.botPose = 2;
        old.rotTarget = ERotation(1.0f, 0, 0);
        CopyText(old.name, sizeof old.name, "old");

        strpostac* ch = PostacMgrTestAccess::NewCharacter(&d);
        // Proves that the dirtied record was reused; otherwise the checks below would look at one
        // that was clean from the start.
        ASSERT_EQ(ch, &PostacMgr.Characters()[0]) << c.what;
        EXPECT_TRUE(ch->used) << c.what;
        EXPECT_EQ(ch->pDsc, &d) << c.what;
        EXPECT_EQ(ch->fHealth, c.health) << c.what;
        EXPECT_EQ(ch->bPartner, c.partner) << c.what;
        EXPECT_EQ(ch->bWeak, c.weak) << c.what;
        EXPECT_EQ(ch->bHideWeapon, c.hideWeapon) << c.what;
        EXPECT_EQ(ch->fVisTimer, 0) << c.what;
        EXPECT_FALSE(ch->bDead) << c.what;
        // This field and the next rest at -1, so clearing the record to plain zeros would not be
        // enough.
        EXPECT_EQ(ch->botPose, -1) << c.what;
        EXPECT_EQ(ch->runToMode, -1) << c.what;
        EXPECT_STREQ(ch->name, "") << c.what;
        EXPECT_EQ(ch->rotTarget.forward, (Vec3{0, 0, 1})) << c.what;
    }
}

// With no description or no free record, creation returns null and leaves the count as it was.
// Free records are searched from the start of the table, so a gap in the middle is filled again.
TEST(CharacterTable, NoCharacterWithoutADescriptionOrAFreeRecord) {
    EngineTree tree;
    EXPECT_EQ(PostacMgrTestAccess::NewCharacter(nullptr), nullptr);
    EXPECT_EQ(PostacMgrTestAccess::NewCharacterByDescription(nullptr), nullptr);
    strPostacDsc& d = Describe(0, "guard", 100);
    for (int i = 0; i < CPostacMgr::MAX_POSTACI; ++i) ASSERT_NE(PostacMgrTestAccess::NewCharacter(&d), nullptr) << i;
    EXPECT_EQ(PostacMgrTestAccess::NewCharacter(&d), nullptr);
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), CPostacMgr::MAX_POSTACI);
    // A freed record in the middle is the next one taken.
    PostacMgrTestAccess::DeleteCharacter(&PostacMgr.Characters()[100]);
    EXPECT_EQ(PostacMgrTestAccess::NewCharacter(&d), &PostacMgr.Characters()[100]);
}

// One description is present, so the lookup fails on the name and not because the table is empty.
// The failure must be reported on the console and must not use up a record.
TEST(CharacterTable, CreatingWithAnUnknownDescriptionSaysSoAndMakesNobody) {
    EngineTree tree;
    Describe(0, "guard", 100);
    const Vec3 at{1, 2, 3};
    const ERotation facing;
    EXPECT_EQ(PostacMgrTestAccess::CreateCharacter("sniper", &at, &facing), nullptr);
    EXPECT_EQ(EngineTree::Line(0), "Nie ma description sniper");
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), 0);
}

// Four records are set up so that a careless lookup would find the wrong one: two names differing
// only in case, one record with neither name nor body, and one that is free again but still holds
// a handle.
TEST(CharacterTable, LookupsByNameObjectAndDescription) {
    EngineTree tree;
    strPostacDsc& a = Describe(0, "Guard");
    strPostacDsc& b = Describe(1, "sniper");
    HOBJECT body = EngineTree::Add(OT_MESH, "body.x");
    ASSERT_NE(body, nullptr);
    strpostac* dead = PostacMgrTestAccess::NewCharacter(&a);      // record 0
    strpostac* second = PostacMgrTestAccess::NewCharacter(&b);    // record 1
    // The trap for the lookups by an empty name and by a null object: comparing blindly would
    // match this record.
    strpostac* unnamed = PostacMgrTestAccess::NewCharacter(&a);   // record 2, no name, no body
    strpostac* freed = PostacMgrTestAccess::NewCharacter(&b);     // record 3, freed below
    CopyText(dead->name, sizeof dead->name, "Jan");
    dead->bDead = true;
    CopyText(second->name, sizeof second->name, "jan");
    second->hObject = body;
    CopyText(freed->name, sizeof freed->name, "Piotr");
    freed->hObject = EngineTree::Add(OT_MESH, "other.x");
    // Remembered before the deletion, which clears the record's own handle.
    HOBJECT freedBody = freed->hObject;
    PostacMgrTestAccess::DeleteCharacter(freed);
    freed->hObject = freedBody;   // a stale handle left in a free record is no match
    (void)unnamed;

    // The lookups run while this table is being filled, after the records are ready; the loop
    // below only compares the results.
    struct Case {
        const char* what;
        strpostac* found;
        strpostac* expected;
    } cases[] = {
        {"a name, case ignored, first in table order, dead too", PostacMgr.FindCharacterByName("JAN"), dead},
        {"an empty name finds nothing, not even the unnamed one", PostacMgr.FindCharacterByName(""), nullptr},
        {"no name", PostacMgr.FindCharacterByName(nullptr), nullptr},
        {"a free record's name", PostacMgr.FindCharacterByName("Piotr"), nullptr},
        {"the body", PostacMgr.FindCharacterByObject(body), second},
        {"no object, though records have none", PostacMgr.FindCharacterByObject(nullptr), nullptr},
        {"a free record's object", PostacMgr.FindCharacterByObject(freedBody), nullptr},
        {"a description, case ignored, first in table order", PostacMgrTestAccess::FindCharacterByDescription("guard"), dead},
        {"another description", PostacMgrTestAccess::FindCharacterByDescription("SNIPER"), second},
        {"an empty description name", PostacMgrTestAccess::FindCharacterByDescription(""), nullptr},
        {"no description name", PostacMgrTestAccess::FindCharacterByDescription(nullptr), nullptr},
        {"a description nobody has", PostacMgrTestAccess::FindCharacterByDescription("partner"), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
}

// Everything the record refers to must go with it: body, attached object, goggles, laser beam and
// weapon. Objects that it does not refer to must stay, which the bystander checks.
TEST(CharacterTable, DeletingACharacterReleasesItsObjectsLaserAndWeapon) {
    EngineTree tree;
    strPostacDsc& d = Describe(0, "partner", 0, true);
    strpostac* ch = PostacMgrTestAccess::NewCharacter(&d);
    ASSERT_NE(ch, nullptr);
    HOBJECT body = EngineTree::Add(OT_MESH, "body.x");
    // An attached object is deleted too, although it belonged to the world before a phase attached
    // it.
    HOBJECT crate = EngineTree::Add(OT_MESH, "crate.x");   // a world object a phase attached
    HOBJECT goggles = EngineTree::Add(OT_MESH, "goggles.x");
    HOBJECT bystander = EngineTree::Add(OT_MESH, "wall.x");
    ASSERT_TRUE(body && crate && goggles && bystander);
    ch->hObject = body;
    ch->hAttached = crate;
    ch->hGoggles = goggles;
    ch->laserSlot = LaserMgr.AddLaser({0, 0, 0}, {0, 0, 100}, 0x400000);
    ch->bLaser = true;
    ItemDescription* rifle = ItemMgr.AddDescription();
    const Vec3 hand{0, 50, 0};
    const ERotation turn;
    ch->pWeapon = ItemMgr.AddItemFromDescription(rifle, &hand, &turn);
    ASSERT_NE(ch->pWeapon, nullptr);
    // Both numbers are saved now because the deletion resets the record, and the item and laser
    // tables are checked by them afterwards.
    const int weaponIndex = ch->pWeapon->index;
    const int laserSlot = ch->laserSlot;

    EXPECT_EQ(PostacMgrTestAccess::DeleteCharacter(ch), ch);
    EXPECT_FALSE(ch->used);
    EXPECT_FALSE(ch->bPartner);
    // The handles are local copies, so the objects' own flags can still be read after the record
    // has dropped them.
    for (HOBJECT h : {body, crate, goggles}) EXPECT_FALSE(h->m_bUsed);
    EXPECT_TRUE(bystander->m_bUsed);
    EXPECT_EQ(ch->hObject, nullptr);
    EXPECT_EQ(ch->hAttached, nullptr);
    EXPECT_EQ(ch->hGoggles, nullptr);
    EXPECT_FALSE(ch->bLaser);
    EXPECT_FALSE(LaserMgr.GetBeam(laserSlot).used);
    EXPECT_EQ(ch->pWeapon, nullptr);
    EXPECT_FALSE(ItemMgr.m_Items[weaponIndex].used);

    // A free record and no record are left alone.
    test::Calls().clear();
    EXPECT_EQ(PostacMgrTestAccess::DeleteCharacter(ch), ch);
    EXPECT_EQ(PostacMgrTestAccess::DeleteCharacter(nullptr), nullptr);
    // The log was cleared just before the two calls, so a second deletion of the same character
    // would be seen here.
    EXPECT_EQ(test::CallCount("EEngine::DeleteObject"), 0);
}

// The 40 points are scaled by the difficulty: on 1 the blow takes 40 * 0.8 = 32 and leaves 68, on
// 2 it takes 40 * 1.8 = 72 and leaves 28.
TEST(CharacterTable, ACharactersBlowTakesFortyBeforeTheDifficulty) {
    struct Case {
        int difficulty;
        float health;   // left of 100
    } cases[] = {{1, 100 - 40 * 0.8f}, {2, 100 - 40 * 1.8f}};
    for (const Case& c : cases) {
        EngineTree tree;
        MainGame.SetWorldFrame(300);   // past the frames that hold health changes back
        GameSettings.Difficulty = c.difficulty;
        PlayerStatus.m_fHealth = PlayerStatus.m_fHealthCap = PlayerStatus.m_fMaxHealth = 100;
        // A record outside the table will do, because the blow works from the character passed to
        // it.
        strpostac ch;
        ch.vPos = {10, 0, 10};
        PostacMgrTestAccess::HitPlayer(&ch);
        EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, c.health) << c.difficulty;
    }
}

// Leaving and entering a world treat the kept models differently. Leaving deletes the objects and
// clears the table; entering only clears the table. Alarms go the other way: they survive the exit
// and are cleared on entry.
TEST(CharacterTable, WorldExitDeletesEveryoneAndTheKeptModelsEntryForgetsThem) {
    EngineTree tree;
    strPostacDsc& d = Describe(0, "guard", 100);
    HOBJECT bodies[3];
    for (HOBJECT& body : bodies) {
        body = EngineTree::Add(OT_MESH, "body.x");
        PostacMgrTestAccess::NewCharacter(&d)->hObject = body;
    }
    // The mesh has to exist before the model is kept, or there would be no object in the first
    // slot to follow through the exit.
    EngineTree::WriteMesh("models\\guard.x");
    PostacMgrTestAccess::PrecacheModel("models\\guard.x");
    HOBJECT kept = PostacMgrTestAccess::PrecachedModels()[0];
    ASSERT_NE(kept, nullptr);
    const Vec3 here{};
    PostacMgr.AddAlarm(&here, 100, 0, 0, 5);
    // The value for no free channel; after the exit the first channel must be on offer again.
    PostacMgrTestAccess::FreeVoice() = -1;   // all three channels were busy

    PostacMgr.OnExitWorld();
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), 0);
    for (HOBJECT body : bodies) EXPECT_FALSE(body->m_bUsed);
    EXPECT_FALSE(kept->m_bUsed);
    EXPECT_EQ(PostacMgrTestAccess::PrecachedModels()[0], nullptr);
    EXPECT_STREQ(PostacMgrTestAccess::PrecachedModelNames()[0], "");
    EXPECT_EQ(PostacMgrTestAccess::FreeVoice(), 0);
    EXPECT_TRUE(PostacMgrTestAccess::Alarms()[0].used);   // alarms wait for the next world's entry

    // Entry forgets the kept models without deleting anything: their objects
    // went with the old world.
    PostacMgrTestAccess::PrecacheModel("models\\guard.x");
    kept = PostacMgrTestAccess::PrecachedModels()[0];
    ASSERT_NE(kept, nullptr);
    // Deleting here would act on handles whose objects went with the old world, so the kept object
    // must still be marked as used afterwards while its slot and name are empty.
    PostacMgr.OnEnterWorld();
    EXPECT_TRUE(kept->m_bUsed);
    EXPECT_EQ(PostacMgrTestAccess::PrecachedModels()[0], nullptr);
    EXPECT_STREQ(PostacMgrTestAccess::PrecachedModelNames()[0], "");
    EXPECT_FALSE(PostacMgrTestAccess::Alarms()[0].used);
}

}  // namespace
