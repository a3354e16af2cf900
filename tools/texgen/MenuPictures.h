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

// A hero's portrait filling the box x0 <= x < x1, y0 <= y < y1 of a picture:
// head and shoulders over a backdrop in the hero's colour (the main hero
// reddish and broad, the second hero greenish and slim), brighter and
// rimmed when chosen. The new game page's hero pictures and the chapter
// choice's halves show it.
void DrawHeroPortrait(Picture& p, int x0, int y0, int x1, int y1, bool mainHero, bool chosen);

// The credits page's backdrop: dark, a dim planet's rim on the left and the
// right side left plain for the scrolling names. The game stretches it to the
// screen.
constexpr const char* kCreditsPicturePath = "misc/bmp/credits.bmp";
constexpr int kCreditsPictureWidth = 640;
constexpr int kCreditsPictureHeight = 480;
Picture CreditsPicture(int width, int height);

} // namespace texgen
