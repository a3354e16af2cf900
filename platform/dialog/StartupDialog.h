// The start-up dialog's window: a picture, a combo box of eight screen modes,
// one check box, two buttons and static texts, all given by the caller. It only
// shows them and reports what the user chose; what the choice means (which mode
// is preselected, what Start and Exit do, the configuration rewrite) belongs to
// the caller.
//
// ZORV_STARTUP=start answers Start at once without opening a window (scripted
// and headless runs). Without a display and without that setting the answer is
// Cancel, with a log line saying why.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plat {

constexpr int kStartupModeCount = 8;

// RGBA pixels, top row first.
struct DialogPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Loads a .bmp, .tga or .png data file as a dialog picture; false (with a log
// line) when it is missing or unreadable.
bool LoadDialogPicture(std::string_view dataName, DialogPicture& out);

// Every text is in code page 1250, as the text keys give it.
struct StartupDialogDesc {
    std::string_view windowTitle;        // the window's caption, where the system shows one
    std::string_view title;              // first static line of the top box
    std::string_view version;            // second line
    std::string_view translation;        // third line
    std::string_view resolutionLabel;    // above the mode list
    std::array<std::string_view, kStartupModeCount> modes{};
    int selectedMode = 0;                // outside 0..7: nothing selected
    std::string_view lowTexturesLabel;   // the check box
    bool lowTextures = false;
    std::string_view lowTexturesNote;    // centred note below the check box
    std::string_view fullScreenLabel;    // the check box below the options' frame
    bool fullScreen = false;             // unticked: a window at the mode's size
    std::string_view startLabel;         // the default button (Enter presses it)
    std::string_view exitLabel;
    const DialogPicture* picture = nullptr;   // none: the frame stays empty
};

enum class DialogButton : uint8_t {
    Start,
    Exit,
    Cancel,   // no button: no display, the window was closed, or the program was asked to quit
};

struct StartupDialogResult {
    DialogButton button = DialogButton::Cancel;
    int selectedMode = 0;    // the combo's selection; the given one if the user did not change it
    bool lowTextures = false;
    bool fullScreen = false;
};

// Shows the dialog and waits for the user (modal: returns when it is closed).
StartupDialogResult RunStartupDialog(const StartupDialogDesc& desc);

} // namespace plat
