// Reading the level scripts: the files of "scripts\ai" and their order, the
// records of levels, actions and steps, the variables' declarations, and the
// lines refused or ignored.
#include "tests/level/LevelScriptTestSupport.h"

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using scripttest::Chain;
using scripttest::FindAction;
using scripttest::FindLevel;
using scripttest::ScriptTree;

namespace {

const strai* ReadLevel(const ScriptTree& tree, const std::string& text) {
    tree.Script("level.txt", text);
    GameAI.Init();
    return FindLevel(scripttest::kWorld);
}

}  // namespace

TEST(LevelScriptParse, AnActionOfThreeStepsIsItsNamedRecordAndTwoNamelessOnesBehindIt) {
    ScriptTree tree;
    const strai* level = ReadLevel(tree, "level worlds\\test.w\n"
                                         "action drzwi\n"
                                         "if otworz\n"
                                         "set otwarte\n"
                                         "unset otworz\n");
    ASSERT_NE(level, nullptr);
    const strakcje* action = FindAction(level, "drzwi");
    ASSERT_NE(action, nullptr);
    const auto steps = Chain(action);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_STREQ(steps[0]->ifSet, "otworz");
    EXPECT_STREQ(steps[1]->set, "otwarte");
    EXPECT_STREQ(steps[2]->unset, "otworz");
    EXPECT_STREQ(steps[1]->name, "");
    EXPECT_STREQ(steps[2]->name, "");
    // Every step is in the level's list too, the newest first.
    EXPECT_EQ(level->actions, steps[2]);
    EXPECT_EQ(steps[2]->next, steps[1]);
    EXPECT_EQ(steps[1]->next, steps[0]);
    EXPECT_EQ(steps[0]->next, nullptr);
    EXPECT_EQ(steps[0]->previous, steps[1]);
    // The steps are what they say and nothing else: a script line is no variable.
    EXPECT_STREQ(steps[0]->set, "");
    EXPECT_EQ(GameAI.FirstVariable(), nullptr);
}

TEST(LevelScriptParse, LevelKeysFillTheNewestLevelAndItsPicturesDefaultToTheBriefingOnes) {
    ScriptTree tree;
    const strai* level = ReadLevel(tree, "level WORLDS\\Test.w\n"
                                         "Rusko\n"
                                         "easy\nno_stats\npoglos\nno_water_specular\nwinter\nrain\n"
                                         "level_music music\\walka.ogg\n"
                                         "level_d Brama glowna\n"
                                         "Light_Power_Multiplier 1.75\n"
                                         "LOADING_SCREEN3 misc\\mapa.bmp\n"
                                         "lensflare flara.txt\n"
                                         "t3x 120\n"
                                         "level worlds\\other.w\n");
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->world, "WORLDS\\Test.w");
    EXPECT_TRUE(level->mainHero && level->easy && level->noStats && level->echo && level->noWaterSpecular &&
                level->winter && level->rain);
    EXPECT_STREQ(level->music, "music\\walka.ogg");
    EXPECT_STREQ(level->title, "Brama glowna");
    EXPECT_FLOAT_EQ(level->lightPowerMultiplier, 1.75f);
    for (int i = 0; i < strai::kLoadingPictures; ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "misc\\briefing\\%d.bmp", i);
        EXPECT_STREQ(level->loadingPictures[i], i == 3 ? "misc\\mapa.bmp" : expected) << i;
    }

    // A level without the keys keeps the defaults.
    const strai* other = FindLevel("worlds\\other.w");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->mainHero || other->easy || other->rain);
    EXPECT_FLOAT_EQ(other->lightPowerMultiplier, 1.0f);
    EXPECT_STREQ(other->title, "");
}

// Files are read sorted by name ignoring case, whatever the folder's order;
// of two levels for one world the one read later is the one a world start
// finds. Dot-names, folders and other extensions are passed over.
TEST(LevelScriptParse, FilesAreReadInNameOrderAndTheLevelReadLastWins) {
    ScriptTree tree;
    tree.Script("b.txt", "level worlds\\test.w\nlevel_d drugi\n");
    tree.Script("A.txt", "level worlds\\test.w\nlevel_d pierwszy\nlevel worlds\\test.w\nlevel_d pierwszy bis\n");
    tree.Script("c.TXT", "level worlds\\test.w\nlevel_d trzeci\n");
    tree.Script(".ukryty.txt", "level worlds\\test.w\nlevel_d ukryty\n");
    tree.Script("notatki.ini", "level worlds\\test.w\nlevel_d notatki\n");
    tree.Write("scripts/ai/folder.txt/x.txt", "level worlds\\test.w\nlevel_d w folderze\n");
    GameAI.Init();

    std::vector<std::string> titles;
    for (const strai* l = GameAI.FirstLevel(); l; l = l->next) titles.push_back(l->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"trzeci", "drugi", "pierwszy bis", "pierwszy"}));

    ScriptTree::Enter("Worlds\\TEST.w");
    ASSERT_NE(GameAI.GetCurrentLevel(), nullptr);
    EXPECT_STREQ(GameAI.GetCurrentLevel()->title, "trzeci");
}

TEST(LevelScriptParse, NaEdytorMakesAnActionEditorOnlyOnlyRightAfterItsActionLine) {
    struct Case {
        const char* what;
        const char* script;
        bool editorOnly;
    } cases[] = {
        {"right after the action line", "action x\nna_edytor\nset a\n", true},
        // The first step is kept in the action's own record, which is then
        // still the newest; a later step has a record of its own.
        {"after the first step", "action x\nset a\nna_edytor\n", true},
        {"after a later step", "action x\nset a\nunset b\nna_edytor\n", false},
        {"editor_action", "editor_action x\nset a\n", true},
        {"plain action", "action x\nset a\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptTree tree;
        const strai* level = ReadLevel(tree, std::string("level worlds\\test.w\n") + c.script);
        const strakcje* action = FindAction(level, "x");
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->editorOnly, c.editorOnly);
        // The step keeps its value whichever record holds the byte.
        EXPECT_STREQ(action->set, "a");
    }
}

TEST(LevelScriptParse, AFlagDeclaredTwiceIsReportedExceptMultiEndAndBothRecordsStay) {
    ScriptTree tree;
    tree.Script("flagi.txt", "bool alarm\nbool alarm\nbool multi_end\nbool MULTI_END\nlicznik czas\nlicznik czas\n");
    GameAI.Init();
    EXPECT_EQ(ScriptTree::ConsoleCount("Variable alarmdeclared again in scripts\\ai\\flagi.txt"), 1);
    EXPECT_EQ(ScriptTree::ConsoleCount("Variable MULTI_ENDdeclared again in scripts\\ai\\flagi.txt"), 0);
    EXPECT_EQ(scripttest::CountVariables(), 6);
    const strzmienne* newest = GameAI.FirstVariable();
    EXPECT_STREQ(newest->name, "czas");
    EXPECT_TRUE(newest->isCounter);
    EXPECT_FALSE(newest->isBool);
    const strzmienne* alarm = GameAI.FindVariable("alarm");
    ASSERT_NE(alarm, nullptr);
    EXPECT_TRUE(alarm->isBool);
    EXPECT_FALSE(alarm->set);
    ASSERT_NE(alarm->next, nullptr);   // the first declaration, behind the newer one
    EXPECT_STREQ(alarm->next->name, "alarm");
}

TEST(LevelScriptParse, KeysBeforeTheirLevelOrActionAreIgnored) {
    ScriptTree tree;
    const strai* level = ReadLevel(tree, "Rusko\n"
                                         "level_d bez poziomu\n"
                                         "action bez_poziomu\n"
                                         "set bez_akcji\n"
                                         "level worlds\\test.w\n"
                                         "set bez_akcji\n"
                                         "if tez_bez_akcji\n"
                                         "action pierwsza\n"
                                         "if a\n"
                                         "level worlds\\inny.w\n"
                                         "set po_nowym_poziomie\n");
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->mainHero);
    EXPECT_STREQ(level->title, "");
    // One action of one step; the "level" line closed it.
    ASSERT_NE(level->actions, nullptr);
    EXPECT_EQ(level->actions->next, nullptr);
    EXPECT_STREQ(level->actions->name, "pierwsza");
    EXPECT_EQ(Chain(level->actions).size(), 1u);
    EXPECT_EQ(FindLevel("worlds\\inny.w")->actions, nullptr);
}

// The first word of "set_faza" is the phase and the rest the character; the
// distance and counter conditions read a number and then a name that may hold
// blanks (a condition whose number is none is refused, not read as 0); one-word
// arguments take the whole rest of the line.
TEST(LevelScriptParse, ArgumentsAreSplitAfterTheirFirstWord) {
    ScriptTree tree;
    const strai* level = ReadLevel(tree, "level worlds\\test.w\n"
                                         "action x\n"
                                         "set_faza biegnij Jan  Kowalski\n"
                                         "ifmeshblizejniz 300.5 drzwi glowne\n"
                                         "if_mesh_dalej_niz daleko brama\n"
                                         "iflicznikwiekszyniz 5 czas ucieczki\n"
                                         "IF_LICZNIK_MNIEJSZY_NIZ 2.25 czas\n"
                                         "set dwa slowa   \n"
                                         "ifhostileblizejniz 7\n"
                                         "setfaza stoj\n");
    const auto steps = Chain(FindAction(level, "x"));
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_NE(tree.Read("!console.txt").find(": distance is not a number; line refused"), std::string::npos);
    EXPECT_STREQ(steps[0]->phase, "biegnij");
    EXPECT_STREQ(steps[0]->phaseCharacter, "Jan  Kowalski");
    EXPECT_FLOAT_EQ(steps[1]->meshNearer, 300.5f);
    EXPECT_STREQ(steps[1]->meshName, "drzwi glowne");
    EXPECT_FLOAT_EQ(steps[2]->counterAbove, 5.0f);
    EXPECT_STREQ(steps[2]->counterName, "czas ucieczki");
    EXPECT_FLOAT_EQ(steps[3]->counterBelow, 2.25f);
    EXPECT_STREQ(steps[3]->counterName, "czas");
    EXPECT_STREQ(steps[4]->set, "dwa slowa");   // trailing blanks trimmed
    EXPECT_FLOAT_EQ(steps[5]->hostileNearer, 7.0f);
    EXPECT_STREQ(steps[6]->phase, "stoj");
    EXPECT_STREQ(steps[6]->phaseCharacter, "");
}

// Every spelling of a key lands in its field; accepted keys of features the
// game does not have still make a step, which holds nothing.
TEST(LevelScriptParse, EverySpellingOfAStepKeyFillsItsField) {
    struct Case {
        const char* line;
        bool (*holds)(const strakcje&);
    } cases[] = {
        {"if_not a", [](const strakcje& s) { return std::string(s.ifNotSet) == "a"; }},
        {"ifnot a", [](const strakcje& s) { return std::string(s.ifNotSet) == "a"; }},
        {"if_dead Jan", [](const strakcje& s) { return std::string(s.ifDead) == "Jan"; }},
        {"ifdead Jan", [](const strakcje& s) { return std::string(s.ifDead) == "Jan"; }},
        {"if_action_hostile", [](const strakcje& s) { return s.ifActionHostile; }},
        {"ifseenbyhostile", [](const strakcje& s) { return s.ifSeenByHostile; }},
        {"if_player_seen_by Jan", [](const strakcje& s) { return std::string(s.ifPlayerSeenBy) == "Jan"; }},
        {"ifplayerhas klucz", [](const strakcje& s) { return std::string(s.ifPlayerHas) == "klucz"; }},
        {"if_postrzal Jan", [](const strakcje& s) { return std::string(s.ifShot) == "Jan"; }},
        {"if_action x", [](const strakcje& s) { return std::string(s.ifAction) == "x"; }},
        {"start_world worlds\\b.w", [](const strakcje& s) { return std::string(s.startLevel) == "worlds\\b.w"; }},
        {"startlevel worlds\\b.w", [](const strakcje& s) { return std::string(s.startLevel) == "worlds\\b.w"; }},
        {"music *", [](const strakcje& s) { return std::string(s.music) == "*"; }},
        {"sound sounds\\a.wav", [](const strakcje& s) { return std::string(s.sound) == "sounds\\a.wav"; }},
        {"ambient_sound wiatr.wav", [](const strakcje& s) { return std::string(s.ambientSound) == "wiatr.wav"; }},
        {"print Hej, ty!", [](const strakcje& s) { return std::string(s.print) == "Hej, ty!"; }},
        {"kill_them_all", [](const strakcje& s) { return s.killAll; }},
        {"delete_em_all", [](const strakcje& s) { return s.deleteAll; }},
        {"object_action brama 2", [](const strakcje& s) { return std::string(s.objectAction) == "brama 2"; }},
        {"kill_object beczka", [](const strakcje& s) { return std::string(s.killObject) == "beczka"; }},
        {"kill_character Jan", [](const strakcje& s) { return std::string(s.killCharacter) == "Jan"; }},
        {"cutscene drzwi", [](const strakcje& s) { return std::string(s.cutscene) == "drzwi"; }},
        {"ifalive Jan", [](const strakcje& s) { return !s.ifDead[0] && !s.ifSet[0]; }},
        {"add_hint tekst", [](const strakcje& s) { return !s.print[0]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptTree tree;
        const strai* level = ReadLevel(tree, std::string("level worlds\\test.w\naction x\nset przed\n") + c.line + "\n");
        const auto steps = Chain(FindAction(level, "x"));
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_TRUE(c.holds(*steps[1]));
    }
}

// A value longer than its field refuses its line, with a line naming the key
// and the file; a value that fits exactly is taken.
TEST(LevelScriptParse, AValueLongerThanItsFieldRefusesItsLine) {
    struct Case {
        const char* key;
        size_t fits;   // longest value taken
    } cases[] = {
        {"set", 63}, {"if", 63}, {"print", 128}, {"music", 255}, {"start_level", 127}, {"kill_character", 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        for (size_t length : {c.fits, c.fits + 1}) {
            ScriptTree tree;
            const std::string value(length, 'v');
            const strai* level =
                ReadLevel(tree, std::string("level worlds\\test.w\naction x\n") + c.key + " " + value + "\nset po\n");
            const auto steps = Chain(FindAction(level, "x"));
            const bool taken = length == c.fits;
            ASSERT_EQ(steps.size(), taken ? 2u : 1u);
            EXPECT_STREQ(steps.back()->set, "po");   // the lines after it are read
            EXPECT_EQ(ScriptTree::ConsoleCount(std::string("GameAI: ") + c.key +
                                               " too long in scripts\\ai\\level.txt, line skipped"),
                      taken ? 0 : 1);
        }
    }

    // A refused name: the variable is not declared, the action not made and
    // its steps not added to the action before it.
    ScriptTree tree;
    const std::string longName(64, 'n');
    const strai* level = ReadLevel(tree, "bool " + longName + "\nlevel_d " + std::string(128, 't') +
                                             "\nlevel worlds\\test.w\nlevel_d " + std::string(128, 't') +
                                             "\naction x\nset a\naction " + longName + "\nset b\n");
    EXPECT_EQ(GameAI.FirstVariable(), nullptr);
    EXPECT_STREQ(level->title, "");
    const auto steps = Chain(FindAction(level, "x"));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(level->actions, steps[0]);
}

TEST(LevelScriptParse, KeysIgnoreCaseAndLinesEndWithOrWithoutACarriageReturn) {
    ScriptTree tree;
    const strai* level = ReadLevel(tree, "LEVEL worlds\\test.w\r\n"
                                         "Action X\r\n"
                                         "\tSET a\r\n"   // a line that begins with a blank has no key
                                         "SeT b\t \r\n"
                                         "nieznany klucz\r\n"
                                         "\r\n"
                                         "// set c\r\n"
                                         "Unset d");
    const auto steps = Chain(FindAction(level, "x"));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_STREQ(steps[0]->set, "b");
    EXPECT_STREQ(steps[1]->unset, "d");
}

TEST(LevelScriptParse, NoScriptFolderReadsNothingAndAnUnopenablePathIsSkipped) {
    ScriptTree tree;
    GameAI.Init();
    EXPECT_EQ(GameAI.FirstLevel(), nullptr);
    GameAI.ParseScript(nullptr);
    GameAI.ParseScript("scripts\\ai\\brak.txt");
    EXPECT_EQ(GameAI.FirstLevel(), nullptr);
    EXPECT_FALSE(GameAI.m_bEnabled);
}

TEST(LevelScriptParse, ReadKeyFromFileGivesTheArgumentOfTheFirstLineWithTheKey) {
    ScriptTree tree;
    tree.Write("opis.txt", "nazwa pierwsza\nopis  krotki opis\nOPIS drugi\n");
    FILE* file = plat::OpenFile("opis.txt", "rb");
    ASSERT_NE(file, nullptr);
    char out[7] = "";
    EXPECT_TRUE(GameAI.ReadKeyFromFile(file, "Opis", out, sizeof out));
    EXPECT_STREQ(out, "krotki");   // cut to the output
    char whole[64] = "";
    EXPECT_TRUE(GameAI.ReadKeyFromFile(file, "nazwa", whole, sizeof whole));   // the file is rewound
    EXPECT_STREQ(whole, "pierwsza");
    EXPECT_FALSE(GameAI.ReadKeyFromFile(file, "brak", whole, sizeof whole));
    EXPECT_FALSE(GameAI.ReadKeyFromFile(nullptr, "nazwa", whole, sizeof whole));
    std::fclose(file);
}
