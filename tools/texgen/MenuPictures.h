// The menu's pictures: the animated background's panels, circles, crosshair,
// strip and the three large frames laid over it (map, character, save), the
// pages' panels, button frames, check boxes, sliders, scroll knob and arrows,
// the trash can, the hero, team and difficulty pictures with their chosen
// ("_lit") versions, the logo, and the credits page's dark backdrop.
//
// The frames and most page pictures are shapes on a clear background, so the
// background shows through them; the side and centre panels are opaque.
#pragma once
#include "tools/texgen/SampleTextures.h"

#include <vector>

namespace texgen {

// Every menu picture with its place in the data tree ("misc/...tga").
std::vector<SampleTexture> MenuPictures();

// The credits page's backdrop: dark, a dim planet's rim on the left and the
// right side left plain for the scrolling names. The game stretches it to the
// screen.
constexpr const char* kCreditsPicturePath = "misc/bmp/credits.bmp";
constexpr int kCreditsPictureWidth = 640;
constexpr int kCreditsPictureHeight = 480;
Picture CreditsPicture(int width, int height);

} // namespace texgen
