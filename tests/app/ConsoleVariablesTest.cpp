// Console variables: the dispatcher from lines and from a "zq.cfg" fixture into
// GameSettings and the components they switch.
#include "base/TextUtils.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "engine/GameView.h"
#include "platform/Files.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

// Reads a variable through GetVariable, which writes 0 for a name it does not know, so 0 here
// means stored as 0 or not there at all. Where that difference matters the tests ask FindVariable.
// The odd start value would show through only if GetVariable left its output alone.
float Var(const char* name) {
    float v = -12345.0f;
    Console.GetVariable(name, &v);
    return v;
}

// Copies a fixture byte for byte into the test's tree under the name the console will open.
// ASSERT_TRUE needs a void function and leaves only this helper, so after a failed read the
// calling test still goes on, without the file.
void InstallFixture(test::AppTree& tree, const char* fixture, const char* as) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(test::FixturePath(fixture), bytes));
    tree.Write(as, std::string(bytes.begin(), bytes.end()));
}

// `Gimme` makes the item far away and picks it up at once; until then it lies
// as the marker mesh, which must load.
void WriteMarkerMesh(test::AppTree& tree) {
    // A closed box standing on the floor: x and z run from -8 to 8 and y from 0 to 16, with eight
    // corners, six four-sided faces and one material.
    tree.Write("prefabs/special/marker.x",
               "xof 0303txt 0032\nMesh {\n 8;\n"
               " -8;0;-8;, 8;0;-8;, 8;16;-8;, -8;16;-8;,\n"
               " -8;0;8;, 8;0;8;, 8;16;8;, -8;16;8;;\n"
               " 6;\n 4;0,3,2,1;, 4;5,6,7,4;, 4;4,7,3,0;, 4;1,2,6,5;, 4;3,7,6,2;, 4;4,0,1,5;;\n"
               " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n"
               "}\n");
}

TEST(GameSettings, Defaults) {
    // The global object has the same name as its class and hides it, so the type needs the word
    // "class" in front. A fresh object shows what the constructor sets, whatever other tests did
    // to the global one.
    class GameSettings s;
    EXPECT_EQ(s.screenwidth, 640);
    EXPECT_EQ(s.screenheight, 480);
    EXPECT_EQ(s.bitdepth, 16);
    // The default size measured against the 1024 x 768 layout: 640 / 1024 and 480 / 768 are both
    // 0.625.
    EXPECT_FLOAT_EQ(s.m_fScaleX, 0.625f);
    EXPECT_FLOAT_EQ(s.m_fScaleY, 0.625f);
    EXPECT_STREQ(s.runworld, "worlds\\test.w");
    EXPECT_EQ(s.Difficulty, 1);
    EXPECT_TRUE(s.m_bFirstHero);
    EXPECT_FLOAT_EQ(s.FOV, 1.1f);
    EXPECT_FLOAT_EQ(s.m_fCharacterValue30, 30.0f);
    EXPECT_FALSE(s.m_bEditorMode);
}

TEST(ConsoleVariables, ConfigFileFixture) {
    test::AppTree tree;
    // The key has to be loaded before the file is read: the far fog distance of 5000 checked
    // further down comes from it.
    tree.LoadTextKeys(">FarFog 5000\n");
    InstallFixture(tree, "app/zq.cfg", "zq.cfg");
    WriteMarkerMesh(tree);
    // "Gimme Medkit" finds the item by this name, so the description must exist before the file is
    // read. The count starts at 2 so that one given medkit shows as 3.
    ItemDescription* medkit = ItemMgr.AddDescription();
    CopyText(medkit->Name, sizeof medkit->Name, "Medkit");
    medkit->PainKiller = true;
    PlayerStatus.m_iMedkits = 2;
    Console.ReadConfigFile("zq.cfg");

    // Straight into the settings.
    EXPECT_EQ(GameSettings.screenwidth, 800);
    EXPECT_EQ(GameSettings.screenheight, 600);
    EXPECT_EQ(GameSettings.bitdepth, 16);   // anything but 32 is 16
    EXPECT_FLOAT_EQ(GameSettings.GlobalTimeSpeed, 0.125f);
    EXPECT_FLOAT_EQ(GameSettings.FOV, 1.3f);
    EXPECT_FLOAT_EQ(GameSettings.m_fCurrentFOV, 1.3f);
    EXPECT_TRUE(GameSettings.God);
    EXPECT_TRUE(GameSettings.NoClip);
    EXPECT_TRUE(GameSettings.Demo);
    EXPECT_FALSE(GameSettings.UpdateModels);
    EXPECT_TRUE(GameSettings.StartMenu);   // trailing blanks trimmed
    EXPECT_EQ(GameSettings.DebugLights, 2);
    EXPECT_FLOAT_EQ(GameSettings.m_fScaleX, 800.0f / 1024.0f);
    EXPECT_FLOAT_EQ(GameSettings.m_fScaleY, 600.0f / 768.0f);

    // "zq.cfg" only names the start world.
    EXPECT_STREQ(GameSettings.runworld, "worlds\\a.w");
    EXPECT_STREQ(Engine.WorldToStart(), "");

    // Into the components.
    EXPECT_EQ(Env.m_FogColor[0], 0x0A141Eu);
    // "ambient 300 12.7 -1": the integer part of each, its low 8 bits.
    EXPECT_EQ(Env.m_AmbientColor[0], (44u << 16) | (12u << 8) | 255u);
    EXPECT_TRUE(Env.m_bFog);
    EXPECT_FLOAT_EQ(Env.m_fFogFar[0], 5000.0f);   // text keys work in zq.cfg too
    EXPECT_FLOAT_EQ(Env.m_fSkyLightPower, 3.5f);
    EXPECT_FLOAT_EQ(Env.m_fBloomCone, 0.5f);
    EXPECT_FLOAT_EQ(Env.m_fBloomPower, 2.0f);
    EXPECT_FLOAT_EQ(Camera.m_fGamma, 3.0f);   // clamped
    EXPECT_FLOAT_EQ(Camera.m_fGammaR, 0.25f);
    EXPECT_FLOAT_EQ(Camera.m_fFarZ, 20480.0f);
    // The projection was rebuilt from the field of view 1.3.
    EXPECT_NEAR(Camera.m_mProjection.m[1][1], 1.0f / std::tan(kPi / 4.0f * 1.3f / 2.0f), 1e-5);
    EXPECT_EQ(Console.numconsolelines, 9);
    EXPECT_TRUE(Panel.IsLetterbox());
    EXPECT_TRUE(GameView.letterbox);   // what the engine floor reads
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealth, 55.5f);
    EXPECT_EQ(PlayerStatus.m_iMedkits, 3);   // "Gimme Medkit"
    // The scene was asked for: there is no script of that name.
    bool askedForIntro = false;
    // The whole buffer is searched, because lines of the file after the scene's may have printed
    // something newer.
    for (int i = 0; i < Console::kLines; ++i)
        askedForIntro = askedForIntro || Console.GetLine(i) == "CutScene: no scene named intro";
    EXPECT_TRUE(askedForIntro);
    EXPECT_EQ(test::LastSentOf(M_CHAT), nullptr);   // "Say" in single player reaches nobody

    // Sky light from yaw 90 and pitch 30 degrees: forward (cos 30, -sin 30, 0).
    EXPECT_NEAR(Env.m_vSkyLightDirection[0], std::cos(0.5235988f), 1e-5);
    EXPECT_NEAR(Env.m_vSkyLightDirection[1], -0.5f, 1e-5);
    EXPECT_NEAR(Env.m_vSkyLightDirection[2], 0.0f, 1e-5);

    // Every line is stored; created here they carry the configuration mark.
    EXPECT_FLOAT_EQ(Var("BackupConsole"), 1.0f);
    // A name that no setting answers to is still kept as a variable with its number.
    EXPECT_FLOAT_EQ(Var("something_unknown"), 4.0f);
    EXPECT_FLOAT_EQ(Var("screenwidth"), 800.0f);
    // The look-up ignores case, so the capitals find the entry stored from the file.
    EXPECT_TRUE(Console.FindVariable("SCREENWIDTH")->fromConfigFile);
    EXPECT_FLOAT_EQ(Var("Fog"), 0.0f);   // three numbers cannot be kept in one float
    // Unlike screenwidth, Fog is stored without the mark even though it was set from the file.
    EXPECT_FALSE(Console.FindVariable("Fog")->fromConfigFile);
    EXPECT_FLOAT_EQ(Var("Say"), 0.0f);
    // The empty line and the end after the last line feed set the empty name.
    ASSERT_NE(Console.FindVariable(""), nullptr);
    EXPECT_FLOAT_EQ(Var(""), 0.0f);
    EXPECT_FLOAT_EQ(Var("quit"), 0.0f);
}

// One console line, the variable to read back after it, and the number that variable must hold.
// Some names are spelled in another case than in the line, which also tests the look-up.
struct LineCase {
    const char* line;
    const char* variable;
    float value;
};

// All lines run in one tree and the settings are checked only at the end, so the last line for a
// field decides. After "bitdepth 32" and "bitdepth 24" the field is 16, while the variable still
// reads the 24 that was typed.
TEST(ConsoleVariables, LinesIntoSettings) {
    const LineCase cases[] = {
        {"bitdepth 32", "bitdepth", 32.0f},
        {"bitdepth 24", "bitdepth", 24.0f},
        {"GlobalTimeSpeed 0.125", "GlobalTimeSpeed", 0.125f},
        {"raporttechs 1", "RaportTechs", 1.0f},
        {"Difficulty 2", "difficulty", 2.0f},
        {"NumApprovedLights 12", "NumApprovedLights", 12.0f},
        {"AddFX 0", "AddFX", 0.0f},
        {"credits 5", "credits", 5.0f},
        {"EnableAntialiasing 1", "EnableAntialiasing", 1.0f},
        {"sound abc", "sound", 0.0f},   // not a number stores 0
    };
    test::AppTree tree;
    for (const LineCase& c : cases) {
        // The variable is read straight after its own line, because bitdepth is set twice and the
        // second line replaces the first value.
        Console.ExecuteLine(c.line);
        EXPECT_FLOAT_EQ(Var(c.variable), c.value) << c.line;
    }
    EXPECT_EQ(GameSettings.bitdepth, 16);
    EXPECT_FLOAT_EQ(GameSettings.GlobalTimeSpeed, 0.125f);
    EXPECT_TRUE(GameSettings.raporttechs);
    EXPECT_EQ(GameSettings.Difficulty, 2);
    EXPECT_EQ(GameSettings.NumApprovedLights, 12);
    EXPECT_FALSE(GameSettings.AddFX);
    EXPECT_TRUE(GameSettings.EnableAntialiasing);
    EXPECT_FALSE(GameSettings.sound);
    // A line executed directly leaves the configuration mark off; ReadConfigFile is what sets it.
    EXPECT_FALSE(Console.FindVariable("bitdepth")->fromConfigFile);
}

TEST(ConsoleVariables, FogSetsTheColourAndReadsZero) {
    test::AppTree tree;
    Console.ExecuteLine("Fog 10 20 30");
    // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7, so 10 20 30 becomes
    // 0x0A141E.
    EXPECT_EQ(Env.m_FogColor[0], (10u << 16) | (20u << 8) | 30u);
    EXPECT_FLOAT_EQ(Var("Fog"), 0.0f);
    Console.ExecuteLine("fogg 300");   // one channel: the integer part, its low 8 bits
    // Only green changes: 300 - 256 = 44, and the red 10 and blue 30 of the earlier line stay.
    EXPECT_EQ(Env.m_FogColor[0], (10u << 16) | (44u << 8) | 30u);
    // The variable holds the channel as it was applied, 44, not the 300 from the line.
    EXPECT_FLOAT_EQ(Var("FogG"), 44.0f);
    Console.ExecuteLine("SkyLight 1 2 3");
    EXPECT_EQ(Env.m_SkyLightColor, 0x010203u);
}

TEST(ConsoleVariables, RunWorldFromAScriptStartsTheWorld) {
    test::AppTree tree;
    tree.Write("scripts/console/go.txt", "runworld worlds\\b.w\nDebug 3\n");
    // The file was written with forward slashes and is opened with backslashes, so Exec has to
    // accept the game's own path style.
    Console.Exec("scripts\\console\\go.txt");
    EXPECT_STREQ(GameSettings.runworld, "worlds\\b.w");
    // The same variable set from "zq.cfg" leaves WorldToStart empty; set from a script it also
    // asks the engine to switch worlds.
    EXPECT_STREQ(Engine.WorldToStart(), "worlds\\b.w");
    EXPECT_TRUE(Engine.SwitchingWorld());
    // The line after runworld still ran: asking for a world does not end the script.
    EXPECT_EQ(GameSettings.Debug, 3);

    // A long world name is cut to the settings' 79 characters.
    std::string longName = "runworld " + std::string(120, 'w');
    Console.ExecuteLine(longName.c_str());
    EXPECT_EQ(std::string(GameSettings.runworld), std::string(79, 'w'));
}

// "zq.cfg" is edited by hand: a number its field cannot mean is refused with a
// console line and the field gets its default, even after an earlier line
// set it; the edges of each range and a value that is no number are taken.
// The same lines from a console script are taken as they are.
TEST(ConsoleVariables, ConfigNumbersOutOfRangeGiveTheDefault) {
    // `earlier` gives the field another value before `line` is tried, so a refusal can be told
    // from a field that was simply left untouched. `field` is a function because the value has to
    // be read after the file has run, not when the table is built.
    struct Case {
        const char* earlier;
        const char* line;
        std::function<double()> field;
        double expected;
        bool refused;
    };
    auto startMenu = [] { return double(GameSettings.StartMenu); };
    auto width = [] { return double(GameSettings.screenwidth); };
    auto difficulty = [] { return double(GameSettings.Difficulty); };
    auto timeSpeed = [] { return double(GameSettings.GlobalTimeSpeed); };
    // Refused lines end in one of two ways. StartMenu, DrawHUD, the screen size, Difficulty,
    // Debug, GlobalTimeSpeed and FontSizeCoef expect the default: 800, then 0, gives 640. FOV,
    // numconsolelines, farz, fogr and SkyLightPitch expect the earlier line's value: 0.9, then
    // 1e30, gives 0.9 and not the default 1.1. The number 2147483648 is one more than a 32-bit int
    // holds, and 1e39 is more than a float holds. Text that is no number counts as refused too.
    const Case cases[] = {
        {"StartMenu 1", "StartMenu -1", startMenu, 0, true},
        {"StartMenu 1", "StartMenu 2147483648", startMenu, 0, true},
        {"StartMenu 1", "StartMenu 1e39", startMenu, 0, true},
        {"StartMenu 1", "StartMenu 2", startMenu, 0, true},
        {"DrawHUD 0", "DrawHUD 0.5", [] { return double(GameSettings.DrawHUD); }, 1, true},
        {"screenwidth 800", "screenwidth 0", width, 640, true},
        {"screenwidth 800", "screenwidth 2147483648", width, 640, true},
        {"screenheight 600", "screenheight -600", [] { return double(GameSettings.screenheight); }, 480, true},
        {"Difficulty 2", "Difficulty 3", difficulty, 1, true},
        {"Difficulty 2", "Difficulty 1.5", difficulty, 1, true},
        {"Debug 3", "Debug 99999999999", [] { return double(GameSettings.Debug); }, 0, true},
        {"GlobalTimeSpeed 0.5", "GlobalTimeSpeed 1e39", timeSpeed, 1, true},
        {"FontSizeCoef 2", "FontSizeCoef 0", [] { return double(GameSettings.FontSizeCoef); }, 1, true},
        {"StartMenu 0", "StartMenu 1", startMenu, 1, false},
        {"StartMenu 1", "StartMenu abc", startMenu, 0, true},   // no number: the default
        {"screenwidth 800", "screenwidth junk", width, 640, true},
        {"FOV 0.9", "FOV 1e30", [] { return double(GameSettings.FOV); }, 0.9f, true},
        {"FOV 0.9", "FOV nan", [] { return double(GameSettings.FOV); }, 0.9f, true},
        {"FOV 0.9", "FOV 1.2", [] { return double(GameSettings.FOV); }, 1.2f, false},
        {"numconsolelines 5", "numconsolelines 2147483647", [] { return double(Console.numconsolelines); }, 5, true},
        {"farz 5000", "farz -1", [] { return double(Var("farz")); }, 5000, true},
        {"fogr 10", "fogr 1e9", [] { return double(Var("fogr")); }, 10, true},
        {"SkyLightPitch 30", "SkyLightPitch 4.29e9", [] { return double(Var("SkyLightPitch")); }, 30, true},
        {"screenwidth 800", "screenwidth 16384", width, 16384, false},
        {"Difficulty 2", "Difficulty 0", difficulty, 0, false},
        {"GlobalTimeSpeed 0.5", "GlobalTimeSpeed 0", timeSpeed, 0, false},
        {"Debug 3", "Debug -3", [] { return double(GameSettings.Debug); }, -3, false},
        {"NumApprovedLights 1", "NumApprovedLights 100", [] { return double(GameSettings.NumApprovedLights); }, 100,
         false},
    };
    for (const Case& c : cases) {
        test::AppTree tree;
        // The order matters: the earlier value must already be in place when the tested line is
        // read.
        tree.Write("zq.cfg", std::string(c.earlier) + "\n" + c.line + "\n");
        Console.ReadConfigFile("zq.cfg");
        EXPECT_DOUBLE_EQ(c.field(), c.expected) << c.line;
        // The refusal must be the newest line once the file has been read, so nothing may print
        // after it.
        const std::string last = Console.GetLine(Console::kLines - 1);
        // rfind from position 0 tests whether the line starts with the file name. Comparing with
        // `refused` checks both directions: an accepted number must leave no such message.
        EXPECT_EQ(last.rfind("zq.cfg: ", 0) == 0 && last.find("out of range") != std::string::npos, c.refused)
            << c.line << ": " << last;
        // The variable's name is the line up to its first blank.
        const std::string name = std::string(c.line).substr(0, std::string(c.line).find(' '));
        if (c.refused) {
            // Variables are floats, so the expected value is narrowed before comparing. Field and
            // variable must not drift apart after a refusal.
            EXPECT_FLOAT_EQ(Var(name.c_str()), float(c.expected)) << c.line << ": the variable agrees with the field";
        }
    }
    {
        test::AppTree tree;
        tree.Write("zq.cfg", "screenwidth 0\n");
        Console.ReadConfigFile("zq.cfg");
        EXPECT_FLOAT_EQ(GameSettings.m_fScaleX, 640.0f / 1024.0f) << "the layout follows the default width";
        tree.Write("scripts/console/hard.txt", "Difficulty 3\nStartMenu -1\n");
        Console.Exec("scripts\\console\\hard.txt");
        // A script has no range check: the 3 that "zq.cfg" would turn into 1 stays 3, and -1
        // switches StartMenu on because it is not zero.
        EXPECT_EQ(GameSettings.Difficulty, 3);
        EXPECT_TRUE(GameSettings.StartMenu);
    }
}

TEST(ConsoleVariables, GimmeGivesNothingInMultiplayer) {
    test::AppTree tree;
    WriteMarkerMesh(tree);
    ItemDescription* medkit = ItemMgr.AddDescription();
    CopyText(medkit->Name, sizeof medkit->Name, "Medkit");
    medkit->PainKiller = true;
    PlayerStatus.m_iMedkits = 2;
    // As a client the line gives nothing, so the count stays 2, but the variable is still stored.
    // The same line in single player then gives the medkit, which proves the item and the mesh
    // were set up properly.
    MultiTestAccess::SetRole(NetRole::Client);
    Console.ExecuteLine("Gimme Medkit");
    EXPECT_EQ(PlayerStatus.m_iMedkits, 2);
    ASSERT_NE(Console.FindVariable("Gimme"), nullptr);
    MultiTestAccess::SetRole(NetRole::Single);
    Console.ExecuteLine("Gimme Medkit");
    EXPECT_EQ(PlayerStatus.m_iMedkits, 3);
}

TEST(ConsoleVariables, OneAngleCombinesWithTheStoredOther) {
    test::AppTree tree;
    // The world loader stores the world's angles without dispatching them.
    Console.SetVariable("LensFlarePitch", 90.0f);
    // Setting the rotation rebuilds the direction with the stored pitch. Pitch 90 points straight
    // down, (0, -1, 0), whatever the rotation is.
    Console.ExecuteLine("LensFlareRotation 0");
    EXPECT_NEAR(Env.m_vLensFlareDirection[0], 0.0f, 1e-5);
    EXPECT_NEAR(Env.m_vLensFlareDirection[1], -1.0f, 1e-5);
    EXPECT_NEAR(Env.m_vLensFlareDirection[2], 0.0f, 1e-5);
    Console.ExecuteLine("LensFlarePitch 0");
    // With pitch 0 the direction is level, and half a turn from +Z gives -Z.
    Console.ExecuteLine("LensFlareRotation 180");
    EXPECT_NEAR(Env.m_vLensFlareDirection[0], 0.0f, 1e-5);
    EXPECT_NEAR(Env.m_vLensFlareDirection[2], -1.0f, 1e-5);
    // Without any stored angle the direction looks along +Z.
    Console.ExecuteLine("SkyLightPitch 0");
    // The sky light's rotation was not set in this test, so it counts as 0.
    EXPECT_NEAR(Env.m_vSkyLightDirection[2], 1.0f, 1e-5);
}

TEST(ConsoleVariables, LongNamesAreCutAndFoundCut) {
    test::AppTree tree;
    std::string name(200, 'n');
    Console.SetVariable(name.c_str(), 1.0f);
    Console.SetVariable(name.c_str(), 2.0f);
    int count = 0;
    // Walks the list itself, since a look-up would return one entry even if there were two. If the
    // full name were compared with the stored, cut one, the second set would not find the first
    // and would add another entry.
    for (ConsoleVariable* v = Console.m_pZmienne; v; v = v->next) count += std::string(v->name)[0] == 'n';
    EXPECT_EQ(count, 1);
    // 127 characters remain of the 200, and the long name still finds the entry because it is cut
    // in the same way.
    EXPECT_EQ(std::string(Console.FindVariable(name.c_str())->name), std::string(127, 'n'));
    EXPECT_FLOAT_EQ(Var(name.c_str()), 2.0f);
}

TEST(ConsoleVariables, ListBasics) {
    test::AppTree tree;
    ASSERT_NE(Console.m_pZmienne, nullptr);
    // The list is not empty at the start: "quit" stands at its head until something newer is
    // added.
    EXPECT_STREQ(Console.m_pZmienne->name, "quit");
    Console.SetVariable("FogR", 5.0f, true);
    Console.SetVariable("fogr", 6.0f, false);
    EXPECT_STREQ(Console.m_pZmienne->name, "FogR");   // newest first
    EXPECT_TRUE(Console.m_pZmienne->fromConfigFile);  // a later set keeps the mark
    EXPECT_FLOAT_EQ(Var("FOGR"), 6.0f);
    // The start value 9 shows that a failed look-up overwrites the output with 0 as well as
    // returning false.
    float v = 9.0f;
    EXPECT_FALSE(Console.GetVariable("none", &v));
    EXPECT_EQ(v, 0.0f);
    // DropDebug is a command without a value: it prints its line of dots and leaves no variable
    // behind.
    Console.SetVariableFromText("DropDebug", "1", false);
    EXPECT_EQ(Console.FindVariable("DropDebug"), nullptr);
    EXPECT_EQ(Console.GetLine(Console::kLines - 1), "............");
    // A missing name or a missing text is ignored, and no half-made variable is added.
    Console.SetVariableFromText(nullptr, "1", false);
    Console.SetVariableFromText("x", nullptr, false);
    EXPECT_EQ(Console.FindVariable("x"), nullptr);
    Console.FreeVariables();
    EXPECT_EQ(Console.m_pZmienne, nullptr);
}

TEST(ConsoleVariables, MissingAndUnsafeFilesAreSkipped) {
    test::AppTree tree;
    // The tree holds no "zq.cfg", so the settings keep their defaults, such as the width of 640
    // checked below.
    Console.ReadConfigFile("zq.cfg");
    Console.Exec("");
    Console.Exec(nullptr);
    // A path that climbs out of the game's directory is not run, and the newest console line names
    // it.
    Console.Exec("..\\outside.txt");
    EXPECT_EQ(GameSettings.screenwidth, 640);
    EXPECT_NE(Console.GetLine(Console::kLines - 1).find("outside"), std::string::npos);
}

} // namespace
