// A respawner's character: made from its description where the respawner
// stands, named after it, on its place of the navigation graph, in the start
// phase it drew; on a server it gets a network id the clients are told.
#include "base/GameSettings.h"
#include "characters/CPathMgr.h"
#include "multi/CMulti.h"
#include "tests/characters/CharacterTableSupport.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using test::ConsoleHasLine;
using test::ConsoleLines;
using tabletest::Describe;
using test::EngineTree;

// The calls among these names, in the order they came.
std::vector<std::string> CallsAmong(const std::vector<std::string>& names) {
    std::vector<std::string> seen;
    for (const std::string& call : test::Calls())
        if (std::find(names.begin(), names.end(), call) != names.end()) seen.push_back(call);
    return seen;
}

// A guard with a phase to start in, and a respawner on a place of the graph.
struct RespawnTree : EngineTree {
    HOBJECT respawner = nullptr;
    strPath* path = nullptr;
    strPlace* place = nullptr;

    RespawnTree() {
        strPostacDsc& d = Describe(0, "guard", 100);
        SET(PostacMgrTestAccess::NewPhase(&d)->name, "czuwa");
        respawner = Add(OT_MESH, "box.x");
        Engine.SetObjectName(respawner, "spawner_1");
        path = PathMgr.NewPath();
        place = PathMgr.NewPlace();
        path->places = place;
        respawner->pRespawnPath = path;
        respawner->pRespawnPlace = place;
    }
    strpostac* Respawn(const char* description = "guard", const char* phase = "czuwa") {
        const Vec3 at{-380, 0, 660};
        const ERotation facing(Vec3{1, 0, 0});
        return PostacMgr.RespawnCharacter(description, &at, &facing, phase, respawner);
    }
};

TEST(Respawn, TheCharacterTakesTheRespawnersNameAndPlaceAndItsStartPhase) {
    RespawnTree tree;
    test::Calls().clear();
    strpostac* c = tree.Respawn();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "spawner_1");
    EXPECT_EQ(c->pActPath, tree.path);
    EXPECT_EQ(c->pActPlace, tree.place);
    EXPECT_EQ(c->vPos, (Vec3{-380, 0, 660}));
    ASSERT_NE(c->pActFaza, nullptr);
    EXPECT_STREQ(c->pActFaza->name, "czuwa");
    // Facing where the respawner faces, both now and as it wants to.
    EXPECT_LT(Length(c->rotCurrent.forward - Vec3{1, 0, 0}), 1e-5f);
    EXPECT_LT(Length(c->rotTarget.forward - Vec3{1, 0, 0}), 1e-5f);
    EXPECT_LT(Length(c->vFaceDir - Vec3{1, 0, 0}), 1e-5f);
    EXPECT_EQ(c->fClock, 0);
    EXPECT_FALSE(c->bLaser) << "no body, no socket for a laser";
    // Its bodies come before its phase, and the phase before it is placed:
    // a phase's entry actions may move it, the respawner's place holds.
    EXPECT_EQ(CallsAmong({"CPostacMgr::RespawnCharacter", "CPostacMgr::InitCharacter", "CPostacMgr::SetFaza",
                          "CPostacMgr::SetPosition"}),
              (std::vector<std::string>{"CPostacMgr::RespawnCharacter", "CPostacMgr::InitCharacter",
                                        "CPostacMgr::SetFaza", "CPostacMgr::SetPosition"}));
    // Nobody is told of it in single player.
    EXPECT_EQ(c->netId, 0);
    EXPECT_EQ(test::CallCount("CMulti::SendCharacterId"), 0);
}

TEST(Respawn, AMissingDescriptionOrAFullTableMakesNobodyAndSaysSo) {
    RespawnTree tree;
    EXPECT_EQ(tree.Respawn("nieznany"), nullptr);
    EXPECT_TRUE(ConsoleHasLine("RespawnCharacter nieznany failed!"));
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), 0);

    for (strpostac& c : PostacMgr.Characters()) c.used = true;
    test::Calls().clear();
    EXPECT_EQ(tree.Respawn(), nullptr);
    EXPECT_TRUE(ConsoleHasLine("RespawnCharacter guard failed!"));
    EXPECT_EQ(test::CallCount("CPostacMgr::SetFaza"), 0);
}

TEST(Respawn, WithTheDebugLevelOnItSaysWhoRespawnsWhere) {
    RespawnTree tree;
    GameSettings.Debug = 1;
    ASSERT_NE(tree.Respawn(), nullptr);
    EXPECT_TRUE(ConsoleHasLine("Respawnuje postac spawner_1"));
    EXPECT_TRUE(ConsoleHasLine("Respawn pos: (-380.000000, 0.000000, 660.000000)"));
}

// A server numbers its characters from 16 with the lowest id nobody holds,
// and tells the clients; with every id up to 255 held nobody is made, since
// two characters sharing an id would take each other's messages.
TEST(Respawn, OnAServerEachCharacterGetsTheLowestFreeNetworkId) {
    RespawnTree tree;
    MultiTestAccess::SetRole(NetRole::Server);
    struct Case {
        const char* what;
        std::vector<uint8_t> held;   // ids of characters already in the table
        uint8_t expected;   // 0: refused
    };
    std::vector<uint8_t> all;
    for (int id = 16; id <= 255; ++id) all.push_back(uint8_t(id));
    const Case cases[] = {
        {"nobody yet", {}, 16},
        {"the first ids held", {16, 17}, 18},
        {"a gap below", {17, 16, 19}, 18},
        {"players' ids do not count", {0, 3, 15}, 16},
        {"every id held", all, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PostacMgr.DeleteAllCharacters();
        for (uint8_t id : k.held) {
            strpostac* other = PostacMgrTestAccess::CreateCharacter("guard", nullptr, nullptr);
            ASSERT_NE(other, nullptr);
            other->netId = id;
        }
        test::Calls().clear();
        strpostac* c = tree.Respawn();
        if (k.expected == 0) {
            EXPECT_EQ(c, nullptr);
            EXPECT_TRUE(ConsoleHasLine("RespawnCharacter guard failed: no free network id"));
            EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), int(k.held.size()));
            EXPECT_EQ(test::CallCount("CPostacMgr::SetFaza"), 0) << "nothing of it was made";
            EXPECT_EQ(test::CallCount("CMulti::SendCharacterId"), 0);
            continue;
        }
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->netId, k.expected);
        EXPECT_EQ(test::CallCount("CMulti::SendCharacterId"), 1);
    }
    // A client waits for the server's word.
    MultiTestAccess::SetRole(NetRole::Client);
    PostacMgr.DeleteAllCharacters();
    test::Calls().clear();
    strpostac* c = tree.Respawn();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->netId, 0);
    EXPECT_EQ(test::CallCount("CMulti::SendCharacterId"), 0);
}

}  // namespace
