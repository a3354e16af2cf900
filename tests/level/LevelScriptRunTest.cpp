// The level scripts while a world runs: the level a world start picks, the
// per-frame evaluation (its order, the fire-once idiom, every condition), the
// counters, the actions objects run by name, the effects, and the variables'
// lookup and messages.
#include "tests/level/LevelScriptTestSupport.h"

#include "audio/SoundCache.h"
#include "audio/SoundMgr.h"
#include "base/GameSettings.h"
#include "characters/CPostacMgr.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "platform/sound/SampleMedia.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

using scripttest::ScriptTree;
using test::CallCount;

namespace {

// Goes in front of the actions of a test script. Variable declarations such as "licznik t" are put
// before it, and the actions that follow it belong to this level.
constexpr const char* kLevel = "level worlds\\test.w\n";

// A character in table slot i, in use, alive, in a mortal phase.
strpostac& PutCharacter(int i, const char* name) {
    // Static because the character keeps only a pointer to its phase, which has to outlive this
    // call. All characters made here share it, so a test that needs another phase swaps the
    // pointer instead of changing this object.
    static strFaza mortal;
    strpostac& c = PostacMgr.Characters()[i];
    // The table belongs to the global manager and outlasts a single case, so the slot is reset
    // first. Otherwise a bDead or bGhost from an earlier case would still be there. The returned
    // reference lets the caller set flags afterwards.
    c = strpostac{};
    c.used = true;
    CopyText(c.name, sizeof c.name, name);
    c.pActFaza = &mortal;
    return c;
}

// Scripts refer to objects by name, so the name is what ties the mesh to a step or condition; the
// handle is for tests that also pass the object as a setter or give it parameters.
HOBJECT AddNamedObject(const char* name, const Vec3& at) {
    HOBJECT h = ScriptTree::AddAt(OT_MESH, at);
    Engine.SetObjectName(h, name);
    return h;
}

}  // namespace

TEST(LevelScriptRun, AnActionThatUnsetsItsOwnFlagFiresOnceEachTimeTheFlagIsSet) {
    ScriptTree tree;
    // The unset at the end of the chain is what makes the action fire once: the frame that prints
    // also clears klucz, so the if fails in the next two frames. The console count adds up, hence
    // 1 after the first set and 2 after the second.
    tree.Run(std::string(kLevel) + "action otworz\nif klucz\nprint otwieram\nunset klucz\n");
    ScriptTree::Frame();
    EXPECT_EQ(ScriptTree::ConsoleCount("otwieram"), 0);
    GameAI.SetVariable("klucz");
    for (int i = 0; i < 3; ++i) ScriptTree::Frame();
    EXPECT_EQ(ScriptTree::ConsoleCount("otwieram"), 1);
    EXPECT_FALSE(GameAI.IsVariableSet("klucz"));
    GameAI.SetVariable("klucz");
    for (int i = 0; i < 3; ++i) ScriptTree::Frame();
    EXPECT_EQ(ScriptTree::ConsoleCount("otwieram"), 2);
}

// Actions run newest first: the second action of the file runs before the
// first, so the flag the first sets is seen one frame later.
TEST(LevelScriptRun, ActionsRunNewestFirstSoALaterActionSeesAnEarlierOnesFlagAFrameLater) {
    ScriptTree tree;
    // Frame 1 runs czekaj while sygnal is not set, then ustaw sets it; frame 2 runs czekaj again
    // and it prints.
    tree.Run(std::string(kLevel) + "action ustaw\nset sygnal\n" + "action czekaj\nif sygnal\nprint widze\n");
    ScriptTree::Frame();
    EXPECT_TRUE(GameAI.IsVariableSet("sygnal"));
    EXPECT_EQ(ScriptTree::ConsoleCount("widze"), 0);
    ScriptTree::Frame();
    EXPECT_EQ(ScriptTree::ConsoleCount("widze"), 1);

    // The other way round within one frame.
    ScriptTree other;
    // With the file order swapped, ustaw is the newest action and runs first, so czekaj sees the
    // flag in the same frame. The count of 1 also relies on the new tree starting with a clean
    // console; with the first tree's line still counted it would be 2.
    other.Run(std::string(kLevel) + "action czekaj\nif sygnal\nprint widze\n" + "action ustaw\nset sygnal\n");
    ScriptTree::Frame();
    EXPECT_EQ(ScriptTree::ConsoleCount("widze"), 1);
}

// Each row runs one action holding a single condition for one frame, and the print behind it shows
// whether it passed. Two results are easy to get wrong: ifnot fails for a variable that was never
// declared, while the counter conditions pass when their counter does not exist. Both mesh
// positions, (0,0,100) and (0,60,80), lie 100 from the origin, so the limits 50 and 200 fall on
// either side.
TEST(LevelScriptRun, ConditionsPassAsTheirTableSays) {
    struct Case {
        const char* what;
        const char* declarations;   // before the level line
        const char* condition;
        // Runs after the script is loaded, so a row may use FindVariable on a counter that its
        // declarations created.
        std::function<void()> setup;
        bool passes;
    } cases[] = {
        {"if: set", "", "if a", [] { GameAI.SetVariable("a"); }, true},
        {"if: declared, not set", "bool a\n", "if a", [] {}, false},
        {"if: unknown", "", "if a", [] {}, false},
        {"ifnot: never declared", "", "ifnot a", [] {}, false},
        {"ifnot: declared", "bool a\n", "ifnot a", [] {}, true},
        {"ifnot: set", "", "ifnot a", [] { GameAI.SetVariable("a"); }, false},
        {"counter above: above", "licznik t\n", "iflicznikwiekszyniz 3 t", [] { GameAI.FindVariable("t")->value = 5; }, true},
        {"counter above: below", "licznik t\n", "iflicznikwiekszyniz 3 t", [] { GameAI.FindVariable("t")->value = 2; }, false},
        {"counter above: no counter", "", "iflicznikwiekszyniz 3 t", [] {}, true},
        {"counter above: limit 0.001", "licznik t\n", "iflicznikwiekszyniz 0.001 t", [] {}, true},
        {"counter below: below", "licznik t\n", "iflicznikmniejszyniz 3 t", [] { GameAI.FindVariable("t")->value = 2; }, true},
        {"counter below: above", "licznik t\n", "iflicznikmniejszyniz 3 t", [] { GameAI.FindVariable("t")->value = 5; }, false},
        {"counter below: no counter", "", "iflicznikmniejszyniz 3 t", [] {}, true},
        {"mesh nearer: nearer", "", "ifmeshblizejniz 200 skrzynia", [] { AddNamedObject("skrzynia", {0, 0, 100}); }, true},
        {"mesh nearer: farther", "", "ifmeshblizejniz 50 skrzynia", [] { AddNamedObject("skrzynia", {0, 0, 100}); }, false},
        {"mesh nearer: no object", "", "ifmeshblizejniz 200 skrzynia", [] {}, false},
        {"mesh nearer: distance 1 is not set", "", "ifmeshblizejniz 1 skrzynia", [] {}, true},
        {"mesh farther: farther", "", "ifmeshdalejniz 50 skrzynia", [] { AddNamedObject("skrzynia", {0, 60, 80}); }, true},
        {"mesh farther: nearer", "", "ifmeshdalejniz 200 skrzynia", [] { AddNamedObject("skrzynia", {0, 60, 80}); }, false},
        {"dead: dead", "", "ifdead Jan", [] { PutCharacter(3, "Jan").bDead = true; }, true},
        {"dead: alive", "", "ifdead Jan", [] { PutCharacter(3, "jan"); }, false},
        {"dead: a live ghost is passed over", "", "ifdead Jan",
         [] {
             // The ghost sits in the lower slot on purpose: a search that stopped at the first Jan
             // would find him alive and fail the condition, whereas the dead Jan in slot 5 has to
             // be reached.
             PutCharacter(1, "Jan").bGhost = true;
             PutCharacter(5, "Jan").bDead = true;
         },
         true},
        {"dead: only a live ghost", "", "ifdead Jan", [] { PutCharacter(1, "Jan").bGhost = true; }, false},
        {"dead: slot not in use", "", "ifdead Jan",
         [] {
             PutCharacter(1, "Jan").bDead = true;
             // Cleared afterwards because PutCharacter marks the slot as used. A dead Jan left in
             // a free slot must not satisfy ifdead.
             PostacMgr.Characters()[1].used = false;
         },
         false},
        {"dead: nobody", "", "ifdead Jan", [] {}, false},
        {"seen by hostile", "", "ifseenbyhostile", [] {}, false},
        {"action hostile", "", "ifactionhostile", [] {}, false},
        {"hostile nearer", "", "ifhostileblizejniz 5", [] {}, false},
        {"hostile nearer 1 is not set", "", "ifhostileblizejniz 1", [] {}, true},
        {"player seen by", "", "ifplayerseenby Jan", [] {}, false},
        {"player has", "", "ifplayerhas klucz", [] {}, false},
        {"shot", "", "if_postrzal Jan", [] {}, false},
        {"action", "", "ifaction x", [] {}, false},
        {"accepted: alive", "", "ifalive Jan", [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptTree tree;
        tree.Run(std::string(c.declarations) + kLevel + "action x\n" + c.condition + "\nprint przeszlo\n");
        c.setup();
        // Zero frame time keeps the counters at exactly the values the setup gave them, as
        // counting comes before the actions in a frame. A counter left alone is therefore still 0
        // when the 0.001 limit is tested.
        ScriptTree::Frame(0.0f);
        EXPECT_EQ(ScriptTree::ConsoleCount("przeszlo"), c.passes ? 1 : 0);
    }
}

TEST(LevelScriptRun, CountersCountFrameTimeRestartWhenSetAndStandStillWhileACutsceneIsSkipped) {
    ScriptTree tree;
    tree.Run(std::string("licznik czas\nbool flaga\n") + kLevel + "action restart\nif od_nowa\nset czas\nunset od_nowa\n");
    // The pointer is kept for the whole test, through the world changes below, so it also shows
    // that entering a world leaves the variable in place.
    strzmienne* counter = GameAI.FindVariable("czas");
    ASSERT_NE(counter, nullptr);
    ScriptTree::Frame(0.25f);
    ScriptTree::Frame(0.5f);
    EXPECT_FLOAT_EQ(counter->value, 0.75f);
    EXPECT_FLOAT_EQ(GameAI.FindVariable("flaga")->value, 0.0f);   // flags do not count

    GameAI.SetVariable("od_nowa");
    ScriptTree::Frame(0.25f);   // counted, then set again by the action
    EXPECT_FLOAT_EQ(counter->value, 0.0f);
    // Setting a counter only puts its value back to zero; unlike a flag it does not become set.
    EXPECT_FALSE(counter->set);
    ScriptTree::Frame(0.125f);
    EXPECT_FLOAT_EQ(counter->value, 0.125f);

    // While a cutscene is skipped the frame time is not added: 12.5 seconds pass and the counter
    // stays at 0.125.
    EngineTestAccess::Skipping() = true;
    ScriptTree::Frame(12.5f);
    EXPECT_FLOAT_EQ(counter->value, 0.125f);
    // The flag is engine state, and the checks below must be held back by their own reasons and
    // not by this one.
    EngineTestAccess::Skipping() = false;

    // Nothing counts before world frame 150, while switched off, or without a level.
    MainGame.SetWorldFrame(149);
    ScriptTree::Frame(1.0f);
    MainGame.SetWorldFrame(150);
    GameAI.m_bEnabled = false;
    ScriptTree::Frame(1.0f);
    GameAI.m_bEnabled = true;
    // No level in the script names this world, so there is no current level although evaluation is
    // switched on and the frame number was high enough.
    ScriptTree::Enter("worlds\\bez_poziomu.w");
    ScriptTree::Frame(1.0f);
    EXPECT_FLOAT_EQ(counter->value, 0.125f);
    ScriptTree::Enter(scripttest::kWorld);
    ScriptTree::Frame(1.0f);
    // Only this last frame counts: 0.125 + 1.0. Had one of the three blocked frames been added,
    // the value would be 2.125 or more.
    EXPECT_FLOAT_EQ(counter->value, 1.125f);

    // Unsetting a counter zeroes its value too, just as setting it does.
    GameAI.UnsetVariable("czas");
    EXPECT_FLOAT_EQ(counter->value, 0.0f);
}

TEST(LevelScriptRun, ObjectsRunActionsByNameFromWorldFrame12EditorOnlyOnesIncluded) {
    ScriptTree tree;
    // Brama and brama differ only in case, so a call for BRAMA has to run both. The two printed
    // texts also rely on ConsoleCount matching whole lines: "druga brama" must not count as
    // "brama".
    tree.Run(std::string(kLevel) + "editor_action Brama\nprint brama\n" + "action brama\nprint druga brama\n" +
             "action inna\nprint inna\n");
    GameAI.m_bEnabled = false;   // not needed for actions run by name
    // Frame 11 is the last one on which a call by name is ignored; the same call on frame 12 runs.
    MainGame.SetWorldFrame(11);
    GameAI.ActivateAction("BRAMA");
    EXPECT_EQ(ScriptTree::ConsoleCount("brama"), 0);
    MainGame.SetWorldFrame(12);
    GameAI.ActivateAction("BRAMA");
    EXPECT_EQ(ScriptTree::ConsoleCount("brama"), 1);
    EXPECT_EQ(ScriptTree::ConsoleCount("druga brama"), 1);
    EXPECT_EQ(ScriptTree::ConsoleCount("inna"), 0);
    // A null name must be accepted without a crash; no action runs for it.
    GameAI.ActivateAction(nullptr);

    // The per-frame walk leaves the editor-only one out.
    GameAI.m_bEnabled = true;
    // Well past frame 150, from which the per-frame walk works. Actions run by name have the lower
    // limit of 12.
    MainGame.SetWorldFrame(300);
    ScriptTree::Frame();
    EXPECT_EQ(ScriptTree::ConsoleCount("brama"), 1);
    // One print came from the call by name and one from this frame; the editor-only action keeps
    // its single print from the call.
    EXPECT_EQ(ScriptTree::ConsoleCount("druga brama"), 2);
}

// The first letter counts exactly, the rest ignores ASCII case.
TEST(LevelScriptRun, AVariableIsFoundByItsFirstLetterExactlyAndTheRestIgnoringCase) {
    struct Case {
        const char* declared;
        const char* asked;
        bool found;
    } cases[] = {
        {"DOOR", "Door", true}, {"door", "Door", false}, {"Door", "dOOR", false},
        {"door", "dOOR", true}, {"_x1", "_X1", true},   {"door", "doors", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.declared) + " / " + c.asked);
        ScriptTree tree;
        // The tree has no script here, so this call is what creates the variable, and the list
        // holds exactly one entry before the lookups.
        GameAI.SetVariable(c.declared);
        const strzmienne* v = GameAI.FindVariable(c.asked);
        EXPECT_EQ(v != nullptr, c.found);
        EXPECT_EQ(GameAI.IsVariableSet(c.asked), c.found);
        EXPECT_EQ(GameAI.GetVariableFlag(c.asked), c.found ? 1 : 0);
        // Setting by the other spelling makes a second variable when none is found.
        GameAI.SetVariable(c.asked);
        // For "door" and "Door" the second set finds no match and adds an entry, giving 2. For
        // "DOOR" and "Door" it sets the existing one, so the count stays 1.
        EXPECT_EQ(scripttest::CountVariables(), c.found ? 1 : 2);
    }
}

TEST(LevelScriptRun, SetAndUnsetKeepTheirObjectAndReportWhenAsked) {
    ScriptTree tree;
    GameSettings.Debug = 1;
    GameSettings.RaportVariables = true;
    // Sends the log files into the test's own folder, where Read finds !variables.txt below.
    SetLogFolder(tree.Root().c_str());
    HOBJECT lever = AddNamedObject("dzwignia", {});

    GameAI.SetVariable("prad", lever);
    HOBJECT by = nullptr;
    // The optional second argument receives the object that set the variable.
    EXPECT_TRUE(GameAI.IsVariableSet("prad", &by));
    EXPECT_EQ(by, lever);
    GameAI.UnsetVariable("prad");
    // An unset without an object leaves no unsetter; the lever recorded as the setter must not
    // turn up here.
    EXPECT_EQ(GameAI.FindVariable("prad")->unsetter, nullptr);
    GameAI.SetVariable("swiatlo");
    GameAI.UnsetVariable("swiatlo", lever);
    // Unsetting does not create a variable, unlike setting, so the count below does not include
    // nieznana.
    GameAI.UnsetVariable("nieznana", lever);   // not even a message
    // Names that are empty or begin with a space or a tab are dropped silently, as is null.
    for (const char* ignored : {"", " spacja", "\tzakladka"}) GameAI.SetVariable(ignored);
    GameAI.SetVariable(nullptr);
    GameAI.UnsetVariable(nullptr);
    // A name longer than the field would be another name once cut.
    GameAI.SetVariable(std::string(64, 'd').c_str());
    // Line(0) is the newest console line, so the older half, Line(1), comes first when the message
    // is joined again.
    EXPECT_EQ(ScriptTree::Line(1) + ScriptTree::Line(0),   // the console wraps it
              "GameAI: variable name too long, not set: " + std::string(64, 'd'));
    // Only prad and swiatlo exist; none of the rejected names left an entry behind.
    EXPECT_EQ(scripttest::CountVariables(), 2);
    EXPECT_FALSE(GameAI.IsVariableSet(nullptr));
    EXPECT_FALSE(GameAI.IsVariableSet(""));

    // Console and file wording differ when no object is given: the console line ends in an
    // exclamation mark, the file line does not. Scripts or tools that compare these texts depend
    // on the difference.
    EXPECT_EQ(ScriptTree::ConsoleCount("zmienna prad set by dzwignia"), 1);
    EXPECT_EQ(ScriptTree::ConsoleCount("zmienna prad unset!"), 1);
    EXPECT_EQ(ScriptTree::ConsoleCount("zmienna swiatlo set!"), 1);
    EXPECT_EQ(ScriptTree::ConsoleCount("zmienna swiatlo unset by dzwignia"), 1);
    EXPECT_EQ(tree.Read("!variables.txt"), "zmienna prad set by dzwignia\n"
                                           "zmienna prad unset\n"
                                           "zmienna swiatlo set\n"
                                           "zmienna swiatlo unset by dzwignia\n");
    // The log folder is global, so it is taken off this tree's folder before the tree goes away.
    SetLogFolder("");
}

TEST(LevelScriptRun, ANewGameClearsEveryVariableAndLeavingAWorldUnsetsItsTwoFlags) {
    ScriptTree tree;
    tree.Run(std::string("licznik czas\n") + kLevel);
    HOBJECT lever = AddNamedObject("dzwignia", {});
    for (const char* name : {"failed", "C_rozjechany", "inne"}) GameAI.SetVariable(name, lever);
    GameAI.FindVariable("czas")->value = 7;

    // Leaving a world touches only failed and C_rozjechany; inne stands for the variables that
    // carry over to the next world.
    GameAI.OnExitWorld();
    EXPECT_FALSE(GameAI.IsVariableSet("failed"));
    EXPECT_FALSE(GameAI.IsVariableSet("C_rozjechany"));
    EXPECT_TRUE(GameAI.IsVariableSet("inne"));

    GameAI.ResetVariables();
    // The reset clears the contents but keeps the entries: the declared counter plus the three
    // flags.
    EXPECT_EQ(scripttest::CountVariables(), 4);
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next) {
        EXPECT_FALSE(v->set) << v->name;
        EXPECT_EQ(v->value, 0.0f) << v->name;
        EXPECT_EQ(v->setter, nullptr) << v->name;
        EXPECT_EQ(v->unsetter, nullptr) << v->name;
    }
    // The kind must survive the reset, or czas would stop counting in the new game.
    EXPECT_TRUE(GameAI.FindVariable("czas")->isCounter);

    GameAI.DeleteVariables();
    EXPECT_EQ(GameAI.FirstVariable(), nullptr);
}

TEST(LevelScriptRun, AWorldStartPicksItsLevelMakesDallanThePlayerAndRuskoWhenTheLevelSaysSo) {
    ScriptTree tree;
    tree.Script("level.txt", "level worlds\\rusko.w\nRusko\nlevel_d Tytul\nLight_Power_Multiplier 2.5\n"
                             "level worlds\\dallan.w\n");
    // The script is read once, and SetupLevel is then called directly for each row, so a row
    // without a level also shows that the previous row's level is dropped.
    GameAI.Init();
    struct Case {
        const char* world;
        int netMode;
        bool level, firstHero;
        const char* title;
        float lightPower;
    } cases[] = {
        {"WORLDS\\Rusko.w", 0, true, true, "Tytul", 2.5f},
        {"worlds\\dallan.w", 0, true, false, "", 1.0f},
        {"worlds\\brak.w", 0, false, false, "stary", 0.5f},
        {"worlds\\brak.w", 1, false, true, "stary", 0.5f},   // multiplayer keeps the hero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
        MultiTestAccess::SetRole(NetRole(c.netMode));
        // These starting values differ from what a level start writes, which separates "reset"
        // from "left alone". A level without a title or light line gives an empty title and 1.0,
        // while a world with no level keeps "stary" and 0.5.
        GameSettings.m_bFirstHero = true;
        GameSettings.LightPowerMultiplier = 0.5f;
        CopyText(EngineTestAccess::WorldTitle(), sizeof EngineTestAccess::WorldTitle(), "stary");
        CopyText(GameSettings.runworld, sizeof GameSettings.runworld, "worlds\\start.w");
        CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), c.world);
        // The console is shared by the rows, so the messages are counted as a difference from
        // here.
        const int dallan = ScriptTree::ConsoleCount("GameAI ustawia Dallan");
        const int rusko = ScriptTree::ConsoleCount("GameAI ustawia Rusko");
        GameAI.SetupLevel();
        EXPECT_EQ(GameAI.GetCurrentLevel() != nullptr, c.level);
        EXPECT_EQ(GameSettings.m_bFirstHero, c.firstHero);
        // In single player Dallan is chosen first even for the Rusko level, which then switches
        // the hero back; that start prints both messages.
        EXPECT_EQ(ScriptTree::ConsoleCount("GameAI ustawia Dallan") - dallan, c.netMode == 0 ? 1 : 0);
        // The level has to be part of the test: in the multiplayer row m_bFirstHero stays true
        // without any Rusko message.
        EXPECT_EQ(ScriptTree::ConsoleCount("GameAI ustawia Rusko") - rusko, c.level && c.firstHero ? 1 : 0);
        EXPECT_STREQ(Engine.WorldTitle(), c.title);
        EXPECT_FLOAT_EQ(GameSettings.LightPowerMultiplier, c.lightPower);
        // runworld takes the level's own spelling, so WORLDS\Rusko.w becomes worlds\rusko.w.
        // Without a level it keeps its old value.
        EXPECT_STREQ(GameSettings.runworld, c.level ? GameAI.GetCurrentLevel()->world : "worlds\\start.w");
    }
    MultiTestAccess::SetRole(NetRole::Single);
}

// The sounds of "sound" steps and the music of "music" steps that names a
// wave; music of another kind streams and is not preloaded.
TEST(LevelScriptRun, EnteringAWorldPreloadsTheLevelsSoundsAndSwitchesTheActionsOff) {
    ScriptTree tree;
    // A short but valid wave, so that the cache has something real to load for each file.
    const std::vector<int16_t> silence(64, 0);
    const std::vector<uint8_t> wave =
        plat::MakeWaveFile(plat::PcmFormat(1, 44100, 16), silence.data(), silence.size() * sizeof(int16_t));
    const std::string waveText(wave.begin(), wave.end());
    for (const char* file : {"sounds/a.wav", "muzyka/b.wav", "muzyka/c.wav", "muzyka/d.wav"})
        tree.Write(file, waveText);
    // Only the first two steps should be cached. The name with a leading star, the ogg and the
    // ambient sound are left out, which gives the count of 2 although c.wav and d.wav exist on
    // disk.
    tree.Run(std::string(kLevel) + "action x\nsound sounds\\a.wav\nmusic muzyka\\B.WAV\nmusic *muzyka\\c.wav\n" +
             "music gra.ogg\nambient_sound muzyka\\d.wav\n");
    GameAI.PrecacheSounds();
    EXPECT_TRUE(SoundCache.IsCached("sounds\\a.wav"));
    EXPECT_TRUE(SoundCache.IsCached("muzyka\\B.WAV"));
    EXPECT_EQ(SoundCache.Count(), 2u);
    EXPECT_FALSE(GameAI.m_bEnabled);

    // Without a level nothing is preloaded and the switch stays.
    ScriptTree::Enter("worlds\\inny.w");
    GameAI.PrecacheSounds();
    EXPECT_TRUE(GameAI.m_bEnabled);
}

TEST(LevelScriptRun, StartLevelEndsItsChain) {
    ScriptTree tree;
    // The flags on both sides of start_level show where the chain stops: przed is set, po is not.
    tree.Run(std::string(kLevel) + "action x\nset przed\nstart_level worlds\\dalej.w\nset po\n");
    ScriptTree::Frame();
    EXPECT_STREQ(Engine.WorldToStart(), "worlds\\dalej.w");
    EXPECT_TRUE(GameAI.IsVariableSet("przed"));
    EXPECT_FALSE(GameAI.IsVariableSet("po"));
}

// Each effect reaches its service; the chain goes on behind it.
TEST(LevelScriptRun, EffectsReachTheirServices) {
    struct Case {
        const char* what;
        const char* step;
        std::function<void()> setup;
        std::function<void()> check;
    } cases[] = {
        {"set_faza", "set_faza biegnij Jan Nowak", [] { PutCharacter(4, "jan nowak"); },
         [] { EXPECT_EQ(CallCount("CPostacMgr::SetFaza"), 1); }},
        {"set_faza: nobody", "set_faza biegnij Jan", [] {}, [] { EXPECT_EQ(CallCount("CPostacMgr::SetFaza"), 0); }},
        {"music", "music muzyka\\walka.ogg", [] {},
         [] {
             EXPECT_EQ(CallCount("CMainGame::PlayMusic"), 1);
             EXPECT_STREQ(MainGame.m_szMusicName, "muzyka\\walka.ogg");
         }},
        {"music *", "music *", [] { CopyText(MainGame.m_szMusicName, sizeof MainGame.m_szMusicName, "stara"); },
         [] {
             // A lone star ends the music by clearing the name, and the change still goes through
             // PlayMusic.
             EXPECT_EQ(CallCount("CMainGame::PlayMusic"), 1);
             EXPECT_STREQ(MainGame.m_szMusicName, "");
         }},
        {"ambient *", "ambient_sound *", [] { CopyText(MainGame.m_szAmbientName, sizeof MainGame.m_szAmbientName, "x"); },
         [] { EXPECT_STREQ(MainGame.m_szAmbientName, ""); }},
        {"cutscene", "cutscene drzwi", [] {},
         [] {
             // No scene of that name is read here: the player says so.
             EXPECT_EQ(CallCount("CutScene::StartScene"), 1);
             EXPECT_EQ(ScriptTree::ConsoleCount("CutScene: no scene named drzwi"), 1);
         }},
        {"kill_character", "kill_character Jan", [] { PutCharacter(9, "Jan"); },
         [] {
             EXPECT_EQ(CallCount("CPostacMgr::Zabij"), 1);
             EXPECT_EQ(ScriptTree::ConsoleCount("Zabijam z AI postac Jan"), 1);
             EXPECT_EQ(ScriptTree::ConsoleCount("Znaleziona"), 1);
         }},
        {"kill_character: nobody", "kill_character Jan", [] {},
         [] {
             EXPECT_EQ(CallCount("CPostacMgr::Zabij"), 0);
             EXPECT_EQ(ScriptTree::ConsoleCount("NIE znaleziona"), 1);
         }},
        {"kill_object", "kill_object beczka",
         [] {
             // The object gets enabled death parameters before the step runs, so that kill_object
             // has a death to handle.
             HOBJECT h = AddNamedObject("beczka", {});
             const DeathParams death = objtest::EnabledDeath();
             Engine.SetDeathParams(h, &death);
         },
         [] { EXPECT_EQ(CallCount("EEngineObject::HandleDeath"), 1); }},
        {"kill_object: no object", "kill_object beczka", [] {},
         [] { EXPECT_EQ(CallCount("EEngineObject::HandleDeath"), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptTree tree;
        GameSettings.Debug = 1;
        // The trailing set shows that the chain went on, also in the rows where the step found no
        // target.
        tree.Run(std::string(kLevel) + "action x\n" + c.step + "\nset dalej\n");
        c.setup();
        // Cleared after the setup so that only calls made by the frame itself are counted.
        test::Calls().clear();
        ScriptTree::Frame();
        c.check();
        EXPECT_TRUE(GameAI.IsVariableSet("dalej"));
    }
}

// In single player the object runs its action, on a server the action is
// triggered (and sent), on a client nothing happens.
TEST(LevelScriptRun, ObjectActionDependsOnTheSessionRole) {
    for (int netMode : {0, 1, 2}) {
        SCOPED_TRACE(netMode);
        ScriptTree tree;
        tree.Run(std::string(kLevel) + "action x\nobject_action lampa\n");
        ActionParams a = objtest::EnabledAction();
        // The variable named here is set when the object runs its action, which makes a local run
        // visible to the test.
        SET(a.defaultSet, "lampa_zgaszona");
        HOBJECT lamp = AddNamedObject("lampa", {});
        Engine.SetActionParams(lamp, &a);
        MultiTestAccess::SetRole(NetRole(netMode));
        MultiTestAccess::GameStarted() = true;
        ScriptTree::Frame();
        // A server's request runs here when it comes back from the session.
        EXPECT_EQ(GameAI.IsVariableSet("lampa_zgaszona"), netMode == 0);
        const MultiTestAccess::strQueuedMessage* request = test::QueuedOf(M_OBJECT_ACTION_REQUEST);
        EXPECT_EQ(request != nullptr, netMode == 1);
        // The object's name starts at byte 2 of the request.
        if (request) EXPECT_EQ(test::TextAt(request->bytes, request->length, 2), lamp->m_szName);
        MultiTestAccess::SetRole(NetRole::Single);
        // Removes the queued request, which would otherwise still be found in the next role's
        // turn.
        MultiTestAccess::ResetMessages();
    }
}

TEST(LevelScriptRun, KillAndDeleteEveryoneSpareWhomTheirRulesSpare) {
    // Static so that the pointer stored in the character stays valid, and so that the lambdas in
    // the table can use it without a capture.
    static strFaza immortal = [] { strFaza phase; phase.immortal = true; return phase; }();
    struct Case {
        const char* what;
        // Changes a character that PutCharacter has already made alive, mortal and in use, so each
        // row states only what differs.
        std::function<void(strpostac&)> make;
        bool killed, deleted;
    } cases[] = {
        {"near its target", [](strpostac& c) { c.fTargetDist = 2999; }, true, true},
        {"far from its target", [](strpostac& c) { c.fTargetDist = 3000; }, false, true},
        {"dead", [](strpostac& c) { c.bDead = true; c.fTargetDist = 10; }, false, false},
        {"ghost", [](strpostac& c) { c.bGhost = true; c.fTargetDist = 10; }, false, true},
        {"partner", [](strpostac& c) { c.bPartner = true; c.fTargetDist = 10; }, false, false},
        {"immortal phase", [](strpostac& c) { c.pActFaza = &immortal; c.fTargetDist = 10; }, false, false},
        {"no phase", [](strpostac& c) { c.pActFaza = nullptr; c.fTargetDist = 10; }, false, false},
        {"slot not in use", [](strpostac& c) { c.used = false; c.fTargetDist = 10; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptTree tree;
        // Both steps run in one frame, kill first. The "near its target" row expects both effects,
        // so a character just killed by the first step must still be taken by the second, although
        // one that starts out dead is not.
        tree.Run(std::string(kLevel) + "action x\nkill_em_all\ndelete_them_all\n");
        c.make(PutCharacter(200, "Jan"));
        test::Calls().clear();
        ScriptTree::Frame();
        // Distance matters only for killing: 2999 is killed and 3000 is spared, yet both are
        // deleted. A ghost is likewise spared the kill but not the deletion.
        EXPECT_EQ(CallCount("CPostacMgr::Zabij"), c.killed ? 1 : 0);
        EXPECT_EQ(PostacMgr.Characters()[200].bDelete, c.deleted);
    }
}
