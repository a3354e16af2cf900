// Items in the world: created and removed, touched and picked up, given by
// name, falling, thrown, timed out, and made from the world's own meshes.
#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "multi/CMulti.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundDevice.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Searches line by line, so the text must fit within one screen line; a message broken across two
// would not be found.
bool ConsoleHas(const std::string& text) {
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i).find(text) != std::string::npos) return true;
    return false;
}

// A few item kinds, the marker mesh items without a drop mesh lie as, and the
// player standing at the origin looking from above it.
class ItemWorld : public test::EngineTree {
public:
    // The frame time in seconds, set by the constructor; tests that count seconds over many
    // updates replace it.
    static constexpr float kDt = 0.02f;

    // Sets the stage most tests start from: five item kinds, a player, a frame time, and the
    // marker mesh that has to be on disk before an item is laid. The tests then lay items, call
    // ItemMgr.Update() or one of its methods directly, and look at the item's record, its engine
    // object and the counters in PlayerStatus.
    ItemWorld() {
        Write("prefabs/special/marker.x", test::TestMeshText());
        Describe("Medkit")->PainKiller = true;
        Describe("Granat")->Grenade = true;
        Describe("Naboje");   // ammunition only
        ItemDescription* rifle = Describe("Rifle");
        rifle->Weapon = true;
        rifle->Ammo = 30;
        rifle->Max_Ammo_Carried = 90;
        ItemDescription* knife = Describe("Knife");
        knife->Weapon = true;
        knife->Melee = true;
        // The knife gets the same cap as the rifle on purpose: when it takes no cartridges, the
        // cause is Melee and not a cap of zero.
        knife->Max_Ammo_Carried = 90;
        // This is the middle of the player's box, not the feet: with a half height of 59 it
        // reaches from 0 to 118.
        PlayerTestAccess::Position() = Vec3{0, 59, 0};
        Camera.m_vPosition = Vec3{0, 110, 0};
        EngineTestAccess::FrameTime() = kDt;
        // Keeps Update() from turning the world's meshes into items. Tests about that step put the
        // flag back to false or go through Reset() and OnEnterWorld().
        ItemMgr.m_bWorldItemsRead = true;
    }

    // Sets the name alone, so what a test does not fill in keeps its default; the ids of all kinds
    // made here are therefore equal.
    static ItemDescription* Describe(const char* name) {
        ItemDescription* d = ItemMgr.AddDescription();
        CopyText(d->Name, sizeof d->Name, name);
        return d;
    }
    // Returns null for an unknown name or a full table, so a test that expects either must not use
    // the result unchecked.
    static ItemInstance* Lay(const char* name, const Vec3& at) { return ItemMgr.AddItem(name, &at, nullptr); }
    // Asks the engine, because the position belongs to the item's object; the item must have one.
    static Vec3 PositionOf(const ItemInstance* item) {
        Vec3 at;
        Engine.GetObjectPosition(item->object, &at);
        return at;
    }
    // A solid box from lo to hi, as the still world.
    HOBJECT Solid(const char* file, const Vec3& lo, const Vec3& hi) {
        // The object is added without a position, so the corners written to the file are also its
        // corners in the world.
        Write(file, meshtest::BoxX(lo, hi));
        return Engine.AddObjectFromFile(OT_MESH, file, OF_DEFAULT, 0, nullptr, nullptr);
    }
};

TEST(ItemWorld, ANewItemCopiesItsDescriptionAndLiesAsItsMesh) {
    ItemWorld world;
    ItemDescription* rifle = ItemMgr.FindDescription("Rifle");
    rifle->Has_Aim = true;
    rifle->Aim_Fov = 0.3f;
    rifle->Category = 2;
    rifle->Place = 1;
    rifle->Scale = 1.5f;
    const Vec3 at{10, 20, 30};
    // The name is given in lower case while the description says "Rifle": the lookup ignores case.
    ItemInstance* item = ItemWorld::Lay("rifle", at);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->used);
    EXPECT_EQ(item->index, 0);
    EXPECT_EQ(item->desc, rifle);
    EXPECT_TRUE(item->weapon && item->hasAim);
    EXPECT_FLOAT_EQ(item->aimFov, 0.3f);
    EXPECT_EQ(item->group, 2);
    EXPECT_EQ(item->place, 1);
    EXPECT_FLOAT_EQ(item->scale, 1.5f);
    // The magazine starts with the description's Ammo of 30, and no spare cartridges come with it.
    EXPECT_EQ(item->magazine, 30);
    EXPECT_EQ(item->spare, 0);
    EXPECT_EQ(item->state, ItemInstance::kStateInWorld);
    ASSERT_NE(item->object, nullptr);
    // No Drop_Object was set, so the item lies as the marker; the engine keeps the path with
    // backslashes.
    EXPECT_STREQ(item->object->m_szFileName, "prefabs\\special\\marker.x");
    EXPECT_EQ(item->object->m_nFlags, 0x7031u);
    EXPECT_EQ(item->object->m_nFlags2, 0x22000000u);
    EXPECT_EQ(item->object->m_nKind, KIND_ITEM);
    EXPECT_EQ(ItemWorld::PositionOf(item), at);
    EXPECT_EQ(ItemMgr.FindItemByObject(item->object), item);
    EXPECT_TRUE(ItemMgr.IsItemObject(item->object));
    EXPECT_FALSE(ItemMgr.IsItemObject(nullptr));

    // Removing deletes its object and frees the record; indexes out of the
    // table do nothing.
    HOBJECT object = item->object;
    // The table runs from 0 to MAX_ITEMS - 1, so these two are the nearest indexes outside it at
    // either end.
    ItemMgr.RemoveItem(-1);
    ItemMgr.RemoveItem(CItemMgr::MAX_ITEMS);
    EXPECT_TRUE(item->used);
    ItemMgr.RemoveItem(0);
    EXPECT_FALSE(item->used);
    // The handle was saved before the removal, and the engine's slot can still be read through it:
    // its used flag shows that the object went along with the record.
    EXPECT_FALSE(object->m_bUsed);
    EXPECT_EQ(ItemMgr.FindItemByObject(object), nullptr);
}

TEST(ItemWorld, UnknownNamesAndAFullTableGiveNoItemWithTheirLines) {
    ItemWorld world;
    EXPECT_EQ(ItemWorld::Lay("Bazooka", Vec3{}), nullptr);
    EXPECT_TRUE(ConsoleHas("AddItem Bazooka failed - no item description!"));
    // Each item must succeed, so that the one after the loop is the first to find no room.
    for (int i = 0; i < CItemMgr::MAX_ITEMS; ++i) ASSERT_NE(ItemWorld::Lay("Naboje", Vec3{}), nullptr) << i;
    EXPECT_EQ(ItemWorld::Lay("Naboje", Vec3{}), nullptr);
    EXPECT_TRUE(ConsoleHas("MAX_ITEMS exceeded!"));
    EXPECT_EQ(ItemMgr.CountUsed(), CItemMgr::MAX_ITEMS);
    ItemMgr.RemoveAllItems();
    EXPECT_EQ(ItemMgr.CountUsed(), 0);
}

// Update() compares the two boxes and takes what overlaps if the counter is below six. Along x and
// z the half extents add up to 16 + 24 = 40, along y to 59 + 16 = 75. A medkit at x = 39.9 is
// therefore taken and one at 40 is not, while the grenade at y = 10, z = 20 is 49 and 20 away and
// overlaps.
TEST(ItemWorld, TouchingTakesAMedkitOrAGrenadeOnlyBelowSix) {
    struct Case {
        const char* item;
        Vec3 at;
        int before;
        int after;
    };
    // The player's box: 16 x 59 x 16 half extents around (0, 59, 0); the
    // item's: 24 x 16 x 24. Boxes that only meet at a face do not touch.
    const Case cases[] = {
        {"Medkit", {0, 59, 0}, 5, 6},
        {"Medkit", {0, 59, 0}, 6, 6},
        {"Medkit", {39.9f, 59, 0}, 5, 6},
        {"Medkit", {40, 59, 0}, 5, 5},
        {"Medkit", {0, 59, -40}, 5, 5},
        {"Medkit", {0, 59 + 75, 0}, 5, 5},
        {"Granat", {0, 10, 20}, 0, 1},
        {"Granat", {0, 10, 20}, 6, 6},
        {"Naboje", {0, 59, 0}, 0, 0},   // ammunition alone is not taken by touch
    };
    for (const Case& c : cases) {
        ItemWorld world;
        // A reference to the counter the case is about, set after the world is built so that the
        // constructor cannot undo it. For ammunition it is the medkit counter, which has to stay
        // put.
        int& count = std::string(c.item) == "Granat" ? PlayerStatus.m_iGrenades : PlayerStatus.m_iMedkits;
        count = c.before;
        ItemInstance* item = ItemWorld::Lay(c.item, c.at);
        ASSERT_NE(item, nullptr);
        HOBJECT object = item->object;
        ItemMgr.Update();
        // An item was taken exactly when the case expects its counter to change; the record, the
        // object and the call to the session must all agree with that.
        const bool taken = c.after != c.before;
        EXPECT_EQ(count, c.after) << c.item << " " << c.at.x << " " << c.at.y << " " << c.at.z;
        EXPECT_EQ(item->used, !taken) << c.item;
        EXPECT_EQ(object->m_bUsed != 0, !taken) << c.item;
        EXPECT_EQ(test::CallCount("CMulti::TakePickup"), taken ? 1 : 0) << c.item;
    }
}

TEST(ItemWorld, NothingIsTakenThroughAWall) {
    ItemWorld world;
    // The boxes of player and medkit overlap here, and 2 medkits leave room for more, so the line
    // of sight alone prevents the pickup. From the camera at z = -400 it meets the wall at z =
    // -210 at a height of about 80, well inside the wall's -100 to 300.
    Camera.m_vPosition = Vec3{0, 100, -400};
    world.Solid("wall.x", Vec3{-200, -100, -210}, Vec3{200, 300, -200});
    PlayerStatus.m_iMedkits = 2;
    ItemInstance* item = ItemWorld::Lay("Medkit", Vec3{0, 59, 0});
    ItemMgr.Update();
    EXPECT_EQ(PlayerStatus.m_iMedkits, 2);
    EXPECT_TRUE(item->used);
}

TEST(ItemWorld, NoPickupInMultiplayerWhileThePlayerIsDead) {
    ItemWorld world;
    MultiTestAccess::SetRole(NetRole::Client);
    PlayerStatus.m_bDead = true;
    PlayerStatus.m_iMedkits = 2;
    ItemInstance* item = ItemWorld::Lay("Medkit", Vec3{0, 59, 0});
    // PickUp() is called without Update(), so neither touch nor sight plays a part and the refusal
    // comes from the player's state.
    ItemMgr.PickUp(item->object);
    EXPECT_EQ(PlayerStatus.m_iMedkits, 2);
    EXPECT_TRUE(item->used);
    // Alive again, but not yet back in the session's world: still nothing.
    PlayerStatus.m_bDead = false;
    ItemMgr.PickUp(item->object);
    EXPECT_TRUE(item->used);
    // Respawned.
    MultiTestAccess::OwnAlive() = true;
    // The session's own marks are needed besides m_bDead: the player counts as back once OwnAlive
    // and the slot's m_bSpawned are both set.
    MultiTestAccess::Players()[Multi.OwnSlot()].m_bSpawned = 1;
    ItemMgr.PickUp(item->object);
    EXPECT_EQ(PlayerStatus.m_iMedkits, 3);
    EXPECT_FALSE(item->used);
}

TEST(ItemWorld, APickupSoundsOnlyOnceTheWorldsFirstFramesHavePassed) {
    ItemWorld world;
    // 441 samples at 44100 a second are a hundredth of a second of silence, enough for a valid
    // file that can be played.
    const std::vector<int16_t> silence(441, 0);
    const std::vector<uint8_t> wave =
        plat::MakeWaveFile(plat::PcmFormat(1, 44100, 16), silence.data(), silence.size() * sizeof(int16_t));
    world.Write("sounds/pickup/ammo.wav", std::string(wave.begin(), wave.end()));
    // The loopback has to be chosen before Init() opens a device; with it the test needs no sound
    // card.
    plat::SoundDevice::UseLoopbackAsDefault(44100, 2);
    SoundMgr.Init();
    // Counts the manager's sounds by file name, ignoring case, so other sounds in the list do not
    // disturb the result.
    auto pickupSounds = [] {
        int n = 0;
        for (const strSound* s = SoundMgr.FirstSound(); s; s = s->next)
            n += CompareNoCase(s->name, "sounds\\pickup\\ammo.wav") == 0 ? 1 : 0;
        return n;
    };
    PlayerStatus.m_iMedkits = 0;
    // Frame 152 is the last silent one and 153 the first with sound. The medkit is taken in both,
    // as the count of 2 at the end shows: the frame decides about the sound, not about the pickup.
    MainGame.SetWorldFrame(152);
    ItemMgr.PickUp(ItemWorld::Lay("Medkit", Vec3{})->object);
    EXPECT_EQ(pickupSounds(), 0);
    MainGame.SetWorldFrame(153);
    ItemMgr.PickUp(ItemWorld::Lay("Medkit", Vec3{})->object);
    EXPECT_EQ(pickupSounds(), 1);
    EXPECT_EQ(PlayerStatus.m_iMedkits, 2);
    // The manager goes first because it uses the device; then the default is set back, since it
    // would outlast this test.
    SoundMgr.Destroy();
    plat::SoundDevice::UseLoopbackAsDefault(0);
}

TEST(ItemWorld, GivingByNameLeavesNoRecordBehind) {
    struct Case {
        const char* name;
        int medkitsBefore;
        bool given;
        int medkitsAfter;
    };
    const Case cases[] = {
        {"medkit", 2, true, 3},
        {"Medkit", 6, false, 6},   // refused: the record made for it goes again
        {"Naboje", 2, true, 2},    // counted and used up at once
        {"Bazooka", 2, false, 2},
        {"", 2, false, 2},
        {nullptr, 2, false, 2},
    };
    for (const Case& c : cases) {
        ItemWorld world;
        PlayerStatus.m_iMedkits = c.medkitsBefore;
        // The count before the call is the measure, so whatever objects the fixture holds do not
        // matter.
        const int objects = Engine.GetObjectCount();
        // A null name is itself a case, so the message prints a word for it instead of streaming a
        // null pointer.
        EXPECT_EQ(ItemMgr.GiveItem(c.name, 1), c.given) << (c.name ? c.name : "null");
        EXPECT_EQ(PlayerStatus.m_iMedkits, c.medkitsAfter) << (c.name ? c.name : "null");
        EXPECT_EQ(ItemMgr.CountUsed(), 0) << (c.name ? c.name : "null");
        EXPECT_EQ(Engine.GetObjectCount(), objects) << (c.name ? c.name : "null");
    }
}

// GiveItem() looks for the weapon among the carried ones and raises its spare, cut at
// Max_Ammo_Carried: 0 + 50 = 50, then 100 becomes 90, then it stays at 90. It returns true even
// when nothing more fits. The loaded magazine is not touched, and the count of 2 shows that no
// record is left over.
TEST(ItemWorld, GivingACarriedWeaponAddsSpareUpToItsCap) {
    ItemWorld world;
    ItemInstance* rifle = ItemWorld::Lay("Rifle", Vec3{5000, 0, 0});
    rifle->state = ItemInstance::kStateCarried;
    ItemInstance* knife = ItemWorld::Lay("Knife", Vec3{5000, 0, 0});
    knife->state = ItemInstance::kStateCarried;

    EXPECT_TRUE(ItemMgr.GiveItem("Rifle", 50));
    EXPECT_EQ(rifle->spare, 50);
    EXPECT_TRUE(ItemMgr.GiveItem("Rifle", 50));
    EXPECT_EQ(rifle->spare, 90);
    EXPECT_TRUE(ItemMgr.GiveItem("Rifle", 50));
    EXPECT_EQ(rifle->spare, 90);
    EXPECT_EQ(rifle->magazine, 30);
    // A melee weapon carries no cartridges.
    EXPECT_TRUE(ItemMgr.GiveItem("Knife", 5));
    EXPECT_EQ(knife->spare, 0);
    EXPECT_EQ(ItemMgr.CountUsed(), 2);
    // Both weapons are carried and have the same id, as Describe() sets none; the one in the lower
    // slot is found.
    EXPECT_EQ(ItemMgr.FindCarriedItemById(0), rifle);
}

TEST(ItemWorld, ADroppedItemVanishesAfterItsLifetime) {
    ItemWorld world;
    // Half a second is exact in binary, so 300 subtractions from 150 leave no rounding error and
    // the item goes at a predictable update. After 299 updates 149.5 seconds have passed and 0.5
    // remain.
    EngineTestAccess::FrameTime() = 0.5f;
    // At x = 5000 the item is far outside the player's reach of 40, so Update() cannot pick it up
    // and blur the result.
    ItemInstance* item = ItemWorld::Lay("Rifle", Vec3{5000, 0, 0});
    item->lifetime = 150.0f;
    HOBJECT object = item->object;
    for (int i = 0; i < 299; ++i) ItemMgr.Update();
    EXPECT_TRUE(item->used);
    EXPECT_FLOAT_EQ(item->lifetime, 0.5f);
    ItemMgr.Update();
    EXPECT_FALSE(item->used);
    EXPECT_FALSE(object->m_bUsed);
    // Lifetime 0 is for ever.
    ItemInstance* kept = ItemWorld::Lay("Rifle", Vec3{5000, 0, 0});
    // 400 updates make 200 seconds, longer than the 150 that ended the first item. Zero must be
    // told apart from a lifetime that has run out.
    for (int i = 0; i < 400; ++i) ItemMgr.Update();
    EXPECT_TRUE(kept->used);
}

TEST(ItemWorld, AThrownItemInMultiplayerFallsStraightAndRestsFourAboveTheFloor) {
    ItemWorld world;
    MultiTestAccess::SetRole(NetRole::Client);
    // The floor's top lies at y = 0, and the item at x = 100, z = -50 is above it, within 300 of
    // the middle.
    world.Solid("floor.x", Vec3{-300, -20, -300}, Vec3{300, 0, 300});
    ItemInstance* item = ItemWorld::Lay("Rifle", Vec3{100, 200, -50});
    ItemMgr.ThrowItem(item);
    EXPECT_TRUE(item->falling);
    // In a session the fall is computed by Update() without a physics body.
    EXPECT_EQ(item->object->pPhysicsBody, nullptr);
    float lastY = 200;
    // The limit of 200 frames is 4 seconds at 0.02 and keeps a fall that does not end from hanging
    // the test; the check after the loop then fails.
    for (int i = 0; i < 200 && item->falling; ++i) {
        ItemMgr.Update();
        EXPECT_LE(ItemWorld::PositionOf(item).y, lastY);
        lastY = ItemWorld::PositionOf(item).y;
    }
    EXPECT_FALSE(item->falling);
    const Vec3 at = ItemWorld::PositionOf(item);
    EXPECT_FLOAT_EQ(at.x, 100);
    EXPECT_NEAR(at.y, 4.0f, 1e-3);
    EXPECT_FLOAT_EQ(at.z, -50);
}

TEST(ItemWorld, AThrownItemInSinglePlayerGetsABoxBuiltBody) {
    ItemWorld world;
    ItemInstance* item = ItemWorld::Lay("Rifle", Vec3{100, 200, -50});
    ItemMgr.ThrowItem(item);
    // Here the physics body moves the item, so the flag for the fall computed by Update() stays
    // off.
    EXPECT_FALSE(item->falling);
    RigidBodyPhysicsParams params;
    Engine.GetRigidBodyParams(item->object, &params);
    EXPECT_EQ(params.bAsBox, 1);
    EXPECT_EQ(params.generalSwitch, 0);
    // Without a world object nothing happens.
    ItemInstance bare;
    ItemMgr.ThrowItem(&bare);
    EXPECT_FALSE(bare.falling);
}

TEST(ItemWorld, TheWorldsMeshesOfDropObjectsBecomeItems) {
    struct Case {
        int netMode;
        int items;
        int spawns;
    };
    // Single player lays both; a server offers the rifle only (grenade
    // launchers lie in no multiplayer world); a client leaves it to the server.
    const Case cases[] = {{0, 2, 0}, {1, 0, 1}, {2, 0, 0}};
    for (const Case& c : cases) {
        ItemWorld world;
        MultiTestAccess::SetRole(NetRole(c.netMode));
        // The description's path differs from the mesh's in case, and the rifle is still
        // recognised.
        CopyText(ItemMgr.FindDescription("Rifle")->Drop_Object, ItemDescription::kFileBytes,
                 "PREFABS\\PICKUP\\Rifle.X");
        ItemDescription* launcher = ItemWorld::Describe("M79");
        launcher->Weapon = launcher->Grenade_Launcher = true;
        CopyText(launcher->Drop_Object, sizeof launcher->Drop_Object, "prefabs\\pickup\\m79.x");
        world.Write("prefabs/pickup/rifle.x", test::TestMeshText());
        world.Write("prefabs/pickup/m79.x", test::TestMeshText());
        world.Write("crate.x", test::TestMeshText());
        const Vec3 at{300, 10, 40};
        HOBJECT rifle = Engine.AddObjectFromFile(OT_MESH, "prefabs\\pickup\\rifle.x", OF_DEFAULT, 0, &at, nullptr);
        HOBJECT m79 = Engine.AddObjectFromFile(OT_MESH, "prefabs\\pickup\\m79.x", OF_DEFAULT, 0, nullptr, nullptr);
        HOBJECT crate = Engine.AddObjectFromFile(OT_MESH, "crate.x", OF_DEFAULT, 0, nullptr, nullptr);
        // Made by the program, not read with the world: stays as it is.
        HOBJECT own = Engine.AddObjectFromFile(OT_MESH, "prefabs\\pickup\\rifle.x", OF_DEFAULT, 0, nullptr, nullptr);
        // This mark is what tells a mesh read with the world from one made by the program; "own"
        // has the rifle's file name but not the mark, and so is left alone.
        for (HOBJECT h : {rifle, m79, crate}) h->m_bWorldObject = 1;

        // Clearing the flag makes the next Update() go through the world's meshes, and that update
        // sets it again so that they are read once.
        ItemMgr.m_bWorldItemsRead = false;
        ItemMgr.Update();
        EXPECT_TRUE(ItemMgr.m_bWorldItemsRead);
        EXPECT_EQ(ItemMgr.CountUsed(), c.items) << c.netMode;
        int spawns = 0;
        for (const MultiTestAccess::strItemSpawn& spawn : MultiTestAccess::ItemSpawns()) spawns += spawn.used ? 1 : 0;
        EXPECT_EQ(spawns, c.spawns) << c.netMode;
        EXPECT_TRUE(crate->m_bUsed && own->m_bUsed) << c.netMode;
        // A freed slot can be used again, so the used flag alone would not prove that this is
        // still the same object; its file name is checked too.
        EXPECT_EQ(std::string(own->m_szFileName), "prefabs\\pickup\\rifle.x") << c.netMode;
        if (c.items) {
            const ItemInstance* item = nullptr;
            for (const ItemInstance& i : ItemMgr.m_Items)
                if (i.used && i.desc == ItemMgr.FindDescription("Rifle")) item = &i;
            ASSERT_NE(item, nullptr);
            // The new item takes over the place of the mesh it replaces.
            EXPECT_EQ(ItemWorld::PositionOf(item), at);
        }
        // The originals are gone (their slots may hold the new items).
        for (const ItemInstance& i : ItemMgr.m_Items)
            if (i.used) EXPECT_FALSE(i.object->m_bWorldObject);
        // Counts the marked meshes still in use. The crate is the one left in all three modes: a
        // server and a client remove the weapon meshes too, even where they lay no item for them.
        int worldMeshes = 0;
        for (int s = 0; s < kSkinSlotsFirst; ++s) {
            const HOBJECT h = Engine.GetObject(s);
            worldMeshes += h->m_bUsed && h->m_bWorldObject ? 1 : 0;
        }
        EXPECT_EQ(worldMeshes, 1) << c.netMode;   // the crate
    }
}

TEST(ItemWorld, AWorldVisitReadsTheFileAndLeavesNothingBehind) {
    ItemWorld world;
    // Drops the descriptions the fixture made, so that the Medkit found below can come only from
    // items.txt.
    ItemMgr.Reset();
    world.Write("scripts/items.txt", "item Medkit\nPainKiller\nDrop_Object prefabs\\pickup\\apteczka.x\n");
    world.Write("prefabs/pickup/apteczka.x", test::TestMeshText());
    // Far from the player, so the medkit made from this mesh is not picked up by the same Update()
    // that creates it.
    const Vec3 far{0, 0, 3000};
    HOBJECT lying = Engine.AddObjectFromFile(OT_MESH, "prefabs\\pickup\\apteczka.x", OF_DEFAULT, 0, &far, nullptr);
    lying->m_bWorldObject = 1;
    // While a saved game loads, the world's items wait for the first update.
    SaveMgr.m_bBlocksLoading = true;
    ItemMgr.OnEnterWorld();
    // The descriptions are read at once even while the blocks load; it is the meshes that wait.
    // The mesh is therefore still in use and no item exists yet.
    EXPECT_NE(ItemMgr.FindDescription("medkit"), nullptr);
    EXPECT_EQ(ItemMgr.CountUsed(), 0);
    EXPECT_TRUE(lying->m_bUsed);
    ItemMgr.Update();
    EXPECT_EQ(ItemMgr.CountUsed(), 1);

    // Leaving frees items, objects and descriptions. An object count of 0 also shows that the
    // world's original mesh went when its item was made.
    ItemMgr.OnExitWorld();
    EXPECT_EQ(ItemMgr.CountUsed(), 0);
    EXPECT_EQ(ItemMgr.m_pDescriptions, nullptr);
    EXPECT_EQ(Engine.GetObjectCount(), 0);
}

// Update() gives a carried weapon a second object, its model, if the description's Object path
// contains "models" in any case. The file under prefabs exists as well, so there it is the path
// and not a missing mesh that prevents the model.
TEST(ItemWorld, ACarriedWeaponGetsItsModelFromAPathWithModelsOnly) {
    struct Case {
        const char* path;
        bool model;
    };
    const Case cases[] = {
        {"Models\\!bronie\\ak\\ak.x", true},
        {"prefabs\\ak\\ak.x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        ItemWorld world;
        world.Write("models/!bronie/ak/ak.x", test::TestMeshText());
        world.Write("prefabs/ak/ak.x", test::TestMeshText());
        ItemDescription* rifle = ItemMgr.FindDescription("Rifle");
        CopyText(rifle->Object, sizeof rifle->Object, c.path);
        ItemInstance* item = ItemWorld::Lay("Rifle", Vec3{5000, 0, 0});
        // Set before the update that makes the model. The item's scale stretches the depth alone:
        // 0.1 * 2 = 0.2 along z, while x and y stay at 0.1.
        item->scale = 2.0f;
        item->state = ItemInstance::kStateCarried;
        ItemMgr.Update();
        EXPECT_EQ(item->model != nullptr, c.model) << c.path;
        EXPECT_STREQ(rifle->Object, c.path);   // the path itself is not lowered
        if (!item->model) continue;
        EXPECT_EQ(item->model->m_nType, OT_SKINMESH);
        EXPECT_EQ(item->model->m_nKind, KIND_HANDS_WEAPON);
        EXPECT_EQ(item->model->m_nFlags, 0x2180u);
        EXPECT_EQ(item->model->m_nFlags2, 0x2200D040u);
        float x = 0, y = 0, z = 0;
        Engine.GetObjectScale(item->model, &x, &y, &z);
        EXPECT_FLOAT_EQ(x, 0.1f);
        EXPECT_FLOAT_EQ(y, 0.1f);
        EXPECT_FLOAT_EQ(z, 0.2f);
        // The next update keeps the one model.
        HOBJECT model = item->model;
        ItemMgr.Update();
        EXPECT_EQ(item->model, model);
    }
}

// The weapon slots of the player's weapons take the rifle.
TEST(ItemWorld, ASecondRifleGivesItsMagazineToTheCarriedOneAndGoes) {
    // The first rifle keeps its record and changes to carried, unlike a medkit, whose record goes
    // when it is taken. The second lies 10 away, within reach, and is used up: its magazine of 30
    // raises the first one's spare from 0 to 30. GiveItem() then adds 20 to make 50, still below
    // the cap of 90.
    ItemWorld world;
    ItemInstance* first = ItemWorld::Lay("Rifle", Vec3{0, 59, 0});
    ItemMgr.Update();
    ASSERT_TRUE(first->used);
    ASSERT_EQ(first->state, ItemInstance::kStateCarried);
    EXPECT_EQ(first->object->m_nFlags, 0x80u);   // taken: invisible and never hit
    EXPECT_EQ(first->spare, 0);

    ItemInstance* second = ItemWorld::Lay("Rifle", Vec3{10, 59, 0});
    HOBJECT secondObject = second->object;
    ItemMgr.Update();
    EXPECT_FALSE(second->used);
    EXPECT_FALSE(secondObject->m_bUsed);
    EXPECT_EQ(first->spare, 30);
    EXPECT_EQ(first->magazine, 30);
    EXPECT_EQ(ItemMgr.CountUsed(), 1);

    // Given by name, the carried rifle's spare grows.
    EXPECT_TRUE(ItemMgr.GiveItem("Rifle", 20));
    EXPECT_EQ(first->spare, 50);
}

}  // namespace
