// Precaching a description for its respawners: a unit of loading progress per
// request, its model and voice set once.
#include "app/LoadingScreen.h"
#include "audio/SoundCache.h"
#include "platform/sound/SampleMedia.h"
#include "tests/characters/CharacterTableSupport.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tabletest::Describe;
using test::EngineTree;

// Returns the names in slot order and skips unused entries, so comparing with a whole expected
// list also proves that no other sound was loaded. The cache is shared between tests, which is why
// each one clears it before its request.
std::vector<std::string> CachedSounds() {
    std::vector<std::string> cached;
    for (unsigned i = 0; i < CSoundCache::kEntries; ++i)
        if (SoundCache.Entry(i).used) cached.push_back(SoundCache.Entry(i).name);
    return cached;
}

// A voice line in the tree: a short wave the sound cache can hold.
void WriteVoice(EngineTree& tree, const std::string& file) {
    // Two unsigned 8-bit samples, one on each side of the midpoint 0x80, make the smallest wave
    // the tests need.
    const uint8_t samples[] = {0x40, 0xC0};
    const std::vector<uint8_t> wave = plat::MakeWaveFile(plat::PcmFormat(1, 11025, 8), samples, sizeof samples);
    tree.Write(file, std::string(wave.begin(), wave.end()));
}

// The counter carries over from earlier tests, so callers read it first and compare the
// difference.
uint32_t Progress() { return Console.GetLoadingScreen().GetDone(); }

TEST(PrecacheDescription, EveryRequestCountsTheModelAndVoicesLoadOnce) {
    EngineTree tree;
    GameSettings.m_bVoices = false;   // the plain voice sets
    strPostacDsc& d = Describe(3, "guard", 100);
    CopyText(d.model, sizeof d.model, "models\\guard.x");
    // With m_bVoices off, category 4 reads voices\EnemyOT. The file written to EnemyRM is there to
    // show that other folders stay unread.
    d.sound_category = 4;
    EngineTree::WriteMesh("models\\guard.x");
    WriteVoice(tree, "voices/EnemyOT/En01.wav");
    WriteVoice(tree, "voices/EnemyRM/En01.wav");
    SoundCache.Clear();
    const uint32_t before = Progress();

    // The description is named "guard"; the capitals check that the lookup ignores letter case.
    PostacMgr.PrecacheDescription("GUARD");
    EXPECT_EQ(Progress(), before + 1);
    EXPECT_TRUE(d.precached);
    ASSERT_NE(PostacMgrTestAccess::PrecachedModels()[0], nullptr);
    EXPECT_STREQ(PostacMgrTestAccess::PrecachedModels()[0]->m_szFileName, "models\\guard.x");
    EXPECT_EQ(CachedSounds(), (std::vector<std::string>{"voices\\EnemyOT\\En01.wav"}));

    // The second request counts but loads nothing: no second object, no scan.
    SoundCache.Clear();
    // The cache was emptied just before, so a voice found in it now could only come from another
    // scan of the folder.
    PostacMgr.PrecacheDescription("guard");
    EXPECT_EQ(Progress(), before + 2);
    EXPECT_EQ(PostacMgrTestAccess::PrecachedModels()[1], nullptr);
    EXPECT_TRUE(CachedSounds().empty());
    SoundCache.Clear();
}

TEST(PrecacheDescription, TheAlternativeVoicesComeFromTheFolderWithN) {
    EngineTree tree;
    GameSettings.m_bVoices = true;
    strPostacDsc& d = Describe(0, "officer");
    // Category 5 changes its folder with the setting: EnemyOT becomes EnemySM, and the added N
    // gives EnemySMN. Only the second of the two files may load.
    d.sound_category = 5;
    WriteVoice(tree, "voices/EnemyOT/En02.wav");
    WriteVoice(tree, "voices/EnemySMN/En02.wav");
    SoundCache.Clear();
    PostacMgr.PrecacheDescription("officer");
    EXPECT_EQ(CachedSounds(), (std::vector<std::string>{"voices\\EnemySMN\\En02.wav"}));
    EXPECT_EQ(PostacMgrTestAccess::PrecachedModels()[0], nullptr);   // the description names no model
    SoundCache.Clear();
}

TEST(PrecacheDescription, AnUnknownNameCountsAndNoNameDoesNot) {
    EngineTree tree;
    Describe(0, "guard");
    const uint32_t before = Progress();
    // A null or empty name returns before the progress is counted, while an unknown name such as
    // "sniper" still adds its unit.
    PostacMgr.PrecacheDescription(nullptr);
    PostacMgr.PrecacheDescription("");
    EXPECT_EQ(Progress(), before);
    PostacMgr.PrecacheDescription("sniper");
    EXPECT_EQ(Progress(), before + 1);
    // The unknown name must not fall back on the description in slot 0.
    EXPECT_FALSE(PostacMgrTestAccess::Descriptions()[0].precached);
}

}  // namespace
