// The loading screen's sample pictures: ten landscapes under different skies,
// "misc\briefing\0.bmp" to "9.bmp", the pictures a level shows unless its
// script names others.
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

} // namespace texgen
