// Record layout, mip chains, scaling and the colour key on pictures in memory.
#include "tests/platform/image/ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace imgtest;
using plat::Image;
using plat::ImageFormat;

// Paints the half-open rectangle x0..x1-1 by y0..y1-1 of face 0, level 0. It assumes four bytes
// per pixel and coordinates inside the picture; an empty range writes nothing. Later calls
// overwrite earlier ones.
void Fill(Image& img, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t argb) {
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            uint8_t* p = img.Data(0, 0) + size_t(y) * img.Surface(0, 0).rowPitch + x * 4;
            // The lowest byte goes first, so 0xAARRGGBB lies in memory as B, G, R, A, the order in
            // which PixelAt puts it together again.
            for (int c = 0; c < 4; ++c) p[c] = uint8_t(argb >> (8 * c));
        }
}

// Mean of one channel (0 blue .. 3 alpha) over a region of level 0.
double Mean(const Image& img, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, int channel) {
    double sum = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) sum += (PixelAt(img, x, y) >> (8 * channel)) & 0xFF;
    // The sum is a double, so the mean keeps its fraction. The region must hold at least one
    // pixel, or this divides zero by zero.
    return sum / ((x1 - x0) * (y1 - y0));
}

TEST(Image, AllocateLaysOutFacesAndLevels) {
    Image img;
    ASSERT_TRUE(img.Allocate(ImageFormat::DXT5, 8, 4, 4, 6));
    ASSERT_EQ(img.surfaces.size(), 24u);
    // Per face: 8x4 (2 blocks), 4x2, 2x1, 1x1 (one block each).
    EXPECT_EQ(img.Surface(0, 0).size, 32u);
    // The 1x1 level still takes one whole 16-byte DXT5 block.
    EXPECT_EQ(img.Surface(0, 3).size, 16u);
    // Each face stores its full chain before the next face begins: 32 + 16 + 16 + 16 = 80 bytes.
    EXPECT_EQ(img.Surface(1, 0).offset, 32u + 3 * 16u);
    EXPECT_EQ(img.pixels.size(), 6u * 80u);

    struct Bad {
        ImageFormat f;
        uint32_t w, h, levels, faces;
    };
    // In turn: no format, zero width, too wide, four levels where 4x4 has three (4, 2, 1), no
    // level, and a face count of two.
    const Bad bad[] = {{ImageFormat::Unknown, 4, 4, 1, 1},  {ImageFormat::A8R8G8B8, 0, 4, 1, 1},
                       {ImageFormat::A8R8G8B8, 8193, 4, 1, 1}, {ImageFormat::A8R8G8B8, 4, 4, 4, 1},
                       {ImageFormat::A8R8G8B8, 4, 4, 0, 1},  {ImageFormat::A8R8G8B8, 4, 4, 1, 2}};
    for (const Bad& b : bad) {
        Image other;
        EXPECT_FALSE(other.Allocate(b.f, b.w, b.h, b.levels, b.faces));
        EXPECT_TRUE(other.Empty());
    }
}

TEST(Image, GenerateMipChainAveragesBoxes) {
    Image img;
    ASSERT_TRUE(img.Allocate(ImageFormat::A8R8G8B8, 4, 2, 1, 1));
    Fill(img, 0, 0, 2, 2, 0xFF000000);
    Fill(img, 2, 0, 4, 2, 0xFFFFFFFF);
    Fill(img, 1, 0, 2, 1, 0x00000000);   // one transparent pixel in the left box
    ASSERT_TRUE(plat::GenerateMipChain(img));
    ASSERT_EQ(img.levels, 3u);
    EXPECT_EQ(img.Surface(0, 1).width, 2u);
    EXPECT_EQ(img.Surface(0, 1).height, 1u);
    // Alpha is (255 + 255 + 255 + 0) / 4 = 191.25, stored as 0xBF.
    EXPECT_EQ(PixelAt(img, 0, 0, 0, 1), 0xBF000000u);
    EXPECT_EQ(PixelAt(img, 1, 0, 0, 1), 0xFFFFFFFFu);
    // The height stays at 1, so two pixels are averaged: alpha (191 + 255) / 2 = 223 = 0xDF,
    // colour 127.5 rounded up to 0x80.
    EXPECT_EQ(PixelAt(img, 0, 0, 0, 2), 0xDF808080u);
    EXPECT_EQ(PixelAt(img, 0, 0), 0xFF000000u);   // level 0 untouched

    Image dxt;
    ASSERT_TRUE(dxt.Allocate(ImageFormat::DXT1, 4, 4, 1, 1));
    EXPECT_FALSE(plat::GenerateMipChain(dxt));
}

TEST(Image, ResizeKeepsRegionsWhereTheyWere) {
    // Left half black, right half white.
    Image img;
    ASSERT_TRUE(img.Allocate(ImageFormat::X8R8G8B8, 16, 8, 1, 1));
    Fill(img, 0, 0, 8, 8, 0xFF000000);
    Fill(img, 8, 0, 16, 8, 0xFFFFFFFF);
    struct Case {
        uint32_t w, h;
    };
    // One shrink, one enlargement and one odd size. Five columns cannot split evenly: with two
    // white ones the mean is 102, which is 25.5 off the middle, hence the wider tolerance below.
    for (Case c : {Case{4, 2}, Case{64, 40}, Case{5, 3}}) {
        Image out;
        ASSERT_TRUE(plat::ResizeImage(img, c.w, c.h, out));
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        EXPECT_EQ(out.format, ImageFormat::X8R8G8B8);
        uint32_t quarter = c.w / 4;
        EXPECT_LT(Mean(out, 0, 0, quarter, c.h, 1), 10) << c.w;
        EXPECT_GT(Mean(out, c.w - quarter, 0, c.w, c.h, 1), 245) << c.w;
        EXPECT_EQ(Mean(out, 0, 0, c.w, c.h, 3), 255) << c.w;
        // The border between the halves stays in the middle: the two halves
        // balance around mid-grey.
        EXPECT_NEAR(Mean(out, 0, 0, c.w, c.h, 2), 127.5, c.w % 2 ? 30 : 2) << c.w;
    }
    Image out;
    EXPECT_FALSE(plat::ResizeImage(img, 0, 4, out));
}

TEST(Image, ColorKeyClearsOnlyTheKeyColour) {
    Image img;
    ASSERT_TRUE(img.Allocate(ImageFormat::A8R8G8B8, 2, 1, 1, 1));
    Fill(img, 0, 0, 1, 1, 0xFF000000);
    // One step of blue away from the key, so a match with any tolerance would fail here.
    Fill(img, 1, 0, 2, 1, 0xFF000001);
    plat::ApplyColorKey(img, 0xFF000000);
    EXPECT_EQ(PixelAt(img, 0, 0), 0x00000000u);
    EXPECT_EQ(PixelAt(img, 1, 0), 0xFF000001u);
}

} // namespace
