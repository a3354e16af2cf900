// The loading pictures: opaque, each its own, dark under the progress bar, and
// read back by the game's image reader the right way up; the start-up dialog's
// picture.
#include "platform/image/BmpWriter.h"
#include "platform/image/Image.h"
#include "tools/texgen/LoadingPictures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace texgen;

TEST(LoadingPictures, OpaqueDistinctAndDarkUnderTheBar) {
    std::set<std::vector<uint8_t>> seen;
    for (int i = 0; i < kLoadingPictureCount; ++i) {
        Picture p = LoadingPicture(i, 128, 96);
        ASSERT_EQ(p.width, 128);
        ASSERT_EQ(p.height, 96);
        int opaque = 0, lit = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                opaque += (p.At(x, y) >> 24) == 255;
                lit += (p.At(x, y) & 0xFFFFFF) != 0;
            }
        EXPECT_EQ(opaque, 128 * 96) << i;
        EXPECT_GT(lit, 128 * 96 / 2) << i << ": a picture, not a black screen";
        // The progress bar's frame sits at 718..726 of 768: black there.
        for (int x = 0; x < p.width; ++x) EXPECT_EQ(p.At(x, 96 * 722 / 768) & 0xFFFFFF, 0u) << i << " x " << x;
        seen.insert(p.bgra);
    }
    EXPECT_EQ(seen.size(), size_t(kLoadingPictureCount));
    EXPECT_EQ(LoadingPicture(12, 16, 12).bgra, LoadingPicture(2, 16, 12).bgra) << "indices wrap";
    EXPECT_EQ(LoadingPicturePath(7), "misc/briefing/7.bmp");
}

TEST(LoadingPictures, BitmapReadsBackTopRowFirst) {
    Picture p = LoadingPicture(0, 64, 48);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::EncodeBmp(p.bgra.data(), 64, 48, 64 * 4, 24, bytes));
    plat::Image img;
    ASSERT_TRUE(plat::LoadImageMemory(bytes.data(), bytes.size(), "0.bmp", img));
    ASSERT_EQ(img.width, 64u);
    for (int y : {0, 20, 47}) {
        const uint8_t* row = img.Data(0, 0) + size_t(y) * img.Surface(0, 0).rowPitch;
        for (int x : {0, 31, 63})
            for (int c = 0; c < 3; ++c) EXPECT_EQ(row[x * 4 + c], p.bgra[(size_t(y) * 64 + size_t(x)) * 4 + size_t(c)]);
    }
}

// The dialog's picture is a scene, not a flat fill: a bright planet in the
// sky, dark crags along the foot, and nothing see-through.
TEST(StartUpPicture, OpaqueWithABrightSkyAndADarkForeground) {
    Picture p = StartUpPicture(kStartUpPictureWidth, kStartUpPictureHeight);
    ASSERT_EQ(p.width, kStartUpPictureWidth);
    ASSERT_EQ(p.height, kStartUpPictureHeight);
    auto brightness = [&](int x, int y) {
        const uint32_t c = p.At(x, y);
        return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255);
    };
    int bright = 0, opaque = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            opaque += (p.At(x, y) >> 24) == 255;
            bright += brightness(x, y) > 300;
        }
    EXPECT_EQ(opaque, p.width * p.height);
    EXPECT_GT(bright, p.width * p.height / 20) << "the lit planet";
    for (int x = 0; x < p.width; x += 7) EXPECT_LT(brightness(x, p.height - 2), 60) << "the near crags at x " << x;
    EXPECT_EQ(StartUpPicture(64, 50).bgra, StartUpPicture(64, 50).bgra) << "the same picture on every run";
    EXPECT_EQ(std::string(kStartUpPicturePath), "misc/bmp/startup.bmp");
}

} // namespace
