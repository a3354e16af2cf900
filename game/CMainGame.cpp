// The game controller: start and end, the world switch, the frame dispatch, the
// world-entry staging and the music, ambient and precache helpers. Each call
// into another component is named to the call observer first, so the order of a
// frame can be watched.
#include "game/CMainGame.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/FocusMgr.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/CPlayerInternal.h"
#include "game/HeroChatter.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "level/CutScene.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Files.h"
#include "render/CFX.h"
#include "render/EPostProcess.h"
#include "render/Opady.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

CMainGame MainGame;

void CMainGame::Reset() {
    m_EndDemoPicture.Release();
    m_Cursor.Release();
    m_ScreenPicture.Release();
    m_bInitialized = m_bAutosaveDone = false;
    m_iAutoSaveRetryFrame = 0;
    m_szMusicName[0] = m_szAmbientName[0] = m_szNextWorld[0] = 0;
    m_pAmbientSound = nullptr;
    std::memset(m_szEndText, 0, sizeof m_szEndText);
    m_fCreditsOffset = m_fConnectTimer = 0.0f;
    m_iConnectFrame = 0;
    m_bLevelEndActive = m_bChapterChoiceActive = m_bEndGameActive = false;
    m_fCursorX = m_fCursorY = 0.0f;
    std::memset(m_szCredits, 0, sizeof m_szCredits);
    m_iCreditsCount = 0;
    SetWorldFrame(0);
}

namespace {

// Names too short to be a file ("x.ogg" is the shortest) only stop the sound.
constexpr size_t kMinSoundName = 4;

// Copies a music or ambient file name that can be played: null, empty and
// too-short names only stop the sound. The name is kept for saved games, so one
// that does not fit is refused with a console line rather than kept cut.
bool TakeSoundName(char (&kept)[CMainGame::kNameBytes], const char* file, const char* tooLong) {
    if (!file) return false;
    const size_t length = std::strlen(file);
    if (length < kMinSoundName) return false;
    if (length >= sizeof kept) {
        Console.PrintConcat2(tooLong, file);
        return false;
    }
    CopyText(kept, sizeof kept, file);
    return true;
}

bool IsMultiplayer() { return !Multi.IsSinglePlayer(); }
bool IsHosting() { return Multi.IsServerReady(); }

}  // namespace

// --- start and end ---

void CMainGame::Init() {
    NoteCall("CMainGame::Init");
    TraceTechs("CMainGame::Init()");
    CmdMgr.SetDefaultConfig();
    CmdMgr.LoadCfg();
    m_bInitialized = true;
    SetWorldFrame(0);
    GameAI.Init();
    PostacMgr.ReadDescriptions();
    // Far below any world, so nothing is heard until a world places the listener.
    const Vec3 farBelow{0.0f, -100000000.0f, 0.0f};
    SoundMgr.SetListenerPosition(&farBelow);
    Engine.SetWorldReady(false);
    CutScene.Init();
    if (GameSettings.StartMenu) {
        PlayMusic("music\\ZorvMainTheme.ogg");
        Menu.On();
    } else {
        Engine.StartWorld(GameSettings.runworld);
    }
    TraceTechs("exiting CMainGame::Init()");
}

void CMainGame::Shutdown() {
    NoteCall("CMainGame::Shutdown");
    m_bInitialized = false;
    CutScene.Release();
    PostacMgr.FreeDescriptions();
    Engine.SetWorldReady(false);
}

void CMainGame::OnKeyDown(int key) { CmdMgr.OnKeyDown(key); }
void CMainGame::OnKeyUp(int key) { CmdMgr.OnKeyUp(key); }

// --- the world switch ---

void CMainGame::OnStartWorld() {
    NoteCall("CMainGame::OnStartWorld");
    GameAI.SetupLevel();
}

void CMainGame::OnEnterWorld() {
    NoteCall("CMainGame::OnEnterWorld");
    TraceTechs("CMainGame::OnEnterWorld");
    FX.OnEnterWorld();
    Multi.OnEnterWorld();
    GameAI.PrecacheSounds();
    ItemMgr.OnEnterWorld();
    PostacMgr.OnEnterWorld();
    PathMgr.OnEnterWorld();
    Bronie.OnEnterWorld();
    PlayerInternal::OnEnterWorld();
    SetWorldFrame(0);
    Panel.OnEnterWorld();
    Menu.OnEnterWorld();
    // Each draws only when half a second has passed since the last one.
    Console.RenderLoadingScreen();
    Console.RenderLoadingScreen();
    m_fConnectTimer = 0.0f;
    PrecacheSoundDir("voices\\Dallan\\Dl*.wav", "voices\\Dallan");
    PrecacheSoundDir("voices\\Rusko\\Rk*.wav", "voices\\Rusko");
    PrecacheSoundDir("sounds\\weapons\\*.wav", "sounds\\weapons");
    PrecacheSoundDir("sounds\\weapons\\reload\\*.wav", "sounds\\weapons\\reload");
    HeroChatter.OnEnterWorld();
    CutScene.OnEnterWorld();
    ReadEndText();
    m_EndDemoPicture.Load("misc\\bmp\\end_screen.bmp", GameSettings.screenwidth, GameSettings.screenheight);
    m_bLevelEndActive = false;
    m_bAutosaveDone = false;
    m_iAutoSaveRetryFrame = 0;
    m_bEndGameActive = false;
    GameAI.UnsetVariable("multi_end");
    TraceTechs("exiting CMainGame::OnEnterWorld");
}

void CMainGame::OnExitWorld() {
    NoteCall("CMainGame::OnExitWorld");
    TraceTechs("CMainGame::OnExitWorld");
    m_ScreenPicture.Release();
    m_Cursor.Release();
    m_EndDemoPicture.Release();
    CutScene.OnExitWorld();
    HeroChatter.OnExitWorld();
    PathMgr.OnExitWorld();
    GameAI.OnExitWorld();
    PlayMusic(nullptr);
    PlayAmbient(nullptr);
    Menu.OnExitWorld();
    PostacMgr.OnExitWorld();
    PathMgr.FreePaths();
    SetWorldFrame(0);
    Opady.Release();
    PlayerInternal::OnExitWorld();
    Bronie.OnExitWorld();
    ItemMgr.OnExitWorld();
    Multi.OnExitWorld();
    Panel.OnExitWorld();
    FX.OnExitWorld();
    SaveMgr.m_bLoadedFromSave = false;
    TraceTechs("exiting CMainGame::OnExitWorld");
}

void CMainGame::ReadEndText() {
    std::memset(m_szEndText, 0, sizeof m_szEndText);
    FILE* f = plat::OpenFile("end_text.txt", "rb");
    if (!f) return;
    for (int i = 0; i < kEndTextLines; ++i)
        if (!ReadTextLine(f, m_szEndText[i], kEndTextLineBytes - 1)) break;
    std::fclose(f);
}

// --- the frame ---

void CMainGame::PreUpdate() {
    NoteCall("CMainGame::PreUpdate");
    PlayerInternal::PreUpdate();
}

void CMainGame::Update() {
    NoteCall("CMainGame::Update");
    if (!FocusMgr.m_bOnFocus || !m_bInitialized) return;
    // The script end conditions, the first that holds wins the frame.
    if (GameAI.IsVariableSet("quit")) {
        Engine.RequestQuit();
        return;
    }
    if (GameAI.IsVariableSet("multi_end") && !m_bLevelEndActive) {
        MultiLevelEnd();
        return;
    }
    if (GameAI.IsVariableSet("end_demo")) {
        // The end-of-demo screen stands still, then the program ends.
        GameSettings.m_bGameEnded = true;
        GameSettings.m_bDemoEnded = true;
        GameSettings.m_fGameEndTimer += Engine.GetFrameTime();
        if (GameSettings.m_fGameEndTimer > kEndDemoSeconds) {
            Engine.RequestQuit();
        }
        return;
    }
    if (GameAI.IsVariableSet("end_game")) {
        EndGame();
        return;
    }

    if (Menu.IsOn()) {
        MenuStep();
        return;
    }
    SprawdzLicznik();
    if (m_bLevelEndActive) {
        UpdateLevelEnd();
    } else if (m_bEndGameActive) {
        UpdateEndGame();
    } else if (m_bChapterChoiceActive) {
        UpdateChapterChoice();
    } else {
        GameplayStep();
    }
}

// While the menu is up a single-player game and a client stand still; a
// server keeps its world running for the other players.
void CMainGame::MenuStep() {
    Menu.Update();
    if (!Multi.IsServer()) return;
    if (!m_bLevelEndActive && !m_bEndGameActive) {
        if (m_worldFrame > kFrameHostHold) {
            GameAI.Update();
        }
        UpdateCharactersAndItems();
    }
    PlayerStatus.m_fPlayTime += Engine.GetFrameTime();
    Multi.Update();
}

void CMainGame::UpdateCharactersAndItems() {
    PostacMgr.Update();
    ItemMgr.Update();
}

void CMainGame::GameplayStep() {
    AutoSaveStep();
    if (!Engine.CameraForced()) PostProcess.SetCoCSize(kCoCSize);
    if (CutScene.IsPlaying()) {
        CutScene.Update();
    }
    if (GameSettings.m_bGameActive) {
        Camera.Update();
        if (m_worldFrame > kFrameHostHold) {
            PlayerInternal::Update();
            GameAI.Update();
        }
        UpdateCharactersAndItems();
        Bronie.Update();
        FX.Update();
        HeroChatter.Update();
        Opady.Update();
        PlayerStatus.m_fPlayTime += Engine.GetFrameTime();
    }
    Panel.Update();
    RigidBodySimulation.Update();
    Multi.Update();
}

// One automatic save per world entry, none in a world entered from a save, and
// never while a scene or a script holds the camera. One that was refused or
// could not be written is tried again a while later, until one is made.
void CMainGame::AutoSaveStep() {
    if (m_worldFrame < kFrameAutoSave || m_worldFrame < m_iAutoSaveRetryFrame || CutScene.IsPlaying() ||
        Engine.CameraForced() || m_bAutosaveDone || SaveMgr.m_bLoadedFromSave)
        return;
    if (SaveMgr.AutoSave()) m_bAutosaveDone = true;
    else m_iAutoSaveRetryFrame = m_worldFrame + kAutoSaveRetryFrames;
}

void CMainGame::SprawdzLicznik() {
    Console.RenderLoadingScreen();
    // Without a world there is nothing to stage; above all the world must not
    // be declared ready to draw.
    if (!Engine.WorldLoaded()) return;
    const bool multi = IsMultiplayer();
    const bool client = Multi.IsClient();
    const bool waitingForStart = multi && Multi.IsMatchWaiting();
    if (client && ((m_worldFrame == kFrameIntroduceMode0 && Multi.GameMode() == 0) ||
                   (m_worldFrame == kFrameIntroduceOther && Multi.GameMode() != 0))) {
        Multi.SendIntroducing();
    }
    if (m_worldFrame == kFrameHostHold && waitingForStart && Multi.Session().m_iGameMode == 0) {
        if (IsHosting()) {
            // The host shows its connecting screen until the other hero joins.
            Engine.SetWorldReady(true);
            if (!Menu.IsOn() && PlayerInternal::MenuKeyPressed()) {
                Menu.On();
            }
            return;
        }
        Multi.SendGameStarted();
    } else if (m_worldFrame == kFrameStartHold && waitingForStart && Multi.Session().m_iGameMode != 0) {
        // Every player waits here until the host starts the game.
        if (IsHosting() && CmdMgr.IsActionDown(kActionFire, 0)) {
            Multi.SendGameStarted();
        }
        return;
    }

    SetWorldFrame(m_worldFrame + 1);
    switch (m_worldFrame) {
    case kFramePaths:
        TraceTechs("SprawdzLicznik 60");
        CzytajSciezkiPostaci();
        break;
    case kFrameCleanUp:
        TraceTechs("SprawdzLicznik 100");
        DeleteSelfDeleteObjects();
        break;
    case kFrameScripts: {
        TraceTechs("SprawdzLicznik 151");
        Console.RenderLoadingScreen();
        GameAI.m_bEnabled = true;
        Engine.RestartObjectTimers();
        const strai* level = GameAI.GetCurrentLevel();
        if (level && level->music[0]) PlayMusic(level->music);
        break;
    }
    case kFirstDrawnFrame:
        TraceTechs("SprawdzLicznik 200");
        Engine.SetWorldReady(true);
        EngineObject.InvalidateLastCameraPosition();
        Console.EndLoadingBlock();
        Opady.Init();
        // Every object refreshes its lights and verdicts on the next update.
        EngineObject.m_bRefresh = 1;
        break;
    default:
        break;
    }
}

// --- helpers for the world's set-up ---

void CMainGame::DeleteSelfDeleteObjects() {
    // Bounded by the table size: a slot that did not go would otherwise be
    // found again for ever.
    for (int n = 0; n < kMaxObjects; ++n) {
        HOBJECT h = Engine.FindObject("self_delete");
        if (!h) return;
        Engine.DeleteObject(h);
    }
}

void CMainGame::CzytajSciezkiPostaci() {
    if (PathMgr.PathFileExists()) {
        PathMgr.LoadPaths();
    } else {
        Console.Print("Nie ma sciezek!");
        for (int i = kMeshSlotsFirst; i < g_nMeshSlotsEnd; ++i) {
            HOBJECT h = Engine.GetObject(i);
            if (!h->m_bUsed || h->m_nType != OT_MESH) continue;
            path_generation record;
            Engine.GetPathGeneration(h, &record);
            if (!record.enabled) continue;
            PathMgr.CreatePathFor(&h->m_vPosition, &record, h);
            Engine.DeleteObject(h);
        }
        PathMgr.SavePaths();
    }
    // Generator meshes that built nothing go too.
    for (int i = kMeshSlotsFirst; i < g_nMeshSlotsEnd; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (!h->m_bUsed || h->m_nType != OT_MESH) continue;
        if (ContainsNoCase(h->m_szName, "generator_sciezek")) Engine.DeleteObject(h);
    }
}

void CMainGame::PrecacheSoundDir(const char* pattern, const char* folder) {
    if (!pattern || !folder) return;
    for (const plat::DirEntry& e : plat::ScanFolder(pattern)) {
        if (e.folder || e.name.empty() || e.name[0] == '.') continue;
        char name[kNameBytes];
        const int n = std::snprintf(name, sizeof name, "%s\\%s", folder, e.name.c_str());
        if (n < 0 || size_t(n) >= sizeof name) continue;   // a cut name would be another file
        Engine.Precache(name, 8);
    }
}

// --- music and ambient ---

void CMainGame::PlayMusic(const char* file) {
    NoteCall("CMainGame::PlayMusic");
    m_szMusicName[0] = 0;
    SoundMgr.Music_Stop();
    SoundMgr.Music_Release();
    SoundMgr.Music_SetVolume(GameSettings.m_fMusicVolume);
    SoundMgr.SetMasterVolume(GameSettings.m_fSoundVolume);
    if (!GameSettings.m_bMusic || !TakeSoundName(m_szMusicName, file, "Music name too long: ")) return;
    SoundMgr.Music_Play(file, true);
    SoundMgr.Music_SetVolume(GameSettings.m_fMusicVolume);
}

void CMainGame::PlayAmbient(const char* file) {
    m_szAmbientName[0] = 0;
    if (m_pAmbientSound) {
        SoundMgr.StopSound(m_pAmbientSound);
        SoundMgr.ReleaseSound(m_pAmbientSound);
        m_pAmbientSound = nullptr;
    }
    if (!TakeSoundName(m_szAmbientName, file, "Ambient name too long: ")) return;
    m_pAmbientSound = SoundMgr.CreateSound2D(file, false);
    SoundMgr.PlaySound(m_pAmbientSound, true);
    if (GameSettings.raporttechs) {
        char line[kNameBytes + 32];
        std::snprintf(line, sizeof line, "Starting ambient %s", file);
        TraceTechs(line);
    }
}

// --- geometry ---

float CMainGame::SignedAngleXZ(const Vec3& a, const Vec3& b) {
    float lengths = std::sqrt(a.x * a.x + a.z * a.z) * std::sqrt(b.x * b.x + b.z * b.z);
    if (std::fabs(lengths) < 0.00001f) lengths = 0.00001f;
    // Rounding can put the sine a hair beyond 1, where asin has no answer.
    const float sine = std::clamp((a.z * b.x - a.x * b.z) / lengths, -1.0f, 1.0f);
    return std::asin(sine);
}
