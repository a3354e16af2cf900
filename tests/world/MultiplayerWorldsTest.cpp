// The multiplayer worlds of the sample tree: each loads with start points
// spread apart, the scoreboard's camera, three flags whose capture ranges
// stand clear of each other, and items lying about that the item table knows
// as pickups; the lobby offers both in every game mode, and one of them rains.
#include "tests/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using worldtest::WorldTree;

namespace {

const char* const kWorlds[] = {"mp_dziedziniec.w", "mp_magazyn.w"};

std::string SourceText(const std::string& file) {
    std::ifstream in(std::string(ZORV_SOURCE_DATA_DIR) + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<HOBJECT> Named(const char* name) {
    std::vector<HOBJECT> out;
    for (int i = 0; i < kMaxObjects; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (h->m_bUsed && CompareNoCase(h->m_szName, name) == 0) out.push_back(h);
    }
    return out;
}

float Apart(HOBJECT a, HOBJECT b) {
    Vec3 pa, pb;
    Engine.GetObjectPosition(a, &pa);
    Engine.GetObjectPosition(b, &pb);
    return Length(pa - pb);
}

// Every mesh file the world names, copied from the built sample tree, so
// the flags' ranges come from the real marker's size.
void CopyNamedMeshes(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("mesh ", 0) != 0) continue;
        std::string file = line.substr(5);
        std::replace(file.begin(), file.end(), '\\', '/');
        for (size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1))
            ASSERT_TRUE(plat::MakeFolder(file.substr(0, slash)));
        ASSERT_TRUE(plat::CopyFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + file, file)) << file;
    }
}

TEST(MultiplayerWorlds, EachLoadsWithStartPointsCameraAndFlags) {
    for (const char* world : kWorlds) {
        SCOPED_TRACE(world);
        WorldTree tree{true};
        const std::string text = SourceText(std::string("worlds/") + world);
        ASSERT_FALSE(text.empty());
        ASSERT_TRUE(plat::MakeFolder("worlds"));
        CopyNamedMeshes(text);
        ASSERT_TRUE(tree.Load(world, text));
        EXPECT_FALSE(WorldMgr.m_bLoadError) << WorldMgr.m_LoadErrors[0];

        // A start point counts as taken while a player stands within 128 of
        // it: points closer than twice that would block each other.
        const std::vector<HOBJECT> starts = Named("game_start_point");
        EXPECT_GE(starts.size(), 6u);
        for (size_t i = 0; i < starts.size(); ++i)
            for (size_t k = i + 1; k < starts.size(); ++k) EXPECT_GT(Apart(starts[i], starts[k]), 256.0f) << i << " " << k;
        EXPECT_EQ(Named("multi_camera").size(), 1u);

        std::vector<HOBJECT> flags;
        for (const char* name : {"mc_flag0", "mc_flag1", "mc_flag2"}) {
            const std::vector<HOBJECT> found = Named(name);
            ASSERT_EQ(found.size(), 1u) << name;
            // The range comes from the marker's size, scaled up to a circle
            // a player walks into.
            EXPECT_GT(found[0]->m_fRange, 64.0f) << name;
            flags.push_back(found[0]);
        }
        for (size_t i = 0; i < flags.size(); ++i)
            for (size_t k = i + 1; k < flags.size(); ++k)
                EXPECT_GT(Apart(flags[i], flags[k]), flags[i]->m_fRange + flags[k]->m_fRange) << i << " " << k;
    }
}

// Items lying in a world become pickups when their mesh is an item's drop
// object: every lying weapon and medkit is one, and each world has both.
TEST(MultiplayerWorlds, TheirItemsAreTheItemTablesDropObjects) {
    const std::string items = SourceText("scripts/items.txt");
    ASSERT_FALSE(items.empty());
    for (const char* world : kWorlds) {
        SCOPED_TRACE(world);
        std::istringstream lines(SourceText(std::string("worlds/") + world));
        std::string line;
        int weapons = 0, medkits = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("mesh prefabs\\pickup\\", 0) != 0) continue;
            const std::string file = line.substr(5);
            EXPECT_NE(items.find("Drop_Object " + file + "\n"), std::string::npos) << file;
            (file.find("painkiller") != std::string::npos ? medkits : weapons)++;
        }
        EXPECT_GE(weapons, 2);
        EXPECT_GE(medkits, 1);
    }
}

TEST(MultiplayerWorlds, TheLobbyOffersBothInEveryModeAndOneRains) {
    for (int mode = 0; mode < 4; ++mode) {
        const std::string list = SourceText("scripts/worlds" + std::to_string(mode) + ".txt");
        EXPECT_NE(list.find("worlds\\test.w\n"), std::string::npos) << mode;
        for (const char* world : kWorlds)
            EXPECT_NE(list.find(std::string("worlds\\") + world + "\n"), std::string::npos) << mode << " " << world;
    }
    const std::string level = SourceText("scripts/ai/mp_dziedziniec.txt");
    const size_t record = level.find("level worlds\\mp_dziedziniec.w\n");
    ASSERT_NE(record, std::string::npos);
    EXPECT_NE(level.find("\nrain\n", record), std::string::npos);
}

}  // namespace
