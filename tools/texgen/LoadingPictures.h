// The loading screen's sample pictures: ten landscapes under different skies,
// "misc\briefing\0.bmp" to "9.bmp", the pictures a level shows unless its
// script names others; and the start-up dialog's picture.
#pragma once
#include "tools/texgen/SampleTextures.h"

#include <string>

namespace texgen {

constexpr int kLoadingPictureCount = 10;
constexpr int kLoadingPictureWidth = 512;    // the game scales them to the screen
constexpr int kLoadingPictureHeight = 384;
// The bottom of a picture fades to black (below this share of its height), so
// the progress bar's frame stands out on every picture.
constexpr float kLoadingPictureFadeFrom = 0.86f;

// Picture `index` (0..9; others wrap) at the given size, opaque.
Picture LoadingPicture(int index, int width, int height);
// Its place in the data tree, with slashes.
std::string LoadingPicturePath(int index);

// The start-up dialog's picture, "misc\bmp\startup.bmp": a ringed planet
// rising over a rocky ridge at night, with a beacon on the nearest peak. It is
// made at the size of the dialog's picture frame (284 x 190 dialog units).
constexpr int kStartUpPictureWidth = 426;
constexpr int kStartUpPictureHeight = 333;
constexpr const char* kStartUpPicturePath = "misc/bmp/startup.bmp";
Picture StartUpPicture(int width, int height);

} // namespace texgen
