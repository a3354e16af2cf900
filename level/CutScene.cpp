// The cutscene player's flow: starting a scene with its guide and actors,
// entering, running and leaving phases, and ending the scene with its end
// action.
#include "level/CutScene.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "input/CmdMgr.h"
#include "objects/EEngineObject.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

// Plays a scripted scene as a chain of timed phases, in which an animated guide object carries the
// sockets that place the camera, the actors and further meshes. StartScene creates the guide and
// the actors and enters the first phase; Update then runs the clock, places everything and fires
// the due events. When a phase's time is up, LeavePhase must come before EnterPhase, because both
// work on the same saved places of attached objects. A phase name that is empty or unknown ends
// the scene through EndSceneWith, which gives everything back before it starts a world, another
// scene or an action.
class CutScene CutScene;

namespace {

constexpr int kSkinnedMesh = OT_SKINMESH;
constexpr int kStaticMesh = OT_MESH;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// "models" or "prefabs" in an actor text (ASCII case ignored) names a file
// to create; anything else names an object of the world.
bool TextHolds(const char* text, const char* part) { return ContainsNoCase(text, part); }

}  // namespace

CutScene::~CutScene() {
    // The records live for the whole run; the allocation hooks may be gone by
    // now, so they are freed without them.
    while (strscene* scene = m_pScenes) {
        m_pScenes = scene->next;
        while (strphase* phase = scene->phases) {
            scene->phases = phase->next;
            delete phase;
        }
        delete scene;
    }
}

void CutScene::Reset() {
    DeleteScenes();
    m_BlackRect.Release();
    m_WhiteRect.Release();
    m_PictureRect.Release();
    m_hGuide = nullptr;
    std::fill(std::begin(m_hActors), std::end(m_hActors), nullptr);
    std::fill(std::begin(m_bBorrowed), std::end(m_bBorrowed), uint8_t(0));
    std::fill(std::begin(m_vBorrowedPosition), std::end(m_vBorrowedPosition), Vec3{});
    std::fill(std::begin(m_BorrowedRotation), std::end(m_BorrowedRotation), ERotation{});
    std::fill(std::begin(m_EndlessFX), std::end(m_EndlessFX), nullptr);
    m_nEndlessFX = 0;
    m_fPhaseTime = 0;
    std::fill(std::begin(m_vAttachPosition), std::end(m_vAttachPosition), Vec3{});
    std::fill(std::begin(m_AttachRotation), std::end(m_AttachRotation), ERotation{});
}

// --- starting ----------------------------------------------------------------

void CutScene::StartScene(const char* name) {
    NoteCall("CutScene::StartScene");
    if (!name) return;
    // Both are looked up before anything changes: a scene that cannot start
    // leaves the weapon, the wide screen, the camera and a running scene as
    // they are.
    strscene* scene = FindScene(name);
    if (!scene) {
        Console.PrintConcat2("CutScene: no scene named ", name);
        return;
    }
    // A first phase that cannot be found would make EnterPhase end the scene at once, after the
    // running scene had already been closed for it.
    if (!FindPhase(scene, scene->first_phase)) {
        Console.Print("Nie ma fazy startowej!");
        return;
    }
    // A scene replaced by another does not lead on to its own next scene.
    EndSceneWith(SceneEnd::WithoutNextScene);

    // EndSceneWith shows the weapon, drops the letterbox and takes the camera out of the cutscene
    // even when no scene was running, so this set-up has to follow it.
    Bronie.HideWeapon();
    Bronie.ResetToIdle();
    Panel.SetLetterbox(true);
    Camera.EnterCutScene();
    m_pScene = scene;
    Camera.SetupCamera();
    // The scene ended above took its phase's endless effects with it.
    std::fill(std::begin(m_EndlessFX), std::end(m_EndlessFX), nullptr);
    m_nEndlessFX = 0;
    CreateGuideAndActors(scene);
    Camera.SetupCamera();
    EnterPhase(scene->first_phase);
}

void CutScene::CreateGuideAndActors(const strscene* scene) {
    m_hGuide = Engine.AddObjectFromFile(kSkinnedMesh, scene->model, kGuideFlags, kGuideFlags2, nullptr, nullptr);
    if (m_hGuide)
        Engine.SetObjectName(m_hGuide, kGuideName);
    else
        Console.Print("Nie ma prowadnicy");

    for (int n = 0; n < kCutSceneActors; ++n) {
        // Each slot is emptied first, so one without a text cannot keep the handle or the borrowed
        // mark of an earlier scene.
        m_hActors[n] = nullptr;
        m_bBorrowed[n] = 0;
        const char* text = scene->actor[n];
        if (!text[0]) continue;
        // "models" wins when a text holds both words: the object is then made as a skinned mesh.
        const bool model = TextHolds(text, "models");
        if (model || TextHolds(text, "prefabs")) {
            HOBJECT h = Engine.AddObjectFromFile(model ? kSkinnedMesh : kStaticMesh, text, kActorFlags, kActorFlags2,
                                                 nullptr, nullptr);
            if (h) {
                char actorName[16];
                std::snprintf(actorName, sizeof actorName, "aktor%i", n);
                Engine.SetObjectName(h, actorName);
            }
            m_hActors[n] = h;
            continue;
        }
        HOBJECT h = Engine.FindObject(text, false);
        m_hActors[n] = h;
        // The mark is set even when the object was not found, so ReleaseActors has to test the
        // handle as well as the mark.
        m_bBorrowed[n] = 1;
        if (h) {
            Engine.GetObjectPosition(h, &m_vBorrowedPosition[n]);
            Engine.GetObjectRotation(h, &m_BorrowedRotation[n]);
        }
    }
}

// --- phases --------------------------------------------------------------------

void CutScene::EnterPhase(const char* name) {
    NoteCall("CutScene::EnterPhase");
    Panel.SetSubtitleLines(nullptr, nullptr, nullptr);
    // The objects redo their camera-dependent work on the next update.
    EngineObject.InvalidateLastCameraPosition();
    EngineObject.m_bRefresh = 1;

    // A null, empty or unknown name leaves the phase null, which is also how a chain finishes: its
    // last phase needs only an empty next_phase.
    strphase* phase = name && name[0] ? FindPhase(m_pScene, name) : nullptr;
    if (!phase) {
        // The phase before was left already; the end must not leave it again.
        m_pPhase = nullptr;
        // EndScene may start the next scene from inside this call, so another scene can already be
        // playing when it returns.
        EndScene();
        return;
    }
    m_pPhase = phase;
    Console.PrintConcat2("faza ", name);
    Panel.SetBlackFrames(1);
    if (phase->on_screen[0])
        m_PictureRect.Create(phase->on_screen, 0, 0, float(GameSettings.screenwidth), float(GameSettings.screenheight),
                             0xFFFFFFFF);

    // Remembers where the objects to be attached stand, so that LeavePhase can put them back.
    // Entry i uses slot i in both methods. The second bound keeps a numAttach above kMaxAttach
    // from running past the arrays.
    for (int i = 0; i < phase->numAttach && i < strphase::kMaxAttach; ++i) {
        const strCutSceneAttach& a = phase->attach[i];
        if (!a.object[0] || !a.socket[0]) continue;
        if (HOBJECT h = Engine.FindObject(a.object, false)) {
            Engine.GetObjectPosition(h, &m_vAttachPosition[i]);
            Engine.GetObjectRotation(h, &m_AttachRotation[i]);
        }
    }

    // The done marks sit in the scene's records, which outlast one showing. Without clearing them,
    // a phase entered a second time would fire none of the events it fired before.
    for (strCutSceneShot& e : phase->shots) e.done = 0;
    for (strCutSceneShot& e : phase->blood) e.done = 0;
    for (strCutSceneFX& e : phase->fx) e.done = 0;
    for (strCutSceneSubtitle& e : phase->subtitles) e.done = 0;
    for (strCutSceneVoice& e : phase->voices) e.done = 0;
    for (strCutSceneKill& e : phase->kills) e.done = 0;
    m_fPhaseTime = 0;

    Engine.SetAnimation(m_hGuide, phase->anim, false, 0.0f);
    Engine.SetObjectPosition(m_hGuide, &phase->position, false);
    StartActorAnimations(phase);

    // The lists run in the order stop, pause, play, so a texture animation named in all three ends
    // up played.
    for (int i = 0; i < phase->numTextureAnims[strphase::kAnimStop]; ++i)
        Renderer.AnimationStop(phase->textureAnims[strphase::kAnimStop][i]);
    for (int i = 0; i < phase->numTextureAnims[strphase::kAnimPause]; ++i)
        Renderer.AnimationPause(phase->textureAnims[strphase::kAnimPause][i]);
    for (int i = 0; i < phase->numTextureAnims[strphase::kAnimPlay]; ++i)
        Renderer.AnimationPlay(phase->textureAnims[strphase::kAnimPlay][i]);

    if (phase->music[0]) MainGame.PlayMusic(phase->music);
    if (phase->quit) Engine.RequestQuit();
    // This speed holds until the next phase sets its own or EndSceneWith returns it to 1.
    GameSettings.GlobalTimeSpeed = phase->Time_Speed;
}

// An actor with an animation on any layer is shown for the phase; one
// without is hidden and stays where it is.
void CutScene::StartActorAnimations(const strphase* phase) {
    using Starter = bool (EEngine::*)(HOBJECT, const char*, bool, float);
    // The index is the layer number, so the order here must match the first index of anim_actor.
    static constexpr Starter kLayers[strphase::kAnimLayers] = {&EEngine::SetAnimation, &EEngine::SetAnimationLayer1,
                                                               &EEngine::SetAnimationLayer2,
                                                               &EEngine::SetAnimationLayer3};
    for (int n = 0; n < kCutSceneActors; ++n) {
        HOBJECT h = m_hActors[n];
        if (!h) continue;
        bool animated = false;
        for (int layer = 0; layer < strphase::kAnimLayers; ++layer) {
            const char* anim = phase->anim_actor[layer][n];
            if (!anim[0]) continue;
            // Only the base layer loops.
            (Engine.*kLayers[layer])(h, anim, layer == 0, 0.0f);
            animated = true;
        }
        if (!animated) {
            // The hidden flags also take the actor out of PlaceCameraAndActors, which passes over
            // objects without OF_VISIBLE.
            Engine.SetObjectFlags(h, kHiddenActorFlags, kAllBits);
            continue;
        }
        Engine.SetObjectFlags(h, kShownActorFlags, kShownActorFlags);
        // This follows the shown flags so that it has the last word on the shadow. A number that
        // is no actor's slot matches nobody.
        if (n == phase->disable_shadow_for) Engine.SetObjectFlags(h, 0, OF_SHADOW);
        Engine.SetObjectFlags2(h, kShownActorFlags2, kShownActorFlags2);
        Engine.SetOcclusionTimer(h, 0);
    }
}

void CutScene::LeavePhase() {
    NoteCall("CutScene::LeavePhase");
    if (m_pPhase) {
        for (int i = 0; i < m_pPhase->numAttach && i < strphase::kMaxAttach; ++i) {
            const strCutSceneAttach& a = m_pPhase->attach[i];
            if (!a.object[0] || !a.socket[0]) continue;
            if (HOBJECT h = Engine.FindObject(a.object, false))
                Engine.SetObjectPositionAndRotation(h, &m_vAttachPosition[i], &m_AttachRotation[i], false);
        }
    }
    // Each entry is cleared and the count set to 0, so leaving twice does not remove an effect
    // twice.
    for (int i = 0; i < m_nEndlessFX; ++i) {
        if (m_EndlessFX[i]) FX.RemoveFX(m_EndlessFX[i]->slot);
        m_EndlessFX[i] = nullptr;
    }
    m_nEndlessFX = 0;
    m_PictureRect.Release();
}

// --- the frame -----------------------------------------------------------------

void CutScene::Update() {
    NoteCall("CutScene::Update");
    if (!IsPlaying()) return;
    m_fPhaseTime += Engine.GetFrameTime();

    // Strictly greater: with a time of 2.0 the phase still plays at 2.0 and is left at 2.01. That
    // frame places nothing and runs no events, and the new phase starts its clock at 0, without
    // the surplus.
    if (m_fPhaseTime > m_pPhase->time) {
        char next[sizeof strphase::next_phase];
        CopyText(next, sizeof next, m_pPhase->next_phase);
        LeavePhase();
        EnterPhase(next);
        if (!IsPlaying()) EndScene();
        return;
    }
    if (CmdMgr.IsActionDown(kActionUse, 0) || CmdMgr.IsActionDown(kActionMenu, 0)) {
        // A scene that leads on to itself would come back at once: cut
        // short, it stops.
        const bool loopsOnItself = CompareNoCase(m_pScene->scene_on_end, m_pScene->name) == 0;
        // Both ways still run world_on_end or action_on_end; WithoutNextScene leaves out only
        // scene_on_end. The names are compared without regard to case, so "Intro" leading on to
        // "INTRO" counts as a loop.
        EndSceneWith(loopsOnItself ? SceneEnd::WithoutNextScene : SceneEnd::Played);
        return;
    }
    // The actors are placed first because PlaceAttachments reads the actors' own sockets. In the
    // other order, carried objects would follow the actors one frame late.
    PlaceCameraAndActors();
    PlaceMeshes();
    RunEvents();
    PlaceAttachments();
}

void CutScene::PlaceCameraAndActors() {
    Vec3 position;
    ERotation rotation;
    if (Engine.GetSocketPosition(m_hGuide, m_pPhase->socket_camera, &position, &rotation)) {
        Camera.SetPosition(&position);
        Camera.SetOrientation(&rotation);
    } else {
        Console.Print("Nie odczytano socketa kamery z prowadnicy!");
    }
    for (int n = 0; n < kCutSceneActors; ++n) {
        HOBJECT h = m_hActors[n];
        if (!h || !(h->m_nFlags & OF_VISIBLE)) continue;
        if (!Engine.GetSocketPosition(m_hGuide, m_pPhase->socket_actor[n], &position, &rotation)) {
            Console.PrintFloatText("Nie odczytano socketa aktora ", float(n), " z prowadnicy!");
            continue;
        }
        Engine.SetObjectPositionAndRotation(h, &position, &rotation, false);
        // A skinned mesh's matrices are renewed after the move, so that the sockets read later in
        // this frame fit its new place.
        if (h->m_nType == OT_SKINMESH) Engine.UpdateSkinMeshMatrices(h);
    }
}

void CutScene::PlaceMeshes() {
    // The objects are looked up by name on each frame, so one that appears during the phase is
    // picked up. LeavePhase does not put these meshes back as it does the attached ones.
    for (int i = 0; i < m_pPhase->numMeshes && i < strphase::kMaxMeshes; ++i) {
        const strCutSceneMesh& m = m_pPhase->meshes[i];
        HOBJECT h = Engine.FindObject(m.object, false);
        if (!h) {
            Console.PrintConcat3("Faza chce mesha o nazwie ", m.object, " ale go nie ma w swiecie!");
            continue;
        }
        Vec3 position;
        ERotation rotation;
        if (!Engine.GetSocketPosition(m_hGuide, m.socket, &position, &rotation)) {
            Console.PrintConcat4("Dla mesha ", m.object, " brak socketa ", m.socket);
            continue;
        }
        Engine.SetObjectPositionAndRotation(h, &position, &rotation, false);
    }
}

// The events whose time has come, list by list; one that cannot run now
// stays due and is tried again on the next frame.
void CutScene::RunEvents() {
    strphase* p = m_pPhase;
    const float t = m_fPhaseTime;
    // The lists run one after the other, whatever the times inside them. If the clock goes from
    // 0.95 to 1.15, a shot due at 1.1 fires before a kill due at 1.0.
    for (int i = 0; i < p->numShots && i < strphase::kMaxShots; ++i) {
        strCutSceneShot& e = p->shots[i];
        if (!e.done && e.time <= t && FireShot(e.actor, e.socket)) e.done = 1;
    }
    for (int i = 0; i < p->numBlood && i < strphase::kMaxBlood; ++i) {
        strCutSceneShot& e = p->blood[i];
        if (!e.done && e.time <= t && StartBlood(e.actor, e.socket)) e.done = 1;
    }
    for (int i = 0; i < p->numKills && i < strphase::kMaxKills; ++i) {
        strCutSceneKill& e = p->kills[i];
        if (!e.done && e.time <= t && KillActor(e.victim, e.killer)) e.done = 1;
    }
    for (int i = 0; i < p->numFX && i < strphase::kMaxFX; ++i) {
        strCutSceneFX& e = p->fx[i];
        if (!e.done && e.time <= t && StartFX(e.actor, e.socket, e.effect)) e.done = 1;
    }
    for (int i = 0; i < p->numVoices && i < strphase::kMaxVoices; ++i) {
        strCutSceneVoice& e = p->voices[i];
        if (!e.done && e.time <= t && PlayVoice(e.file, e.socket)) e.done = 1;
    }
    for (int i = 0; i < p->numSubtitles && i < strphase::kMaxSubtitles; ++i) {
        strCutSceneSubtitle& e = p->subtitles[i];
        if (e.done || e.time > t) continue;
        // The size of e.key counts the terminator already, so the extra byte is for the ">". The
        // key "SUB1" gives the label ">SUB1".
        char label[sizeof e.key + 1];
        std::snprintf(label, sizeof label, ">%s", e.key);
        Panel.ShowSubtitle(TextKeys.GetText(label));
        e.done = 1;
    }
}

void CutScene::PlaceAttachments() {
    for (int i = 0; i < m_pPhase->numAttach && i < strphase::kMaxAttach; ++i) {
        const strCutSceneAttach& a = m_pPhase->attach[i];
        if (!a.object[0] || !a.socket[0]) continue;
        HOBJECT object = Engine.FindObject(a.object, false);
        if (!object) {
            Console.PrintConcat3("Nie znaleziono obiektu \"", a.object, "\" do podpiecia!");
            continue;
        }
        HOBJECT actor = ActorAt(a.actor);
        if (!actor) Console.PrintInt("Nie znaleziono aktora ", a.actor);
        Vec3 position;
        ERotation rotation;
        if (!actor || !Engine.GetSocketPosition(actor, a.socket, &position, &rotation)) {
            // The fixed words and a number of up to 11 characters fit into the 64 extra bytes;
            // snprintf would cut anything longer.
            char line[sizeof a.socket + 64];
            std::snprintf(line, sizeof line, "Nie odczytano socketu %s z postaci %i", a.socket, a.actor);
            Console.Print(line);
            continue;
        }
        Engine.SetObjectPositionAndRotation(object, &position, &rotation, false);
    }
}

// --- the end ---------------------------------------------------------------------

void CutScene::EndScene() { EndSceneWith(SceneEnd::Played); }

void CutScene::EndSceneWith(SceneEnd how) {
    NoteCall("CutScene::EndScene");
    // A scene cut short or replaced leaves its phase as a phase change does:
    // its endless effects end and what the actors carried is put back.
    if (m_pPhase) LeavePhase();
    Bronie.ShowWeapon();
    Panel.SetSubtitleLines(nullptr, nullptr, nullptr);
    if (m_hGuide) Engine.DeleteObject(m_hGuide);
    m_hGuide = nullptr;
    ReleaseActors();

    // The end settings are copied out because m_pScene is cleared before they are used.
    char world[sizeof strscene::world_on_end] = "";
    char next[sizeof strscene::scene_on_end] = "";
    char action[sizeof strscene::action_on_end] = "";
    bool quit = false;
    if (m_pScene) {
        CopyText(world, sizeof world, m_pScene->world_on_end);
        if (how == SceneEnd::Played) CopyText(next, sizeof next, m_pScene->scene_on_end);
        CopyText(action, sizeof action, m_pScene->action_on_end);
        quit = m_pScene->quit_on_end != 0;
    }
    // Cleared before the end actions: StartScene below calls EndSceneWith again, which would
    // otherwise find the old scene and could run its end action too.
    m_pScene = nullptr;
    m_pPhase = nullptr;

    Panel.SetLetterbox(false);
    Camera.LeaveCutScene();
    GameSettings.GlobalTimeSpeed = 1.0f;
    Panel.SetFade(1.0f);

    // All the giving back above is done in any case; a requested quit, which a phase can set
    // itself, only stops what would come next.
    if (Engine.QuitRequested() || how == SceneEnd::WithoutEndActions) return;
    // Only one branch is taken, in the order world, scene, action. The quit_on_end setting
    // therefore counts only when all three are empty: a scene with both a world and a quit starts
    // the world and does not ask to quit.
    if (world[0]) {
        Engine.StartWorld(world);
    } else if (next[0]) {
        StartScene(next);
    } else if (action[0]) {
        EngineObject.TriggerActionByName(action);
    } else {
        Bronie.ClearAction();
        if (quit) Engine.RequestQuit();
    }
}

// Borrowed actors go back where they stood, hidden; created ones are deleted.
// Either way the slot is emptied, so a later end finds nothing of this scene
// (the world may have given a borrowed object's slot to another by then).
void CutScene::ReleaseActors() {
    for (int n = 0; n < kCutSceneActors; ++n) {
        HOBJECT h = m_hActors[n];
        // The mark, not the handle, tells who owns the object: a borrowed one belongs to the world
        // and must not be deleted.
        if (m_bBorrowed[n]) {
            if (h) {
                Engine.SetObjectPositionAndRotation(h, &m_vBorrowedPosition[n], &m_BorrowedRotation[n], false);
                Engine.SetObjectFlags(h, kReturnedActorFlags, kAllBits);
            }
        } else if (h) {
            Console.PrintConcat2("Usuwam obiekt ", h->m_szName);
            Engine.DeleteObject(h);
        }
        m_hActors[n] = nullptr;
        m_bBorrowed[n] = 0;
    }
}
