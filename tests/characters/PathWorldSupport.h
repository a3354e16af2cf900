// Box worlds for the navigation graph: solid boxes made as real static meshes of
// the engine table (the collision manager and the segment queries take them as
// they take a world's meshes), the character-sized probe model, and a path grown
// over them by the real CreatePathFor. No game loop is needed.
//
// Growing a path in a program of its own (a benchmark, say):
//     test::AppTree tree;              // a data root, every global reset, the console up
//     pathworld::PathWorld world;      // the probe model installed, PathMgr.OnEnterWorld()
//     world.Box({-500, -32, -500}, {500, 0, 500});   // a floor with its top at y = 0
//     world.Box({-100, 0, 100}, {100, 200, 140});     // a wall standing on it
//     strPath* path = world.Grow({0, 100, 0});        // grown, thinned, the head of PathMgr's list
// Boxes go in before the growth; PathMgr keeps the graph until the tree goes
// (its destructor resets every global). No gtest here: bench/ may include it.
#pragma once
#include "base/Geometry.h"
#include "characters/CPathMgr.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "platform/mesh/Mesh.h"
#include "tests/collision/ModelMeshes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pathworld {

// The probe's box: a character 48 wide and deep and 110 high, around its centre.
inline constexpr Vec3 kProbeMin{-24, -55, -24}, kProbeMax{24, 55, 24};

// Hands the mesh manager a box model from min to max (model space) under the
// name, as if a file of that name had been loaded. False when it could not.
inline bool InstallBoxModel(const char* name, const Vec3& min, const Vec3& max) {
    Vec3 corners[8];
    BoxCorners(min, max, corners);
    auto mesh = plat::Mesh::Create(12, 8, plat::kMeshSystemMem, EMeshMgr::MeshVertexDecl());
    if (!mesh) return false;
    for (uint32_t v = 0; v < 8; ++v) mesh->SetVec3(v, plat::DeclUsage::Position, corners[v]);
    // The shared box table turns (b - c) x (a - c) outwards; a mesh face's
    // normal is (v1 - v0) x (v2 - v0), so the last two corners swap.
    for (int f = 0; f < 12; ++f)
        for (int c = 0; c < 3; ++c) mesh->Indices()[f * 3 + c] = uint32_t(kBoxTriangles[f][c == 0 ? 0 : 3 - c]);
    const std::vector<plat::AttributeRange> table = {{0, 0, 12, 0, 8}};
    mesh->SetAttributeTable(table);
    return coltest::InstallModelMesh(name, std::move(mesh), table);
}

class PathWorld {
public:
    // With `probe` false the probe model is missing, as in a data tree without it.
    explicit PathWorld(bool probe = true) {
        if (probe) InstallBoxModel(CPathMgr::kProbeModel, kProbeMin, kProbeMax);
        PathMgr.OnEnterWorld();
    }

    // A solid box from min to max in world space, with these second flags
    // (OF2_ENEMY_BLOCKER makes a blocker) and a name; other flags make it
    // something else (0: hit by segments, but no collision).
    HOBJECT Box(const Vec3& min, const Vec3& max, uint32_t flags2 = 0, const char* name = nullptr,
                uint32_t flags = OF_COLLIDE | OF_PLAYER_TRIANGLES) {
        char model[32];
        std::snprintf(model, sizeof model, "pathbox%d.x", m_nBoxes++);
        const Vec3 centre = (min + max) * 0.5f;
        if (!InstallBoxModel(model, min - centre, max - centre)) return nullptr;
        ObjectDesc desc;
        desc.type = OT_MESH;
        std::snprintf(desc.fileName, sizeof desc.fileName, "%s", model);
        desc.flags = flags;
        desc.flags2 = flags2;
        desc.position = centre;
        HOBJECT h = Engine.AddObject(&desc);
        if (h && name) Engine.SetObjectName(h, name);
        return h;
    }

    // The generation record of the game's sample worlds: step 96, climb 32.
    static path_generation Record(float radius = 1536, int maxPlaces = 2000, float step = 96) {
        path_generation g;
        g.enabled = 1;
        g.step = step;
        g.secondDistance = 32;
        g.radius = radius;
        g.maxPlaces = maxPlaces;
        return g;
    }

    // Grows a path from a generator standing at `at` (the head of the list
    // afterwards; the previous head when nothing grew).
    strPath* Grow(const Vec3& at, const path_generation& record = Record(), HOBJECT generator = nullptr) {
        PathMgr.CreatePathFor(&at, &record, generator);
        return PathMgr.m_pPaths;
    }

private:
    int m_nBoxes = 0;
};

// The places of a path in list order.
inline std::vector<strPlace*> Places(const strPath* path) {
    std::vector<strPlace*> out;
    for (strPlace* p = path ? path->places : nullptr; p; p = p->next) out.push_back(p);
    return out;
}

}  // namespace pathworld
