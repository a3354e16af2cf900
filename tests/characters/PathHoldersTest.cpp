// What points into the navigation graph while the graph goes or is read again.
// A saved game loaded into another world reads the world's graph at once and
// the world-entry counter reads it again at its frame 60, while the loaded
// characters stand on it: a partner woken after that must walk the graph that
// is there, not the one freed. Respawners keep a path and place too, and a
// path freed alone lets go only of what pointed into it.
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "characters/CPathMgr.h"
#include "game/CMainGame.h"
#include "objects/EEngineObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using charworld::CharacterWorld;

// The partner of the sample world: waiting, and following the player over the graph.
const std::string kPartner = charworld::Partner("kumpel", "",
                                                "faza czeka\nanimacja stoi\n"
                                                "faza idzie_za_graczem\nestimate_do_gracza\nloop\n");

// Whether the place is one of the graph's as it is now (by address: nothing
// is read through the pointer).
bool InGraph(const strPlace* place) {
    for (const strPath* path = PathMgr.m_pPaths; path; path = path->next)
        for (const strPlace* p = path->places; p; p = p->next)
            if (p == place) return true;
    return false;
}

bool PathInGraph(const strPath* path) {
    for (const strPath* p = PathMgr.m_pPaths; p; p = p->next)
        if (p == path) return true;
    return false;
}

// A world file with a floor and its graph, cached beside it as the counter
// wrote it when the world was first entered.
class PathHolders : public ::testing::Test {
protected:
    PathHolders() {
        CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), "worlds\\holders.w");
        world.Write("worlds/holders.w", "a world");
        world.paths.Box({-1000, -32, -1000}, {1000, 0, 1000});
        world.paths.Grow({300, 100, 300});
        PathMgr.SavePaths();
        world.ReadScript(kPartner);
        EngineTestAccess::WorldLoaded() = true;
    }

    // The world-entry counter steps onto its frame 60, where it reads the graph.
    static void CounterReadsTheGraph() {
        MainGame.SetWorldFrame(CMainGame::kFramePaths - 1);
        MainGame.SprawdzLicznik();
        ASSERT_EQ(MainGame.WorldFrame(), CMainGame::kFramePaths);
    }

    // A respawner of the partner: an object left out of segment queries
    // whose enabled action names him.
    HOBJECT Respawner(const char* name, const Vec3& at) {
        HOBJECT h = world.paths.Box(at - Vec3{8, 0, 8}, at + Vec3{8, 16, 8}, 0, name, NOINTERSECT);
        if (!h) return nullptr;
        ActionParams a;
        a.enabled = 1;
        CopyText(a.respawnCharacterName, sizeof a.respawnCharacterName, "kumpel");
        CopyText(a.respawnPhase0, sizeof a.respawnPhase0, "czeka");
        CopyText(a.respawnPhase1, sizeof a.respawnPhase1, "czeka");
        a.respawnCount = 1;
        Engine.SetActionParams(h, &a);
        return h;
    }

    CharacterWorld world;
};

// The partner stood on the graph when the counter read it again: he stands on
// the same place of the new graph, and woken into his follow he finds his
// route over it.
TEST_F(PathHolders, APartnerWokenAfterTheGraphIsReadAgainWalksTheNewGraph) {
    strpostac* partner = CharacterWorld::Make("kumpel", {480, 0, 480});
    ASSERT_TRUE(partner);
    ASSERT_TRUE(PostacMgrTestAccess::FindPlaceFor(partner));
    const int32_t placeId = partner->pActPlace->id;
    const Vec3 placeAt = partner->pActPlace->realpos;

    CounterReadsTheGraph();
    EXPECT_TRUE(world.ConsoleSaid("Czas czytania sciezek: "));
    ASSERT_TRUE(InGraph(partner->pActPlace)) << "the partner stands on a freed place";
    EXPECT_TRUE(PathInGraph(partner->pActPath));
    EXPECT_EQ(partner->pActPlace->id, placeId);
    EXPECT_EQ(partner->pActPlace->realpos, placeAt);

    if (!partner->hTarget) partner->hTarget = Player.Body();
    PostacMgr.SetFaza(partner, "idzie_za_graczem", 0);
    ASSERT_GT(partner->placeCount, 1) << "a route to the player";
    for (int i = 0; i < partner->placeCount; ++i) EXPECT_TRUE(InGraph(partner->places[i])) << i;
    EXPECT_TRUE(InGraph(partner->pGoalPlace));
}

// A respawner's place was found before the graph was read again: the
// character it brings in afterwards stands on that place of the new graph.
TEST_F(PathHolders, ARespawnerBringsItsCharacterInOnThePlaceOfTheNewGraph) {
    HOBJECT respawner = Respawner("spawner_kumpla", {-480, 0, -480});
    ASSERT_TRUE(respawner);
    EngineObject.BuildRespawnerData();
    const auto* place = static_cast<const strPlace*>(respawner->pRespawnPlace);
    ASSERT_TRUE(place);
    const int32_t placeId = place->id;

    CounterReadsTheGraph();
    EngineObject.RespawnCharacter(respawner);
    strpostac* c = PostacMgr.FindCharacterByName("spawner_kumpla");
    ASSERT_TRUE(c);
    ASSERT_TRUE(InGraph(c->pActPlace)) << "brought in on a freed place";
    EXPECT_TRUE(PathInGraph(c->pActPath));
    EXPECT_EQ(c->pActPlace->id, placeId);
}

// Freeing lets go of what pointed into what goes: the world's exit of all of
// it, a path deleted alone of that path only.
TEST_F(PathHolders, FreeingLetsGoOfWhatPointedIntoWhatGoes) {
    strPath* first = PathMgr.m_pPaths;
    world.paths.Box({3000, -32, -1000}, {5000, 0, 1000});
    HOBJECT generator = world.paths.Box({3980, 0, -20}, {4020, 1, 20}, 0, "generator", NOINTERSECT);
    strPath* second = world.paths.Grow({4000, 100, 0}, pathworld::PathWorld::Record(), generator);
    ASSERT_NE(second, first);

    strpostac* near = CharacterWorld::Make("kumpel", {480, 0, 480}, "near");
    strpostac* far = CharacterWorld::Make("kumpel", {4480, 0, 480}, "far");
    ASSERT_TRUE(PostacMgrTestAccess::FindPlaceFor(near));
    ASSERT_TRUE(PostacMgrTestAccess::FindPlaceFor(far));
    ASSERT_EQ(near->pActPath, first);
    ASSERT_EQ(far->pActPath, second);
    far->places[0] = far->pGoalPlace = far->pActPlace;
    HOBJECT respawner = Respawner("spawner_kumpla", {4400, 0, 400});
    EngineObject.BuildRespawnerData();
    ASSERT_EQ(respawner->pRespawnPath, second);

    PathMgr.DeletePathOf(generator);
    ASSERT_EQ(PathMgr.CountPaths(), 1);
    EXPECT_EQ(far->pActPath, nullptr);
    EXPECT_EQ(far->pActPlace, nullptr);
    EXPECT_EQ(far->places[0], nullptr);
    EXPECT_EQ(far->pGoalPlace, nullptr);
    EXPECT_EQ(respawner->pRespawnPath, nullptr);
    EXPECT_EQ(respawner->pRespawnPlace, nullptr);
    EXPECT_EQ(near->pActPath, first) << "the other path stays, and what stands on it";
    EXPECT_TRUE(InGraph(near->pActPlace));

    PathMgr.OnExitWorld();
    EXPECT_EQ(near->pActPath, nullptr);
    EXPECT_EQ(near->pActPlace, nullptr);
}

}  // namespace
