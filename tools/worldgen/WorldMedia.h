// The sample world's media, made in code: the test room's meshes (floor, walls
// with a doorway, ceiling, crate, ramp, steps, door and its handle, pressure
// plate, the corridor behind the door, start marker, barrel, ball, bracket, the
// laser emitter, the cask and the cask broken, the generator, the blood
// splashed on a wall) with their
// materials and texture names, and the textures and normal maps they use;
// the outdoor courtyard's meshes and texture, the effects' debris mesh, the
// shooting range's hall, target board and pool, and the Siberian hall with its
// ledge, ladder and switch.
#pragma once
#include "platform/math/Math.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/XFile.h"
#include "tools/texgen/SampleTextures.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace worldgen {

// The test room's measures in world units (y up): the floor lies at y = 0.
constexpr float kRoomHalfWidth = 512.0f;    // x from -512 to 512
constexpr float kRoomHalfLength = 768.0f;   // z from -768 to 768
constexpr float kRoomHeight = 384.0f;
// The doorway in the far wall (z = kRoomHalfLength), centred on x = 0, which the
// door closes, and the corridor behind it, as wide and high as the doorway.
constexpr float kDoorwayHalfWidth = 80.0f;
constexpr float kDoorwayHeight = 224.0f;
constexpr float kCorridorEnd = 1024.0f;   // z of the corridor's end wall
// The pillar in the window projector's beam: its half width and height.
constexpr float kPillarHalf = 12.0f;
constexpr float kPillarHeight = 200.0f;

// A plain white material with the texture named.
plat::ExtendedMaterial Textured(const char* texture);
// A point on a circle of this radius about y, at the given share of a turn.
Vec3 OnCircle(float radius, float turn, float y);
// Tangent-space normals from a height field that wraps at the edges (x right,
// y down the picture, z out), packed as 0.5 n + 0.5.
texgen::Picture NormalsFromHeight(int size, float strength, const std::function<float(int, int)>& height);

// A mesh built face by face: every quad or triangle is wound clockwise seen
// from the side its normal points to, the way the engine culls.
class MeshBuilder {
public:
    // Corners in any order around the quad; u and v per corner.
    void Quad(const Vec3 (&corners)[4], const float (&uv)[4][2], const Vec3& normal, uint32_t material);
    void Triangle(const Vec3 (&corners)[3], const float (&uv)[3][2], const Vec3& normal, uint32_t material);
    // An axis-aligned quad on the plane at the given coordinate of an axis
    // (0 x, 1 y, 2 z), spanning lo..hi on the other two, facing +axis (or
    // -axis); the texture repeats every `tile` units.
    void AxisQuad(int axis, float at, const Vec3& lo, const Vec3& hi, bool positive, float tile, uint32_t material);
    // The outside of a box (all six faces).
    void Box(const Vec3& lo, const Vec3& hi, float tile, uint32_t material);
    // Moves every corner built so far; the texture stays as it was laid.
    void Shift(const Vec3& by);

    // Position, normal and one set of texture coordinates per vertex.
    std::unique_ptr<plat::Mesh> Build() const;
    size_t Faces() const { return m_Indices.size() / 3; }
    size_t Vertices() const { return m_Vertices.size(); }

private:
    struct Vertex {
        Vec3 position, normal;
        float u, v;
    };
    std::vector<Vertex> m_Vertices;
    std::vector<uint32_t> m_Indices;
    std::vector<uint32_t> m_Attributes;
};

struct WorldMesh {
    std::string path;   // relative to the data tree, with slashes
    std::unique_ptr<plat::Mesh> mesh;
    std::vector<plat::ExtendedMaterial> materials;
};

// Every mesh of the test room.
std::vector<WorldMesh> WorldMeshes();

// Every texture of the test room not already among the sample textures.
std::vector<texgen::SampleTexture> WorldTextures();

// The outdoor courtyard's measures (y up, the ground at y = 0): a yard of
// 2048 by 2048 walled round, on paved ground reaching well past the walls.
constexpr float kYardHalf = 1024.0f;
constexpr float kYardWallHeight = 384.0f;
constexpr float kYardWallThickness = 32.0f;
constexpr float kGroundHalf = 2048.0f;
// The oil drum that smokes: its origin is the middle of its lid.
constexpr float kDrumRadius = 24.0f;
constexpr float kDrumHeight = 72.0f;
// The free-standing plastered wall, standing on its origin, centred on it,
// running along x: its half length, height and half thickness.
constexpr float kLowWallHalfLength = 120.0f;
constexpr float kLowWallHeight = 240.0f;
constexpr float kLowWallHalfThickness = 12.0f;

// Every mesh of the courtyard, into meshes/courtyard/.
std::vector<WorldMesh> CourtyardMeshes();
// The meshes effects make of their own (an explosion's debris), into meshes/fx/.
std::vector<WorldMesh> EffectMeshes();
// The courtyard's own textures (the cobbled ground, the whitewashed plaster,
// each with its normal map).
std::vector<texgen::SampleTexture> CourtyardTextures();

// The shooting range (y up, the floor at y = 0, the player starting at the
// origin looking along +z): a hall reaching from kRangeBack to the end wall
// at kRangeEnd, the target board standing across it at kRangeBoard with its
// face's middle at eye height, a shallow pool to the left.
constexpr float kRangeHalfWidth = 400.0f;
constexpr float kRangeBack = -200.0f;
constexpr float kRangeEnd = 1500.0f;
constexpr float kRangeHeight = 400.0f;
constexpr float kRangeBoard = 500.0f;          // z of the board's face
constexpr float kRangeBoardHalf = 80.0f;       // half its width and height
constexpr float kRangeBoardMiddle = 105.0f;    // y of its middle: a standing player's eye
constexpr float kRangeBoardThickness = 8.0f;
constexpr Vec3 kRangePoolLo{-360.0f, 0.0f, 250.0f};
constexpr Vec3 kRangePoolHi{-200.0f, 0.0f, 450.0f};
constexpr float kRangePoolDepth = 16.0f;

// The notice board hung on each long wall of the range, halfway between the
// board and the end wall: its width along the wall, height and thickness.
constexpr float kNoticeWidth = 200.0f;
constexpr float kNoticeHeight = 160.0f;
constexpr float kNoticeDepth = 6.0f;

// Every mesh of the range, into meshes/strzelnica/: the hall, the board, the
// pool and the notice board with the lightmap coordinates beside it
// ("tablica_lightmap.x").
std::vector<WorldMesh> RangeMeshes();
// The range's own textures: the notice board's, its normal map and the
// lightmap of the board on the left wall, into textures/strzelnica/.
std::vector<texgen::SampleTexture> RangeTextures();

// The Siberian hall the campaign's first worlds use (y up, the floor at y = 0,
// the player starting at the origin looking along +z): a hall from kSiberiaBack
// to the end wall at kSiberiaEnd, and a ledge across it from kSiberiaLedgeFace
// to the end wall, reached by a ladder leaning on its face. The ledge is a
// narrow gallery: a door in the end wall is within a hand's reach of the
// ladder's top. The ladder reaches 48 above the ledge, so that stepping off
// over its top puts the player on the ledge; its origin is the middle of its
// height.
constexpr float kSiberiaHalfWidth = 384.0f;
constexpr float kSiberiaBack = -256.0f;
constexpr float kSiberiaEnd = 232.0f;
constexpr float kSiberiaHeight = 448.0f;
constexpr float kSiberiaLedgeFace = 112.0f;
constexpr float kSiberiaLedgeHeight = 160.0f;
constexpr float kSiberiaLadderHalfHeight = (kSiberiaLedgeHeight + 48.0f) / 2.0f;

// Every mesh of the Siberian hall (the hall, the ledge, the ladder, the wall
// switch), into meshes/syberia/.
std::vector<WorldMesh> SiberiaMeshes();

}  // namespace worldgen
