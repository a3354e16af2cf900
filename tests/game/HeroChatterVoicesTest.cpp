// The sample data's voice lines for the heroes' comments, as the build makes
// them: every file both tables name is there, loads as a short mono wave a
// placed sound can play, and no two lines sound alike.
#include "audio/WaveFile.h"
#include "game/HeroChatter.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(HeroChatterVoices, EveryTableLineIsAShortDistinctMonoWave) {
    const std::string previousRoot = plat::DataRoot();
    plat::SetDataRoot(ZORV_SOURCE_DATA_DIR);
    std::set<std::string> files;
    std::set<std::vector<uint8_t>> sounds;
    char file[64];
    for (bool mainHero : {true, false}) {
        for (int slot = 0; slot < HeroChatter::kSlots; ++slot) {
            ASSERT_TRUE(HeroChatter::VoiceFile(mainHero, slot, file, sizeof file));
            if (!files.insert(file).second) continue;
            CWaveFile wave;
            ASSERT_TRUE(wave.LoadWaveFromFile(file)) << file;
            EXPECT_EQ(wave.m_Format.channels, 1) << file;
            EXPECT_EQ(wave.m_Format.bitsPerSample, 16) << file;
            const double seconds = double(wave.m_Data.size()) / wave.m_Format.avgBytesPerSec;
            EXPECT_GE(seconds, 0.29) << file;
            EXPECT_LE(seconds, 0.61) << file;
            sounds.insert(wave.m_Data);
        }
    }
    plat::SetDataRoot(previousRoot);
    // 95 lines a hero: the tables name some of them twice.
    EXPECT_EQ(files.size(), 190u);
    EXPECT_EQ(sounds.size(), files.size());
}

}  // namespace
