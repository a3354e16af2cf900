// Sixteen of the sample soldier's particle rag dolls falling onto a floor, side
// by side with Bullet's soft bodies. Each rag doll is laid out on the
// soldier's bind pose 40 units above the floor, the sixteen 250 units apart,
// and runs 4 s of 60 Hz frames as a dead character's update does (its fixed
// steps, posture tests and stop rules, with the bones and box carried along).
// The counter is rag-doll steps per second of processor time. Bullet gets the
// same bodies as soft bodies: a node per particle at the same place, a link per
// distance constraint, four position iterations per step, falling on a static
// plane under the same gravity at the same fixed step for as many steps as our
// rag dolls ran on average; it runs in metres (64 units to the metre), its
// heights reported back in units. Built only where Bullet is installed
// (scripts/setup bench); the game never links it.
//
// What the rag dolls cost while their characters live, for 1, 16 and 64
// soldiers: BM_LivingSoldiers makes them (the bytes the program asks for per
// soldier are counted), BM_LoadRagDollBlocks loads each one's saved block back
// as a saved game does (its time and bytes asked for per block). A living
// soldier's rag doll only waits for the death; neither should cost more per
// soldier as the soldiers grow.
#include "bench/SegmentScenes.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "tests/skin/RagDollSoldierSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

// Every byte the program asks for, counted for the living soldiers' figures.
std::atomic<uint64_t> g_allocated{0};

void* operator new(size_t size) {
    g_allocated.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

constexpr const char* kSoldier = "models\\zolnierz\\zolnierz.x";
constexpr int kDolls = 16;
constexpr float kSpacing = 250;
constexpr float kDrop = 40;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 240;   // 4 s
constexpr float kFloorHalf = 2000;
constexpr float kUnitsPerMetre = 64;

// One body's nodes and links, as both sides start it.
struct Body {
    std::vector<Vec3> nodes;
    std::vector<std::pair<int, int>> links;
};

struct Outcome {
    double seconds = 0;   // processor time of the frames or steps
    double steps = 0;     // steps of all bodies together
    double lowest = 0, highest = 0;   // over every node at the end, in units
    int resting = 0;      // rag dolls the stop rules switched off
    bool ok = false;
};

// --- ours ---

Outcome RunOurs(std::vector<Body>& bodies) {
    Outcome o;
    test::TempTree tree;   // the data root: the soldier's files and the floor
    const fs::path model = fs::path(tree.Root()) / "models" / "zolnierz";
    std::error_code ec;
    fs::create_directories(model, ec);
    fs::copy(fs::path(ZORV_SOURCE_DATA_DIR) / "models" / "zolnierz", model, fs::copy_options::recursive, ec);
    if (ec) return o;
    test::ResetAllGlobals();
    MeshMgr.DeleteAll();
    if (!benchscene::AddFloor(kFloorHalf)) return o;

    std::vector<std::unique_ptr<ESkinMesh>> soldiers;
    std::vector<std::unique_ptr<ragdolltest::SoldierLayout>> layouts;
    for (int i = 0; i < kDolls; ++i) {
        auto soldier = std::make_unique<ESkinMesh>();
        soldier->Create(kSoldier);
        auto layout = std::make_unique<ragdolltest::SoldierLayout>();
        const float x = (float(i % 4) - 1.5f) * kSpacing, z = (float(i / 4) - 1.5f) * kSpacing;
        if (!soldier->m_bCreated || !soldier->m_pRagDoll || !layout->Lay(*soldier->m_pRagDoll, 0, kDrop, x, z)) break;
        soldier->m_pRagDoll->Start(0.9f, true);
        soldiers.push_back(std::move(soldier));
        layouts.push_back(std::move(layout));
    }
    if (soldiers.size() == size_t(kDolls)) {
        bodies.clear();
        for (const auto& soldier : soldiers) {
            const ECharacterRagDoll& r = *soldier->m_pRagDoll;
            Body b;
            for (int i = 0; i < r.m_iNumParticles; ++i) b.nodes.push_back(r.m_Particles[i].m_vPos);
            for (const strDistanceConstraint& c : r.m_DistanceConstraints)
                b.links.push_back({int(c.pA - r.m_Particles), int(c.pB - r.m_Particles)});
            bodies.push_back(std::move(b));
        }

        EngineTestAccess::FrameTime() = kFrame;
        const std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame)
            for (int i = 0; i < kDolls; ++i) {
                soldiers[size_t(i)]->m_pRagDoll->Update();
                layouts[size_t(i)]->Follow();
            }
        o.seconds = double(std::clock() - start) / CLOCKS_PER_SEC;

        o.lowest = 1e30, o.highest = -1e30;
        for (const auto& soldier : soldiers) {
            const ECharacterRagDoll& r = *soldier->m_pRagDoll;
            o.steps += std::round(double(r.m_fSimTime) / double(r.m_fTimeStep));
            o.resting += r.m_bActive ? 0 : 1;
            for (int i = 0; i < r.m_iNumParticles; ++i) {
                o.lowest = std::min(o.lowest, double(r.m_Particles[i].m_vPos.y));
                o.highest = std::max(o.highest, double(r.m_Particles[i].m_vPos.y));
            }
        }
        o.ok = true;
    }
    layouts.clear();
    soldiers.clear();
    test::ResetAllGlobals();
    MeshMgr.DeleteAll();
    return o;
}

// --- Bullet ---

Outcome RunBullet(const std::vector<Body>& bodies, int steps) {
    Outcome o;
    const float m = 1.0f / kUnitsPerMetre;
    const float step = ECharacterRagDoll::kTimeStep;
    const float gravity = ECharacterRagDoll::kGravityPerStep / (step * step);   // units / s^2, negative
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, gravity * m, 0));
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    info.m_gravity = btVector3(0, gravity * m, 0);
    info.air_density = 0;
    info.m_sparsesdf.Initialize();

    // A static slab whose top is the floor: soft bodies collide with a
    // shape's distance field, which an unbounded plane gives them poorly.
    btBoxShape floorShape(btVector3(kFloorHalf * m, 1, kFloorHalf * m));
    btDefaultMotionState floorPlace(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
    btRigidBody floor(btRigidBody::btRigidBodyConstructionInfo(0, &floorPlace, &floorShape));
    world.addRigidBody(&floor);

    std::vector<std::unique_ptr<btSoftBody>> soft;
    for (const Body& b : bodies) {
        std::vector<btVector3> x;
        for (const Vec3& p : b.nodes) x.emplace_back(p.x * m, p.y * m, p.z * m);
        std::vector<btScalar> masses(x.size(), 1);
        auto s = std::make_unique<btSoftBody>(&info, int(x.size()), x.data(), masses.data());
        for (const auto& [a, c] : b.links) s->appendLink(a, c);
        s->m_materials[0]->m_kLST = 1;   // links as stiff as they come, like our distance constraints
        s->m_cfg.piterations = 4;
        s->m_cfg.kDP = 0;
        s->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
        s->m_cfg.kCHR = 1;   // contacts with the floor as hard as they come
        s->m_cfg.kDF = 0.5f;
        s->getCollisionShape()->setMargin(0.05f);
        world.addSoftBody(s.get());
        soft.push_back(std::move(s));
    }

    const std::clock_t start = std::clock();
    for (int i = 0; i < steps; ++i) world.stepSimulation(step, 0);
    o.seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    o.steps = double(steps) * double(bodies.size());
    o.lowest = 1e30, o.highest = -1e30;
    for (const auto& s : soft) {
        for (int i = 0; i < s->m_nodes.size(); ++i) {
            o.lowest = std::min(o.lowest, double(s->m_nodes[i].m_x.y()) * kUnitsPerMetre);
            o.highest = std::max(o.highest, double(s->m_nodes[i].m_x.y()) * kUnitsPerMetre);
        }
        world.removeSoftBody(s.get());
    }
    world.removeRigidBody(&floor);
    o.ok = true;
    return o;
}

void BM_SixteenSoldiersFall(benchmark::State& state) {
    Outcome ours, bullet;
    double oursSeconds = 0, oursSteps = 0, bulletSeconds = 0, bulletSteps = 0;
    std::vector<Body> bodies;
    for (auto _ : state) {
        ours = RunOurs(bodies);
        if (!ours.ok) {
            state.SkipWithError("the soldiers' rag dolls could not be built and laid out");
            return;
        }
        bullet = RunBullet(bodies, int(std::lround(ours.steps / kDolls)));
        oursSeconds += ours.seconds;
        oursSteps += ours.steps;
        bulletSeconds += bullet.seconds;
        bulletSteps += bullet.steps;
        state.SetIterationTime(ours.seconds);
    }
    if (oursSeconds > 0) state.counters["ours_steps_per_s"] = oursSteps / oursSeconds;
    if (bulletSeconds > 0) state.counters["bullet_steps_per_s"] = bulletSteps / bulletSeconds;
    if (bulletSeconds > 0 && bulletSteps > 0)
        state.counters["ratio"] = (oursSeconds / oursSteps) / (bulletSeconds / bulletSteps);
    state.counters["steps_per_doll"] = ours.steps / kDolls;
    state.counters["ours_resting"] = ours.resting;
    state.counters["ours_lowest"] = ours.lowest;
    state.counters["ours_highest"] = ours.highest;
    state.counters["bullet_lowest"] = bullet.lowest;
    state.counters["bullet_highest"] = bullet.highest;
    state.counters["links"] = bodies.empty() ? 0.0 : double(bodies[0].links.size());
}
BENCHMARK(BM_SixteenSoldiersFall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The soldiers' data root and the floor, made once per benchmark run.
class Soldiers {
public:
    explicit Soldiers(int count) {
        const fs::path model = fs::path(m_Tree.Root()) / "models" / "zolnierz";
        std::error_code ec;
        fs::create_directories(model, ec);
        fs::copy(fs::path(ZORV_SOURCE_DATA_DIR) / "models" / "zolnierz", model, fs::copy_options::recursive, ec);
        test::ResetAllGlobals();
        MeshMgr.DeleteAll();
        if (ec || !benchscene::AddFloor(kFloorHalf)) return;
        // One soldier made first and kept: the model's shared data is loaded
        // before anything is counted.
        Make(1);
        if (m_Soldiers.size() != 1) return;
        m_Warm = std::move(m_Soldiers.front());
        m_Soldiers.clear();
        const uint64_t before = g_allocated.load();
        Make(count);
        m_bytes = double(g_allocated.load() - before);
        m_ok = int(m_Soldiers.size()) == count;
    }
    ~Soldiers() {
        m_Soldiers.clear();
        m_Warm.reset();
        test::ResetAllGlobals();
        MeshMgr.DeleteAll();
    }
    Soldiers(const Soldiers&) = delete;
    Soldiers& operator=(const Soldiers&) = delete;

    std::vector<std::unique_ptr<ESkinMesh>> m_Soldiers;
    std::unique_ptr<ESkinMesh> m_Warm;
    double m_bytes = 0;   // asked for while making them
    bool m_ok = false;

private:
    void Make(int count) {
        for (int i = 0; i < count; ++i) {
            auto soldier = std::make_unique<ESkinMesh>();
            soldier->Create(kSoldier);
            if (!soldier->m_bCreated || !soldier->m_pRagDoll) return;
            m_Soldiers.push_back(std::move(soldier));
        }
    }
    test::TempTree m_Tree;
};

void BM_LivingSoldiers(benchmark::State& state) {
    const int count = int(state.range(0));
    double bytes = 0;
    for (auto _ : state) {
        Soldiers soldiers(count);
        if (!soldiers.m_ok) {
            state.SkipWithError("the soldiers could not be made");
            return;
        }
        bytes = soldiers.m_bytes;
    }
    state.counters["bytes_per_soldier"] = bytes / count;
    state.counters["rag_doll_object_bytes"] = double(sizeof(ECharacterRagDoll));
}
BENCHMARK(BM_LivingSoldiers)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadRagDollBlocks(benchmark::State& state) {
    const int count = int(state.range(0));
    Soldiers soldiers(count);
    if (!soldiers.m_ok) {
        state.SkipWithError("the soldiers could not be made");
        return;
    }
    std::vector<std::vector<uint8_t>> blocks;
    for (const auto& soldier : soldiers.m_Soldiers) {
        std::vector<uint8_t> saved, bytes;
        plat::ByteWriter out(saved);
        plat::ByteReader in(saved);
        const bool written = soldier->m_pRagDoll->Save(out);
        if (written) in = plat::ByteReader(saved);
        if (!written || !ECharacterRagDoll::ReadBlock(in, bytes)) {
            state.SkipWithError("a rag doll's block could not be saved and read back");
            return;
        }
        blocks.push_back(std::move(bytes));
    }
    const uint64_t before = g_allocated.load();
    for (auto _ : state)
        for (size_t i = 0; i < blocks.size(); ++i)
            benchmark::DoNotOptimize(soldiers.m_Soldiers[i]->m_pRagDoll->LoadBlock(blocks[i].data(), blocks[i].size()));
    const double loads = double(state.iterations()) * double(count);
    state.counters["bytes_per_load"] = double(g_allocated.load() - before) / loads;
    state.SetItemsProcessed(int64_t(loads));
}
BENCHMARK(BM_LoadRagDollBlocks)->Arg(1)->Arg(16)->Arg(64);

} // namespace

BENCHMARK_MAIN();
