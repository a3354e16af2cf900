// The sample soldier in data/models/zolnierz as its generator makes it: the
// same bytes on every run and in the tree, a model whose every skin bone has a
// frame, animations that move, and descriptor and rag-doll files the readers
// take whole.
#include "platform/Files.h"
#include "platform/mesh/MeshHierarchy.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/PlainHierarchy.h"
#include "tools/chargen/Soldier.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using skintest::SkinTree;

namespace {

// Every file below a folder, by its path relative to it.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    // Keys are paths relative to the folder, written with forward slashes, so two copies of the
    // model in different places give equal maps. The map sorts its keys, which keeps the order of
    // the directory walk out of the comparison.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps line endings as they are on disk; text mode could hide a difference on
        // Windows, and this map is used for byte-for-byte checks.
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[fs::relative(entry.path(), folder).generic_string()] = bytes.str();
    }
    return files;
}

// The soldier made into a fresh data tree.
class Soldier : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests below can
    // rely on the files having been written.
    void SetUp() override { ASSERT_TRUE(chargen::WriteSoldier(tree.Root())); }

    // Splits one of the generated text files into words, line by line, on any run of spaces or
    // tabs.
    std::vector<std::vector<std::string>> Lines(const std::string& file) const {
        std::vector<std::vector<std::string>> lines;
        std::istringstream text(tree.Read("models/zolnierz/" + file));
        for (std::string line; std::getline(text, line);) {
            std::istringstream words(line);
            std::vector<std::string> fields;
            for (std::string word; words >> word;) fields.push_back(word);
            // Blank lines are dropped, so each row handed back has at least a first field and
            // callers may print fields[0] before they check the row's length.
            if (!fields.empty()) lines.push_back(fields);
        }
        return lines;
    }

    // The framework builds a new fixture for each test, so every test works on its own tree and
    // its own copy of the soldier.
    SkinTree tree;
};

// Children hang off the first child and are chained as siblings, so a frame counts itself, what is
// below it and what stands beside it. Called on a frame inside the tree it would count that
// frame's later siblings too; the root is the frame to pass.
uint32_t CountFrames(const plat::Frame* frame) {
    return frame ? 1 + CountFrames(frame->pFrameFirstChild) + CountFrames(frame->pFrameSibling) : 0;
}

// Walks the siblings in a loop and goes down by recursion, so a frame's own containers come before
// those below it. The pointers are borrowed and last only as long as the hierarchy.
std::vector<const plat::MeshContainer*> Containers(const plat::Frame* frame) {
    std::vector<const plat::MeshContainer*> out;
    for (; frame; frame = frame->pFrameSibling) {
        for (const plat::MeshContainer* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) out.push_back(c);
        auto below = Containers(frame->pFrameFirstChild);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// The 49 names every character binds, in slot order.
std::vector<std::string> BoneSlotNames() {
    // These 25 names and the 24 finger names added below make the 49.
    std::vector<std::string> names = {"Bip01",          "Bip01_Pelvis",   "Bip01_Spine",     "Bip01_Spine1",
                                      "Bip01_L_Thigh",  "Bip01_R_Thigh",  "Bip01_R_Calf",    "Bip01_R_Foot",
                                      "Bip01_R_Toe0",   "Bip01_R_Toe0Nub", "Bip01_L_Calf",   "Bip01_L_Foot",
                                      "Bip01_L_Toe0",   "Bip01_L_Toe0Nub", "Bip01_Neck",     "Bip01_Head",
                                      "Bip01_HeadNub",  "Bip01_L_Clavicle", "Bip01_R_Clavicle", "Bip01_R_UpperArm",
                                      "Bip01_R_Forearm", "Bip01_R_Hand",  "Bip01_L_UpperArm", "Bip01_L_Forearm",
                                      "Bip01_L_Hand"};
    // Two sides, three fingers and four joints give 24 names, right hand first: from
    // Bip01_R_Finger0 in slot 25, counted from zero, to Bip01_L_Finger2Nub in slot 48.
    for (const char* side : {"R", "L"})
        for (const char* finger : {"0", "1", "2"})
            for (const char* joint : {"", "1", "2", "Nub"})
                names.push_back(std::string("Bip01_") + side + "_Finger" + finger + joint);
    return names;
}

}  // namespace

TEST(SampleSoldierFiles, TheGeneratorRepeatsItselfByteForByteAndMatchesTheTree) {
    SkinTree tree;
    // Two folders, so the second run writes beside the first instead of over it and both results
    // are there to compare.
    const fs::path first = fs::path(tree.Root()) / "first", second = fs::path(tree.Root()) / "second";
    ASSERT_TRUE(chargen::WriteSoldier(first));
    ASSERT_TRUE(chargen::WriteSoldier(second));
    const auto made = FilesBelow(first / "models" / "zolnierz");
    EXPECT_EQ(made.size(), 40u);   // model, goggles, five textures, four descriptors, three rag-doll files, 27 animations
    // Map equality covers names, contents and the number of files at once.
    EXPECT_EQ(made, FilesBelow(second / "models" / "zolnierz"));
    // What is kept in git is what the generator makes: run make_character
    // into data/ after changing it.
    const auto kept = FilesBelow(fs::path(ZORV_SOURCE_DATA_DIR) / "models" / "zolnierz");
    for (const auto& [name, bytes] : made) {
        auto found = kept.find(name);
        // Stops the test, because the next line reads through the iterator.
        ASSERT_NE(found, kept.end()) << name << " is not in data/models/zolnierz";
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not the bytes
        // of a whole texture or model.
        EXPECT_TRUE(found->second == bytes) << name << " differs from the generator's";
    }
    // The loop shows that each generated file is kept; equal counts then rule out leftovers in the
    // tree that the generator no longer makes.
    EXPECT_EQ(kept.size(), made.size());
}

TEST_F(Soldier, TheModelIsABipedWithEveryBoneFramedAndWeightsSummingToOne) {
    test::LoadedHierarchy model;
    ASSERT_EQ(plat::LoadMeshHierarchyFromX(chargen::kSoldierModel, plat::kMeshManaged, model.alloc, &model.root,
                                           nullptr),
              plat::Result::Ok);
    // The 49 bones, the four equipment frames and the top frame with the body.
    EXPECT_STREQ(model.root->Name.c_str(), "zolnierz");
    EXPECT_EQ(CountFrames(model.root), 49u + 4u + 1u);
    // The count above would still hold if a bone were misnamed, so each slot name is looked up as
    // well.
    for (const std::string& name : BoneSlotNames()) EXPECT_NE(plat::FrameFind(model.root, name.c_str()), nullptr) << name;
    for (const char* gear : {"manierka", "menazka", "ladownica1", "ladownica2"})
        EXPECT_NE(plat::FrameFind(model.root, gear), nullptr) << gear;

    const auto containers = Containers(model.root);
    ASSERT_EQ(containers.size(), 2u);
    // Which container comes first depends on where the frames sit in the tree, so the body is told
    // apart by its skin data. If neither had any, body would be the second one and the next
    // assertion would stop the test before the skin is used.
    const plat::MeshContainer* body = containers[0]->pSkinInfo ? containers[0] : containers[1];
    const plat::MeshContainer* helmet = containers[0]->pSkinInfo ? containers[1] : containers[0];
    ASSERT_NE(body->pSkinInfo, nullptr);
    EXPECT_EQ(helmet->pSkinInfo, nullptr);
    EXPECT_EQ(plat::FrameFind(model.root, "Bip01_Head")->pMeshContainer, helmet) << "the helmet rides on the head";
    EXPECT_EQ(body->Materials.size(), 2u);
    EXPECT_EQ(helmet->Materials.size(), 1u);

    // Stands about 175 units tall from the floor.
    const plat::Mesh& mesh = *body->MeshData;
    // Both start far outside the model's size, so the first vertex replaces them.
    float low = 1e9f, high = -1e9f;
    for (uint32_t v = 0; v < mesh.GetNumVertices(); ++v) {
        low = std::min(low, mesh.Position(v).y);
        high = std::max(high, mesh.Position(v).y);
    }
    EXPECT_NEAR(low, 0.0f, 0.5f);
    EXPECT_NEAR(high, 175.0f, 2.0f);

    const plat::SkinInfo& skin = *body->pSkinInfo;
    // The skin stores its weights bone by bone, so the total for a vertex has to be gathered over
    // all bones. A vertex that no bone holds stays at 0 and fails the check below.
    std::vector<float> sums(mesh.GetNumVertices(), 0.0f);
    std::set<std::string> bones;
    for (uint32_t b = 0; b < skin.GetNumBones(); ++b) {
        bones.insert(skin.GetBoneName(b));
        EXPECT_NE(plat::FrameFind(model.root, skin.GetBoneName(b)), nullptr) << skin.GetBoneName(b);
        const plat::SkinInfo::Bone& bone = *skin.GetBone(b);
        for (size_t i = 0; i < bone.vertices.size(); ++i) sums[bone.vertices[i]] += bone.weights[i];
    }
    // Asserts instead of expecting, so a broken skin reports its first bad vertex and not one
    // message for each.
    for (uint32_t v = 0; v < sums.size(); ++v) ASSERT_NEAR(sums[v], 1.0f, 1e-5f) << "vertex " << v;
    // Blended across the joints: some vertices share two bones.
    EXPECT_EQ(skin.GetMaxVertexInfluences(), 2u);
    for (const char* moved : {"Bip01_Pelvis", "Bip01_Spine1", "Bip01_Head", "Bip01_L_Forearm", "Bip01_R_Calf"})
        EXPECT_TRUE(bones.count(moved)) << moved;

    // One palette holds every bone: a group per material.
    std::vector<plat::BoneCombination> groups;
    std::unique_ptr<plat::Mesh> blended;
    uint32_t influences = 0;
    // The palette is as large as the bone count, up to 64. When all bones fit, no group has to be
    // split for lack of room, which leaves the two materials of the body as the only reason for
    // separate groups.
    ASSERT_EQ(skin.ConvertToIndexedBlendedMesh(mesh, plat::kMeshManaged, std::min(64u, skin.GetNumBones()),
                                               &influences, groups, blended),
              plat::Result::Ok);
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_EQ(influences, 2u);
}

TEST_F(Soldier, TheAnimationsReadBackAndMoveArmsHeadAndLegs) {
    struct Expected {
        const char* file;
        double period;
    } files[] = {{"czujna_nuda_DEFAULT.bin", 2.0}, {"dol_idzie_przod.bin", 1.0}, {"gora_bron_n.bin", 1.0}};
    std::map<std::string, strSkinAnimation> animations;
    for (const Expected& e : files) {
        // References into a std::map stay valid while more entries are added, so each animation is
        // loaded straight into the slot it is later sampled from.
        strSkinAnimation& anim = animations[e.file];
        ASSERT_TRUE(SkinMeshAnimation.Load_Animation_From_Bin_File(
            (std::string("models\\zolnierz\\animations\\") + e.file).c_str(), &anim))
            << e.file;
        EXPECT_EQ(anim.iNumTracks, chargen::SoldierSkeleton().size()) << e.file;
        EXPECT_EQ(anim.dTicksPerSecond, 4800.0) << e.file;
        EXPECT_DOUBLE_EQ(anim.dPeriod, e.period) << e.file;
    }

    // The rotation of a bone's link field after sampling at a time, and its angle.
    auto sample = [&](const char* file, double time, const char* bone) {
        strAnimationLayer layer;
        layer.bLoop = 1;
        layer.dTime = time;
        // The link fields are shared by all calls, so they are cleared first, then filled from the
        // animation, and only then searched. Without the reset, a value from an earlier sample
        // could pass for this one.
        SkinMeshAnimation.ResetLinkFields();
        FillLinkFieldsWithMatrices(&animations[file], &layer);
        LinkField* link = nullptr;
        EXPECT_TRUE(SkinMeshAnimation.FindLinkField(bone, &link)) << bone;
        // Returned as a copy, because the next call resets the shared fields while the tests still
        // hold the earlier pose.
        return link ? *link : LinkField{};
    };
    auto angle = [](const Quat& a, const Quat& b) {
        // Twice the arc cosine of the dot product is the angle in radians between two rotations: a
        // dot of 0.966 gives about 0.52, or 30 degrees. The absolute value is there because q and
        // -q are the same rotation, and the cap at 1 because rounding just above it would make
        // acos return NaN.
        return 2 * std::acos(std::min(1.0f, std::fabs(Dot(QuaternionNormalize(a), QuaternionNormalize(b)))));
    };

    // The idle turns the head clearly and moves the arms holding the weapon
    // a little, and loops without a jump.
    const char* idle = "czujna_nuda_DEFAULT.bin";
    for (const auto& [bone, least] : {std::pair{"Bip01_L_UpperArm", 0.05f}, {"Bip01_R_UpperArm", 0.05f}, {"Bip01_Head", 0.25f}}) {
        const Quat start = sample(idle, 0.0, bone).qRotation;
        // Half a unit is a quarter of the idle's period of 2.0; the least angles are in radians.
        EXPECT_GT(angle(start, sample(idle, 0.5, bone).qRotation), least) << bone;
        EXPECT_LT(angle(start, sample(idle, 2.0, bone).qRotation), 1e-3f) << bone;
        // Time 2.25 must wrap to 0.25. A player that merely stopped at the last pose could pass
        // the check above, if that pose equals the first, but not this one.
        EXPECT_LT(angle(sample(idle, 0.25, bone).qRotation, sample(idle, 2.25, bone).qRotation), 1e-3f) << bone;
    }
    // Bones keep their place in the skeleton: the root near the hips' height.
    const LinkField root = sample(idle, 0.3, "Bip01");
    // The root may sway by 1.5 units, while the forearm's offset below has to hold to a
    // thousandth, since turning a joint must not stretch the limb.
    EXPECT_NEAR(root.vTranslation.y, 95.0f, 1.5f);
    EXPECT_NEAR(sample(idle, 0.3, "Bip01_L_Forearm").vTranslation.x, -28.0f, 1e-3f);

    // The walk swings the legs in turn; the aim lifts the arms forward and holds.
    const char* walk = "dol_idzie_przod.bin";
    // The walk's period is 1.0, so 0.25 and 0.75 lie half a cycle apart, at opposite ends of the
    // swing.
    const Quat leftAhead = sample(walk, 0.25, "Bip01_L_Thigh").qRotation;
    const Quat leftBehind = sample(walk, 0.75, "Bip01_L_Thigh").qRotation;
    EXPECT_GT(angle(leftAhead, leftBehind), 0.8f);
    // The right leg does what the left did half a cycle earlier, so its pose at 0.75 equals the
    // left one's at 0.25.
    EXPECT_LT(angle(leftAhead, sample(walk, 0.75, "Bip01_R_Thigh").qRotation), 1e-3f);
    const char* aim = "gora_bron_n.bin";
    EXPECT_GT(angle(sample(aim, 0.0, "Bip01_R_UpperArm").qRotation, Quat{}), 1.0f);
    EXPECT_LT(angle(sample(aim, 0.0, "Bip01_R_UpperArm").qRotation, sample(aim, 0.6, "Bip01_R_UpperArm").qRotation),
              1e-3f);
    // Released only after the last sample, since the lambda reads from these animations.
    for (auto& [file, anim] : animations) SkinMeshAnimation.ReleaseAnimation(&anim);
}

TEST_F(Soldier, TheModelBaseReadsEveryDescriptor) {
    ESkinMesh instance;
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh(chargen::kSoldierModel, &instance));
    ASSERT_NE(instance.m_pBase, nullptr);
    const ESkinMeshBase& base = *instance.m_pBase;

    // The idle, the upper body's aims with a bot's shot and reload, the lower
    // body's walk and stance set.
    ASSERT_EQ(base.m_Animations.size(), 27u);
    const int idle = base.FindAnimation("czujna_nuda");
    // A missing name gives a negative index, which the cast to size_t below would turn into a huge
    // one.
    ASSERT_GE(idle, 0);
    // The file is named czujna_nuda_DEFAULT.bin, yet the animation is found without that ending
    // and carries the default flag instead.
    EXPECT_EQ(base.m_Animations[size_t(idle)]->bDefault, 1);
    for (const auto& animation : base.m_Animations) {
        EXPECT_EQ(animation->dSpeed, 1.0) << animation->szName;
        EXPECT_EQ(animation->iNumTracks, chargen::SoldierSkeleton().size()) << animation->szName;
    }

    std::map<std::string, const strSkinMeshSocket*> sockets;
    // Sockets form a linked list. Keyed by name, two with the same name would fall together, so
    // the size check also shows that the five names differ.
    for (const strSkinMeshSocket* s = base.m_pSockets; s; s = s->pNext) sockets[s->szName] = s;
    ASSERT_EQ(sockets.size(), 5u);   // goggles, weapon, backpack, eyes, muzzle
    // Each name is asserted before it is used, because the map's index operator would add a null
    // pointer for a missing one.
    ASSERT_TRUE(sockets.count("oczy"));
    ASSERT_TRUE(sockets.count("lufa"));
    ASSERT_TRUE(sockets.count("gogle"));
    EXPECT_STREQ(sockets["gogle"]->szBoneName, "Bip01_Head");
    ASSERT_TRUE(sockets.count("bron"));
    EXPECT_STREQ(sockets["bron"]->szBoneName, "Bip01_R_Hand");
    EXPECT_EQ(sockets["bron"]->fYaw, 90.0f);

    std::set<std::string> zones;
    int spheres = 0;
    for (const strNodePhysics& node : base.m_tNodePhysics) {
        // Entries without a hit sphere are passed over; their radius and zone play no part here.
        if (!node.bHitSphere) continue;
        ++spheres;
        EXPECT_GT(node.fRadius, 0.0f) << node.szZone;
        zones.insert(node.szZone);
    }
    EXPECT_EQ(spheres, 22);
    // Several spheres may share a zone, so the sets are compared: each zone needs at least one
    // sphere, and no sphere may name a zone outside the generator's list.
    EXPECT_EQ(zones, std::set<std::string>(chargen::HitZones().begin(), chargen::HitZones().end()));
    // Comes last, because base and the socket pointers refer to what the manager hands out through
    // this instance.
    SkinMeshMgr.ReleaseSkinMesh(instance.m_pBase);
}

TEST_F(Soldier, TheRagDollFilesNameEveryParticleAndTieTheBody) {
    const auto particles = Lines("death/particles.txt");
    std::set<std::string> named;
    for (const auto& fields : particles) {
        // A row holds the particle's name, the bone it follows and three more fields; the length
        // is asserted before the second field is read.
        ASSERT_EQ(fields.size(), 5u) << fields[0];
        EXPECT_TRUE(named.insert(fields[0]).second) << fields[0] << " twice";
        // A bind height of exactly zero is taken as the sign that the bone is not in the skeleton.
        EXPECT_NE(chargen::BindPosition(fields[1]).y, 0.0f) << fields[0] << " follows no bone: " << fields[1];
    }
    EXPECT_EQ(named, std::set<std::string>(chargen::RagDollParticles().begin(), chargen::RagDollParticles().end()));
    // The fixed number notices a change that alters the generator's list and the file together,
    // which the comparison above would let through.
    EXPECT_EQ(named.size(), 122u);

    std::set<std::pair<std::string, std::string>> ties;
    for (const auto& fields : Lines("death/distance_constraints.txt")) {
        ASSERT_EQ(fields.size(), 8u);
        EXPECT_TRUE(named.count(fields[0]) && named.count(fields[1])) << fields[0] << " " << fields[1];
        // A tie has no direction, but the set stores pairs as written. The reversed pair is looked
        // up here and the same order is caught by the insert below, so "a b" followed by "b a"
        // fails as well as "a b" twice.
        EXPECT_FALSE(ties.count({fields[1], fields[0]})) << "tied twice: " << fields[0] << " " << fields[1];
        EXPECT_TRUE(ties.insert({fields[0], fields[1]}).second) << "tied twice: " << fields[0] << " " << fields[1];
    }
    auto tied = [&](const std::string& a, const std::string& b) { return ties.count({a, b}) || ties.count({b, a}); };
    // A segment's particles pairwise, a cap to its rings, a limb to the trunk.
    EXPECT_TRUE(tied("L_udo1", "L_udo9"));
    EXPECT_TRUE(tied("P_przedramie2", "P_przedramie7"));
    EXPECT_TRUE(tied("glowa1", "glowa8"));
    EXPECT_TRUE(tied("L_kolano3", "L_udo2"));
    EXPECT_TRUE(tied("L_kolano3", "L_lydka7"));
    EXPECT_TRUE(tied("P_lokiec1", "P_przedramie5"));
    EXPECT_TRUE(tied("P_poldupek4", "P_miednica1"));
    EXPECT_TRUE(tied("L_ramie1", "L_tulow2"));
    EXPECT_TRUE(tied("P_udo5", "miednica6"));
    EXPECT_FALSE(tied("L_lydka3", "P_lydka3")) << "the legs are tied only through the trunk";

    const auto limits = Lines("death/selfcollision_constraints.txt");
    EXPECT_GE(limits.size(), 3u);
    for (const auto& fields : limits) {
        ASSERT_EQ(fields.size(), 7u);
        // Four of the seven fields are particle names, in two pairs at 0 and 1 and at 4 and 5;
        // each must be a particle from the first file.
        for (size_t i : {0u, 1u, 4u, 5u}) EXPECT_TRUE(named.count(fields[i])) << fields[i];
    }
}
