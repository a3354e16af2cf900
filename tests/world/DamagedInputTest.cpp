// Damaged input to the world's readers, through the real loaders: a world file,
// a path file, a cutscene script, the level scripts and their saved block. A
// line (or block) with a number that is not one, not finite, or outside what
// it can mean is refused whole with one console line naming the file and the
// line; what was stored before stays as it was, and the undamaged lines around
// it still load.
#include "engine/Camera.h"
#include "engine/Env.h"
#include "level/CutScene.h"
#include "platform/Paths.h"
#include "tests/level/LevelScriptTestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/BezierMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using worldtest::WorldTree;

namespace {

// The console's log of this tree: whole lines, as printed (the screen splits
// long ones).
std::string Log() {
    // A tree without a log gives an empty text, so a search finds nothing and a count is 0, with
    // no special case for the callers.
    std::string path;
    return plat::ResolveDataPath("!console.txt", path) ? test::ReadWholeFile(path) : std::string();
}
// Reads the log again on each call, so it sees what was printed since the last one.
bool ConsoleHas(const std::string& text) { return Log().find(text) != std::string::npos; }
// Counts occurrences in the whole log, not lines. The search goes on one character after each hit,
// so two messages on one line count as two.
int ConsoleCount(const std::string& text) {
    const std::string log = Log();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// --- the world file ---------------------------------------------------------

// A mesh block and a light block with good values, the damaged line in the
// block of its key, and a last good line after it.
struct WorldCase {
    const char* name;
    const char* block;     // "mesh" or "light" or "world": where the line goes
    const char* damaged;   // the line
    const char* fault;     // what the console line says of it
    // Run after the load; it compares what the object holds with the value of the good line that
    // came before the damaged one.
    std::function<void()> unchanged;
};

// Looked up anew at each use, because each case loads its own world and a kept handle would belong
// to an earlier one.
HOBJECT Box() { return WorldTree::Find("box"); }
uint32_t g_UndamagedFlags = 0;   // the box's flags as the undamaged world gives them
HOBJECT Lamp() { return WorldTree::Find("lamp"); }

// Fifteen lines, among them a good one for each mesh key that a case damages. The test works out
// the expected line number from this count, so a line added here has to be added there too.
constexpr const char* kMeshBlock =
    "mesh box.x\nname box\nxpos 5\nypos 6\nzpos 7\nrotation_angles 10 20 30\nscaling_axis 1 2 3\nflags 9\n"
    "ambient_light_idx 2\naction_general_opt 1 1\naction_moving 0 -1 0 4 2\naction_kill_delay 1.5\n"
    "path_generation 1 96 32 1536 2000\nbezier_moving_____other_parameters 3 1 0 0 0 1 0 1\n"
    "death_params_1    1 0 0 0 1 1 1 1 1 1 250\n";
// Five lines, a count the test also relies on.
constexpr const char* kLightBlock = "light\nname lamp\nrange 500\npower 1.5\ndiffuse 0.3 0.5 1\n";
// Three lines that stand before the first block and belong to the world itself.
constexpr const char* kWorldLines = "farz 6000\nfog 4278190080 6000 1200 1\nsky_light_direction 30 120\n";

// Each case adds one damaged line after a good line with the same key. A reader that stored the
// bad number, clamped it or fell back to a default would change the earlier value and fail the
// case.
TEST(DamagedWorldFile, ALineWithANumberItCannotMeanIsRefusedWholeAndNamed) {
    // Three kinds of fault are covered: text that is no number, such as nan or junk; numbers too
    // large for their type, such as 1e39 for a float; and numbers that can be read but lie outside
    // the key's range, such as index 7 or a delay of -5.
    const WorldCase cases[] = {
        {"huge coordinate", "mesh", "xpos 1e30", "xpos 1e+30 is not within",
         [] { EXPECT_FLOAT_EQ(Box()->m_vPosition.x, 5); }},
        {"not a number", "mesh", "ypos nan", "ypos is not a number", [] { EXPECT_FLOAT_EQ(Box()->m_vPosition.y, 6); }},
        {"junk coordinate", "mesh", "zpos \x01\xfejunk", "zpos is not a number",
         [] { EXPECT_FLOAT_EQ(Box()->m_vPosition.z, 7); }},
        {"an angle of many turns", "mesh", "rotation_angles 0 1e9 0", "rotation_angles",
         [] {
             float d[3] = {};
             Engine.GetObjectRotationAngles(Box(), d);
             EXPECT_FLOAT_EQ(d[1], 20);
         }},
        {"infinite scale", "mesh", "scaling_axis 1 -1e400 1", "scaling_axis",
         [] {
             // The number -1e400 is beyond even a double, so it cannot be read as a finite value
             // at all. The y scale stays 2.
             float x = 0, y = 0, z = 0;
             Engine.GetObjectScale(Box(), &x, &y, &z);
             EXPECT_FLOAT_EQ(y, 2);
         }},
        {"flags past 32 bits", "mesh", "flags 99999999999", "flags 1e+11 is not within",
         [] { EXPECT_EQ(Box()->m_nFlags, g_UndamagedFlags); }},
        {"an index out of its table", "mesh", "ambient_light_idx 7", "ambient_light_idx",
         [] { EXPECT_EQ(Box()->m_nAmbientIndex, 2); }},
        {"a parameter past the float range", "mesh", "action_moving 0 1e39 0 4 2", "action_moving",
         [] { EXPECT_FLOAT_EQ(Engine.GetActionParams(Box()).moving[1], -1); }},
        {"a negative delay", "mesh", "action_kill_delay -5", "action_kill_delay",
         [] { EXPECT_FLOAT_EQ(Engine.GetActionParams(Box()).killDelay, 1.5f); }},
        {"a negative radius", "mesh", "path_generation 1 96 32 -1536 2000", "path_generation",
         [] {
             // The damaged line differs from the good one only in the sign of the radius, so 1536
             // here is the value stored before.
             path_generation g;
             Engine.GetPathGeneration(Box(), &g);
             EXPECT_FLOAT_EQ(g.radius, 1536);
             EXPECT_EQ(g.maxPlaces, 2000);
         }},
        {"a lap count past 32 bits", "mesh", "bezier_moving_____other_parameters 99999999999 1 0 0 0 1 0 1",
         "bezier_moving_____other_parameters",
         [] {
             // The getter hands out the whole setting at once, so it needs a place for each part;
             // only the lap count is checked.
             bool enabled = false, timed = false, starts = false, stored = false, passes = false;
             char node[132] = "";
             int32_t laps = 0;
             float value = 0, period = 0, ahead = 0;
             Engine.GetBezierMoving(Box(), &enabled, node, int(sizeof node), &laps, &value, &timed, &period, &starts,
                                    &stored, &passes, &ahead);
             EXPECT_EQ(laps, 3);
         }},
        {"junk hit points", "mesh", "death_params_1    1 0 0 0 1 1 1 1 1 1 x250", "death_params_1",
         [] { EXPECT_FLOAT_EQ(Engine.GetDeathParams(Box()).hitPoints, 250); }},
        {"a negative light range", "light", "range -500", "range", [] { EXPECT_FLOAT_EQ(Lamp()->m_fRange, 500); }},
        {"an infinite colour", "light", "diffuse 0.3 inf 1", "diffuse",
         [] { EXPECT_FLOAT_EQ(Lamp()->m_vDiffuse.y, 0.5f); }},
        {"an infinite far plane", "world", "farz 1e40", "farz",
         [] {
             float farZ = 0;
             Camera.GetFarZ(&farZ);
             EXPECT_FLOAT_EQ(farZ, 6000);
         }},
        {"a negative fog distance", "world", "fog 4278190080 -6000 1200 1", "fog",
         [] {
             float fogFar = 0;
             Env.GetFogFar(&fogFar, 0);
             EXPECT_FLOAT_EQ(fogFar, 6000);
         }},
        {"a direction of many turns", "world", "sky_light_direction 30 1e12", "sky_light_direction",
         [] { EXPECT_FLOAT_EQ(WorldMgr.m_fSkyLightAngles[1], 120); }},
    };
    {
        // In a block of its own, so that this tree is gone before the first case builds another.
        WorldTree tree;
        ASSERT_TRUE(tree.Load("d.w", std::string(kWorldLines) + kMeshBlock + kLightBlock));
        // Has to come before the cases: the one with damaged flags compares with this value, and
        // not with the 9 written in the file.
        g_UndamagedFlags = Box()->m_nFlags;
    }
    for (const WorldCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorldTree tree;
        std::string text = std::string(kWorldLines) + kMeshBlock;
        int line = 3 + 15;   // the lines before the damaged one
        if (std::strcmp(c.block, "mesh") == 0) {
            // The line has to come before the word light, which opens the next block; after it the
            // key would no longer be read for the mesh.
            text += std::string(c.damaged) + "\n" + kLightBlock;
        } else if (std::strcmp(c.block, "light") == 0) {
            text += std::string(kLightBlock) + c.damaged + "\n";
            line += 5;
        } else {
            // Built from the start again, because a world line belongs ahead of the blocks.
            text = std::string(kWorldLines) + c.damaged + "\n" + kMeshBlock + kLightBlock;
            line = 3;
        }
        ASSERT_TRUE(tree.Load("d.w", text));
        // Both objects must be there although a line was refused, and the checks that follow read
        // through their handles, so a missing one stops the test here.
        ASSERT_NE(Box(), nullptr);
        ASSERT_NE(Lamp(), nullptr);
        c.unchanged();
        const std::string said = "ERROR in world file: worlds\\d.w, line " + std::to_string(line + 1) + ": " + c.fault;
        EXPECT_TRUE(ConsoleHas(said)) << said;
        EXPECT_TRUE(ConsoleHas("; line refused"));
        // One damaged line gives one message. A second would mean that a good line near it was
        // refused too.
        EXPECT_EQ(ConsoleCount("ERROR in world file"), 1);
    }
}

// The undamaged lines say nothing and land as before.
TEST(DamagedWorldFile, TheUndamagedWorldLoadsWithoutARefusal) {
    // The counterpart of the cases above: without it a reader that refused good lines as well
    // could go unnoticed.
    WorldTree tree;
    ASSERT_TRUE(tree.Load("d.w", std::string(kWorldLines) + kMeshBlock + kLightBlock));
    // Looks for the bare word, so an error from another part of the load fails this too.
    EXPECT_EQ(ConsoleCount("ERROR"), 0);
    EXPECT_FLOAT_EQ(Box()->m_vPosition.x, 5);
    EXPECT_FLOAT_EQ(Engine.GetActionParams(Box()).moving[1], -1);
    EXPECT_FLOAT_EQ(Lamp()->m_fRange, 500);
}

// Every world of the sample tree, and one the world writer wrote, reads with
// no line refused.
TEST(DamagedWorldFile, EverySampleWorldLoadsWithoutARefusal) {
    for (const char* world : {"test.w", "courtyard.w", "mp_dziedziniec.w", "mp_magazyn.w", "range.w",
                              "05_siberia_02_tobiah.w", "07_siberia_03_Tobiah.w", "09_Tavesh_intro_Tobiah.w",
                              "10_Tavesh_intro_Rusko.w"}) {
        SCOPED_TRACE(world);
        WorldTree tree;
        const std::string text = test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/worlds/" + world);
        // An empty text has no line to refuse and would pass the check for errors without having
        // tested anything.
        ASSERT_FALSE(text.empty());
        ASSERT_TRUE(tree.Load(world, text));
        EXPECT_EQ(ConsoleCount("ERROR in world file"), 0);
        // Kept to compare with the world read back from the writer's copy.
        const int objects = Engine.GetObjectCount();
        EXPECT_GT(objects, 0);
        // The fog setting is passed on as the loaded world has it, so the copy is written with the
        // world's own state.
        WorldMgr.SaveWorld("worlds\\copy.w", WorldMgr.m_bFogInGame, {}, {}, false);
        ASSERT_TRUE(tree.Exists("worlds/copy.w"));
        // Takes the first world down before the copy is read, so that the count below is that of
        // the copy alone.
        Engine.Reset();
        ASSERT_TRUE(WorldMgr.LoadWorld("worlds\\copy.w"));
        // The tree, and with it the log, is still the same, so this covers both loads.
        EXPECT_EQ(ConsoleCount("ERROR in world file"), 0);
        EXPECT_EQ(Engine.GetObjectCount(), objects);
    }
}

// --- the path file ----------------------------------------------------------

constexpr const char* kNode =
    "bezier_node winda\nnr 1\npos -450 340 -650\nksztalt1 -350 340 -650\nksztalt2 -250 340 -650\n"
    "fixed_rotation 0 90 0\npause_pause_time 2\nvalues 100 0 0 0 0\nnext_in_path_nr 2\n\n"
    "bezier_node koniec\nnr 2\npos -150 340 -650\n";

// Follows the same plan as the world file's cases, with the damaged line placed at the end of the
// first node. There it could spoil the node's values, its number, its link or the length measured
// from them.
TEST(DamagedPathFile, ALineWithANumberItCannotMeanIsRefusedWholeAndNamed) {
    struct Case {
        const char* name;
        const char* damaged;   // put after the first node's lines
        const char* fault;
        // Gets the first node after the load and checks the one value that the damaged line tried
        // to replace.
        std::function<void(const BezierNode&)> unchanged;
    } cases[] = {
        {"the lift thrown far away", "pos -2147483648 -2147483648 3.4e38", "pos -2.14748e+09 is not within",
         [](const BezierNode& n) { EXPECT_FLOAT_EQ(n.pos.x, -450); }},
        {"a point past the float range", "ksztalt1 0 1e39 0", "ksztalt1",
         [](const BezierNode& n) { EXPECT_FLOAT_EQ(n.ksztalt1.y, 340); }},
        {"junk in a point", "ksztalt2 -250 \x7f\x80 -650", "ksztalt2 is not a number",
         [](const BezierNode& n) { EXPECT_FLOAT_EQ(n.ksztalt2.x, -250); }},
        {"a rotation of many turns", "fixed_rotation 0 1e9 0", "fixed_rotation",
         [](const BezierNode& n) { EXPECT_FLOAT_EQ(n.fixed_rotation.y, 90); }},
        {"a negative pause", "pause_pause_time -3", "pause_pause_time",
         [](const BezierNode& n) { EXPECT_FLOAT_EQ(n.pause_pause_time, 2); }},
        {"an infinite value", "values 100 inf 0 0 0", "values", [](const BezierNode& n) { EXPECT_FLOAT_EQ(n.values[1], 0); }},
        {"a number past its range", "nr 99999999999", "nr", [](const BezierNode& n) { EXPECT_EQ(n.nr, 1); }},
        {"a link to a junk number", "next_in_path_nr x2", "next_in_path_nr",
         [](const BezierNode& n) { EXPECT_EQ(n.next_in_path_nr, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::EngineTree tree;
        std::string text = kNode;
        // The first empty line ends the first node, which has nine lines. Put in just before it,
        // the damaged line is the tenth and still belongs to that node.
        text.insert(text.find("\n\n"), std::string("\n") + c.damaged);
        tree.Write("worlds/p.bzr", text);
        ASSERT_TRUE(BezierMgr.LoadNodes("worlds\\p.bzr"));
        const BezierNode* node = BezierMgr.FindNode("winda");
        ASSERT_NE(node, nullptr);
        c.unchanged(*node);
        // The path still joins its two nodes and is measured.
        EXPECT_EQ(node->nextInPath, BezierMgr.FindNode("koniec"));
        // The node runs from x = -450 to x = -150 with its control points at the thirds, so the
        // length is 300. A point of the damaged line that had slipped in would change it.
        EXPECT_NEAR(node->length, 300, 1);
        const std::string said = std::string("ERROR in paths: worlds\\p.bzr, line 10: ") + c.fault;
        EXPECT_TRUE(ConsoleHas(said)) << said;
        // Loading adds nodes to those already held, so the manager is emptied for the next case.
        BezierMgr.Reset();
    }
    // Undamaged, it says nothing.
    test::EngineTree tree;
    tree.Write("worlds/p.bzr", kNode);
    ASSERT_TRUE(BezierMgr.LoadNodes("worlds\\p.bzr"));
    // The same file without the damaged line must say nothing, which shows that the messages above
    // came from that line alone.
    EXPECT_FALSE(ConsoleHas("ERROR in paths"));
    EXPECT_FLOAT_EQ(BezierMgr.FindNode("winda")->pos.x, -450);
    BezierMgr.Reset();
}

// --- the cutscene scripts ---------------------------------------------------

constexpr const char* kScene =
    "scene drzwi\nfirst_phase wejscie\nphase wejscie\ntime 5.0\npos_x 260\npos_y 0\npos_z -700\nfade_in 0 2\n"
    "Time_Speed 1\n";

TEST(DamagedCutSceneScript, ALineWithANumberItCannotMeanIsRefusedWholeAndNamed) {
    struct Case {
        const char* name;
        const char* damaged;
        const char* fault;
        // For a key the script also has, such as time, this checks the earlier value. For one it
        // lacks, such as shoot or kill, it checks that nothing was added: the count stays 0.
        std::function<void(const strphase&)> unchanged;
    } cases[] = {
        {"a phase of 4.29e9 s", "time 4294967295", "time 4.29497e+09 is not within",
         [](const strphase& p) { EXPECT_FLOAT_EQ(p.time, 5); }},
        {"a camera at 4.29e9 units", "pos_x 4294967295", "pos_x",
         [](const strphase& p) { EXPECT_FLOAT_EQ(p.position.x, 260); }},
        {"a junk coordinate", "pos_z \x01junk", "pos_z is not a number",
         [](const strphase& p) { EXPECT_FLOAT_EQ(p.position.z, -700); }},
        {"a negative fade", "fade_out 0 -2", "fade_out", [](const strphase& p) { EXPECT_EQ(p.fade_out.on, 0); }},
        {"a shot at an infinite time", "shoot 0 1e40 lufa", "shoot", [](const strphase& p) { EXPECT_EQ(p.numShots, 0); }},
        {"a kill by a junk actor", "kill 0 x1 2", "kill", [](const strphase& p) { EXPECT_EQ(p.numKills, 0); }},
        {"a voice at a negative time", "voice voices\\a.wav kamera -1", "voice",
         [](const strphase& p) { EXPECT_EQ(p.numVoices, 0); }},
        {"a time scale past its range", "Time_Speed 1e9", "Time_Speed",
         [](const strphase& p) { EXPECT_FLOAT_EQ(p.Time_Speed, 1); }},
        {"a shadow of no actor", "disable_shadow_for 99", "disable_shadow_for",
         [](const strphase& p) { EXPECT_EQ(p.disable_shadow_for, kCutSceneActors); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::EngineTree tree;
        // The line after the damaged one names the next phase; finding that name later shows that
        // reading went on in the same phase.
        tree.Write("scripts/cutscenes/s.txt", std::string(kScene) + c.damaged + "\nnext_phase wyjscie\n");
        // The parser's outcome is judged by what it stored, so the scene and the phase are looked
        // up and must exist before their values are read.
        CutScene.ParseScript("scripts\\cutscenes\\s.txt");
        const strscene* scene = CutScene.FindScene("drzwi");
        ASSERT_NE(scene, nullptr);
        const strphase* phase = CutScene.FindPhase(scene, "wejscie");
        ASSERT_NE(phase, nullptr);
        c.unchanged(*phase);
        EXPECT_STREQ(phase->next_phase, "wyjscie");
        const std::string said = std::string("ERROR in cutscene script: scripts\\cutscenes\\s.txt, line 10: ") + c.fault;
        EXPECT_TRUE(ConsoleHas(said)) << said;
        // Clears the scenes, so that the next case cannot find the drzwi of this one.
        CutScene.Reset();
    }
    test::EngineTree tree;
    tree.Write("scripts/cutscenes/s.txt", kScene);
    CutScene.ParseScript("scripts\\cutscenes\\s.txt");
    EXPECT_FALSE(ConsoleHas("ERROR in cutscene script"));
    EXPECT_FLOAT_EQ(CutScene.FindPhase(CutScene.FindScene("drzwi"), "wejscie")->time, 5);
    CutScene.Reset();
}

// --- the level scripts ------------------------------------------------------

constexpr const char* kLevel =
    "bool alarm\nlicznik zegar\nlevel worlds\\test.w\nLight_Power_Multiplier 2\naction patrol\n"
    "ifmeshblizejniz 300 door\nset alarm\n";

TEST(DamagedLevelScript, EmptyOrJunkFilesAndBadNumbersAreSaid) {
    struct Case {
        const char* name;
        std::string text;
        const char* said;
        // Run while the scripts are still loaded, so it can look at the levels and at the console.
        std::function<void()> check;
    } cases[] = {
        {"an empty file", "", "ERROR in level script: scripts\\ai\\level.txt: no line of a level script in it; file refused",
         [] { EXPECT_EQ(GameAI.FirstLevel(), nullptr); }},
        {"junk", std::string("\x13\xff\x02zzz qq\n\x7f\x7f 1 2\n"),
         "ERROR in level script: scripts\\ai\\level.txt, line 1: its first word is no key of the level scripts; line "
         "refused",
         [] {
             EXPECT_EQ(GameAI.FirstLevel(), nullptr);
             // The junk file has two lines. The first gets a message of its own and the other is
             // only counted, hence "1 more lines"; a long junk file would otherwise flood the
             // console.
             EXPECT_TRUE(ConsoleHas("ERROR in level script: scripts\\ai\\level.txt: 1 more lines whose first word is no "
                                    "key; lines refused"));
             EXPECT_TRUE(ConsoleHas("no line of a level script in it; file refused"));
         }},
        {"a negative distance", std::string(kLevel) + "ifmeshblizejniz -5 door\n",
         "ERROR in level script: scripts\\ai\\level.txt, line 8: distance -5 is not within",
         [] {
             const strakcje* a = scripttest::FindAction(scripttest::FindLevel("worlds\\test.w"), "patrol");
             ASSERT_NE(a, nullptr);
             // The good script makes two entries in the action's chain, the distance condition and
             // the set. A refused condition must not leave a third, half-filled one behind.
             EXPECT_EQ(scripttest::Chain(a).size(), 2u);
             // The 300 of the good condition is still there; the -5 did not replace it.
             EXPECT_FLOAT_EQ(a->meshNearer, 300);
         }},
        {"an infinite counter limit", std::string(kLevel) + "iflicznikwiekszyniz inf zegar\n",
         "ERROR in level script: scripts\\ai\\level.txt, line 8: counter limit is not",
         [] {
             const strakcje* a = scripttest::FindAction(scripttest::FindLevel("worlds\\test.w"), "patrol");
             ASSERT_NE(a, nullptr);
             // Here too the count of 2 shows that the refused condition was not chained in.
             EXPECT_EQ(scripttest::Chain(a).size(), 2u);
         }},
        {"a light multiplier past its range", std::string(kLevel) + "Light_Power_Multiplier 1e30\n",
         "ERROR in level script: scripts\\ai\\level.txt, line 8: Light_Power_Multiplier",
         [] { EXPECT_FLOAT_EQ(scripttest::FindLevel("worlds\\test.w")->lightPowerMultiplier, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripttest::ScriptTree tree;
        // Written before Init, because that is the call that reads the scripts.
        tree.Script("level.txt", c.text);
        GameAI.Init();
        EXPECT_TRUE(ConsoleHas(c.said)) << c.said;
        c.check();
        // The levels and variables are global, so they are cleared before the next case loads its
        // own.
        GameAI.Reset();
    }
    // The sample scripts say nothing.
    scripttest::ScriptTree tree;
    for (const char* file : {"test.txt", "range.txt", "syberia.txt", "mp_dziedziniec.txt"})
        tree.Script(file, test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/scripts/ai/" + file));
    GameAI.Init();
    EXPECT_FALSE(ConsoleHas("ERROR in level script"));
    // The silence counts only if the scripts were really read, so a level, a setting of it and a
    // variable from them are looked for as well.
    EXPECT_NE(scripttest::FindLevel("worlds\\range.w"), nullptr);
    EXPECT_TRUE(scripttest::FindLevel("worlds\\range.w")->mainHero);
    EXPECT_NE(GameAI.FindVariable("intro_koniec"), nullptr);
    GameAI.Reset();
}

// --- the level scripts' saved block -----------------------------------------

void AppendEntry(std::vector<uint8_t>& b, const char* name, uint8_t isBool, uint8_t isCounter, uint32_t valueBits,
                 uint8_t set) {
    // The mark 1 says that an entry follows, and 0 in its place ends the block. With a name of 64
    // bytes, two switches, four value bytes and the set byte, an entry takes 1 + 64 + 2 + 4 + 1 =
    // 72 bytes.
    b.push_back(1);
    // Zeroed first, so a short name is followed by zeros up to the end of its field. A name of 64
    // letters would fill the field and have no end.
    char field[64] = {};
    std::strncpy(field, name, sizeof field);
    b.insert(b.end(), field, field + sizeof field);
    b.push_back(isBool);
    b.push_back(isCounter);
    // Writes the value's bits with the lowest byte first: 3.0f, 0x40400000, becomes 00 00 40 40.
    // Passing bits and not a float lets the cases write a NaN unchanged.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(valueBits >> (8 * i)));
    b.push_back(set);
}

// False means that the block was refused; the reader works on the bytes in memory, so no saved
// game file is needed.
bool LoadBlock(const std::vector<uint8_t>& bytes) {
    plat::ByteReader f(bytes);
    return GameAI.LoadGame(f);
}

// Puts the variables into one text in list order, such as "nowa 11 0.000000;" for a bool that is
// set. Comparing two such texts shows a variable added, lost or changed.
std::string Describe() {
    std::string out;
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next)
        out += std::string(v->name) + " " + std::to_string(v->isBool) + std::to_string(v->set) + " " +
               std::to_string(v->value) + ";";
    return out;
}

// The damage sits in the second entry while the first is good. Storing entries as they are read
// would leave the first behind, so the block has to be checked to its end before anything is taken
// over.
TEST(DamagedLevelScriptBlock, ABlockWithAnEntryItCannotMeanIsRefusedWhole) {
    constexpr uint32_t kThree = 0x40400000u;   // 3.0f
    struct Case {
        const char* name;
        // Adds the second entry, or just its bad mark, to a block that already holds a good first
        // one.
        std::function<void(std::vector<uint8_t>&)> damage;   // the second entry
        const char* fault;
    } cases[] = {
        {"an entry mark of junk", [](std::vector<uint8_t>& b) { b.push_back(7); }, "entry 2: its mark is neither"},
        {"a NaN value", [](std::vector<uint8_t>& b) { AppendEntry(b, "czas", 0, 1, 0x7FC00000u, 0); },
         "entry 2: the value is not a finite number"},
        {"an infinite value", [](std::vector<uint8_t>& b) { AppendEntry(b, "czas", 0, 1, 0x7F800000u, 0); },
         "entry 2: the value is not a finite number"},
        {"a huge value", [](std::vector<uint8_t>& b) { AppendEntry(b, "czas", 0, 1, 0x7F000000u, 0); },
         "entry 2: the value 1.70141e+38 is not within"},
        {"a switch of 2", [](std::vector<uint8_t>& b) { AppendEntry(b, "czas", 2, 1, kThree, 0); },
         "entry 2: the bool switch 2 is not within 0 .. 1"},
        {"a name without its end",
         [](std::vector<uint8_t>& b) {
             // Built by hand because the name must fill its field to the last byte with no zero.
             // The seven bytes after it are a valid rest of an entry, so the missing end is the
             // only fault.
             b.push_back(1);
             b.insert(b.end(), 64, 'x');
             b.insert(b.end(), {1, 0, 0, 0, 0, 0, 1});
         },
         "entry 2: the name does not end within its field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripttest::ScriptTree tree;
        // A variable that exists before the load, so that losing it would show as clearly as
        // gaining one.
        GameAI.SetVariable("obecna");
        const std::string before = Describe();
        std::vector<uint8_t> block;
        AppendEntry(block, "nowa", 1, 0, 0, 1);
        c.damage(block);
        // Closes the block properly, so that a missing end cannot be the reason for the refusal.
        block.push_back(0);
        EXPECT_FALSE(LoadBlock(block));
        // Covers both directions: obecna is still there, and nowa from the good first entry was
        // not added.
        EXPECT_EQ(Describe(), before);
        const std::string said =
            std::string("ERROR in saved game: the level scripts' variables, ") + c.fault;
        EXPECT_TRUE(ConsoleHas(said)) << said;
        EXPECT_TRUE(ConsoleHas("; block refused"));
        GameAI.Reset();
    }
    // The same two entries without damage are taken. No script declares nowa or czas here, so the
    // load itself makes them.
    scripttest::ScriptTree tree;
    std::vector<uint8_t> block;
    AppendEntry(block, "nowa", 1, 0, 0, 1);
    AppendEntry(block, "czas", 0, 1, kThree, 0);
    block.push_back(0);
    ASSERT_TRUE(LoadBlock(block));
    // In block order: nowa is a bool and set, hence 11, and czas is neither, hence 00, with its
    // value back as 3.
    EXPECT_EQ(Describe(), "nowa 11 0.000000;czas 00 3.000000;");
    GameAI.Reset();
}

}  // namespace
