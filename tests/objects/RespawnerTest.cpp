// Respawners: the characters they ask for, their timing after each death, the
// stop variable and the action after the last one; and the per-world ".gen"
// cache of their paths and places, written and read back over the navigation
// graph's table.
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "level/GameAI.h"
#include "platform/Random.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::ConsoleHasLine;
using test::ConsoleLines;
using objtest::EnabledAction;
using objtest::ObjectTree;


bool HasLineStartingWith(const std::string& start) {
    for (const std::string& line : ConsoleLines())
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// A respawner: a named mesh whose enabled action names a character.
HOBJECT AddRespawner(const char* name, const Vec3& at, int respawns = 1, float delay = 0) {
    HOBJECT h = ObjectTree::AddAt(OT_MESH, at);
    Engine.SetObjectName(h, name);
    ActionParams a = EnabledAction();
    SET(a.respawnCharacterName, "guard");
    a.respawnCount = respawns;
    a.respawnSeconds = delay;
    Engine.SetActionParams(h, &a);
    return h;
}

// A path of the navigation graph with its places (id, position).
strPath* AddPath(int32_t id0, int32_t id1, int32_t id2, std::initializer_list<std::pair<int32_t, Vec3>> places) {
    strPath* path = PathMgr.NewPath();
    path->m_pPath[0] = id0;
    path->m_pPath[1] = id1;
    path->m_pPath[2] = id2;
    strPlace** tail = &path->places;
    for (const auto& [id, position] : places) {
        strPlace* place = PathMgr.NewPlace();
        place->id = id;
        place->pos = place->realpos = position;
        *tail = place;
        tail = &place->next;
    }
    return path;
}

// The place of a path at this position of its list.
strPlace* PlaceAt(strPath* path, int index) {
    strPlace* place = path->places;
    while (place && index-- > 0) place = place->next;
    return place;
}

// A world on disk, so its cache can be written beside it.
struct CacheWorld : ObjectTree {
    CacheWorld() {
        Write("worlds/test.w", "");
        SET(EngineTestAccess::CurrentWorld(), "worlds\\test.w");
    }
};

// --- the cache file ---------------------------------------------------------

TEST(RespawnerCache, TwoRespawnersWriteTenLinesAndReadBackTheirPathsAndPlaces) {
    CacheWorld world;
    strPath* near = AddPath(1, 2, 3, {{7, {10, 0, 0}}, {8, {990, 0, 0}}});
    strPath* far = AddPath(4, 5, 6, {{9, {1000, 0, 5}}});
    HOBJECT a = AddRespawner("spawner_a", {0, 0, 0});
    ObjectTree::AddAt(OT_MESH, {500, 0, 0});   // no action: not a respawner
    HOBJECT b = AddRespawner("spawner_b", {1000, 0, 0});
    EXPECT_FALSE(EngineObject.HasRespawnerData());

    EngineObject.BuildRespawnerData();
    EXPECT_EQ(a->pRespawnPath, near);
    EXPECT_EQ(a->pRespawnPlace, PlaceAt(near, 0));
    EXPECT_EQ(b->pRespawnPath, far);
    EXPECT_EQ(b->pRespawnPlace, PlaceAt(far, 0));
    EngineObject.WriteRespawnerData();
    EXPECT_EQ(world.Read("worlds/test.w.gen"), "spawner_a\n1\n2\n3\n7\nspawner_b\n4\n5\n6\n9\n");
    EXPECT_FALSE(world.Exists("worlds/test.w.gen.tmp"));
    EXPECT_TRUE(EngineObject.HasRespawnerData());

    // The next visit reads what the first one found.
    for (HOBJECT h : {a, b}) h->pRespawnPath = h->pRespawnPlace = nullptr;
    test::Calls().clear();
    EngineObject.ReadRespawnerData();
    EXPECT_EQ(a->pRespawnPath, near);
    EXPECT_EQ(a->pRespawnPlace, PlaceAt(near, 0));
    EXPECT_EQ(b->pRespawnPath, far);
    EXPECT_EQ(b->pRespawnPlace, PlaceAt(far, 0));
    EXPECT_EQ(test::CallCount("CPostacMgr::PrecacheDescription"), 2);
    EXPECT_TRUE(HasLineStartingWith("RespawnerDataLoad time: "));

    // A respawner taken out of the world since makes the cache stale: it is
    // refused with a line that does not echo the name, and built again.
    Engine.DeleteObject(a);
    b->pRespawnPath = b->pRespawnPlace = nullptr;
    EngineObject.ReadRespawnerData();
    EXPECT_NE(world.Read("!console.txt")
                  .find("ERROR in respawner cache: worlds\\test.w.gen, record at line 1: the name is no respawner of "
                        "this world; cache refused and built again\n"),
              std::string::npos);
    EXPECT_EQ(b->pRespawnPath, far);
    EXPECT_EQ(b->pRespawnPlace, PlaceAt(far, 0));
    EXPECT_EQ(world.Read("worlds/test.w.gen"), "spawner_b\n4\n5\n6\n9\n");
}

// Names and numbers are read whole: blanks before a number and CR LF line
// ends are taken, anything else on its line is not.
TEST(RespawnerCache, ACacheInTheWriterFormWithBlanksAndCrLfIsRead) {
    CacheWorld world;
    strPath* path = AddPath(4, 5, -6, {{9, {0, 0, 0}}, {10, {0, 0, 0}}});
    HOBJECT a = AddRespawner("spawner_a", {});
    HOBJECT b = AddRespawner("spawner_b", {});
    world.Write("worlds/test.w.gen", "SPAWNER_A\r\n4\r\n 5\r\n-6\r\n10\r\nspawner_b\n+4\n5\n-6 \n9\n");
    EngineObject.ReadRespawnerData();
    EXPECT_EQ(a->pRespawnPath, path);
    EXPECT_EQ(a->pRespawnPlace, PlaceAt(path, 1));
    EXPECT_EQ(b->pRespawnPath, path);
    EXPECT_EQ(b->pRespawnPlace, PlaceAt(path, 0));
    EXPECT_FALSE(HasLineStartingWith("ERROR"));
    EXPECT_TRUE(HasLineStartingWith("RespawnerDataLoad time: "));
}

// A damaged cache, whatever is wrong with it, is refused whole with one line
// naming the file (and the record) without echoing its bytes, and built again
// from the graph: every respawner gets its nearest place, and the file is
// written anew in the writer's form.
TEST(RespawnerCache, ADamagedCacheIsRefusedWithOneLineAndBuiltAgain) {
    struct Case {
        const char* name;
        std::string cache;
        const char* said;
    } cases[] = {
        {"junk bytes", std::string("\x01\x02\xff\x1b[31mjunk\n\x7f\n\x80\x81\n\n\n"),
         "record at line 1: a path id is not a whole number"},
        {"a name of no respawner", "stranger\n1\n2\n3\n7\n", "record at line 1: the name is no respawner"},
        {"a number with junk after it", "near\n1\n2 six\n3\n7\n", "record at line 1: a path id is not a whole number"},
        {"an id past 32 bits", "near\n1\n2\n99999999999\n7\n", "a path id 1e+11 is not within"},
        {"a negative place id", "near\n1\n2\n3\n-7\n", "the place id -7 is not within"},
        {"a path the graph lacks", "near\n1\n2\n4\n7\n", "the path ids name no path of the navigation graph"},
        {"a place its path lacks", "near\n1\n2\n3\n9\n", "the place id names no place of its path"},
        {"a record cut short", "near\n1\n2\n3\n7\nfar\n4\n5\n", "the last record is cut short"},
        {"a line longer than any record's", "near\n" + std::string(300, '1') + "\n2\n3\n7\n", "a line longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheWorld world;
        strPath* nearPath = AddPath(1, 2, 3, {{7, {10, 0, 0}}});
        strPath* farPath = AddPath(4, 5, 6, {{9, {1000, 0, 0}}});
        HOBJECT nearby = AddRespawner("near", {0, 0, 0});
        HOBJECT far = AddRespawner("far", {1000, 0, 0});
        world.Write("worlds/test.w.gen", c.cache);
        EngineObject.ReadRespawnerData();
        const std::string said = std::string("ERROR in respawner cache: worlds\\test.w.gen");
        int lines = 0;
        const std::string log = world.Read("!console.txt");
        for (size_t at = 0, end = 0; at < log.size(); at = end + 1) {
            end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(at, end - at);
            if (line.rfind(said, 0) != 0) continue;
            ++lines;
            EXPECT_NE(line.find(c.said), std::string::npos) << line;
            EXPECT_NE(line.find("; cache refused and built again"), std::string::npos) << line;
            for (char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "a raw byte echoed: " << line;
        }
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(nearby->pRespawnPath, nearPath);
        EXPECT_EQ(nearby->pRespawnPlace, PlaceAt(nearPath, 0));
        EXPECT_EQ(far->pRespawnPath, farPath);
        EXPECT_EQ(far->pRespawnPlace, PlaceAt(farPath, 0));
        EXPECT_EQ(world.Read("worlds/test.w.gen"), "near\n1\n2\n3\n7\nfar\n4\n5\n6\n9\n");
    }
}

TEST(RespawnerCache, RespawnersWithoutPathOrPlaceAreSkippedAndAnEmptyCacheIsDeleted) {
    CacheWorld world;
    strPath* path = AddPath(1, 2, 3, {{7, {}}});
    HOBJECT noPath = AddRespawner("no_path", {});
    HOBJECT noPlace = AddRespawner("no_place", {});
    noPlace->pRespawnPath = path;
    world.Write("worlds/test.w.gen", "old\n1\n2\n3\n7\n");
    EngineObject.WriteRespawnerData();
    EXPECT_TRUE(ConsoleHasLine("no_path nie skeszowal sciezek!"));
    EXPECT_TRUE(ConsoleHasLine("no_placenie ma skeszowanego miejsca!"));
    EXPECT_FALSE(world.Exists("worlds/test.w.gen"));
    EXPECT_FALSE(EngineObject.HasRespawnerData());

    // With one of them whole, only its record is written.
    noPath->pRespawnPath = path;
    noPath->pRespawnPlace = PlaceAt(path, 0);
    EngineObject.WriteRespawnerData();
    EXPECT_EQ(world.Read("worlds/test.w.gen"), "no_path\n1\n2\n3\n7\n");
}

TEST(RespawnerCache, AWorldNameLeavingTheDataTreeIsRefused) {
    CacheWorld world;
    AddPath(1, 2, 3, {{7, {}}});
    AddRespawner("spawner", {});
    EngineObject.BuildRespawnerData();
    SET(EngineTestAccess::CurrentWorld(), "..\\outside.w");
    EXPECT_FALSE(EngineObject.HasRespawnerData());
    EXPECT_TRUE(ConsoleHasLine("Refused file name outside the data tree: ..\\outside.w.gen"));
    EngineObject.WriteRespawnerData();
    EngineObject.ReadRespawnerData();
    const std::string parent = std::filesystem::path(world.Root()).parent_path().string();
    EXPECT_FALSE(std::filesystem::exists(parent + "/outside.w.gen"));
    EXPECT_THAT(world.Read("!error.txt"),
                testing::EndsWith("\nFailed to save respawner data!\nFailed to load respawner data!\n"));
}

// --- respawning ---------------------------------------------------------------

// The description respawners ask for, with the two start phases they draw
// between.
void DescribeGuard() {
    strPostacDsc& d = PostacMgrTestAccess::Descriptions()[0];
    d = strPostacDsc{};
    d.used = true;
    SET(d.name, "guard");
    d.HP = 100;
    for (const char* name : {"atak", "czekaj"}) SET(PostacMgrTestAccess::NewPhase(&d)->name, name);
}

// The characters a respawner made, in table order.
std::vector<strpostac*> Made(const char* respawner = "spawner") {
    std::vector<strpostac*> made;
    for (strpostac& c : PostacMgr.Characters())
        if (c.used && CompareNoCase(c.name, respawner) == 0) made.push_back(&c);
    return made;
}

TEST(Respawner, TheCharacterComesAtTheRespawnerWithAPhaseChosenByTheGenerator) {
    ObjectTree tree;
    DescribeGuard();
    HOBJECT h = AddRespawner("spawner", {10, 20, 30});
    ActionParams a = Engine.GetActionParams(h);
    SET(a.respawnPhase0, "atak");
    SET(a.respawnPhase1, "czekaj");
    Engine.SetActionParams(h, &a);
    const ERotation west(Vec3{-1, 0, 0});
    Engine.SetObjectRotation(h, &west);
    // An odd number picks the first phase, an even one the second.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        plat::SeedRandom(seed);
        const bool odd = plat::Random() & 1;
        plat::SeedRandom(seed);
        EngineObject.RespawnCharacter(h);
        const std::vector<strpostac*> made = Made();
        ASSERT_EQ(made.size(), seed);
        ASSERT_NE(made.back()->pActFaza, nullptr) << seed;
        EXPECT_STREQ(made.back()->pActFaza->name, odd ? "atak" : "czekaj") << seed;
    }
    EXPECT_EQ(h->m_Action.respawnCount, 4);
    const strpostac& last = *Made().back();
    EXPECT_STREQ(last.pDsc->name, "guard");
    EXPECT_EQ(last.vPos, (Vec3{10, 20, 30}));
    EXPECT_NEAR(last.rotCurrent.forward.x, -1.0f, 1e-5f);
}

TEST(Respawner, WithoutACharacterNameNothingIsMade) {
    ObjectTree tree;
    DescribeGuard();
    HOBJECT unnamed = ObjectTree::AddAt(OT_MESH, {});
    const ActionParams a = EnabledAction();
    Engine.SetActionParams(unnamed, &a);
    // No action at all: not even the line.
    HOBJECT bare = ObjectTree::AddAt(OT_MESH, {});
    EngineObject.RespawnCharacter(unnamed);
    EngineObject.RespawnCharacter(bare);
    const std::vector<std::string> lines = ConsoleLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "EEngineObject::RespawnCharacter nie ma name!"), 1);
    EXPECT_EQ(unnamed->m_Action.respawnCount, 0);
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), 0);
}

// Every character the respawner made dies.
void KillAll() {
    for (strpostac* c : Made()) c->bDead = true;
}

struct RespawnScene : ObjectTree {
    HOBJECT respawner = nullptr;
    HOBJECT gate = nullptr;

    RespawnScene(int respawns, float delay) {
        DescribeGuard();
        respawner = AddRespawner("spawner", {}, respawns, delay);
        ActionParams a = Engine.GetActionParams(respawner);
        SET(a.respawnActionAfterLast, "gate");
        Engine.SetActionParams(respawner, &a);
        gate = ObjectTree::AddAt(OT_MESH, {});
        Engine.SetObjectName(gate, "gate");
        ActionParams opens = EnabledAction();
        SET(opens.defaultSet, "gate_open");
        Engine.SetActionParams(gate, &opens);
        EngineObject.m_fFrameTime = 0.5f;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) EngineObject.UpdateRespawner(respawner);
    }
    // Characters made so far; the dead stay in the table.
    int Made() const { return int(::Made().size()); }
    int Living() const {
        int n = 0;
        for (const strpostac* c : ::Made()) n += c->bDead ? 0 : 1;
        return n;
    }
};

TEST(Respawner, EachCharacterComesTheDelayAfterThePreviousDiedAndTheLastActionRunsOnce) {
    RespawnScene scene(3, 10);
    // The action makes the first one.
    EngineObject.RunAction(scene.respawner, false);
    EXPECT_EQ(scene.Made(), 1);

    struct Stage {
        const char* what;
        bool dies;         // every character made dies before these frames
        int frames;        // frames of 0.5 s
        int made;          // characters made after them
        bool gateOpen;
    };
    const Stage stages[] = {
        {"the first lives on", false, 60, 1, false},
        // The wait starts on the first frame with it dead: 10 s is 20 frames more.
        {"the first died", true, 20, 1, false},
        {"ten seconds later", false, 1, 2, false},
        {"the second lives on", false, 30, 2, false},
        {"the second died", true, 20, 2, false},
        {"ten seconds later", false, 1, 3, false},
        {"the third lives on", false, 5, 3, false},
        {"the third died", true, 20, 3, false},
        {"ten seconds later the after-last action", false, 1, 3, true},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        if (stage.dies) KillAll();
        scene.Frames(stage.frames);
        EXPECT_EQ(scene.Made(), stage.made);
        EXPECT_EQ(scene.Living(), stage.made > 0 && !stage.gateOpen && !stage.dies ? 1 : 0);
        EXPECT_EQ(GameAI.IsVariableSet("gate_open"), stage.gateOpen);
    }
    EXPECT_EQ(scene.respawner->m_Action.respawnCount, 4);
    // Done for good: the after-last action does not come again.
    GameAI.UnsetVariable("gate_open");
    scene.Frames(200);
    EXPECT_EQ(scene.Made(), 3);
    EXPECT_FALSE(GameAI.IsVariableSet("gate_open"));
}

TEST(Respawner, ASetStopVariableBlocksEveryFurtherRespawn) {
    RespawnScene scene(3, 1);
    ActionParams a = Engine.GetActionParams(scene.respawner);
    SET(a.respawnDoNotIf, "alarm");
    Engine.SetActionParams(scene.respawner, &a);
    EngineObject.RunAction(scene.respawner, false);
    KillAll();
    GameAI.SetVariable("alarm");
    scene.Frames(100);
    EXPECT_EQ(scene.Made(), 1);
    EXPECT_FALSE(GameAI.IsVariableSet("gate_open"));
    // Unset, the respawner goes on where it stopped: the wait starts, and
    // after one second of it the next one comes.
    GameAI.UnsetVariable("alarm");
    scene.Frames(2);
    EXPECT_EQ(scene.Made(), 1);
    scene.Frames(1);
    EXPECT_EQ(scene.Made(), 2);
}

TEST(Respawner, WithoutADelayTheNextComesOnTheFirstFrameAfterThePreviousDied) {
    for (float delay : {0.0f, -2.0f}) {
        SCOPED_TRACE(delay);
        RespawnScene scene(2, delay);
        EngineObject.RunAction(scene.respawner, false);
        scene.Frames(10);
        EXPECT_EQ(scene.Made(), 1);
        KillAll();
        scene.Frames(1);
        EXPECT_EQ(scene.Made(), 2);
        scene.Frames(10);
        KillAll();
        scene.Frames(1);
        EXPECT_TRUE(GameAI.IsVariableSet("gate_open"));
        EXPECT_EQ(scene.respawner->m_Action.respawnCount, 3);
        scene.Frames(10);
        EXPECT_EQ(scene.Made(), 2);
    }
}

}  // namespace
