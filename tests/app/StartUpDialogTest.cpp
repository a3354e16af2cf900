// The start-up dialog's logic without its window: preselection, Start and Exit,
// the lower-texture advice from the video memory, and the "zq.cfg" rewrite.
#include "platform/VideoMemory.h"
#include "tests/app/ShellTestSupport.h"
#include "platform/dialog/StartupDialog.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void SetMode(int w, int h, int d) {
    GameSettings.screenwidth = w;
    GameSettings.screenheight = h;
    GameSettings.bitdepth = d;
}

// Sets or clears an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had) ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

TEST(StartUpDialog, PreselectsTheSettingsModeOrTheFirst) {
    test::ShellTree tree;
    struct Case {
        int w, h, d, index;
    } cases[] = {
        {1024, 768, 32, 5}, {640, 480, 16, 0}, {640, 480, 32, 1}, {1280, 1024, 16, 6},
        {1280, 1024, 32, 7}, {1600, 1200, 32, 0}, {800, 600, 24, 0},
    };
    for (const Case& c : cases) {
        SetMode(c.w, c.h, c.d);
        EXPECT_EQ(StartUpInitialMode(), c.index) << c.w << "x" << c.h << "x" << c.d;
    }
}

TEST(StartUpDialog, StartStoresTheModeAndItsScale) {
    struct Case {
        int index;
        int w, h, d;
        float sx, sy;
    } cases[] = {
        {2, 800, 600, 16, 0.78125f, 0.78125f},
        {5, 1024, 768, 32, 1.0f, 1.0f},
        {0, 640, 480, 16, 0.625f, 0.625f},
        {9, 1280, 1024, 32, 1.25f, 1024.0f / 768.0f},    // past the list: the last mode
        {-1, 1280, 1024, 32, 1.25f, 1024.0f / 768.0f},   // nothing selected
    };
    for (const Case& c : cases) {
        test::ShellTree tree;
        GameSettings.m_bFirstHero = true;
        StartUpCancelled = true;
        StartUpStart(c.index, c.index == 2);
        EXPECT_EQ(GameSettings.screenwidth, c.w) << c.index;
        EXPECT_EQ(GameSettings.screenheight, c.h) << c.index;
        EXPECT_EQ(GameSettings.bitdepth, c.d) << c.index;
        EXPECT_FLOAT_EQ(GameSettings.m_fScaleX, c.sx) << c.index;
        EXPECT_FLOAT_EQ(GameSettings.m_fScaleY, c.sy) << c.index;
        EXPECT_EQ(GameSettings.m_bLowTextures, c.index == 2) << c.index;
        EXPECT_FALSE(GameSettings.m_bFirstHero);
        EXPECT_FALSE(StartUpCancelled);
    }
    test::ShellTree tree;
    StartUpExit();
    EXPECT_TRUE(StartUpCancelled);
}

TEST(StartUpDialog, LowTexturesAdvisedBelow130MiBOfVideoMemory) {
    ScopedEnv startup("ZORV_STARTUP", "start");
    struct Case {
        uint64_t bytes;
        bool low;
    } cases[] = {
        {128ull << 20, true}, {136314879, true}, {136314880, false}, {256ull << 20, false},
    };
    for (const Case& c : cases) {
        test::ShellTree tree;
        tree.Write("zq.cfg", "ScreenWidth 1024\nScreenHeight 768\nBitDepth 32\n");
        Console.ReadConfigFile("zq.cfg");
        plat::SetVideoMemoryQuery([&] {
            plat::VideoMemoryInfo info;
            info.totalBytes = info.freeBytes = c.bytes;
            info.totalKnown = info.freeKnown = true;
            return info;
        });
        RunStartUpDialog(nullptr);   // Start pressed at once, the choices as shown
        plat::SetVideoMemoryQuery({});
        EXPECT_FALSE(StartUpCancelled);
        EXPECT_EQ(GameSettings.m_bLowTextures, c.low) << c.bytes;
        EXPECT_EQ(GameSettings.screenwidth, 1024);   // the preselected mode kept
        EXPECT_EQ(GameSettings.bitdepth, 32);
        EXPECT_EQ(tree.Read("save/keys.cfg").size(), size_t(CmdMgr::kFileSize));   // bindings loaded
        EXPECT_EQ(tree.Read("zq.cfg"), "ScreenWidth 1024\nScreenHeight 768\nBitDepth 32\n");
    }
}

// Full screen or a window: "FullScreen" of "zq.cfg" ticks the dialog's box,
// Start keeps the answer in the file, and the device is made with it.
TEST(StartUpDialog, TheFullScreenChoiceDecidesTheDeviceAndIsKept) {
    ScopedEnv startup("ZORV_STARTUP", "start");
    struct Case {
        std::string config;
        bool fullScreen;
        std::string kept;
    } cases[] = {
        {"FullScreen 1\n", true, "FullScreen 1\n"},
        {"fullscreen 0\r\n", false, "FullScreen 0\r\n"},
        {"", false, ""},   // no line: a window, and none is added
    };
    const std::string mode = "ScreenWidth 800\nScreenHeight 600\nBitDepth 16\n";
    for (const Case& c : cases) {
        test::ShellTree tree;
        tree.Write("zq.cfg", mode + c.config);
        Console.ReadConfigFile("zq.cfg");
        RunStartUpDialog(nullptr);   // Start pressed at once, the choices as shown
        ASSERT_FALSE(StartUpCancelled);
        EXPECT_EQ(StartUpFullScreen, c.fullScreen) << c.config;
        EXPECT_EQ(tree.Read("zq.cfg"), mode + c.kept);
        test::ShellTree::InitRecordingDevice();
        ASSERT_TRUE(g_D3DMain.m_bInitialized);
        EXPECT_EQ(g_PresentParams.windowed, !c.fullScreen) << c.config;
        EXPECT_EQ(g_PresentParams.backBufferWidth, 800u);
    }
    // The box changed in the dialog: the file follows.
    test::ShellTree tree;
    tree.Write("zq.cfg", "FullScreen 0\nBitDepth 16\n");
    Console.ReadConfigFile("zq.cfg");
    StartUpStart(1, false, true);
    EXPECT_TRUE(StartUpFullScreen);
    EXPECT_EQ(tree.Read("zq.cfg"), "FullScreen 1\nBitDepth 32\n");
    StartUpStart(1, false);   // the choice as it stands
    EXPECT_EQ(tree.Read("zq.cfg"), "FullScreen 1\nBitDepth 32\n");
}

TEST(StartUpDialog, WithNoDisplayAndNoScriptedAnswerItCancels) {
    ScopedEnv startup("ZORV_STARTUP", nullptr);
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
    test::ShellTree tree;
    tree.Write("zq.cfg", "ScreenWidth 800\n");
    RunStartUpDialog(nullptr);
    EXPECT_TRUE(StartUpCancelled);
    EXPECT_EQ(tree.Read("zq.cfg"), "ScreenWidth 800\n");
}

// The sample tree fills the dialog's picture frame: the picture the dialog
// looks for is there and reads at the frame's size.
TEST(StartUpDialog, TheSampleTreeHasThePictureForItsFrame) {
    test::ShellTree tree;
    tree.Write("misc/bmp/startup.bmp", test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/misc/bmp/startup.bmp"));
    plat::DialogPicture picture;
    ASSERT_TRUE(plat::LoadDialogPicture("misc\\bmp\\startup.bmp", picture));
    EXPECT_EQ(picture.width, 426);   // 284 x 190 dialog units
    EXPECT_EQ(picture.height, 333);
}

TEST(RewriteConfigFile, ReplacesOnlyTheModeLinesAndCopiesTheRestByteForByte) {
    const std::string longLine(600, 'x');
    struct Case {
        const char* what;
        int w, h, d;
        std::string before, after;
    } cases[] = {
        {"mixed case, CR LF and a tab after the word", 1024, 768, 32,
         "ScreenWidth 640\nscreenHEIGHT 480\r\nBITDEPTH\t16\nStartMenu 0\n",
         "ScreenWidth 1024\nScreenHeight 768\r\nBitDepth 32\nStartMenu 0\n"},
        {"tabs, labels, long and blank lines stay as they are", 800, 600, 16,
         "fogfar\t>FarFog\n" + longLine + "\n\n  ScreenWidth 5\nscreenwidthx 5\nbitdepth 32",
         "fogfar\t>FarFog\n" + longLine + "\n\n  ScreenWidth 5\nscreenwidthx 5\nBitDepth 16"},
        {"no mode line: nothing added", 800, 600, 16, "God 1\nraporttechs 1\n", "God 1\nraporttechs 1\n"},
        {"an empty file stays empty", 800, 600, 16, "", ""},
        {"a mode outside the list is written as 640x480x16", 1600, 1200, 32,
         "screenwidth 1600\nscreenheight 1200\nbitdepth 32\n",
         "ScreenWidth 640\nScreenHeight 480\nBitDepth 16\n"},
        {"every mode line, repeated ones too", 1280, 1024, 32, "ScreenWidth 1\nScreenWidth 2\r\n",
         "ScreenWidth 1280\nScreenWidth 1280\r\n"},
    };
    for (const Case& c : cases) {
        test::ShellTree tree;
        tree.LoadTextKeys(">FarFog 5000\n");
        tree.Write("zq.cfg", c.before);
        SetMode(c.w, c.h, c.d);
        RewriteConfigFile();
        EXPECT_EQ(tree.Read("zq.cfg"), c.after) << c.what;
        EXPECT_FALSE(tree.Exists("zq.bak")) << c.what;
    }
}

TEST(RewriteConfigFile, ExecutesTheLinesItWrites) {
    test::ShellTree tree;
    tree.Write("zq.cfg", "ScreenWidth 1600\nScreenHeight 1200\nBitDepth 32\n");
    SetMode(1600, 1200, 32);
    RewriteConfigFile();
    EXPECT_EQ(GameSettings.screenwidth, 640);
    EXPECT_EQ(GameSettings.screenheight, 480);
    EXPECT_EQ(GameSettings.bitdepth, 16);
}

TEST(RewriteConfigFile, AMissingFileStaysMissing) {
    test::ShellTree tree;
    RewriteConfigFile();
    EXPECT_FALSE(tree.Exists("zq.cfg"));
    EXPECT_FALSE(tree.Exists("zq.bak"));
}

TEST(RewriteConfigFile, AFailedWritePutsTheBackupBack) {
    // The rewritten file is one byte longer than the old one; a file-size limit
    // of the old size lets the backup be made and restored but stops the write.
    const std::string before = "ScreenWidth 640\n";
    test::ShellTree tree;
    tree.Write("zq.cfg", before);
    SetMode(1024, 768, 32);
    test::ChildExit end = test::RunForked(
        [] {
            RewriteConfigFile();
            return 0;
        },
        (long long)before.size());
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(tree.Read("zq.cfg"), before);
    EXPECT_EQ(tree.Read("zq.bak"), before);   // kept beside it
}

} // namespace
