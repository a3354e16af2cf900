// The engine's lifecycle: start and shutdown in a fixed order, the frame clock,
// the frame update and drawing, the forced camera, key routing and the world
// switch.
#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEffectMgr.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "engine/EMeshSocketsMgr.h"
#include "engine/EProjector.h"
#include "engine/Env.h"
#include "engine/FocusMgr.h"
#include "engine/LoadTimes.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Clock.h"
#include "render/CFX.h"
#include "render/EFont.h"
#include "render/ELaserMgr.h"
#include "render/ELensFlare.h"
#include "render/EPostProcess.h"
#include "render/ERenderer.h"
#include "render/ESkyProjector.h"
#include "render/Opady.h"
#include "render/SpriteMgr.h"
#include "render/VisBlockers.h"
#include "skin/ESkinMesh.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"
#include "world/BezierMgr.h"
#include "world/EWorldMgr.h"

#include <cstdio>
#include <cstring>

namespace {

// The components the engine brings up after its clock, in order, each followed
// by its line in "!techs.txt".
struct StartStep {
    // The lambdas in the table capture nothing, which is what lets them convert to this plain
    // function pointer. All take the window, though only the sound and mouse steps use it.
    void (*run)(plat::WindowHandle window);
    const char* traced;
};
// The array order is the start order. g_pD3DInterface is read when the effect step runs, not when
// the table is built, so the device must be current before EEngine::Init is called.
constexpr StartStep kStartSteps[] = {
    {[](plat::WindowHandle) { Renderer.Init(); }, "Renderer.Init();"},
    {[](plat::WindowHandle) { MeshMgr.Init(); }, "MeshMgr.Init();"},
    {[](plat::WindowHandle) { SkinMeshMgr.Init(); }, "SkinMeshMgr.Init();"},
    {[](plat::WindowHandle) { MeshSocketsMgr.Init(); }, "MeshSocketsMgr.Init();"},
    {[](plat::WindowHandle) { Console.Init(); }, "Console.Init();"},
    {[](plat::WindowHandle) { EffectMgr.Init(g_pD3DInterface); }, "EffectMgr.Init();"},
    {[](plat::WindowHandle window) { SoundMgr.Init(window); }, "SoundMgr.Init(hWnd);"},
    {[](plat::WindowHandle window) { Mouse.Init(window); }, "Mouse.Init(hWnd);"},
    {[](plat::WindowHandle) { RigidBodySimulation.Init(); }, "RigidBodySimulation.Init();"},
    {[](plat::WindowHandle) { Multi.OnEngineInitialized(); }, "Multi initted"},
};

}  // namespace

// --- start and shutdown ---

void EEngine::Init(plat::WindowHandle hWnd) {
    NoteCall("EEngine::Init");
    TraceTechs("void EEngine::Init(HWND hWnd)");
    // Raised before the components start, so the flag says that Init has begun, not that it has
    // finished. Update and Render both test it.
    m_bInitialized = true;
    MainGame.OnEngineInit();
    Camera.SetFarZ(kFarZ);
    TraceTechs("FarZ set");
    m_hWnd = hWnd;
    // CountTimes measures from this moment, which keeps its readings small and makes zero the
    // right starting value for m_fLastTime.
    m_fClockStart = plat::PerfSeconds();
    m_fLastTime = 0;
    TraceTechs("Timers set");
    // Called only to move m_fLastTime up to now; the result is not needed. The frame time is
    // zeroed afterwards, so the components start with a frame of no length.
    CountTimes();
    m_fFrameTime = 0;
    TraceTechs("CountTimes passed");
    for (const StartStep& step : kStartSteps) {
        step.run(hWnd);
        // Traced after the step has returned, so the last line in the trace names the last step
        // that completed.
        TraceTechs(step.traced);
    }
    TraceTechs("Exiting EEngine::Init(HWND hWnd)");
}

void EEngine::Shutdown() {
    NoteCall("EEngine::Shutdown");
    ReleaseMouse();
    // Device light 0 belongs to the fixed-function pipeline, which this device
    // does not have.
    Multi.OnEngineTerm();
    // Objects go while the effect, mesh, renderer and sound managers are still up. Unlike the
    // sweep in Update, this loop also passes unused slots to DeleteObject.
    for (int i = 0; i < kMaxObjects; ++i) DeleteObject(&m_Objects[i]);
    m_bInitialized = false;
    EffectMgr.Shutdown();
    Console.Shutdown();
    SkinMeshMgr.DeleteAllSkinMeshes();
    MeshMgr.Shutdown();
    Renderer.Shutdown();
    SoundMgr.Destroy();
}

// --- the frame ---

bool EEngine::CountTimes() {
    // The clock stays a double: a float of absolute seconds would quantise frame
    // times and skip frames after a few hours.
    const double t = plat::PerfSeconds() - m_fClockStart;
    // The clock has not moved since the last call. Nothing is changed, and Update gives up the
    // whole frame on this false.
    if (t == m_fLastTime) return false;
    double elapsed = t - m_fLastTime;
    // A long stall counts as one frame of kMaxFrameTime. The excess is dropped rather than carried
    // over, because m_fLastTime still moves to the real time below.
    if (elapsed > kMaxFrameTime) elapsed = kMaxFrameTime;
    float frame = static_cast<float>(elapsed);
    // Applied after the cap, so the cap does not limit a skipped frame. The frame rate and the
    // total time below use the scaled value too.
    if (m_bSkipping) frame *= kSkipFactor;
    m_fLastTime = t;

    m_fFpsWindowTime += frame;
    ++m_nFpsWindowFrames;
    // The rate is an average over the window: 60 frames adding up to 1.2 seconds give 50. The
    // strict comparison also keeps the divisor above zero as long as kFpsWindow is not negative.
    if (m_fFpsWindowTime > kFpsWindow) {
        m_fFPS = float(m_nFpsWindowFrames) / m_fFpsWindowTime;
        m_fFpsWindowTime = 0;
        m_nFpsWindowFrames = 0;
    }
    if (m_bFirstUpdateDone) m_fTotalTime += frame;
    // Only the frame time follows GlobalTimeSpeed. At speed 0.5 a frame of 0.02 seconds gives
    // m_fFrameTime 0.01, while m_fTotalTime still grows by 0.02.
    m_fFrameTime = frame * GameSettings.GlobalTimeSpeed;
    return true;
}

// Runs once per world, since ProcessStartWorld and OnEnterWorld lower the flag again. Until then
// CountTimes adds nothing to m_fTotalTime, so loading does not count as world time.
void EEngine::FirstUpdate() {
    TraceTechs("EEngine::FirstUpdate");
    m_bFirstUpdateDone = true;
    m_fTotalTime = 0;
}

void EEngine::DebugKeys() {
    if (!CmdMgr.m_bAcquired) return;
    // One screenshot per press, however long the key is held.
    const bool shot = CmdMgr.IsActionDown(kActionScreenshot, 0);
    if (shot && !m_bScreenshotKey) SaveScreenshot();
    m_bScreenshotKey = shot;
    if (Menu.IsOn()) return;
    for (int action : {kActionGammaUp, kActionGammaDown}) {
        if (!CmdMgr.IsActionDown(action, 0)) continue;
        float gamma = 1.0f;
        Camera.GetGamma(&gamma);
        // Holding the key moves gamma by half a unit per second of game time: a frame of 0.02
        // seconds changes it by 0.01.
        const float step = m_fFrameTime * 0.5f;
        Camera.SetGamma(action == kActionGammaUp ? gamma + step : gamma - step);
        CmdMgr.SaveCfg();
    }
}

bool EEngine::Update() {
    NoteCall("EEngine::Update");
    // CountTimes must stay last in this test. Without focus it is not reached, so the clock stands
    // still and the time away arrives later as one long frame, which the cap shortens.
    if (!FocusMgr.m_bOnFocus || !m_bInitialized || !CountTimes()) return false;
    Debug.StartTimer(10);
    ++m_nFrame;
    // A creation that does not acquire the keyboard leaves m_bKeyboardCreated false, so it is
    // tried again each frame until it succeeds or the menu opens.
    if (!CmdMgr.m_bAcquired && !Menu.IsOn()) CreateKeyboard();
    // The cutscene being skipped has ended, so time returns to normal speed. This frame was
    // already counted with the skip factor; the next one is the first without it.
    if (!CutScene.IsPlaying() && m_bSkipping) {
        SoundMgr.StopNonLoopingSounds();
        m_bSkipping = false;
    }
    TraceTechs(" ");
    TraceTechs("*** Engine::Update()");
    if (!m_bFirstUpdateDone) FirstUpdate();
    MainGame.PreUpdate();
    TraceTechs("Before Env.Update");
    Env.Update();
    if (Menu.IsOn()) {
        for (int i = 0; i < kLightSlotsFirst; ++i) m_Objects[i].m_nLightPasses = 0;
    } else {
        DebugKeys();
        EngineObject.Update();
        Renderer.Update();
        PostProcess.Update();
    }
    Console.Update();
    TraceTechs("Before Camera.UpdateListener");
    Camera.UpdateListener();
    TraceTechs("Before UpdatePanes");
    // Sprites are never examined here: a sprite flagged for deletion stays.
    for (int i = 0; i < g_nLightSlotsEnd; ++i) {
        ObjectSlot& s = m_Objects[i];
        // A flagged object keeps its slot through the updates above and is deleted only here, so
        // flagging is the way to remove an object while those updates are still running.
        if (s.m_bUsed && s.m_bDeleteMe) {
            s.m_bDeleteMe = 0;
            DeleteObject(&s);
        }
    }
    LaserMgr.Update();
    Console.SetVariable("TotalObjects", float(m_nObjects));
    TraceTechs("*** exiting  Engine::Update()");
    return true;
}

void EEngine::PreRender() {
    NoteCall("EEngine::PreRender");
    m_bCameraForced = false;
    // Both ends are needed. With only a source object, the camera keeps the position
    // ForceCameraToLook gave it once and is not moved along here.
    if (m_hCameraFrom && m_hCameraAt) {
        Camera.SetPosition(&m_hCameraFrom->m_vPosition);
        const ERotation look(m_hCameraAt->m_vPosition - m_hCameraFrom->m_vPosition);
        Camera.SetOrientation(&look);
        m_bCameraForced = true;
        if (GameSettings.Debug > 2) {
            const float actionTime = m_hCameraAt->m_Action.timeSinceStart;
            char line[256];
            std::snprintf(line, sizeof line, "%s->%s: %f", m_hCameraFrom->m_szName, m_hCameraAt->m_szName,
                          double(actionTime));
            Console.Print(line);
        }
    }
    // Must follow the forced position and orientation, or the view would lag a frame behind the
    // object the camera sits in.
    Camera.UpdateViewMatrix();
    EngineObject.PreRender();
}

void EEngine::Render() {
    NoteCall("EEngine::Render");
    if (!m_bInitialized || MainGame.IsLevelEndActive() || MainGame.IsChapterChoiceActive()) return;
    // Repeated each frame, so stencil shadows switched on in the settings do not stay on when the
    // device has no stencil.
    if (!GameSettings.m_bStencil) GameSettings.bUseStencilShadows = false;
    TraceTechs("Engine::Render");
    SetFrameRenderStates();
    // Read once, so that BeginScene and EndScene stay paired even if the setting changes while the
    // frame is drawn.
    const bool post = GameSettings.m_bPostProcess;
    if (post) PostProcess.BeginScene();
    if (g_pD3DInterface) g_pD3DInterface->MarkPass("sky");
    TraceTechs("Env.Render();");
    Env.Render();
    TraceTechs("Renderer.RenderScene();");
    Renderer.RenderScene(Menu.IsOn());
    ClearPassStates();
    if (g_pD3DInterface) g_pD3DInterface->MarkPass("effects");
    FX.Render();
    TraceTechs("SpriteMgr.Render()");
    SpriteMgr.Render();
    LaserMgr.Render();
    Opady.Render();
    if (post) {
        if (g_pD3DInterface) g_pD3DInterface->MarkPass("post-processing");
        PostProcess.EndScene();
        PostProcess.Render();
    }
    TraceTechs("InnerRender");
    // Drawn after post-processing has finished, so the debug lines are not part of the scene it
    // works on.
    RenderProjectorDebugLines();
    TraceTechs("Exiting EEngine::Render");
}

void EEngine::ForceCameraToLook(HOBJECT from, HOBJECT at) {
    if (GameSettings.Debug > 2) {
        Console.Print("EEngine::ForceCameraToLook");
        if (from) Console.Print("Jest from");
        if (at) Console.Print("Jest at");
    }
    // The old object gets its flags back before the new one's are saved. If both are the same
    // object, saving first would record NOINTERSECT as its normal state and it would never be
    // restored.
    if (m_hCameraFrom) SetObjectFlags(m_hCameraFrom, m_nCameraFromFlags, 0xFFFFFFFFu);
    m_hCameraFrom = from;
    m_hCameraAt = at;
    if (from) {
        // The camera sits inside the object: hide it and keep it out of queries.
        m_nCameraFromFlags = from->m_nFlags;
        SetObjectFlags(from, NOINTERSECT, 0xFFFFFFFFu);
        GameSettings.m_fCurrentFOV = GameSettings.FOV;
        Camera.SetupCamera();
        Camera.SetPosition(&from->m_vPosition);
        Bronie.ResetToIdle();
    } else {
        m_nCameraFromFlags = 0;
        Panel.SetFade(1.0f);
    }
    Panel.SetBlackFrames(3);
    RestartObjectTimers();
}

// --- keys and input devices ---

void EEngine::OnKeyDown(int key) {
    NoteCall("EEngine::OnKeyDown");
    if (Menu.IsOn()) Menu.OnKeyDown(key);
    else MainGame.OnKeyDown(key);
}

void EEngine::OnKeyUp(int key) {
    NoteCall("EEngine::OnKeyUp");
    // The menu is tested afresh on release, so when a key press opens the menu, the game receives
    // the press and the menu receives the release.
    if (Menu.IsOn()) Menu.OnKeyUp(key);
    else MainGame.OnKeyUp(key);
}

void EEngine::CreateKeyboard() {
    NoteCall("EEngine::CreateKeyboard");
    if (m_bKeyboardCreated) return;
    CmdMgr.CreateKeyboard(m_hWnd);
    m_bKeyboardCreated = CmdMgr.m_bAcquired;
}

void EEngine::ReleaseKeyboard() {
    if (!m_bKeyboardCreated) return;
    CmdMgr.ReleaseKeyboard();
    m_bKeyboardCreated = false;
}

void EEngine::InitMouse() {
    NoteCall("EEngine::InitMouse");
    Mouse.Init(m_hWnd);
}
void EEngine::ReleaseMouse() {
    NoteCall("EEngine::ReleaseMouse");
    Mouse.Release();
}

// Lets go of what is tied to the device before a reset. OnResetDevice brings back the meshes and
// the post-processing targets; it does not recreate the projector and sky textures.
void EEngine::LoseFocus() {
    NoteCall("EEngine::LoseFocus");
    TraceTechs("LoseFocus");
    for (int i = kLightSlotsFirst; i < g_nLightSlotsEnd; ++i) {
        ObjectSlot& s = m_Objects[i];
        // The cast relies on the type test before it: only OT_PROJECTOR slots hold an EProjector.
        if (s.m_bUsed && s.m_nType == OT_PROJECTOR) static_cast<EProjector*>(s.pObject)->ReleaseTextures();
    }
    SkyProjector.ReleaseRenderTextures();
    PostProcess.ReleaseTargets();
    MeshMgr.OnLostDevice();
    TraceTechs("Exiting LoseFocus");
}

void EEngine::OnResetDevice() {
    NoteCall("EEngine::OnResetDevice");
    MeshMgr.OnResetDevice();
    PostProcess.CreateTargets();
}

void EEngine::RunObjectAction(HOBJECT h, bool flag) {
    if (h) EngineObject.RunAction(h, flag);
}

void EEngine::RunObjectActionByName(const char* name, bool flag) {
    NoteCall("EEngine::RunObjectActionByName");
    if (!name || !*name) return;
    HOBJECT h = FindObject(name, true);
    if (GameSettings.Debug)
        Console.PrintConcat2(h ? "EEngine: Odpalam akcje na " : "EEngine chce akcje, ale nie znaleziono obiektu ", name);
    // An unknown name gives a null handle, which RunObjectAction ignores, so a missing object
    // costs only the debug message.
    RunObjectAction(h, flag);
}

// --- world switch ---

void EEngine::StartWorld(const char* fileName) {
    // Only records the request; the switch itself is done by ProcessStartWorld. A null name
    // becomes an empty one, which there means leaving the current world without loading another.
    NoteCall("EEngine::StartWorld");
    const char* name = fileName ? fileName : "";
    // Names come from scripts, saved games and peers: one that does not fit is
    // refused rather than cut into another world's name.
    if (std::strlen(name) > size_t(kMaxWorldName)) {
        Console.PrintConcat2("StartWorld: world name too long: ", name);
        return;
    }
    CopyText(m_WorldToStart, sizeof m_WorldToStart, name);
    m_bWorldReady = false;
    m_bSwitchingWorld = true;
}

// True only when the new world is loaded and entered. On false the old world is gone all the same,
// and m_bSwitchingWorld is lowered on each way out.
bool EEngine::ProcessStartWorld(const char* fileName) {
    NoteCall("EEngine::ProcessStartWorld");
    // The caller usually passes m_WorldToStart itself, which is cleared below.
    char name[kWorldNameBytes];
    CopyText(name, sizeof name, fileName ? fileName : "");
    if (GameSettings.Debug) Console.PrintConcat2("StartWorld ", name);
    TraceTechs("EEngine::ProcessStartWorld");
    TraceTechs(name);
    m_bWorldReady = false;
    m_bSwitchingWorld = true;
    Console.ExecuteLine("EnableAntialiasing 0");
    m_WorldToStart[0] = 0;

    if (m_bWorldLoaded) {
        TraceTechs("before Engine.OnExitWorld");
        OnExitWorld();
    }
    m_bWorldLoaded = false;
    TraceTechs("before MeshMgr.DeleteUnused");
    // Comes after OnExitWorld, which deletes the world's objects, so meshes and textures are
    // dropped once those objects are gone.
    MeshMgr.DeleteAll();
    TraceTechs("before Renderer.DeleteAllTextures");
    Renderer.DeleteAllTextures();
    Renderer.RestartTextureCounter();
    MainGame.PlayMusic(nullptr);
    SoundMgr.ClearSoundCache();

    if (!name[0]) {
        m_bSwitchingWorld = false;
        return false;
    }
    if (std::strlen(name) > 128) Console.Print("!!! 1");
    CopyText(m_szCurrentWorld, sizeof m_szCurrentWorld, name);
    m_szWorldTitle[0] = 0;
    if (!EFont.IsLoaded()) EFont.Init();
    m_bFirstUpdateDone = false;
    MainGame.OnStartWorld();
    Console.BeginLoadingBlock(name);

    TraceTechs("before WorldMgr.LoadWorld");
    loadtimes::Step step(loadtimes::Part::kWorldFile);
    // On failure m_bWorldLoaded is still false, so the next switch does not run OnExitWorld for a
    // world that was never entered.
    if (!WorldMgr.LoadWorld(name)) {
        TraceTechs("returning false");
        m_bSwitchingWorld = false;
        return false;
    }
    TraceTechs("before MeshMgr.AfterLoadWorld");
    MeshMgr.AfterLoadWorld();
    m_bWorldLoaded = true;
    GameSettings.m_bGameActive = true;
    m_bWorldReady = false;
    TraceTechs("before Engine.OnEnterWorld");
    OnEnterWorld();
    TraceTechs("before Engine.RecalculateAllMeshLights");
    Console.ReapplyVariables();
    for (int i = kLightSlotsFirst; i < kSpriteSlotsFirst; ++i) {
        ObjectSlot& s = m_Objects[i];
        if (s.m_bUsed && s.m_bHasLitList) EngineObject.RebuildLitList(&s);
    }
    TraceTechs("before Console.EndLoadingBlock");
    m_bSwitchingWorld = false;
    TraceTechs("exiting StartWorld");
    return true;
}

void EEngine::OnExitWorld() {
    NoteCall("EEngine::OnExitWorld");
    PostProcess.ReleaseTargets();
    PostProcess.Destroy();
    LensFlare.Release();
    Debug.OnExitWorld();
    ReleaseKeyboard();
    Env.OnExitWorld();
    // Must come before DeleteWorldObjects: it writes the saved flags back into the object the
    // camera was sitting in, which has to exist still.
    ForceCameraToLook(nullptr, nullptr);
    m_bCameraForced = false;
    MainGame.OnExitWorld();
    // ProcessStartWorld loads the font again when it finds it missing, before the next world is
    // read.
    EFont.Release();
    TraceTechs("before DeleteWorldObjects");
    DeleteWorldObjects(true);
    SpriteMgr.Release();
    Console.OnExitWorld();
    BezierMgr.DeleteAllNodes();
    VisBlockers.Clear();
    EffectMgr.OnExitWorld();
    EngineObject.OnExitWorld();
    LaserMgr.Release();
    SkyProjector.Destroy();
    SoundMgr.ReleaseAllSounds();
    SoundMgr.ClearSoundCache();
}

void EEngine::OnEnterWorld() {
    TraceTechs("EEngine::OnEnterWorld");
    m_bFirstUpdateDone = false;
    ResolveSocketLinks();
    Renderer.OnEnterWorld();
    EngineObject.OnEnterWorld();
    TraceTechs("SpriteMgr.Init();");
    SpriteMgr.Init();
    Console.OnEnterWorld();
    m_fTotalTime = 0;
    m_nFrame = 0;
    LaserMgr.Init();
    EffectMgr.OnEnterWorld();
    Env.OnEnterWorld();
    MainGame.OnEnterWorld();
    // Pairs with ReleaseKeyboard in OnExitWorld, which cleared m_bKeyboardCreated; without that
    // this call would return at once.
    CreateKeyboard();
    Debug.OnEnterWorld();
    LensFlare.LoadScript();
    PostProcess.Create();
    TraceTechs("Exiting EEngine::OnEnterWorld");
}
