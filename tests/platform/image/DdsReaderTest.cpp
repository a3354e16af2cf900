// The .dds reader: DXT blocks kept and decoded to exact colours, uncompressed
// layouts, mip chains with top levels skipped, cube maps, hostile headers.
#include "platform/image/Dxt.h"
#include "tests/platform/image/ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace imgtest;
using plat::Image;
using plat::ImageFormat;

// Endpoints red (F800) and blue (001F); every row indexes colours 0, 1, 2, 3.
const Bytes kRedBlueBlock = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};

TEST(DdsReader, Dxt1StaysCompressedAndDecodesToExactColours) {
    Image img;
    ASSERT_TRUE(Load(DdsFile(DdsHeader::Dxt("DXT1", 4, 4), kRedBlueBlock), img));
    EXPECT_EQ(img.format, ImageFormat::DXT1);
    EXPECT_EQ(img.width, 4u);
    EXPECT_EQ(img.levels, 1u);
    EXPECT_EQ(img.faces, 1u);
    EXPECT_EQ(img.fileType, plat::ImageFileType::Dds);
    EXPECT_EQ(img.pixels, kRedBlueBlock);   // uploaded as S3TC, byte for byte

    Image rgba;
    ASSERT_TRUE(plat::DecompressImage(img, rgba));
    ASSERT_EQ(rgba.format, ImageFormat::A8R8G8B8);
    // Four-colour mode: the two thirds between the endpoints.
    const uint32_t row[4] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(rgba, x, y), row[x]) << x << "," << y;
}

TEST(DdsReader, Dxt1ThreeColourModeHasTransparentBlack) {
    // First endpoint (blue) not above the second (red): half-way colour and
    // transparent black take indices 2 and 3.
    const Bytes block = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    uint8_t out[64];
    plat::DecodeDxt1Block(block.data(), out);
    auto px = [&](int i) {
        return uint32_t(out[i * 4]) | uint32_t(out[i * 4 + 1]) << 8 | uint32_t(out[i * 4 + 2]) << 16 |
               uint32_t(out[i * 4 + 3]) << 24;
    };
    EXPECT_EQ(px(0), 0xFF0000FFu);
    EXPECT_EQ(px(1), 0xFFFF0000u);
    EXPECT_EQ(px(2), 0xFF800080u);
    EXPECT_EQ(px(3), 0x00000000u);
}

TEST(DdsReader, Dxt3ExplicitAlpha) {
    Bytes block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};   // alphas 0..15 in pixel order
    // Blue before red: a DXT1 block would switch to three colours here.
    Append(block, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4});
    Image img, rgba;
    ASSERT_TRUE(Load(DdsFile(DdsHeader::Dxt("DXT3", 4, 4), block), img));
    EXPECT_EQ(img.format, ImageFormat::DXT3);
    ASSERT_TRUE(plat::DecompressImage(img, rgba));
    // The colour half always uses the four-colour mode.
    const uint32_t colour[4] = {0x0000FF, 0xFF0000, 0x5500AA, 0xAA0055};
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t p = PixelAt(rgba, i % 4, i / 4);
        EXPECT_EQ(p >> 24, i * 17) << i;
        EXPECT_EQ(p & 0xFFFFFF, colour[i % 4]) << i;
    }
}

TEST(DdsReader, Dxt5InterpolatedAlphaBothModes) {
    struct Case {
        uint8_t a0, a1;
        uint32_t expected[8];
    };
    const Case cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},   // eight-value mode
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},    // six values, then 0 and 255
    };
    for (const Case& c : cases) {
        // Pixels 0..7 use indices 0..7, pixels 8..15 again 0..7 (3 bits each, little-endian).
        uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) bits |= uint64_t(i % 8) << (3 * i);
        Bytes block = {c.a0, c.a1};
        for (int i = 0; i < 6; ++i) block.push_back(uint8_t(bits >> (8 * i)));
        Append(block, kRedBlueBlock);
        Image img, rgba;
        ASSERT_TRUE(Load(DdsFile(DdsHeader::Dxt("DXT5", 4, 4), block), img));
        EXPECT_EQ(img.format, ImageFormat::DXT5);
        ASSERT_TRUE(plat::DecompressImage(img, rgba));
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(PixelAt(rgba, i % 4, i / 4) >> 24, c.expected[i % 8]) << int(c.a0) << " pixel " << i;
    }
}

TEST(DdsReader, DecompressCutsEdgeBlocksAndKeepsEveryLevel) {
    // 6x2 DXT1: two blocks across, one down; level 1 is 3x1, level 2 1x1.
    Bytes payload;
    for (int i = 0; i < 4; ++i) Append(payload, kRedBlueBlock);
    Image img, rgba;
    ASSERT_TRUE(Load(DdsFile(DdsHeader::Dxt("DXT1", 6, 2, 3), payload), img));
    EXPECT_EQ(img.Surface(0, 0).size, 16u);
    ASSERT_TRUE(plat::DecompressImage(img, rgba));
    ASSERT_EQ(rgba.levels, 3u);
    EXPECT_EQ(rgba.Surface(0, 0).rowPitch, 24u);
    EXPECT_EQ(PixelAt(rgba, 5, 1), 0xFF0000FFu);   // x 5 is column 1 of the second block
    EXPECT_EQ(rgba.Surface(0, 1).width, 3u);
    EXPECT_EQ(PixelAt(rgba, 2, 0, 0, 1), 0xFFAA0055u);
    EXPECT_EQ(PixelAt(rgba, 0, 0, 0, 2), 0xFFFF0000u);
}

TEST(DdsReader, UncompressedLayoutsBecomeEightBitBgra) {
    struct Case {
        const char* what;
        DdsHeader header;
        Bytes pixel;       // one pixel in the file's layout
        ImageFormat format;
        uint32_t argb;     // what it reads as
    };
    const uint32_t kLum = 0x20000, kAlphaOnly = 0x2;
    DdsHeader l8 = DdsHeader::Rgb(8, 0xFF, 0, 0, 0);
    l8.pfFlags = kLum;
    DdsHeader a8l8 = DdsHeader::Rgb(16, 0xFF, 0, 0, 0xFF00);
    a8l8.pfFlags = kLum | 0x1;
    DdsHeader a8 = DdsHeader::Rgb(8, 0, 0, 0, 0xFF);
    a8.pfFlags = kAlphaOnly;
    const Case cases[] = {
        {"A8R8G8B8", DdsHeader::Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), {0x30, 0x20, 0x10, 0x80},
         ImageFormat::A8R8G8B8, 0x80102030},
        {"X8R8G8B8 gets an opaque X", DdsHeader::Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0), {0x30, 0x20, 0x10, 0x00},
         ImageFormat::X8R8G8B8, 0xFF102030},
        {"A8B8G8R8", DdsHeader::Rgb(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), {0x10, 0x20, 0x30, 0x80},
         ImageFormat::A8R8G8B8, 0x80102030},
        {"R8G8B8", DdsHeader::Rgb(24, 0xFF0000, 0xFF00, 0xFF, 0), {0x30, 0x20, 0x10}, ImageFormat::X8R8G8B8,
         0xFF102030},
        {"R5G6B5", DdsHeader::Rgb(16, 0xF800, 0x07E0, 0x001F, 0), {0xE0, 0x07}, ImageFormat::X8R8G8B8, 0xFF00FF00},
        {"A1R5G5B5", DdsHeader::Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000), {0x10, 0xFC}, ImageFormat::A8R8G8B8,
         0xFFFF0084},
        {"A4R4G4B4", DdsHeader::Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000), {0x21, 0x83}, ImageFormat::A8R8G8B8,
         0x88332211},
        {"L8", l8, {0x40}, ImageFormat::X8R8G8B8, 0xFF404040},
        {"A8L8", a8l8, {0x40, 0x90}, ImageFormat::A8R8G8B8, 0x90404040},
        {"A8", a8, {0x90}, ImageFormat::A8R8G8B8, 0x90000000},
    };
    for (const Case& c : cases) {
        DdsHeader h = c.header;
        h.width = 1;
        h.height = 1;
        Image img;
        ASSERT_TRUE(Load(DdsFile(h, c.pixel), img)) << c.what;
        EXPECT_EQ(img.format, c.format) << c.what;
        EXPECT_EQ(PixelAt(img, 0, 0), c.argb) << c.what;
    }
}

TEST(DdsReader, FloatFormatsAreKeptAsTheyAre) {
    DdsHeader h;
    h.width = 2;
    h.height = 1;
    h.pfFlags = 0x4;
    h.fourCC = 114;   // R32F
    const Bytes payload = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40};   // 1.0f, 2.0f
    Image img;
    ASSERT_TRUE(Load(DdsFile(h, payload), img));
    EXPECT_EQ(img.format, ImageFormat::R32F);
    EXPECT_EQ(img.pixels, payload);
    Image rgba;
    EXPECT_FALSE(plat::DecompressImage(img, rgba));
}

TEST(DdsReader, MipChainWithTopLevelsSkipped) {
    struct Case {
        uint32_t skip, width, levels, firstLevel;
    };
    // Skipping never removes the smallest level.
    const Case cases[] = {{0, 4, 3, 0}, {1, 2, 2, 1}, {2, 1, 1, 2}, {3, 1, 1, 2}, {100, 1, 1, 2}};
    for (const Case& c : cases) {
        Image img;
        ASSERT_TRUE(Load(ThreeLevelFile(), img, c.skip)) << c.skip;
        EXPECT_EQ(img.width, c.width) << c.skip;
        EXPECT_EQ(img.height, c.width) << c.skip;
        ASSERT_EQ(img.levels, c.levels) << c.skip;
        EXPECT_EQ(img.fileWidth, 4u);
        EXPECT_EQ(img.fileLevels, 3u);
        for (uint32_t level = 0; level < img.levels; ++level) {
            const plat::ImageSurface& s = img.Surface(0, level);
            EXPECT_EQ(s.width, std::max(1u, c.width >> level));
            EXPECT_EQ(PixelAt(img, s.width - 1, s.height - 1, 0, level), kLevelColour[c.firstLevel + level]);
        }
    }
}

TEST(DdsReader, MipCountCountsOnlyWhenFlaggedOrCapable) {
    DdsHeader stale = DdsHeader::Dxt("DXT1", 4, 4);
    stale.mipCount = 3;   // neither the flag nor the mipmap capability
    stale.flags &= ~0x20000u;
    Image img;
    ASSERT_TRUE(Load(DdsFile(stale, kRedBlueBlock), img));
    EXPECT_EQ(img.levels, 1u);

    DdsHeader capable = stale;
    capable.caps |= 0x400000;
    Bytes threeBlocks;
    for (int i = 0; i < 3; ++i) Append(threeBlocks, kRedBlueBlock);
    ASSERT_TRUE(Load(DdsFile(capable, threeBlocks), img));
    EXPECT_EQ(img.levels, 3u);
}

TEST(DdsReader, DxtMipChainSkipKeepsBlocksOfTheSmallerLevels) {
    // 8x8 DXT1 with 8x8 (4 blocks), 4x4 and 2x2 levels (one block each); the
    // last block differs so its position is checked.
    Bytes payload;
    for (int i = 0; i < 5; ++i) Append(payload, kRedBlueBlock);
    const Bytes last = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    Append(payload, last);
    Image img;
    ASSERT_TRUE(Load(DdsFile(DdsHeader::Dxt("DXT1", 8, 8, 3), payload), img, 1));
    EXPECT_EQ(img.width, 4u);
    EXPECT_EQ(img.levels, 2u);
    ASSERT_EQ(img.pixels.size(), 16u);
    EXPECT_EQ(Bytes(img.pixels.begin() + 8, img.pixels.end()), last);
}

TEST(DdsReader, CubeMapHasSixFacesInOrder) {
    // R8G8B8 cube, 2x2 with two levels per face; face f is filled with f+1.
    Bytes payload;
    for (uint8_t face = 0; face < 6; ++face)
        for (int px = 0; px < 5; ++px) Append(payload, {uint8_t(face + 1), 0, 0});
    DdsHeader h = DdsHeader::Rgb(24, 0xFF0000, 0xFF00, 0xFF, 0, 2, 2, 2);
    h.caps2 = 0x200 | 0xFC00;
    Image img;
    ASSERT_TRUE(Load(DdsFile(h, payload), img));
    EXPECT_TRUE(img.IsCube());
    EXPECT_EQ(img.levels, 2u);
    EXPECT_EQ(img.format, ImageFormat::X8R8G8B8);
    for (uint32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(PixelAt(img, 1, 1, face, 0), 0xFF000000u | (face + 1)) << face;
        EXPECT_EQ(PixelAt(img, 0, 0, face, 1), 0xFF000000u | (face + 1)) << face;
    }
    Image low;
    ASSERT_TRUE(Load(DdsFile(h, payload), low, 2));
    EXPECT_EQ(low.levels, 1u);
    EXPECT_EQ(low.width, 1u);
    EXPECT_EQ(PixelAt(low, 0, 0, 5, 0), 0xFF000006u);
}

TEST(DdsReader, HostileHeadersAreRefusedWithOneLine) {
    const Bytes block = kRedBlueBlock;
    auto dxt = [](auto change) {
        DdsHeader h = DdsHeader::Dxt("DXT1", 4, 4);
        change(h);
        return h;
    };
    Bytes wellFormed = DdsFile(DdsHeader::Dxt("DXT1", 4, 4), block);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"magic only", {'D', 'D', 'S', ' '}},
        {"header cut short", Bytes(wellFormed.begin(), wellFormed.begin() + 100)},
        {"wrong header size", DdsFile(dxt([](DdsHeader& h) { h.size = 100; }), block)},
        {"wrong pixel format size", DdsFile(dxt([](DdsHeader& h) { h.pfSize = 0; }), block)},
        {"zero width", DdsFile(dxt([](DdsHeader& h) { h.width = 0; }), block)},
        {"absurd height", DdsFile(dxt([](DdsHeader& h) { h.height = 0x40000000; }), block)},
        {"absurd width", DdsFile(dxt([](DdsHeader& h) { h.width = 0xFFFFFFFF; }), block)},
        {"mip count beyond a full chain", DdsFile(dxt([](DdsHeader& h) { h.Mips(20); }), block)},
        {"mip count beyond the data", DdsFile(dxt([](DdsHeader& h) { h.Mips(3); }), block)},
        {"data cut short", Bytes(wellFormed.begin(), wellFormed.end() - 1)},
        {"no data", Bytes(wellFormed.begin(), wellFormed.begin() + 128)},
        {"volume", DdsFile(dxt([](DdsHeader& h) { h.caps2 = 0x200000; h.depth = 2; h.flags |= 0x800000; }), block)},
        {"extended header", DdsFile(dxt([](DdsHeader& h) { h.fourCC = FourCC("DX10"); }), block)},
        {"unknown four-character code", DdsFile(dxt([](DdsHeader& h) { h.fourCC = FourCC("ATI2"); }), block)},
        {"cube with five faces", DdsFile(dxt([](DdsHeader& h) { h.caps2 = 0x200 | 0x7C00; }), Bytes(48, 0))},
        {"cube not square", DdsFile(dxt([](DdsHeader& h) { h.caps2 = 0x200 | 0xFC00; h.width = 8; }), Bytes(96, 0))},
        {"cube data for one face", DdsFile(dxt([](DdsHeader& h) { h.caps2 = 0x200 | 0xFC00; }), block)},
        {"12 bits per pixel", DdsFile(DdsHeader::Rgb(12, 0xF00, 0xF0, 0xF, 0), Bytes(24, 0))},
        {"mask beyond the pixel", DdsFile(DdsHeader::Rgb(16, 0xFF0000, 0xFF00, 0xFF, 0), Bytes(32, 0))},
        {"no format flags", DdsFile(dxt([](DdsHeader& h) { h.pfFlags = 0; }), block)},
    };
    for (const Case& c : cases) {
        LogCatcher log;
        Image img;
        img.width = 99;   // a failed load leaves nothing of an earlier picture behind
        EXPECT_FALSE(Load(c.file, img, 0, "hostile.dds")) << c.what;
        EXPECT_TRUE(img.Empty()) << c.what;
        EXPECT_EQ(img.width, 0u) << c.what;
        ASSERT_EQ(log.Lines().size(), 1u) << c.what;
        EXPECT_NE(log.Lines()[0].find("hostile.dds"), std::string::npos) << log.Lines()[0];
    }
}

} // namespace
