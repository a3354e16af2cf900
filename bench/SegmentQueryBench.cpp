// Segment queries side by side with Bullet's BVH triangle meshes and its world's
// ray test, on the same triangles and the same segments: a terrain of 129,032
// triangles in one mesh, the same terrain cut into 256 tiles, and 1024 turned and
// scaled boxes. Each benchmark runs the two sides batch by batch in turn and
// prints the cost of a query on each side, their ratio (ours over Bullet's:
// below 1 is faster), the share of segments that hit something, and how many
// segments the two sides answer differently (a hit against a miss, or distances
// more than a twentieth of a unit apart). Built only where Bullet is installed
// (scripts/setup bench); the game never links it.
#include "bench/SegmentScenes.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <ctime>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

using benchscene::Sequence;

constexpr int kCells = 254;   // 255 x 255 corners: as many as 16-bit indices reach
constexpr float kCell = 16;
constexpr int kTiles = 16;    // 16 x 16 tiles of 15 or 16 cells a side
constexpr int kSegments = 1024;
constexpr int kBatch = 256;
constexpr float kAgreement = 0.05f;

struct Segment {
    Vec3 from, to;
};

struct Geometry {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
};

// Rolling hills with a little roughness, in whole units above and below 0.
std::vector<float> TerrainHeights() {
    Sequence s;
    std::vector<float> h;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            h.push_back(std::floor(150 * std::sin(float(x) * 0.034f) * std::cos(float(z) * 0.027f) +
                                   60 * std::sin(float(x + 2 * z) * 0.11f) + s.Next(0, 8)));
    return h;
}

// Cells [x0, x1) x [z0, z1) of the terrain, corners relative to the first one.
Geometry TerrainPart(const std::vector<float>& heights, int x0, int x1, int z0, int z1) {
    Geometry g;
    const int w = x1 - x0 + 1;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            g.vertices.push_back({float(x - x0) * kCell, heights[size_t(z * (kCells + 1) + x)], float(z - z0) * kCell});
    for (int z = 0; z < z1 - z0; ++z)
        for (int x = 0; x < x1 - x0; ++x) {
            const uint32_t a = uint32_t(z * w + x), b = a + 1, c = a + uint32_t(w), d = c + 1;
            for (uint32_t i : {a, c, b, b, c, d}) g.indices.push_back(i);
        }
    return g;
}

// Bullet's world with the same triangles placed the same way.
class BulletSide {
public:
    BulletSide()
        : m_Dispatcher(&m_Config), m_World(&m_Dispatcher, &m_Broadphase, &m_Config) {}
    ~BulletSide() {
        for (auto& o : m_Objects) m_World.removeCollisionObject(o.get());
    }

    // A mesh in a BVH of its own, in model space.
    btBvhTriangleMeshShape* AddMesh(const Geometry& g) {
        std::vector<btScalar>& v = m_Vertices.emplace_back();
        for (const Vec3& p : g.vertices) v.insert(v.end(), {p.x, p.y, p.z});
        std::vector<int>& idx = m_Indices.emplace_back(g.indices.begin(), g.indices.end());
        m_Arrays.push_back(std::make_unique<btTriangleIndexVertexArray>(
            int(idx.size() / 3), idx.data(), int(3 * sizeof(int)), int(g.vertices.size()), v.data(),
            int(3 * sizeof(btScalar))));
        m_Meshes.push_back(std::make_unique<btBvhTriangleMeshShape>(m_Arrays.back().get(), true));
        return m_Meshes.back().get();
    }

    // The mesh placed by the world matrix of one of our meshes (scale, then turn,
    // then move, on row vectors); a scaled mesh shares the BVH through Bullet's
    // scaled-mesh shape.
    void Place(btBvhTriangleMeshShape* mesh, const Mat4& world, const Vec3& scale) {
        btCollisionShape* shape = mesh;
        if (scale.x != 1 || scale.y != 1 || scale.z != 1) {
            m_Scaled.push_back(std::make_unique<btScaledBvhTriangleMeshShape>(mesh, btVector3(scale.x, scale.y, scale.z)));
            shape = m_Scaled.back().get();
        }
        const float s[3] = {scale.x, scale.y, scale.z};
        btMatrix3x3 basis;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) basis[row][col] = world.m[col][row] / s[col];
        btTransform placed(basis, btVector3(world.m[3][0], world.m[3][1], world.m[3][2]));
        m_Objects.push_back(std::make_unique<btCollisionObject>());
        m_Objects.back()->setCollisionShape(shape);
        m_Objects.back()->setWorldTransform(placed);
        m_World.addCollisionObject(m_Objects.back().get());
    }

    // The nearest hit's distance along the segment, or a negative number.
    float Cast(const Segment& s) {
        const btVector3 from(s.from.x, s.from.y, s.from.z), to(s.to.x, s.to.y, s.to.z);
        btCollisionWorld::ClosestRayResultCallback closest(from, to);
        m_World.rayTest(from, to, closest);
        return closest.hasHit() ? closest.m_closestHitFraction * Length(s.to - s.from) : -1.0f;
    }

private:
    btDefaultCollisionConfiguration m_Config;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btCollisionWorld m_World;
    std::deque<std::vector<btScalar>> m_Vertices;
    std::deque<std::vector<int>> m_Indices;
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> m_Arrays;
    std::vector<std::unique_ptr<btBvhTriangleMeshShape>> m_Meshes;
    std::vector<std::unique_ptr<btScaledBvhTriangleMeshShape>> m_Scaled;
    std::vector<std::unique_ptr<btCollisionObject>> m_Objects;
};

// Both sides of one scene and its segments.
class Scene {
public:
    Scene() { MeshMgr.DeleteAll(); }
    ~Scene() {
        Engine.Reset();
        CollisionMgr.Reset();
        IntersectSegment.Reset();
        MeshMgr.DeleteAll();
    }

    // A mesh of ours at a position and Bullet's copy of it, placed alike.
    void Add(const char* name, const Geometry& g, const Vec3& position) {
        benchscene::Install(name, benchscene::MeshOf(g.vertices, g.indices));
        ObjectDesc d;
        d.type = OT_MESH;
        std::snprintf(d.fileName, sizeof d.fileName, "%s", name);
        d.flags = OF_COLLIDE | OF_PLAYER_TRIANGLES;
        d.position = position;
        const HOBJECT h = Engine.AddObject(&d);
        m_Bullet.Place(m_Bullet.AddMesh(g), static_cast<EMesh*>(h->pObject)->m_mWorld, d.scale);
    }

    float Ours(const Segment& s) {
        IntersectQuery q;
        q.m_pStart = &s.from;
        q.m_pEnd = &s.to;
        return IntersectSegment.Intersect(&q, &m_Result) ? m_Result.m_fDistance : -1.0f;
    }

    BulletSide m_Bullet;
    std::vector<Segment> m_Segments;

private:
    test::TempTree m_Tree;   // the data root for the meshes' files
    IntersectResult m_Result;
};

// Segments from above the terrain in every direction, 1500 units long: about
// half of them reach the ground.
std::vector<Segment> TerrainSegments(const std::vector<float>& heights) {
    Sequence s;
    std::vector<Segment> out;
    for (int i = 0; i < kSegments; ++i) {
        const int x = int(s.Next(20, kCells - 20)), z = int(s.Next(20, kCells - 20));
        const Vec3 from{float(x) * kCell + s.Next(0, kCell), heights[size_t(z * (kCells + 1) + x)] + s.Next(20, 300),
                        float(z) * kCell + s.Next(0, kCell)};
        const float turn = s.Next(0, kTwoPi), lift = s.Next(-1.2f, 1.0f);
        const Vec3 dir{std::cos(lift) * std::sin(turn), std::sin(lift), std::cos(lift) * std::cos(turn)};
        out.push_back({from, from + dir * 1500});
    }
    return out;
}

void BuildTerrain(Scene& scene) {
    const std::vector<float> heights = TerrainHeights();
    scene.Add("terrain", TerrainPart(heights, 0, kCells, 0, kCells), {0, 0, 0});
    scene.m_Segments = TerrainSegments(heights);
}

void BuildTiles(Scene& scene) {
    const std::vector<float> heights = TerrainHeights();
    for (int tz = 0; tz < kTiles; ++tz)
        for (int tx = 0; tx < kTiles; ++tx) {
            const int x0 = tx * kCells / kTiles, x1 = (tx + 1) * kCells / kTiles;
            const int z0 = tz * kCells / kTiles, z1 = (tz + 1) * kCells / kTiles;
            char name[32];
            std::snprintf(name, sizeof name, "tile%d_%d", tx, tz);
            scene.Add(name, TerrainPart(heights, x0, x1, z0, z1), {float(x0) * kCell, 0, float(z0) * kCell});
        }
    scene.m_Segments = TerrainSegments(heights);
}

void BuildBoxes(Scene& scene) {
    // The same field as the game's segment benchmark, each box of ours and its
    // copy in Bullet sharing one BVH of the model.
    Sequence s;
    const std::vector<HOBJECT> boxes = benchscene::PlaceBoxes(s);
    const plat::Mesh* model = MeshMgr.FindMesh("box")->m_pSystemMesh.get();
    Geometry g;
    for (uint32_t v = 0; v < model->GetNumVertices(); ++v) g.vertices.push_back(model->Position(v));
    g.indices.assign(model->Indices(), model->Indices() + model->GetNumFaces() * 3);
    btBvhTriangleMeshShape* shared = scene.m_Bullet.AddMesh(g);
    for (HOBJECT h : boxes) {
        const EMesh* mesh = static_cast<const EMesh*>(h->pObject);
        scene.m_Bullet.Place(shared, mesh->m_mWorld, mesh->m_vScale);
    }
    // Shots and sight lines at body height, 2000 units long, in every direction.
    const float extent = benchscene::kGrid * benchscene::kSpacing;
    for (int i = 0; i < kSegments; ++i) {
        const Vec3 from{s.Next(0, extent), s.Next(20, 160), s.Next(0, extent)};
        const float turn = s.Next(0, kTwoPi);
        scene.m_Segments.push_back({from, from + Vec3{std::sin(turn), s.Next(-0.1f, 0.1f), std::cos(turn)} * 2000});
    }
}

void Compare(benchmark::State& state, void (*build)(Scene&)) {
    Scene scene;
    build(scene);
    const std::vector<Segment>& segments = scene.m_Segments;
    int hits = 0, disagree = 0;
    for (const Segment& s : segments) {
        const float ours = scene.Ours(s), bullet = scene.m_Bullet.Cast(s);
        hits += ours >= 0 ? 1 : 0;
        disagree += (ours >= 0) != (bullet >= 0) || std::fabs(ours - bullet) > kAgreement ? 1 : 0;
    }
    // Processor time rather than the wall clock: on a busy machine the program
    // is set aside now and then, and that must not be charged to either side.
    std::clock_t oursTime = 0, bulletTime = 0;
    float sink = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (size_t first = 0; first < segments.size(); first += kBatch) {
            const size_t last = std::min(segments.size(), first + kBatch);
            auto runOurs = [&] {
                const std::clock_t start = std::clock();
                for (size_t i = first; i < last; ++i) sink += scene.Ours(segments[i]);
                oursTime += std::clock() - start;
            };
            auto runBullet = [&] {
                const std::clock_t start = std::clock();
                for (size_t i = first; i < last; ++i) sink += scene.m_Bullet.Cast(segments[i]);
                bulletTime += std::clock() - start;
            };
            // Each side goes first every other batch, so neither always finds the
            // caches warmed by the other.
            if (oursFirst) {
                runOurs();
                runBullet();
            } else {
                runBullet();
                runOurs();
            }
            oursFirst = !oursFirst;
        }
    }
    benchmark::DoNotOptimize(sink);
    const double queries = double(state.iterations()) * double(segments.size());
    const double oursNs = double(oursTime) * 1e9 / CLOCKS_PER_SEC / queries;
    const double bulletNs = double(bulletTime) * 1e9 / CLOCKS_PER_SEC / queries;
    state.counters["ours_ns"] = oursNs;
    state.counters["bullet_ns"] = bulletNs;
    state.counters["ratio"] = oursNs / bulletNs;
    state.counters["hit_share"] = double(hits) / double(segments.size());
    state.counters["disagree"] = disagree;
}

void BM_TerrainOneMesh(benchmark::State& state) { Compare(state, BuildTerrain); }
void BM_TerrainTiles(benchmark::State& state) { Compare(state, BuildTiles); }
void BM_Boxes(benchmark::State& state) { Compare(state, BuildBoxes); }
BENCHMARK(BM_TerrainOneMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boxes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
