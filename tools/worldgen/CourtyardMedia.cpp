// The outdoor courtyard's meshes (the paved ground, the brick walls round the
// yard, a crate, the oil drum that smokes, the rain marker and a free-standing
// wall of limewashed brick), its cobble and limewash textures with their
// normal maps, and the effects' own mesh: the debris an explosion throws.
#include "tools/worldgen/WorldMedia.h"

#include <algorithm>
#include <cmath>

namespace worldgen {

using texgen::Grain;
using texgen::Paint;
using texgen::Shade;

namespace {

// One wall of the yard as a slab: its inner face towards the yard, its outer
// face, its top and its two ends, so it looks whole from either side.
void WallSlab(MeshBuilder& b, const Vec3& lo, const Vec3& hi) { b.Box(lo, hi, 128, 0); }

// An oil drum of sixteen staves, its origin at the middle of its lid, where
// whatever burns inside it shows: the drum reaches down from there.
MeshBuilder OilDrum() {
    constexpr int kSides = 16;
    MeshBuilder b;
    for (int i = 0; i < kSides; ++i) {
        const float t0 = float(i) / kSides, t1 = float(i + 1) / kSides;
        const Vec3 side[4] = {OnCircle(kDrumRadius, t0, -kDrumHeight), OnCircle(kDrumRadius, t1, -kDrumHeight),
                              OnCircle(kDrumRadius, t1, 0), OnCircle(kDrumRadius, t0, 0)};
        const float uv[4][2] = {{t0 * 4, 1}, {t1 * 4, 1}, {t1 * 4, 0}, {t0 * 4, 0}};
        b.Quad(side, uv, Normalize(OnCircle(1, (t0 + t1) / 2, 0)), 0);
        for (float y : {-kDrumHeight, 0.0f}) {
            const Vec3 cap[3] = {{0, y, 0}, OnCircle(kDrumRadius, t0, y), OnCircle(kDrumRadius, t1, y)};
            float capUV[3][2];
            for (int c = 0; c < 3; ++c) capUV[c][0] = cap[c].x / 48 + 0.5f, capUV[c][1] = cap[c].z / 48 + 0.5f;
            b.Triangle(cap, capUV, {0, y < 0 ? -1.0f : 1.0f, 0}, 0);
        }
    }
    // Two rolling hoops round the drum, a little proud of it.
    for (float at : {-kDrumHeight * 0.3f, -kDrumHeight * 0.7f}) {
        for (int i = 0; i < kSides; ++i) {
            const float t0 = float(i) / kSides, t1 = float(i + 1) / kSides;
            const Vec3 hoop[4] = {OnCircle(kDrumRadius + 1.5f, t0, at - 2), OnCircle(kDrumRadius + 1.5f, t1, at - 2),
                                  OnCircle(kDrumRadius + 1.5f, t1, at + 2), OnCircle(kDrumRadius + 1.5f, t0, at + 2)};
            const float uv[4][2] = {{t0, 0.9f}, {t1, 0.9f}, {t1, 1}, {t0, 1}};
            b.Quad(hoop, uv, Normalize(OnCircle(1, (t0 + t1) / 2, 0)), 0);
        }
    }
    return b;
}

// A chunk of broken masonry about 10 across: a wedge with a slanted top, its
// origin inside it, so that it tumbles about itself.
MeshBuilder Debris() {
    MeshBuilder b;
    const Vec3 p[6] = {{-5, -3, -4}, {5, -3, -3}, {0, -3, 5}, {-4, 3, -3}, {4, 1, -2}, {1, 4, 4}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float tri[3][2] = {{0, 0}, {1, 0}, {0.5f, 1}};
    auto face3 = [&](int a, int c, int d) {
        const Vec3 corners[3] = {p[a], p[c], p[d]};
        Vec3 n = Normalize(Cross(p[c] - p[a], p[d] - p[a]));
        // Outward: away from the middle of the chunk.
        const Vec3 middle = (p[a] + p[c] + p[d]) * (1.0f / 3.0f);
        if (Dot(n, middle) < 0) n = -n;
        b.Triangle(corners, tri, n, 0);
    };
    auto face4 = [&](int a, int c, int d, int e) {
        const Vec3 corners[4] = {p[a], p[c], p[d], p[e]};
        Vec3 n = Normalize(Cross(p[c] - p[a], p[e] - p[a]));
        const Vec3 middle = (p[a] + p[c] + p[d] + p[e]) * 0.25f;
        if (Dot(n, middle) < 0) n = -n;
        b.Quad(corners, uv, n, 0);
    };
    face3(0, 1, 2);     // bottom
    face3(3, 4, 5);     // top
    face4(0, 1, 4, 3);  // the three sides
    face4(1, 2, 5, 4);
    face4(2, 0, 3, 5);
    return b;
}

// Cobbles of 16 texels in rows offset by half a stone: a low dome on each
// stone, 0 in the joints.
constexpr int kCobble = 16;
float CobbleHeight(int x, int y) {
    const int row = y / kCobble;
    const int xs = (x + ((row & 1) ? kCobble / 2 : 0)) % kCobble;
    const int ys = y % kCobble;
    const float dx = (xs + 0.5f - kCobble / 2.0f) / (kCobble / 2.0f);
    const float dy = (ys + 0.5f - kCobble / 2.0f) / (kCobble / 2.0f);
    const float d = std::max(std::fabs(dx), std::fabs(dy)) * 0.6f + std::sqrt(dx * dx + dy * dy) * 0.4f;
    return std::max(0.0f, (1.0f - d) * 4.0f);
}

// Limewashed brickwork: courses of bricks 32 by 16 texels in rows offset by
// half a brick under a coat of whitewash that fills the joints part way, and
// patches where the wash has flaked off and the red brick shows. Everything
// wraps at the 128-texel edge, so the wall tiles without a seam.
constexpr int kWash = 128, kWashBrickWidth = 32, kWashBrickHeight = 16, kWashJoint = 2;

// Value noise on a lattice of `cells` a side that wraps with the picture.
float WrappedNoise(int x, int y, int cells, int seed) {
    const float step = float(kWash) / float(cells);
    const float fx = float(x) / step, fy = float(y) / step;
    const int ix = int(fx), iy = int(fy);
    const float tx = fx - float(ix), ty = fy - float(iy);
    auto at = [&](int cx, int cy) {
        return float(Grain((cx % cells) + seed * 31, (cy % cells) - seed * 17, 500) + 500) / 1000.0f;
    };
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// How far a texel lies inside its brick, in texels from the nearest joint
// (0 in the joint).
int InsideBrick(int x, int y) {
    const int row = y / kWashBrickHeight;
    const int bx = (x + ((row & 1) ? kWashBrickWidth / 2 : 0)) % kWashBrickWidth;
    const int by = y % kWashBrickHeight;
    const int edge = std::min(std::min(bx, kWashBrickWidth - 1 - bx), std::min(by, kWashBrickHeight - 1 - by));
    return std::max(0, edge - kWashJoint + 1);
}

// Where the wash has flaked off the bricks.
bool Flaked(int x, int y) {
    return WrappedNoise(x, y, 8, 3) * 0.75f + WrappedNoise(x, y, 16, 4) * 0.25f > 0.66f;
}

float PlasterHeight(int x, int y) {
    const float brick = std::min(1.0f, float(InsideBrick(x, y)) / 2.0f);
    // The wash fills the joints part way and lies a little proud of the
    // bricks; where it has gone, the bare brick lies lower.
    const float wash = Flaked(x, y) ? 0.0f : 0.8f;
    return brick * 2.0f + (1.0f - brick) * 0.7f + wash + float(Grain(x, y, 2)) * 0.1f;
}

uint32_t PlasterColour(int x, int y) {
    const bool joint = InsideBrick(x, y) == 0;
    const int tone = int((WrappedNoise(x, y, 4, 5) - 0.5f) * 24.0f);
    if (Flaked(x, y)) {
        // Bare brick, each a little different, and its grey mortar.
        const int row = y / kWashBrickHeight;
        const int brick = ((x + ((row & 1) ? kWashBrickWidth / 2 : 0)) / kWashBrickWidth) % (kWash / kWashBrickWidth);
        return joint ? Shade(0xFF8E887Cu, Grain(x, y, 5)) : Shade(0xFF9A5038u, Grain(brick, row, 12) + Grain(x, y, 6));
    }
    // Whitewash, greyer in the joints, with faint streaks run down by rain.
    const int streak = std::min(0, Grain(x / 3, 0, 10) + 4);
    return Shade(joint ? 0xFFBDB6A8u : 0xFFE8E4DAu, tone + streak + Grain(x, y, 3));
}

}  // namespace

std::vector<WorldMesh> CourtyardMeshes() {
    const float w = kYardHalf, t = kYardWallThickness, h = kYardWallHeight, g = kGroundHalf;
    std::vector<WorldMesh> out;

    MeshBuilder ground;
    ground.AxisQuad(1, 0, {-g, 0, -g}, {g, 0, g}, true, 128, 0);
    out.push_back(WorldMesh{"meshes/courtyard/ground.x", ground.Build(), {Textured("bruk.tga")}});

    // Four slabs round the yard, the side walls running the whole length so
    // the corners close.
    MeshBuilder walls;
    WallSlab(walls, {-w - t, 0, w}, {w + t, h, w + t});
    WallSlab(walls, {-w - t, 0, -w - t}, {w + t, h, -w});
    WallSlab(walls, {-w - t, 0, -w}, {-w, h, w});
    WallSlab(walls, {w, 0, -w}, {w + t, h, w});
    out.push_back(WorldMesh{"meshes/courtyard/walls.x", walls.Build(), {Textured("sciana.tga")}});

    // A crate 80 units on a side standing on its origin.
    MeshBuilder crate;
    crate.Box({-40, 0, -40}, {40, 80, 40}, 80, 0);
    out.push_back(WorldMesh{"meshes/courtyard/crate.x", crate.Build(), {Textured("skrzynia.tga")}});

    out.push_back(WorldMesh{"meshes/courtyard/drum.x", OilDrum().Build(), {Textured("drzwi.tga")}});

    // What switches the rain on: any object named "Rain"; this one is a small
    // box hidden under the ground.
    MeshBuilder marker;
    marker.Box({-4, -4, -4}, {4, 4, 4}, 8, 0);
    out.push_back(WorldMesh{"meshes/courtyard/rain_marker.x", marker.Build(), {Textured("sciana_b.tga")}});

    // A wall of limewashed brick standing free in the yard, for the sun to light and
    // to cast its shadow on the cobbles.
    MeshBuilder lowWall;
    lowWall.Box({-kLowWallHalfLength, 0, -kLowWallHalfThickness},
                {kLowWallHalfLength, kLowWallHeight, kLowWallHalfThickness}, 128, 0);
    out.push_back(WorldMesh{"meshes/courtyard/murek.x", lowWall.Build(), {Textured("tynk.tga")}});
    return out;
}

std::vector<WorldMesh> EffectMeshes() {
    std::vector<WorldMesh> out;
    out.push_back(WorldMesh{"meshes/fx/odlamek.x", Debris().Build(), {Textured("sciana_b.tga")}});
    return out;
}

std::vector<texgen::SampleTexture> CourtyardTextures() {
    constexpr int kSize = 128;
    std::vector<texgen::SampleTexture> out;
    out.push_back({"textures/bruk.tga", Paint(kSize, [](int x, int y) {
                       const float height = CobbleHeight(x, y);
                       if (height <= 0) return Shade(0xFF3A3632u, Grain(x, y, 4));
                       // Each stone a little different in tone.
                       const int row = y / kCobble;
                       const int stone = ((x + ((row & 1) ? kCobble / 2 : 0)) / kCobble) % (kSize / kCobble);
                       const int tone = Grain(stone, row, 14);
                       return Shade(0xFF77726Au, tone + int(height * 3.0f) + Grain(x, y, 5));
                   })});
    out.push_back({"textures/bruk_normal.tga", NormalsFromHeight(kSize, 0.3f, CobbleHeight)});
    out.push_back({"textures/tynk.tga", Paint(kWash, PlasterColour)});
    out.push_back({"textures/tynk_normal.tga", NormalsFromHeight(kWash, 0.35f, PlasterHeight)});
    return out;
}

}  // namespace worldgen
