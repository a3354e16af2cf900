// Targa and bitmap files through stb_image, loading through the path
// resolver, and the bitmap writer.
#include "platform/Bytes.h"
#include "platform/image/BmpWriter.h"
#include "tests/platform/image/ImageFixtures.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

using namespace imgtest;
using plat::Image;
using plat::ImageFormat;

// A 2x2 uncompressed Targa whose top row is red, green and bottom row blue,
// white (alpha 0x80 on white when 32-bit), stored in the given row order.
Bytes Tga(bool topLeftOrigin, int bits) {
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, 2);
    Put16(b, 2);
    b.push_back(uint8_t(bits));
    b.push_back(uint8_t((bits == 32 ? 8 : 0) | (topLeftOrigin ? 0x20 : 0)));
    const Bytes top = {0, 0, 255, 255, 0, 255, 0, 255};          // B, G, R, A: red, green
    const Bytes bottom = {255, 0, 0, 255, 255, 255, 255, 0x80};  // blue, white
    const Bytes* rows[2] = {&top, &bottom};
    if (!topLeftOrigin) std::swap(rows[0], rows[1]);
    for (const Bytes* row : rows) {
        for (int px = 0; px < 2; ++px)
            b.insert(b.end(), row->begin() + px * 4, row->begin() + px * 4 + bits / 8);
    }
    return b;
}

TEST(TgaReader, RowZeroIsTheTopWhateverTheOrigin) {
    for (int bits : {24, 32}) {
        for (bool topLeft : {false, true}) {
            Image img;
            ASSERT_TRUE(Load(Tga(topLeft, bits), img, 0, "a.tga")) << bits << topLeft;
            EXPECT_EQ(img.fileType, plat::ImageFileType::Tga);
            EXPECT_EQ(img.format, bits == 32 ? ImageFormat::A8R8G8B8 : ImageFormat::X8R8G8B8);
            EXPECT_EQ(img.levels, 1u);
            EXPECT_EQ(PixelAt(img, 0, 0), 0xFFFF0000u) << bits << topLeft;
            EXPECT_EQ(PixelAt(img, 1, 0), 0xFF00FF00u);
            EXPECT_EQ(PixelAt(img, 0, 1), 0xFF0000FFu);
            EXPECT_EQ(PixelAt(img, 1, 1), bits == 32 ? 0x80FFFFFFu : 0xFFFFFFFFu);
        }
    }
}

// A 2x2 run-length Targa, top row first: a run of two reds, then blue and
// white as literal pixels.
Bytes RleTga() {
    Bytes b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, 2);
    Put16(b, 2);
    Append(b, {24, 0x20});
    Append(b, {0x81, 0, 0, 255});
    Append(b, {0x01, 255, 0, 0, 255, 255, 255});
    return b;
}

TEST(TgaReader, RunLengthPictures) {
    Image img;
    ASSERT_TRUE(Load(RleTga(), img, 0, "rle.tga"));
    EXPECT_EQ(PixelAt(img, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(img, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(img, 0, 1), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(img, 1, 1), 0xFFFFFFFFu);
}

TEST(TgaReader, MipSkippingLeavesSinglePicturesAlone) {
    Image img;
    ASSERT_TRUE(Load(Tga(true, 32), img, 2, "a.tga"));
    EXPECT_EQ(img.width, 2u);
    EXPECT_EQ(img.levels, 1u);
}

TEST(BmpWriter, GoldenBytesOfATwoPixelPicture) {
    // Red, then green; 24-bit rows are padded to four bytes.
    const Bytes pixels = {0, 0, 255, 255, 0, 255, 0, 255};
    Bytes out;
    ASSERT_TRUE(plat::EncodeBmp(pixels.data(), 2, 1, 8, 24, out));
    Bytes expected = {'B', 'M'};
    for (uint32_t v : {62u, 0u, 54u, 40u, 2u, 1u}) Put32(expected, v);
    Put16(expected, 1);
    Put16(expected, 24);
    for (uint32_t v : {0u, 8u, 2835u, 2835u, 0u, 0u}) Put32(expected, v);
    Append(expected, {0, 0, 255, 0, 255, 0, 0, 0});
    EXPECT_EQ(out, expected);
}

TEST(BmpWriter, RefusesWhatItCannotWrite) {
    const Bytes pixels(16, 0);
    Bytes out;
    EXPECT_FALSE(plat::EncodeBmp(pixels.data(), 2, 2, 8, 16, out));
    EXPECT_FALSE(plat::EncodeBmp(pixels.data(), 0, 2, 8, 24, out));
    EXPECT_FALSE(plat::EncodeBmp(pixels.data(), 2, 2, 4, 24, out));   // pitch shorter than a row
    Image dxt;
    ASSERT_TRUE(dxt.Allocate(ImageFormat::DXT1, 4, 4, 1, 1));
    EXPECT_FALSE(plat::EncodeBmp(dxt, 24, out));
}

// The bitmap with its rows stored top row first, as its negative height says.
Bytes TopRowFirst(Bytes bmp) {
    const uint32_t offset = plat::LoadU32(&bmp[10]);
    const int32_t height = int32_t(plat::LoadU32(&bmp[22]));
    const size_t stride = (bmp.size() - offset) / size_t(height);
    for (int32_t row = 0; row < height / 2; ++row)
        std::swap_ranges(bmp.begin() + offset + row * stride, bmp.begin() + offset + (row + 1) * stride,
                         bmp.begin() + offset + (height - 1 - row) * stride);
    plat::StoreU32(&bmp[22], uint32_t(-height));
    return bmp;
}

TEST(BmpReader, WrittenBitmapsReadBackTopRowFirst) {
    // 3x2 (odd width, so 24-bit rows are padded) with distinct corners.
    Image src;
    ASSERT_TRUE(src.Allocate(ImageFormat::A8R8G8B8, 3, 2, 1, 1));
    const uint32_t colours[6] = {0xFFFF0000, 0x80808080, 0xFF00FF00, 0xFF0000FF, 0x40FFFFFF, 0xFF000000};
    for (int i = 0; i < 6; ++i) {
        Bytes px = Argb(colours[i]);
        std::copy(px.begin(), px.end(), src.pixels.begin() + i * 4);
    }
    for (int bits : {24, 32}) {
        Bytes written;
        ASSERT_TRUE(plat::EncodeBmp(src, bits, written));
        for (bool topDown : {false, true}) {
            // Bitmaps come with either row order; row 0 is the top once read.
            Image back;
            ASSERT_TRUE(Load(topDown ? TopRowFirst(written) : written, back, 0, "b.bmp")) << bits << topDown;
            EXPECT_EQ(back.fileType, plat::ImageFileType::Bmp);
            EXPECT_EQ(back.format, bits == 32 ? ImageFormat::A8R8G8B8 : ImageFormat::X8R8G8B8);
            ASSERT_EQ(back.width, 3u);
            ASSERT_EQ(back.height, 2u);
            for (uint32_t i = 0; i < 6; ++i) {
                uint32_t expected = bits == 32 ? colours[i] : (colours[i] | 0xFF000000);
                EXPECT_EQ(PixelAt(back, i % 3, i / 3), expected) << bits << topDown << " pixel " << i;
            }
        }
    }
}

TEST(ImageFiles, LoadGoesThroughThePathResolver) {
    test::TempTree tree;
    Bytes file = ThreeLevelFile();
    tree.Write("Textures/Wall.dds", std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    Image img;
    plat::ImageLoadOptions low;
    low.skipTopLevels = 2;
    ASSERT_TRUE(plat::LoadImageFile("textures\\WALL.dds", img, low));
    EXPECT_EQ(img.width, 1u);

    Image written;
    ASSERT_TRUE(written.Allocate(ImageFormat::X8R8G8B8, 2, 2, 1, 1));
    ASSERT_TRUE(plat::WriteBmpFile("shot.bmp", written));
    EXPECT_TRUE(tree.Exists("shot.bmp"));
    ASSERT_TRUE(plat::LoadImageFile("SHOT.BMP", img));
    EXPECT_EQ(img.width, 2u);
}

TEST(ImageFiles, DamagedOrMissingFilesAreRefusedWithOneLine) {
    Bytes hugeTga = Tga(true, 24);
    hugeTga[12] = 0xFF;   // width 65535
    hugeTga[13] = 0xFF;
    Bytes cutTga = Tga(false, 32);
    cutTga.resize(cutTga.size() - 5);
    Bytes cutRle = RleTga();
    cutRle.pop_back();
    // A run-length grey Targa of 1800 x 1800 whose header stops one byte short:
    // read as zeros, every pixel would be a packet of its own.
    const Bytes cutHeaderTga = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x07, 0x08, 0x07, 0x08};
    // A 2x2 colour-mapped Targa whose map's first entry is 4: the decoder skips
    // 4 bytes before the map, so the last pixels lie beyond the file.
    Bytes farMapTga = {0, 1, 1, 4, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0x20};
    Append(farMapTga, {0, 0, 255, 255, 0, 0, 0, 1, 1, 0});
    Bytes badBmp = {'B', 'M', 1, 2, 3};
    Bytes cutBmp;
    const Bytes four = Argb(0xFF123456, 4);
    ASSERT_TRUE(plat::EncodeBmp(four.data(), 2, 2, 8, 24, cutBmp));
    cutBmp.resize(cutBmp.size() - 3);
    Bytes hugeBmp;
    const Bytes pixel = Argb(0xFF123456);
    ASSERT_TRUE(plat::EncodeBmp(pixel.data(), 1, 1, 4, 24, hugeBmp));
    hugeBmp[22] = 0xFF;   // height 0x7FFFFF01
    hugeBmp[25] = 0x7F;
    // 6149 x 552 at 8 bits, its pixels said to start at byte 255 of 61, and a
    // compression field of 0xF6F6F6F6, which the decoder reads as none: 3.4
    // million pixels of zeros from past the end.
    const Bytes oddCompressionBmp = {
        'B', 'M', 0, 0, 0, 0x0A, 0, 1, 0, 0xFF, 0xFF, 0, 0, 0, 0x28, 0, 0, 0, 5, 0x18, 0, 0, 0x28, 2, 0, 0, 1, 0,
        8, 0, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0, 0, 0, 0x18, 0, 0x8A, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x21, 0x7C,
        0, 0, 0x13, 0, 0, 0, 2};
    Bytes hugeTopDownBmp = hugeBmp;
    plat::StoreU32(&hugeTopDownBmp[22], 0x80000000u);   // the most negative height, top row first
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"Targa wider than any texture", hugeTga},
        {"Targa cut short", cutTga},
        {"run-length Targa cut short", cutRle},
        {"colour-mapped Targa whose pixels end beyond the file", farMapTga},
        {"Targa header cut short", cutHeaderTga},
        {"bitmap header only", badBmp},
        {"bitmap cut short", cutBmp},
        {"bitmap taller than any texture", hugeBmp},
        {"top-down bitmap taller than any texture", hugeTopDownBmp},
        {"bitmap of an unknown compression cut short", oddCompressionBmp},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const Case& c : cases) {
        LogCatcher log;
        Image img;
        EXPECT_FALSE(Load(c.file, img, 0, "broken.tga")) << c.what;
        EXPECT_TRUE(img.Empty()) << c.what;
        ASSERT_EQ(log.Lines().size(), 1u) << c.what;
        EXPECT_NE(log.Lines()[0].find("broken.tga"), std::string::npos) << log.Lines()[0];
    }

    test::TempTree tree;
    LogCatcher log;
    Image img;
    EXPECT_FALSE(plat::LoadImageFile("textures\\missing.tga", img));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("missing.tga"), std::string::npos);
}

} // namespace
