// The game's helpers: the music and ambient switches, the sound precache of a
// folder, the end text, and the signed angle between two directions.
#include "audio/SoundCache.h"
#include "platform/sound/SampleMedia.h"
#include "tests/game/MainGameTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using test::GameTree;

// A name needs at least four characters: "a.o" has three and is refused, while "x.og" has four and
// plays. A refused name must not leave the earlier track running, so the kept name is checked as
// well as the number of play calls.
TEST(MainGameMusic, OnlyAUsableNameWithMusicOnPlays) {
    // Declared outside the table because a case stores only the pointer from c_str(), which has to
    // stay valid for the whole loop.
    const std::string tooLong(300, 'm');
    struct Case {
        const char* what;
        const char* name;
        bool musicOn;
        const char* kept;   // the music name afterwards
    } cases[] = {
        {"null only stops", nullptr, true, ""},
        {"empty only stops", "", true, ""},
        {"three characters are no file", "a.o", true, ""},
        {"four characters play", "x.og", true, "x.og"},
        {"a level's music", "music\\level1.ogg", true, "music\\level1.ogg"},
        {"music switched off only stops", "music\\level1.ogg", false, ""},
        {"a name that does not fit is refused", tooLong.c_str(), true, ""},
    };
    for (const Case& c : cases) {
        GameTree tree;
        GameSettings.m_bMusic = c.musicOn;
        MainGame.PlayMusic("music\\before.ogg");   // shows that every call stops what played
        // Drops the Music_Play call noted for the first track, so the count below belongs to the
        // call under test alone.
        test::GameCalls().clear();
        MainGame.PlayMusic(c.name);
        EXPECT_STREQ(MainGame.GetMusicName(), c.kept) << c.what;
        EXPECT_EQ(GameTree::Count("CSoundMgr::Music_Play"), c.kept[0] ? 1 : 0) << c.what;
    }
}

TEST(MainGameMusic, TheAmbientLoopFollowsTheSameNameRules) {
    GameTree tree;
    // The cast gives the braced list one element type; a bare nullptr next to string literals
    // would not deduce.
    for (const char* name : {static_cast<const char*>(nullptr), "", "a.w"}) {
        MainGame.PlayAmbient(name);
        EXPECT_STREQ(MainGame.GetAmbientName(), "");
    }
    EXPECT_EQ(GameTree::Count("CSoundMgr::CreateSound2D"), 0);
    MainGame.PlayAmbient("sounds\\wind.wav");
    EXPECT_STREQ(MainGame.GetAmbientName(), "sounds\\wind.wav");
    EXPECT_EQ(GameTree::Count("CSoundMgr::CreateSound2D"), 1);
    // Stopping has to drop the sound pointer together with the name, otherwise the game would go
    // on holding a loop it has ended.
    MainGame.PlayAmbient(nullptr);
    EXPECT_STREQ(MainGame.GetAmbientName(), "");
    EXPECT_EQ(MainGame.m_pAmbientSound, nullptr);
}

TEST(MainGamePrecache, EveryFileOfThePatternButDotNamesAndFolders) {
    GameTree tree;
    // Every file is a wave the cache could hold, so only the choice keeps one out.
    const uint8_t samples[] = {0x40, 0xC0};
    const std::vector<uint8_t> wave = plat::MakeWaveFile(plat::PcmFormat(1, 11025, 8), samples, sizeof samples);
    const std::string bytes(wave.begin(), wave.end());
    // Writing inner.wav makes "folder.wav" a directory whose own name matches the pattern, so only
    // its being a folder can keep it out. Reload.WAV shows that the extension matches in either
    // case.
    for (const char* file : {"sounds/weapons/shot.wav", "sounds/weapons/Reload.WAV", "sounds/weapons/.hidden.wav",
                             "sounds/weapons/notes.txt", "sounds/weapons/folder.wav/inner.wav"})
        tree.Write(file, bytes);
    // Starts from an empty cache, so each used entry found below comes from this one precache
    // call.
    SoundCache.Clear();
    MainGame.PrecacheSoundDir("sounds\\weapons\\*.wav", "sounds\\weapons");
    std::vector<std::string> cached;
    for (unsigned i = 0; i < CSoundCache::kEntries; ++i)
        if (SoundCache.Entry(i).used) cached.push_back(SoundCache.Entry(i).name);
    SoundCache.Clear();
    // The cached name is the folder argument, a backslash and the file's name in its own case. The
    // comparison is exact, so it also fixes the order of the entries.
    EXPECT_EQ(cached, (std::vector<std::string>{"sounds\\weapons\\Reload.WAV", "sounds\\weapons\\shot.wav"}));
}

TEST(MainGameEndText, AtMostSixtyFourLinesWithKeysAndTabsExpanded) {
    GameTree tree;
    // The first two lines are written here and the loop numbers the rest from 3, so index i holds
    // "line i+1". The file has 70 lines and index 63 is the last one kept.
    std::string text = "Thanks\tfor playing\n\n";
    for (int i = 3; i <= 70; ++i) text += "line " + std::to_string(i) + "\n";
    tree.Write("end_text.txt", text);
    MainGame.OnEnterWorld();
    EXPECT_STREQ(MainGame.GetEndTextLine(0), "Thanks for playing");
    EXPECT_STREQ(MainGame.GetEndTextLine(1), "");
    EXPECT_STREQ(MainGame.GetEndTextLine(2), "line 3");
    EXPECT_STREQ(MainGame.GetEndTextLine(63), "line 64");

    // Without the file the text is empty.
    std::remove((tree.Root() + "/end_text.txt").c_str());
    // The second entry has to clear the lines read by the first, not just skip reading.
    MainGame.OnEnterWorld();
    EXPECT_STREQ(MainGame.GetEndTextLine(0), "");
}

// The expected values follow asin((a.z * b.x - a.x * b.z) / (|a| * |b|)). From +X to +Z that is
// -1, so -pi/2. For the two short vectors the cross term is -1e-6 and the divisor is held at 1e-5,
// which gives asin(-0.1).
TEST(MainGameGeometry, SignedAngleXZ) {
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        Vec3 a, b;
        float expected;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, -pi / 2},
        {{0, 0, 1}, {1, 0, 0}, pi / 2},
        {{0, 5, 1}, {1, -3, 1}, pi / 4},            // heights do not count
        {{2, 0, 2}, {4, 0, 4}, 0.0f},               // parallel
        {{0, 0, 0}, {1, 0, 0}, 0.0f},               // a zero direction: the guard, no NaN
        {{1e-3f, 0, 0}, {0, 0, 1e-3f}, std::asin(-0.1f)},   // product 1e-6 taken as 1e-5
        {{3, 0, 4}, {4, 0, -3}, pi / 2},           // exactly perpendicular stays in range
    };
    for (const Case& c : cases) {
        const float angle = CMainGame::SignedAngleXZ(c.a, c.b);
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, c.expected, 1e-4f) << c.a.x << " " << c.a.z << " / " << c.b.x << " " << c.b.z;
    }
}

} // namespace
