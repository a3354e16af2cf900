// The sample textures: what the game reads back from the Targa files, the brick
// layout, unit normals, the crosshair's transparency and the window's panes.
#include "platform/image/Image.h"
#include "tools/fontgen/Tga.h"
#include "tools/texgen/SampleTextures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace texgen;

TEST(SampleTextures, TargaReadsBackTopRowFirst) {
    Picture p(3, 2);
    p.Set(0, 0, 0x80112233);
    p.Set(2, 1, 0xFF445566);
    std::vector<uint8_t> file = fontgen::EncodeTgaBgra(p.bgra, 3, 2);
    plat::Image img;
    ASSERT_TRUE(plat::LoadImageMemory(file.data(), file.size(), "test.tga", img));
    const uint8_t* top = img.Data(0, 0);
    EXPECT_EQ(top[0], 0x33);
    EXPECT_EQ(top[3], 0x80);
    const uint8_t* last = img.Data(0, 0) + img.Surface(0, 0).rowPitch + 2 * 4;
    EXPECT_EQ(last[2], 0x44);
    EXPECT_TRUE(fontgen::EncodeTgaBgra(std::vector<uint8_t>(5), 3, 2).empty());
}

TEST(SampleTextures, BricksTileAndNormalsAreUnitLength) {
    EXPECT_TRUE(IsMortar(0, 5));
    EXPECT_TRUE(IsMortar(7, 0));
    EXPECT_FALSE(IsMortar(5, 5));
    EXPECT_TRUE(IsMortar(16, 20)) << "odd rows are offset by half a brick";
    EXPECT_EQ(IsMortar(3, 9), IsMortar(3 + 64, 9 + 64)) << "the wall tiles at 64";
    Picture n = BrickNormals(64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint32_t c = n.At(x, y);
            auto unpack = [&](int shift) { return ((c >> shift) & 255) / 255.0 * 2.0 - 1.0; };
            double len = std::sqrt(unpack(16) * unpack(16) + unpack(8) * unpack(8) + unpack(0) * unpack(0));
            ASSERT_NEAR(len, 1.0, 0.02) << x << "," << y;
        }
    }
    EXPECT_EQ(n.At(8, 8), 0xFF8080FFu) << "flat in the middle of a brick";
}

TEST(SampleTextures, CrosshairHasClearCornersAndCentre) {
    Picture c = Crosshair(32);
    EXPECT_EQ(c.At(0, 0) >> 24, 0u);
    EXPECT_EQ(c.At(16, 16) >> 24, 0u) << "a gap in the middle";
    EXPECT_EQ(c.At(16, 2) >> 24, 255u) << "an arm";
    EXPECT_EQ(SampleTextures().size(), 9u);
}

// The window a projector throws: bright panes, a dark frame and a dark cross
// through the middle, the same mirrored either way (a projector may turn or
// flip it), so the tests that find its pattern on a floor need not know how.
TEST(SampleTextures, WindowHasBrightPanesBetweenADarkFrameAndCross) {
    constexpr int kSize = 64;
    const Picture w = WindowCross(kSize);
    auto level = [&](int x, int y) { return w.At(x, y) & 0xFF; };
    for (int pane : {kSize / 4, 3 * kSize / 4})
        for (int other : {kSize / 4, 3 * kSize / 4}) EXPECT_GT(level(pane, other), 200u) << pane << "," << other;
    EXPECT_LT(level(kSize / 2, kSize / 4), 40u) << "the upright bar";
    EXPECT_LT(level(kSize / 4, kSize / 2), 40u) << "the crossbar";
    EXPECT_LT(level(0, kSize / 4), 40u) << "the frame";
    EXPECT_LT(level(kSize / 4, kSize - 1), 40u) << "the frame";
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            ASSERT_EQ(w.At(x, y), w.At(kSize - 1 - x, y)) << x << "," << y;
            ASSERT_EQ(w.At(x, y), w.At(y, x)) << x << "," << y;
        }
}

} // namespace
