// Inside the start-up dialog: the window itself, its layout, and the hooks a
// test uses to draw it on the offscreen driver and press its controls.
#pragma once
#include "platform/dialog/StartupDialog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::dialog {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    float CenterX() const { return x + w * 0.5f; }
    float CenterY() const { return y + h * 0.5f; }
};

// Where the controls stand, in window pixels.
struct Layout {
    float width = 0, height = 0;    // the window
    Rect picture;
    Rect titleBox, optionsBox;      // the two group frames
    Rect title, version, translation, resolutionLabel;
    Rect combo;                     // the closed combo box
    Rect checkbox, note;
    Rect fullScreen;                // the full-screen check box, below the options' frame
    Rect start, exit;
    float listItemHeight = 0;       // one line of the opened mode list
    float listTop = 0;              // top of its first line
};
const Layout& DialogLayout();

struct WindowHooks {
    // Called once per drawn frame (counted from 0) before it is shown, with
    // the frame still readable. A test pushes input here.
    std::function<void(int frame)> afterFrame;
    int maxFrames = 0;   // 0: no limit; reaching it closes the dialog with Cancel
};

// Opens the dialog window whether or not a display exists (the offscreen
// driver draws it too). Cancel when the window or its context cannot be made.
StartupDialogResult ShowDialogWindow(const StartupDialogDesc& desc, const WindowHooks* hooks = nullptr);

// The frame being drawn, RGBA top row first (valid inside afterFrame).
void ReadFramePixels(std::vector<uint8_t>& rgba, int& width, int& height);

// Queue input for the dialog window, as the system would send it.
void PushMouseMove(float x, float y);
void PushMouseButton(float x, float y, bool down);   // the left button
void PushClick(float x, float y);                    // move, press, release
void PushKey(int sdlScancode, int sdlKeycode, bool down);
void PushCloseRequest();                             // the window's close button

} // namespace plat::dialog
