// The skinned instance: its node table numbered like the model's frames with
// each node's layer membership, its bone slots and copied hit spheres, the
// bounds and world matrix, a model it refuses, its starting animation, the
// frame step's switches and its draw entries on the recording device.
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEffectMgr.h"
#include "engine/EEngine.h"
#include "objects/EEngineObject.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Recording.h"
#include "platform/mesh/Mesh.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/skin/SkinInstanceSupport.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/TempTree.h"
#include "tools/chargen/Soldier.h"
#include "ui/Panel.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

using skintest::FramesX;
using skintest::SkinTree;

namespace {

using namespace skininst;

// The walk starts at the node itself, so a node counts as below its own name: "Bip01_Neck" is
// below "Bip01_Neck". It climbs by iParent until that turns negative, and compares names exactly,
// case included.
bool IsBelow(const ESkinMesh& s, int32_t node, const char* ancestor) {
    for (; node >= 0; node = s.m_pNodes[node].iParent)
        if (std::string(s.m_pNodes[node].szName) == ancestor) return true;
    return false;
}

TEST(SkinInstance, TheSoldiersNodeTableFollowsItsFramesWithParentsFirst) {
    SkinTree tree;
    // The model has to be on disk before Create reads it, so this is an ASSERT: nothing after it
    // makes sense without the files.
    ASSERT_TRUE(chargen::WriteSoldier(tree.Root()));
    ESkinMesh soldier;
    soldier.Create("models\\zolnierz\\zolnierz.x");
    ASSERT_TRUE(soldier.m_bCreated) << tree.ConsoleText();
    ASSERT_EQ(int32_t(soldier.m_iNumNodes), soldier.m_pBase->m_iNumFrames);
    EXPECT_EQ(soldier.m_fRadius, 64.0f);   // no update has measured it yet

    // Children are counted from the parent links alone and compared with iNumChildren only after
    // the loop, because a parent is visited before its children and its count is not complete
    // until the end.
    std::vector<int32_t> children(soldier.m_iNumNodes, 0);
    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) {
        const strSkinMeshNode& n = soldier.m_pNodes[i];
        SCOPED_TRACE(n.szName);
        EXPECT_EQ(n.iIndex, int32_t(i));
        ASSERT_NE(n.pFrame, nullptr);
        EXPECT_EQ(n.pFrame->iFrameIdx, int32_t(i));
        EXPECT_EQ(n.pFrame->Name, n.szName);
        EXPECT_EQ(n.mLocal, n.pFrame->TransformationMatrix);
        EXPECT_EQ(n.pContainer, n.pFrame->pMeshContainer);
        // A parent's index is below its child's, so one forward pass over the table finds each
        // parent already handled. The root passes too, with -1 < 0.
        EXPECT_LT(n.iParent, int32_t(i));
        if (n.iParent >= 0) {
            ++children[size_t(n.iParent)];
            EXPECT_EQ(n.iDepth, soldier.m_pNodes[n.iParent].iDepth + 1);
        } else {
            EXPECT_EQ(n.iDepth, 0);
        }
        // The sibling and child links name the frames' own neighbours.
        const auto* sibling = static_cast<const ESkinMeshFrame*>(n.pFrame->pFrameSibling);
        const auto* child = static_cast<const ESkinMeshFrame*>(n.pFrame->pFrameFirstChild);
        // The links are table indices, not pointers, and -1 stands for no neighbour.
        EXPECT_EQ(n.iNextSibling, sibling ? sibling->iFrameIdx : -1);
        EXPECT_EQ(n.iFirstChild, child ? child->iFrameIdx : -1);

        // Spine1 and everything from the neck on play the upper body, the
        // head with all below its end node the face, the rest the lower body.
        const bool upper = std::string(n.szName) == "Bip01_Spine1" || IsBelow(soldier, int32_t(i), "Bip01_Neck");
        // IsBelow takes in Bip01_HeadNub itself, but Bip01_Head is matched only by name. A node
        // hung on the head beside the nub is therefore expected to be upper body without being
        // face.
        const bool face = std::string(n.szName) == "Bip01_Head" || IsBelow(soldier, int32_t(i), "Bip01_HeadNub");
        EXPECT_EQ(n.bUpperBody, upper ? 1 : 0);
        // Node 0, the root, belongs to neither half, so both of its flags are expected to be 0.
        // Apart from it, a node is in exactly one of the two.
        EXPECT_EQ(n.bLowerBody, !upper && i != 0 ? 1 : 0);
        EXPECT_EQ(n.bFace, face ? 1 : 0);
    }
    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) EXPECT_EQ(soldier.m_pNodes[i].iNumChildren, children[i]);

    // Every bone slot found its bone; the hit spheres came from the model.
    for (int slot = 0; slot < NUM_BONE_SLOTS; ++slot) ASSERT_NE(soldier.m_pBones[slot], nullptr) << slot;
    EXPECT_STREQ(soldier.m_pBones[BONE_HEAD]->szName, "Bip01_Head");
    EXPECT_STREQ(soldier.m_pBones[BONE_L_FINGER2NUB]->szName, "Bip01_L_Finger2Nub");
    EXPECT_EQ(soldier.m_pBones[BONE_HEAD]->Physics.fRadius, 11.0f);
    EXPECT_STREQ(soldier.m_pBones[BONE_HEAD]->Physics.szZone, "glowa");
    EXPECT_EQ(soldier.m_pBones[BONE_HEADNUB]->Physics.bSkipOwnSphere, 1);
    EXPECT_EQ(soldier.m_pBones[BONE_HEAD]->Physics.bSkipOwnSphere, 0);

    // Each part has a palette per attribute group and the bone set.
    ASSERT_GT(soldier.m_iNumParts, 0u);
    for (uint32_t p = 0; p < soldier.m_iNumParts; ++p) {
        const strSkinMeshPart& part = soldier.m_pParts[p];
        EXPECT_EQ(soldier.m_pNodes[part.iNode].pContainer, part.pContainer);
        // The palette table has a fixed size and only its front is filled: a part of two groups
        // has entries 0 and 1 set and null from entry 2 on.
        for (uint32_t g = 0; g < MAX_NUM_ATTRIBUTE_GROUPS; ++g)
            EXPECT_EQ(part.pPalettes[g] != nullptr, g < part.pContainer->NumAttributeGroups) << p << " " << g;
        EXPECT_NE(part.pBoneMatrices, nullptr);
    }
    ASSERT_EQ(soldier.m_iNumAnimations, 27u);
    // The addresses are compared, not the contents: the instance refers to the animations its
    // model owns, so it may use them only while it holds that model.
    for (uint32_t a = 0; a < 27; ++a) EXPECT_EQ(soldier.m_ppAnimations[a], soldier.m_pBase->m_Animations[a].get());

    // The address is taken before Destroy and afterwards only compared with the manager's slots,
    // never followed, since the model behind it may be gone by then.
    ESkinMeshBase* base = soldier.m_pBase;
    soldier.Destroy();
    EXPECT_FALSE(soldier.m_bCreated);
    EXPECT_EQ(soldier.m_pNodes, nullptr);
    EXPECT_EQ(soldier.m_pParts, nullptr);
    for (const ESkinMeshBase* slot : SkinMeshMgr.m_tSkinMeshes) EXPECT_NE(slot, base);
}

// The names here are chosen to separate rules that the soldier's skeleton could satisfy by
// accident: another head name, a child of Spine1 outside the neck chain, and two names that differ
// only in case.
TEST(SkinInstance, AHeadNamedGlowaBindsTheHeadSlotAndOnlyTheNeckWalkJoinsSpine1InTheUpperBody) {
    SkinTree tree;
    // Each pair is a frame name and its depth, and a frame hangs under the nearest earlier one
    // that is one level higher. Bip01_L_Clavicle at depth 3 is thus a child of Bip01_Neck, not of
    // the Jaw written just before it.
    tree.Write("models/man/man.x", FramesX({{"Bip01", 0},
                                            {"Bip01_Spine1", 1},
                                            {"Pouch", 2},   // Spine1's child before the neck chain
                                            {"Bip01_Neck", 2},
                                            {"Bip01_glowa", 3},
                                            {"Bip01_HeadNub", 4},
                                            {"Jaw", 5},
                                            {"Bip01_L_Clavicle", 3},
                                            {"Bip01_Pelvis", 1},
                                            {"Dup", 2},
                                            {"dup", 2}}));
    ESkinMesh man;
    man.Create("models\\man\\man.x");
    ASSERT_TRUE(man.m_bCreated);
    ASSERT_NE(man.m_pBones[BONE_HEAD], nullptr);
    EXPECT_STREQ(man.m_pBones[BONE_HEAD]->szName, "Bip01_glowa");
    struct Case {
        const char* name;
        int upper, lower, face;
    } cases[] = {
        {"Bip01", 0, 0, 0},        {"Bip01_Spine1", 1, 0, 0},     {"Pouch", 0, 1, 0},
        {"Bip01_Neck", 1, 0, 0},   {"Bip01_glowa", 1, 0, 1},      {"Bip01_HeadNub", 1, 0, 1},
        {"Jaw", 1, 0, 1},          {"Bip01_L_Clavicle", 1, 0, 0}, {"Bip01_Pelvis", 0, 1, 0},
    };
    // Pouch is the telling row: its parent Spine1 is upper body, yet Pouch is lower, because
    // Spine1 joins by its own name while the neck brings all that hangs below it.
    for (const Case& c : cases) {
        strSkinMeshNode* node = nullptr;
        ASSERT_TRUE(man.FindNode(c.name, &node)) << c.name;
        EXPECT_EQ(node->bUpperBody, c.upper) << c.name;
        EXPECT_EQ(node->bLowerBody, c.lower) << c.name;
        EXPECT_EQ(node->bFace, c.face) << c.name;
    }

    // Two nodes of one name (in any case): the first in table order answers.
    strSkinMeshNode *dup = nullptr, *second = nullptr;
    ASSERT_TRUE(man.FindNode("DUP", &dup));
    ASSERT_TRUE(man.FindNode("dup", &second));
    EXPECT_EQ(dup, second);
    EXPECT_STREQ(dup->szName, "Dup");
    // The two nodes are neighbours in the table, so dup[1] is the second one. Different
    // translations show which of them GetNodePosition reads.
    dup[0].mCombined = MatrixTranslation(1, 2, 3);
    dup[1].mCombined = MatrixTranslation(7, 8, 9);
    ASSERT_EQ(dup[1].iIndex, dup[0].iIndex + 1);
    Vec3 at;
    ASSERT_TRUE(man.GetNodePosition("dup", &at));
    EXPECT_EQ(at, (Vec3{1, 2, 3}));
    // The head slot accepts the name Bip01_glowa, but a lookup by name does not translate: this
    // model has no node called Bip01_Head, so the search fails.
    EXPECT_FALSE(man.GetNodePosition("Bip01_Head", &at));
    EXPECT_FALSE(man.GetNodePosition(nullptr, &at));
    EXPECT_FALSE(man.FindNode("Dup", nullptr));
    // A failed lookup also clears the output. dup still pointed at a valid node before this call,
    // so a caller cannot go on using an earlier result by mistake.
    EXPECT_FALSE(man.FindNode("Nobody", &dup));
    EXPECT_EQ(dup, nullptr);
}

TEST(SkinInstance, TheBoxSurroundsTheHitSpheresOrIsThePositionAlone) {
    SkinTree tree;
    tree.Write("models/man/man.x", FramesX({{"Bip01", 0}, {"Bip01_Head", 1}, {"Bip01_HeadNub", 2}, {"Hand", 1}}));
    // A line gives the node, whether it has a hit sphere, the radius and the zone. Hand has a
    // radius of 20 but a 0 flag, and Bip01_HeadNub has no line at all, so two spheres remain.
    tree.Write("models/man/physics.txt", "Bip01 1 10 tulow\nBip01_Head 1 5 glowa\nHand 0 20 reka\n");
    tree.Write("models/bare/bare.x", FramesX({{"Bip01", 0}, {"Hand", 1}}));
    ESkinMesh man, bare;
    man.Create("models\\man\\man.x");
    bare.Create("models\\bare\\bare.x");
    ASSERT_TRUE(man.m_bCreated && bare.m_bCreated);
    EXPECT_EQ(man.m_fRadius, 64.0f);

    strSkinMeshNode* node = nullptr;
    ASSERT_TRUE(man.FindNode("Bip01", &node));
    // No Update runs in this test, so the bone matrices are written by hand. The box takes a
    // sphere's centre from the translation in mCombined.
    node->mCombined = MatrixTranslation(100, 0, 0);
    ASSERT_TRUE(man.FindNode("Bip01_Head", &node));
    node->mCombined = MatrixTranslation(100, 30, 0);
    ASSERT_TRUE(man.FindNode("Hand", &node));   // no sphere: it does not count
    node->mCombined = MatrixTranslation(500, 500, 500);
    const Vec3 position{100, 0, 0};
    man.SetPosition(&position);
    // The body sphere spans x 90 to 110 and y and z -10 to 10; the head sphere at y = 30 with
    // radius 5 reaches up to y = 35. The union is this box, and Hand at 500 would have stretched
    // it far beyond.
    EXPECT_EQ(man.m_vMin, (Vec3{90, -10, -10}));
    EXPECT_EQ(man.m_vMax, (Vec3{110, 35, 10}));
    // The radius is measured from the instance's position, not from the middle of the box: from
    // (100, 0, 0) the farthest corner lies (10, 35, 10) away.
    EXPECT_FLOAT_EQ(man.m_fRadius, Length(Vec3{10, 35, 10}));
    EXPECT_EQ(man.m_mWorld, MatrixTranslation(100, 0, 0));

    // Moving changes the world matrix at once; the spheres' box waits for
    // the bones, a box without spheres follows at once.
    const Vec3 moved{0, 0, 50}, scale{2, 2, 2};
    man.SetPosition(&moved);
    man.SetScale(&scale);
    // Scaling comes first and translation second, so the instance stands at z = 50. In the
    // opposite order the scale would double the offset to 100.
    EXPECT_EQ(man.m_mWorld, MatrixScaling(2, 2, 2) * MatrixTranslation(0, 0, 50));
    EXPECT_EQ(man.m_vMin, (Vec3{90, -10, -10}));
    bare.SetPosition(&moved);
    EXPECT_EQ(bare.m_vMin, moved);
    EXPECT_EQ(bare.m_vMax, moved);
    EXPECT_EQ(bare.m_fRadius, 0.0f);
    bare.SetPosition(nullptr);   // nothing to take
    EXPECT_EQ(bare.m_vMin, moved);
}

TEST(SkinInstance, NodesPastTheModelsHitSphereTableHaveNone) {
    SkinTree tree;
    std::vector<std::pair<std::string, int>> frames{{"Bip01", 0}};
    // Ni lands at index i because the frames are numbered in the order written. The table ends up
    // with MAX_NODE_PHYSICS + 5 nodes, five more than there are hit sphere entries.
    for (int i = 1; i < MAX_NODE_PHYSICS + 5; ++i) frames.push_back({"N" + std::to_string(i), 1});
    tree.Write("models/many/many.x", FramesX(frames));
    tree.Write("models/many/physics.txt", "N299 1 4 reka\n");
    ESkinMesh many;
    many.Create("models\\many\\many.x");
    ASSERT_TRUE(many.m_bCreated);
    ASSERT_EQ(many.m_iNumNodes, uint32_t(MAX_NODE_PHYSICS + 5));
    strSkinMeshNode* node = nullptr;
    // N299 is written out here and in physics.txt and must be the last node with an entry, as the
    // next check demands. If MAX_NODE_PHYSICS changes, both names have to change with it.
    ASSERT_TRUE(many.FindNode("N299", &node));
    EXPECT_EQ(node->iIndex, MAX_NODE_PHYSICS - 1);
    EXPECT_EQ(node->Physics.fRadius, 4.0f);
    for (uint32_t i = MAX_NODE_PHYSICS; i < many.m_iNumNodes; ++i)
        EXPECT_EQ(many.m_pNodes[i].Physics.bHitSphere, 0) << i;
}

// A model may hang tens of thousands of frames side by side under one parent:
// the instance walks them without running out of call stack, in the order the
// model numbered them.
TEST(SkinInstance, AVeryLongChainOfSiblingFramesIsNumberedInOrder) {
    SkinTree tree;
    constexpr int kFrames = 60000;
    std::vector<std::pair<std::string, int>> frames{{"Bip01", 0}};
    for (int i = 1; i < kFrames; ++i) frames.push_back({"N" + std::to_string(i), 1});
    // Bip01 and the N frames take indices 0 to 59999, so the neck becomes 60000 and the head
    // 60001. The neck is the last sibling, which forces the search for it through the whole chain.
    frames.push_back({"Bip01_Neck", 1});
    frames.push_back({"Bip01_Head", 2});
    tree.Write("models/chain/chain.x", FramesX(frames));
    ESkinMesh chain;
    chain.Create("models\\chain\\chain.x");
    ASSERT_TRUE(chain.m_bCreated) << tree.ConsoleText();
    ASSERT_EQ(chain.m_iNumNodes, uint32_t(kFrames + 2));
    // The loop starts at 1 because the root has no parent to compare. ASSERT stops at the first
    // wrong node instead of reporting tens of thousands of them.
    for (uint32_t i = 1; i < chain.m_iNumNodes; ++i) {
        const strSkinMeshNode& n = chain.m_pNodes[i];
        const int32_t parent = n.pFrame->Name == "Bip01_Head" ? int32_t(kFrames) : 0;
        ASSERT_EQ(n.pFrame->iFrameIdx, int32_t(i));
        ASSERT_EQ(n.iParent, parent) << n.szName;
    }
    // The 59999 N frames and the neck make 60000 direct children; the head is not among them, as
    // it hangs under the neck.
    EXPECT_EQ(chain.m_pNodes[0].iNumChildren, kFrames);
    strSkinMeshNode* head = nullptr;
    ASSERT_TRUE(chain.FindNode("Bip01_Head", &head));
    EXPECT_EQ(head->bUpperBody, 1);   // the neck's walk reached below it
    // N1 is a sibling of the neck, so this shows that the walk from the neck goes down only and
    // does not spill over to its neighbours.
    EXPECT_EQ(chain.m_pNodes[1].bUpperBody, 0);
}

TEST(SkinInstance, AModelWithoutFramesOrWithTooManyGroupsInAPartIsRefused) {
    SkinTree tree;
    // The two models stand on either side of the limit: 50 groups are still accepted and 51 are
    // refused.
    tree.Write("models/g50/g50.x", GroupsModelX(50));
    tree.Write("models/g51/g51.x", GroupsModelX(51));
    struct Case {
        const char* file;
        bool created;
        const char* line;
    } cases[] = {
        {"models\\g50\\g50.x", true, nullptr},
        {"models\\g51\\g51.x", false, "ERROR in SkinMesh: MAX_NUM_ATTRIBUTE_GROUPS exceeded!"},
        {"models\\empty\\empty.x", false,
         "ERROR in ESkinMesh::Create(): m_iNumNodes==0 - Nie ma Nodesow..., file=models\\empty\\empty.x"},
    };
    // A file always gives a frame: a model without any is put in the manager by hand.
    auto* empty = new ESkinMeshBase;
    CopyText(empty->m_szPath, sizeof empty->m_szPath, "models\\empty\\empty.x");
    empty->m_bCreated = true;
    // Create finds this model by its path, so no file is needed. The test never deletes it: once
    // it is in the table, the refused instance has to give it back, and the last loop expects the
    // slot to be empty again.
    SkinMeshMgr.m_tSkinMeshes[0] = empty;
    for (const Case& c : cases) {
        // The instance lives for one round only, so the accepted model is released as well before
        // the slots are checked after the loop.
        ESkinMesh mesh;
        mesh.Create(c.file);
        EXPECT_EQ(mesh.m_bCreated, c.created) << c.file << "\n" << tree.ConsoleText();
        if (c.line) {
            EXPECT_TRUE(tree.ConsoleSaid(c.line)) << c.file;
        }
        if (c.created) {
            ASSERT_EQ(mesh.m_iNumParts, 1u);
            EXPECT_EQ(mesh.m_pParts[0].pContainer->NumAttributeGroups, 50u);
            EXPECT_NE(mesh.m_pParts[0].pPalettes[49], nullptr);
        } else {
            // Nothing is kept: the model is given back.
            EXPECT_EQ(mesh.m_pBase, nullptr);
            EXPECT_EQ(mesh.m_pNodes, nullptr);
            EXPECT_EQ(mesh.m_pParts, nullptr);
        }
    }
    for (const ESkinMeshBase* slot : SkinMeshMgr.m_tSkinMeshes) EXPECT_EQ(slot, nullptr);
}

TEST(SkinInstance, TheStartingAnimationIsTheOnlyOneElseTheFirstDefaultElseTheFirst) {
    struct Case {
        std::vector<int> defaults;   // one flag per animation
        // With the flags {0, 1, 1} the answer is 1, the first default; with {0, 0} nothing is
        // marked and it is 0; without animations it is -1.
        int32_t start;
    } cases[] = {
        {{}, -1}, {{0}, 0}, {{1}, 0}, {{0, 0}, 0}, {{0, 1, 1}, 1}, {{0, 0, 1}, 2},
    };
    for (const Case& c : cases) {
        std::vector<strSkinAnimation> records(c.defaults.size());
        std::vector<strSkinAnimation*> table;
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].bDefault = uint8_t(c.defaults[i]);
            table.push_back(&records[i]);
        }
        ESkinMesh mesh;
        mesh.m_iNumAnimations = uint32_t(table.size());
        mesh.m_ppAnimations = table.empty() ? nullptr : table.data();
        EXPECT_EQ(mesh.StartingAnimation(), c.start) << c.defaults.size();
        // The table belongs to the vector, so the instance must let go of it before its destructor
        // runs at the end of the round.
        mesh.m_ppAnimations = nullptr;
    }
}

TEST(SkinInstance, DestroyTracesItsStepsWhenTracingIsOn) {
    SkinTree tree;
    tree.Write("models/man/man.x", FramesX({{"Bip01", 0}}));
    // Tracing is on during Create too, and the file is compared as a whole, so Create must add no
    // line. The setting is global and is switched off again below for the tests that follow.
    GameSettings.raporttechs = true;
    ESkinMesh man;
    man.Create("models\\man\\man.x");
    ASSERT_TRUE(man.m_bCreated);
    man.Destroy();
    man.Destroy();   // nothing left to release
    GameSettings.raporttechs = false;
    // The list holds one set of lines for two calls of Destroy: the second call finds nothing
    // created and must write nothing.
    EXPECT_EQ(tree.Read("!techs.txt"), TraceLines({"ESkinMesh::Destroy", "Renderer notified", "After destroy m_pNodes",
                                                   "After DeleteAllSockets()", "Exiting ESkinMesh::Destroy"}));
}

// A created instance of a skinned model with one material of texture 7, its
// palettes bound by hand and its draws recorded.
class SkinInstanceDraw : public DrawOnRecording {
protected:
    // The base goes first because it installs the recording backend, which has to be in place when
    // BindByHand creates the mesh buffers. BindByHand in turn needs the parts that Create makes.
    void SetUp() override {
        DrawOnRecording::SetUp();
        tree.Write("models/man/man.x", SkinnedModelX());
        mesh.Create("models\\man\\man.x");
        ASSERT_TRUE(mesh.m_bCreated) << tree.ConsoleText();
        ASSERT_EQ(mesh.m_iNumParts, 1u);
        BindByHand(mesh, 7);
    }
    // The instance is destroyed while the recorder is still the mesh backend; only then does the
    // base put the previous one back. The global switches are reset here so that a test that stops
    // early does not pass them on.
    void TearDown() override {
        mesh.Destroy();
        Panel.SetLetterbox(false);
        GameSettings.m_bEditorMode = false;
        GameSettings.UpdateModels = true;
        DrawOnRecording::TearDown();
    }

    // The record is cleared first, so the result counts the draws of this one call. Anything read
    // from recorder.drawn earlier must have been used by then.
    size_t DrawsOf(const std::function<void()>& entry) {
        recorder.drawn.clear();
        entry();
        return recorder.drawn.size();
    }

    SkinTree tree;
    ESkinMesh mesh;
};

TEST_F(SkinInstanceDraw, EachSubsetIsDrawnWithItsPaletteAndBoneCountSet) {
    mesh.Render(7, 0, &fx);
    const strSkinMeshPart& part = mesh.m_pParts[0];
    ASSERT_FALSE(recorder.drawn.empty());
    // The container is shared by all instances of the model, so Render has to point it at this
    // instance's texture ids before it draws.
    EXPECT_EQ(part.pContainer->pTextureIds, mesh.m_pNodes[part.iNode].pTextureIds);
    for (const Drawn& d : recorder.drawn) {
        // The effect uses CurNumBones as an index into the palette, so it holds one less than the
        // number of influences: 0 for a part with one influence per vertex.
        EXPECT_EQ(d.bones, int32_t(part.pContainer->NumInfl) - 1);
        // BindByHand put group g's first matrix at x = 100 + g, so subset 0 must show 100. A
        // palette left over from another group would show another number.
        EXPECT_EQ(d.firstBoneX, PaletteMark(d.subset));
    }
    EXPECT_EQ(DrawsOf([&] { mesh.Render(8, 0, &fx); }), 0u);   // another texture
    EXPECT_EQ(DrawsOf([&] { mesh.RenderUnskinned(7, 0, &fx); }), 0u);   // no rigid part
    // The shadow pass takes no texture id, so it draws the part whatever its material; the
    // unskinned shadow pass again finds no rigid part.
    EXPECT_GT(DrawsOf([&] { mesh.RenderShadow(&fx); }), 0u);
    EXPECT_EQ(DrawsOf([&] { mesh.RenderShadowUnskinned(&fx); }), 0u);
}

TEST_F(SkinInstanceDraw, CutscenesHideRemotePlayersTheirWeaponsAndItemsButNotTheirShadows) {
    ObjectSlot slot;
    mesh.m_hObject = &slot;
    // The full count is measured rather than written down, because it depends on the number of
    // passes in the effect as well as on the subsets.
    const size_t all = DrawsOf([&] { mesh.Render(7, 0, &fx); });
    ASSERT_GT(all, 0u);
    struct Case {
        bool wide;
        uint32_t kind;
        bool drawn;
    } cases[] = {
        {true, 32, false}, {true, 64, false}, {true, 256, false}, {true, 32 | 64, true}, {true, 16, true},
        {false, 32, true},
    };
    // The row with 32 | 64 is drawn although each value alone is hidden: the kind is compared as a
    // whole, not tested bit by bit.
    for (const Case& c : cases) {
        Panel.SetLetterbox(c.wide);
        slot.m_nKind = c.kind;
        EXPECT_EQ(DrawsOf([&] { mesh.Render(7, 0, &fx); }), c.drawn ? all : 0u) << c.wide << " " << c.kind;
        EXPECT_GT(DrawsOf([&] { mesh.RenderShadow(&fx); }), 0u) << c.kind;
    }
    // The slot is a local of this test, while TearDown destroys the instance after the slot is
    // gone, so the link has to be cut here.
    mesh.m_hObject = nullptr;

    // In the editor an instance can be kept out of the textured pass alone.
    Panel.SetLetterbox(false);
    GameSettings.m_bEditorMode = true;
    mesh.m_bDrawInEditor = 0;
    EXPECT_EQ(DrawsOf([&] { mesh.Render(7, 0, &fx); }), 0u);
    EXPECT_GT(DrawsOf([&] { mesh.RenderShadow(&fx); }), 0u);
    GameSettings.m_bEditorMode = false;
    // m_bDrawInEditor is still 0 at this point: the flag counts only while the editor mode is on.
    EXPECT_EQ(DrawsOf([&] { mesh.Render(7, 0, &fx); }), all);

    // Not created: nothing at all.
    ESkinMesh fresh;
    EXPECT_EQ(DrawsOf([&] {
                  fresh.Render(7, 0, &fx);
                  fresh.RenderShadow(&fx);
              }),
              0u);
}

TEST_F(SkinInstanceDraw, WithModelUpdatesOffTheInstanceFreezesButIsStillDrawn) {
    EngineTestAccess::FrameTime() = 0.25f;
    Camera.m_vPosition = {0, 0, 30};
    const Vec3 position{0, 0, -10};
    mesh.SetPosition(&position);

    GameSettings.UpdateModels = false;
    // The value -1 cannot come from the frame clock, which stands at 0.25, so finding it unchanged
    // proves that Update did not store the time.
    mesh.m_fLastFrameTime = -1;
    mesh.Update();
    EXPECT_EQ(mesh.m_fLastFrameTime, -1.0f);
    EXPECT_EQ(mesh.m_fCameraDistance, 0.0f);
    EXPECT_GT(DrawsOf([&] { mesh.Render(7, 0, &fx); }), 0u);

    GameSettings.UpdateModels = true;
    mesh.Update();
    EXPECT_EQ(mesh.m_fLastFrameTime, 0.25f);
    // The camera at z = 30 and the instance at z = -10 are 40 apart. The distance was still 0
    // above because moving the instance does not measure it; only Update does.
    EXPECT_EQ(mesh.m_fCameraDistance, 40.0f);
}

TEST_F(SkinInstanceDraw, ADeadBodyWithoutARagDollCountsItsDeathTimeAtTheAnimationSpeed) {
    EngineTestAccess::FrameTime() = 0.25f;
    GameSettings.SkinMeshSpeed = 2.0f;
    // Either rag doll mode in layer 0 marks the body as dead. One update adds the frame time
    // multiplied by the speed, 0.25 * 2 = 0.5, and the time is reset for each mode so that the
    // sums do not add up.
    for (int32_t mode : {LAYER_PARTICLE_RAGDOLL, LAYER_RIGID_RAGDOLL}) {
        mesh.m_dDeathTime = 0;
        mesh.m_iLayerMode[0] = mode;
        mesh.Update();
        EXPECT_DOUBLE_EQ(mesh.m_dDeathTime, 0.5) << mode;
    }
    mesh.m_iLayerMode[0] = LAYER_OFF;
    mesh.Update();
    EXPECT_DOUBLE_EQ(mesh.m_dDeathTime, 0.5);   // a living body does not count it
    // TearDown does not reset the speed, so the test does it itself. Only EXPECT checks stand
    // before this line, so a failure cannot skip it.
    GameSettings.SkinMeshSpeed = 1.0f;
}

TEST(SkinInstanceEngine, TheObjectPassUpdatesTheInstanceAndItsCameraDistance) {
    SkinTree tree;
    tree.Write("models/man/man.x", FramesX({{"Bip01", 0}}));
    ObjectDesc desc;
    desc.type = OT_SKINMESH;
    CopyText(desc.fileName, sizeof desc.fileName, "models\\man\\man.x");
    desc.position = {3, 4, 0};
    HOBJECT h = Engine.AddObject(&desc);
    ASSERT_NE(h, nullptr);
    auto* skin = static_cast<ESkinMesh*>(h->pObject);
    ASSERT_TRUE(skin->m_bCreated);
    EXPECT_EQ(h->m_fRange, 64.0f);   // the radius before any update
    Camera.m_vPosition = {0, 0, 0};
    h->m_nFlags2 = 0x1234;
    // The object pass carries data both ways: the slot's flags go into the instance, and the
    // camera distance the instance measures comes back to the slot. With the camera at the origin
    // and the object at (3, 4, 0) it is 5.
    EngineObject.UpdateObject(h);
    EXPECT_EQ(skin->m_fCameraDistance, 5.0f);
    EXPECT_EQ(h->m_fCameraDistance, 5.0f);
    EXPECT_EQ(skin->m_iObjectFlags2, 0x1234u);
    EXPECT_EQ(skin->m_vMin, desc.position);   // no hit spheres: the point box

    // A model that cannot be made drops the object.
    CopyText(desc.fileName, sizeof desc.fileName, "models\\none\\none.x");
    // The description is reused with only the file name changed, so the missing model alone is the
    // reason for the refusal.
    EXPECT_EQ(Engine.AddObject(&desc), nullptr);
}

TEST(SkinInstanceEngine, DebugSpheresStandAtTheHitSpheresAndBetweenThemAndGoWhenSwitchedOff) {
    SkinTree tree;
    // The debug spheres are ordinary engine objects made from this model file, so it must exist
    // before the first UpdateDebugSpheres. A cube serves, as only position and scale are checked.
    tree.Write("prefabs/special/skinmesh_sphere.x", ReadFixture("mesh/cube.x"));
    tree.Write("models/man/man.x", FramesX({{"Bip01", 0}, {"Arm", 1}, {"Hand", 2}, {"Ear", 1}}));
    tree.Write("models/man/physics.txt", "Bip01 1 10 tulow\nArm 1 6 reka\nHand 0 4 reka\nEar 1 2 glowa\n");
    ESkinMesh man;
    man.Create("models\\man\\man.x");
    ASSERT_TRUE(man.m_bCreated);
    const char* names[] = {"Bip01", "Arm", "Hand", "Ear"};
    const Vec3 at[] = {{0, 100, 0}, {20, 100, 0}, {40, 100, 0}, {0, 120, 0}};
    strSkinMeshNode* node[4] = {};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(man.FindNode(names[i], &node[i]));
        node[i]->mCombined = MatrixTranslation(at[i]);
    }
    // A failed ASSERT in here leaves only the lambda, and the test goes on with its next check.
    // The radius is expected as the object's scale on all three axes.
    auto expectSphere = [](HOBJECT sphere, const Vec3& position, float radius) {
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->m_vPosition, position);
        EXPECT_EQ(sphere->m_bWorldObject, 0);
        float x = 0, y = 0, z = 0;
        Engine.GetObjectScale(sphere, &x, &y, &z);
        EXPECT_EQ((Vec3{x, y, z}), (Vec3{radius, radius, radius}));
    };

    man.m_bShowSpheres = 1;
    man.UpdateDebugSpheres();
    expectSphere(node[0]->hDebugSphere[0], at[0], 10);
    expectSphere(node[1]->hDebugSphere[0], at[1], 6);
    expectSphere(node[3]->hDebugSphere[0], at[3], 2);
    EXPECT_EQ(node[2]->hDebugSphere[0], nullptr);   // no hit sphere
    EXPECT_EQ(node[0]->hDebugSphere[1], nullptr);   // no parent
    // The second sphere stands halfway between the node and its parent with the mean of their
    // radii: Arm at x = 20 and Bip01 at x = 0 give x = 10, and (6 + 10) / 2 = 8. For Ear it is y =
    // 110 and (2 + 10) / 2 = 6.
    expectSphere(node[1]->hDebugSphere[1], {10, 100, 0}, 8);
    expectSphere(node[3]->hDebugSphere[1], {0, 110, 0}, 6);
    EXPECT_EQ(node[2]->hDebugSphere[1], nullptr);   // its own sphere is missing

    // A second pass moves the same objects.
    const HOBJECT kept = node[1]->hDebugSphere[0];
    node[1]->mCombined = MatrixTranslation(30, 100, 0);
    man.UpdateDebugSpheres();
    EXPECT_EQ(node[1]->hDebugSphere[0], kept);
    expectSphere(kept, {30, 100, 0}, 6);

    man.m_bShowSpheres = 0;
    man.UpdateDebugSpheres();
    for (strSkinMeshNode* n : node)
        for (HOBJECT h : n->hDebugSphere) EXPECT_EQ(h, nullptr);
    // Removing the object frees its slot for reuse but leaves the slot itself readable, so the old
    // handle can still be asked whether it is in use.
    EXPECT_FALSE(kept->m_bUsed);
}

} // namespace
