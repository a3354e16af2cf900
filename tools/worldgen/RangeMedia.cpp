// Building the shooting range's meshes: the hall with its bullet trap across
// the end wall, the target board on its two posts, the pool's sunken water and
// the notice board hung on each long wall; and drawing the bullet trap's
// texture and the notice board's texture, normal map and lightmap.
#include "tools/worldgen/WorldMedia.h"

#include <algorithm>
#include <cmath>

namespace worldgen {

using texgen::Grain;
using texgen::Paint;
using texgen::Shade;

namespace {

// The hall seen from inside: floor, ceiling, the two long walls, the wall
// behind the start and the end wall the far shots strike, faced with the
// dark bullet trap (material 3) against which their tracers show.
MeshBuilder Hall() {
    const float w = kRangeHalfWidth, h = kRangeHeight;
    MeshBuilder b;
    // The floor has a hole where the pool is; four pieces round it.
    const Vec3 pl = kRangePoolLo, ph = kRangePoolHi;
    b.AxisQuad(1, 0, {-w, 0, kRangeBack}, {w, 0, pl.z}, true, 128, 0);
    b.AxisQuad(1, 0, {-w, 0, ph.z}, {w, 0, kRangeEnd}, true, 128, 0);
    b.AxisQuad(1, 0, {-w, 0, pl.z}, {pl.x, 0, ph.z}, true, 128, 0);
    b.AxisQuad(1, 0, {ph.x, 0, pl.z}, {w, 0, ph.z}, true, 128, 0);
    b.AxisQuad(1, h, {-w, h, kRangeBack}, {w, h, kRangeEnd}, false, 256, 1);
    b.AxisQuad(0, -w, {-w, 0, kRangeBack}, {-w, h, kRangeEnd}, true, 128, 2);
    b.AxisQuad(0, w, {w, 0, kRangeBack}, {w, h, kRangeEnd}, false, 128, 2);
    b.AxisQuad(2, kRangeBack, {-w, 0, kRangeBack}, {w, h, kRangeBack}, true, 128, 2);
    b.AxisQuad(2, kRangeEnd, {-w, 0, kRangeEnd}, {w, h, kRangeEnd}, false, 128, 3);
    return b;
}

// The board: a slab whose face towards the start carries the target once,
// edges and back in plain wood, on two posts down to the floor.
MeshBuilder Board() {
    const float half = kRangeBoardHalf, mid = kRangeBoardMiddle, z = kRangeBoard;
    const float back = z + kRangeBoardThickness;
    MeshBuilder b;
    const Vec3 face[4] = {{-half, mid + half, z}, {half, mid + half, z}, {half, mid - half, z}, {-half, mid - half, z}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    b.Quad(face, uv, {0, 0, -1}, 0);
    b.AxisQuad(2, back, {-half, mid - half, z}, {half, mid + half, back}, true, 64, 1);
    b.AxisQuad(0, -half, {-half, mid - half, z}, {-half, mid + half, back}, false, 64, 1);
    b.AxisQuad(0, half, {half, mid - half, z}, {half, mid + half, back}, true, 64, 1);
    b.AxisQuad(1, mid + half, {-half, mid + half, z}, {half, mid + half, back}, true, 64, 1);
    b.AxisQuad(1, mid - half, {-half, mid - half, z}, {half, mid - half, back}, false, 64, 1);
    for (float x : {-half + 8, half - 24}) b.Box({x, 0, back}, {x + 16, mid - half, back + 16}, 64, 1);
    return b;
}

// The pool: the water's surface a little below the floor, its sides and bed.
MeshBuilder Pool() {
    const Vec3 lo = kRangePoolLo, hi = kRangePoolHi;
    const float bed = -kRangePoolDepth, surface = -4.0f;
    MeshBuilder b;
    b.AxisQuad(1, surface, {lo.x, surface, lo.z}, {hi.x, surface, hi.z}, true, 64, 0);
    b.AxisQuad(1, bed, {lo.x, bed, lo.z}, {hi.x, bed, hi.z}, true, 64, 1);
    b.AxisQuad(0, lo.x, {lo.x, bed, lo.z}, {lo.x, 0, hi.z}, true, 64, 1);
    b.AxisQuad(0, hi.x, {hi.x, bed, lo.z}, {hi.x, 0, hi.z}, false, 64, 1);
    b.AxisQuad(2, lo.z, {lo.x, bed, lo.z}, {hi.x, 0, lo.z}, true, 64, 1);
    b.AxisQuad(2, hi.z, {lo.x, bed, hi.z}, {hi.x, 0, hi.z}, false, 64, 1);
    return b;
}

// The notice board: a slab kNoticeWidth along z, kNoticeHeight high and
// kNoticeDepth thick, its back on the local origin's plane x = 0 and its face
// towards +x, standing on y = 0, centred on z = 0. The face carries the whole
// texture once; the edges and the back repeat it every 64 units. Its lightmap
// twin has the same vertices in the same order, each face mapped once onto the
// lightmap.
MeshBuilder NoticeBoard(bool lightmap) {
    const float w = kNoticeWidth / 2, h = kNoticeHeight, d = kNoticeDepth;
    MeshBuilder b;
    // Seen from +x the board's right is -z.
    const Vec3 face[4] = {{d, h, w}, {d, h, -w}, {d, 0, -w}, {d, 0, w}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    b.Quad(face, uv, {1, 0, 0}, 0);
    const float tile = lightmap ? std::max(kNoticeWidth, kNoticeHeight) : 64.0f;
    b.AxisQuad(0, 0, {0, 0, -w}, {0, h, w}, false, tile, 0);
    b.AxisQuad(1, h, {0, h, -w}, {d, h, w}, true, tile, 0);
    b.AxisQuad(1, 0, {0, 0, -w}, {d, 0, w}, false, tile, 0);
    b.AxisQuad(2, w, {0, 0, w}, {d, h, w}, true, tile, 0);
    b.AxisQuad(2, -w, {0, 0, -w}, {d, h, -w}, false, tile, 0);
    return b;
}

// The notice board's relief in texels of 128: a raised wooden frame 10 wide
// and, on the green baize, four sheets of paper lying a little proud.
constexpr int kNoticeTexture = 128, kNoticeFrame = 10;
struct Sheet {
    int x0, y0, x1, y1;
};
constexpr Sheet kSheets[] = {{20, 18, 56, 62}, {66, 22, 106, 58}, {24, 72, 62, 110}, {72, 68, 104, 108}};

float NoticeHeight(int x, int y) {
    const int edge = std::min(std::min(x, kNoticeTexture - 1 - x), std::min(y, kNoticeTexture - 1 - y));
    if (edge < kNoticeFrame) return 3.0f;
    for (const Sheet& s : kSheets)
        if (x >= s.x0 && x < s.x1 && y >= s.y0 && y < s.y1) return 1.0f;
    return 0.0f;
}

// The bullet trap: upright lamellas of black rubber, 16 texels wide, each a
// little lighter along its left edge and parted from the next by a dark gap.
// Dark, so that the tracers flying into it show.
constexpr int kTrapTexture = 128, kLamella = 16;
uint32_t TrapTexel(int x, int y) {
    const int across = x % kLamella;
    if (across == kLamella - 1) return Shade(0xFF0E0D0Cu, Grain(x, y, 2));    // the gap
    if (across < 2) return Shade(0xFF302E2Bu, Grain(x, y, 3));                 // the lit edge
    return Shade(0xFF1E1D1Bu, Grain(x / 2, y / 3, 3));
}

}  // namespace

std::vector<texgen::SampleTexture> RangeTextures() {
    std::vector<texgen::SampleTexture> out;
    out.push_back({"textures/strzelnica/kulochwyt.tga", Paint(kTrapTexture, TrapTexel)});
    out.push_back({"textures/strzelnica/tablica.tga", Paint(kNoticeTexture, [](int x, int y) {
                       const float height = NoticeHeight(x, y);
                       if (height >= 3.0f) return Shade(0xFF7A4E26u, Grain(x / 3, y, 7));   // the frame
                       if (height >= 1.0f) {
                           // Paper, with a few grey lines of writing.
                           const bool line = y % 6 == 0 && x % 37 > 4;
                           return Shade(line ? 0xFF9A9A96u : 0xFFE6E2D6u, Grain(x, y, 3));
                       }
                       return Shade(0xFF2E5A3Cu, Grain(x, y, 5));   // the baize
                   })});
    out.push_back({"textures/strzelnica/tablica_normal.tga", NormalsFromHeight(kNoticeTexture, 0.35f, NoticeHeight)});
    // The light baked for the board on the left wall: the far lamp's pool,
    // brightest high up towards it and falling off across the board.
    constexpr int kLightmap = 64;
    out.push_back({"textures/strzelnica/tablica_lightmap.tga", Paint(kLightmap, [](int x, int y) {
                       const float dx = float(x) / (kLightmap - 1) - 0.2f, dy = float(y) / (kLightmap - 1) - 0.1f;
                       const float light = std::clamp(1.0f - 0.7f * std::sqrt(dx * dx + dy * dy), 0.25f, 1.0f);
                       const uint32_t level = uint32_t(std::lround(light * 255.0f));
                       return 0xFF000000u | level << 16 | level << 8 | level;
                   })});
    return out;
}

std::vector<WorldMesh> RangeMeshes() {
    std::vector<WorldMesh> out;
    out.push_back(WorldMesh{"meshes/strzelnica/hala.x", Hall().Build(),
                            {Textured("posadzka.tga"), Textured("sufit.tga"), Textured("sciana.tga"),
                             Textured("kulochwyt.tga")}});
    out.push_back(
        WorldMesh{"meshes/strzelnica/tarcza.x", Board().Build(), {Textured("tarcza.tga"), Textured("skrzynia.tga")}});
    out.push_back(
        WorldMesh{"meshes/strzelnica/basen.x", Pool().Build(), {Textured("woda.tga"), Textured("sciana_b.tga")}});
    out.push_back(WorldMesh{"meshes/strzelnica/tablica.x", NoticeBoard(false).Build(), {Textured("tablica.tga")}});
    out.push_back(
        WorldMesh{"meshes/strzelnica/tablica_lightmap.x", NoticeBoard(true).Build(), {Textured("tablica.tga")}});
    return out;
}

}  // namespace worldgen
