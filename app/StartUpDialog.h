// The start-up dialog's meaning: which of the eight screen modes is preselected,
// whether the lower-texture box starts ticked, what Start and Exit do, and the
// rewrite of the screen-mode lines of "zq.cfg" so that the next start uses the
// same mode. The window itself is platform/dialog/StartupDialog.h.
#pragma once
#include "platform/Window.h"

#include <cstdint>

// Set by Exit (and by a dialog closed without a button); the program entry then
// ends without making the graphics device.
extern bool StartUpCancelled;
// The dialog's full-screen box (the console variable "FullScreen" of "zq.cfg"
// before it): the device is made full screen, the picture fitted to the
// display with its aspect kept; otherwise the game runs in a window at the
// mode's size in the middle of the screen.
extern bool StartUpFullScreen;

struct ScreenMode {
    const char* text;
    int32_t width;
    int32_t height;
    int32_t depth;
};

constexpr int kStartUpModes = 8;
// The dialog's list, in combo order.
extern const ScreenMode kStartUpModeList[kStartUpModes];

// Adapters with less video memory than this start with the lower-texture box
// ticked (130 MiB: the 128 MiB cards).
constexpr uint64_t kLowTexturesBelowBytes = 136314880;
constexpr const char* kStartUpVersionText = " v 0.304 Demo, 25 IX 2006.";

// The list index matching the settings' width, height and depth; 0 for none.
int StartUpInitialMode();

// The Start button: the mode of the list index (anything outside 0..7 counts
// as 7), the scale factors, the texture choice, full screen or a window, then
// the "zq.cfg" rewrite. Without the last the screen choice stays as it was.
void StartUpStart(int modeIndex, bool lowTextures, bool fullScreen);
void StartUpStart(int modeIndex, bool lowTextures);
// The Exit button.
void StartUpExit();

// Shows the dialog modally over the owner and leaves the outcome in
// `StartUpCancelled` and the settings.
void RunStartUpDialog(plat::WindowHandle owner);

// Rewrites "zq.cfg" through the backup "zq.bak": lines whose first word is
// screenwidth, screenheight, bitdepth or fullscreen (any case) take the current
// mode and are executed on the console; every other line is copied byte for byte. A missing
// file is left missing; a failed write puts the backup back.
void RewriteConfigFile();
