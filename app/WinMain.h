// The program entry, its window and the main loop. WinMain refuses a second
// instance, prepares the logs and the console, opens the window, shows the
// start-up dialog, has D3DMain make the graphics device and start the engine,
// then alternates between handling one window event and running one frame. The
// quit routine, reached from the window's close or from the end of the loop,
// shuts the engine down exactly once.
#pragma once
#include "platform/Window.h"

#include <functional>
#include <string>

namespace plat {
class InstanceLock;
}

constexpr int kAppNameSize = 256;   // 255 characters and a terminator

extern plat::WindowHandle g_hMainWindow;
extern char g_szAppName[kAppNameSize];   // ">GameName": window class name and title
extern bool g_bQuitDone;                  // the quit routine ran (or the program leaves without an engine)

// Exit status: 0 after the loop, for a cancelled start-up dialog and for a
// second instance; non-zero when the window or the graphics device could not
// be made, or when the data folder is missing, not a folder or cannot be
// written.
constexpr int kExitOk = 0;
constexpr int kExitNoWindow = 2;
constexpr int kExitNoDevice = 3;
constexpr int kExitNoDataFolder = 4;

// The one-copy lock in the data folder. Taken: this copy goes on. OtherCopy:
// a running copy holds it. Unusable: the folder itself is at fault, and
// `problem` says how (missing, not a folder, not writable).
enum class InstanceStart { Taken, OtherCopy, Unusable };
InstanceStart TakeInstanceLock(plat::InstanceLock& lock, std::string& problem);

// The whole program: data root set by the caller. Returns the exit status.
int WinMain();

// WinMain's steps, for programs that run the same start-up (the test harness).
// After the instance lock: the console and the text keys come up, and the
// renderer reads its texture substitutes.
void BeginProgram();
// From the old logs to the game's start: window, start-up dialog, device and
// engine, focus, the first frame. False when the program leaves before the
// main loop; `status` is then its exit status (0 for a cancelled dialog).
bool StartProgram(int& status);
// Called after every frame part of the loop; false ends the loop.
using FrameHook = std::function<bool()>;
// The main loop with its trace lines; returns the exit status.
int RunProgramLoop(const FrameHook& afterFrame = {});
// The steps after the loop: focus, the quit routine, the farewell, the logs.
void FinishProgram();
// What ending the process lets go of: input devices, window, video, the
// renderer's texture scripts, console.
void EndProgram();

// The window procedure: one event of the main window. Always 0.
int MainWndProc(plat::WindowHandle window, const plat::Event& event);

// Shuts the engine down and posts the quit event, once.
void QuitApplication();

// The frame part of one pass: focus test, engine update, game update, lens
// flare, the drawing (only while the world is ready or the menu is on) and a
// requested world switch. False when the pass stopped early.
bool RunFramePart();

// The main loop. `pending` is the event taken before the loop, handled in the
// first pass so that it is not lost. Returns the exit status.
int RunMainLoop(const plat::Event* pending, const FrameHook& afterFrame = {});
