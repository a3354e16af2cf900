// The segment query's tables: which meshes each table holds as their flags
// change, entries following moves, reuse of freed entries, rebuilding after a
// load, and the consistency checks.
#include "tests/collision/CollisionTestSupport.h"

using namespace coltest;

namespace {

// Searches entries 0 to count - 1 and returns the index of the first used one naming h, or -1. The
// m_bUsed test matters because the tables can have freed entries below their count, and such an
// entry must not pass for a live one.
int EntryOf(const IntersectTableEntry* table, unsigned count, HOBJECT h) {
    for (unsigned i = 0; i < count; ++i)
        if (table[i].m_bUsed && table[i].m_hObject == h) return int(i);
    return -1;
}
// The m_Max_ values passed as counts mark the end of the occupied range, not the number of live
// meshes, so the search has to step over holes.
int Hittable(HOBJECT h) { return EntryOf(IntersectSegment.m_IntersectObjects, IntersectSegment.m_Max_Intersect, h); }
// Despite its name, this table holds the meshes that block sight: setting CAN_SEE_THRU takes a
// mesh out of it.
int Blocking(HOBJECT h) { return EntryOf(IntersectSegment.m_CanSeeThruObjects, IntersectSegment.m_Max_CanSeeThru, h); }
int Skinned(HOBJECT h) { return EntryOf(IntersectSegment.m_SkinMeshObjects, IntersectSegment.m_Max_SkinMeshes, h); }

TEST(IntersectTables, FlagsPlaceMeshesInTheirTables) {
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    // The two flags act independently, one for each table, while DISCARD_ALL_PHYSICS keeps a mesh
    // out of both on its own.
    struct Row {
        uint32_t flags, flags2;
        bool hittable, blocking;
    } rows[] = {
        {0, 0, true, true},
        {NOINTERSECT, 0, false, true},
        {0, CAN_SEE_THRU, true, false},
        {NOINTERSECT, CAN_SEE_THRU, false, false},
        {0, DISCARD_ALL_PHYSICS, false, false},
    };
    for (const Row& r : rows) {
        HOBJECT h = scene.AddMesh("box", {0, 0, 0}, r.flags, r.flags2);
        EXPECT_EQ(Hittable(h) >= 0, r.hittable) << r.flags << " " << r.flags2;
        EXPECT_EQ(Blocking(h) >= 0, r.blocking) << r.flags << " " << r.flags2;
        EXPECT_EQ(Skinned(h), -1);
        // Deleting the mesh before the next row keeps the rows independent. The counts are
        // unsigned, so a zero sum shows that both tables are empty again.
        Engine.DeleteObject(h);
        EXPECT_EQ(IntersectSegment.m_Max_Intersect + IntersectSegment.m_Max_CanSeeThru, 0u);
    }
}

TEST(IntersectTables, FlagChangesMoveAMeshBetweenTheTables) {
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    HOBJECT a = scene.AddMesh("box", {0, 0, 0});
    HOBJECT b = scene.AddMesh("box", {5, 0, 0});
    HOBJECT c = scene.AddMesh("box", {9, 0, 0});
    // Entries are handed out in the order the meshes were added: a has 0, b has 1 and c has 2 in
    // both tables.
    EXPECT_EQ(Hittable(b), 1);
    // The second argument gives the new bit values and the third selects which bits change, so
    // passing 0 with the same mask further down clears the flag again.
    Engine.SetObjectFlags(b, NOINTERSECT, NOINTERSECT);
    EXPECT_EQ(Hittable(b), -1);
    EXPECT_EQ(Blocking(b), 1);
    EXPECT_EQ(IntersectSegment.m_Max_Intersect, 3u);   // a hole in the middle
    Engine.SetObjectFlags(b, 0, NOINTERSECT);
    EXPECT_EQ(Hittable(b), 1);   // back in the first free entry
    Engine.SetObjectFlags(a, NOINTERSECT, NOINTERSECT);
    Engine.SetObjectFlags2(a, CAN_SEE_THRU, CAN_SEE_THRU);
    EXPECT_EQ(Hittable(a), -1);
    EXPECT_EQ(Blocking(a), -1);
    // With a gone from entry 0, c is the last used entry. Taking it out lowers the count from 3 to
    // 2, where b at entry 1 stops the shrinking; the hole at 0 stays.
    Engine.SetObjectFlags2(c, DISCARD_ALL_PHYSICS, DISCARD_ALL_PHYSICS);
    EXPECT_EQ(Hittable(c), -1);
    EXPECT_EQ(Blocking(c), -1);
    EXPECT_EQ(IntersectSegment.m_Max_Intersect, 2u);   // shrunk over the free ends
    EXPECT_EQ(IntersectSegment.m_Max_CanSeeThru, 2u);
    // Once the flag is cleared, c does not return to its old entry 2: it takes the hole that a
    // left at 0 in both tables.
    Engine.SetObjectFlags2(c, 0, DISCARD_ALL_PHYSICS);
    EXPECT_EQ(Hittable(c), 0);
    EXPECT_EQ(Blocking(c), 0);
    EXPECT_FALSE(scene.ConsoleSaid("BLAD W TABLICY"));
}

TEST(IntersectTables, EntriesFollowMovesAndFreedEntriesAreReused) {
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    HOBJECT a = scene.AddMesh("box", {0, 0, 0});
    HOBJECT b = scene.AddMesh("box", {5, 0, 0});
    HOBJECT c = scene.AddMesh("box", {9, 0, 0});
    CollisionScene::Move(b, {100, 0, 0});
    const IntersectTableEntry& e = IntersectSegment.m_IntersectObjects[Hittable(b)];
    // The entry is in world space: the box from -1 to 1 moved by 100 along x has its centre at 100
    // and its minimum at 99.
    EXPECT_EQ(e.m_vCenter, (Vec3{100, 0, 0}));
    EXPECT_EQ(e.m_vMin, (Vec3{99, -1, -1}));
    // The squared radius reaches from the centre to a corner, 1 + 1 + 1 = 3, and does not depend
    // on the position.
    EXPECT_FLOAT_EQ(e.m_fRadiusSq, 3.0f);
    Engine.DeleteObject(c);
    EXPECT_EQ(IntersectSegment.m_Max_Intersect, 2u);
    // Deleting c freed the last entry and the count fell from 3 to 2. Freeing a at entry 0 only
    // makes a hole, because b still occupies entry 1, so the count has to stay.
    Engine.DeleteObject(a);
    EXPECT_EQ(IntersectSegment.m_Max_Intersect, 2u);
    HOBJECT d = scene.AddMesh("box", {0, 0, 0});
    EXPECT_EQ(Hittable(d), 0);
    EXPECT_EQ(Blocking(d), 0);
}

TEST(IntersectTables, DeletedObjectsLeaveNoEntryBehind) {
    // The engine destroys an object's mesh before it unregisters the slot: the
    // entries must still go, or queries would hit a dead object.
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    HOBJECT mesh = scene.AddMesh("box", {0, 0, 0});
    HOBJECT skin = scene.AddSkin({50, 0, 0});
    EXPECT_EQ(Skinned(skin), 0);
    Engine.DeleteObject(mesh);
    Engine.DeleteObject(skin);
    EXPECT_EQ(IntersectSegment.m_Max_Intersect, 0u);
    EXPECT_EQ(IntersectSegment.m_Max_CanSeeThru, 0u);
    EXPECT_EQ(IntersectSegment.m_Max_SkinMeshes, 0u);
    // The segment runs along z through the origin, straight through the place where the box stood,
    // so a leftover entry there would matter to the query.
    Query q({0, 0, -10}, {0, 0, 10});
    EXPECT_FALSE(q.Run());
}

TEST(IntersectTables, SkinnedMeshesHaveTheirOwnTableWhateverTheirFlags) {
    CollisionScene scene;
    HOBJECT a = scene.AddSkin({0, 0, 0});
    // NOINTERSECT would keep a static mesh out of the hittable table, but a skinned mesh is
    // entered all the same. The flag is kept in the entry's m_dwFlags instead.
    HOBJECT b = scene.AddSkin({100, 0, 0}, "collision/skeleton.txt", NOINTERSECT);
    EXPECT_EQ(Skinned(a), 0);
    EXPECT_EQ(Skinned(b), 1);
    EXPECT_EQ(IntersectSegment.m_SkinMeshObjects[1].m_dwFlags, NOINTERSECT);
    EXPECT_EQ(Hittable(a), -1);
    EXPECT_EQ(Blocking(a), -1);
    // Writing the position directly does not tell the tables about the move; Refresh copies the
    // new centre into the existing entry.
    CollisionScene::SkinOf(a)->m_vPosition = {3, 4, 5};
    IntersectSegment.Refresh(a);
    EXPECT_EQ(IntersectSegment.m_SkinMeshObjects[0].m_vCenter, (Vec3{3, 4, 5}));
    Engine.DeleteObject(a);
    HOBJECT c = scene.AddSkin({0, 0, 0});
    EXPECT_EQ(Skinned(c), 0);   // the freed entry below the count
}

// A skinned mesh entered again is not looked for first: it takes an entry of
// its own, and its slot names the later one.
TEST(IntersectTables, ASkinnedMeshEnteredAgainTakesASecondEntry) {
    CollisionScene scene;
    HOBJECT a = scene.AddSkin({0, 0, 0});
    ASSERT_EQ(Skinned(a), 0);
    ASSERT_EQ(IntersectSegment.m_Max_SkinMeshes, 1u);
    // AddSkin has already entered the mesh at 0, so this direct call is the second entry for the
    // same object.
    IntersectSegment.AddSkinMesh(a);
    EXPECT_EQ(IntersectSegment.m_Max_SkinMeshes, 2u);
    // Entry 0 stays in use, so the count of 2 comes from two live entries and not from a hole.
    // Entry 1 is read directly because Skinned returns the first match.
    EXPECT_TRUE(IntersectSegment.m_SkinMeshObjects[0].m_bUsed);
    EXPECT_TRUE(IntersectSegment.m_SkinMeshObjects[1].m_bUsed);
    EXPECT_EQ(IntersectSegment.m_SkinMeshObjects[1].m_hObject, a);
}

TEST(IntersectTables, AFullCountRefusesEveryMeshEvenWithFreeEntriesBelowIt) {
    // The engine's mesh slots cannot fill a table, so the tables are filled
    // here: every entry used by one mesh, but for a free one in the middle.
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    HOBJECT resident = scene.AddMesh("box", {0, 0, 0});
    const char* const kIntersectFull = "ERROR: EIntersectSegment::AddObject() ---> m_Max_Intersect>=MAX_INTERSECT_SEGMENT_OBJECTS";
    const char* const kSightFull = "ERROR: EIntersectSegment::AddObject() ---> m_Max_CanSeeThru>=MAX_INTERSECT_SEGMENT_OBJECTS";
    const struct {
        bool fillSight;   // else the hittable table
        uint32_t flags, flags2;
        const char* line;
    } cases[] = {
        {false, 0, 0, kIntersectFull},
        {false, NOINTERSECT, 0, kIntersectFull},   // needs only the other table, which has room
        {true, 0, CAN_SEE_THRU, kSightFull},       // the same the other way round
        {true, 0, 0, kSightFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SCOPED_TRACE(c.flags | c.flags2);
        // Rebuilding first removes the filler of the previous case and leaves the resident alone
        // at entry 0 of both tables, which is what the fill below copies.
        IntersectSegment.RegisterAll();
        IntersectTableEntry* table = c.fillSight ? IntersectSegment.m_CanSeeThruObjects : IntersectSegment.m_IntersectObjects;
        // A reference, so that the assignment below changes the segment's own count and not a
        // local copy.
        unsigned& count = c.fillSight ? IntersectSegment.m_Max_CanSeeThru : IntersectSegment.m_Max_Intersect;
        for (unsigned i = count; i < MAX_INTERSECT_SEGMENT_OBJECTS; ++i) table[i] = table[0];
        count = MAX_INTERSECT_SEGMENT_OBJECTS;
        // One free entry below a full count tells the two possible rules apart: a search for free
        // entries would accept the new mesh, a test of the count refuses it.
        table[10].m_bUsed = 0;
        // Two cases expect the same line and the console text accumulates, so only growth since
        // this point shows that this case wrote it.
        const size_t before = scene.ConsoleCount(c.line);
        HOBJECT h = scene.AddMesh("box", {5, 0, 0}, c.flags, c.flags2);
        // The refusal concerns the tables alone: the engine still creates the object.
        ASSERT_NE(h, nullptr);
        EXPECT_GT(scene.ConsoleCount(c.line), before);
        // A full table keeps the mesh out of both, including the one that still has room, so no
        // mesh ends up half entered.
        EXPECT_EQ(Hittable(h), -1);
        EXPECT_EQ(Blocking(h), -1);
        EXPECT_FALSE(table[10].m_bUsed);
        Engine.DeleteObject(h);
    }
    // The copies of the resident are still in the last table filled; rebuilding leaves it with its
    // single entry at 0.
    IntersectSegment.RegisterAll();
    EXPECT_EQ(Hittable(resident), 0);
}

TEST(IntersectTables, RegisterAllRebuildsWithoutHoles) {
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    // Read by column: mesh 0 belongs in both tables, 1 only blocks sight, 2 can only be hit, and 3
    // and 4 belong in neither.
    const uint32_t flags[] = {0, NOINTERSECT, 0, 0, NOINTERSECT};
    const uint32_t flags2[] = {0, 0, CAN_SEE_THRU, DISCARD_ALL_PHYSICS, CAN_SEE_THRU};
    std::vector<HOBJECT> meshes;
    for (int i = 0; i < 5; ++i) meshes.push_back(scene.AddMesh("box", {float(i) * 10, 0, 0}, flags[i], flags2[i]));
    scene.AddSkin({0, 0, 100});
    HOBJECT spare = scene.AddMesh("box", {0, 0, 0});
    Engine.DeleteObject(meshes[0]);   // holes at the front of both tables
    // A loaded game: stale indices and tables.
    IntersectSegment.m_Max_Intersect = 17;
    // The rebuild must not build on the count of 17. It starts again from the engine's objects, so
    // the first suitable mesh lands at entry 0 of each table.
    IntersectSegment.RegisterAll();
    // Left: slot 1 (sees only), 2 (hit only), 3 (neither), 4 (neither), the spare (both).
    EXPECT_EQ(IntersectSegment.m_Max_Intersect, 2u);
    EXPECT_EQ(IntersectSegment.m_Max_CanSeeThru, 2u);
    EXPECT_EQ(IntersectSegment.m_Max_SkinMeshes, 1u);
    EXPECT_EQ(Hittable(meshes[2]), 0);
    EXPECT_EQ(Blocking(meshes[1]), 0);
    EXPECT_GE(Hittable(spare), 0);
    EXPECT_GE(Blocking(spare), 0);
    // Both checks compare the tables with the engine's objects and should stay silent after a
    // rebuild. The text searched for below is the start shared by their messages.
    IntersectSegment.CheckIntersectTable();
    IntersectSegment.CheckCanSeeThruTable();
    EXPECT_FALSE(scene.ConsoleSaid("ERROR: void EIntersectSegment::Check"));
}

TEST(IntersectTables, ChecksNameMissingAndStrayEntries) {
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    HOBJECT a = scene.AddMesh("box", {0, 0, 0});
    HOBJECT b = scene.AddMesh("box", {5, 0, 0});
    // Break the tables behind their owner's back.
    IntersectSegment.m_IntersectObjects[Hittable(a)].m_bUsed = 0;
    // The flag is written straight into the slot, so b keeps an entry it no longer qualifies for.
    // With a's entry marked free, the table now has one mesh missing and one stray.
    b->m_nFlags |= NOINTERSECT;
    IntersectSegment.CheckIntersectTable();
    const std::string text = scene.ConsoleText();
    // The missing mesh is reported by its name, while the stray is reported by the number of
    // entries left over, here 1 for b, and the flag that rules it out.
    EXPECT_NE(text.find("ERROR: void EIntersectSegment::CheckIntersectTable(): POPRAWNEGO OBIEKTU Z SILNIKA NIE MA W "
                        "m_IntersectObjects\nProblemowy Mesh=box\n"),
              std::string::npos);
    EXPECT_NE(text.find("ERROR: void EIntersectSegment::CheckIntersectTable(): TABLICA m_IntersectObjects ZAWIERA ZLA "
                        "ILOSC ELEMENTOW!\nNumObjectsTable_LEFT=1\nobject is NOINTERSECT!\n"),
              std::string::npos);
    // The sight table is still intact up to here: a and b both have entries in it. The direct
    // write makes b the one stray, hence again LEFT=1.
    b->m_nFlags2 |= CAN_SEE_THRU;
    IntersectSegment.CheckCanSeeThruTable();
    EXPECT_TRUE(scene.ConsoleSaid("NumObjectsTable_LEFT=1\nobject is CAN_SEE_THRU!\n"));
}

TEST(IntersectTables, NullsAndOtherObjectsAreIgnored) {
    CollisionScene scene;
    ObjectDesc light;
    light.type = OT_LIGHT;
    // A light is a valid object in the engine's table but not a mesh, so registering or refreshing
    // it must add nothing.
    HOBJECT l = Engine.AddObject(&light);
    IntersectSegment.Register(nullptr);
    IntersectSegment.Refresh(nullptr);
    IntersectSegment.Unregister(nullptr);
    IntersectSegment.Register(l);
    IntersectSegment.Refresh(l);
    // The type alone would let this slot pass as a mesh; it must be turned away because it lies
    // outside the engine's own slots.
    ObjectSlot loose;   // not a slot of the engine's table
    loose.m_nType = OT_MESH;
    loose.pObject = &loose;   // never read: the slot is not the engine's
    IntersectSegment.Register(&loose);
    EXPECT_EQ(IntersectSegment.m_Max_Intersect + IntersectSegment.m_Max_CanSeeThru + IntersectSegment.m_Max_SkinMeshes,
              0u);
}

}  // namespace
