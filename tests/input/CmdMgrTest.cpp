// Key bindings: the default table and key names, "save\keys.cfg" (golden bytes,
// round trip, refused files), IsActionDown and the keyboard poll fed by
// injected events.
#include "tests/app/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace {

using namespace plat;

// Little-endian writers for the expected bytes.
void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
}
void PutFloat(std::string& b, size_t at, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(b, at, u);
}

// Action -> (primary, secondary) of the default table.
const std::map<int, std::pair<int, int>> kDefaults = {
    {1, {DIK_LSHIFT, 0}},  {2, {DIK_Q, 0}},         {3, {DIK_W, DIK_UP}},   {4, {DIK_S, DIK_DOWN}},
    {5, {DIK_A, 0}},       {6, {DIK_D, 0}},         {7, {DIK_LCONTROL, DIK_RCONTROL}},
    {8, {DIK_SPACE, 0}},   {9, {DIK_L, 0}},         {10, {DIK_GRAVE, 0}},   {11, {DIK_ESCAPE, 0}},
    {12, {DIK_F10, 0}},    {13, {DIK_F8, DIK_F2}},  {14, {257, 0}},         {15, {DIK_1, 0}},
    {16, {DIK_G, 0}},      {17, {DIK_Z, 0}},        {18, {DIK_E, 0}},       {19, {256, 0}},
    {20, {DIK_LEFT, 0}},   {21, {DIK_RIGHT, 0}},    {22, {DIK_LMENU, 0}},   {23, {DIK_RBRACKET, 0}},
    {24, {DIK_LBRACKET, 0}}, {25, {DIK_R, 0}},      {32, {DIK_X, 0}},       {33, {DIK_C, 0}},
    {64, {DIK_HOME, 0}},   {65, {DIK_END, 0}},      {66, {DIK_F5, 0}},      {67, {DIK_F9, 0}},
    {68, {DIK_F1, 0}},     {69, {DIK_RETURN, 0}},
};

TEST(CmdMgr, DefaultTableBindsExactlyTheListedActions) {
    test::ShellTree tree;
    tree.LoadTextKeys(">CMDW Key W\n>CMDMButton2 Middle\n>CMDRightControl Right Ctrl\n");
    CmdMgr.m_Bindings[100][0] = 5;   // cleared by the defaults
    CmdMgr.SetDefaultConfig();
    for (int action = 0; action < CmdMgr::kActions; ++action) {
        auto it = kDefaults.find(action);
        std::pair<int, int> expected = it == kDefaults.end() ? std::pair{0, 0} : it->second;
        EXPECT_EQ(CmdMgr.m_Bindings[action][0], expected.first) << "action " << action;
        EXPECT_EQ(CmdMgr.m_Bindings[action][1], expected.second) << "action " << action;
    }
    // Names come from the ">CMD" keys; only the 67 bindable keys have one.
    EXPECT_STREQ(CmdMgr.m_KeyNames[DIK_W], "Key W");
    EXPECT_STREQ(CmdMgr.m_KeyNames[258], "Middle");
    EXPECT_STREQ(CmdMgr.m_KeyNames[DIK_RCONTROL], "Right Ctrl");
    EXPECT_STREQ(CmdMgr.m_KeyNames[DIK_A], TextKeys::kMissingText);
    int named = 0;
    for (const auto& name : CmdMgr.m_KeyNames) named += name[0] != 0;
    EXPECT_EQ(named, 67);
    for (int unnamed : {0, DIK_ESCAPE, DIK_1, DIK_0, DIK_TAB, DIK_F1, DIK_GRAVE, 259})
        EXPECT_STREQ(CmdMgr.m_KeyNames[unnamed], "") << unnamed;
}

TEST(CmdMgr, SaveWritesTheGoldenLayout) {
    test::ShellTree tree;
    CmdMgr.SetDefaultConfig();
    CmdMgr.m_Bindings[259][1] = 258;   // the last slot of the table
    class GameSettings& gs = GameSettings;
    gs.m_bInvertMouse = true;
    gs.m_fMouseSensitivity = 0.25f;
    gs.m_fMouseSpare = 0.75f;
    gs.m_bMusic = false;
    gs.sound = true;
    gs.m_bSubtitles = false;
    gs.m_fMusicVolume = 0.5f;
    gs.m_fSoundVolume = 0.125f;
    Camera.SetGamma(2.5f);
    gs.bUseStencilShadows = true;
    gs.m_bSkinMeshShadows = false;
    gs.m_bVideoOption3 = true;
    gs.m_bVideoOption4 = false;
    gs.m_bVideoOption5 = true;
    gs.m_bPostProcess = false;
    gs.m_bDepthOfField = true;
    gs.m_bVoices = false;
    gs.m_fMotionBlur = 0.375f;
    CmdMgr.SaveCfg();

    std::string expected(2120, '\0');
    Put32(expected, 0, 24);
    for (const auto& [action, codes] : kDefaults) {
        Put32(expected, 4 + size_t(action) * 8, uint32_t(codes.first));
        Put32(expected, 8 + size_t(action) * 8, uint32_t(codes.second));
    }
    Put32(expected, 4 + 259 * 8 + 4, 258);
    expected[2084] = 1;
    PutFloat(expected, 2085, 0.25f);
    PutFloat(expected, 2089, 0.75f);
    expected[2093] = 0;
    expected[2094] = 1;
    expected[2095] = 0;
    PutFloat(expected, 2096, 0.5f);
    PutFloat(expected, 2100, 0.125f);
    PutFloat(expected, 2104, 2.5f);
    const char video[] = {1, 0, 1, 0, 1, 0, 1, 0};   // seven video bytes, then the voices
    std::memcpy(&expected[2108], video, 8);
    PutFloat(expected, 2116, 0.375f);
    std::string written = tree.Read("save/keys.cfg");
    ASSERT_EQ(written.size(), size_t(CmdMgr::kFileSize));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(uint8_t(written[i]), uint8_t(expected[i])) << "byte " << i;
}

TEST(CmdMgr, LoadGivesBackWhatWasSavedWithGammaReset) {
    test::ShellTree tree;
    CmdMgr.SetDefaultConfig();
    CmdMgr.m_Bindings[3][0] = DIK_UP;
    CmdMgr.m_Bindings[3][1] = 0;
    CmdMgr.m_Bindings[200][1] = 257;
    GameSettings.m_fMouseSensitivity = 0.7f;
    GameSettings.m_bSubtitles = false;
    GameSettings.m_fMotionBlur = 0.0f;
    Camera.SetGamma(2.0f);
    CmdMgr.SaveCfg();
    std::string saved = tree.Read("save/keys.cfg");

    CmdMgr.SetDefaultConfig();
    GameSettings.SetDefaults();
    CmdMgr.LoadCfg();
    EXPECT_EQ(CmdMgr.m_Bindings[3][0], DIK_UP);
    EXPECT_EQ(CmdMgr.m_Bindings[3][1], 0);
    EXPECT_EQ(CmdMgr.m_Bindings[200][1], 257);
    EXPECT_FLOAT_EQ(GameSettings.m_fMouseSensitivity, 0.7f);
    EXPECT_FALSE(GameSettings.m_bSubtitles);
    EXPECT_FLOAT_EQ(GameSettings.m_fMotionBlur, 0.0f);
    float gamma = 0.0f;
    Camera.GetGamma(&gamma);
    EXPECT_FLOAT_EQ(gamma, 1.0f);                      // the stored 2.0 is not used
    EXPECT_EQ(tree.Read("save/keys.cfg"), saved);      // a good file is only read
}

TEST(CmdMgr, MissingForeignOrDamagedFilesAreReplacedByTheDefaults) {
    std::string version23(2120, '\0');
    Put32(version23, 0, 23);
    Put32(version23, 4 + 3 * 8, DIK_P);
    std::string badCode(2120, '\0');
    Put32(badCode, 0, 24);
    Put32(badCode, 4 + 3 * 8, 5000);   // no such key state
    std::string cutInBindings(100, '\0');
    Put32(cutInBindings, 0, 24);
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        bool saysDamaged;
    } cases[] = {
        {"missing", false, "", false},
        {"empty", true, "", false},
        {"version 23", true, version23, false},
        {"code out of range", true, badCode, true},
        {"ends inside the bindings", true, cutInBindings, true},
    };
    for (const Case& c : cases) {
        test::ShellTree tree;
        if (c.present) tree.Write("save/keys.cfg", c.bytes);
        GameSettings.m_fMouseSensitivity = 0.3f;
        CmdMgr.LoadCfg();
        EXPECT_EQ(CmdMgr.m_Bindings[3][0], DIK_W) << c.what;
        EXPECT_EQ(CmdMgr.m_Bindings[3][1], DIK_UP) << c.what;
        std::string written = tree.Read("save/keys.cfg");
        ASSERT_EQ(written.size(), size_t(CmdMgr::kFileSize)) << c.what;
        EXPECT_EQ(written[0], 24) << c.what;
        float sensitivity;
        std::memcpy(&sensitivity, &written[2085], 4);
        EXPECT_FLOAT_EQ(sensitivity, 0.3f) << c.what << ": the current options are written";
        bool said = Console.GetLine(Console::kLines - 1).find("keys.cfg") != std::string::npos;
        EXPECT_EQ(said, c.saysDamaged) << c.what;
    }
}

// A file that ends in the options leaves the numbers not read as they were,
// and its flags past the end read as true.
TEST(CmdMgr, AFileEndingInTheOptionsKeepsTheNumbersNotReadAndTurnsItsFlagsOn) {
    test::ShellTree tree;
    CmdMgr.SetDefaultConfig();
    GameSettings.m_bInvertMouse = true;
    GameSettings.m_fMouseSensitivity = 0.9f;
    CmdMgr.SaveCfg();
    std::string full = tree.Read("save/keys.cfg");
    tree.Write("save/keys.cfg", full.substr(0, 2089));   // bindings, invert and sensitivity

    GameSettings.SetDefaults();
    GameSettings.m_fMouseSpare = 0.6f;
    GameSettings.m_fMusicVolume = 0.25f;
    GameSettings.m_fMotionBlur = 0.5f;
    GameSettings.m_bMusic = false;
    GameSettings.m_bPostProcess = false;
    GameSettings.m_bVoices = false;
    CmdMgr.LoadCfg();
    EXPECT_TRUE(GameSettings.m_bInvertMouse);
    EXPECT_FLOAT_EQ(GameSettings.m_fMouseSensitivity, 0.9f);
    EXPECT_FLOAT_EQ(GameSettings.m_fMouseSpare, 0.6f);
    EXPECT_FLOAT_EQ(GameSettings.m_fMusicVolume, 0.25f);
    EXPECT_FLOAT_EQ(GameSettings.m_fMotionBlur, 0.5f);
    EXPECT_TRUE(GameSettings.m_bMusic);
    EXPECT_TRUE(GameSettings.m_bPostProcess);
    EXPECT_TRUE(GameSettings.m_bVoices);
    EXPECT_EQ(tree.Read("save/keys.cfg"), full.substr(0, 2089)) << "the file is only read";
}

// An option no menu can set (a flag not 0 or 1, a volume, sensitivity or blur
// outside 0..1, a number that is no number) refuses the options whole with
// one line naming the file and the option; the bindings are taken, the
// options stay as they were.
TEST(CmdMgr, OptionsNoMenuCanSetAreRefusedWholeWithALine) {
    struct Case {
        size_t at;
        std::string value;   // the bytes put there
        const char* said;
    };
    auto f32 = [](float v) {
        std::string b(4, '\0');
        PutFloat(b, 0, v);
        return b;
    };
    const Case cases[] = {
        {2084, std::string(1, '\x07'), "the mouse inversion 7 is not within 0 .. 1"},
        {2085, f32(1.0e30f), "the mouse sensitivity 1e+30 is not within 0 .. 1"},
        {2085, f32(std::numeric_limits<float>::quiet_NaN()), "the mouse sensitivity is not a finite number"},
        {2096, f32(-3.0f), "the music volume -3 is not within 0 .. 1"},
        {2100, f32(std::numeric_limits<float>::infinity()), "the sound volume is not a finite number"},
        {2104, f32(-1.0f), "the gamma -1 is not within 0 .. 10"},
        {2115, std::string(1, '\xFF'), "the voices switch 255 is not within 0 .. 1"},
        {2116, f32(7.0f), "the motion blur 7 is not within 0 .. 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        test::ShellTree tree;
        CmdMgr.SetDefaultConfig();
        CmdMgr.m_Bindings[3][0] = DIK_UP;
        GameSettings.m_fMouseSensitivity = 0.7f;
        GameSettings.m_fMusicVolume = 0.5f;
        CmdMgr.SaveCfg();
        std::string bytes = tree.Read("save/keys.cfg");
        bytes.replace(c.at, c.value.size(), c.value);
        tree.Write("save/keys.cfg", bytes);

        CmdMgr.SetDefaultConfig();
        GameSettings.SetDefaults();
        GameSettings.m_fMusicVolume = 0.25f;
        CmdMgr.LoadCfg();
        EXPECT_EQ(CmdMgr.m_Bindings[3][0], DIK_UP) << "the bindings are whole and taken";
        EXPECT_FLOAT_EQ(GameSettings.m_fMouseSensitivity, 0.4f) << "no option taken";
        EXPECT_FLOAT_EQ(GameSettings.m_fMusicVolume, 0.25f);
        std::string console;
        for (int i = 0; i < Console.kLines; ++i) console += Console.GetLine(i);
        EXPECT_NE(console.find(std::string("ERROR in key bindings: save\\keys.cfg, the options: ") + c.said +
                               "; options refused"),
                  std::string::npos)
            << console;
        EXPECT_EQ(tree.Read("save/keys.cfg"), bytes) << "the file is only read";
    }
}

// A key pressed and let go again between two input ticks (both events
// handled by the window procedure before the frame polls) still counts as
// one press: down for the next tick, up for the one after.
TEST(CmdMgr, ATapBetweenTwoTicksCountsOnce) {
    test::ShellTree tree;
    ASSERT_TRUE(plat::InitVideo());
    EInput.Create();
    CmdMgr.SetDefaultConfig();
    CmdMgr.CreateKeyboard(nullptr);
    FocusMgr.m_bOnFocus = true;
    constexpr int kQuickSave = 66, kQuickLoad = 67;

    test::InjectKey(DIK_F5, true);
    test::InjectKey(DIK_F5, false);
    plat::Event e;
    while (plat::PeekEvent(e)) MainWndProc(nullptr, e);
    CmdMgr.PollKeyboard();
    EXPECT_TRUE(CmdMgr.IsActionDown(kQuickSave, 0)) << "the tap is seen by the next tick";
    CmdMgr.PollKeyboard();
    EXPECT_FALSE(CmdMgr.IsActionDown(kQuickSave, 0)) << "and let go on the one after";
    EXPECT_FALSE(CmdMgr.IsActionDown(kQuickLoad, 0));

    // A key held over several ticks stays down, and is up once let go.
    test::InjectKey(DIK_F9, true);
    while (plat::PeekEvent(e)) MainWndProc(nullptr, e);
    CmdMgr.PollKeyboard();
    CmdMgr.PollKeyboard();
    EXPECT_TRUE(CmdMgr.IsActionDown(kQuickLoad, 0));
    test::InjectKey(DIK_F9, false);
    while (plat::PeekEvent(e)) MainWndProc(nullptr, e);
    CmdMgr.PollKeyboard();
    EXPECT_FALSE(CmdMgr.IsActionDown(kQuickLoad, 0));

    // A tap while the window has not the focus is no press.
    FocusMgr.m_bOnFocus = false;
    test::InjectKey(DIK_F5, true);
    test::InjectKey(DIK_F5, false);
    while (plat::PeekEvent(e)) MainWndProc(nullptr, e);
    FocusMgr.m_bOnFocus = true;
    CmdMgr.PollKeyboard();
    EXPECT_FALSE(CmdMgr.IsActionDown(kQuickSave, 0));
}

TEST(CmdMgr, IsActionDownReadsBothSlotsWithTheOffset) {
    test::ShellTree tree;
    CmdMgr.SetDefaultConfig();
    CmdMgr.m_Bindings[40][0] = 259;   // the last state
    struct Case {
        std::vector<int> down;
        int action;
        int offset;
        bool expected;
    } cases[] = {
        {{DIK_W}, 3, 0, true},
        {{DIK_UP}, 3, 0, true},            // the secondary key
        {{DIK_S}, 3, 0, false},
        {{DIK_3}, 15, 2, true},            // key 1 plus 2 is key 3
        {{DIK_1}, 15, 0, true},
        {{DIK_1}, 15, 2, false},           // the unbound secondary is not key 1
        {{DIK_ESCAPE}, 15, 1, false},      // nor Escape
        {{DIK_0}, 15, 9, true},
        {{0, 1, 2, 3}, 30, 0, false},      // unbound with offset 0
        {{0, 1, 2, 3}, 30, 2, false},      // unbound with an offset
        {{DIK_W}, 260, 0, false},          // no such action
        {{DIK_W}, -1, 0, false},
        {{259}, 40, 0, true},
        {{259}, 40, 1, false},             // state index past the table
        {{DIK_1}, 15, -3, false},          // below the table
        {{257}, 14, 0, true},              // right mouse button
    };
    for (const Case& c : cases) {
        std::memset(CmdMgr.m_KeyStates, 0, sizeof CmdMgr.m_KeyStates);
        for (int d : c.down) CmdMgr.m_KeyStates[d] = 1;
        EXPECT_EQ(CmdMgr.IsActionDown(c.action, c.offset), c.expected)
            << "action " << c.action << " offset " << c.offset;
    }
}

TEST(CmdMgr, PollTakesInjectedKeysAndReleasesThemWhenInputGoes) {
    test::ShellTree tree;
    ASSERT_TRUE(plat::InitVideo());
    EInput.Create();
    CmdMgr.SetDefaultConfig();
    CmdMgr.CreateKeyboard(nullptr);
    ASSERT_TRUE(CmdMgr.m_bAcquired);
    FocusMgr.m_bOnFocus = true;

    test::InjectKey(DIK_W, true);
    test::InjectKey(DIK_ESCAPE, true);
    test::ShellTree::Pump();
    CmdMgr.PollKeyboard();
    EXPECT_TRUE(CmdMgr.IsActionDown(3, 0));
    EXPECT_TRUE(CmdMgr.IsActionDown(11, 0));
    test::InjectKey(DIK_W, false);
    test::ShellTree::Pump();
    CmdMgr.PollKeyboard();
    EXPECT_FALSE(CmdMgr.IsActionDown(3, 0));

    // The window loses the input focus while a key is held: the read fails
    // and the key no longer counts as down.
    test::InjectKey(DIK_A, true);
    test::ShellTree::Pump();
    CmdMgr.PollKeyboard();
    ASSERT_TRUE(CmdMgr.IsActionDown(5, 0));
    test::InjectKind(EventKind::FocusLost);
    test::ShellTree::Pump();
    CmdMgr.PollKeyboard();
    EXPECT_FALSE(CmdMgr.IsActionDown(5, 0));

    // Back with the focus, keys pressed from then on count again.
    test::InjectKind(EventKind::FocusGained);
    test::InjectKey(DIK_D, true);
    test::ShellTree::Pump();
    CmdMgr.PollKeyboard();
    EXPECT_TRUE(CmdMgr.IsActionDown(6, 0));
}

// Without the focus a tick reads nothing and clears nothing; a released
// keyboard lets its keys go (the mouse's states stay), and without a device
// only Escape is cleared on each tick.
TEST(CmdMgr, WithoutFocusTheStatesStayAndAReleasedKeyboardLetsItsKeysGo) {
    test::ShellTree tree;
    ASSERT_TRUE(plat::InitVideo());
    EInput.Create();
    CmdMgr.SetDefaultConfig();
    CmdMgr.CreateKeyboard(nullptr);
    FocusMgr.m_bOnFocus = true;
    test::InjectKey(DIK_W, true);
    test::ShellTree::Pump();
    CmdMgr.PollKeyboard();
    ASSERT_TRUE(CmdMgr.IsActionDown(3, 0));

    FocusMgr.m_bOnFocus = false;   // the graphics device lost its focus
    test::InjectKey(DIK_W, false);
    test::ShellTree::Pump();
    CmdMgr.m_KeyStates[DIK_ESCAPE] = 1;
    CmdMgr.PollKeyboard();
    EXPECT_TRUE(CmdMgr.IsActionDown(3, 0));
    EXPECT_TRUE(CmdMgr.IsActionDown(11, 0));

    FocusMgr.m_bOnFocus = true;
    test::InjectKey(DIK_W, true);
    test::ShellTree::Pump();
    CmdMgr.PollKeyboard();
    ASSERT_TRUE(CmdMgr.IsActionDown(3, 0));
    EXPECT_FALSE(CmdMgr.IsActionDown(11, 0));
    CmdMgr.m_KeyStates[256] = 1;   // the mouse's states are the mouse's
    CmdMgr.ReleaseKeyboard();
    EXPECT_FALSE(CmdMgr.IsActionDown(3, 0));
    EXPECT_TRUE(CmdMgr.IsActionDown(19, 0));

    // No device: only Escape is cleared on each tick.
    CmdMgr.m_KeyStates[DIK_ESCAPE] = 1;
    CmdMgr.PollKeyboard();
    EXPECT_FALSE(CmdMgr.IsActionDown(11, 0));
    EXPECT_TRUE(CmdMgr.IsActionDown(19, 0));
}

TEST(CmdMgr, NoInputHolderMeansNoKeyboard) {
    test::ShellTree tree;
    CmdMgr.CreateKeyboard(nullptr);
    EXPECT_FALSE(CmdMgr.m_bAcquired);
}

} // namespace
