// Building the shooting range's meshes: the hall, the target board on its two
// posts and the pool's sunken water.
#include "tools/worldgen/WorldMedia.h"

namespace worldgen {

namespace {

// The hall seen from inside: floor, ceiling, the two long walls, the wall
// behind the start and the end wall the far shots strike.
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
    b.AxisQuad(2, kRangeEnd, {-w, 0, kRangeEnd}, {w, h, kRangeEnd}, false, 128, 2);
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

}  // namespace

std::vector<WorldMesh> RangeMeshes() {
    std::vector<WorldMesh> out;
    out.push_back(WorldMesh{"meshes/strzelnica/hala.x", Hall().Build(),
                            {Textured("posadzka.tga"), Textured("sufit.tga"), Textured("sciana.tga")}});
    out.push_back(
        WorldMesh{"meshes/strzelnica/tarcza.x", Board().Build(), {Textured("tarcza.tga"), Textured("skrzynia.tga")}});
    out.push_back(
        WorldMesh{"meshes/strzelnica/basen.x", Pool().Build(), {Textured("woda.tga"), Textured("sciana_b.tga")}});
    return out;
}

}  // namespace worldgen
