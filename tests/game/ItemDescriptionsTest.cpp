// Item descriptions as "scripts\items.txt" gives them: keywords, hero keys,
// lists and their limits, refused values, cut texts, lookups, and the cache
// that keeps the weapons' models loaded.
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "render/CFX.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Whether the console holds the text; a long line is split over screen lines
// of 79 characters, so the lines are searched joined.
bool ConsoleHas(const std::string& text) {
    // The lines are joined without a separator, so a message broken in the middle of a word is
    // still found. The price is that the end of one message and the start of the next can match as
    // if they were one text.
    std::string all;
    for (int i = 0; i < Console.kLines; ++i) all += Console.GetLine(i);
    return all.find(text) != std::string::npos;
}

// A data tree with two known effects and the items file written by the test.
class ItemsFile : public test::EngineTree {
public:
    // The effects have to be known before any items are read, because an effect line is resolved
    // to a pointer to its description during the reading.
    ItemsFile() {
        Write("afx/iskra.afx", "Type Spark\n");
        Write("afx/dym.afx", "Type Spark\n");
        FX.ReadAllDescriptions();
    }
    void Read(const std::string& text) {
        Write("scripts/items.txt", text);
        ItemMgr.ReadItems();
    }
    // A missing item fails the test but does not end it: the caller gets an empty description and
    // can go on without a null check. That one is static and shared by all calls, so it must not
    // be written to.
    static ItemDescription& Item(const char* name) {
        ItemDescription* d = ItemMgr.FindDescription(name);
        EXPECT_NE(d, nullptr) << name;
        static ItemDescription none;
        return d ? *d : none;
    }
};

// One item goes through each kind of value: flag, whole number, fraction, text, vector and effect.
// The CrLf ends matter most for texts, where a leftover carriage return would become part of the
// value and fail the string comparisons.
TEST(ItemDescriptions, EveryKindOfValueReachesItsFieldWithCrLfLines) {
    ItemsFile tree;
    tree.Read("item Rifle\r\n"
              "Weapon\r\n"
              "Unique_Id 7\r\n"
              "Hit 12.5\r\n"
              "Ammo 30\r\n"
              "Max_Ammo_Carried abc\r\n"   // no number: the line is refused, the field keeps 0
              "Category 2\r\n"
              "Place 3\r\n"
              "Anim_Shoot strzal\r\n"
              "Shoot_Sound sounds\\weapons\\ak.wav\r\n"
              "Shoot_Delay 0.1\r\n"
              "Carried_Pos 1 2\r\n"        // a missing value reads 0
              "Aim_Pos 0 -1 5\r\n"
              "Player_Shoot_FX iskra\r\n"
              "Laser\r\n"
              "sHOTGUN\r\n");              // keywords ignore case
    // The file says "Rifle": lookups ignore case just as keywords do, while the stored name keeps
    // its own spelling.
    const ItemDescription& d = ItemsFile::Item("rifle");
    EXPECT_STREQ(d.Name, "Rifle");
    EXPECT_TRUE(d.Weapon);
    EXPECT_EQ(d.Unique_Id, 7);
    EXPECT_FLOAT_EQ(d.Hit, 12.5f);
    EXPECT_EQ(d.Ammo, 30);
    EXPECT_EQ(d.Max_Ammo_Carried, 0);
    EXPECT_EQ(d.Category, 2);
    EXPECT_EQ(d.Place, 3);
    EXPECT_STREQ(d.Anim_Shoot, "strzal");
    EXPECT_STREQ(d.Shoot_Sound, "sounds\\weapons\\ak.wav");
    EXPECT_FLOAT_EQ(d.Shoot_Delay, 0.1f);
    // A vector that is merely short is accepted, "1 2" becoming (1, 2, 0). A word that is no
    // number refuses the line instead, as with the ammunition above.
    EXPECT_EQ(d.Carried_Pos, (Vec3{1, 2, 0}));
    EXPECT_EQ(d.Aim_Pos, (Vec3{0, -1, 5}));
    // No line sets this flag by name; it follows from Aim_Pos being read, which lets an aim
    // position of zero be told from none.
    EXPECT_TRUE(d.Has_Aim);
    EXPECT_EQ(d.Player_Shoot_FX.count, 1);
    EXPECT_EQ(d.Player_Shoot_FX.entries[0], FX.FindDescription("iskra"));
    EXPECT_TRUE(d.Laser);
    EXPECT_TRUE(d.Shotgun);
    // What no line set stays zero: a weapon without Scale has a flat model.
    EXPECT_EQ(d.Scale, 0.0f);
    EXPECT_FALSE(d.Melee);
}

// Both heroes' lines fill the same field, so the choice is made while reading and the losing value
// is not kept. The file must be read again after the hero changes.
TEST(ItemDescriptions, HeroKeysApplyOnlyForTheHeroBeingPlayed) {
    struct Case {
        bool firstHero;
        const char* object;
        const char* icon;
    };
    const Case cases[] = {
        {true, "models\\!bronie\\rusko_ak\\ak.x", "rusko_ak.tga"},
        {false, "models\\!bronie\\ak\\ak.x", "ak.tga"},
    };
    for (const Case& c : cases) {
        ItemsFile tree;
        // This has to be set before the file is read. The lines below are deliberately not in one
        // order: Rusko comes first for the object and second for the top icon, so simply keeping
        // the first or the last line would fail.
        GameSettings.m_bFirstHero = c.firstHero;
        tree.Read("item AK\n"
                  "Rusko_Object models\\!bronie\\rusko_ak\\ak.x\n"
                  "Dallan_Object models\\!bronie\\ak\\ak.x\n"
                  "Dallan_Top_Icon ak.tga\n"
                  "Rusko_Top_Icon rusko_ak.tga\n"
                  "Rusko_Ammo_Icon rusko_ak.tga\n"
                  "Dallan_Ammo_Icon ak.tga\n");
        const ItemDescription& d = ItemsFile::Item("AK");
        EXPECT_STREQ(d.Object, c.object) << c.firstHero;
        EXPECT_STREQ(d.Top_Icon, c.icon) << c.firstHero;
        EXPECT_STREQ(d.Ammo_Icon, c.icon) << c.firstHero;
    }
}

// A list takes eight entries and drops what follows, without pushing out older ones. An effect
// name that is not known still uses up one of the eight places, as a null entry, so code walking a
// list must expect nulls.
TEST(ItemDescriptions, ListsKeepTheirFirstEightAndUnknownEffectsStillCount) {
    ItemsFile tree;
    // The metal list receives iskra, the unknown name and six times dym, which makes eight. The
    // iskra added after them has no room, so the last entry remains dym.
    std::string text = "item Pistol\nHit_Metal_FX iskra\nHit_Metal_FX nieznany\n";
    for (int i = 0; i < 6; ++i) text += "Hit_Metal_FX dym\n";
    text += "Hit_Metal_FX iskra\n";   // the ninth
    for (int i = 1; i <= 9; ++i) text += "Shoot_Sound_Enemy strzal" + std::to_string(i) + ".wav\n";
    // Melee blows have no coal list: the line is no keyword.
    text += "Cut_Coal_FX iskra\nCut_Metal_FX dym\n";
    tree.Read(text);

    const ItemDescription& d = ItemsFile::Item("Pistol");
    const EffectList& metal = d.SurfaceList(kMaterialMetal, false);
    EXPECT_EQ(metal.count, 8);
    EXPECT_EQ(metal.entries[0], FX.FindDescription("iskra"));
    EXPECT_EQ(metal.entries[1], nullptr);   // the unknown name kept its place
    EXPECT_EQ(metal.entries[7], FX.FindDescription("dym"));
    EXPECT_EQ(d.Shoot_Sound_Enemy_Count, 8);
    // Nine sounds are given, numbered from 1, so index 7 holds the eighth and "strzal9.wav" is
    // dropped.
    EXPECT_STREQ(d.Shoot_Sound_Enemy[7], "strzal8.wav");
    EXPECT_TRUE(d.Cut_FX[kSurfaceCoal].Empty());
    // The line after the unknown keyword is still read, which shows that such a line does not end
    // the item.
    EXPECT_EQ(d.SurfaceList(kMaterialMetal, true).count, 1);
    EXPECT_TRUE(d.SurfaceList(kMaterialConcrete, false).Empty());
}

// A repeated name makes a second description and does not merge with or replace the first. Lookup
// by name gives the later one, while the earlier can still be reached through its id.
TEST(ItemDescriptions, LinesBeforeTheFirstBlockAreIgnoredAndTheLaterOfTwoNamesIsFound) {
    ItemsFile tree;
    tree.Read("Unique_Id 9\n"
              "Weapon\n"
              "item Knife\nUnique_Id 1\nMelee\n"
              "item Medkit\nPainKiller\nUnique_Id 4\n"
              "item KNIFE\nUnique_Id 2\n");
    EXPECT_EQ(ItemsFile::Item("knife").Unique_Id, 2);
    // The Melee flag was set in the earlier Knife block only, and nothing of it is carried over.
    EXPECT_FALSE(ItemsFile::Item("knife").Melee);
    EXPECT_EQ(ItemMgr.FindDescriptionById(1)->Name, std::string("Knife"));
    // The id 9 stood before the first item line, where there is no description to receive it.
    EXPECT_EQ(ItemMgr.FindDescriptionById(9), nullptr);
    EXPECT_TRUE(ItemsFile::Item("Medkit").PainKiller);
    // Three blocks, newest first and linked both ways.
    ASSERT_NE(ItemMgr.m_pDescriptions, nullptr);
    // The list runs KNIFE, Medkit, Knife, the reverse of the file, and ends in null after the
    // oldest.
    EXPECT_STREQ(ItemMgr.m_pDescriptions->Name, "KNIFE");
    EXPECT_EQ(ItemMgr.m_pDescriptions->m_pOlder->m_pNewer, ItemMgr.m_pDescriptions);
    EXPECT_STREQ(ItemMgr.m_pDescriptions->m_pOlder->m_pOlder->Name, "Knife");
    EXPECT_EQ(ItemMgr.m_pDescriptions->m_pOlder->m_pOlder->m_pOlder, nullptr);
}

// Each row gives a field a good value of 1 and then a second line for the same keyword. A refused
// line must leave the 1, neither clamping the value to the range nor resetting it to 0.
TEST(ItemDescriptions, SlotNumbersAndIdsOutsideTheirRangeAreRefusedWithALine) {
    struct Case {
        const char* line;
        // A pointer to member lets one loop check three different fields.
        int32_t ItemDescription::*field;
        int32_t kept;
        const char* said;
    };
    const Case cases[] = {
        {"Category 5", &ItemDescription::Category, 1, "line 5: Category 5 is not within 0 .. 4; line refused"},
        {"Category -1", &ItemDescription::Category, 1, "line 5: Category -1 is not within 0 .. 4; line refused"},
        {"Place 7", &ItemDescription::Place, 1, "line 5: Place 7 is not within 0 .. 4; line refused"},
        {"Unique_Id 256", &ItemDescription::Unique_Id, 1, "line 5: Unique_Id 256 is not within 0 .. 255; line refused"},
        {"Unique_Id -3", &ItemDescription::Unique_Id, 1, "line 5: Unique_Id -3 is not within 0 .. 255; line refused"},
        // The ends of the ranges are taken.
        {"Category 4", &ItemDescription::Category, 4, nullptr},
        {"Place 0", &ItemDescription::Place, 0, nullptr},
        {"Unique_Id 255", &ItemDescription::Unique_Id, 255, nullptr},
    };
    for (const Case& c : cases) {
        ItemsFile tree;
        tree.Read(std::string("item Gun\nCategory 1\nPlace 1\nUnique_Id 1\n") + c.line + "\n");
        EXPECT_EQ(ItemsFile::Item("Gun").*c.field, c.kept) << c.line;
        if (c.said) EXPECT_TRUE(ConsoleHas(c.said)) << c.line;
        else EXPECT_FALSE(ConsoleHas("refused")) << c.line;
    }
}

// A line whose number its keyword cannot mean is refused whole with one line
// naming the file and the line: the field keeps what it had, the rest of the
// item is read.
TEST(ItemDescriptions, DamagedNumbersAreRefusedWithTheFileAndTheLine) {
    struct Case {
        const char* line;
        // The fields differ in type, and some rows look at two of them, so each row brings its own
        // check.
        std::function<bool(const ItemDescription&)> kept;
        const char* said;
    };
    // Some rows also fix how values are read. 1e39 is beyond a float but is still printed as
    // 1e+39, so it is judged before being narrowed. 99999999999 is beyond 32 bits and is reported
    // as 2.14748e+09, the largest 32-bit integer 2147483647 in six digits. A vector is refused
    // whole: "1 2 -2.1e9" leaves (5, 6, 7) and not (1, 2, 7).
    const Case cases[] = {
        {"Hit abc", [](const ItemDescription& d) { return d.Hit == 10; }, "Hit is not a number"},
        {"Hit 1e39", [](const ItemDescription& d) { return d.Hit == 10; }, "Hit 1e+39 is not within 0 .. 1e+06"},
        {"Hit nan", [](const ItemDescription& d) { return d.Hit == 10; }, "Hit is not a number"},
        {"Hit -5", [](const ItemDescription& d) { return d.Hit == 10; }, "Hit -5 is not within"},
        {"Shoot_Delay 4.29e9", [](const ItemDescription& d) { return d.Shoot_Delay == 0.5f; },
         "Shoot_Delay 4.29e+09 is not within 0 .. 86400"},
        {"Ammo -30", [](const ItemDescription& d) { return d.Ammo == 30; }, "Ammo -30 is not within 0 .. 1e+06"},
        {"Max_Ammo_Carried 99999999999", [](const ItemDescription& d) { return d.Max_Ammo_Carried == 90; },
         "Max_Ammo_Carried 2.14748e+09 is not within"},
        {"dispersion -1", [](const ItemDescription& d) { return d.dispersion == 2; }, "dispersion -1 is not within"},
        {"Aim_Fov 3.4e38", [](const ItemDescription& d) { return d.Aim_Fov == 0.25f; }, "Aim_Fov 3.4e+38 is not within"},
        {"Carried_Pos 1 2 -2.1e9",
         [](const ItemDescription& d) { return d.Carried_Pos == Vec3{5, 6, 7}; }, "Carried_Pos -2.1e+09 is not within"},
        {"Aim_Pos 0 junk 1",
         [](const ItemDescription& d) { return d.Aim_Pos == Vec3{} && !d.Has_Aim; }, "Aim_Pos is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ItemsFile tree;
        tree.Read(std::string("item Gun\nHit 10\nShoot_Delay 0.5\nAmmo 30\nMax_Ammo_Carried 90\ndispersion 2\n"
                              "Aim_Fov 0.25\nCarried_Pos 5 6 7\n") +
                  c.line + "\nScale 2\n");
        const ItemDescription& d = ItemsFile::Item("Gun");
        EXPECT_TRUE(c.kept(d));
        EXPECT_FLOAT_EQ(d.Scale, 2.0f) << "the lines after it are read";
        EXPECT_TRUE(ConsoleHas(std::string("ERROR in items: scripts\\items.txt, line 9: ") + c.said));
        // This is checked apart from the beginning because some rows give only the first part of
        // the message.
        EXPECT_TRUE(ConsoleHas("; line refused"));
    }
}

// The items file of the sample data loads without a refusal.
TEST(ItemDescriptions, TheSampleItemsLoadWithoutARefusal) {
    ItemsFile tree;
    // The sample text is copied into the test's own tree, so the reading goes through the same
    // path as in the other tests and leaves the sample data untouched.
    tree.Read(test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/scripts/items.txt"));
    // Finding a known item shows that the file was really read; an empty text would also load
    // without an error.
    EXPECT_NE(ItemMgr.FindDescription("DesertEagle"), nullptr);
    EXPECT_FALSE(ConsoleHas("ERROR"));
}

// These fields keep 31 characters and the closing zero. A longer text is shortened and not
// refused, unlike a number out of range.
TEST(ItemDescriptions, LongTextsAreCutToTheirField) {
    ItemsFile tree;
    const std::string longName(40, 'n');
    const std::string longAnim(50, 'a');
    tree.Read("item " + longName + "\nAnim_Reload " + longAnim + "\nLight_Socket " + longAnim + "\n");
    // The lookup uses the shortened name, since that is what the description holds.
    const ItemDescription& d = ItemsFile::Item(longName.substr(0, 31).c_str());
    EXPECT_EQ(std::string(d.Name), longName.substr(0, 31));
    EXPECT_EQ(std::string(d.Anim_Reload), longAnim.substr(0, 31));
    EXPECT_EQ(std::string(d.Light_Socket), longAnim.substr(0, 31));
}

// Nothing was written to scripts/items.txt here. Reading must cope with that, and lookups on the
// empty list must answer null.
TEST(ItemDescriptions, AMissingFileLeavesTheListEmpty) {
    ItemsFile tree;
    ItemMgr.ReadItems();
    EXPECT_EQ(ItemMgr.m_pDescriptions, nullptr);
    EXPECT_EQ(ItemMgr.FindDescription("anything"), nullptr);
}

// A material code is not an index into the stored lists; SurfaceList translates it, and
// differently for bullets and blades. The comparison is by address, so it shows which list was
// returned and not merely that its content is alike.
TEST(ItemDescriptions, MaterialCodesPickTheirStoredList) {
    ItemDescription d;
    // Lists are stored concrete, snow, water, metal, sand, wood, coal, glass,
    // plastic, body: give each a different count to tell them apart.
    for (int s = 0; s < kSurfaces; ++s) {
        // A null entry counts like any other, so surface s holds s + 1 entries: concrete 1, metal
        // 4, body 10. No list stays empty.
        for (int n = 0; n <= s; ++n) d.Hit_FX[s].Append(nullptr);
        // The coal, glass and plastic cut lists are filled as well. Their rows below still expect
        // concrete, so the blade's detour comes from the material code and not from finding an
        // empty list.
        for (int n = 0; n <= s; ++n) d.Cut_FX[s].Append(nullptr);
    }
    struct Case {
        int material;
        int hit;   // the surface of the bullet list
        int cut;   // the surface of the melee list
    };
    const Case cases[] = {
        {kMaterialConcrete, kSurfaceConcrete, kSurfaceConcrete}, {kMaterialMetal, kSurfaceMetal, kSurfaceMetal},
        {kMaterialWood, kSurfaceWood, kSurfaceWood},             {kMaterialSand, kSurfaceSand, kSurfaceSand},
        {kMaterialSnow, kSurfaceSnow, kSurfaceSnow},             {kMaterialWater, kSurfaceWater, kSurfaceWater},
        {kMaterialCoal, kSurfaceCoal, kSurfaceConcrete},         {kMaterialGlass, kSurfaceGlass, kSurfaceConcrete},
        {kMaterialPlastic, kSurfacePlastic, kSurfaceConcrete},   {42, kSurfaceConcrete, kSurfaceConcrete},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(&d.SurfaceList(c.material, false), &d.Hit_FX[c.hit]) << c.material;
        EXPECT_EQ(&d.SurfaceList(c.material, true), &d.Cut_FX[c.cut]) << c.material;
    }
    // The body list has no material code in the table; it is reached only through this call.
    EXPECT_EQ(&d.BodyHits(), &d.Hit_FX[kSurfaceBody]);
}

// The cache is indexed by Unique_Id, so an id must fit its slots before it is used. The file
// itself allows ids up to 255, which makes an id such as 16 valid for an item but not for the
// cache.
TEST(ItemModelCache, OnlyWeaponsWithIdsBelowSixteenKeepAModel) {
    ItemsFile tree;
    // All descriptions name this same mesh, so a model missing from the cache cannot be blamed on
    // a missing file.
    tree.Write("models/!bronie/ak/ak.x", test::TestMeshText());
    GameSettings.m_bFirstHero = false;
    tree.Read("item AK\nWeapon\nUnique_Id 3\nDallan_Object models\\!bronie\\ak\\ak.x\n"
              "item Big\nWeapon\nUnique_Id 16\nDallan_Object models\\!bronie\\ak\\ak.x\n"
              "item Crate\nUnique_Id 5\nDallan_Object models\\!bronie\\ak\\ak.x\n");
    // A negative id cannot come from the file; a description made in code
    // must not reach outside the cache either.
    ItemDescription* odd = ItemMgr.AddDescription();
    // It is a weapon with a loadable model, so its id is the only reason left to pass it over.
    odd->Weapon = true;
    odd->Unique_Id = -1;
    CopyText(odd->Object, sizeof odd->Object, "models\\!bronie\\ak\\ak.x");

    ItemMgr.CacheObjects();
    int cached = 0;
    // Of the four descriptions only AK qualifies: Big has id 16, Crate is no weapon and the last
    // has id -1. Counting over all slots also catches a model stored under a wrong id.
    for (int id = 0; id < CItemMgr::kCacheSlots; ++id) cached += ItemMgr.m_hCache[id] ? 1 : 0;
    EXPECT_EQ(cached, 1);
    HOBJECT model = ItemMgr.m_hCache[3];
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->m_nType, OT_SKINMESH);
    Vec3 at;
    Engine.GetObjectPosition(model, &at);
    // The cached object exists only to keep its model loaded, so it is parked far outside any
    // place where it could be seen.
    EXPECT_EQ(at, (Vec3{-100000000.0f, -100000000.0f, -100000000.0f}));

    // Caching again replaces the object; releasing deletes it.
    ItemMgr.CacheObjects();
    EXPECT_NE(ItemMgr.m_hCache[3], nullptr);
    // The count is taken after the second caching, so the drop by one belongs to the release
    // alone.
    const int objects = Engine.GetObjectCount();
    ItemMgr.ReleaseCache();
    EXPECT_EQ(ItemMgr.m_hCache[3], nullptr);
    EXPECT_EQ(Engine.GetObjectCount(), objects - 1);
}

}  // namespace
