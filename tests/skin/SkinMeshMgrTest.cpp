// The skinned model manager: one model per file whatever the case of its
// name, counted users, the full table and failed loads.
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "base/TextUtils.h"
#include "tests/skin/SkinTestSupport.h"

#include <algorithm>

using skintest::FramesX;
using skintest::SkinTree;

namespace {

// Counts the non-null entries of the manager's global table, which lets the tests below see from
// outside whether a load took a slot and whether a release or a failed load gave it back. Models
// are shared through that table, so the count follows distinct models and not the instances using
// them.
int OccupiedSlots() {
    return int(std::count_if(std::begin(SkinMeshMgr.m_tSkinMeshes), std::end(SkinMeshMgr.m_tSkinMeshes),
                             [](const ESkinMeshBase* base) { return base != nullptr; }));
}

// The fixture for each test: a file tree holding one loadable model with its sockets file, and a
// manager initialised after both are written.
class ManagerTree : public SkinTree {
public:
    ManagerTree() {
        Write("models/zolnierz/zolnierz.x", FramesX({{"Bip01", 0}, {"Bip01_Head", 1}}));
        Write("models/zolnierz/sockets.txt", "gogle Bip01_Head\n");
        SkinMeshMgr.Init();
    }
};

// Follows one model through its whole life: two loads, a refused destruction, two releases and a
// fresh load. The two spellings differ only in case, so they must meet in one slot with a count of
// 2.
TEST(SkinMeshMgr, OneModelIsSharedWhateverTheCaseOfItsName) {
    ManagerTree tree;
    ESkinMesh first, second;
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("models\\zolnierz\\zolnierz.x", &first));
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("MODELS\\Zolnierz\\ZOLNIERZ.X", &second));
    ESkinMeshBase* base = first.m_pBase;
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(second.m_pBase, base);
    EXPECT_EQ(base->m_iReferenceCount, 2);
    EXPECT_EQ(OccupiedSlots(), 1);
    EXPECT_EQ(SkinMeshMgr.m_tSkinMeshes[ESkinMeshMgr::kMaxSkinMeshes - 1], base);   // the highest free slot
    // The current model and instance are set only for the length of a load, so both must be null
    // again after success, just as after the failures tested below.
    EXPECT_EQ(SkinMeshMgr.m_pCurrentBase, nullptr);
    EXPECT_EQ(SkinMeshMgr.m_pCurrentInstance, nullptr);

    // While another instance uses it, the model cannot be destroyed.
    base->Destroy();
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in ESkinMeshBase::Destroy(): You are trying to delete SkinMeshBase: "
                                 "zolnierz.x with m_iReferenceCount>1"));
    // A refused Destroy must leave the model whole, since both instances still point at it; the
    // sockets show that nothing was torn down before the refusal.
    EXPECT_TRUE(base->m_bCreated);
    EXPECT_NE(base->m_pSockets, nullptr);

    SkinMeshMgr.ReleaseSkinMesh(base);
    EXPECT_EQ(base->m_iReferenceCount, 1);
    EXPECT_EQ(OccupiedSlots(), 1);
    SkinMeshMgr.ReleaseSkinMesh(base);   // the last user: the model goes
    EXPECT_EQ(OccupiedSlots(), 0);
    SkinMeshMgr.ReleaseSkinMesh(base);   // in no slot any more: nothing happens
    EXPECT_EQ(OccupiedSlots(), 0);
    EXPECT_FALSE(tree.ConsoleSaid("m_iReferenceCount==0"));

    // Used again, it is loaded again.
    ESkinMesh third;
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("models\\zolnierz\\zolnierz.x", &third));
    // The count starts again at 1 for the new load and carries nothing over from the earlier
    // users.
    EXPECT_EQ(third.m_pBase->m_iReferenceCount, 1);
    SkinMeshMgr.ReleaseSkinMesh(third.m_pBase);
}

// Covers a file that does not exist, one cut off inside a frame, and a path leading to the parent
// folder. Each must report twice, once for the hierarchy load and once for the manager.
TEST(SkinMeshMgr, AFailedLoadLeavesNoSlot) {
    ManagerTree tree;
    tree.Write("models/broken/broken.x", "xof 0303txt 0032\nFrame {");
    struct Case {
        const char* file;
        const char* line;
    } cases[] = {
        {"models\\missing\\missing.x", "D3DXLoadMeshHierarchyFromX failed, File=models\\missing\\missing.x"},
        {"models\\broken\\broken.x", "D3DXLoadMeshHierarchyFromX failed, File=models\\broken\\broken.x"},
        {"..\\outside.x", "D3DXLoadMeshHierarchyFromX failed, File=..\\outside.x"},
    };
    for (const Case& c : cases) {
        // A fresh instance for each case, so its null model pointer comes from this load and not
        // from an earlier one.
        ESkinMesh instance;
        EXPECT_FALSE(SkinMeshMgr.LoadSkinMesh(c.file, &instance)) << c.file;
        EXPECT_EQ(instance.m_pBase, nullptr) << c.file;
        EXPECT_TRUE(tree.ConsoleSaid(c.line)) << c.file;
        EXPECT_TRUE(tree.ConsoleSaid("ERROR: Loading Base Skin Mesh: <" + std::string(c.file) + "> Failed..."));
        EXPECT_EQ(OccupiedSlots(), 0) << c.file;
        EXPECT_EQ(SkinMeshMgr.m_pCurrentBase, nullptr);
        EXPECT_EQ(SkinMeshMgr.m_pCurrentInstance, nullptr);
    }
    ESkinMesh instance;
    EXPECT_FALSE(SkinMeshMgr.LoadSkinMesh(nullptr, &instance));
    // The file is a good one, so the null instance alone makes this load fail.
    EXPECT_FALSE(SkinMeshMgr.LoadSkinMesh("models\\zolnierz\\zolnierz.x", nullptr));
    EXPECT_EQ(OccupiedSlots(), 0);
}

TEST(SkinMeshMgr, AFullTableTakesNoNewModel) {
    ManagerTree tree;
    ESkinMesh user;
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("models\\zolnierz\\zolnierz.x", &user));
    // Taken by reference so that the assignment writes into the table itself. The slot already
    // holding the real model is passed over.
    for (ESkinMeshBase*& slot : SkinMeshMgr.m_tSkinMeshes) {
        if (slot) continue;
        slot = new ESkinMeshBase;
        // The fillers need a path that matches neither model loaded below, or a load could find a
        // filler and share it.
        CopyText(slot->m_szPath, sizeof slot->m_szPath, "models\\other.x");
    }
    ESkinMeshBase* before[ESkinMeshMgr::kMaxSkinMeshes];
    // Kept as pointers, so the later comparison also catches a slot whose model was replaced while
    // the number of models stayed the same.
    std::copy(std::begin(SkinMeshMgr.m_tSkinMeshes), std::end(SkinMeshMgr.m_tSkinMeshes), before);

    // A valid file, so the full table is what makes its load fail.
    tree.Write("models/new/new.x", FramesX({{"Root", 0}}));
    ESkinMesh newcomer;
    EXPECT_FALSE(SkinMeshMgr.LoadSkinMesh("models\\new\\new.x", &newcomer));
    EXPECT_TRUE(tree.ConsoleSaid("ERROR: Brak wolnego miejsca w tablicy SkinMeshMgr.m_tSkinMeshes[] !!!"));
    EXPECT_EQ(newcomer.m_pBase, nullptr);
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(SkinMeshMgr.m_tSkinMeshes)));

    // A model already loaded is still shared.
    ESkinMesh another;
    EXPECT_TRUE(SkinMeshMgr.LoadSkinMesh("Models\\Zolnierz\\Zolnierz.x", &another));
    EXPECT_EQ(another.m_pBase, user.m_pBase);
}

TEST(SkinMeshMgr, ReleaseMistakesAreReportedAndShutDownEmptiesTheTable) {
    ManagerTree tree;
    SkinMeshMgr.ReleaseSkinMesh(nullptr);
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in ESkinMeshMgr::LoadSkinMesh(): pSkinMeshBase==NULL"));

    ESkinMesh first, second;
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("models\\zolnierz\\zolnierz.x", &first));
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("models\\zolnierz\\zolnierz.x", &second));
    // Forces the count to 0 while the model still sits in its slot. The release must report this
    // and leave the slot alone, not count below zero.
    first.m_pBase->m_iReferenceCount = 0;
    SkinMeshMgr.ReleaseSkinMesh(first.m_pBase);
    EXPECT_TRUE(tree.ConsoleSaid(
        "ERROR in ESkinMeshMgr::LoadSkinMesh(): You try to delete SkinMeshBase with m_iReferenceCount==0"));
    EXPECT_EQ(OccupiedSlots(), 1);

    // Puts back the true count of two users, so that emptying the table meets a model still in
    // use. Destroy called directly refuses such a model; here the same complaint is printed but
    // the slot is cleared.
    first.m_pBase->m_iReferenceCount = 2;
    SkinMeshMgr.DeleteAllSkinMeshes();   // still used, and gone all the same
    EXPECT_TRUE(tree.ConsoleSaid("with m_iReferenceCount>1"));
    EXPECT_EQ(OccupiedSlots(), 0);
}

} // namespace
