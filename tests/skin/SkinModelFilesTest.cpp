// The files beside a skinned model: its animations by name, their
// descriptions, the sockets and the hit spheres of its nodes.
#include "base/FileCacheManager.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "base/TextUtils.h"
#include "platform/Files.h"
#include "tests/skin/SkinTestSupport.h"

#include <cmath>

using skintest::AnimationSetSource;
using skintest::FramesX;
using skintest::SkinTree;
using skintest::Track;

namespace {

// Bip01 holds the spine (which holds the head) and the left thigh; Gear
// stands beside Bip01, so an unnamed root holds the two. Numbered: the root 0,
// Bip01 1, Gear 2, Bip01_Spine 3, Bip01_L_Thigh 4, Bip01_Head 5.
std::string SoldierX() {
    // The number beside a name is its depth. A whole sibling chain is numbered before the frames
    // below it, so Gear gets 2 ahead of the spine, and Bip01_Head, the deepest, comes last with 5.
    return FramesX({{"Bip01", 0}, {"Bip01_Spine", 1}, {"Bip01_Head", 2}, {"Bip01_L_Thigh", 1}, {"Gear", 0}});
}

// Writes an animation file of one keyed bone with the game's own writer into
// the soldier's animations folder.
void WriteAnimation(const char* file) {
    // A failed ASSERT in this helper returns from the helper only. The calling test runs on, so a
    // file that could not be written also shows up later as a missing animation.
    ASSERT_TRUE(plat::MakeFolder("models\\zolnierz\\animations"));
    AnimationSetSource set;
    // One track with a single key is enough: the tests look at the track count, which must come
    // back as 1.
    set.tracks.push_back(Track("Bip01", {{0, 1, 0, 1}}));
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimation(file, &set)) << file;
}

// Holds one use of a loaded model for the length of a scope, so that a test left early by an
// ASSERT still gives the model back. Declare it after the SkinTree: locals are destroyed in
// reverse order, so the release then runs while the tree still exists.
class Model {
public:
    explicit Model(const char* path) { loaded = SkinMeshMgr.LoadSkinMesh(path, &instance); }
    ~Model() {
        // A failed load leaves m_pBase null, and then there is no use to give back.
        if (instance.m_pBase) SkinMeshMgr.ReleaseSkinMesh(instance.m_pBase);
    }
    // Valid only after a successful load, which is why the tests assert `loaded` before calling
    // it.
    ESkinMeshBase& Base() { return *instance.m_pBase; }

    ESkinMesh instance;
    bool loaded = false;
};

TEST(SkinModelFiles, AnimationsAreNamedAfterTheirFiles) {
    SkinTree tree;
    tree.Write("models/zolnierz/zolnierz.x", SoldierX());
    // The four names cover the suffix in both cases, the extension in capitals, a name without the
    // suffix, and a name that is nothing but the suffix. That last one keeps its text, since
    // cutting it would leave an empty name, yet it still counts as a default.
    for (const char* file : {"czujna_nuda_DEFAULT.bin", "Bieg_default.BIN", "idzie.bin", "_DEFAULT.bin"})
        WriteAnimation(("models\\zolnierz\\animations\\" + std::string(file)).c_str());
    tree.Write("models/zolnierz/animations/bad.bin", "xx");
    tree.Write("models/zolnierz/animations/old.bin/readme.txt", "a folder, not an animation");
    tree.Write("models/zolnierz/animations/notes.txt", "not an animation either");

    Model model("models\\zolnierz\\zolnierz.x");
    ASSERT_TRUE(model.loaded);
    // The order is part of the test. Letters compare as lower case, so "bad" stands before "Bieg"
    // and the underscore before both; plain byte order would put "Bieg" first. The folder old.bin
    // and notes.txt must not appear.
    struct Expected {
        const char* name;
        uint8_t isDefault;
        uint32_t tracks;
    } expected[] = {
        {"_DEFAULT", 1, 1}, {"bad", 0, 0}, {"Bieg", 1, 1}, {"czujna_nuda", 1, 1}, {"idzie", 0, 1},
    };
    const auto& animations = model.Base().m_Animations;
    // Has to be fatal, because the loop below indexes the list by the expected count.
    ASSERT_EQ(animations.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(animations[i]->szName, expected[i].name);
        EXPECT_EQ(animations[i]->bDefault, expected[i].isDefault) << expected[i].name;
        EXPECT_EQ(animations[i]->iNumTracks, expected[i].tracks) << expected[i].name;
        EXPECT_EQ(animations[i]->dSpeed, 1.0) << expected[i].name;
    }
    // The damaged file keeps its place under its name, empty.
    EXPECT_TRUE(tree.ConsoleSaid("\nProblem with skinmesh's animation: models\\zolnierz\\animations\\bad.bin"));
    // The result is a position in the sorted list above, whatever the case of the name asked for;
    // -1 means not found, and a null name gives the same.
    EXPECT_EQ(model.Base().FindAnimation("IDZIE"), 4);
    EXPECT_EQ(model.Base().FindAnimation("bieg"), 2);
    EXPECT_EQ(model.Base().FindAnimation("walk"), -1);
    EXPECT_EQ(model.Base().FindAnimation(nullptr), -1);
}

TEST(SkinModelFiles, DescriptionsTurnAndPaceTheAnimations) {
    SkinTree tree;
    tree.Write("models/zolnierz/zolnierz.x", SoldierX());
    for (const char* file : {"idzie.bin", "stoi.bin", "bieg.bin", "lezy.bin"})
        WriteAnimation(("models\\zolnierz\\animations\\" + std::string(file)).c_str());
    // The fields are name, pitch, yaw, roll and speed, with the angles in degrees. The name
    // "unknown" matches no animation and must not disturb the lines after it.
    tree.Write("models/zolnierz/animations/animations_desc.txt",
               "idzie 0 90 0 1.5\n"
               "stoi\n"                     // a name alone: every value 0, the speed too
               "unknown 1 2 3 4\n"
               "\n"
               "Bieg\t10\t20\t30\t2\r\n"    // tabs and CR LF
               "bieg 0 0 0 0.5\n");         // a later line wins

    Model model("models\\zolnierz\\zolnierz.x");
    ASSERT_TRUE(model.loaded);
    ESkinMeshBase& base = model.Base();
    // A yaw of 90 turns +Z onto +X, which fixes both the axis and the direction of the turn. The
    // "stoi" and "lezy" rows differ only in speed: a line without values gives 0, no line at all
    // leaves 1.
    struct Case {
        const char* name;
        float pitch, yaw, roll;
        double speed;
        Vec3 forward;   // where the orientation turns +Z
    } cases[] = {
        {"idzie", 0, 90, 0, 1.5, {1, 0, 0}},
        {"stoi", 0, 0, 0, 0, {0, 0, 1}},
        {"bieg", 0, 0, 0, 0.5, {0, 0, 1}},
        {"lezy", 0, 0, 0, 1.0, {0, 0, 1}},   // no line: the defaults
    };
    for (const Case& c : cases) {
        int index = base.FindAnimation(c.name);
        ASSERT_GE(index, 0) << c.name;
        const strSkinAnimation& animation = *base.m_Animations[size_t(index)];
        EXPECT_EQ(animation.fPitch, c.pitch) << c.name;
        EXPECT_EQ(animation.fYaw, c.yaw) << c.name;
        EXPECT_EQ(animation.fRoll, c.roll) << c.name;
        EXPECT_EQ(animation.dSpeed, c.speed) << c.name;
        // The turned vector is compared with a tolerance because the cosine of 90 degrees does not
        // come out as exactly 0 in floating point.
        Vec3 turned = TransformNormal({0, 0, 1}, animation.mOrientation);
        EXPECT_NEAR(turned.x, c.forward.x, 1e-6) << c.name;
        EXPECT_NEAR(turned.z, c.forward.z, 1e-6) << c.name;
    }
}

TEST(SkinModelFiles, SocketsAreListedNewestFirst) {
    SkinTree tree;
    tree.Write("models/zolnierz/zolnierz.x", SoldierX());
    // Longer than a socket name can be: 70 characters go in and the first 63 are expected back,
    // with the bone name after them still read whole.
    const std::string longName(70, 's');
    tree.Write("models/zolnierz/sockets.txt",
               "reka Bip01_L_Thigh 1 2 3 10 20 30\n"
               "gogle\n"
               "\n" +
                   longName + " Bip01_Head\n");

    Model model("models\\zolnierz\\zolnierz.x");
    ASSERT_TRUE(model.loaded);
    // The file lists reka, gogle and the long name, and the chain is walked in the opposite order.
    // The blank line makes no socket.
    const strSkinMeshSocket* socket = model.Base().m_pSockets;
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(std::string(socket->szName), longName.substr(0, 63));
    EXPECT_STREQ(socket->szBoneName, "Bip01_Head");
    socket = socket->pNext;
    ASSERT_NE(socket, nullptr);
    EXPECT_STREQ(socket->szName, "gogle");   // a name alone: no bone, no offset, no angles
    EXPECT_STREQ(socket->szBoneName, "");
    EXPECT_EQ(socket->vOffset, Vec3{});
    EXPECT_EQ(socket->fRoll, 0.0f);
    socket = socket->pNext;
    ASSERT_NE(socket, nullptr);
    EXPECT_STREQ(socket->szName, "reka");
    EXPECT_STREQ(socket->szBoneName, "Bip01_L_Thigh");
    EXPECT_EQ(socket->vOffset, (Vec3{1, 2, 3}));
    EXPECT_EQ(socket->fPitch, 10.0f);   // degrees, as written
    EXPECT_EQ(socket->fYaw, 20.0f);
    EXPECT_EQ(socket->fRoll, 30.0f);
    // Loading records the bone by name only; no node is attached at this point.
    EXPECT_EQ(socket->pNode, nullptr);
    EXPECT_EQ(socket->pNext, nullptr);

    // Removing by name in any case takes the first match only.
    ESkinMeshBase& base = model.Base();
    strSkinMeshSocket extra;
    CopyText(extra.szName, sizeof extra.szName, "REKA");
    // The new socket goes to the head, so the list now has "REKA" first and "reka" last. Removing
    // "Reka" takes the head one, and the lower-case name left at the end proves which of the two
    // went.
    ASSERT_NE(base.AddSocket(&extra), nullptr);
    EXPECT_EQ(base.AddSocket(nullptr), nullptr);
    base.RemoveSocket("Reka");
    base.RemoveSocket(nullptr);
    base.RemoveSocket("nothing");
    std::vector<std::string> left;
    for (const strSkinMeshSocket* s = base.m_pSockets; s; s = s->pNext) left.emplace_back(s->szName);
    EXPECT_EQ(left, (std::vector<std::string>{longName.substr(0, 63), "gogle", "reka"}));
}

TEST(SkinModelFiles, HitSpheresGoToTheirFramesNumbers) {
    SkinTree tree;
    tree.Write("models/zolnierz/zolnierz.x", SoldierX());
    // The fields are frame name, flag, radius and zone. "Nobody" names no frame, so its line must
    // change no entry.
    tree.Write("models/zolnierz/physics.txt",
               "Bip01_Head 1 12.5 glowa\n"
               "Bip01_L_Thigh\t7\t3\tlewa_noga\n"   // any nonzero flag is on
               "Bip01_Spine 1 4 gorny_tulow\n"
               "Bip01_Spine 0\n"                   // clears the node again
               "Nobody 1 5 glowa\n"
               "\n"
               "Gear 1 2 " + std::string(80, 'z') + "\n");

    Model model("models\\zolnierz\\zolnierz.x");
    ASSERT_TRUE(model.loaded);
    ESkinMeshBase& base = model.Base();
    EXPECT_EQ(base.m_iNumFrames, 6);
    // Frame is the number given in the comment on SoldierX. Row 3 is the spine, set and then
    // cleared; row 2 is Gear, its zone cut from 80 characters to 63; row 6 lies just past the last
    // frame and must stay blank.
    struct Case {
        int frame;
        uint8_t sphere;
        float radius;
        std::string zone;
    } cases[] = {
        {0, 0, 0, ""},
        {1, 0, 0, ""},
        {2, 1, 2, std::string(63, 'z')},
        {3, 0, 0, ""},
        {4, 1, 3, "lewa_noga"},
        {5, 1, 12.5f, "glowa"},
        {6, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const strNodePhysics& p = base.m_tNodePhysics[c.frame];
        EXPECT_EQ(p.bHitSphere, c.sphere) << c.frame;
        EXPECT_EQ(p.fRadius, c.radius) << c.frame;
        EXPECT_EQ(p.szZone, c.zone) << c.frame;
        EXPECT_EQ(p.bSkipOwnSphere, 0) << c.frame;
    }
}

TEST(SkinModelFiles, PhysicsStopsAtTheFirstFrameBeyondTheTable) {
    SkinTree tree;
    // 305 frames give the numbers 0 to 304, enough to pass the end of the physics table, whose
    // last usable entry is 299.
    std::vector<std::pair<std::string, int>> frames;
    // F0 holds the others as one sibling chain: each is numbered by its name.
    for (int i = 0; i < 305; ++i) frames.push_back({"F" + std::to_string(i), i == 0 ? 0 : 1});
    tree.Write("models/big/big.x", FramesX(frames));
    tree.Write("models/big/physics.txt",
               "F10 1 1 a\n"
               "F299 1 2 b\n"
               "F300 1 3 c\n"
               "F20 1 4 d\n");

    Model model("models\\big\\big.x");
    // Running past the table does not fail the model: it loads, and the entries read before F300
    // stay.
    ASSERT_TRUE(model.loaded);
    ESkinMeshBase& base = model.Base();
    EXPECT_EQ(base.m_tNodePhysics[10].fRadius, 1.0f);
    EXPECT_EQ(base.m_tNodePhysics[299].fRadius, 2.0f);
    EXPECT_EQ(base.m_tNodePhysics[20].bHitSphere, 0);   // after the stop
    EXPECT_TRUE(tree.ConsoleSaid("ESkinMeshBase: MAX_NODE_PHYSICS exceeded!"));
    // Called directly, the loader reports the same stop by returning false.
    EXPECT_FALSE(base.LoadPhysics());
}

TEST(SkinModelFiles, CompanionFilesAreOptionalAndFoundBesideTheModel) {
    SkinTree tree;
    tree.Write("models/bare/bare.x", SoldierX());
    // A model in the data root finds its companions there.
    tree.Write("solo.x", SoldierX());
    tree.Write("sockets.txt", "root_socket Bip01\n");
    tree.Write("animations/solo_DEFAULT.bin", "");   // no track count: damaged
    tree.Write("death/particles.txt", "glowa1 0 0 0\n");

    // This model stays loaded to the end of the test. The data root does hold sockets, an
    // animation and a death folder, but they belong to solo.x and must not be used as a fallback
    // here.
    Model bare("models\\bare\\bare.x");
    ASSERT_TRUE(bare.loaded);
    ESkinMeshBase& base = bare.Base();
    EXPECT_STREQ(base.m_szFile, "bare.x");
    EXPECT_STREQ(base.m_szDir, "models\\bare");
    EXPECT_TRUE(base.m_Animations.empty());
    EXPECT_EQ(base.m_pSockets, nullptr);
    // The loaders return false when their file is absent, although the load of the model itself
    // succeeded without them.
    EXPECT_FALSE(base.LoadAnimationsDesc());
    EXPECT_FALSE(base.LoadSockets());
    EXPECT_FALSE(base.LoadPhysics());
    EXPECT_EQ(FileCacheManager.CountFiles(), 0);

    {
        // The inner scope releases solo before the last check, which expects its cached file to be
        // gone.
        Model solo("solo.x");
        ASSERT_TRUE(solo.loaded);
        EXPECT_STREQ(solo.Base().m_szDir, "");
        ASSERT_NE(solo.Base().m_pSockets, nullptr);
        EXPECT_STREQ(solo.Base().m_pSockets->szName, "root_socket");
        // The empty animation file still takes an entry, named "solo" after the suffix is cut.
        ASSERT_EQ(solo.Base().m_Animations.size(), 1u);
        EXPECT_STREQ(solo.Base().m_Animations[0]->szName, "solo");
        // The rag-doll files wait in the file cache while the model is loaded.
        EXPECT_EQ(FileCacheManager.CountFiles(), 1);
        EXPECT_NE(FileCacheManager.Open("death\\particles.txt"), nullptr);
    }
    EXPECT_EQ(FileCacheManager.CountFiles(), 0);
}

} // namespace
