// The engine's lifecycle: start and shutdown in a fixed order, the frame clock,
// the frame update and drawing, the forced camera, key routing and the world
// switch. Each call into another component is named to the call observer first.
#include "app/CmdMgr.h"
#include "app/EInput.h"
#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/CallNotes.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/EEffectMgr.h"
#include "engine/D3DMain.h"
#include "engine/EEngine.h"
#include "engine/EEngineObject.h"
#include "engine/EMeshMgr.h"
#include "engine/EMeshSocketsMgr.h"
#include "engine/EProjector.h"
#include "engine/Env.h"
#include "engine/FocusMgr.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "multi/CMulti.h"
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
#include "world/CutScene.h"
#include "world/EWorldMgr.h"

#include <cstdio>
#include <cstring>

namespace {

// Names the call, then makes it.
template <class F>
void Call(const char* name, F&& f) {
    // The name is noted before the call runs, so nested calls appear after their caller, and a
    // call that fails midway has already been named.
    NoteCall(name);
    f();
}

}  // namespace

// --- start and shutdown ---

void EEngine::Init(plat::WindowHandle hWnd) {
    // Brings the engine up in a fixed order: game hook, clock, renderer, mesh managers, console,
    // effects, sound, mouse, physics and finally multiplayer, which is told only once the rest has
    // been started. The window handle is stored before the parts that need it.
    EngineTrace("void EEngine::Init(HWND hWnd)");
    // Set at the start rather than the end, so code called from the steps below already sees the
    // engine as initialized. Update and Render both refuse to run without it.
    m_bInitialized = true;
    Call("CMainGame::OnEngineInit", [] { MainGame.OnEngineInit(); });
    Camera.SetFarZ(kFarZ);
    EngineTrace("FarZ set");
    m_hWnd = hWnd;
    // Clock readings are taken relative to this moment, so the last time starts at zero.
    m_fClockStart = plat::PerfSeconds();
    m_fLastTime = 0;
    EngineTrace("Timers set");
    CountTimes();
    // CountTimes has just measured the tiny gap since the clock started; clearing it here keeps
    // that gap from counting as a frame.
    m_fFrameTime = 0;
    EngineTrace("CountTimes passed");
    Call("ERenderer::Init", [] { Renderer.Init(); });
    EngineTrace("Renderer.Init();");
    Call("EMeshMgr::Init", [] { MeshMgr.Init(); });
    EngineTrace("MeshMgr.Init();");
    Call("ESkinMeshMgr::Init", [] { SkinMeshMgr.Init(); });
    EngineTrace("SkinMeshMgr.Init();");
    Call("EMeshSocketsMgr::Init", [] { MeshSocketsMgr.Init(); });
    EngineTrace("MeshSocketsMgr.Init();");
    Call("Console::Init", [] { Console.Init(); });
    EngineTrace("Console.Init();");
    Call("EEffectMgr::Init", [] { EffectMgr.Init(g_pD3DInterface); });
    EngineTrace("EffectMgr.Init();");
    Call("CSoundMgr::Init", [&] { SoundMgr.Init(hWnd); });
    EngineTrace("SoundMgr.Init(hWnd);");
    Call("Mouse::Init", [&] { Mouse.Init(hWnd); });
    EngineTrace("Mouse.Init(hWnd);");
    Call("ERigidBodySimulation::Init", [] { RigidBodySimulation.Init(); });
    EngineTrace("RigidBodySimulation.Init();");
    Call("CMulti::OnEngineInitialized", [] { Multi.OnEngineInitialized(); });
    EngineTrace("Multi initted");
    EngineTrace("Exiting EEngine::Init(HWND hWnd)");
}

// Takes the engine down with the objects first, while the effect, mesh, render and sound managers
// they may rely on are still up. Multiplayer is told before the objects go.
void EEngine::Shutdown() {
    ReleaseMouse();
    // Device light 0 belongs to the fixed-function pipeline, which this device
    // does not have.
    Call("CMulti::OnEngineTerm", [] { Multi.OnEngineTerm(); });
    // Walks the whole slot table, used or not, and not just the range up to g_nLightSlotsEnd that
    // Update scans.
    for (int i = 0; i < kMaxObjects; ++i) DeleteObject(&m_Objects[i]);
    m_bInitialized = false;
    Call("EEffectMgr::Shutdown", [] { EffectMgr.Shutdown(); });
    Call("Console::Shutdown", [] { Console.Shutdown(); });
    Call("ESkinMeshMgr::DeleteAllSkinMeshes", [] { SkinMeshMgr.DeleteAllSkinMeshes(); });
    Call("EMeshMgr::Shutdown", [] { MeshMgr.Shutdown(); });
    Call("ERenderer::Shutdown", [] { Renderer.Shutdown(); });
    Call("CSoundMgr::Destroy", [] { SoundMgr.Destroy(); });
}

// --- the frame ---

bool EEngine::CountTimes() {
    // The clock stays a double: a float of absolute seconds would quantise frame
    // times and skip frames after a few hours.
    const double t = plat::PerfSeconds() - m_fClockStart;
    // Two readings can be equal when calls come very close together. Returning false makes Update
    // skip the frame, so a frame that runs has a measured time above zero.
    if (t == m_fLastTime) return false;
    double elapsed = t - m_fLastTime;
    // A long gap, such as a world load, is cut to kMaxFrameTime. m_fLastTime still takes the real
    // time below, so the surplus is dropped and not spread over later frames.
    if (elapsed > kMaxFrameTime) elapsed = kMaxFrameTime;
    float frame = static_cast<float>(elapsed);
    // Skipping speeds time up or down by kSkipFactor after the cap, so the cap does not limit the
    // scaled value.
    if (m_bSkipping) frame *= kSkipFactor;
    m_fLastTime = t;

    m_fFpsWindowTime += frame;
    ++m_nFpsWindowFrames;
    // The rate is an average over a window, not one frame: 30 frames in 0.5 s would give 60. Both
    // counters restart together, or the next average would mix two windows.
    if (m_fFpsWindowTime > kFpsWindow) {
        m_fFPS = float(m_nFpsWindowFrames) / m_fFpsWindowTime;
        m_fFpsWindowTime = 0;
        m_nFpsWindowFrames = 0;
    }
    // Total time runs only after the first update and ignores GlobalTimeSpeed. With a 0.02 s frame
    // at speed 0.5, the total grows by 0.02 while m_fFrameTime becomes 0.01.
    if (m_bFirstUpdateDone) m_fTotalTime += frame;
    m_fFrameTime = frame * GameSettings.GlobalTimeSpeed;
    return true;
}

// Runs once per entered world, because OnEnterWorld clears the flag again. From the next
// CountTimes on, total time accumulates from zero, so loading is left out of it.
void EEngine::FirstUpdate() {
    EngineTrace("EEngine::FirstUpdate");
    m_bFirstUpdateDone = true;
    m_fTotalTime = 0;
}

void EEngine::DebugKeys() {
    if (!CmdMgr.m_bAcquired) return;
    // One screenshot per press, however long the key is held.
    const bool shot = CmdMgr.IsActionDown(kActionScreenshot, 0);
    // Fires only when the key is down now and was up at the last look; line order matters, as the
    // remembered state is replaced right after.
    if (shot && !m_bScreenshotKey) SaveScreenshot();
    m_bScreenshotKey = shot;
    if (Menu.IsOn()) return;
    for (int action : {kActionGammaUp, kActionGammaDown}) {
        if (!CmdMgr.IsActionDown(action, 0)) continue;
        float gamma = 1.0f;
        Camera.GetGamma(&gamma);
        // Half a gamma unit per second of game time: a frame time of 0.02 moves gamma by 0.01. The
        // step follows GlobalTimeSpeed, since m_fFrameTime is already scaled.
        const float step = m_fFrameTime * 0.5f;
        Camera.SetGamma(action == kActionGammaUp ? gamma + step : gamma - step);
        Call("CmdMgr::SaveCfg", [] { CmdMgr.SaveCfg(); });
    }
}

// Runs one frame of simulation and returns false when no frame was run. The order is clock, input,
// game, environment, objects, listener, deletions and lasers.
bool EEngine::Update() {
    // CountTimes must come last: the short circuit leaves the clock untouched while the window is
    // out of focus. The first frame after focus returns then sees the whole gap, which CountTimes
    // caps.
    if (!FocusMgr.m_bOnFocus || !m_bInitialized || !CountTimes()) return false;
    Debug.StartTimer(10);
    ++m_nFrame;
    // Tried on each frame outside the menu until the device is acquired, as CreateKeyboard marks
    // success only then.
    if (!CmdMgr.m_bAcquired && !Menu.IsOn()) CreateKeyboard();
    // Catches the moment a skipped cutscene ends. Sounds started during the fast run are cut off
    // once, and the next CountTimes goes back to normal speed.
    if (!CutScene.IsPlaying() && m_bSkipping) {
        Call("CSoundMgr::StopNonLoopingSounds", [] { SoundMgr.StopNonLoopingSounds(); });
        m_bSkipping = false;
    }
    EngineTrace(" ");
    EngineTrace("*** Engine::Update()");
    // Comes after CountTimes, so the frame that opens a world adds nothing to the total time.
    if (!m_bFirstUpdateDone) FirstUpdate();
    Call("CMainGame::PreUpdate", [] { MainGame.PreUpdate(); });
    EngineTrace("Before Env.Update");
    Call("Env::Update", [] { Env.Update(); });
    if (Menu.IsOn()) {
        // Objects and renderer are not updated while the menu is on, so the light pass counts of
        // the slots below the lights are cleared here instead of keeping old values.
        for (int i = 0; i < kLightSlotsFirst; ++i) m_Objects[i].m_nLightPasses = 0;
    } else {
        DebugKeys();
        Call("EEngineObject::Update", [] { EngineObject.Update(); });
        Call("ERenderer::Update", [] { Renderer.Update(); });
        Call("EPostProcess::Update", [] { PostProcess.Update(); });
    }
    Console.Update();
    EngineTrace("Before Camera.UpdateListener");
    Call("Camera::UpdateListener", [] { Camera.UpdateListener(); });
    EngineTrace("Before UpdatePanes");
    // Sprites are never examined here: a sprite flagged for deletion stays.
    for (int i = 0; i < g_nLightSlotsEnd; ++i) {
        // Objects are only flagged during the updates and freed here, after them, so a slot is not
        // emptied while the object update is still walking the table.
        ObjectSlot& s = m_Objects[i];
        if (s.m_bUsed && s.m_bDeleteMe) {
            // The flag is dropped before the deletion, so a slot that is filled again later does
            // not start out marked.
            s.m_bDeleteMe = 0;
            DeleteObject(&s);
        }
    }
    Call("ELaserMgr::Update", [] { LaserMgr.Update(); });
    Console.SetVariable("TotalObjects", float(m_nObjects));
    EngineTrace("*** exiting  Engine::Update()");
    return true;
}

// Places the forced camera, if any, and then prepares the objects for drawing. The forced flag is
// worked out afresh on each call and needs both handles; with one missing the camera is left where
// it was.
void EEngine::PreRender() {
    m_bCameraForced = false;
    if (m_hCameraFrom && m_hCameraAt) {
        Camera.SetPosition(&m_hCameraFrom->m_vPosition);
        // The look direction is target minus source: from (2,0,0) to (5,0,0) it is (3,0,0).
        const ERotation look(m_hCameraAt->m_vPosition - m_hCameraFrom->m_vPosition);
        Camera.SetOrientation(&look);
        m_bCameraForced = true;
        if (GameSettings.Debug > 2) {
            float actionTime = 0;
            // The time lies inside the raw action state, so its bytes are copied out rather than
            // read through a cast pointer, which could break alignment or aliasing rules.
            std::memcpy(&actionTime, m_hCameraAt->m_ActionState + 4, sizeof actionTime);
            char line[256];
            std::snprintf(line, sizeof line, "%s->%s: %f", m_hCameraFrom->m_szName, m_hCameraAt->m_szName,
                          double(actionTime));
            Console.Print(line);
        }
    }
    // Must follow the forced placement, or the view would lag one frame behind the object it sits
    // in.
    Camera.UpdateViewMatrix();
    Call("EEngineObject::PreRender", [] { EngineObject.PreRender(); });
}

void EEngine::Render() {
    if (!m_bInitialized || MainGame.IsLevelEndActive() || MainGame.IsChapterChoiceActive()) return;
    // Works one way only: lacking stencil support turns the shadows off, but having it does not
    // turn them on.
    if (!GameSettings.m_bStencil) GameSettings.bUseStencilShadows = false;
    EngineTrace("Engine::Render");
    // The frame's render states (depth test, counter-clockwise culling, fill
    // mode, no depth bias) are set on the graphics device once it exists.
    NoteCall("render states");
    // Read once, so BeginScene and EndScene stay paired even if the setting changes while the
    // scene is drawn.
    const bool post = GameSettings.m_bPostProcess;
    if (post) Call("EPostProcess::BeginScene", [] { PostProcess.BeginScene(); });
    EngineTrace("Env.Render();");
    Call("Env::Render", [] { Env.Render(); });
    EngineTrace("Renderer.RenderScene();");
    Call("ERenderer::RenderScene", [] { Renderer.RenderScene(); });
    Call("CFX::Render", [] { FX.Render(); });
    EngineTrace("SpriteMgr.Render()");
    Call("SpriteMgr::Render", [] { SpriteMgr.Render(); });
    Call("ELaserMgr::Render", [] { LaserMgr.Render(); });
    Call("Opady::Render", [] { Opady.Render(); });
    // The scene is closed only after sprites, lasers and Opady have drawn, so they are part of
    // what the post process works on.
    if (post) {
        Call("EPostProcess::EndScene", [] { PostProcess.EndScene(); });
        Call("EPostProcess::Render", [] { PostProcess.Render(); });
    }
    EngineTrace("InnerRender");
    // Debug lines from every projector to the objects it lights.
    m_nProjectorDebugLines = 0;
    if (GameSettings.Debug >= 13) {
        for (int i = kLightSlotsFirst; i < g_nLightSlotsEnd; ++i) {
            // Counts one line for each non-empty lit entry of a projector in use, the same rule
            // ProjectorDebugLines applies when it builds the vertices.
            const ObjectSlot& p = m_Objects[i];
            if (!p.m_bUsed || p.m_nType != OT_PROJECTOR) continue;
            for (HOBJECT lit : p.m_LitObjects)
                if (lit) ++m_nProjectorDebugLines;
        }
        if (m_nProjectorDebugLines) NoteCall("projector debug lines");
    }
    EngineTrace("Exiting EEngine::Render");
}

// Puts the camera inside one object looking at another; PreRender then follows both on each frame.
// A null source ends the forced view and gives the hidden object its flags back.
void EEngine::ForceCameraToLook(HOBJECT from, HOBJECT at) {
    if (GameSettings.Debug > 2) {
        Console.Print("EEngine::ForceCameraToLook");
        if (from) Console.Print("Jest from");
        if (at) Console.Print("Jest at");
    }
    // The old object is restored before the new one's flags are saved. When the same object is
    // passed twice, this saves its real flags and not the NOINTERSECT set by the first call. The
    // full mask covers all 32 bits.
    if (m_hCameraFrom) SetObjectFlags(m_hCameraFrom, m_nCameraFromFlags, 0xFFFFFFFFu);
    m_hCameraFrom = from;
    m_hCameraAt = at;
    if (from) {
        // The camera sits inside the object: hide it and keep it out of queries.
        m_nCameraFromFlags = from->m_nFlags;
        SetObjectFlags(from, NOINTERSECT, 0xFFFFFFFFu);
        // Drops any zoom in effect by going back to the base field of view before the camera is
        // set up from it.
        GameSettings.m_fCurrentFOV = GameSettings.FOV;
        Camera.SetupCamera();
        Camera.SetPosition(&from->m_vPosition);
        Call("CBronie::ResetToIdle", [] { Bronie.ResetToIdle(); });
    } else {
        m_nCameraFromFlags = 0;
        Panel.m_fCameraReturn = 1.0f;
    }
    Panel.m_nCameraBlend = 3;
    RestartObjectTimers();
}

// --- keys and input devices ---

void EEngine::OnKeyDown(int key) {
    if (Menu.IsOn()) Menu.OnKeyDown(Menu.m_nState, key);
    else MainGame.OnKeyDown(key);
}

void EEngine::OnKeyUp(int key) {
    if (Menu.IsOn()) Menu.OnKeyUp(key);
    else MainGame.OnKeyUp(key);
}

void EEngine::CreateKeyboard() {
    if (m_bKeyboardCreated) return;
    Call("CmdMgr::CreateKeyboard", [&] {
        CmdMgr.CreateKeyboard(m_hWnd);
        // Follows the real outcome: if the device could not be acquired this stays false, and a
        // later call tries again.
        m_bKeyboardCreated = CmdMgr.m_bAcquired;
    });
}

void EEngine::ReleaseKeyboard() {
    if (!m_bKeyboardCreated) return;
    Call("CmdMgr::ReleaseKeyboard", [] { CmdMgr.ReleaseKeyboard(); });
    m_bKeyboardCreated = false;
}

void EEngine::InitMouse() { Mouse.Init(m_hWnd); }
void EEngine::ReleaseMouse() { Call("Mouse::Release", [] { Mouse.Release(); }); }

// Gives up textures and render targets before a device reset, since Direct3D 9 refuses to reset
// while resources in its default pool are still held. OnResetDevice brings back the mesh side and
// the post process targets.
void EEngine::LoseFocus() {
    EngineTrace("LoseFocus");
    for (int i = kLightSlotsFirst; i < g_nLightSlotsEnd; ++i) {
        ObjectSlot& s = m_Objects[i];
        // The type is checked before the cast, as a static_cast does no check of its own and other
        // kinds of object share these slots.
        if (s.m_bUsed && s.m_nType == OT_PROJECTOR) static_cast<EProjector*>(s.pObject)->ReleaseTextures();
    }
    Call("ESkyProjector::ReleaseRenderTextures", [] { SkyProjector.ReleaseRenderTextures(); });
    Call("EPostProcess::ReleaseTargets", [] { PostProcess.ReleaseTargets(); });
    Call("EMeshMgr::OnLostDevice", [] { MeshMgr.OnLostDevice(); });
    EngineTrace("Exiting LoseFocus");
}

void EEngine::OnResetDevice() {
    Call("EMeshMgr::OnResetDevice", [] { MeshMgr.OnResetDevice(); });
    Call("EPostProcess::CreateTargets", [] { PostProcess.CreateTargets(); });
}

void EEngine::RunObjectAction(HOBJECT h, bool flag) {
    if (h) EngineObject.RunAction(h, flag);
}

void EEngine::RunObjectActionByName(const char* name, bool flag) {
    if (!name || !*name) return;
    HOBJECT h = FindObject(name, true);
    if (GameSettings.Debug)
        Console.PrintConcat2(h ? "EEngine: Odpalam akcje na " : "EEngine chce akcje, ale nie znaleziono obiektu ", name);
    // A name that was not found arrives here as a null handle, which RunObjectAction ignores.
    RunObjectAction(h, flag);
}

void EEngine::SaveScreenshot() {
    ++m_nScreenshots;
    NoteCall("EEngine::SaveScreenshot");
}

// --- world switch ---

void EEngine::StartWorld(const char* fileName) {
    // Null counts as an empty name, which ProcessStartWorld treats as a request to unload without
    // loading anything.
    const char* name = fileName ? fileName : "";
    // Names come from scripts, saved games and peers: one that does not fit is
    // refused rather than cut into another world's name.
    if (std::strlen(name) > size_t(kMaxWorldName)) {
        Console.PrintConcat2("StartWorld: world name too long: ", name);
        return;
    }
    // Only records the request; nothing is loaded or freed here, so it can be called in the middle
    // of a frame. ProcessStartWorld does the work.
    CopyText(m_WorldToStart, sizeof m_WorldToStart, name);
    m_bWorldReady = false;
    m_bSwitchingWorld = true;
}

// Unloads the current world and loads the named one. True means the new world is loaded and
// entered. On false the old world is already gone and m_bWorldLoaded is false, so the caller
// cannot carry on in it.
bool EEngine::ProcessStartWorld(const char* fileName) {
    // The caller usually passes m_WorldToStart itself, which is cleared below.
    char name[kWorldNameBytes];
    CopyText(name, sizeof name, fileName ? fileName : "");
    if (GameSettings.Debug) Console.PrintConcat2("StartWorld ", name);
    EngineTrace("EEngine::ProcessStartWorld");
    EngineTrace(name);
    m_bWorldReady = false;
    m_bSwitchingWorld = true;
    Call("Console::ExecuteLine EnableAntialiasing 0", [] { Console.ExecuteLine("EnableAntialiasing 0"); });
    // Uses up the pending request. From here on only the local copy is sure to hold the name.
    m_WorldToStart[0] = 0;

    // Skipped on the first start and after a failed load, when there is no world to leave.
    if (m_bWorldLoaded) {
        EngineTrace("before Engine.OnExitWorld");
        OnExitWorld();
    }
    m_bWorldLoaded = false;
    EngineTrace("before MeshMgr.DeleteUnused");
    // Meshes and textures go after OnExitWorld, which has by then deleted the world objects that
    // used them.
    Call("EMeshMgr::DeleteAll", [] { MeshMgr.DeleteAll(); });
    EngineTrace("before Renderer.DeleteAllTextures");
    Call("ERenderer::DeleteAllTextures", [] { Renderer.DeleteAllTextures(); });
    Renderer.m_nTextures = 0;
    Call("CMainGame::PlayMusic", [] { MainGame.PlayMusic(nullptr); });
    Call("CSoundMgr::ClearSoundCache", [] { SoundMgr.ClearSoundCache(); });

    if (!name[0]) {
        m_bSwitchingWorld = false;
        return false;
    }
    if (std::strlen(name) > 128) Console.Print("!!! 1");
    CopyText(m_szCurrentWorld, sizeof m_szCurrentWorld, name);
    m_szWorldTitle[0] = 0;
    if (!EFont.IsLoaded()) Call("EFont::Init", [] { EFont.Init(); });
    // Makes the next Update run FirstUpdate, which restarts the total time after loading.
    m_bFirstUpdateDone = false;
    Call("CMainGame::OnStartWorld", [] { MainGame.OnStartWorld(); });
    Call("Console::BeginLoadingBlock", [&] { Console.BeginLoadingBlock(name); });

    EngineTrace("before WorldMgr.LoadWorld");
    bool loaded = false;
    // Call returns nothing, so the result comes out through the captured variable.
    Call("EWorldMgr::LoadWorld", [&] { loaded = WorldMgr.LoadWorld(name); });
    if (!loaded) {
        EngineTrace("returning false");
        m_bSwitchingWorld = false;
        return false;
    }
    EngineTrace("before MeshMgr.AfterLoadWorld");
    Call("EMeshMgr::AfterLoadWorld", [] { MeshMgr.AfterLoadWorld(); });
    // Set only after a successful load, so the next switch knows that OnExitWorld has something to
    // tear down.
    m_bWorldLoaded = true;
    GameSettings.m_bGameActive = true;
    m_bWorldReady = false;
    EngineTrace("before Engine.OnEnterWorld");
    OnEnterWorld();
    EngineTrace("before Engine.RecalculateAllMeshLights");
    Call("Console::ReapplyVariables", [] { Console.ReapplyVariables(); });
    // Done after OnEnterWorld, when the loaded objects are in place for the lists to refer to. The
    // range ends at the first sprite slot, so sprites are left out.
    for (int i = kLightSlotsFirst; i < kSpriteSlotsFirst; ++i) {
        ObjectSlot& s = m_Objects[i];
        if (s.m_bUsed && s.m_bHasLitList) Call("EEngineObject::RebuildLitList", [&] { EngineObject.RebuildLitList(&s); });
    }
    EngineTrace("before Console.EndLoadingBlock");
    m_bSwitchingWorld = false;
    EngineTrace("exiting StartWorld");
    return true;
}

// Takes down what belongs to one world, while the managers themselves stay up for the next.
// OnEnterWorld sets up again the keyboard, sprites, lasers, lens flare and post process released
// here.
void EEngine::OnExitWorld() {
    Call("EPostProcess::ReleaseTargets", [] { PostProcess.ReleaseTargets(); });
    Call("EPostProcess::Destroy", [] { PostProcess.Destroy(); });
    Call("ELensFlare::Release", [] { LensFlare.Release(); });
    Call("Debug::OnExitWorld", [] { Debug.OnExitWorld(); });
    ReleaseKeyboard();
    Call("Env::OnExitWorld", [] { Env.OnExitWorld(); });
    // Must come before the objects are deleted: it restores the flags of the hidden object and
    // clears both camera handles, which would otherwise point at freed slots.
    ForceCameraToLook(nullptr, nullptr);
    m_bCameraForced = false;
    Call("CMainGame::OnExitWorld", [] { MainGame.OnExitWorld(); });
    Call("EFont::Release", [] { EFont.Release(); });
    EngineTrace("before DeleteWorldObjects");
    Call("EEngine::DeleteWorldObjects", [this] { DeleteWorldObjects(true); });
    Call("SpriteMgr::Release", [] { SpriteMgr.Release(); });
    Call("Console::OnExitWorld", [] { Console.OnExitWorld(); });
    Call("BezierMgr::DeleteAllNodes", [] { BezierMgr.DeleteAllNodes(); });
    Call("VisBlockers::Clear", [] { VisBlockers.Clear(); });
    Call("EEffectMgr::OnExitWorld", [] { EffectMgr.OnExitWorld(); });
    Call("EEngineObject::OnExitWorld", [] { EngineObject.OnExitWorld(); });
    Call("ELaserMgr::Release", [] { LaserMgr.Release(); });
    Call("ESkyProjector::Destroy", [] { SkyProjector.Destroy(); });
    Call("CSoundMgr::ReleaseAllSounds", [] { SoundMgr.ReleaseAllSounds(); });
    Call("CSoundMgr::ClearSoundCache", [] { SoundMgr.ClearSoundCache(); });
}

// Sets up the per-world state once the file is loaded. Socket links are resolved first, before the
// renderer, objects and game are told of the new world.
void EEngine::OnEnterWorld() {
    EngineTrace("EEngine::OnEnterWorld");
    m_bFirstUpdateDone = false;
    Call("EEngine::ResolveSocketLinks", [this] { ResolveSocketLinks(); });
    Call("ERenderer::OnEnterWorld", [] { Renderer.OnEnterWorld(); });
    Call("EEngineObject::OnEnterWorld", [] { EngineObject.OnEnterWorld(); });
    EngineTrace("SpriteMgr.Init();");
    Call("SpriteMgr::Init", [] { SpriteMgr.Init(); });
    Call("Console::OnEnterWorld", [] { Console.OnEnterWorld(); });
    // Clock and frame counter start over for each world; Update raises the counter to 1 on its
    // first frame.
    m_fTotalTime = 0;
    m_nFrame = 0;
    Call("ELaserMgr::Init", [] { LaserMgr.Init(); });
    Call("EEffectMgr::OnEnterWorld", [] { EffectMgr.OnEnterWorld(); });
    Call("Env::OnEnterWorld", [] { Env.OnEnterWorld(); });
    Call("CMainGame::OnEnterWorld", [] { MainGame.OnEnterWorld(); });
    // OnExitWorld released the keyboard, so it is taken again here. If that fails, Update keeps
    // trying.
    CreateKeyboard();
    Call("Debug::OnEnterWorld", [] { Debug.OnEnterWorld(); });
    Call("ELensFlare::LoadScript", [] { LensFlare.LoadScript(); });
    Call("EPostProcess::Create", [] { PostProcess.Create(); });
    EngineTrace("Exiting EEngine::OnEnterWorld");
}
