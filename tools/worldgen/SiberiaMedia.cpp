// Building the Siberian hall's meshes: the hall, the ledge across it, the
// ladder up to the ledge and the wall switch.
#include "tools/worldgen/WorldMedia.h"

namespace worldgen {

namespace {

// The hall seen from inside: floor, ceiling and four walls.
MeshBuilder SiberiaHall() {
    const float w = kSiberiaHalfWidth, h = kSiberiaHeight, back = kSiberiaBack, end = kSiberiaEnd;
    MeshBuilder b;
    b.AxisQuad(1, 0, {-w, 0, back}, {w, 0, end}, true, 128, 0);
    b.AxisQuad(1, h, {-w, h, back}, {w, h, end}, false, 256, 1);
    b.AxisQuad(0, -w, {-w, 0, back}, {-w, h, end}, true, 128, 2);
    b.AxisQuad(0, w, {w, 0, back}, {w, h, end}, false, 128, 2);
    b.AxisQuad(2, back, {-w, 0, back}, {w, h, back}, true, 128, 2);
    b.AxisQuad(2, end, {-w, 0, end}, {w, h, end}, false, 128, 2);
    return b;
}

// The ledge: a block across the whole hall from its front face to the end
// wall, standing on its origin at the middle of the front face's foot.
MeshBuilder Ledge() {
    const float w = kSiberiaHalfWidth, h = kSiberiaLedgeHeight, depth = kSiberiaEnd - kSiberiaLedgeFace;
    MeshBuilder b;
    b.Box({-w, 0, 0}, {w, h, depth}, 128, 0);
    return b;
}

// The ladder: two rails and their rungs on a board that closes the gaps, so
// that a look at the ladder finds the ladder and not the wall behind it. Its
// origin is the middle of its height, on the wall it leans against (+z of it):
// the game takes its half height from its box and its top as origin plus
// that, and the player climbs it from 32 units in front of the origin and
// steps off 48 units past that point.
MeshBuilder Ladder() {
    const float half = kSiberiaLadderHalfHeight;
    MeshBuilder b;
    b.Box({-24, -half, -6}, {24, half, -2}, 64, 1);
    for (float x : {-28.0f, 20.0f}) b.Box({x, -half, -10}, {x + 8, half, -2}, 64, 0);
    for (float y = -half + 24; y < half - 8; y += 32) b.Box({-20, y, -10}, {20, y + 4, -6}, 64, 0);
    return b;
}

// The switch: a small box on a wall, its back on its origin and its face
// towards -x, for a wall on the hall's right.
MeshBuilder Switch() {
    MeshBuilder b;
    b.Box({-8, -12, -8}, {0, 12, 8}, 16, 0);
    b.Box({-12, -4, -2}, {-8, 4, 2}, 16, 1);
    return b;
}

}  // namespace

std::vector<WorldMesh> SiberiaMeshes() {
    std::vector<WorldMesh> out;
    out.push_back(WorldMesh{"meshes/syberia/hala.x", SiberiaHall().Build(),
                            {Textured("posadzka.tga"), Textured("sufit.tga"), Textured("sciana.tga")}});
    out.push_back(WorldMesh{"meshes/syberia/wystep.x", Ledge().Build(), {Textured("sciana_b.tga")}});
    out.push_back(
        WorldMesh{"meshes/syberia/drabina.x", Ladder().Build(), {Textured("drzwi.tga"), Textured("skrzynia.tga")}});
    out.push_back(
        WorldMesh{"meshes/syberia/wylacznik.x", Switch().Build(), {Textured("sciana_b.tga"), Textured("drzwi.tga")}});
    return out;
}

}  // namespace worldgen
