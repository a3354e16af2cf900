// The backgrounds of the level-end, chapter and end-game screens: opaque, each
// mostly its own colour (so a screenshot tells the screens apart), and the
// cursor: its tip at the top-left, clear around the arrow.
#include "tools/texgen/ScreenPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

using namespace texgen;

// Within a small distance of the colour in every channel.
bool Near(uint32_t a, uint32_t b, int within) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > within) return false;
    return true;
}

TEST(ScreenPictures, EachIsMostlyItsOwnColour) {
    const struct {
        const char* path;
        uint32_t colour;
    } expected[] = {
        {"misc/bmp/stats.bmp", kStatsColour},
        {"misc/bmp/stats1.bmp", kMultiStatsColour},
        {"misc/bmp/new_chapter.bmp", kChapterColour},
        {"misc/bmp/end_game.bmp", kEndGameColour},
    };
    const std::vector<SampleTexture> pictures = ScreenPictures(256, 192);
    ASSERT_EQ(pictures.size(), std::size(expected));
    std::set<std::vector<uint8_t>> seen;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i].picture;
        EXPECT_EQ(pictures[i].path, expected[i].path);
        ASSERT_EQ(p.width, 256);
        ASSERT_EQ(p.height, 192);
        int opaque = 0, own = 0, others = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t c = p.At(x, y);
                opaque += (c >> 24) == 255;
                own += Near(c, expected[i].colour, 24);
                for (const auto& other : expected)
                    if (other.colour != expected[i].colour) others += Near(c, other.colour, 24);
            }
        EXPECT_EQ(opaque, 256 * 192) << expected[i].path;
        EXPECT_GT(own, 256 * 192 / 2) << expected[i].path;
        EXPECT_EQ(others, 0) << expected[i].path << ": no pixel could pass for another screen's";
        seen.insert(p.bgra);
    }
    EXPECT_EQ(seen.size(), pictures.size());
}

TEST(ScreenPictures, TheCursorPointsFromTheTopLeft) {
    const Picture cursor = ScreenCursor(32);
    EXPECT_EQ(cursor.At(0, 0) >> 24, 255u) << "the tip";
    EXPECT_EQ(cursor.At(31, 0) >> 24, 0u);
    EXPECT_EQ(cursor.At(0, 31) >> 24, 0u);
    EXPECT_EQ(cursor.At(31, 31) >> 24, 0u);
    EXPECT_EQ(cursor.At(8, 12), 0xFFFFFFFFu) << "white inside the arrow";
}

}  // namespace
