// The backgrounds of the screens that replace play and their mouse cursor:
// the level-end statistics (single player and multiplayer), the chapter choice
// and the end-game credits. Each is a plain panel on a gradient with its own
// dominant colour, so a screenshot tells which screen is up.
#pragma once
#include "tools/texgen/SampleTextures.h"

#include <vector>

namespace texgen {

// The sample settings' screen size; the game scales the pictures to the screen.
constexpr int kScreenPictureWidth = 640;
constexpr int kScreenPictureHeight = 480;

// The dominant colour of each picture (ARGB), for the tests that recognise them.
constexpr uint32_t kStatsColour = 0xFF142C64;        // "misc\bmp\stats.bmp": dark blue
constexpr uint32_t kMultiStatsColour = 0xFF145A2C;   // "misc\bmp\stats1.bmp": dark green
constexpr uint32_t kChapterColour = 0xFF4A1E5C;      // "misc\bmp\new_chapter.bmp": dark purple
constexpr uint32_t kEndGameColour = 0xFF5C3212;      // "misc\bmp\end_game.bmp": dark brown

// The four backgrounds with their places in the data tree (slashes).
std::vector<SampleTexture> ScreenPictures(int width = kScreenPictureWidth, int height = kScreenPictureHeight);
// The screens' mouse cursor: a white arrow with a dark rim on a clear square,
// its tip at the top-left corner.
Picture ScreenCursor(int size);

} // namespace texgen
