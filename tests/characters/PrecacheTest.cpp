// Keeping the characters' models and voices loaded: the voice folder of each
// sound category and the eight hidden model objects.
#include "characters/CPostacMgr.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::EngineTree;

// The flag does two things: it changes the base folder for categories 0 and 5 only, and it appends
// N for every category. Category 1 thus goes from EnemyAQ to EnemyAQN. The values 6 and -1 check
// that numbers outside 0 to 5 get the same folder as category 1.
TEST(PrecacheVoices, TheFolderOfEachSoundCategoryWithAndWithoutTheAlternativeSets) {
    struct Case {
        int32_t category;
        const char* usual;
        const char* alternative;   // before the N
    } cases[] = {
        {0, "voices\\EnemyRM", "voices\\EnemyRF"}, {1, "voices\\EnemyAQ", "voices\\EnemyAQ"},
        {2, "voices\\EnemyB", "voices\\EnemyB"},   {3, "voices\\EnemyRM", "voices\\EnemyRM"},
        {4, "voices\\EnemyOT", "voices\\EnemyOT"}, {5, "voices\\EnemyOT", "voices\\EnemySM"},
        {6, "voices\\EnemyAQ", "voices\\EnemyAQ"}, {-1, "voices\\EnemyAQ", "voices\\EnemyAQ"},
    };
    for (const Case& c : cases) {
        char folder[64], pattern[80];
        // The pattern is the folder plus \*.wav. Category 0 gives voices\EnemyRM\*.wav here and
        // voices\EnemyRFN\*.wav in the second call, which overwrites the same buffers.
        PostacMgrTestAccess::VoiceFolder(c.category, false, folder, sizeof folder, pattern, sizeof pattern);
        EXPECT_EQ(std::string(folder), c.usual) << c.category;
        EXPECT_EQ(std::string(pattern), std::string(c.usual) + "\\*.wav") << c.category;
        PostacMgrTestAccess::VoiceFolder(c.category, true, folder, sizeof folder, pattern, sizeof pattern);
        EXPECT_EQ(std::string(folder), std::string(c.alternative) + "N") << c.category;
        EXPECT_EQ(std::string(pattern), std::string(c.alternative) + "N\\*.wav") << c.category;
    }
}

TEST(PrecacheModels, AHiddenSkinnedObjectFarAwayOncePerName) {
    EngineTree tree;
    EngineTree::WriteMesh("models\\guard.x");
    PostacMgrTestAccess::PrecacheModel("models\\guard.x");
    // Slots fill from the front, so the first model is in slot 0. The assertion stops the test
    // before a null handle is dereferenced.
    HOBJECT kept = PostacMgrTestAccess::PrecachedModels()[0];
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_nType, OT_SKINMESH);
    EXPECT_TRUE(kept->m_nFlags2 & DISCARD_ALL_PHYSICS);
    EXPECT_EQ(kept->m_vPosition, (Vec3{-9999999.0f, -9999999.0f, -9999999.0f}));
    EXPECT_STREQ(PostacMgrTestAccess::PrecachedModelNames()[0], "models\\guard.x");

    // A name kept already, in any letter case, and no name load nothing more.
    for (const char* again : {"MODELS\\Guard.X", "", static_cast<const char*>(nullptr)}) {
        // Slot 0 stays filled throughout, so a wrongly loaded copy would show up in slot 1.
        PostacMgrTestAccess::PrecacheModel(again);
        EXPECT_EQ(PostacMgrTestAccess::PrecachedModels()[1], nullptr) << (again ? again : "null");
    }

    // A model that does not load keeps no name, and its slot is free again.
    PostacMgrTestAccess::PrecacheModel("missing.x");
    // Objects and names are parallel arrays: after a failed load both entries at index 1 must be
    // empty.
    EXPECT_EQ(PostacMgrTestAccess::PrecachedModels()[1], nullptr);
    EXPECT_STREQ(PostacMgrTestAccess::PrecachedModelNames()[1], "");
}

TEST(PrecacheModels, EightAreKeptAndReleasedTogether) {
    EngineTree tree;
    std::vector<HOBJECT> kept;
    // One request more than there are slots: with eight, m0 to m7 fill them and m8 is left over.
    // Its mesh file is written too, so a missing file cannot be the reason it is not loaded.
    for (int i = 0; i < PostacMgrTestAccess::kPrecachedModels + 1; ++i) {
        const std::string name = "models\\m" + std::to_string(i) + ".x";
        EngineTree::WriteMesh(name.c_str());
        PostacMgrTestAccess::PrecacheModel(name.c_str());
    }
    for (int i = 0; i < PostacMgrTestAccess::kPrecachedModels; ++i) {
        ASSERT_NE(PostacMgrTestAccess::PrecachedModels()[i], nullptr) << i;
        EXPECT_EQ(std::string(PostacMgrTestAccess::PrecachedModelNames()[i]), "models\\m" + std::to_string(i) + ".x");
        // Releasing empties the slots, so the handles are copied now to check the objects
        // themselves afterwards.
        kept.push_back(PostacMgrTestAccess::PrecachedModels()[i]);
    }
    // The ninth found no slot: no object of its file was made.
    for (int slot = 0; slot < kMaxObjects; ++slot) {
        // The whole object table is searched, because an object made for the ninth model but kept
        // in no slot would not show in the precache arrays.
        HOBJECT h = Engine.GetObject(slot);
        if (h && h->m_bUsed) EXPECT_STRNE(h->m_szFileName, "models\\m8.x");
    }

    PostacMgrTestAccess::ReleasePrecachedModels();
    // The handles are read after the release, so this relies on the object records staying in
    // place with only their used mark cleared.
    for (HOBJECT h : kept) EXPECT_FALSE(h->m_bUsed);
    for (int i = 0; i < PostacMgrTestAccess::kPrecachedModels; ++i) {
        EXPECT_EQ(PostacMgrTestAccess::PrecachedModels()[i], nullptr);
        EXPECT_STREQ(PostacMgrTestAccess::PrecachedModelNames()[i], "");
    }
}

}  // namespace
