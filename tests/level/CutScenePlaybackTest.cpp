// Cutscene playback on the engine's own objects: a guide and actors made from
// the sample soldier (its sockets "gogle", "plecak" and "bron" carry camera and
// actors), borrowed boxes of the world, and the frame time driven by the test.
// The timeline is read from the calls the scene makes and the console lines it
// prints.
#include "collision/EIntersectSegment.h"
#include "game/CItemMgr.h"
#include "input/CmdMgr.h"
#include "level/CutScene.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "skin/ESkinMesh.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/RendererTestAccess.h"
#include "tests/ui/PanelTestAccess.h"
#include "tests/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using worldtest::WorldTree;

class SceneTree : public test::EngineTree {
public:
    SceneTree() {
        std::filesystem::create_directories(Root() + "/models");
        std::filesystem::copy(std::string(ZORV_SOURCE_DATA_DIR) + "/models/zolnierz", Root() + "/models/zolnierz",
                              std::filesystem::copy_options::recursive);
        // The soldier's textures are found where the copy put them, as the
        // game's scan of the tree finds them, and the boxes have theirs: a
        // missing texture ends the program (and a scene ending then runs no
        // end action).
        Write("textures/box.tga", "");
        Renderer.Init();
        MainGame.SetWorldFrame(300);
    }
    ~SceneTree() { CutScene.Reset(); }

    void Scenes(const std::string& text) const {
        Write("scripts/cutscenes/test.txt", text);
        CutScene.ParseScript("scripts\\cutscenes\\test.txt");
    }
    // A box of the world at a place, named.
    static HOBJECT Box(const char* name, const Vec3& position) {
        HOBJECT h = Add(OT_MESH);
        Engine.SetObjectName(h, name);
        Engine.SetObjectPosition(h, &position);
        return h;
    }
    static void Step(float seconds) {
        EngineTestAccess::FrameTime() = seconds;
        CutScene.Update();
    }
    static int Lines(const std::string& text) { return WorldTree::ConsoleCount(text); }
    static void Press(int action, bool down) {
        if (!CmdMgr.m_Bindings[action][0]) CmdMgr.SetDefaultConfig();
        CmdMgr.m_KeyStates[CmdMgr.m_Bindings[action][0]] = down ? 1 : 0;
    }
};

void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

const char* kFilm = R"(scene film
model models\zolnierz\zolnierz.x
actor0 models\zolnierz\zolnierz.x
actor1 skrzynia
first_phase a
action_on_end przycisk
phase a
next_phase b
pos_x 100
socket_camera gogle
socket_actor0 plecak
anim_actor0 czujna_nuda_DEFAULT
subtitle napis 0.5
mesh drzwi bron
Time_Speed 0.5
time 1
phase b
subtitle za_pozno 0
)";

TEST(CutScenePlayback, AFilmRunsItsPhasesAndEndsWithItsAction) {
    SceneTree tree;
    tree.Scenes(kFilm);
    HOBJECT box = SceneTree::Box("skrzynia", {10, 20, 30});
    HOBJECT door = SceneTree::Box("drzwi", {0, 0, 0});
    SceneTree::Box("przycisk", {0, 0, 0});
    const ERotation boxTurn(0.5f, 0, 0);
    Engine.SetObjectRotation(box, &boxTurn);

    CutScene.StartScene("FILM");
    ASSERT_TRUE(CutScene.IsPlaying());
    EXPECT_STREQ(CutScene.GetPhaseName(), "a");
    EXPECT_TRUE(SceneTree::Lines("faza a"));
    EXPECT_EQ(test::CallCount("CBronie::HideWeapon"), 1);
    EXPECT_TRUE(Panel.IsLetterbox());
    EXPECT_FALSE(Camera.m_bNotInCutScene);
    EXPECT_FLOAT_EQ(GameSettings.GlobalTimeSpeed, 0.5f);
    EXPECT_EQ(PanelTestAccess::BlackFrames(), 1);

    // The guide, hidden, at the phase's place; the created actor shown.
    HOBJECT guide = Engine.FindObject("prowadnica");
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->m_nType, OT_SKINMESH);
    EXPECT_EQ(guide->m_nFlags, 0x180u);
    EXPECT_EQ(guide->m_nFlags2, 0x260u);
    EXPECT_EQ(guide->m_vPosition, (Vec3{100, 0, 0}));
    HOBJECT actor = Engine.FindObject("aktor0");
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor, CutScene.m_hActors[0]);
    EXPECT_EQ(actor->m_nFlags, 0x2191u);
    EXPECT_EQ(actor->m_nFlags2, 0x20000220u | 0x8020u);
    EXPECT_EQ(CutScene.m_hActors[1], box);
    EXPECT_EQ(box->m_nFlags, 0x180u) << "a borrowed actor without an animation is hidden";

    // Each frame the camera and the shown actor sit on their guide sockets,
    // the mesh on its own.
    SceneTree::Step(0.25f);
    Vec3 eye, back, hinge;
    ASSERT_TRUE(Engine.GetSocketPosition(guide, "gogle", &eye, nullptr));
    ASSERT_TRUE(Engine.GetSocketPosition(guide, "plecak", &back, nullptr));
    ASSERT_TRUE(Engine.GetSocketPosition(guide, "bron", &hinge, nullptr));
    ExpectNear(Camera.m_vPosition, eye, "camera");
    ExpectNear(actor->m_vPosition, back, "actor");
    ExpectNear(door->m_vPosition, hinge, "mesh");
    EXPECT_EQ(box->m_vPosition, (Vec3{10, 20, 30})) << "a hidden actor is not moved";
    EXPECT_EQ(test::CallCount("Panel::ShowSubtitle"), 0);

    // The subtitle comes once its time has come, and only once.
    SceneTree::Step(0.25f);
    SceneTree::Step(0.25f);
    EXPECT_EQ(test::CallCount("Panel::ShowSubtitle"), 1);
    EXPECT_TRUE(CutScene.IsPlaying());

    // Past its time the phase leads to the next; a phase of no time is left
    // on its first frame before its events, and with no next phase the scene
    // ends with its end action.
    SceneTree::Step(0.3f);
    EXPECT_STREQ(CutScene.GetPhaseName(), "b");
    EXPECT_EQ(test::CallCount("EEngineObject::RunAction"), 0);
    SceneTree::Step(0.01f);
    EXPECT_FALSE(CutScene.IsPlaying());
    EXPECT_STREQ(CutScene.GetPhaseName(), "");
    EXPECT_EQ(test::CallCount("Panel::ShowSubtitle"), 1);
    EXPECT_EQ(test::CallCount("EEngineObject::RunAction"), 1);

    // The world is given back: the guide and created actors gone, the borrowed
    // box where it stood, hidden and out of segment tests.
    EXPECT_EQ(Engine.FindObject("prowadnica"), nullptr);
    EXPECT_EQ(Engine.FindObject("aktor0"), nullptr);
    EXPECT_TRUE(SceneTree::Lines("Usuwam obiekt aktor0"));
    EXPECT_EQ(box->m_vPosition, (Vec3{10, 20, 30}));
    EXPECT_EQ(box->m_Rotation, boxTurn);
    EXPECT_EQ(box->m_nFlags, 0x80u);
    EXPECT_FALSE(Panel.IsLetterbox());
    EXPECT_TRUE(Camera.m_bNotInCutScene);
    EXPECT_FLOAT_EQ(GameSettings.GlobalTimeSpeed, 1.0f);
    EXPECT_FLOAT_EQ(Panel.Fade(), 1.0f);
    EXPECT_GE(test::CallCount("CBronie::ShowWeapon"), 1);
}

// Events run once per entry of their phase; one that cannot run is tried
// again on every frame, with its message again.
TEST(CutScenePlayback, EventsRunOncePerPhaseEntryAndRetryWhileTheyCannot) {
    SceneTree tree;
    tree.Scenes(R"(scene petla
model models\zolnierz\zolnierz.x
actor0 models\zolnierz\zolnierz.x
bron0 NieMaTakiej
first_phase p
phase p
next_phase p
anim_actor0 czujna_nuda_DEFAULT
blood 0 0 plecak
blood 0 0 brak_socketu
shoot 0 0.25 bron
time 0.625
)");
    CutScene.StartScene("petla");
    ASSERT_TRUE(CutScene.IsPlaying());
    const std::string blood = "Effect z_emiter_dymek_krew not found";
    for (int frame = 0; frame < 5; ++frame) SceneTree::Step(0.125f);   // t = 0.625: still the first entry
    EXPECT_EQ(SceneTree::Lines(blood), 1) << "the blood of a readable socket starts once";
    EXPECT_EQ(SceneTree::Lines("Brak broni u aktora 0"), 4) << "a shot without a weapon at 0.25 to 0.625";
    SceneTree::Step(0.125f);   // past its time: the phase enters itself again
    EXPECT_EQ(SceneTree::Lines("faza p"), 2);
    SceneTree::Step(0.125f);
    EXPECT_EQ(SceneTree::Lines(blood), 2) << "once more for the second entry";
    EXPECT_EQ(SceneTree::Lines("Brak broni u aktora 0"), 4) << "not yet due in the new entry";
}

TEST(CutScenePlayback, TheSkipKeysEndTheSceneAtOnceWithItsEndAction) {
    for (int action : {CutScene::kActionUse, CutScene::kActionMenu}) {
        SceneTree tree;
        tree.Scenes(kFilm);
        SceneTree::Box("skrzynia", {1, 2, 3});
        SceneTree::Box("przycisk", {0, 0, 0});
        CutScene.StartScene("film");
        SceneTree::Step(0.1f);
        ASSERT_TRUE(CutScene.IsPlaying()) << action;
        SceneTree::Press(action, true);
        SceneTree::Step(0.1f);
        EXPECT_FALSE(CutScene.IsPlaying()) << action;
        EXPECT_EQ(test::CallCount("EEngineObject::RunAction"), 1) << action;
        EXPECT_EQ(Engine.FindObject("prowadnica"), nullptr) << action;
        SceneTree::Press(action, false);
    }
}

// The end actions: the first one given is taken, unless the program is
// quitting; a scene replaced by another does not lead on to its next scene.
TEST(CutScenePlayback, EndActionsAndAReplacedScene) {
    const char* scenes = R"(scene a
first_phase p
scene_on_end c
action_on_end przycisk
phase p
time 5
scene b
first_phase q
phase q
time 5
scene c
first_phase r
phase r
time 5
scene w
first_phase p
world_on_end worlds\next.w
scene_on_end c
phase p
scene q
first_phase p
quit_on_end
phase p
)";
    {
        SceneTree tree;
        tree.Scenes(scenes);
        SceneTree::Box("przycisk", {0, 0, 0});
        CutScene.StartScene("a");
        CutScene.EndScene();
        EXPECT_STREQ(CutScene.GetPhaseName(), "r") << "an ended scene leads on to its next scene";
        EXPECT_EQ(test::CallCount("EEngineObject::RunAction"), 0);

        CutScene.StartScene("a");
        CutScene.StartScene("b");
        EXPECT_STREQ(CutScene.GetPhaseName(), "q") << "the new scene plays, not a's next one";
        EXPECT_EQ(test::CallCount("EEngineObject::RunAction"), 1) << "a's other end action ran";
    }
    {
        SceneTree tree;
        tree.Scenes(scenes);
        CutScene.StartScene("w");
        CutScene.EndScene();
        EXPECT_STREQ(Engine.WorldToStart(), "worlds\\next.w");
        EXPECT_FALSE(CutScene.IsPlaying()) << "the world at end comes before the scene at end";
    }
    {
        // Left with its world, a scene takes no end action: neither another
        // world nor a scene started in the world being torn down.
        SceneTree tree;
        tree.Scenes(scenes);
        SceneTree::Box("przycisk", {0, 0, 0});
        for (const char* name : {"w", "a"}) {
            CutScene.StartScene(name);
            ASSERT_TRUE(CutScene.IsPlaying()) << name;
            CutScene.OnExitWorld();
            EXPECT_FALSE(CutScene.IsPlaying()) << name;
            EXPECT_STREQ(Engine.WorldToStart(), "") << name;
            EXPECT_EQ(test::CallCount("EEngineObject::RunAction"), 0) << name;
            EXPECT_EQ(Engine.FindObject("prowadnica"), nullptr) << name;
        }
    }
    {
        SceneTree tree;
        tree.Scenes(scenes);
        CutScene.StartScene("q");
        test::Calls().clear();
        CutScene.EndScene();
        EXPECT_TRUE(Engine.QuitRequested());
        EXPECT_EQ(test::CallCount("CBronie::ClearAction"), 1);
        // Quitting, no end action is taken.
        CutScene.StartScene("w");
        CutScene.EndScene();
        EXPECT_STREQ(Engine.WorldToStart(), "");
    }
}

// A scene that leads on to itself comes back when its time is up, and stops
// when the player cuts it short.
TEST(CutScenePlayback, ASceneLeadingOnToItselfStopsWhenSkipped) {
    SceneTree tree;
    tree.Scenes("scene kolo\nfirst_phase p\nscene_on_end KOLO\nphase p\ntime 0.2\n");
    CutScene.StartScene("kolo");
    SceneTree::Step(0.3f);
    EXPECT_TRUE(CutScene.IsPlaying());
    EXPECT_EQ(test::CallCount("CutScene::StartScene"), 2);
    SceneTree::Press(CutScene::kActionMenu, true);
    SceneTree::Step(0.1f);
    EXPECT_FALSE(CutScene.IsPlaying());
    EXPECT_EQ(test::CallCount("CutScene::StartScene"), 2);
}

// A missing scene or first phase is looked up before anything changes.
TEST(CutScenePlayback, AMissingSceneOrFirstPhaseChangesNothing) {
    SceneTree tree;
    tree.Scenes("scene bez_fazy\nfirst_phase nie_ma\nphase inna\nscene gra\nfirst_phase p\nphase p\ntime 9\n");
    struct Case {
        const char* name;
        const char* line;
    };
    for (const Case& c : {Case{"nie_ma_sceny", "CutScene: no scene named nie_ma_sceny"},
                          Case{"bez_fazy", "Nie ma fazy startowej!"}}) {
        CutScene.StartScene(c.name);
        EXPECT_TRUE(SceneTree::Lines(c.line)) << c.name;
        EXPECT_FALSE(CutScene.IsPlaying()) << c.name;
        EXPECT_EQ(test::CallCount("CBronie::HideWeapon"), 0) << c.name;
        EXPECT_FALSE(Panel.IsLetterbox()) << c.name;
        EXPECT_TRUE(Camera.m_bNotInCutScene) << c.name;
        EXPECT_EQ(Engine.FindObject("prowadnica"), nullptr) << c.name;
    }
    // Nor does it stop a scene that plays.
    CutScene.StartScene("gra");
    CutScene.StartScene("bez_fazy");
    EXPECT_STREQ(CutScene.GetPhaseName(), "p");
    EXPECT_TRUE(Panel.IsLetterbox());
    CutScene.StartScene(nullptr);
    EXPECT_STREQ(CutScene.GetPhaseName(), "p");
}

// An actor is shown in a phase that animates it (without its shadow when it
// is the phase's shadowless actor) and hidden, and left where it is, in one
// that does not.
TEST(CutScenePlayback, ActorsAreShownOnlyInPhasesThatAnimateThem) {
    SceneTree tree;
    tree.Scenes(R"(scene s
model models\zolnierz\zolnierz.x
actor0 models\zolnierz\zolnierz.x
first_phase jeden
phase jeden
next_phase dwa
socket_actor0 plecak
anim_actor0_twarz czujna_nuda_DEFAULT
disable_shadow_for 0
time 0.1
phase dwa
next_phase trzy
socket_actor0 gogle
time 0.1
phase trzy
socket_actor0 gogle
anim_actor0 czujna_nuda_DEFAULT
time 5
)");
    CutScene.StartScene("s");
    HOBJECT actor = CutScene.m_hActors[0];
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor->m_nFlags, 0x2181u) << "shown, its shadow bit cleared";
    EXPECT_EQ(actor->m_nFlags2 & 0x8020u, 0x8020u);
    SceneTree::Step(0.05f);
    const Vec3 placed = actor->m_vPosition;
    SceneTree::Step(0.1f);
    EXPECT_STREQ(CutScene.GetPhaseName(), "dwa");
    EXPECT_EQ(actor->m_nFlags, 0x180u);
    SceneTree::Step(0.05f);
    EXPECT_EQ(actor->m_vPosition, placed) << "a hidden actor stays";
    SceneTree::Step(0.1f);
    EXPECT_STREQ(CutScene.GetPhaseName(), "trzy");
    EXPECT_EQ(actor->m_nFlags, 0x180u | 0x2191u);
    SceneTree::Step(0.05f);
    Vec3 eye;
    ASSERT_TRUE(Engine.GetSocketPosition(CutScene.m_hGuide, "gogle", &eye, nullptr));
    ExpectNear(actor->m_vPosition, eye, "shown again, carried again");
}

// A shot whose socket cannot be read comes from the actor's own place and
// axes: a rifle's one tracer turned a quarter about the up axis, a shotgun's
// six pellets close about the forward axis, each at the cutscene's tracer
// speed, with a strobe at the muzzle.
TEST(CutScenePlayback, AShotFromAnUnreadableSocketComesFromTheActor) {
    for (const bool shotgun : {false, true}) {
        SceneTree tree;
        ItemDescription& gun = *ItemMgr.AddDescription();
        CopyText(gun.Name, sizeof gun.Name, "ColtM4");
        gun.Shotgun = shotgun;
        tree.Scenes(R"(scene s
actor0 strzelec
bron0 coltm4
first_phase p
phase p
anim_actor0 x
shoot 0 0 brak
time 5
)");
        HOBJECT shooter = SceneTree::Box("strzelec", {50, 60, 70});
        CutScene.StartScene("s");
        SceneTree::Step(0.1f);
        SceneTree::Step(0.1f);
        EXPECT_EQ(SceneTree::Lines("Nie czytam socketa strzalu: brak"), 1) << "fired once, from the actor";
        int tracers = 0;
        for (const strFX& fx : FX.m_FX) {
            if (!fx.active || fx.type != FX_TRACER) continue;
            ++tracers;
            EXPECT_NEAR(Length(fx.velocity), CutScene::kTracerSpeed, 1.0f) << shotgun;
            EXPECT_NEAR(Length(fx.position - Vec3{50, 60, 70}), 0.0f, CutScene::kTracerSpeed * 0.2f) << shotgun;
            // The actor looks along +Z with +Y up.
            const Vec3 along = Normalize(fx.velocity);
            if (shotgun)
                EXPECT_GT(along.z, std::cos(0.05f * 2 * CutScene::kPellets)) << "close about forward";
            else
                EXPECT_NEAR(std::fabs(along.x), 1.0f, 1e-4f) << "a quarter turn about up";
        }
        EXPECT_EQ(tracers, shotgun ? CutScene::kPellets : 1);
        EXPECT_EQ(RendererTestAccess::StroboPos()[0], (Vec3{50, 60, 70}));
        EXPECT_EQ(shooter->m_nFlags, OF_DEFAULT | 0x2191u) << "the shown actor's own flags are back";
    }
}

TEST(CutScenePlayback, BulletHitsOnActorsAreTheScenes) {
    SceneTree tree;
    tree.Scenes("scene s\nactor3 zolnierz1\nfirst_phase p\nphase p\ntime 5\n");
    HOBJECT borrowed = SceneTree::Box("zolnierz1", {0, 0, 0});
    HOBJECT other = SceneTree::Box("inny", {0, 0, 0});
    ItemDescription weapon;
    IntersectResult hit;
    hit.m_bHit = 1;
    hit.m_vPoint = {5, 6, 7};
    CutScene.StartScene("s");
    hit.m_hObject = borrowed;
    EXPECT_TRUE(MainGame.BulletHit(&weapon, &hit, nullptr, 0));
    EXPECT_TRUE(SceneTree::Lines("Effect krew0 not found")) << "no body-hit effects: the default blood";
    hit.m_hObject = other;
    EXPECT_FALSE(MainGame.BulletHit(&weapon, &hit, nullptr, 0));
    EXPECT_FALSE(CutScene.BulletHit(nullptr, &hit, nullptr, 0));
    hit.m_hObject = borrowed;
    EXPECT_FALSE(CutScene.BulletHit(&weapon, nullptr, nullptr, 0));
    CutScene.EndScene();
    EXPECT_FALSE(MainGame.BulletHit(&weapon, &hit, nullptr, 0)) << "no scene plays";
}

// The overlay level of a phase at its time: fades and flashes share one
// level, the one computed last; "black" overrides them all.
TEST(CutScenePlayback, OverlayLevelsFollowThePhaseTime) {
    SceneTree tree;
    tree.Scenes(R"(scene s
first_phase fade
phase fade
fade_in 0 2
time 100
phase out
fade_out 1 2
time 100
phase flash
flash_in 0.5 1
time 100
phase both
fade_in 0 2
flash_out 0 4
time 100
phase czarna
fade_in 0 2
black
time 100
)");
    struct Case {
        const char* phase;
        float time;
        int level;
        bool black, white;
    };
    const Case cases[] = {
        {"fade", 0, 255, true, false},     {"fade", 1, 127, true, false},    {"fade", 2, 0, true, false},
        {"fade", 2.01f, 0, false, false},  {"out", 1, 0, false, false},      {"out", 2, 127, true, false},
        {"out", 9, 255, true, false},      {"flash", 0.2f, 255, false, true}, {"flash", 1, 127, false, true},
        {"flash", 1.6f, 0, false, false},  {"both", 1, 63, true, true},      {"czarna", 1, 255, true, false},
        {"czarna", 50, 255, true, false},
    };
    CutScene.StartScene("s");
    for (const Case& c : cases) {
        CutScene.m_pPhase = CutScene.FindPhase(CutScene.m_pScene, c.phase);
        CutScene.m_fPhaseTime = c.time;
        const CutScene::OverlayLevels o = CutScene.ComputeOverlays();
        EXPECT_EQ(o.level, c.level) << c.phase << " at " << c.time;
        EXPECT_EQ(o.black, c.black) << c.phase << " at " << c.time;
        EXPECT_EQ(o.white, c.white) << c.phase << " at " << c.time;
    }
}

}  // namespace

namespace {

using plat::gfx::CallKind;

// The device's own texture behind a quad, as the draw binds it.
std::string BindOf(const ERect& rect) {
    const strtexture* t = Renderer.GetTextureByID(unsigned(rect.GetTextureID()));
    return t && t->m_pTexture ? "SetTexture 0 texture#" + std::to_string(t->m_pTexture->Id()) : "none";
}

// The overlays drawn: black first, then white in the same colour, then the
// phase's picture in its own.
TEST(CutScenePlayback, RenderDrawsBlackThenWhiteThenThePicture) {
    rendertest::RecordingDevice device;
    SceneTree tree;
    for (const char* name : {"misc/menu_black.tga", "misc/siberia_bialy.tga", "misc/plansza.tga"})
        tree.Write(name, rendertest::TgaFile(4, 4, 0xFF808080));
    Renderer.Init();
    tree.Scenes(R"(scene s
first_phase obraz
phase obraz
fade_in 0 2
flash_out 0 4
on_screen plansza.tga
time 100
phase czysta
time 100
)");
    CutScene.OnEnterWorld();
    ASSERT_TRUE(CutScene.m_BlackRect.IsCreated() && CutScene.m_WhiteRect.IsCreated());
    CutScene.StartScene("s");
    ASSERT_TRUE(CutScene.m_PictureRect.IsCreated());
    SceneTree::Step(1.0f);
    device->Calls().Clear();
    CutScene.Render();
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 3u);
    EXPECT_EQ(device->Calls().Texts({CallKind::Texture}),
              (std::vector<std::string>{BindOf(CutScene.m_BlackRect), BindOf(CutScene.m_WhiteRect),
                                        BindOf(CutScene.m_PictureRect)}));
    // The flash, computed last, sets the one level: a quarter through, 63.
    EXPECT_EQ(CutScene.m_BlackRect.GetColor(), 0x3F3F3F3Fu);
    EXPECT_EQ(CutScene.m_WhiteRect.GetColor(), 0x3F3F3F3Fu);
    EXPECT_EQ(CutScene.m_PictureRect.GetColor(), 0xFFFFFFFFu);

    // A phase without overlays draws nothing; the picture went with its phase.
    CutScene.LeavePhase();
    CutScene.EnterPhase("czysta");
    EXPECT_FALSE(CutScene.m_PictureRect.IsCreated());
    device->Calls().Clear();
    CutScene.Render();
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 0u);

    // World exit lets the quads go and ends the scene.
    CutScene.OnExitWorld();
    EXPECT_FALSE(CutScene.m_BlackRect.IsCreated() || CutScene.m_WhiteRect.IsCreated());
    EXPECT_FALSE(CutScene.IsPlaying());
}

}  // namespace

namespace {

// Leaving a phase ends its endless effects and puts what it carried on an
// actor back where it stood; its effects that end by themselves run on.
TEST(CutScenePlayback, LeavingAPhaseEndsItsEndlessEffectsAndPutsAttachmentsBack) {
    SceneTree tree;
    tree.Write("afx/wieczny.afx", "Type Spark\nLife_Time -1\n");
    tree.Write("afx/krotki.afx", "Type Spark\nLife_Time 30\n");
    FX.ReadAllDescriptions();
    tree.Scenes(R"(scene s
model models\zolnierz\zolnierz.x
actor0 models\zolnierz\zolnierz.x
first_phase p
phase p
next_phase q
socket_actor0 plecak
anim_actor0 czujna_nuda_DEFAULT
FX 0 0 bron wieczny
FX 0 0 bron krotki
FX 0 0 bron nie_ma_takiego
attach 0 karabin bron
time 0.5
phase q
anim_actor0 czujna_nuda_DEFAULT
time 5
)");
    HOBJECT gun = SceneTree::Box("karabin", {1, 2, 3});
    CutScene.StartScene("s");
    SceneTree::Step(0.1f);
    SceneTree::Step(0.1f);
    ASSERT_EQ(CutScene.m_nEndlessFX, 1);
    const strFX* endless = CutScene.m_EndlessFX[0];
    ASSERT_TRUE(endless && endless->active);
    EXPECT_STREQ(endless->name, "wieczny");
    EXPECT_EQ(SceneTree::Lines("Nie ma FXCreate nie_ma_takiego"), 2) << "tried again on each frame";
    Vec3 hand;
    ASSERT_TRUE(Engine.GetSocketPosition(CutScene.m_hActors[0], "bron", &hand, nullptr));
    ExpectNear(gun->m_vPosition, hand, "carried by the actor");

    SceneTree::Step(0.4f);
    EXPECT_STREQ(CutScene.GetPhaseName(), "q");
    EXPECT_EQ(CutScene.m_nEndlessFX, 0);
    EXPECT_FALSE(endless->active && std::string(endless->name) == "wieczny");
    int shortLived = 0;
    for (const strFX& fx : FX.m_FX) shortLived += fx.active && std::string(fx.name) == "krotki";
    EXPECT_EQ(shortLived, 1);
    EXPECT_EQ(gun->m_vPosition, (Vec3{1, 2, 3}));
}

// A scene cut short leaves its phase as a phase change would: the endless
// effects end and what an actor carried is put back.
TEST(CutScenePlayback, ASkippedSceneEndsItsEndlessEffectsAndPutsAttachmentsBack) {
    SceneTree tree;
    tree.Write("afx/wieczny.afx", "Type Spark\nLife_Time -1\n");
    FX.ReadAllDescriptions();
    tree.Scenes(R"(scene s
model models\zolnierz\zolnierz.x
actor0 models\zolnierz\zolnierz.x
first_phase p
phase p
anim_actor0 czujna_nuda_DEFAULT
FX 0 0 bron wieczny
attach 0 karabin bron
time 5
)");
    HOBJECT gun = SceneTree::Box("karabin", {1, 2, 3});
    CutScene.StartScene("s");
    SceneTree::Step(0.1f);
    SceneTree::Step(0.1f);
    ASSERT_EQ(CutScene.m_nEndlessFX, 1);
    const strFX* endless = CutScene.m_EndlessFX[0];
    ASSERT_TRUE(endless && endless->active);
    SceneTree::Press(CutScene::kActionMenu, true);
    SceneTree::Step(0.1f);
    SceneTree::Press(CutScene::kActionMenu, false);
    EXPECT_FALSE(CutScene.IsPlaying());
    EXPECT_EQ(CutScene.m_nEndlessFX, 0);
    EXPECT_FALSE(endless->active && std::string(endless->name) == "wieczny");
    EXPECT_EQ(gun->m_vPosition, (Vec3{1, 2, 3}));
}

// A kill starts the victim's rag doll; a kill whose killer is missing is
// tried again with its message.
TEST(CutScenePlayback, AKillStartsTheVictimsRagDoll) {
    SceneTree tree;
    tree.Scenes(R"(scene s
actor0 models\zolnierz\zolnierz.x
actor1 models\zolnierz\zolnierz.x
first_phase p
phase p
anim_actor0 czujna_nuda_DEFAULT
anim_actor1 czujna_nuda_DEFAULT
kill 0 1 0.1
kill 1 7 0.1
time 5
)");
    CutScene.StartScene("s");
    auto* victim = static_cast<ESkinMesh*>(CutScene.m_hActors[0]->pObject);
    ASSERT_TRUE(victim && victim->m_pRagDoll);
    SceneTree::Step(0.0625f);
    EXPECT_NE(victim->m_iLayerMode[0], LAYER_PARTICLE_RAGDOLL);
    SceneTree::Step(0.0625f);
    SceneTree::Step(0.0625f);
    EXPECT_EQ(victim->m_iLayerMode[0], LAYER_PARTICLE_RAGDOLL);
    EXPECT_EQ(SceneTree::Lines("Nie ma zabitego aktora 7"), 2);
}

}  // namespace
