// The campaign's first four worlds, loaded through the engine's world switch
// with the meshes tools/make_world_meshes made: each exit leads where the
// chapter's order says, and the first world's ladder, gallery, door and start
// point stand so that the climb, the step off over the top and the use of the
// door work with the game's ladder and reach rules.
#include "tests/world/WorldTestSupport.h"

#include "engine/EMesh.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

using worldtest::WorldTree;

namespace {

// The use key reaches this far from the eye; the player's body is a box this
// wide each way about its middle.
constexpr float kReach = 128.0f;
constexpr float kBodyHalfWidth = 16.0f;
// Where the game puts the player on a ladder and after it: 32 units in front
// of its origin while climbing, 48 past that point over the top, 16 above the
// top; a standing body's middle is this high above what it stands on.
constexpr float kClimbingOffset = 32.0f;
constexpr float kStepOver = 48.0f;
constexpr float kOverTop = 16.0f;
constexpr float kBodyMiddle = 59.0f;

std::string SourceFile(const std::string& relative) { return std::string(ZORV_SOURCE_DATA_DIR) + "/" + relative; }

class CampaignWorld : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"meshes", "meshes/syberia", "meshes/testroom", "worlds", "prefabs",
                                   "prefabs/pickup", "scripts", "scripts/mesh_sockets"})
            ASSERT_TRUE(plat::MakeFolder(folder));
        for (const char* file :
             {"meshes/syberia/hala.x", "meshes/syberia/wystep.x", "meshes/syberia/drabina.x",
              "meshes/syberia/wylacznik.x", "meshes/testroom/door.x", "meshes/testroom/crate.x",
              "meshes/testroom/gamestartpoint.x", "prefabs/pickup/painkiller_low.x", "scripts/mesh_sockets/door.txt",
              "worlds/05_siberia_02_tobiah.w", "worlds/07_siberia_03_Tobiah.w", "worlds/09_Tavesh_intro_Tobiah.w",
              "worlds/10_Tavesh_intro_Rusko.w"})
            ASSERT_TRUE(plat::CopyFile(SourceFile(file), file)) << file;
        Engine.Init(nullptr);
    }

    static void Enter(const char* world) {
        Engine.StartWorld(world);
        ASSERT_TRUE(Engine.ProcessStartWorld(Engine.WorldToStart())) << world;
        ASSERT_FALSE(WorldMgr.m_bLoadError) << WorldMgr.m_LoadErrors[0] << " " << WorldMgr.m_LoadErrors[1];
    }

    WorldTree tree{true};
};

// Each world's exit door is the player's to use; the first two start the
// next world of the chapter (a file of the sample tree), the last two set the
// variable that ends the game.
TEST_F(CampaignWorld, EachExitLeadsOn) {
    struct Exit {
        const char* world;
        const char* next;     // the world the exit starts, or empty
        const char* setVar;   // the variable it sets, or empty
    };
    const Exit exits[] = {
        {"worlds\\05_siberia_02_tobiah.w", "worlds\\07_siberia_03_Tobiah.w", ""},
        {"worlds\\07_siberia_03_Tobiah.w", "worlds\\09_Tavesh_intro_Tobiah.w", ""},
        {"worlds\\09_Tavesh_intro_Tobiah.w", "", "end_game"},
        {"worlds\\10_Tavesh_intro_Rusko.w", "", "end_game"},
    };
    for (const Exit& e : exits) {
        SCOPED_TRACE(e.world);
        Enter(e.world);
        HOBJECT exit = WorldTree::Find("wyjscie");
        ASSERT_TRUE(exit && exit->pActionParams);
        const ActionParams& a = *exit->pActionParams;
        EXPECT_TRUE(a.enabled && a.playerCanStart);
        EXPECT_STREQ(a.startWorld, e.next);
        EXPECT_STREQ(a.defaultSet, e.setVar);
        if (e.next[0]) {
            std::string file = e.next;
            std::replace(file.begin(), file.end(), '\\', '/');
            EXPECT_TRUE(std::filesystem::exists(SourceFile(file))) << file;
        }
        EXPECT_NE(WorldTree::Find("game_start_point"), nullptr);
    }
}

// The first world as the climb needs it: the ladder stands on the hall's floor
// against the gallery's face and reaches 48 above the gallery, so that the
// step off over its top lands the player's body on the gallery, clear of its
// edge; the ladder is within the use key's reach of the start point, and the
// exit door within reach of where the player steps off, straight ahead. The
// medkit lies within reach of the start, and the switch passes its action to
// a lamp it turns off and on.
TEST_F(CampaignWorld, TheFirstWorldsLadderReachesTheGalleryAndTheDoor) {
    Enter("worlds\\05_siberia_02_tobiah.w");
    HOBJECT ladder = WorldTree::Find("drabina"), ledge = WorldTree::Find("wystep");
    HOBJECT door = WorldTree::Find("wyjscie"), start = WorldTree::Find("game_start_point");
    ASSERT_TRUE(ladder && ledge && door && start);
    ASSERT_TRUE(ladder->pActionParams);
    EXPECT_EQ(ladder->pActionParams->ladder, 1);
    EXPECT_TRUE(ladder->pActionParams->enabled && ladder->pActionParams->playerCanStart);
    const EMesh& ladderMesh = *WorldTree::MeshOf(ladder);
    const EMesh& ledgeMesh = *WorldTree::MeshOf(ledge);
    const EMesh& doorMesh = *WorldTree::MeshOf(door);

    const Vec3 forward = ladder->m_Rotation.forward;
    ASSERT_NEAR(forward.z, 1.0f, 1e-4f) << "the ladder faces the gallery along +z";
    const float half = (ladderMesh.m_vWorldMax.y - ladderMesh.m_vWorldMin.y) * 0.5f;
    const float top = ladder->m_vPosition.y + half;
    const float gallery = ledgeMesh.m_vWorldMax.y;
    EXPECT_NEAR(ladderMesh.m_vWorldMin.y, 0.0f, 0.01f) << "the ladder stands on the floor";
    EXPECT_GT(top + kOverTop, gallery + kBodyMiddle) << "the body steps off above the gallery";
    EXPECT_LT(top + kOverTop, gallery + kBodyMiddle + 8.0f) << "and drops onto it only a little";

    const Vec3 climbing = ladder->m_vPosition - forward * kClimbingOffset;
    EXPECT_LT(climbing.z + kBodyHalfWidth, ledgeMesh.m_vWorldMin.z) << "the climb stays in front of the face";
    EXPECT_LE(ladderMesh.m_vWorldMax.z, ledgeMesh.m_vWorldMin.z + 0.01f) << "the ladder leans on the face";
    const Vec3 off = climbing + forward * kStepOver;
    EXPECT_GE(off.z - kBodyHalfWidth, ledgeMesh.m_vWorldMin.z - 0.01f) << "the body lands wholly on the gallery";
    EXPECT_LT(off.z + kBodyHalfWidth, doorMesh.m_vWorldMin.z) << "and clear of the door";

    // Straight ahead and in reach: the ladder from the start, the door from
    // the gallery, both across the eye's line.
    EXPECT_LT(ladderMesh.m_vWorldMin.z - start->m_vPosition.z, kReach - 16.0f);
    EXPECT_LT(doorMesh.m_vWorldMin.z - off.z, kReach - 16.0f);
    for (const EMesh* ahead : {&ladderMesh, &doorMesh}) {
        EXPECT_LT(ahead->m_vWorldMin.x, start->m_vPosition.x);
        EXPECT_GT(ahead->m_vWorldMax.x, start->m_vPosition.x);
    }
    EXPECT_GT(doorMesh.m_vWorldMax.y, gallery + kBodyMiddle + 46.0f) << "the door reaches above the eye";
    EXPECT_NEAR(doorMesh.m_vWorldMin.y, gallery, 0.01f) << "the door stands on the gallery";

    HOBJECT medkit = WorldTree::Find("apteczka");
    ASSERT_NE(medkit, nullptr);
    EXPECT_LT(Length(medkit->m_vPosition - start->m_vPosition), kReach);

    HOBJECT button = WorldTree::Find("wylacznik");
    ASSERT_TRUE(button && button->pActionParams);
    EXPECT_TRUE(button->pActionParams->enabled && button->pActionParams->playerCanStart);
    HOBJECT lamp = WorldTree::Find(button->pActionParams->giveActionToMesh);
    ASSERT_TRUE(lamp && lamp->pActionParams) << button->pActionParams->giveActionToMesh;
    EXPECT_EQ(lamp->m_nType, OT_LIGHT);
    EXPECT_EQ(lamp->pActionParams->switchLight, 1);
}

}  // namespace
