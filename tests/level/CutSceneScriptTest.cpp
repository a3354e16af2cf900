// Cutscene scripts read into scene and phase records: every key into its
// field, the list limits, keys without a scene or phase, the file order that
// decides which of two scenes of one name wins, and the lines refused.
#include "level/CutScene.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using worldtest::WorldTree;

// The engine on a temp tree; scripts written into "scripts\cutscenes".
class ScriptTree : public test::EngineTree {
public:
    // CutScene is one object shared by the whole test program and outlives the tree. Without this
    // reset, the scenes of one test would still be found by the next, where names such as "s" are
    // used again.
    ~ScriptTree() { CutScene.Reset(); }
    // Puts the file on disk and reads nothing. A test can lay out several files this way, in
    // whatever order it likes, and then let Init find them.
    void Script(const std::string& name, const std::string& text) const { Write("scripts/cutscenes/" + name, text); }
    // Reads this one file at once, without the folder scan of Init. Nothing is reset first, so a
    // second call adds its scenes to those of the first.
    void Parse(const std::string& name, const std::string& text) const {
        Script(name, text);
        CutScene.ParseScript(("scripts\\cutscenes\\" + name).c_str());
    }
};

// The script behind the first test. The values expected there are literals, so a change to the
// fixture file needs the same change in the test.
std::string Fixture() { return test::ReadWholeFile(test::FixturePath("cutscene/every_key.txt")); }

TEST(CutSceneScript, EveryKeyLandsInItsField) {
    ScriptTree tree;
    tree.Parse("every_key.txt", Fixture());
    const strscene* s = CutScene.FindScene("INTRO");
    ASSERT_TRUE(s);
    EXPECT_EQ(s, CutScene.FirstScene()) << "only one scene: the stray lines before it made none";
    EXPECT_STREQ(s->model, "models\\prowadnica\\prowadnica.x");
    EXPECT_STREQ(s->actor[0], "models\\zolnierz\\zolnierz.x");
    EXPECT_STREQ(s->actor[1], "prefabs\\skrzynia.x");
    // Slot 31 is the highest actor number a script may use. Slot 2, which stays empty, shows that
    // a key fills its own slot and no neighbour.
    EXPECT_STREQ(s->actor[31], "zolnierz1");
    EXPECT_STREQ(s->actor[2], "");
    EXPECT_STREQ(s->bron[0], "ColtM4");
    EXPECT_STREQ(s->bron[31], "Shotgun");
    EXPECT_STREQ(s->first_phase, "start");
    EXPECT_STREQ(s->world_on_end, "worlds\\next.w");
    EXPECT_STREQ(s->scene_on_end, "outro");
    EXPECT_STREQ(s->action_on_end, "drzwi_akcja");
    EXPECT_EQ(s->quit_on_end, 1);

    const strphase* p = CutScene.FindPhase(s, "Start");
    ASSERT_TRUE(p);
    EXPECT_EQ(s->phases->next, p) << "phases newest first";
    EXPECT_STREQ(p->next_phase, "middle");
    EXPECT_STREQ(p->music, "music\\intro.ogg");
    EXPECT_EQ(p->quit, 1);
    EXPECT_EQ(p->position, (Vec3{1.5f, -2.0f, 300.0f}));
    EXPECT_STREQ(p->socket_camera, "kamera");
    EXPECT_STREQ(p->socket_actor[0], "aktor0");
    EXPECT_STREQ(p->socket_actor[31], "aktor ostatni") << "the whole argument";
    EXPECT_STREQ(p->anim, "prowadnica_start");
    // The first index is the kind of animation, chosen by the end of the key, and the second is
    // the actor's number. A key such as "anim_actor3_dol" belongs to [2][3].
    EXPECT_STREQ(p->anim_actor[0][0], "idzie");
    EXPECT_STREQ(p->anim_actor[1][0], "celuje");
    EXPECT_STREQ(p->anim_actor[2][0], "biegnie");
    EXPECT_STREQ(p->anim_actor[3][0], "mowi");
    EXPECT_STREQ(p->anim_actor[3][31], "krzyczy");
    EXPECT_STREQ(p->anim_actor[0][31], "");

    // The counts are asserted before the entries are compared. If a line was not read, the test
    // stops here with the wrong count instead of going on to compare entries that were never
    // filled.
    ASSERT_EQ(p->numMeshes, 1);
    EXPECT_STREQ(p->meshes[0].object, "drzwi");
    EXPECT_STREQ(p->meshes[0].socket, "zawias gorny") << "the rest, trailing blanks gone";
    ASSERT_EQ(p->numShots, 1);
    EXPECT_EQ(p->shots[0].actor, 0);
    EXPECT_FLOAT_EQ(p->shots[0].time, 1.5f);
    EXPECT_STREQ(p->shots[0].socket, "bron") << "a shot's socket is its third word";
    ASSERT_EQ(p->numBlood, 1);
    EXPECT_EQ(p->blood[0].actor, 31);
    EXPECT_FLOAT_EQ(p->blood[0].time, 2.5f);
    EXPECT_STREQ(p->blood[0].socket, "glowa lewa") << "blood's socket is the rest";
    ASSERT_EQ(p->numKills, 2);
    EXPECT_EQ(p->kills[0].victim, 31);
    EXPECT_EQ(p->kills[0].killer, 0);
    EXPECT_FLOAT_EQ(p->kills[0].time, 3.0f);
    EXPECT_EQ(p->kills[1].time, strphase::kNoKillTime) << "a kill without a time never comes";
    // Entry 5 lies beyond the two kills that were read, so its time is the value the table starts
    // with. An entry whose line gives no time simply keeps it.
    EXPECT_EQ(p->kills[5].time, strphase::kNoKillTime);
    ASSERT_EQ(p->numFX, 1);
    EXPECT_EQ(p->fx[0].actor, 0);
    EXPECT_FLOAT_EQ(p->fx[0].time, 0.5f);
    EXPECT_STREQ(p->fx[0].socket, "bron");
    EXPECT_STREQ(p->fx[0].effect, "iskry");
    ASSERT_EQ(p->numAttach, 1);
    EXPECT_EQ(p->attach[0].actor, 0);
    EXPECT_STREQ(p->attach[0].object, "karabin");
    EXPECT_STREQ(p->attach[0].socket, "reka prawa");
    ASSERT_EQ(p->numVoices, 1);
    EXPECT_STREQ(p->voices[0].file, "sounds\\voice\\intro1.wav");
    EXPECT_STREQ(p->voices[0].socket, "usta");
    EXPECT_FLOAT_EQ(p->voices[0].time, 0.25f);
    ASSERT_EQ(p->numSubtitles, 1);
    EXPECT_STREQ(p->subtitles[0].key, "intro_1");
    EXPECT_FLOAT_EQ(p->subtitles[0].time, 0.75f);
    // The three kinds share one table with a row for each, and each row has its own count.
    EXPECT_EQ(p->numTextureAnims[strphase::kAnimPlay], 1);
    EXPECT_STREQ(p->textureAnims[strphase::kAnimPlay][0], "woda");
    EXPECT_STREQ(p->textureAnims[strphase::kAnimPause][0], "ogien");
    EXPECT_STREQ(p->textureAnims[strphase::kAnimStop][0], "lampa");
    EXPECT_EQ(p->disable_shadow_for, 2);
    // The order here has to match the rows of expected, which hold start and duration. Row 1, for
    // example, says that fade_out starts at 8 and lasts 1.
    const strCutSceneOverlay* overlays[] = {&p->fade_in, &p->fade_out, &p->flash_in, &p->flash_out};
    const float expected[][2] = {{0, 2}, {8, 1}, {3, 0.5f}, {4, 0.25f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(overlays[i]->on, 1) << i;
        EXPECT_FLOAT_EQ(overlays[i]->start, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(overlays[i]->duration, expected[i][1]) << i;
    }
    EXPECT_EQ(p->black, 1);
    EXPECT_STREQ(p->on_screen, "misc\\plansza.tga");
    EXPECT_FLOAT_EQ(p->time, 10.0f);
    EXPECT_FLOAT_EQ(p->Time_Speed, 0.5f);

    // The other phase keeps every default; a time speed of 0 is held at 0.1.
    const strphase* middle = CutScene.FindPhase(s, "middle");
    ASSERT_TRUE(middle);
    EXPECT_FLOAT_EQ(middle->Time_Speed, 0.1f);
    // The default is one past the last actor index. A default of 0 would name the first actor.
    EXPECT_EQ(middle->disable_shadow_for, kCutSceneActors);
    EXPECT_EQ(middle->time, 0.0f);
    EXPECT_EQ(middle->fade_in.on, 0);
    // A phase needs a scene to belong to. One read too early must be dropped, not held back and
    // given to the scene that follows.
    EXPECT_EQ(CutScene.FindPhase(s, "before_any_scene"), nullptr);
    EXPECT_EQ(CutScene.FindPhase(s, nullptr), nullptr);
    EXPECT_EQ(CutScene.FindScene(nullptr), nullptr);

    // The voice was read into the sound cache at once: its missing file says so.
    EXPECT_TRUE(WorldTree::ConsoleHas("sounds\\voice\\intro1.wav"));
}

// Each list holds one entry less than its table: a line past that is ignored
// without a word, whatever the other lists hold.
TEST(CutSceneScript, FullListsIgnoreFurtherLines) {
    // The pointer to member lets one loop check eight different counters: p->*c.count reads the
    // counter that belongs to the line being repeated.
    struct Case {
        const char* line;   // one entry, repeated
        int32_t strphase::*count;
        int limit;
    };
    const Case cases[] = {
        {"shoot 0 1 bron", &strphase::numShots, 63},
        {"blood 0 1 glowa", &strphase::numBlood, 7},
        {"kill 0 1 2", &strphase::numKills, 15},
        {"FX 0 1 bron iskry", &strphase::numFX, 127},
        {"attach 0 karabin reka", &strphase::numAttach, 15},
        {"voice sounds\\v.wav usta 1", &strphase::numVoices, 7},
        {"subtitle napis 1", &strphase::numSubtitles, 15},
        {"mesh drzwi zawias", &strphase::numMeshes, 9},
    };
    for (const Case& c : cases) {
        ScriptTree tree;
        // The other lists full as well, so no limit is shared.
        std::string text = "scene s\nphase p\n";
        // 200 lines are more than the largest limit, 127, so every list is overrun by its own
        // case.
        for (int i = 0; i < 200; ++i) text += std::string(c.line) + "\n";
        // The other seven lists are filled after the one under test. 130 lines each still pass the
        // largest limit, so a write beyond the end of one list, or a counter used by two, could
        // show up in the count checked below.
        for (const Case& other : cases)
            if (&other != &c)
                for (int i = 0; i < 130; ++i) text += std::string(other.line) + "\n";
        tree.Parse("lists.txt", text);
        const strphase* p = CutScene.FindPhase(CutScene.FindScene("s"), "p");
        ASSERT_TRUE(p) << c.line;
        EXPECT_EQ(p->*c.count, c.limit) << c.line;
        EXPECT_FALSE(WorldTree::ConsoleHas("refused")) << c.line;
        // The tree's destructor calls Reset once more straight after this, so two calls in a row
        // have to be harmless.
        CutScene.Reset();
    }
    // Each texture-animation kind holds seven of its own.
    ScriptTree tree;
    std::string text = "scene s\nphase p\n";
    for (const char* key : {"animation_play", "animation_pause", "animation_stop"})
        for (int i = 0; i < 9; ++i) text += std::string(key) + " tex" + std::to_string(i) + "\n";
    tree.Parse("anims.txt", text);
    const strphase* p = CutScene.FindPhase(CutScene.FindScene("s"), "p");
    ASSERT_TRUE(p);
    for (int kind = 0; kind < strphase::kTextureAnimKinds; ++kind) {
        EXPECT_EQ(p->numTextureAnims[kind], 7) << kind;
        // Nine lines were given, tex0 to tex8. Finding tex6 in the last used slot shows that the
        // first seven are kept and the later two dropped, not the other way round.
        EXPECT_STREQ(p->textureAnims[kind][6], "tex6") << kind;
    }
}

TEST(CutSceneScript, LaterFilesInNameOrderWinAndNewestRecordsComeFirst) {
    ScriptTree tree;
    // ASCII case is ignored in the order: "a_first" before "B_second".
    tree.Script("B_second.txt", "scene drzwi\nmodel second.x\n");
    // Written second but read first. Sorting by plain character codes would put "B" (66) before
    // "a" (97), and then first.x would win.
    tree.Script("a_first.txt", "scene drzwi\nmodel first.x\nscene other\n");
    tree.Script(".hidden.txt", "scene drzwi\nmodel hidden.x\n");
    // This name sorts after "B_second.txt", so if the extension were not checked its doc.x would
    // be the model found.
    tree.Script("notes.doc", "scene drzwi\nmodel doc.x\n");
    // A folder whose own name ends in ".txt". Reading the file inside it after the others would
    // make a newer "drzwi" with no model.
    tree.Write("scripts/cutscenes/folder.txt/inner.txt", "scene drzwi\n");
    CutScene.Init();
    // Scene names are matched without regard to case. With two scenes called "drzwi", the search
    // meets the newer one first.
    const strscene* s = CutScene.FindScene("DRZWI");
    ASSERT_TRUE(s);
    EXPECT_STREQ(s->model, "second.x");
    // Keys of a later file go to the newest scene of an earlier one.
    CutScene.Reset();
    tree.Parse("one.txt", "scene first\n");
    // This file has no scene line of its own. The current scene is kept between calls, so what a
    // file does can depend on the files read before it.
    tree.Parse("two.txt", "model continued.x\n");
    EXPECT_STREQ(CutScene.FindScene("first")->model, "continued.x");
    // A missing file or a null path is passed over.
    CutScene.ParseScript("scripts\\cutscenes\\missing.txt");
    CutScene.ParseScript(nullptr);
    // The tree's destructor still calls Reset after this, on a list that is already empty.
    CutScene.Release();
    EXPECT_EQ(CutScene.FirstScene(), nullptr);
}

// A line whose value would not fit its field, or whose event names an actor
// outside 0..31, is refused whole with a console line; the rest still reads.
TEST(CutSceneScript, BadLinesAreRefusedWhole) {
    // One character more than the 63 that fit a name, since the closing zero needs the last place.
    const std::string longWord(64, 'x');
    struct Case {
        std::string line;
        const char* why;
    };
    // The bad value moves through the arguments: kill has it once as the first actor and once as
    // the second. In the FX row only the last word is too long, so an entry counted before all its
    // words were checked would leave numFX at 1.
    const Case cases[] = {
        {"shoot 32 1 bron", "actor outside 0..31"},
        {"shoot -1 1 bron", "actor outside 0..31"},
        {"blood 40 1 glowa", "actor outside 0..31"},
        {"kill 0 32 1", "actor outside 0..31"},
        {"kill 99 0 1", "actor outside 0..31"},
        {"FX 33 1 bron iskry", "actor outside 0..31"},
        {"attach 32 karabin reka", "actor outside 0..31"},
        {"shoot 0 1 " + longWord, "text too long"},
        {"FX 0 1 bron " + longWord, "text too long"},
        {"attach 0 " + longWord + " reka", "text too long"},
        {"subtitle " + longWord + " 1", "text too long"},
        {"mesh drzwi " + longWord, "text too long"},
        {"socket_camera " + longWord, "text too long"},
        {"next_phase " + longWord, "text too long"},
        {"anim_actor3_dol " + longWord, "text too long"},
    };
    for (const Case& c : cases) {
        ScriptTree tree;
        // The bad line stands between two good ones: the camera socket must survive it, and the
        // time must still be read after it.
        tree.Parse("bad.txt", "scene s\nphase p\nsocket_camera kamera\n" + c.line + "\ntime 4\n");
        const strphase* p = CutScene.FindPhase(CutScene.FindScene("s"), "p");
        ASSERT_TRUE(p) << c.line;
        EXPECT_TRUE(WorldTree::ConsoleHas(c.why)) << c.line;
        // Each script holds at most one event line, and it is a bad one. The sum is therefore 0
        // only if no list took an entry, whichever key the case uses.
        EXPECT_EQ(p->numShots + p->numBlood + p->numKills + p->numFX + p->numAttach + p->numSubtitles + p->numMeshes,
                  0)
            << c.line;
        // In the "socket_camera" case this is the refused field itself. The earlier value must
        // stay, neither emptied nor replaced by a shortened one.
        EXPECT_STREQ(p->socket_camera, "kamera") << c.line;
        EXPECT_STREQ(p->next_phase, "") << c.line;
        // The slot that the "anim_actor3_dol" case aims at: actor 3 in row 2.
        EXPECT_STREQ(p->anim_actor[2][3], "") << c.line;
        EXPECT_FLOAT_EQ(p->time, 4.0f) << c.line << ": the lines after it still read";
    }
    // A scene or phase name too long makes no record; 63 characters fit.
    ScriptTree tree;
    // The first scene is refused, the second just fits, and the phase is refused. That leaves one
    // scene with no phases.
    tree.Parse("names.txt", "scene " + longWord + "\nscene " + std::string(63, 'y') + "\nphase " + longWord + "\n");
    ASSERT_TRUE(CutScene.FirstScene());
    EXPECT_EQ(CutScene.FirstScene()->next, nullptr);
    EXPECT_EQ(CutScene.FirstScene()->phases, nullptr);
    // Keys that only look like actor keys are none.
    tree.Parse("keys.txt", "scene k\nactor32 x\nactor05 y\nbron1x z\nphase p\nanim_actor3_gorax a\n");
    const strscene* k = CutScene.FindScene("k");
    ASSERT_TRUE(k);
    // Every slot is searched, because a misread key could land in different places: "actor05" in
    // 5, "bron1x" in 1, "actor32" in 3 if only its first digit counted, and "anim_actor3_gorax" in
    // slot 3 of its row.
    for (int n = 0; n < kCutSceneActors; ++n) {
        EXPECT_STREQ(k->actor[n], "") << n;
        EXPECT_STREQ(k->bron[n], "") << n;
        EXPECT_STREQ(k->phases->anim_actor[1][n], "") << n;
    }
}

}  // namespace
