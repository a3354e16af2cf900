// The sample data tree's textures, drawn in code: a brick wall in two tints
// with its normal map, the crosshair, the loading screen's progress bar,
// the window a projector throws onto the test room's floor, and the black and
// white a cutscene fades through.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace texgen {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;   // blue, green, red, alpha; row 0 at the top

    Picture(int w, int h) : width(w), height(h), bgra(size_t(w) * size_t(h) * 4, 0) {}
    void Set(int x, int y, uint32_t argb);
    uint32_t At(int x, int y) const;
};

struct SampleTexture {
    std::string path;   // relative to the data tree, with slashes
    Picture picture;
};

// Every channel of a colour moved by delta, kept within 0..255; alpha kept.
uint32_t Shade(uint32_t argb, int delta);
// A fixed grain in -amplitude..amplitude for a texel, the same on every run.
int Grain(int x, int y, int amplitude);
// A square picture coloured texel by texel.
Picture Paint(int size, const std::function<uint32_t(int, int)>& colour);

// Bricks of 32 x 16 texels in rows offset by half a brick, 2-texel mortar.
constexpr int kBrickWidth = 32;
constexpr int kBrickHeight = 16;
constexpr int kMortar = 2;
bool IsMortar(int x, int y);

Picture BrickWall(int size, uint32_t brickArgb, uint32_t mortarArgb);
// Tangent-space normals (x right, y down the picture, z out) packed as
// 0.5 * n + 0.5; flat on the bricks, tilted towards the groove at their rims.
Picture BrickNormals(int size);
Picture Crosshair(int size);
Picture ProgressBar(int width, int height);
// A window as sunlight throws it: four bright panes between a dark frame and
// a dark cross, symmetric about both middle lines, so it reads the same
// whichever way a projector turns or flips it.
constexpr int kWindowFrame = 4;      // texels of frame at each edge, of 64
constexpr int kWindowCrossHalf = 5;  // half the cross bars' width, of 64
Picture WindowCross(int size);

std::vector<SampleTexture> SampleTextures();

} // namespace texgen
