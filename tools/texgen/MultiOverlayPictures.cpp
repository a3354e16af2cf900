// Drawing the multiplayer overlay's pictures.
#include "tools/texgen/MultiOverlayPictures.h"

#include "tools/texgen/Shapes.h"

#include <cmath>
#include <string>

namespace texgen {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kDark = 0xC0101010;

// A plug pulled out of its socket with a warning stripe, 128 x 64.
Picture ConnectionSign() {
    Picture p = Blank(128, 64);
    Frame(p, 0, 0, 128, 64, 3, 8, 0xFFD02020, kDark);
    FillRect(p, 22, 24, 46, 40, kWhite);   // the plug
    FillRect(p, 46, 27, 56, 30, kWhite);
    FillRect(p, 46, 34, 56, 37, kWhite);
    FillRect(p, 82, 20, 106, 44, kWhite);  // the socket
    FillRect(p, 86, 26, 94, 30, kDark);
    FillRect(p, 86, 34, 94, 38, kDark);
    Stroke(p, 60, 16, 76, 48, 2, 0xFFD02020);
    return p;
}

// A clock face with two hands, 128 x 76.
Picture Clock() {
    Picture p = Blank(128, 76);
    Ring(p, 64, 30, 20, 24, kWhite);
    Stroke(p, 64, 30, 64, 14, 2, kWhite);
    Stroke(p, 64, 30, 76, 36, 2, kWhite);
    return p;
}

// A team's flag on its pole, 96 x 48, the cloth in the team's colour.
Picture TeamFlag(uint32_t colour) {
    Picture p = Blank(96, 48);
    Frame(p, 0, 0, 96, 48, 2, 4, kWhite, kDark);
    FillRect(p, 14, 6, 18, 44, kWhite);
    FillTriangle(p, 18, 7, 60, 16, 18, 26, colour);
    return p;
}

// A team's points: a five-pointed star in the team's colour, 96 x 48.
Picture TeamPoints(uint32_t colour) {
    Picture p = Blank(96, 48);
    Frame(p, 0, 0, 96, 48, 2, 4, kWhite, kDark);
    const float cx = 34, cy = 25, outer = 17, inner = 7;
    float xs[10], ys[10];
    for (int i = 0; i < 10; ++i) {
        const float r = (i % 2) ? inner : outer;
        const float a = -1.5707963f + 3.14159265f * i / 5.f;
        xs[i] = cx + r * std::cos(a);
        ys[i] = cy + r * std::sin(a);
    }
    for (int i = 0; i < 10; ++i) FillTriangle(p, cx, cy, xs[i], ys[i], xs[(i + 1) % 10], ys[(i + 1) % 10], colour);
    return p;
}

// The scoreboard's column heads, 96 x 48: crossed sights (frags), a cross on
// a grave mound (deaths).
Picture ColumnHead(bool deaths) {
    Picture p = Blank(96, 48);
    if (deaths) {
        Disc(p, 48, 44, 14, kWhite);
        FillRect(p, 46, 8, 50, 34, kWhite);
        FillRect(p, 38, 14, 58, 18, kWhite);
    } else {
        Ring(p, 48, 24, 12, 15, kWhite);
        Stroke(p, 48, 4, 48, 44, 1.5f, kWhite);
        Stroke(p, 28, 24, 68, 24, 1.5f, kWhite);
    }
    return p;
}

// A row's backing: see-through, the first row's lighter than the other's.
Picture RowBacking(bool light) {
    Picture p = Blank(32, 32);
    FillRect(p, 0, 0, 32, 32, light ? 0x90505860 : 0x90282C30);
    FillRect(p, 0, 31, 32, 32, 0xA0A0A0A0);
    return p;
}

} // namespace

std::vector<SampleTexture> MultiOverlayPictures() {
    return {
        {"misc/ico_multi_connection.tga", ConnectionSign()},
        {"misc/ico_multi_tab_time.tga", Clock()},
        {"misc/ico_multi_flag_mercs.tga", TeamFlag(kMercsRed)},
        {"misc/ico_multi_flag_marines.tga", TeamFlag(kMarinesBlue)},
        {"misc/ico_multi_points_mercs.tga", TeamPoints(kMercsRed)},
        {"misc/ico_multi_points_marines.tga", TeamPoints(kMarinesBlue)},
        {"misc/ico_multi_tab_frags.tga", ColumnHead(false)},
        {"misc/ico_multi_tab_deaths.tga", ColumnHead(true)},
        {"misc/ico_multi_b0.tga", RowBacking(false)},
        {"misc/ico_multi_b1.tga", RowBacking(true)},
    };
}

} // namespace texgen
