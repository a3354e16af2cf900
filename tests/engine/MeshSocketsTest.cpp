// Mesh sockets: the socket files, world positions after a move, raw vectors,
// the shared rag-doll vector and the table limits.
#include "tests/engine/MeshEngineSupport.h"

using namespace plat;
using meshtest::BoxX;
using meshtest::MeshTree;

namespace {

// Wires a slot and a mesh together by hand, without Engine.AddObject. Each points at the other
// inside the same struct, so a Door must stay where it was built: a copy would still point into
// the original.
struct Door {
    ObjectSlot slot;
    EMesh mesh;
    explicit Door(const char* file = "models\\door.x") {
        slot.m_bUsed = true;
        slot.m_nType = OT_MESH;
        slot.pObject = &mesh;
        mesh.m_hObject = &slot;
        // EXPECT, since ASSERT's return statement cannot be used in a constructor; a failed load
        // is recorded and the test runs on.
        EXPECT_TRUE(mesh.Create(file));
        mesh.SetRotation(ERotation{});
    }
};

class SocketTree : public MeshTree {
public:
    // Both files must exist before they are used: the socket text before MeshSocketsMgr.Init()
    // reads the folder, the box before a Door loads it.
    SocketTree() {
        Write("models/door.x", BoxX({-1, -1, -1}, {1, 1, 1}));
        CopyFixture("sockets/door.txt", "scripts/mesh_sockets/door.txt");
    }
};

TEST(MeshSockets, ReadFromAFileAndPlacedInWorldSpaceAfterAMove) {
    SocketTree tree;
    // Init returns the number of socket files it took in, and GetFile counts from 0.
    EXPECT_EQ(MeshSocketsMgr.Init(), 1);
    const auto& file = MeshSocketsMgr.GetFile(0);
    EXPECT_STREQ(file.meshName, "models\\door.x");
    ASSERT_EQ(file.count, 3);   // "socket noNumbers x y z" is refused
    EXPECT_STREQ(file.sockets[1].name, "HANDLE");
    EXPECT_EQ(std::strlen(file.sockets[2].name), size_t(EMeshSocketsMgr::kMaxSocketName));   // cut to 44

    Door door;
    Vec3 world, raw;
    // At the origin, unturned: the file's second and third numbers swap.
    ASSERT_TRUE(MeshSocketsMgr.GetSocketPosition(&door.slot, "hinge", &world));
    EXPECT_TRUE(Near(world, Vec3{10, 30, 20}));
    // Names match without regard to case: "Hinge" and "hinge" reach the same socket, as "handle"
    // reaches the stored HANDLE. The raw vector keeps the file's order, unlike the position above.
    ASSERT_TRUE(MeshSocketsMgr.GetSocketVector(&door.slot, "Hinge", &raw));
    EXPECT_EQ(raw, (Vec3{10, 20, 30}));
    ASSERT_TRUE(MeshSocketsMgr.GetSocketPosition(&door.slot, "handle", &world));   // written SOCKET HANDLE
    EXPECT_TRUE(Near(world, Vec3{1, 3, 2}));

    // Moved to (100, 0, 0) and turned a quarter yaw (+x to -z, +z to +x).
    door.slot.m_vPosition = {100, 0, 0};
    // The new position was written straight into the slot, so this is the only mesh call between
    // the move and the query.
    door.mesh.SetRotation(ERotation(kPi / 2, 0, 0));
    ASSERT_TRUE(MeshSocketsMgr.GetSocketPosition(&door.slot, "hinge", &world));
    // The offset (10, 30, 20) turns to (20, 30, -10), and the move adds 100 to x.
    EXPECT_TRUE(Near(world, Vec3{120, 30, -10}, 1e-4f)) << world;
    door.mesh.SetScale({2, 2, 2});
    ASSERT_TRUE(MeshSocketsMgr.GetSocketPosition(&door.slot, "hinge", &world));
    // Scale doubles the offset but not the move: (20, 30, -10) becomes (40, 60, -20), then x gains
    // 100.
    EXPECT_TRUE(Near(world, Vec3{140, 60, -20}, 1e-4f)) << world;
}

TEST(MeshSockets, MissingSocketsAndOtherObjects) {
    SocketTree tree;
    MeshSocketsMgr.Init();
    Door door;
    // A marker value: the check below shows that the failed queries wrote nothing to it.
    Vec3 v{7, 7, 7};
    EXPECT_FALSE(MeshSocketsMgr.GetSocketPosition(&door.slot, "nowhere", &v));
    EXPECT_FALSE(tree.ConsoleSaid("nowhere"));   // the position query is silent
    EXPECT_FALSE(MeshSocketsMgr.GetSocketVector(&door.slot, "nowhere", &v));
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in EMeshSocketsMgr::GetSocketVector(): socketu <nowhere> nie znalazlem!"));
    EXPECT_FALSE(MeshSocketsMgr.SetRagDollSocketVector(&door.slot, "", &v));
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in EMeshSocketsMgr::SetRagDollSocketVector(): socketu <> nie znalazlem!"));
    EXPECT_EQ(v, (Vec3{7, 7, 7}));

    // The slot still holds a working mesh and "hinge" exists, so the type alone causes these
    // refusals.
    for (int type : {OT_SKINMESH, OT_LIGHT, OT_SPRITE}) {
        door.slot.m_nType = type;
        EXPECT_FALSE(MeshSocketsMgr.GetSocketPosition(&door.slot, "hinge", &v));
        EXPECT_FALSE(MeshSocketsMgr.GetSocketVector(&door.slot, "hinge", &v));
    }
    // Back to a mesh, so that each call below has just one thing wrong with it.
    door.slot.m_nType = OT_MESH;
    EXPECT_FALSE(MeshSocketsMgr.GetSocketVector(nullptr, "hinge", &v));
    EXPECT_FALSE(MeshSocketsMgr.GetSocketVector(&door.slot, nullptr, &v));
    EXPECT_FALSE(MeshSocketsMgr.GetSocketVector(&door.slot, "hinge", nullptr));
    door.slot.pObject = nullptr;
    EXPECT_FALSE(MeshSocketsMgr.GetSocketVector(&door.slot, "hinge", &v));
}

TEST(MeshSockets, AChangedVectorIsSeenByEveryObjectOfTheMesh) {
    SocketTree tree;
    MeshSocketsMgr.Init();
    // Two separate EMesh objects loaded from one file; what they share is the socket entry found
    // through the mesh's file name.
    Door a, b;
    Vec3 moved{1, 2, 3}, got;
    ASSERT_TRUE(MeshSocketsMgr.SetRagDollSocketVector(&a.slot, "hinge", &moved));
    ASSERT_TRUE(MeshSocketsMgr.GetSocketVector(&b.slot, "hinge", &got));
    EXPECT_EQ(got, moved);
}

// The 60th socket ends the reading of a file with the limit's line: nothing
// after it is read, a mesh_filename line included, also when the file has
// exactly 60.
TEST(MeshSockets, TheSixtiethSocketEndsTheFile) {
    MeshTree tree;
    std::string sockets;
    for (int i = 0; i < 62; ++i) sockets += "socket s" + std::to_string(i) + " " + std::to_string(i) + " 0 0\n";
    // Cutting before s60 leaves s0 to s59, which is 60 lines; the cut before s59 further down
    // leaves 59.
    const std::string sixty = sockets.substr(0, sockets.find("socket s60"));
    // The a_, b_ and c_ prefixes fix the order by name, which the GetFile indices below rely on.
    tree.Write("scripts/mesh_sockets/a_more.txt", "mesh_filename models\\early.x\n" + sockets + "mesh_filename models\\late.x\n");
    tree.Write("scripts/mesh_sockets/b_sixty.txt", sixty + "mesh_filename models\\late.x\n");
    tree.Write("scripts/mesh_sockets/c_fewer.txt", sockets.substr(0, sockets.find("socket s59")) + "mesh_filename models\\late.x\n");
    EXPECT_EQ(MeshSocketsMgr.Init(), 3);
    const auto& more = MeshSocketsMgr.GetFile(0);
    EXPECT_STREQ(more.meshName, "models\\early.x");
    EXPECT_EQ(more.count, EMeshSocketsMgr::MAX_SOCKETS_IN_ONE_FILE);
    EXPECT_STREQ(more.sockets[59].name, "s59");
    const auto& exactly = MeshSocketsMgr.GetFile(1);
    EXPECT_EQ(exactly.count, 60);
    EXPECT_STREQ(exactly.meshName, "");   // the line after the 60th socket is not read
    const auto& fewer = MeshSocketsMgr.GetFile(2);
    EXPECT_EQ(fewer.count, 59);
    EXPECT_STREQ(fewer.meshName, "models\\late.x");
    // One line for each of the two files that reached 60.
    std::string log = tree.Read("!console.txt");
    size_t lines = 0;
    // Each search starts one character past the last hit, so every occurrence is counted once.
    for (size_t at = log.find("ERROR in  MeshSocketsMgr.cpp: MAX_SOCKETS_IN_ONE_FILE exceeded!\n"); at != std::string::npos;
         at = log.find("ERROR in  MeshSocketsMgr.cpp: MAX_SOCKETS_IN_ONE_FILE exceeded!\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
}

// A socket line whose offset is junk, not finite or beyond the world is refused
// with one line naming the file and the line; the sockets around it stay.
TEST(MeshSockets, ASocketWithADamagedOffsetIsRefusedWithItsLine) {
    // The bad number takes each of the three places in turn. 1e39 is past the largest float, about
    // 3.4e38, while -1e7 is a proper float that lies too far out.
    const char* const kDamaged[] = {"socket bad junk 0 0", "socket bad nan 0 0",  "socket bad 1 inf 2",
                                    "socket bad 1 2 -1e7", "socket bad 1e39 0 0", "socket bad 0 x1 0"};
    for (const char* damaged : kDamaged) {
        SCOPED_TRACE(damaged);
        // A fresh tree for each case, so the console holds only this case's lines.
        MeshTree tree;
        tree.Write("scripts/mesh_sockets/m.txt",
                   std::string("mesh_filename models\\m.x\nsocket first 1 2 3\n") + damaged + "\nsocket last 4 5 6\n");
        ASSERT_EQ(MeshSocketsMgr.Init(), 1);
        const auto& file = MeshSocketsMgr.GetFile(0);
        // The refused line leaves no gap: "last" takes index 1, directly after "first".
        ASSERT_EQ(file.count, 2);
        EXPECT_STREQ(file.sockets[0].name, "first");
        EXPECT_STREQ(file.sockets[1].name, "last");
        EXPECT_EQ(file.sockets[1].vector.x, 4.0f);
        const std::string log = tree.Read("!console.txt");
        const size_t at = log.find("ERROR in mesh sockets: ");
        ASSERT_NE(at, std::string::npos) << log;
        // Cut down to the one console line, so the file name, line number and refusal must all
        // stand in the same message.
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find("m.txt, line 3: "), std::string::npos) << line;
        EXPECT_NE(line.find("; line refused"), std::string::npos) << line;
    }
}

TEST(MeshSockets, The201stFileIsNotRead) {
    MeshTree tree;
    // f000 to f200, one more than the table holds. All name the same mesh, and each still takes an
    // entry of its own.
    for (int i = 0; i < 201; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "scripts/mesh_sockets/f%03d.txt", i);
        tree.Write(name, "mesh_filename models\\m.x\nsocket a 1 2 3\n");
    }
    tree.Write("scripts/mesh_sockets/zz_folder/inner.txt", "socket b 1 1 1\n");
    EXPECT_EQ(MeshSocketsMgr.Init(), EMeshSocketsMgr::MAX_FILES_WITH_SOCKETS);
    std::string log = tree.Read("!console.txt");
    size_t first = log.find("ERROR in  MeshSocketsMgr.cpp: MAX_FILES_WITH_SOCKETS exceeded!");
    ASSERT_NE(first, std::string::npos);
    // The inner search finds the name within the first message; starting one past it, the outer
    // one must find no second, so the limit is reported once.
    EXPECT_EQ(log.find("MAX_FILES_WITH_SOCKETS", log.find("MAX_FILES_WITH_SOCKETS", first) + 1), std::string::npos);
}

TEST(MeshSockets, NoFolderMeansNoSockets) {
    // A plain MeshTree, since SocketTree would create the folder.
    MeshTree tree;
    EXPECT_EQ(MeshSocketsMgr.Init(), 0);
}

} // namespace
