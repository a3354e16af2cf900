// The graph's cache "<world>.pth": its text, the round trip, its first line
// (written, never compared), and bad lines refused.
#include "app/LoadingScreen.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "engine/EEngine.h"
#include "tests/app/AppTestSupport.h"
#include "tests/characters/PathWorldSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pathworld::Places;

class PathCache : public ::testing::Test {
protected:
    PathCache() {
        // The world started as the level's (the start world of the settings).
        CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), "worlds\\t.w");
        CopyText(GameSettings.runworld, sizeof GameSettings.runworld, "worlds\\t.w");
        tree.Write("worlds/t.w", "abc");   // byte sum 294
    }

    static strPlace* Add(strPath* path, int32_t id, const Vec3& pos, const Vec3& realpos) {
        strPlace* place = PathMgr.NewPlace();
        place->id = id;
        place->pos = pos;
        place->realpos = realpos;
        place->next = path->places;
        if (path->places) path->places->prev = place;
        path->places = place;
        return place;
    }
    static void Link(strPlace* a, int octant, strPlace* b) {
        a->neighbours[octant] = b;
        b->neighbours[(octant + 4) % 8] = a;
    }
    bool ConsoleSaid(const std::string& text) const {
        return tree.Read("!console.txt").find(text) != std::string::npos;
    }
    // The graph as text: paths and places in list order with their links by id.
    static std::string Describe() {
        std::string out;
        for (const strPath* path = PathMgr.m_pPaths; path; path = path->next) {
            char line[200];
            std::snprintf(line, sizeof line, "path %d %d %d (%g %g %g) %g\n", path->m_pPath[0], path->m_pPath[1],
                          path->m_pPath[2], path->CenterPos.x, path->CenterPos.y, path->CenterPos.z, path->Radius);
            out += line;
            for (const strPlace* p : Places(path)) {
                std::snprintf(line, sizeof line, " %d (%g %g %g) (%g %g %g)", p->id, p->pos.x, p->pos.y, p->pos.z,
                              p->realpos.x, p->realpos.y, p->realpos.z);
                out += line;
                for (const strPlace* n : p->neighbours) out += n ? " " + std::to_string(n->id) : " -";
                out += '\n';
            }
        }
        return out;
    }

    test::AppTree tree;
};

// Two paths, one with a place id past the id table: the text as written, and
// the graph read back with paths and places in reverse order, the same ids,
// points and links.
TEST_F(PathCache, TheCacheIsWrittenAsTextAndReadBackReversed) {
    strPath* first = PathMgr.NewPath();
    first->m_pPath[0] = 7;
    first->CenterPos = {10, 56, -20};
    first->Radius = 500;
    Add(first, 0, {10, 56, -20}, {10, 0, -20});
    strPath* second = PathMgr.NewPath();
    second->m_pPath[0] = 1;
    second->m_pPath[1] = -2;
    second->m_pPath[2] = 3;
    second->CenterPos = {1.5f, 2, -3.25f};
    second->Radius = 1536;
    strPlace* a = Add(second, 0, {0, 56, 0}, {0, 0, 0});
    strPlace* b = Add(second, 5000, {96, 56, 0}, {96, 0.5f, 0});
    Link(a, 2, b);

    PathMgr.SavePaths();
    EXPECT_EQ(tree.Read("worlds/t.w.pth"),
              "294\n"
              "\nm_pPath 1 -2 3\nCenterPos 1.500000 2.000000 -3.250000\nRadius 1536.000000\n"
              "\nplace 5000\nposx 96.000000\nposy 56.000000\nposz 0.000000\n"
              "realposx 96.000000\nrealposy 0.500000\nrealposz 0.000000\nidx6 0\n"
              "\nplace 0\nposx 0.000000\nposy 56.000000\nposz 0.000000\n"
              "realposx 0.000000\nrealposy 0.000000\nrealposz 0.000000\nidx2 5000\n"
              "\nm_pPath 7 0 0\nCenterPos 10.000000 56.000000 -20.000000\nRadius 500.000000\n"
              "\nplace 0\nposx 10.000000\nposy 56.000000\nposz -20.000000\n"
              "realposx 10.000000\nrealposy 0.000000\nrealposz -20.000000\n");
    EXPECT_FALSE(tree.Exists("worlds/t.w.pth.tmp"));

    ASSERT_TRUE(PathMgr.PathFileExists());
    const uint32_t before = Console.GetLoadingScreen().GetDone();
    PathMgr.LoadPaths();
    EXPECT_EQ(Console.GetLoadingScreen().GetDone(), before + 100);
    EXPECT_EQ(Describe(),
              "path 7 0 0 (10 56 -20) 500\n"
              " 0 (10 56 -20) (10 0 -20) - - - - - - - -\n"
              "path 1 -2 3 (1.5 2 -3.25) 1536\n"
              " 0 (0 56 0) (0 0 0) - - 5000 - - - - -\n"
              " 5000 (96 56 0) (96 0.5 0) - - - - - - 0 -\n");
    EXPECT_TRUE(ConsoleSaid("Czas czytania sciezek: "));

    // Read again, the graph is replaced, not doubled.
    PathMgr.LoadPaths();
    EXPECT_EQ(PathMgr.CountPaths(), 2);
}

// A grown graph survives the round trip whole: saved twice over (reversed
// twice) it reads back in its own order.
TEST_F(PathCache, AGrownGraphComesBackWhole) {
    pathworld::PathWorld world;
    world.Box({-480, -32, -480}, {480, 0, 480});
    world.Box({-40, 0, -40}, {40, 200, 40});
    ASSERT_TRUE(world.Grow({200, 100, 5}));
    const std::string grown = Describe();
    PathMgr.SavePaths();
    PathMgr.LoadPaths();
    PathMgr.SavePaths();
    PathMgr.LoadPaths();
    EXPECT_EQ(Describe(), grown);
}

// A saved game loaded into another world reads its cache over the graph the
// world's entry may have grown already (and the entry counter reads it again).
// The graph held is replaced: kept, it would be there twice, and its grown
// places, which never had link ids, would be linked by the ids read.
TEST_F(PathCache, ReadingOverAGrownGraphReplacesIt) {
    pathworld::PathWorld world;
    world.Box({-480, -32, -480}, {480, 0, 480});
    ASSERT_TRUE(world.Grow({5, 100, -7}));
    PathMgr.SavePaths();
    PathMgr.FreePaths();
    PathMgr.LoadPaths();
    const std::string read = Describe();

    PathMgr.FreePaths();
    ASSERT_TRUE(world.Grow({5, 100, -7}));
    PathMgr.LoadPaths();
    EXPECT_EQ(PathMgr.CountPaths(), 1);
    EXPECT_EQ(Describe(), read);
    PathMgr.LoadPaths();
    EXPECT_EQ(Describe(), read);
}

// The first line is the byte sum of the start world of the settings, whatever
// world the cache belongs to, and 0 when that file does not open.
TEST_F(PathCache, TheFirstLineIsTheByteSumOfTheStartWorld) {
    tree.Write("worlds/start.w", "ab");   // byte sum 195
    struct Case {
        const char* name;
        const char* start;
        const char* firstLine;
    } cases[] = {
        {"the start world is this one", "worlds\\t.w", "294\n"},
        {"another start world", "worlds\\start.w", "195\n"},
        {"a start world that does not open", "worlds\\none.w", "0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyText(GameSettings.runworld, sizeof GameSettings.runworld, c.start);
        PathMgr.SavePaths();
        EXPECT_EQ(tree.Read("worlds/t.w.pth"), c.firstLine);
    }
}

// The first line is never compared: a cache beside an edited world file, or
// written while another world was the start world, is read as it stands (an
// edited world keeps its old graph until its cache is deleted), and the
// respawner cache stays. A first line that is no number is damage: the cache
// goes with the respawner cache (it names places of the graph) and the graph
// is built again.
TEST_F(PathCache, TheFirstLineIsNotComparedAndOnlyADamagedOneRemovesTheCache) {
    struct Case {
        const char* name;
        std::string firstLine;
        std::string world;
        bool taken;
    } cases[] = {
        {"world as written", "294", "abc", true},
        {"world edited", "294", "abd", true},
        {"another start world's sum", "195", "abc", true},
        {"first line damaged", "29x4", "abc", false},
        {"first line empty", "", "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathMgr.FreePaths();
        tree.Write("worlds/t.w", c.world);
        tree.Write("worlds/t.w.pth", c.firstLine + "\n\nm_pPath 1 2 3\n");
        tree.Write("worlds/t.w.gen", "spawner\n1\n2\n3\n0\n");
        EXPECT_EQ(PathMgr.PathFileExists(), c.taken);
        EXPECT_EQ(tree.Exists("worlds/t.w.pth"), c.taken);
        EXPECT_EQ(tree.Exists("worlds/t.w.gen"), c.taken);
        EXPECT_EQ(ConsoleSaid("Navigation cache damaged, built again: worlds\\t.w.pth"), !c.taken);
        if (!c.taken) continue;
        PathMgr.LoadPaths();
        ASSERT_EQ(PathMgr.CountPaths(), 1);
        EXPECT_NE(PathMgr.FindPathById(1, 2, 3), nullptr);
    }
    // No cache, or no world, is simply no cache.
    tree.Write("worlds/u.w", "abc");
    CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), "worlds\\u.w");
    EXPECT_FALSE(PathMgr.PathFileExists());
    EngineTestAccess::CurrentWorld()[0] = 0;
    EXPECT_FALSE(PathMgr.PathFileExists());
}

// Numbers that are not numbers or not within their range, negative ids, links
// to places that do not exist and links only one side names: a cache holding
// any of them is refused whole before it is read (its first bad line named)
// and built again; read anyway, each bad line is refused with its own line
// and what follows a refused path or place line does not land in another one.
TEST_F(PathCache, BadLinesAreRefusedAndNothingLandsElsewhere) {
    const std::string cache =
        "294\n"
        "m_pPath 1 2 3\nCenterPos 0 0 0\nRadius 100\n"
        "place 0\nposx 1\nidx2 1\nidx4 2\n"
        "place 1\nposx 2\nidx6 0\nidx0 77\nidx1 -5\nidx3 12abc\nidx5 999998\n"
        "place -4\nposx 999\nidx7 0\n"
        "place 2\nposx 3\nposy nan\nposz 1e3\n"
        "m_pPath 9 9\nplace 3\nposx 4\n";
    tree.Write("worlds/t.w.pth", cache);
    tree.Write("worlds/t.w.gen", "spawner\n1\n2\n3\n0\n");
    EXPECT_FALSE(PathMgr.PathFileExists());
    EXPECT_FALSE(tree.Exists("worlds/t.w.pth"));
    EXPECT_FALSE(tree.Exists("worlds/t.w.gen"));
    EXPECT_TRUE(ConsoleSaid("ERROR in navigation cache: worlds\\t.w.pth, line 13: idx1 -5 is not within 0 .. "
                            "2.14748e+09; line refused"));
    EXPECT_TRUE(ConsoleSaid("Navigation cache damaged, built again: worlds\\t.w.pth"));

    tree.Write("worlds/t.w.pth", cache);
    PathMgr.LoadPaths();
    EXPECT_EQ(Describe(),
              "path 1 2 3 (0 0 0) 100\n"
              " 2 (3 0 1000) (0 0 0) - - - - - - - -\n"
              " 1 (2 0 0) (0 0 0) - - - - - - 0 -\n"
              " 0 (1 0 0) (0 0 0) - - 1 - - - - -\n");
    for (const char* line : {"Navigation cache: refused link: place 1 links to no place 77",
                             "worlds\\t.w.pth, line 13: idx1 -5 is not within",
                             "worlds\\t.w.pth, line 14: idx3 is not a whole number",
                             "Navigation cache: refused link: place 1 links to no place 999998",
                             "worlds\\t.w.pth, line 16: place -4 is not within",
                             "worlds\\t.w.pth, line 21: posy is not a finite number",
                             "Navigation cache: refused 1 one-way links",
                             "worlds\\t.w.pth, line 23: m_pPath has not the count of numbers its key takes"})
        EXPECT_TRUE(ConsoleSaid(line)) << line;
}

// Numbers a cache line cannot mean, each alone in an otherwise good cache: the
// cache is refused before it is read, with the line named, and removed so
// that the graph is built again.
TEST_F(PathCache, ADamagedCacheIsRefusedWithItsLineAndBuiltAgain) {
    struct Case {
        const char* name;
        const char* line;
        const char* said;
    } cases[] = {
        {"a centre far outside the world", "CenterPos 0 1e30 0", "line 4: CenterPos 1e+30 is not within"},
        {"an infinite coordinate", "posx inf", "line 4: posx is not a finite number"},
        {"a negative radius", "Radius -5", "line 4: Radius -5 is not within"},
        {"an id past 32 bits", "place 99999999999", "line 4: place 1e+11 is not within"},
        {"junk in a number", "realposz 1\x01", "line 4: realposz is not a number"},
        {"too many numbers", "idx3 1 2", "line 4: idx3 has not the count of numbers its key takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.Write("worlds/t.w.pth", std::string("294\nm_pPath 1 2 3\nplace 0\n") + c.line + "\nplace 1\n");
        EXPECT_FALSE(PathMgr.PathFileExists());
        EXPECT_FALSE(tree.Exists("worlds/t.w.pth"));
        EXPECT_TRUE(ConsoleSaid(std::string("ERROR in navigation cache: worlds\\t.w.pth, ") + c.said)) << c.said;
    }
    // The lines' order matters: "CenterPos" belongs to its path, the others to the place.
    tree.Write("worlds/t.w.pth", "294\nm_pPath 1 2 3\nCenterPos 1 2 3\nRadius 5\nplace 0\nposx 1\nidx3 0\n");
    EXPECT_TRUE(PathMgr.PathFileExists());
}

}  // namespace
