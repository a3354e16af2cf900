// Slide moves per second: the player's body walking in circles with gravity on a
// real collision world, open ground against ground strewn with low rubble (many
// small boxes under and around the body, each twelve triangles, climbed as steps),
// and open ground with 1, 16 or 64 bodies standing further off: what a move
// costs should not grow with the bodies it never meets.
#include "base/Geometry.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "game/CPlayer.h"
#include "platform/mesh/Mesh.h"
#include "tests/collision/ModelMeshes.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kStandY = 59.5f;
constexpr Vec3 kStandMin{-16, -59, -16}, kStandMax{16, 59, 16};

// The geometry of a mesh file as the mesh manager would hold it.
struct Model {
    std::unique_ptr<plat::Mesh> mesh;
    strmesh record;
};

std::map<std::string, Model>& Models() {
    static std::map<std::string, Model> models;
    return models;
}

// The faces of boxes from min to max, outwards.
void AppendBox(const Vec3& min, const Vec3& max, std::vector<Vec3>* vertices, std::vector<uint32_t>* indices) {
    Vec3 corners[8];
    BoxCorners(min, max, corners);
    const uint32_t first = uint32_t(vertices->size());
    vertices->insert(vertices->end(), corners, corners + 8);
    // The shared box table turns (b - c) x (a - c) outwards; a mesh face's
    // normal is (v1 - v0) x (v2 - v0), so the last two corners swap.
    for (const auto& t : kBoxTriangles)
        for (int c : {t[0], t[2], t[1]}) indices->push_back(first + uint32_t(c));
}

void MakeModel(const std::string& name, const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices) {
    Model& m = Models()[name];
    const uint32_t faces = uint32_t(indices.size() / 3);
    m.mesh = plat::Mesh::Create(faces, uint32_t(vertices.size()), plat::kMeshSystemMem, EMeshMgr::MeshVertexDecl());
    for (uint32_t i = 0; i < vertices.size(); ++i) m.mesh->SetVec3(i, plat::DeclUsage::Position, vertices[i]);
    for (uint32_t i = 0; i < indices.size(); ++i) m.mesh->Indices()[i] = indices[i];
    m.record.m_AttribTable = {{0, 0, faces, 0, uint32_t(vertices.size())}};
    m.mesh->SetAttributeTable(m.record.m_AttribTable);
    m.record.m_vMin = m.record.m_vMax = vertices[0];
    for (const Vec3& v : vertices) {
        m.record.m_vMin = Minimize(m.record.m_vMin, v);
        m.record.m_vMax = Maximize(m.record.m_vMax, v);
    }
}

HOBJECT AddMesh(const std::string& model, uint32_t flags) {
    // A model's geometry goes to the mesh manager the first time it is placed.
    auto it = Models().find(model);
    if (it != Models().end() && it->second.mesh && !MeshMgr.FindMesh(model.c_str()))
        coltest::InstallModelMesh(model.c_str(), std::move(it->second.mesh), it->second.record.m_AttribTable);
    ObjectDesc d;
    d.type = OT_MESH;
    std::snprintf(d.fileName, sizeof d.fileName, "%s", model.c_str());
    d.flags = flags;
    return Engine.AddObject(&d);
}

// The engine table with static meshes made from the models above.
class World {
public:
    World() {
        Engine.Reset();
        CollisionMgr.Reset();
        IntersectSegment.Reset();
        MeshMgr.DeleteAll();
        EngineTestAccess::FrameTime() = 0.02f;
        std::vector<Vec3> v;
        std::vector<uint32_t> i;
        AppendBox({-2000, -40, -2000}, {2000, 0, 2000}, &v, &i);
        MakeModel("floor", v, i);
        AddMesh("floor", OF_COLLIDE | OF_PLAYER_TRIANGLES);
    }
    ~World() {
        PlayerTestAccess::SetBodies(nullptr, nullptr, nullptr);
        Engine.Reset();
        CollisionMgr.Reset();
        IntersectSegment.Reset();
        MeshMgr.DeleteAll();
        Models().clear();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Rubble: boxes `size` wide and 3 to 9 high on a grid of `spacing` over
    // [-extent, extent], heights from the game's 15-bit sequence written out
    // here. The boxes of each 64-unit cell make one mesh, as a level's props would.
    void AddRubble(float extent, float spacing, float size) {
        uint32_t seed = 12345;
        constexpr float kCell = 64;
        int cell = 0;
        for (float cx = -extent; cx < extent; cx += kCell)
            for (float cz = -extent; cz < extent; cz += kCell) {
                std::vector<Vec3> v;
                std::vector<uint32_t> i;
                for (float x = cx; x < cx + kCell; x += spacing)
                    for (float z = cz; z < cz + kCell; z += spacing) {
                        seed = seed * 214013u + 2531011u;
                        const float h = 3 + float((seed >> 16) & 0x7FFF) / 32767.0f * 6;
                        AppendBox({x, 0, z}, {x + size, h, z + size}, &v, &i);
                    }
                const std::string name = "rubble" + std::to_string(cell++);
                MakeModel(name, v, i);
                AddMesh(name, OF_COLLIDE | OF_PLAYER_TRIANGLES);
            }
    }

    // `count` crates of 40 units on a ring 900 to 1700 units from the middle,
    // beyond the walk's reach.
    void AddBodies(int count) {
        std::vector<Vec3> v;
        std::vector<uint32_t> i;
        AppendBox({-20, -20, -20}, {20, 20, 20}, &v, &i);
        MakeModel("crate", v, i);
        for (int k = 0; k < count; ++k) {
            const float angle = float(k) * 2.39996f, radius = 900 + float(k % 9) * 100;
            HOBJECT h = AddMesh("crate", OF_COLLIDE | OF_PLAYER_TRIANGLES);
            const Vec3 at{radius * std::cos(angle), 20, radius * std::sin(angle)};
            Engine.SetObjectPosition(h, &at, false);
        }
    }

    // The player's standing body at `position`, colliding.
    HOBJECT AddPlayer(const Vec3& position) {
        std::vector<Vec3> v;
        std::vector<uint32_t> i;
        AppendBox(kStandMin, kStandMax, &v, &i);
        MakeModel("hero", v, i);
        HOBJECT body = AddMesh("hero", OF_COLLIDE);
        Engine.SetObjectPosition(body, &position, false);
        Engine.SetPlayerBody(body, true);
        PlayerTestAccess::SetBodies(body, body, Player.CrouchingBody());
        return body;
    }

private:
    test::TempTree m_Tree;   // the data root for the meshes' files
};

void WalkInCircles(benchmark::State& state, World& world) {
    EMovePlayerSlide slide;
    const Vec3 home{0, kStandY + 10, 0};
    HOBJECT body = world.AddPlayer(home);
    float angle = 0;
    double gathered = 0, remade = 0;
    int64_t moves = 0;
    Vec3 lastMin{}, lastMax{};
    for (auto _ : state) {
        angle += 0.05f;
        const Vec3 step{16 * std::cos(angle), -6, 16 * std::sin(angle)};
        Vec3 target = body->m_vPosition + step;
        bool standing = false;
        benchmark::DoNotOptimize(slide.MovePlayerSlide(body, &target, &standing, true));
        if (Length(target - home) > 400) target = home;
        Engine.SetObjectPosition(body, &target, false);
        gathered += slide.m_iNumTriangles;
        // The finder's list of the objects around was made again when the
        // margin box it was made with moved.
        if (slide.m_pFinder && !(slide.m_pFinder->vRefreshMin == lastMin && slide.m_pFinder->vRefreshMax == lastMax)) {
            remade += 1;
            lastMin = slide.m_pFinder->vRefreshMin;
            lastMax = slide.m_pFinder->vRefreshMax;
        }
        ++moves;
    }
    slide.ReleaseFinder(true);
    state.SetItemsProcessed(moves);
    state.counters["triangles"] = moves ? gathered / double(moves) : 0;
    state.counters["lists_made_per_move"] = moves ? remade / double(moves) : 0;
}

void BM_SlideOpenFloor(benchmark::State& state) {
    World world;
    WalkInCircles(state, world);
}
BENCHMARK(BM_SlideOpenFloor);

void BM_SlideRubble(benchmark::State& state) {
    World world;
    const float spacing = float(state.range(0));
    world.AddRubble(448, spacing, spacing * 0.5f);
    WalkInCircles(state, world);
}
BENCHMARK(BM_SlideRubble)->Arg(32)->Arg(16)->Arg(8);

void BM_SlideAmongBodies(benchmark::State& state) {
    World world;
    world.AddBodies(int(state.range(0)));
    WalkInCircles(state, world);
}
BENCHMARK(BM_SlideAmongBodies)->Arg(1)->Arg(16)->Arg(64);

// What placing a new box finder on a region costs (its list is made from every
// slot of the engine table), against moving a kept one a few units (its list
// stays), with 1, 16 or 64 bodies in the world.
void FinderAlongAWalk(benchmark::State& state, bool kept) {
    World world;
    world.AddBodies(int(state.range(0)));
    world.AddRubble(128, 32, 16);
    CollisionFinder* finder = nullptr;
    float x = 0;
    for (auto _ : state) {
        x = x > 200 ? 0 : x + 4;
        const Vec3 lo{x - 60, -20, -60}, hi{x + 60, 140, 60};
        if (!kept || !finder) {
            if (finder) CollisionMgr.RemoveFinder(finder);
            finder = CollisionMgr.AddBoxFinder(&lo, &hi);
        } else {
            CollisionMgr.UpdateBoxFinder(finder, &lo, &hi);
        }
        benchmark::DoNotOptimize(CollisionMgr.GetNumTouching(finder));
    }
    CollisionMgr.RemoveFinder(finder);
    state.SetItemsProcessed(state.iterations());
}
void BM_FinderPlacedAnew(benchmark::State& state) { FinderAlongAWalk(state, false); }
void BM_FinderKeptAndMoved(benchmark::State& state) { FinderAlongAWalk(state, true); }
BENCHMARK(BM_FinderPlacedAnew)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_FinderKeptAndMoved)->Arg(1)->Arg(16)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
