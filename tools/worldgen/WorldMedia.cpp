// Building the test room's meshes and drawing its textures.
#include "tools/worldgen/WorldMedia.h"

#include <algorithm>
#include <cmath>
#include <functional>

using plat::DeclType;
using plat::DeclUsage;

namespace worldgen {

using texgen::Grain;
using texgen::Paint;
using texgen::Shade;

namespace {

float& Axis(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float AxisOf(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

WorldMesh Made(const char* path, const MeshBuilder& b, std::vector<plat::ExtendedMaterial> materials) {
    return WorldMesh{path, b.Build(), std::move(materials)};
}

// --- texture helpers ---

// Floor tiles of 32 texels with 2-texel joints.
constexpr int kTile = 32, kJoint = 2;
float TileHeight(int x, int y) {
    const int dx = std::min(x % kTile, kTile - 1 - x % kTile);
    const int dy = std::min(y % kTile, kTile - 1 - y % kTile);
    return float(std::min(std::min(dx, dy) - kJoint + 1, 2));
}

// Crate: a frame of 6 texels round planks 16 texels high.
constexpr int kFrame = 6, kPlank = 16;
float CrateHeight(int x, int y, int size) {
    const int edge = std::min(std::min(x, size - 1 - x), std::min(y, size - 1 - y));
    if (edge < kFrame) return 3.0f;
    return (y % kPlank == 0) ? 0.0f : 1.0f;
}

// Door: a raised rim of 4 texels and rivets every 16 texels along it.
float DoorHeight(int x, int y, int size) {
    const int edge = std::min(std::min(x, size - 1 - x), std::min(y, size - 1 - y));
    if (edge < 4) {
        const int along = (x < 4 || x > size - 5) ? y : x;
        const bool rivet = edge >= 1 && edge <= 2 && along % 16 >= 7 && along % 16 <= 8;
        return rivet ? 4.0f : 2.0f;
    }
    return 0.0f;
}

// A steel drum 40 across and 56 high, standing along y, with sixteen staves.
MeshBuilder Barrel() {
    constexpr int kSides = 16;
    constexpr float kRadius = 20, kHalfHeight = 28;
    MeshBuilder b;
    for (int i = 0; i < kSides; ++i) {
        const float t0 = float(i) / kSides, t1 = float(i + 1) / kSides;
        const Vec3 side[4] = {OnCircle(kRadius, t0, -kHalfHeight), OnCircle(kRadius, t1, -kHalfHeight),
                              OnCircle(kRadius, t1, kHalfHeight), OnCircle(kRadius, t0, kHalfHeight)};
        const float uv[4][2] = {{t0 * 4, 1}, {t1 * 4, 1}, {t1 * 4, 0}, {t0 * 4, 0}};
        b.Quad(side, uv, Normalize(OnCircle(1, (t0 + t1) / 2, 0)), 0);
        for (float y : {-kHalfHeight, kHalfHeight}) {
            const Vec3 cap[3] = {{0, y, 0}, OnCircle(kRadius, t0, y), OnCircle(kRadius, t1, y)};
            float capUV[3][2];
            for (int c = 0; c < 3; ++c) capUV[c][0] = cap[c].x / 40 + 0.5f, capUV[c][1] = cap[c].z / 40 + 0.5f;
            b.Triangle(cap, capUV, {0, y > 0 ? 1.0f : -1.0f, 0}, 0);
        }
    }
    return b;
}

// A ball 32 across, twelve segments round y and eight bands from pole to pole.
MeshBuilder Ball() {
    constexpr int kSegments = 12, kBands = 8;
    constexpr float kRadius = 16;
    auto at = [&](int band, int segment) {
        const float latitude = -1.5707963f + 3.14159265f * float(band) / kBands;
        return OnCircle(kRadius * std::cos(latitude), float(segment) / kSegments, kRadius * std::sin(latitude));
    };
    MeshBuilder b;
    for (int j = 0; j < kBands; ++j)
        for (int i = 0; i < kSegments; ++i) {
            const Vec3 c[4] = {at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i)};
            const float u0 = float(i) / kSegments, u1 = float(i + 1) / kSegments;
            const float v0 = float(j) / kBands, v1 = float(j + 1) / kBands;
            const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            const Vec3 normal = Normalize(c[0] + c[1] + c[2] + c[3]);
            // The bands next to the poles close into triangles.
            if (j == 0) b.Triangle({c[0], c[2], c[3]}, {{u0, v0}, {u1, v1}, {u0, v1}}, normal, 0);
            else if (j == kBands - 1) b.Triangle({c[0], c[1], c[2]}, {{u0, v0}, {u1, v0}, {u1, v1}}, normal, 0);
            else b.Quad(c, uv, normal, 0);
        }
    return b;
}

// An angle bracket: an L of two steel plates 8 thick, 48 long, 40 high and 24
// deep, the shape of its body's construction prefab.
MeshBuilder Bracket() {
    MeshBuilder b;
    b.Box({-24, -20, -12}, {24, -12, 12}, 32, 0);
    b.Box({-24, -12, -12}, {-16, 20, 12}, 32, 0);
    return b;
}

// A laser tripwire's emitter: a housing 20 square and 10 deep whose back lies
// on the wall at the local origin, and a lens 6 square standing 4 out of its
// front along +z, the way the object faces and its beam leaves. The beam's
// socket "laser" (scripts\mesh_sockets\testroom_laser.txt) is just in front
// of the lens, so the beam does not start inside the housing.
MeshBuilder LaserEmitter() {
    MeshBuilder b;
    b.Box({-10, -10, 0}, {10, 10, 10}, 32, 0);
    b.Box({-3, -3, 10}, {3, 3, 14}, 16, 1);
    return b;
}

// A wooden cask standing on its origin, 48 high, its sixteen staves bulging
// from a radius of 16 at the heads to 20 at the middle, in four bands.
constexpr int kCaskStaves = 16, kCaskBands = 4;
constexpr float kCaskHeight = 48, kCaskHead = 16, kCaskBulge = 4;

float CaskRadius(float y) { return kCaskHead + kCaskBulge * std::sin(3.14159265f * y / kCaskHeight); }

// One stave's band from height y0 to y1, seen from outside, and from inside
// too when the cask is broken open.
void CaskBand(MeshBuilder& b, int stave, float y0, float y1, bool inside) {
    const float t0 = float(stave) / kCaskStaves, t1 = float(stave + 1) / kCaskStaves;
    const Vec3 side[4] = {OnCircle(CaskRadius(y0), t0, y0), OnCircle(CaskRadius(y0), t1, y0),
                          OnCircle(CaskRadius(y1), t1, y1), OnCircle(CaskRadius(y1), t0, y1)};
    const float v0 = 1 - y0 / kCaskHeight, v1 = 1 - y1 / kCaskHeight;
    const float uv[4][2] = {{t0 * 4, v0}, {t1 * 4, v0}, {t1 * 4, v1}, {t0 * 4, v1}};
    const Vec3 out = Normalize(OnCircle(1, (t0 + t1) / 2, 0));
    b.Quad(side, uv, out, 0);
    if (inside) b.Quad(side, uv, -out, 0);
}

// A round head of the cask at height y, facing up or down.
void CaskHead(MeshBuilder& b, float y, bool up) {
    const float r = CaskRadius(y);
    for (int i = 0; i < kCaskStaves; ++i) {
        const float t0 = float(i) / kCaskStaves, t1 = float(i + 1) / kCaskStaves;
        const Vec3 cap[3] = {{0, y, 0}, OnCircle(r, t0, y), OnCircle(r, t1, y)};
        float uv[3][2];
        for (int c = 0; c < 3; ++c) uv[c][0] = cap[c].x / 40 + 0.5f, uv[c][1] = cap[c].z / 40 + 0.5f;
        b.Triangle(cap, uv, {0, up ? 1.0f : -1.0f, 0}, 0);
    }
}

MeshBuilder Cask() {
    MeshBuilder b;
    for (int i = 0; i < kCaskStaves; ++i)
        for (int j = 0; j < kCaskBands; ++j)
            CaskBand(b, i, kCaskHeight * float(j) / kCaskBands, kCaskHeight * float(j + 1) / kCaskBands, false);
    CaskHead(b, 0, false);
    CaskHead(b, kCaskHeight, true);
    return b;
}

// The cask after it burst: its bottom head with the staves standing to ragged
// heights (10 to 30, open at the top, so their insides show), and three
// staves lying loose on the floor around it.
MeshBuilder BrokenCask() {
    MeshBuilder b;
    for (int i = 0; i < kCaskStaves; ++i) {
        const float top = 10.0f + float((i * 7) % 5) * 5.0f;
        CaskBand(b, i, 0, top / 2, true);
        CaskBand(b, i, top / 2, top, true);
    }
    CaskHead(b, 0, false);
    CaskHead(b, 0.5f, true);   // the head's top face, seen through the open cask
    b.Box({24, 0, -6}, {30, 3, 40}, 32, 0);
    b.Box({-44, 0, -30}, {-8, 3, -24}, 32, 0);
    b.Box({-34, 0, 12}, {-28, 3, 46}, 32, 0);
    return b;
}

// A point on a circle of this radius about the x axis, at the given share of
// a turn, centred at height y.
Vec3 AroundX(float radius, float turn, float x, float y) {
    const float a = turn * 2.0f * 3.14159265f;
    return {x, y + radius * std::cos(a), radius * std::sin(a)};
}

// A generator set facing +z: a plinth 96 by 64, the engine block on it, four
// cooling fins on top and a drum of twelve sides lying along x at its end.
MeshBuilder Generator() {
    MeshBuilder b;
    b.Box({-48, 0, -32}, {48, 8, 32}, 64, 1);
    b.Box({-44, 8, -24}, {20, 64, 24}, 64, 0);
    for (int i = 0; i < 4; ++i) {
        const float x = -38.0f + 16.0f * float(i);
        b.Box({x, 64, -20}, {x + 4, 72, 20}, 32, 0);
    }
    constexpr int kSides = 12;
    constexpr float kDrumRadius = 18, kDrumY = 36, kDrumFrom = 20, kDrumTo = 44;
    for (int i = 0; i < kSides; ++i) {
        const float t0 = float(i) / kSides, t1 = float(i + 1) / kSides;
        const Vec3 side[4] = {AroundX(kDrumRadius, t0, kDrumFrom, kDrumY), AroundX(kDrumRadius, t1, kDrumFrom, kDrumY),
                              AroundX(kDrumRadius, t1, kDrumTo, kDrumY), AroundX(kDrumRadius, t0, kDrumTo, kDrumY)};
        const float uv[4][2] = {{t0 * 2, 0}, {t1 * 2, 0}, {t1 * 2, 0.5f}, {t0 * 2, 0.5f}};
        const Vec3 middle = AroundX(1, (t0 + t1) / 2, 0, 0);
        b.Quad(side, uv, Normalize(middle), 0);
        const Vec3 end[3] = {{kDrumTo, kDrumY, 0}, AroundX(kDrumRadius, t0, kDrumTo, kDrumY),
                             AroundX(kDrumRadius, t1, kDrumTo, kDrumY)};
        float endUV[3][2];
        for (int c = 0; c < 3; ++c) endUV[c][0] = end[c].z / 40 + 0.5f, endUV[c][1] = (end[c].y - kDrumY) / 40 + 0.5f;
        b.Triangle(end, endUV, {1, 0, 0}, 0);
    }
    return b;
}

}  // namespace

// --- shared helpers ---

plat::ExtendedMaterial Textured(const char* texture) {
    plat::ExtendedMaterial m;
    m.MatD3D.Diffuse = {1, 1, 1, 1};
    m.MatD3D.Ambient = {1, 1, 1, 1};
    m.MatD3D.Specular = {0.2f, 0.2f, 0.2f, 1};
    m.MatD3D.Power = 16;
    m.TextureFilename = texture;
    return m;
}

Vec3 OnCircle(float radius, float turn, float y) {
    const float a = turn * 2.0f * 3.14159265f;
    return {radius * std::cos(a), y, radius * std::sin(a)};
}

texgen::Picture NormalsFromHeight(int size, float strength, const std::function<float(int, int)>& height) {
    auto h = [&](int x, int y) { return height((x + size) % size, (y + size) % size); };
    return Paint(size, [&](int x, int y) {
        const float nx = (h(x - 1, y) - h(x + 1, y)) * strength;
        const float ny = (h(x, y - 1) - h(x, y + 1)) * strength;
        const Vec3 n = Normalize({nx, ny, 1.0f});
        auto pack = [](float v) { return uint32_t(std::lround((v * 0.5f + 0.5f) * 255.0f)); };
        return 0xFF000000u | pack(n.x) << 16 | pack(n.y) << 8 | pack(n.z);
    });
}

// --- MeshBuilder ---

void MeshBuilder::Quad(const Vec3 (&c)[4], const float (&uv)[4][2], const Vec3& normal, uint32_t material) {
    const uint32_t base = uint32_t(m_Vertices.size());
    for (int i = 0; i < 4; ++i) m_Vertices.push_back({c[i], normal, uv[i][0], uv[i][1]});
    // Clockwise seen from the front means the corners' cross product points
    // along the normal; otherwise the order is turned round.
    const bool clockwise = Dot(Cross(c[1] - c[0], c[2] - c[0]), normal) > 0;
    const uint32_t order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
    for (uint32_t i : order[clockwise ? 0 : 1]) m_Indices.push_back(base + i);
    m_Attributes.insert(m_Attributes.end(), {material, material});
}

void MeshBuilder::Triangle(const Vec3 (&c)[3], const float (&uv)[3][2], const Vec3& normal, uint32_t material) {
    const uint32_t base = uint32_t(m_Vertices.size());
    for (int i = 0; i < 3; ++i) m_Vertices.push_back({c[i], normal, uv[i][0], uv[i][1]});
    const bool clockwise = Dot(Cross(c[1] - c[0], c[2] - c[0]), normal) > 0;
    m_Indices.insert(m_Indices.end(), {base, base + (clockwise ? 1u : 2u), base + (clockwise ? 2u : 1u)});
    m_Attributes.push_back(material);
}

void MeshBuilder::AxisQuad(int axis, float at, const Vec3& lo, const Vec3& hi, bool positive, float tile,
                           uint32_t material) {
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    Vec3 c[4];
    float uv[4][2];
    const float span[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        Vec3 p{};
        Axis(p, axis) = at;
        Axis(p, a) = span[i][0] ? AxisOf(hi, a) : AxisOf(lo, a);
        Axis(p, b) = span[i][1] ? AxisOf(hi, b) : AxisOf(lo, b);
        c[i] = p;
        // Walls carry their texture upright: v runs down the height.
        const bool wall = axis != 1;
        const float horizontal = wall ? (axis == 0 ? p.z : p.x) : p.x;
        const float vertical = wall ? -p.y : p.z;
        uv[i][0] = horizontal / tile;
        uv[i][1] = vertical / tile;
    }
    Vec3 n{};
    Axis(n, axis) = positive ? 1.0f : -1.0f;
    Quad(c, uv, n, material);
}

void MeshBuilder::Box(const Vec3& lo, const Vec3& hi, float tile, uint32_t material) {
    for (int axis = 0; axis < 3; ++axis) {
        AxisQuad(axis, AxisOf(lo, axis), lo, hi, false, tile, material);
        AxisQuad(axis, AxisOf(hi, axis), lo, hi, true, tile, material);
    }
}

void MeshBuilder::Shift(const Vec3& by) {
    for (Vertex& v : m_Vertices) v.position = v.position + by;
}

std::unique_ptr<plat::Mesh> MeshBuilder::Build() const {
    plat::VertexDecl decl;
    decl.Append(DeclType::Float3, DeclUsage::Position);
    decl.Append(DeclType::Float3, DeclUsage::Normal);
    decl.Append(DeclType::Float2, DeclUsage::TexCoord);
    auto mesh = plat::Mesh::Create(uint32_t(Faces()), uint32_t(m_Vertices.size()), plat::kMeshSystemMem, decl);
    if (!mesh) return nullptr;
    for (uint32_t i = 0; i < m_Vertices.size(); ++i) {
        const Vertex& v = m_Vertices[i];
        mesh->SetVec3(i, DeclUsage::Position, v.position);
        mesh->SetVec3(i, DeclUsage::Normal, v.normal);
        const float uv[2] = {v.u, v.v};
        mesh->SetFloats(i, DeclUsage::TexCoord, 0, uv, 2);
    }
    std::copy(m_Indices.begin(), m_Indices.end(), mesh->Indices());
    std::copy(m_Attributes.begin(), m_Attributes.end(), mesh->Attributes());
    return mesh;
}

// --- the room ---

std::vector<WorldMesh> WorldMeshes() {
    const float w = kRoomHalfWidth, l = kRoomHalfLength, h = kRoomHeight;
    std::vector<WorldMesh> out;

    MeshBuilder floor;
    floor.AxisQuad(1, 0, {-w, 0, -l}, {w, 0, l}, true, 128, 0);
    out.push_back(Made("meshes/testroom/floor.x", floor, {Textured("posadzka.tga")}));

    MeshBuilder ceiling;
    ceiling.AxisQuad(1, h, {-w, h, -l}, {w, h, l}, false, 256, 0);
    out.push_back(Made("meshes/testroom/ceiling.x", ceiling, {Textured("sufit.tga")}));

    // The walls face into the room; the far one is open at the doorway, a
    // piece on either side of it and one over it.
    const float dw = kDoorwayHalfWidth, dh = kDoorwayHeight, end = kCorridorEnd;
    MeshBuilder walls;
    walls.AxisQuad(0, -w, {-w, 0, -l}, {-w, h, l}, true, 128, 0);
    walls.AxisQuad(0, w, {w, 0, -l}, {w, h, l}, false, 128, 0);
    walls.AxisQuad(2, -l, {-w, 0, -l}, {w, h, -l}, true, 128, 0);
    walls.AxisQuad(2, l, {-w, 0, l}, {-dw, h, l}, false, 128, 0);
    walls.AxisQuad(2, l, {dw, 0, l}, {w, h, l}, false, 128, 0);
    walls.AxisQuad(2, l, {-dw, dh, l}, {dw, h, l}, false, 128, 0);
    out.push_back(Made("meshes/testroom/walls.x", walls, {Textured("sciana.tga")}));

    // The short corridor behind the doorway, closed at its end, seen from
    // inside: floor, side walls, end wall and ceiling, in world units like the
    // room's own meshes.
    MeshBuilder corridor;
    corridor.AxisQuad(1, 0, {-dw, 0, l}, {dw, 0, end}, true, 128, 0);
    corridor.AxisQuad(0, -dw, {-dw, 0, l}, {-dw, dh, end}, true, 128, 1);
    corridor.AxisQuad(0, dw, {dw, 0, l}, {dw, dh, end}, false, 128, 1);
    corridor.AxisQuad(2, end, {-dw, 0, end}, {dw, dh, end}, false, 128, 1);
    corridor.AxisQuad(1, dh, {-dw, dh, l}, {dw, dh, end}, false, 256, 2);
    out.push_back(Made("meshes/testroom/corridor.x", corridor,
                       {Textured("posadzka.tga"), Textured("sciana.tga"), Textured("sufit.tga")}));

    // The crate's origin is its centre, where a rigid body keeps its position;
    // its texture is laid as on a crate standing on its origin.
    MeshBuilder crate;
    crate.Box({-32, 0, -32}, {32, 64, 32}, 64, 0);
    crate.Shift({0, -32, 0});
    out.push_back(Made("meshes/testroom/crate.x", crate, {Textured("skrzynia.tga")}));

    // A ramp 128 wide rising 128 over 256 along +z, open underneath.
    MeshBuilder ramp;
    {
        const Vec3 slope[4] = {{-64, 0, 0}, {64, 0, 0}, {64, 128, 256}, {-64, 128, 256}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 2.2f}, {0, 2.2f}};
        ramp.Quad(slope, uv, Normalize({0, 256, -128}), 0);
        ramp.AxisQuad(2, 256, {-64, 0, 256}, {64, 128, 256}, true, 128, 0);
        for (float x : {-64.0f, 64.0f}) {
            const Vec3 side[3] = {{x, 0, 0}, {x, 0, 256}, {x, 128, 256}};
            const float suv[3][2] = {{0, 0}, {2, 0}, {2, -1}};
            ramp.Triangle(side, suv, {x > 0 ? 1.0f : -1.0f, 0, 0}, 0);
        }
    }
    out.push_back(Made("meshes/testroom/ramp.x", ramp, {Textured("sciana_b.tga")}));

    // Four steps of 32 up, 48 deep, 160 wide, climbing along +z.
    MeshBuilder steps;
    for (int i = 0; i < 4; ++i) steps.Box({-80, float(i * 32), float(i * 48)}, {80, float((i + 1) * 32), 192}, 64, 0);
    out.push_back(Made("meshes/testroom/steps.x", steps, {Textured("sciana_b.tga")}));

    // The door turns about its hinge at the local origin, on the back edge of
    // its hinged side, the leaf reaching to -x: to the left of someone facing
    // it from its front (-z). The door code turns a door about the downward
    // vertical by a negative angle when it is opened from its front, so this
    // leaf swings away to +z, and with the hinge on its back face no part of
    // it passes the hinge's side of the doorway. Its handle sits on the socket
    // "klamka" near the free edge (scripts\mesh_sockets\door.txt).
    MeshBuilder door;
    door.Box({-2 * dw, 0, -8}, {0, dh, 0}, 2 * dw, 0);
    out.push_back(Made("meshes/testroom/door.x", door, {Textured("drzwi.tga")}));

    // The door handle: a spindle through the leaf along z with a lever on
    // each face pointing toward the hinge (+x); it turns about the spindle.
    MeshBuilder handle;
    handle.Box({-2, -2, -8}, {2, 2, 8}, 16, 0);
    handle.Box({-2, -2, -12}, {24, 2, -8}, 16, 0);
    handle.Box({-2, -2, 8}, {24, 2, 12}, 16, 0);
    out.push_back(Made("meshes/testroom/klamka.x", handle, {Textured("sciana_b.tga")}));

    // A pressure plate 96 units square and 4 thick on the floor, between two
    // posts 80 high at its sides. The posts stand clear of the walk across
    // the plate; they make the plate's box reach up past the middle of the
    // player's body, which crosses it on its way.
    MeshBuilder plate;
    plate.Box({-48, 0, -48}, {48, 4, 48}, 96, 0);
    for (float side : {-1.0f, 1.0f}) {
        const float inner = side * 52, outer = side * 60;
        plate.Box({std::min(inner, outer), 0, -4}, {std::max(inner, outer), 80, 4}, 32, 1);
    }
    out.push_back(Made("meshes/testroom/plate.x", plate, {Textured("drzwi.tga"), Textured("sciana_b.tga")}));

    // A lamp shade hung by its top socket, its origin at its centre as a
    // rigid body keeps it, and the small hook under the ceiling it hangs from.
    MeshBuilder lamp;
    lamp.Box({-12, -20, -12}, {12, 20, 12}, 32, 0);
    out.push_back(Made("meshes/testroom/lamp.x", lamp, {Textured("drzwi.tga")}));
    MeshBuilder hook;
    hook.Box({-4, -8, -4}, {4, 8, 4}, 16, 0);
    out.push_back(Made("meshes/testroom/hook.x", hook, {Textured("sciana_b.tga")}));

    // A splash of blood on a wall, drawn over it: a quad half a unit proud of
    // the wall at local x = 6, facing -x into the room, 48 wide along z and
    // 72 high, from 24 above its origin down to where its longest runs end.
    MeshBuilder blood;
    const Vec3 mark[4] = {{5.5f, 24, -24}, {5.5f, 24, 24}, {5.5f, -48, 24}, {5.5f, -48, -24}};
    const float markUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    blood.Quad(mark, markUV, {-1, 0, 0}, 0);
    out.push_back(Made("meshes/testroom/plama_krwi.x", blood, {Textured("krew_sciana.tga")}));

    // Where the player starts; hidden in the game.
    MeshBuilder start;
    start.Box({-8, 0, -8}, {8, 16, 8}, 16, 0);
    out.push_back(Made("meshes/testroom/gamestartpoint.x", start, {Textured("sciana_b.tga")}));

    // The loose things that roll and tip: like the crate, each has its origin
    // at the centre of its box, where its body keeps its position.
    out.push_back(Made("meshes/testroom/barrel.x", Barrel(), {Textured("drzwi.tga")}));
    out.push_back(Made("meshes/testroom/ball.x", Ball(), {Textured("skrzynia.tga")}));
    out.push_back(Made("meshes/testroom/bracket.x", Bracket(), {Textured("drzwi.tga")}));

    // What lives and dies on the way to the door: the laser tripwire's
    // emitter, the cask it takes with it and what is left of the cask, and
    // the generator that hums once the respawner is done.
    out.push_back(Made("meshes/testroom/laser.x", LaserEmitter(), {Textured("drzwi.tga"), Textured("sciana_b.tga")}));
    out.push_back(Made("meshes/testroom/beczka.x", Cask(), {Textured("skrzynia.tga")}));
    out.push_back(
        Made("meshes/testroom/beczka_rozbita.x", BrokenCask(), {Textured("skrzynia.tga")}));
    out.push_back(Made("meshes/testroom/generator.x", Generator(), {Textured("drzwi.tga"), Textured("sciana_b.tga")}));

    // A brick pillar 24 across and 200 high standing on its origin, under the
    // window the projector throws, so that it shades part of the pattern.
    MeshBuilder pillar;
    pillar.Box({-kPillarHalf, 0, -kPillarHalf}, {kPillarHalf, kPillarHeight, kPillarHalf}, 64, 0);
    out.push_back(Made("meshes/testroom/filar.x", pillar, {Textured("sciana.tga")}));
    return out;
}

std::vector<texgen::SampleTexture> WorldTextures() {
    constexpr int kSize = 128, kSmall = 64;
    std::vector<texgen::SampleTexture> out;
    out.push_back({"textures/posadzka.tga", Paint(kSize, [](int x, int y) {
                       if (TileHeight(x, y) <= 0) return Shade(0xFF4A4640u, Grain(x, y, 4));
                       const bool odd = ((x / kTile) + (y / kTile)) & 1;
                       return Shade(odd ? 0xFF9C968Au : 0xFF8E887Cu, Grain(x, y, 6));
                   })});
    out.push_back({"textures/posadzka_normal.tga",
                   NormalsFromHeight(kSize, 0.35f, [](int x, int y) { return TileHeight(x, y); })});
    out.push_back({"textures/sufit.tga",
                   Paint(kSmall, [](int x, int y) { return Shade(0xFFC8C4BCu, Grain(x, y, 5)); })});
    out.push_back({"textures/skrzynia.tga", Paint(kSmall, [](int x, int y) {
                       const float height = CrateHeight(x, y, kSmall);
                       const uint32_t wood = height >= 3.0f ? 0xFF6B4423u : height <= 0 ? 0xFF3E2814u : 0xFF8B5A2Bu;
                       return Shade(wood, Grain(x / 3, y, 7));
                   })});
    out.push_back({"textures/skrzynia_normal.tga", NormalsFromHeight(kSmall, 0.35f, [](int x, int y) {
                       return CrateHeight(x, y, kSmall);
                   })});
    out.push_back({"textures/drzwi.tga", Paint(kSmall, [](int x, int y) {
                       const float height = DoorHeight(x, y, kSmall);
                       const uint32_t metal = height >= 4.0f ? 0xFFA0A8B0u : height >= 2.0f ? 0xFF707A84u : 0xFF56606Au;
                       return Shade(metal, Grain(x, y, 3));
                   })});
    out.push_back({"textures/drzwi_normal.tga", NormalsFromHeight(kSmall, 0.3f, [](int x, int y) {
                       return DoorHeight(x, y, kSmall);
                   })});
    // The projector's spot, a flashlight's: a lit disc, brightest in the
    // middle, whose rim falls to black over a narrow band, so that its circle
    // stands out on a floor other lights already lit.
    out.push_back({"textures/latarka.tga", Paint(kSmall, [](int x, int y) {
                       const float c = (kSmall - 1) / 2.0f;
                       const float r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
                       const float t = std::clamp((r - 0.8f) / 0.12f, 0.0f, 1.0f);
                       const float lit = (0.8f + 0.2f * (1.0f - r * r)) * (1.0f - t * t * (3.0f - 2.0f * t));
                       const uint32_t level = uint32_t(std::lround(std::clamp(lit, 0.0f, 1.0f) * 255.0f));
                       return 0xFF000000u | level << 16 | level << 8 | level;
                   })});
    return out;
}

}  // namespace worldgen
