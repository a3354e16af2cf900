// What the skinned model's readers refuse: a damaged line of "physics.txt",
// "animations_desc.txt" or "sockets.txt", a damaged animation file or model
// file, each refused whole with one console line naming the file and the line
// (or the part), while the lines around it still load.
#include "platform/Files.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshAnimation.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/skin/SkinTestSupport.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

using skintest::AnimationSetSource;
using skintest::FramesX;
using skintest::SkinTree;
using skintest::Track;

namespace {

// The four frames the descriptor lines in these tests refer to; names such as Bip01_Spina or
// Bip01_R_Hnad are deliberate near misses of them.
std::string ModelX() { return FramesX({{"Bip01", 0}, {"Bip01_Spine", 1}, {"Bip01_Head", 2}, {"Bip01_R_Hand", 1}}); }

// Exports a small one-track animation through the game's own writer. The assertion inside ends
// this helper but not the calling test, which carries on.
void WriteAnimation(const char* file) {
    // Parents come first in the list, so each folder exists before the one inside it is made.
    for (const char* folder : {"models", "models\\m", "models\\m\\animations"}) plat::MakeFolder(folder);
    AnimationSetSource set;
    set.tracks.push_back(Track("Bip01", {{0, 1, 0, 1}, {4800, 2, 0.5f, 1}}));
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimation(file, &set)) << file;
}

// Loads the test model for one scope and releases it at the end. Declare it after the SkinTree
// whose files it reads, so that it is destroyed before the tree.
class Model {
public:
    Model() { loaded = SkinMeshMgr.LoadSkinMesh("models\\m\\m.x", &instance); }
    ~Model() {
        // After a refused load there is no base, and so nothing to release.
        if (instance.m_pBase) SkinMeshMgr.ReleaseSkinMesh(instance.m_pBase);
    }
    // Dereferences the base without a check, so a test must assert loaded before calling this or
    // Physics.
    ESkinMeshBase& Base() { return *instance.m_pBase; }
    // The node physics entry of a frame.
    const strNodePhysics& Physics(const char* frame) { return Base().m_tNodePhysics[Base().FindFrame(frame)->iFrameIdx]; }

    ESkinMesh instance;
    bool loaded = false;
};

// One damaged line between two good ones: the damaged one is refused with its
// console line (line 2), the good ones load.
struct LineCase {
    const char* what;
    std::string line;
    // Matched as a piece of the console text, so it may stop before the parts that don't matter to
    // the case.
    const char* fault;   // what the console line says of it
};

TEST(SkinDescriptorFiles, ADamagedHitSphereLineIsRefusedWholeAndNamed) {
    // The fields are node, hit-sphere flag, radius and zone. 3e38 still fits a float and 1e39 does
    // not, yet both must be reported as out of range, while nan counts as no number at all.
    const LineCase cases[] = {
        {"junk for the flag", "Bip01_Spine x 4 gorny_tulow", "hit-sphere flag is not a number"},
        {"junk for the radius", "Bip01_Spine 1 abc gorny_tulow", "radius is not a number"},
        {"a negative radius", "Bip01_Spine 1 -4 gorny_tulow", "radius -4 is not within 0 .. 1e+06"},
        {"a huge radius", "Bip01_Spine 1 3e38 gorny_tulow", "radius 3e+38 is not within"},
        {"a radius past the float range", "Bip01_Spine 1 1e39 gorny_tulow", "radius 1e+39 is not within"},
        {"a radius not a number", "Bip01_Spine 1 nan gorny_tulow", "radius is not a number"},
        {"a node the model lacks", "Bip01_Spina 1 4 gorny_tulow", "node \"Bip01_Spina\" is not a node of the model"},
    };
    // Each case gets its own tree and model, so nothing stored for one can make the next one pass.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        SkinTree tree;
        tree.Write("models/m/m.x", ModelX());
        // The damaged line sits in the middle: the first good line shows that loading had begun,
        // the last that it went on after the refusal.
        tree.Write("models/m/physics.txt", "Bip01_Head 1 11 glowa\n" + c.line + "\nBip01_R_Hand 1 5 prawa_reka\n");
        Model model;
        ASSERT_TRUE(model.loaded);
        EXPECT_EQ(model.Physics("Bip01_Head").fRadius, 11.0f);
        EXPECT_EQ(model.Physics("Bip01_R_Hand").fRadius, 5.0f);
        const strNodePhysics& spine = model.Physics("Bip01_Spine");
        // In most cases the flag 1 ahead of the fault is readable by itself, so a reader that
        // stored fields as it went would leave 1 here.
        EXPECT_EQ(spine.bHitSphere, 0) << "nothing of the refused line is stored";
        EXPECT_EQ(spine.fRadius, 0.0f);
        EXPECT_STREQ(spine.szZone, "");
        EXPECT_TRUE(tree.ConsoleSaid("ERROR in ESkinMeshBase: models\\m\\physics.txt, line 2: ")) << tree.ConsoleText();
        EXPECT_TRUE(tree.ConsoleSaid(c.fault)) << tree.ConsoleText();
        EXPECT_TRUE(tree.ConsoleSaid("; line refused"));
    }
}

TEST(SkinDescriptorFiles, ADamagedAnimationDescriptionIsRefusedAndTheAnimationKeepsItsDefaults) {
    // The fields are animation, pitch, yaw, roll and speed. 1e400 overflows even a double, so that
    // case expects the word speed and leaves open how the value is printed.
    const LineCase cases[] = {
        {"junk for the yaw", "stoi 0 zz 0 1.5", "yaw is not a number"},
        {"a huge pitch", "stoi 1e30 0 0 1.5", "pitch 1e+30 is not within"},
        {"a roll not a number", "stoi 0 0 -nan 1.5", "roll is not a number"},
        {"a negative speed", "stoi 0 0 0 -2", "speed -2 is not within"},
        {"a speed past the double range", "stoi 0 0 0 1e400", "speed"},
        {"an animation the folder lacks", "stoj 0 90 0 1.5", "animation \"stoj\" is not in the model's animations folder"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        SkinTree tree;
        tree.Write("models/m/m.x", ModelX());
        // Both animations exist on disk, so stoj fails for its name alone and stoi is there to be
        // checked for defaults.
        for (const char* file : {"idzie.bin", "stoi.bin"}) WriteAnimation((std::string("models\\m\\animations\\") + file).c_str());
        tree.Write("models/m/animations/animations_desc.txt", "idzie 0 90 0 2\n" + c.line + "\n");
        Model model;
        ASSERT_TRUE(model.loaded);
        const ESkinMeshBase& base = model.Base();
        const strSkinAnimation& walk = *base.m_Animations[size_t(base.FindAnimation("idzie"))];
        EXPECT_EQ(walk.fYaw, 90.0f);
        EXPECT_EQ(walk.dSpeed, 2.0);
        const strSkinAnimation& stand = *base.m_Animations[size_t(base.FindAnimation("stoi"))];
        EXPECT_EQ(stand.fPitch, 0.0f);
        EXPECT_EQ(stand.fYaw, 0.0f);
        EXPECT_EQ(stand.fRoll, 0.0f);
        // The default speed is 1, not 0, and differs from the 1.5 in the damaged lines, so a value
        // leaking from a refused line would show.
        EXPECT_EQ(stand.dSpeed, 1.0);
        EXPECT_TRUE(tree.ConsoleSaid("ERROR in ESkinMeshBase: models\\m\\animations\\animations_desc.txt, line 2: "))
            << tree.ConsoleText();
        EXPECT_TRUE(tree.ConsoleSaid(c.fault)) << tree.ConsoleText();
    }
}

TEST(SkinDescriptorFiles, ADamagedSocketLineAddsNoSocket) {
    // The fields are socket, bone, offset x, y, z and then pitch, yaw, roll; the q stands in the
    // place of y, the inf in that of yaw.
    const LineCase cases[] = {
        {"junk for an offset", "bron Bip01_R_Hand 8 q 1 0 90 0", "offset y is not a number"},
        {"an offset beyond the world", "bron Bip01_R_Hand 8 -2e9 1 0 90 0", "offset y -2e+09 is not within"},
        {"an angle not a number", "bron Bip01_R_Hand 8 -2 1 0 inf 0", "yaw is not a number"},
        {"a bone the model lacks", "bron Bip01_R_Hnad 8 -2 1 0 90 0", "bone \"Bip01_R_Hnad\" is not a node of the model"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        SkinTree tree;
        tree.Write("models/m/m.x", ModelX());
        // The good lines also cover two allowances: a bone name in lower case still finds
        // Bip01_Head, and a socket may be given by its name alone.
        tree.Write("models/m/sockets.txt", "oczy bip01_head 0 9 9 0 0 0\n" + c.line + "\ngogle\n");
        Model model;
        ASSERT_TRUE(model.loaded);
        std::vector<std::string> names;
        for (const strSkinMeshSocket* s = model.Base().m_pSockets; s; s = s->pNext) names.emplace_back(s->szName);
        EXPECT_EQ(names, (std::vector<std::string>{"gogle", "oczy"}));
        EXPECT_TRUE(tree.ConsoleSaid("ERROR in ESkinMeshBase: models\\m\\sockets.txt, line 2: ")) << tree.ConsoleText();
        EXPECT_TRUE(tree.ConsoleSaid(c.fault)) << tree.ConsoleText();
    }
}

TEST(SkinDescriptorFiles, ALineTooLongForTheBufferIsOneRefusedLineNotSeveralRecords) {
    SkinTree tree;
    tree.Write("models/m/m.x", ModelX());
    // The tail of the long line would read as a line naming the head.
    tree.Write("models/m/physics.txt", "Bip01_Spine 1 4 a" + std::string(300, ' ') + "Bip01_Head 1 99 b\nBip01_R_Hand 1 5 c\n");
    Model model;
    ASSERT_TRUE(model.loaded);
    EXPECT_EQ(model.Physics("Bip01_Head").fRadius, 0.0f);
    // The start of the line is a valid record too, but must not be stored either.
    EXPECT_EQ(model.Physics("Bip01_Spine").fRadius, 0.0f);
    // The reader has to skip to the real end of the long line, or this next record would be lost.
    EXPECT_EQ(model.Physics("Bip01_R_Hand").fRadius, 5.0f);
    EXPECT_TRUE(tree.ConsoleSaid("models\\m\\physics.txt, line 1: the line is 256 characters or longer; line refused"))
        << tree.ConsoleText();
}

// ---- the animation file ---------------------------------------------------------

// Where the numbers of a one-track file lie.
constexpr size_t kTicksAt = 4, kPeriodAt = 12, kPoseAt = 20 + 128, kKeysAt = kPoseAt + 40, kTimesAt = kKeysAt + 4;

// Goes through the tree's string reader and turns its characters into unsigned bytes, so values
// above 127 survive the round trip.
std::vector<uint8_t> ReadBytes(SkinTree& tree, const std::string& file) {
    const std::string text = tree.Read(file);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Copies with memcpy because the offsets need not be aligned. There is no bounds check: at + 4
// must lie within the vector.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// Writes the float's bit pattern, so infinities and NaNs reach the file unchanged.
void PutF32(std::vector<uint8_t>& b, size_t at, float v) { PutU32(b, at, std::bit_cast<uint32_t>(v)); }
void PutF64(std::vector<uint8_t>& b, size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }

// Exports a good file, damages one thing in it, and expects the loader to name the place and the
// fault and to leave the caller's animation as it was.
TEST(SkinAnimationFile, AFileWithAValueNoAnimationCanMeanIsRefusedWhole) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas can capture nothing. The damaging values are
        // picked for their effect: a key count of 0x40000000 times 4 bytes is 2^32, which would
        // wrap to 0 in 32-bit arithmetic, and a first key time of 9000 lies after the second key
        // at 4800.
        void (*damage)(std::vector<uint8_t>&);
        // Where the fault is reported: the header, a track with its number counted from 1 and its
        // name, or the end of the file.
        const char* where;
        const char* fault;
    } cases[] = {
        {"ticks per second not a number", [](auto& b) { PutF64(b, kTicksAt, std::nan("")); }, "header",
         "ticks per second is not a finite number"},
        {"negative ticks per second", [](auto& b) { PutF64(b, kTicksAt, -4800); }, "header", "ticks per second -4800"},
        {"a period of 4.29e9 seconds", [](auto& b) { PutF64(b, kPeriodAt, 4.29e9); }, "header", "period 4.29e+09"},
        {"a pose translation of 1e32", [](auto& b) { PutF32(b, kPoseAt + 4, 1e32f); }, "track 1 (\"Bip01\")",
         "pose translation 1e+32 is not within"},
        {"a pose rotation of infinity", [](auto& b) { PutU32(b, kPoseAt + 12, 0x7F800000u); }, "track 1 (\"Bip01\")",
         "pose rotation is not a finite number"},
        {"a key count past the bytes", [](auto& b) { PutU32(b, kKeysAt, 0x40000000u); }, "track 1 (\"Bip01\")",
         "key count counts more entries than the bytes left hold"},
        {"key times going back", [](auto& b) { PutF32(b, kTimesAt, 9000.0f); }, "track 1 (\"Bip01\")",
         "translation key times go back in time"},
        {"a key translation not a number", [](auto& b) { PutU32(b, kTimesAt + 24 + 4, 0x7FC00000u); },
         "track 1 (\"Bip01\")", "key translation is not a finite number"},
        {"a key scale of -1e9", [](auto& b) { PutF32(b, b.size() - 4, -1e9f); }, "track 1 (\"Bip01\")",
         "key scale -1e+09 is not within"},
        {"cut inside the keys", [](auto& b) { b.resize(b.size() - 7); }, "track 1 (\"Bip01\")", "key count counts more"},
        {"bytes after the last track", [](auto& b) { b.resize(b.size() + 70000, 0x41); }, "end",
         "70000 bytes follow the last track"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SkinTree tree;
        WriteAnimation("models\\m\\animations\\idzie.bin");
        std::vector<uint8_t> bytes = ReadBytes(tree, "models/m/animations/idzie.bin");
        // Makes sure the file reaches past the key times of both keys, 24 bytes from offset 192,
        // before fixed offsets are used on it.
        ASSERT_GT(bytes.size(), kTimesAt + 24);
        c.damage(bytes);
        tree.Write("models/m/animations/idzie.bin", std::string(bytes.begin(), bytes.end()));
        strSkinAnimation animation;
        EXPECT_FALSE(SkinMeshAnimation.Load_Animation_From_Bin_File("models\\m\\animations\\idzie.bin", &animation));
        EXPECT_EQ(animation.iNumTracks, 0u);
        EXPECT_TRUE(animation.pTracks.empty());
        // The header is intact in most of the cases, so this shows that even values read correctly
        // before the fault are held back until the whole file has passed.
        EXPECT_EQ(animation.dTicksPerSecond, 0.0) << "nothing of a refused file is stored";
        const std::string line = std::string("ERROR in ESkinMeshAnimation::Load_Animation_From_Bin_File(): "
                                             "models\\m\\animations\\idzie.bin, ") + c.where + ": ";
        EXPECT_TRUE(tree.ConsoleSaid(line)) << tree.ConsoleText();
        EXPECT_TRUE(tree.ConsoleSaid(c.fault)) << tree.ConsoleText();
        EXPECT_TRUE(tree.ConsoleSaid("; file refused"));
        SkinMeshAnimation.Shutdown();
    }
}

// The counterpart of the cases above: the same exported file without damage loads, so their
// refusals come from the damage and not from the writer.
TEST(SkinAnimationFile, TheUndamagedFileStillLoads) {
    SkinTree tree;
    WriteAnimation("models\\m\\animations\\idzie.bin");
    strSkinAnimation animation;
    ASSERT_TRUE(SkinMeshAnimation.Load_Animation_From_Bin_File("models\\m\\animations\\idzie.bin", &animation));
    EXPECT_EQ(animation.iNumTracks, 1u);
    // The two keys written by WriteAnimation, at 0 and 4800.
    EXPECT_EQ(animation.pTracks[0].iNumKeys, 2u);
    EXPECT_FALSE(tree.ConsoleSaid("refused"));
    SkinMeshAnimation.Shutdown();
}

// ---- the model file -----------------------------------------------------------

TEST(SkinModelFile, AFramePlacedBeyondTheWorldOrNotANumberRefusesTheModel) {
    const struct {
        const char* what;
        // Sixteen numbers row by row; the translation is the first three of the last row. The two
        // cases put the excess in the translation and in the scale, both past the limit of 1e6.
        const char* matrix;
    } cases[] = {
        {"a frame at 1e32", "1,0,0,0, 0,1,0,0, 0,0,1,0, 1e32,0,0,1;;"},
        {"a scale past the world", "3e7,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SkinTree tree;
        // The matrix belongs to a nested frame, so a fault below the root must still refuse the
        // whole model.
        tree.Write("models/m/m.x", std::string("xof 0303txt 0032\nFrame Bip01 {\n Frame Bip01_Spine {\n"
                                               "  FrameTransformMatrix { ") + c.matrix + " }\n }\n}\n");
        ESkinMesh instance;
        EXPECT_FALSE(SkinMeshMgr.LoadSkinMesh("models\\m\\m.x", &instance));
        // The instance must be left without a base, which is also what Model's destructor relies
        // on after a failed load.
        EXPECT_EQ(instance.m_pBase, nullptr);
        // The model reader refuses the number where it reads it, naming the
        // file and the template it was in.
        EXPECT_TRUE(tree.ConsoleSaid("models\\m\\m.x: FrameTransformMatrix: a number is not a finite float within 1e6"))
            << tree.ConsoleText();
    }
    SkinTree tree;
    // The same file shape with an ordinary offset of 10, 20, 30 must load, so the refusals above
    // are due to the numbers and not to the frame layout.
    tree.Write("models/m/m.x", "xof 0303txt 0032\nFrame Bip01 {\n Frame Bip01_Spine {\n"
                               "  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1;; }\n }\n}\n");
    Model model;
    EXPECT_TRUE(model.loaded) << tree.ConsoleText();
    EXPECT_FALSE(tree.ConsoleSaid("refused"));
}

// ---- the sample data --------------------------------------------------------------

TEST(SkinSampleModels, EveryModelOfTheSampleDataLoadsWithoutARefusal) {
    SkinTree tree;
    // Works on a copy inside the test's own tree, where the loader's relative paths lead, so the
    // source data is never written to.
    std::filesystem::copy(std::string(ZORV_SOURCE_DATA_DIR) + "/models", tree.Root() + "/models",
                          std::filesystem::copy_options::recursive);
    {
        // The inner scope destroys the soldier before DeleteAllSkinMeshes is called at the end.
        ESkinMesh soldier;
        soldier.Create("models\\zolnierz\\zolnierz.x");
        ASSERT_TRUE(soldier.m_bCreated) << tree.ConsoleText();
        const ESkinMeshBase& base = *soldier.m_pBase;
        int spheres = 0;
        // Adding up the flag counts the spheres, since a set flag is 1.
        for (const strNodePhysics& node : base.m_tNodePhysics) spheres += node.bHitSphere;
        // This and the counts below are those of the shipped sample files; when that data is
        // edited they have to be updated with it.
        EXPECT_EQ(spheres, 22);
        int sockets = 0;
        for (const strSkinMeshSocket* s = base.m_pSockets; s; s = s->pNext) ++sockets;
        EXPECT_EQ(sockets, 5);
        EXPECT_EQ(base.m_Animations.size(), 27u);
        // An animation whose file was refused would have zero tracks, so this catches a silent
        // loss that the count of 27 could miss.
        for (const auto& animation : base.m_Animations) EXPECT_GT(animation->iNumTracks, 0u) << animation->szName;
        ASSERT_NE(soldier.m_pRagDoll, nullptr);
        EXPECT_EQ(soldier.m_pRagDoll->m_iNumParticles, 122);
        EXPECT_EQ(soldier.m_pRagDoll->m_DistanceConstraints.size(), 825u);
        EXPECT_EQ(soldier.m_pRagDoll->m_SelfCollisionConstraints.size(), 6u);
    }
    {
        ESkinMesh guide;
        guide.Create("models\\prowadnica\\prowadnica.x");
        ASSERT_TRUE(guide.m_bCreated) << tree.ConsoleText();
        int sockets = 0;
        for (const strSkinMeshSocket* s = guide.m_pBase->m_pSockets; s; s = s->pNext) ++sockets;
        EXPECT_EQ(sockets, 2);
        for (const auto& animation : guide.m_pBase->m_Animations) EXPECT_GT(animation->iNumTracks, 0u) << animation->szName;
    }
    // Checked after both models, so a single refused line or logged error in either one fails the
    // test, even where loading went on.
    EXPECT_FALSE(tree.ConsoleSaid("refused")) << tree.ConsoleText();
    EXPECT_FALSE(tree.ConsoleSaid("ERROR")) << tree.ConsoleText();
    SkinMeshMgr.DeleteAllSkinMeshes();
}

} // namespace
