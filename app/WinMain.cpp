// Program entry, window procedure, main loop and quit routine.
#include "app/WinMain.h"

#include "app/D3DMain.h"
#include "app/StartUpDialog.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/FocusMgr.h"
#include "game/CMainGame.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "multi/CMulti.h"
#include "platform/Files.h"
#include "platform/InstanceLock.h"
#include "platform/Keys.h"
#include "platform/Paths.h"
#include "render/ELensFlare.h"
#include "render/ERenderer.h"
#include "ui/CMenu.h"

#include <cstdio>

plat::WindowHandle g_hMainWindow = nullptr;
char g_szAppName[kAppNameSize] = "";
bool g_bQuitDone = false;

namespace {

constexpr const char* kWelcome = "Welcome to The Zorv by Orvenna Games 2006 - powered by Kyrin2 engine.";
constexpr const char* kFarewell = "Kyrin2 engine out, good bye!";
constexpr const char* kInstanceLockFile = "zorv.lock";
// The previous run's logs, deleted at every start.
constexpr const char* kOldLogs[] = {"!error.txt",   "!anims.txt",    "!subsets.txt",
                                    "!techs.txt",   "!textures.txt", "!variables.txt"};

void BringToTop(plat::WindowHandle window) { plat::ShowAppWindow(window); }

// The exits before the engine runs: the multiplayer component still hears that
// the engine is going, and the quit routine has nothing left to do.
int LeaveWithoutEngine(int status) {
    g_bQuitDone = true;
    Multi.OnEngineShutdown();
    plat::PostQuit();
    return status;
}

} // namespace

InstanceStart TakeInstanceLock(plat::InstanceLock& lock, std::string& problem) {
    problem.clear();
    if (lock.Acquire(kInstanceLockFile)) return InstanceStart::Taken;
    // The lock could not be had: either a running copy holds it, or the folder
    // it lives in cannot be used at all.
    const std::string& root = plat::DataRoot();
    if (!plat::FileExists(root)) {
        problem = "the data folder " + root + " does not exist";
    } else if (!plat::IsFolder(root)) {
        problem = "the data folder " + root + " is not a folder";
    } else if (FILE* f = plat::OpenFile(kInstanceLockFile, "ab")) {
        std::fclose(f);
        return InstanceStart::OtherCopy;
    } else {
        problem = "the data folder " + root + " cannot be written (" + kInstanceLockFile + ")";
    }
    return InstanceStart::Unusable;
}

void BeginProgram() {
    Console.Create();
    TextKeys.Init();
    CopyText(g_szAppName, sizeof g_szAppName, TextKeys.GetText(">GameName"));
    // The substitutes live for the whole run: skinned models pick from them
    // whenever a world loads.
    Renderer.Create();
}

bool StartProgram(int& status) {
    status = kExitOk;
    for (const char* log : kOldLogs) plat::DeleteFile(log);
    g_bQuitDone = false;

    Console.ReadConfigFile("zq.cfg");
    Console.BackupLogAtStart();
    TraceTechs("Console variables read");
    Console.Print(kWelcome);
    // This copy holds the instance lock: a save's temporary file left in
    // "save\" was cut short by an earlier run that ended while writing it.
    SaveMgr.RemoveStaleTemporaries();
    Multi.OnEngineStart();
    TraceTechs("WinMain entry");
    TraceTechs("Class registered");   // SDL needs no window class

    // Made at the size of the mode the start-up dialog will offer first, in
    // the middle of the screen; the device gives it the mode chosen there.
    const ScreenMode& preselected = kStartUpModeList[StartUpInitialMode()];
    plat::WindowDesc desc;
    desc.title = g_szAppName;
    desc.width = preselected.width;
    desc.height = preselected.height;
    g_hMainWindow = plat::CreateAppWindow(desc);
    BringToTop(g_hMainWindow);
    TraceTechs("Window shown and updated!");
    if (!g_hMainWindow) {
        TraceTechs("Window could not be created!");
        status = LeaveWithoutEngine(kExitNoWindow);
        return false;
    }
    TraceTechs("Window created");
    EInput.Create();

    TraceTechs("Entering StartUp loop");
    StartUpCancelled = false;
    RunStartUpDialog(g_hMainWindow);
    TraceTechs("Exiting StartUp loop");
    if (StartUpCancelled) {
        TraceTechs("cancel detected");
        status = LeaveWithoutEngine(kExitOk);
        return false;
    }

    TraceTechs("further on");
    BringToTop(g_hMainWindow);
    TraceTechs("Before g_D3DMain.Init(hWnd);");
    TraceTechs("***");
    g_D3DMain.Init(g_hMainWindow);
    TraceTechs("***");
    if (!g_D3DMain.m_bInitialized) {
        TraceTechs("D3DMain error detected, exiting");
        status = LeaveWithoutEngine(kExitNoDevice);
        return false;
    }

    BringToTop(g_hMainWindow);
    TraceTechs("Przed FacusMgr.Init()");
    FocusMgr.Init();
    TraceTechs("entering first render");
    BringToTop(g_hMainWindow);
    g_D3DMain.Render();
    TraceTechs("after first render");
    MainGame.Init();
    TraceTechs("MainGame initialized");
    return true;
}

int RunProgramLoop(const FrameHook& afterFrame) {
    BringToTop(g_hMainWindow);
    plat::Event first;
    bool haveFirst = plat::PeekEvent(first);
    TraceTechs("Entering main loop");
    int status = RunMainLoop(haveFirst ? &first : nullptr, afterFrame);
    TraceTechs("Exiting main loop");
    return status;
}

void FinishProgram() {
    FocusMgr.Shutdown();
    QuitApplication();
    Console.Print(kFarewell);
    Console.BackupLogAtExit();
    Console.FreeVariables();
    Multi.OnEngineShutdown();
    TraceTechs("Exiting program OK");
}

// What the process would let go of by ending: the input devices before the
// video system they read from, the window, the text keys and the console.
void EndProgram() {
    Mouse.Release();
    CmdMgr.ReleaseKeyboard();
    EInput.m_bCreated = false;
    plat::DestroyAppWindow(g_hMainWindow);
    g_hMainWindow = nullptr;
    plat::ShutdownVideo();
    Renderer.Destroy();
    TextKeys.Shutdown();
    Console.Destroy();
}

int WinMain() {
    // One copy at a time: a second one leaves before it touches any file. A
    // data folder that cannot hold the lock is no second copy: it is said on
    // the error stream (there is no console yet) and the program fails.
    plat::InstanceLock instance;
    std::string problem;
    switch (TakeInstanceLock(instance, problem)) {
    case InstanceStart::Taken: break;
    case InstanceStart::OtherCopy: return kExitOk;
    case InstanceStart::Unusable:
        std::fprintf(stderr, "zorv: %s\n", problem.c_str());
        return kExitNoDataFolder;
    }

    BeginProgram();
    int status = kExitOk;
    if (StartProgram(status)) {
        status = RunProgramLoop();
        FinishProgram();
    }
    EndProgram();
    return status;
}

int MainWndProc(plat::WindowHandle window, const plat::Event& event) {
    if (FocusMgr.m_bOnFocus) {
        // Noted before the frame polls the keyboard: a press let go again
        // before that frame still counts once.
        if (event.kind == plat::EventKind::KeyDown) CmdMgr.NoteKeyPress(plat::DikFromScancode(event.scancode));
        g_D3DMain.MsgProc(window, event);
    }
    // Closing the window always ends the program, with the focus or without:
    // while the device is lost nothing else would, and the process would run
    // on with no window.
    if (event.kind == plat::EventKind::Close) QuitApplication();
    return 0;
}

void QuitApplication() {
    if (g_bQuitDone) return;
    g_bQuitDone = true;
    g_D3DMain.Cleanup();
    plat::PostQuit();
}

bool RunFramePart() {
    if (!FocusMgr.TestCooperativeLevel()) return false;
    if (!Engine.Update()) return false;
    MainGame.Update();
    LensFlare.Update();
    // Until the world is ready the console's loading step draws by itself.
    if (Engine.WorldReady() || Menu.IsOn()) g_D3DMain.Render();
    if (Engine.WorldToStart()[0]) {
        char world[EEngine::kMaxWorldName + 1];
        CopyText(world, sizeof world, Engine.WorldToStart());
        if (GameSettings.Debug != 0) Console.PrintConcat2("Starting world ", world);
        Engine.ProcessStartWorld(world);
    }
    return true;
}

int RunMainLoop(const plat::Event* pending, const FrameHook& afterFrame) {
    plat::Event event;
    bool taken = pending != nullptr;
    if (taken) event = *pending;
    // Each pass handles one event, or runs one frame when none waits. No frame
    // cap and no sleep.
    for (;;) {
        if (taken || plat::PeekEvent(event)) {
            taken = false;
            if (event.kind == plat::EventKind::Quit) break;
            MainWndProc(g_hMainWindow, event);
        } else {
            RunFramePart();
            if (afterFrame && !afterFrame()) break;
        }
        if (Engine.QuitRequested()) break;
    }
    return kExitOk;
}
