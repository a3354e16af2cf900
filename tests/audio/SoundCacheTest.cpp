// The wave cache: case-insensitive hits, first-free placement, eviction of the
// earliest-loaded wave, and what a failed load leaves.
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/EngineTestAccess.h"

namespace {

using namespace audiotest;

// Runs the wave cache against a temp tree, with the engine clock set by hand so that load times,
// and with them the choice of victim, are known. Fill loads a numbered copy of one tiny wave into
// each entry, and the tests then load one more file and look at which entry gave way. Names passed
// to the cache use backslashes, while the tree is written with forward slashes.
std::string Name(unsigned i) { return "sounds\\c" + std::to_string(i) + ".wav"; }

class SoundCacheTest : public testing::Test {
protected:
    void SetUp() override {
        tree.WriteBytes("sounds/tiny.wav", WaveImage(1, 11025, 8, {0.5f, -0.5f}));
    }
    // Fills the whole table: entry i holds Name(i), loaded at time times(i).
    template <class Times>
    void Fill(Times times) {
        // Each load takes the first free entry, so the table has to be empty at the start for
        // entry i to hold Name(i). The clock is set before the load because the entry records it
        // as its load time.
        for (unsigned i = 0; i < CSoundCache::kEntries; ++i) {
            const std::string file = "sounds/c" + std::to_string(i) + ".wav";
            tree.Write(file, tree.Read("sounds/tiny.wav"));
            EngineTestAccess::TotalTime() = float(times(i));
            ASSERT_TRUE(SoundCache.LoadToCache(Name(i).c_str()));
        }
        ASSERT_EQ(SoundCache.Count(), CSoundCache::kEntries);
    }

    AudioTree tree;
};

TEST_F(SoundCacheTest, AHitIgnoresLetterCaseAndReadsNothing) {
    ASSERT_TRUE(SoundCache.LoadToCache("sounds\\tiny.wav"));
    ASSERT_TRUE(SoundCache.IsCached("SOUNDS\\TINY.WAV"));
    tree.Write("sounds/tiny.wav", "");   // a read now would fail
    EXPECT_TRUE(SoundCache.LoadToCache("Sounds\\Tiny.Wav"));
    EXPECT_EQ(SoundCache.Count(), 1u);
    CSoundCacheEntry* entry = nullptr;
    ASSERT_TRUE(SoundCache.Find("sounds\\TINY.wav", &entry));
    // The entry keeps the spelling of the load that filled it; later hits in other letter case do
    // not rename it.
    EXPECT_STREQ(entry->name, "sounds\\tiny.wav");
    EXPECT_EQ(entry->wave->m_Data.size(), 2u);
    EXPECT_TRUE(SoundCache.UnloadByName("SOUNDS\\tiny.wav"));
    EXPECT_FALSE(SoundCache.UnloadByName("sounds\\tiny.wav"));
    EXPECT_FALSE(SoundCache.IsCached("sounds\\tiny.wav"));
    EXPECT_FALSE(SoundCache.LoadToCache(nullptr));
}

TEST_F(SoundCacheTest, AFullTableEvictsTheEarliestLoadedLowestIndexFirst) {
    // Times 5, 4, 3, 2, 1 repeating: every fifth entry ties for the earliest.
    Fill([](unsigned i) { return 5.0 - i % 5; });
    // Later than all the filled times, so new0 in entry 4 is not the earliest when new1 arrives.
    // Entries 4, 9 and 14 all had time 1; the second load therefore takes 9 and leaves 14.
    EngineTestAccess::TotalTime() = 100.0f;
    tree.Write("sounds/new0.wav", tree.Read("sounds/tiny.wav"));
    tree.Write("sounds/new1.wav", tree.Read("sounds/tiny.wav"));
    ASSERT_TRUE(SoundCache.LoadToCache("sounds\\new0.wav"));
    EXPECT_FALSE(SoundCache.IsCached(Name(4).c_str())) << "time 1 at the lowest index";
    EXPECT_STREQ(SoundCache.Entry(4).name, "sounds\\new0.wav");
    EXPECT_EQ(SoundCache.Entry(4).loadTime, 100.0);
    ASSERT_TRUE(SoundCache.LoadToCache("sounds\\new1.wav"));
    EXPECT_FALSE(SoundCache.IsCached(Name(9).c_str()));
    EXPECT_TRUE(SoundCache.IsCached(Name(14).c_str()));
    EXPECT_EQ(SoundCache.Count(), CSoundCache::kEntries);
}

TEST_F(SoundCacheTest, AFailedLoadLeavesTheEvictedEntryEmpty) {
    Fill([](unsigned i) { return double(i); });
    // The victim is emptied before the file is read, so even a missing file costs entry 0, the one
    // loaded at time 0.
    EXPECT_FALSE(SoundCache.LoadToCache("sounds\\missing.wav"));
    EXPECT_FALSE(SoundCache.IsCached(Name(0).c_str()));
    EXPECT_FALSE(SoundCache.Entry(0).used);
    EXPECT_EQ(SoundCache.Count(), CSoundCache::kEntries - 1);
    EXPECT_EQ(NewestLines(2), (std::vector<std::string>{
                                  "ERROR in CSoundCache::LoadToCache(): LoadWaveFromFile() failed...",
                                  "sounds\\missing.wav"}));
    // The next load takes the free entry, not another victim.
    ASSERT_TRUE(SoundCache.LoadToCache("sounds\\tiny.wav"));
    EXPECT_STREQ(SoundCache.Entry(0).name, "sounds\\tiny.wav");
    EXPECT_TRUE(SoundCache.IsCached(Name(1).c_str()));
}

TEST_F(SoundCacheTest, NamesOver255CharactersAreRefused) {
    // One character over the limit. The name is refused before an entry is filled, so the count
    // stays 0.
    const std::string longName(256, 'a');
    EXPECT_FALSE(SoundCache.LoadToCache(longName.c_str()));
    EXPECT_EQ(SoundCache.Count(), 0u);
    EXPECT_TRUE(ConsoleHas("ERROR in CSoundCache::LoadToCache(): file name longer than 255 characters"));
}

} // namespace
