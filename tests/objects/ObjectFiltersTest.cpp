// The object filters of segment queries, as one table of candidate kinds.
#include "engine/ObjectFilters.h"
#include "physics/ERigidBodySimulation.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using test::EngineTree;

// The candidates every filter is asked about.
enum Who { kUser, kPlayer, kMesh, kWorldMesh, kSkin, kCharacter, kDead, kRemote, kItem, kItemBit, kBodyProxy,
           // kCount must stay last: it sizes Scene::h and gives the length of each answer string,
           // now 19. A new candidate goes before it and needs a letter at the same position in
           // every row of the table.
           kEffectMesh, kLadder, kBody, kGroundLit, kClosedDoor, kOpenDoor, kRunningDoor, kKilled, kCount };

struct Scene {
    HOBJECT h[kCount] = {};
};

// The member pointer picks which action field is switched on, so ladders and doors share one
// helper. The other fields keep their defaults.
HOBJECT WithAction(HOBJECT h, int32_t ActionParams::*field) {
    ActionParams a;
    a.enabled = 1;
    a.*field = 1;
    Engine.SetActionParams(h, &a);
    return h;
}

// Needs a live EngineTree. Most candidates differ from a plain mesh or skin in a single trait, so
// a changed answer points at the check that caused it.
Scene Build() {
    Scene s;
    auto mesh = [] { return EngineTree::Add(OT_MESH); };
    s.h[kUser] = mesh();
    s.h[kPlayer] = mesh();
    PlayerTestAccess::SetBody(s.h[kPlayer]);
    s.h[kMesh] = mesh();
    s.h[kWorldMesh] = mesh();
    s.h[kWorldMesh]->m_bWorldObject = 1;
    s.h[kSkin] = EngineTree::Add(OT_SKINMESH);
    // The full mask replaces all kind bits, so the object has exactly the kind given.
    auto kind = [](HOBJECT h, uint32_t k) {
        Engine.SetObjectKind(h, k, ~0u);
        return h;
    };
    s.h[kCharacter] = kind(EngineTree::Add(OT_SKINMESH), KIND_CHARACTER);
    s.h[kDead] = kind(EngineTree::Add(OT_SKINMESH), KIND_DEAD_CHARACTER);
    s.h[kRemote] = kind(EngineTree::Add(OT_SKINMESH), KIND_MULTI_PLAYER);
    s.h[kItem] = kind(mesh(), KIND_ITEM);
    // The extra bit matters: FilterStaticWorld and FilterNoActorsNoItems refuse the plain item but
    // accept this one, while FilterActorsItemsAndBodies accepts both.
    s.h[kItemBit] = kind(mesh(), KIND_ITEM | KIND_INVISIBLE_IN_GAME);
    s.h[kBodyProxy] = kind(mesh(), KIND_PLAYER_BODY);
    s.h[kEffectMesh] = kind(mesh(), KIND_EFFECT_MESH);
    s.h[kLadder] = WithAction(mesh(), &ActionParams::ladder);
    s.h[kBody] = mesh();
    // The body is the only difference from kMesh, and it is what makes FilterActorsItemsAndBodies
    // accept this one.
    s.h[kBody]->pPhysicsBody = RigidBodySimulation.TakeSlot(new ERigidBodyPhysics);
    s.h[kGroundLit] = mesh();
    // Also a world object, so its refusal by FilterWorldObjects comes from the ground-lit flag set
    // next.
    s.h[kGroundLit]->m_bWorldObject = 1;
    Engine.SetObjectFlags2(s.h[kGroundLit], OF2_GROUND_LIT, OF2_GROUND_LIT);
    // Closed means neither at its destination nor running. The next two doors each set one of
    // these, and FilterClosedDoors refuses both.
    s.h[kClosedDoor] = WithAction(mesh(), &ActionParams::door);
    s.h[kOpenDoor] = WithAction(mesh(), &ActionParams::door);
    s.h[kOpenDoor]->m_Action.atDestination = 1;
    s.h[kRunningDoor] = WithAction(mesh(), &ActionParams::door);
    s.h[kRunningDoor]->m_Action.running = 1;
    s.h[kKilled] = mesh();
    s.h[kKilled]->m_bKilled = 1;
    return s;
}

struct FilterRow {
    const char* name;
    IntersectFilter filter;
    // One letter per candidate in Who order: 1 may be hit, 0 refused.
    const char* answers;
};

TEST(ObjectFilters, Table) {
    EngineTree tree;
    const Scene s = Build();
    //                                                  U P M W S C D R I B X E L Y G c o r k
    const FilterRow rows[] = {
        {"FilterExcludePlayer", FilterExcludePlayer,         "1011111111010111111"},
        {"FilterClosedDoors", FilterClosedDoors,             "0000000000000001000"},
        {"FilterStaticWorld", FilterStaticWorld,             "0011000001110111111"},
        {"FilterNoActorsNoItems", FilterNoActorsNoItems,     "0011110001110111111"},
        {"FilterWorldObjects", FilterWorldObjects,           "0001000000000000000"},
        {"FilterExcludeSelfAndLadders", FilterExcludeSelfAndLadders, "0111111111110111111"},
        {"FilterExcludeSelf", FilterExcludeSelf,             "0111111111111111111"},
        {"FilterMeshesExcludePlayer", FilterMeshesExcludePlayer, "0011111111110111111"},
        {"FilterStaticMeshes", FilterStaticMeshes,           "0011000000110111111"},
        {"FilterActorsItemsAndBodies", FilterActorsItemsAndBodies, "0100011111000100000"},
        {"FilterFXSegmentHit", FilterFXSegmentHit,           "1111111111110111110"},
    };
    for (const FilterRow& row : rows) {
        // Stops the test here, because the loop below indexes the string by candidate and would
        // read past the end of a short row.
        ASSERT_EQ(std::strlen(row.answers), size_t(kCount)) << row.name;
        for (int who = 0; who < kCount; ++who)
            EXPECT_EQ(row.filter(s.h[who], s.h[kUser]), row.answers[who] == '1') << row.name << " candidate " << who;
        // A null candidate is refused by every filter in the table.
        EXPECT_FALSE(row.filter(nullptr, s.h[kUser])) << row.name;
    }
    EXPECT_FALSE(DefaultIntersectFilter(s.h[kMesh], nullptr));
    // The player is a target of the laser crossing test even when it asks.
    EXPECT_TRUE(FilterActorsItemsAndBodies(s.h[kPlayer], s.h[kPlayer]));
}

// FilterFXSegmentHit takes its switches from the global g_FXSegmentHit. The ladder and the killed
// object are refused in the table too; the other refusals here come from the switches. The player
// stays a target even with characters ignored.
TEST(ObjectFilters, EffectHitSwitches) {
    EngineTree tree;
    const Scene s = Build();
    g_FXSegmentHit = FXSegmentHitParams{};
    g_FXSegmentHit.ignore1 = s.h[kMesh];
    g_FXSegmentHit.ignore2 = s.h[kSkin];
    g_FXSegmentHit.ignoreEffectMeshes = true;
    g_FXSegmentHit.ignoreCharacters = true;
    g_FXSegmentHit.ignoreDead = true;
    for (Who who : {kMesh, kSkin, kEffectMesh, kCharacter, kRemote, kDead, kLadder, kKilled})
        EXPECT_FALSE(FilterFXSegmentHit(s.h[who], nullptr)) << who;
    for (Who who : {kUser, kPlayer, kWorldMesh, kItem})
        EXPECT_TRUE(FilterFXSegmentHit(s.h[who], nullptr)) << who;
    // The global outlives the test, and the table's row for this filter expects the default
    // switches.
    g_FXSegmentHit = FXSegmentHitParams{};
}

}  // namespace
