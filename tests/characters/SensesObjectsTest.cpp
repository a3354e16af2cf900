// A character's engine objects at its first update: the body's flags, kind,
// side and name, the goggles, the held weapon, and the phases' attached meshes
// loaded ahead.
#include "engine/EMeshMgr.h"
#include "game/CItemMgr.h"
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

namespace {

using charworld::CharacterWorld;

// A character of a description made as its first update does, with the health
// it has when InitCharacter runs (below 1: dead, as loaded from a saved game).
strpostac* MakeWithHealth(const char* description, float health, const Vec3& at = {0, 0, 1000}) {
    const ERotation facing(0.5f, 0, 0);
    strpostac* c = PostacMgrTestAccess::CreateCharacter(description, &at, &facing);
    // Callers assert on the result, so a refused creation ends the test there instead of writing
    // through a null pointer.
    if (!c) return nullptr;
    // Name and health are set between creation and InitCharacter, because the body made there
    // takes its name and its flags from them; set afterwards, they would come too late.
    CopyText(c->name, sizeof c->name, description);
    c->fHealth = health;
    PostacMgrTestAccess::InitCharacter(c);
    return c;
}

// The world alone sets up both bodies and makes the standing one current. Side 1 is also what a
// partner's body gets, while an enemy's gets 0.
TEST(SensesObjects, PlayerBodiesStandOnThePlayersSide) {
    CharacterWorld world;
    ASSERT_NE(Player.StandingBody(), nullptr);
    ASSERT_NE(Player.CrouchingBody(), nullptr);
    EXPECT_EQ(Player.Body(), Player.StandingBody());
    EXPECT_EQ(Player.Body()->m_nKind, KIND_PLAYER_BODY);
    EXPECT_EQ(Player.Body()->m_bSide, 1);
}

// The two expected flag values differ only in bit 0x4, which stands for solid here: 0x2015 has it,
// 0x2011 does not. Health counts as alive from 1 up, so 0.99 already loses the bit. A static start
// phase keeps it for the dead, but nonsolid wins over static, and destroy_on_death clears it even
// at health 100.
TEST(SensesObjects, BodyIsSolidOnlyWhenAliveOrStaticAndNotDeclaredOtherwise) {
    struct Case {
        const char* name;
        const char* keys;    // description keys
        bool staticStart;    // the default phase is "static"
        float health;
        uint32_t flags;
    };
    const Case cases[] = {
        {"alive", "", false, 100, 0x2015},
        {"dead_from_save", "", false, 0, 0x2011},
        {"dead_static", "", true, 0, 0x2015},
        {"alive_nonsolid", "nonsolid\n", false, 100, 0x2011},
        {"alive_destroyed", "destroy_on_death\n", false, 100, 0x2011},
        {"static_nonsolid", "nonsolid\n", true, 0, 0x2011},
        {"nearly_dead", "", false, 0.99f, 0x2011},
        {"just_alive", "", false, 1, 0x2015},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CharacterWorld world;
        // Order matters in this text: the description's keys stand before the faza line, and
        // static comes after it so that it belongs to the phase.
        world.ReadScript("postac " + std::string(k.name) + "\nmodel " + charworld::kModel +
                         "\ndefault_faza start\n" + k.keys + "faza start\nanimacja stoi\n" +
                         (k.staticStart ? "static\n" : ""));
        strpostac* c = MakeWithHealth(k.name, k.health);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->hObject, nullptr);
        EXPECT_TRUE(c->bInitialized);
        EXPECT_TRUE(c->bObjectsCreated);
        EXPECT_EQ(c->hObject->m_nFlags, k.flags);
        EXPECT_EQ(c->hObject->m_nFlags2, 0x22000000u);
        EXPECT_EQ(c->hObject->m_nType, OT_SKINMESH);
        EXPECT_EQ(c->hObject->m_nKind, KIND_CHARACTER);
        EXPECT_EQ(c->hObject->m_bSide, 0);
        EXPECT_STREQ(c->hObject->m_szName, k.name);
    }
}

// Run for an enemy and a partner, since both sides go through the same creation and differ only in
// the side the body is given.
TEST(SensesObjects, BodyStandsWhereTheCharacterIsWithFreshOcclusionState) {
    CharacterWorld world;
    world.ReadScript(charworld::Enemy("wrog") + charworld::Partner("kumpel"));
    const ERotation facing(1.0f, 0, 0);
    const Vec3 at{300, 10, -200};
    for (const char* name : {"wrog", "kumpel"}) {
        SCOPED_TRACE(name);
        strpostac* c = PostacMgrTestAccess::CreateCharacter(name, &at, &facing);
        ASSERT_NE(c, nullptr);
        // Stale values on purpose: the timer must come back to 0, and the body must carry the
        // character's own name rather than that of its description.
        c->fVisTimer = 5;
        CopyText(c->name, sizeof c->name, "Nazwany");
        PostacMgrTestAccess::InitCharacter(c);
        ASSERT_NE(c->hObject, nullptr);
        HOBJECT h = c->hObject;
        EXPECT_EQ(h->m_bSide, c->bPartner ? 1 : 0);
        EXPECT_STREQ(h->m_szName, "Nazwany");
        EXPECT_FLOAT_EQ(h->m_vPosition.x, 300);
        EXPECT_FLOAT_EQ(h->m_vPosition.y, 10);
        EXPECT_FLOAT_EQ(h->m_vPosition.z, -200);
        ERotation r;
        Engine.GetObjectRotation(h, &r);
        EXPECT_NEAR(r.forward.x, facing.forward.x, 1e-5f);
        EXPECT_NEAR(r.forward.z, facing.forward.z, 1e-5f);
        EXPECT_EQ(h->m_fOcclusionTimer, 0.0f);
        // A position this far out cannot be mistaken for the real one at 300, 10, -200.
        EXPECT_EQ(h->m_vLastPosition.x, 9999999.0f);
        EXPECT_EQ(c->fVisTimer, 0.0f);
    }
    // Makes sure the loop really met a partner; with two enemies the side check would pass on 0
    // alone.
    EXPECT_TRUE(PostacMgrTestAccess::FindCharacterByDescription("kumpel")->bPartner);
}

// The script has no model line. The character is still kept and marked initialized, so code that
// uses hObject has to allow for null.
TEST(SensesObjects, NoModelMeansNoBodyAndAConsoleLine) {
    CharacterWorld world;
    world.ReadScript("postac duch\ndefault_faza stoi\nfaza stoi\nanimacja stoi\n");
    strpostac* c = MakeWithHealth("duch", 100);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hObject, nullptr);
    EXPECT_TRUE(c->bInitialized);
    EXPECT_TRUE(world.ConsoleSaid("Nie ma obiektu!"));
}

TEST(SensesObjects, ObjectsAreMadeOnce) {
    CharacterWorld world;
    world.ReadScript(charworld::Enemy("wrog"));
    strpostac* c = world.Make("wrog", {0, 0, 500});
    ASSERT_NE(c, nullptr);
    HOBJECT body = c->hObject;
    const int objects = Engine.GetObjectCount();
    // Clearing the handle shows that a null hObject is not what triggers creation; the unchanged
    // object count shows nothing else was made either.
    c->hObject = nullptr;   // even a lost body is not made again
    PostacMgrTestAccess::CreateObjects(c, false);
    EXPECT_EQ(c->hObject, nullptr);
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    // Gives the character its body back before the world is torn down.
    c->hObject = body;
}

TEST(SensesObjects, GogglesAndHeldWeaponGetTheirFlags) {
    CharacterWorld world;
    pathworld::InstallBoxModel("models\\gogle.x", {-4, -2, -2}, {4, 2, 2});
    pathworld::InstallBoxModel("models\\ak.x", {-2, -2, -30}, {2, 2, 30});
    ItemDescription* rifle = ItemMgr.AddDescription();
    // Written in capitals while the script says ak47, so the match must ignore case.
    CopyText(rifle->Name, sizeof rifle->Name, "AK47");
    CopyText(rifle->Drop_Object, sizeof rifle->Drop_Object, "models\\ak.x");
    rifle->Weapon = true;
    world.ReadScript(charworld::Enemy("wrog", "gogle models\\gogle.x\nweapon ak47\n") +
                     charworld::Enemy("bez_broni", "weapon rakietnica\n"));

    strpostac* c = world.Make("wrog", {0, 0, 500});
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->hGoggles, nullptr);
    EXPECT_EQ(c->hGoggles->m_nType, OT_MESH);
    // Goggles and weapon differ in one bit of each word: 0x1 is set only on the goggles,
    // 0x02000000 only on the weapon.
    EXPECT_EQ(c->hGoggles->m_nFlags, 0x6091u);
    EXPECT_EQ(c->hGoggles->m_nFlags2, 0x20010000u);
    ASSERT_NE(c->pWeapon, nullptr);
    EXPECT_EQ(c->pWeapon->desc, rifle);
    EXPECT_EQ(c->pWeapon->state, ItemInstance::kStateHeld);
    ASSERT_NE(c->pWeapon->object, nullptr);
    EXPECT_EQ(c->pWeapon->object->m_nFlags, 0x6090u);
    EXPECT_EQ(c->pWeapon->object->m_nFlags2, 0x22010000u);

    // An item nobody describes: the character holds nothing, and still has its body.
    strpostac* unarmed = world.Make("bez_broni", {200, 0, 500});
    ASSERT_NE(unarmed, nullptr);
    EXPECT_EQ(unarmed->pWeapon, nullptr);
    EXPECT_NE(unarmed->hObject, nullptr);
    EXPECT_EQ(unarmed->hGoggles, nullptr);
}

TEST(SensesObjects, AttachedMeshesOfEveryPhaseAreLoadedAhead) {
    CharacterWorld world;
    const char* triangle = "xof 0303txt 0032\nMesh m {\n 3;\n 0.0;0.0;0.0;,\n 10.0;0.0;0.0;,\n 0.0;10.0;0.0;;\n"
                           " 1;\n 3;0,1,2;;\n}\n";
    world.Write("models/plecak.x", triangle);
    world.Write("models/lina.x", triangle);
    world.Write("models/nieuzywany.x", triangle);
    world.ReadScript(charworld::Enemy("wrog", "", "faza niesie\nattach plecy models\\plecak.x\n"
                                                  "faza wspina\nattach reka models\\lina.x\n"));
    // Reading the script must not load the mesh yet; otherwise the checks after Make would prove
    // nothing about the first update.
    ASSERT_EQ(MeshMgr.FindMesh("models\\plecak.x"), nullptr);
    ASSERT_NE(world.Make("wrog", {0, 0, 500}), nullptr);
    EXPECT_NE(MeshMgr.FindMesh("models\\plecak.x"), nullptr);
    EXPECT_NE(MeshMgr.FindMesh("models\\lina.x"), nullptr);
    // This file exists on disk too, but no phase attaches it, so loading follows the attach lines
    // and not the folder's contents.
    EXPECT_EQ(MeshMgr.FindMesh("models\\nieuzywany.x"), nullptr);
}

}  // namespace
