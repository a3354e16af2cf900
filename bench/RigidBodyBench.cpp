// Rigid bodies side by side with Bullet's dynamics world, on the same scenes:
// a stepped stack of 50 crates (layers of 5 x 5, 4 x 4 and 3 x 3) and a pile
// of 100 crates dropped turned from up to five crates high, on a floor. The
// crates are cubes of 64 units and mass 8 under gravity 627.84 units/s^2
// (64 units to the metre), with restitution 0.41 and friction 0.14 between
// any two (Bullet multiplies the two objects' values, so each object gets
// their square roots). Bullet runs the same scene in metres, the scale it is
// tuned for; its heights are reported back in units. Each side runs 10 s of
// 60 Hz frames; the counters give the time of a frame on each side, their
// ratio (ours over Bullet's: below 1 is faster), the crates asleep at the end,
// the simulated second by which all of them were first asleep (-1: never) and
// the highest crate's centre. Ours is the game's own simulation on engine
// objects of a headless engine. Built only where Bullet is installed
// (scripts/setup bench); the game never links it.
//
// Our pile comes to rest but not to sleep: the crates still awake at the end
// stand still (ours_awake_top_speed, under 2e-5 units/s), yet they keep
// waking each other. A contact counts as closing at any negative relative
// normal velocity, however small, and every impulse it gives, even one of
// size 0, goes to both bodies and keeps both awake; a sleeping neighbour is
// woken by it and keeps the impulse's speed. Speeds of 1e-30 to 2e-5 units/s
// left over from the bounces are handed on from crate to crate this way, so a
// crate put to sleep by the stillness rule after 0.8 s awake is soon woken
// again, and the ten-second rule never comes, since a woken crate starts its
// awake time at 0 (and a contact restarts it after 5 s). Bullet puts a body
// to sleep below a speed threshold; ours has none.
#include "bench/SegmentScenes.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Random.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kCrate = 64.0f;             // side, in units
constexpr float kMass = 8.0f;
constexpr float kUnitsPerMetre = 64.0f;
constexpr float kGravity = 627.84f;         // units / s^2
constexpr float kRestitution = 0.41f;
constexpr float kFriction = 0.14f;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 600;                // 10 s
constexpr float kFloorHalf = 2000.0f;

// Where a crate starts: its centre and its turn about Y and X (radians).
struct Placement {
    Vec3 at;
    float yaw = 0, pitch = 0;
};

// Layers of 5 x 5, 4 x 4 and 3 x 3 crates, each layer on the gaps of the one
// below, 2 units apart and 1 unit above their rest, so that nothing starts
// touching.
std::vector<Placement> Stack() {
    std::vector<Placement> out;
    for (int layer = 0; layer < 3; ++layer) {
        const int n = 5 - layer;
        const float step = kCrate + 2.0f, first = -step * float(n - 1) / 2.0f;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k)
                out.push_back({{first + step * float(i), kCrate / 2 + 1.0f + float(layer) * (kCrate + 1.0f),
                                first + step * float(k)}});
    }
    return out;
}

// Four layers of 5 x 5 crates, 100 units apart across and 90 up, each turned
// and shifted by the game's 15-bit sequence: they fall onto each other.
std::vector<Placement> Pile() {
    benchscene::Sequence s;
    std::vector<Placement> out;
    for (int layer = 0; layer < 4; ++layer)
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 5; ++k)
                out.push_back({{float(i - 2) * 100.0f + s.Next(-12, 12), 60.0f + float(layer) * 90.0f + s.Next(0, 20),
                                float(k - 2) * 100.0f + s.Next(-12, 12)},
                               s.Next(0, kTwoPi), s.Next(-0.6f, 0.6f)});
    return out;
}

struct Outcome {
    double seconds = 0;   // processor time of the frames
    int asleep = 0;
    double top = 0;       // the highest crate's centre, in units
    double allAsleepAt = -1;   // simulated seconds when every crate was first asleep at once; -1: never
    double awakeTopSpeed = 0;  // the fastest crate still awake at the end, units/s (ours only)
    bool ok = false;
};

// The simulated time at the end of a frame.
double FrameEnd(int frame) { return double(frame + 1) * kFrame; }

// --- ours ---

std::vector<Vec3> CubeCorners(float half) {
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    return v;
}

// Our side: the engine up without a device, the floor and the crates as mesh
// objects, each crate a box body of the simulation, woken to start.
Outcome RunOurs(const std::vector<Placement>& placements) {
    Outcome o;
    test::TempTree tree;   // the data root: the box prefab the bodies are built of
    tree.Write("prefabs/special/rigidbody_box.x",
               test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/prefabs/special/rigidbody_box.x"));
    test::ResetAllGlobals();
    MeshMgr.DeleteAll();
    RigidBodySimulation.Init();
    plat::SeedRandom(1);   // the same bounces and unsticking in every run

    // The crate and the floor, wound as the engine culls (clockwise from outside).
    const std::vector<uint32_t> cubeFaces = {0, 2, 3, 0, 3, 1, 5, 7, 6, 5, 6, 4, 4, 6, 2, 4, 2, 0,
                                             1, 3, 7, 1, 7, 5, 2, 6, 7, 2, 7, 3, 4, 0, 1, 4, 1, 5};
    benchscene::Install("crate", benchscene::MeshOf(CubeCorners(kCrate / 2), cubeFaces));
    benchscene::AddFloor(kFloorHalf);

    std::vector<HOBJECT> crates;
    RigidBodyPhysicsParams params;
    params.bodyKind = 1;
    params.generalValue = kMass;
    for (const Placement& p : placements) {
        ObjectDesc d;
        d.type = OT_MESH;
        std::snprintf(d.fileName, sizeof d.fileName, "crate");
        d.flags = OF_DEFAULT;
        d.position = p.at;
        d.rotation = ERotation(p.yaw, p.pitch, 0);
        HOBJECT h = Engine.AddObject(&d);
        if (!h) break;
        Engine.SetRigidBodyParams(h, &params);
        h->pPhysicsBody = RigidBodySimulation.AddObject(h);
        if (!h->pPhysicsBody) break;
        crates.push_back(h);
        // A body starts asleep; an impulse of nothing wakes it.
        const double centre[3] = {p.at.x, p.at.y, p.at.z}, none[3] = {0, 0, 0};
        RigidBodySimulation.ApplyImpulse(h, centre, none);
    }
    if (crates.size() == placements.size()) {
        EngineTestAccess::FrameTime() = kFrame;
        const std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            RigidBodySimulation.Update();
            // The awake count is the world's own, recounted at each frame's end.
            if (o.allAsleepAt < 0 && RigidBodySimulation.m_iNumAwake == 0) o.allAsleepAt = FrameEnd(frame);
        }
        o.seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        o.top = -1e30;
        for (HOBJECT h : crates) {
            ERigidBodyPhysics* body = nullptr;
            if (!RigidBodySimulation.GetPhysics(h, &body) || !body) continue;
            o.asleep += body->IsAwake() ? 0 : 1;
            if (body->IsAwake()) o.awakeTopSpeed = std::max(o.awakeTopSpeed, double(std::hypot(body->m_State.v[0], body->m_State.v[1], body->m_State.v[2])));
            ERigidBodyState state{};
            body->GetState(&state);
            o.top = std::max(o.top, state.x[1]);
        }
        o.ok = true;
    }
    RigidBodySimulation.Clear();
    for (HOBJECT h : crates) h->pPhysicsBody = nullptr;
    test::ResetAllGlobals();
    MeshMgr.DeleteAll();
    return o;
}

// --- Bullet ---

Outcome RunBullet(const std::vector<Placement>& placements) {
    Outcome o;
    const float m = 1.0f / kUnitsPerMetre;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -kGravity * m, 0));

    const float restitution = std::sqrt(kRestitution), friction = std::sqrt(kFriction);
    btStaticPlaneShape floorShape(btVector3(0, 1, 0), 0);
    btRigidBody floor(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floorShape));
    floor.setRestitution(restitution);
    floor.setFriction(friction);
    world.addRigidBody(&floor);

    const float half = kCrate / 2 * m;
    btBoxShape box(btVector3(half, half, half));
    btVector3 inertia;
    box.calculateLocalInertia(kMass, inertia);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const Placement& p : placements) {
        btQuaternion turn;
        turn.setEulerZYX(0, p.yaw, p.pitch);
        motions.push_back(std::make_unique<btDefaultMotionState>(
            btTransform(turn, btVector3(p.at.x * m, p.at.y * m, p.at.z * m))));
        bodies.push_back(std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(kMass, motions.back().get(), &box, inertia)));
        bodies.back()->setRestitution(restitution);
        bodies.back()->setFriction(friction);
        world.addRigidBody(bodies.back().get());
    }

    const std::clock_t start = std::clock();
    for (int frame = 0; frame < kFrames; ++frame) {
        world.stepSimulation(kFrame, 1, kFrame);
        if (o.allAsleepAt < 0 &&
            std::all_of(bodies.begin(), bodies.end(),
                        [](const auto& b) { return b->getActivationState() == ISLAND_SLEEPING; }))
            o.allAsleepAt = FrameEnd(frame);
    }
    o.seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    o.top = -1e30;
    for (const auto& b : bodies) {
        o.asleep += b->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
        o.top = std::max(o.top, double(b->getWorldTransform().getOrigin().y()) * kUnitsPerMetre);
    }
    for (const auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(&floor);
    o.ok = true;
    return o;
}

void Compare(benchmark::State& state, const char* name, std::vector<Placement> (*scene)()) {
    const std::vector<Placement> placements = scene();
    Outcome ours, bullet;
    double oursTotal = 0, bulletTotal = 0;
    for (auto _ : state) {
        ours = RunOurs(placements);
        if (!ours.ok) {
            state.SkipWithError("our crates did not all get a body");
            return;
        }
        bullet = RunBullet(placements);
        oursTotal += ours.seconds;
        bulletTotal += bullet.seconds;
        state.SetIterationTime(ours.seconds);
    }
    const double runs = double(state.iterations()) * kFrames;
    state.counters["ours_ms_per_frame"] = oursTotal * 1e3 / runs;
    state.counters["bullet_ms_per_frame"] = bulletTotal * 1e3 / runs;
    if (bulletTotal > 0) state.counters["ratio"] = oursTotal / bulletTotal;
    state.counters["ours_asleep"] = ours.asleep;
    state.counters["bullet_asleep"] = bullet.asleep;
    state.counters["ours_all_asleep_s"] = ours.allAsleepAt;
    state.counters["bullet_all_asleep_s"] = bullet.allAsleepAt;
    state.counters["ours_top"] = ours.top;
    state.counters["ours_awake_top_speed"] = ours.awakeTopSpeed;
    state.counters["bullet_top"] = bullet.top;
    state.counters["crates"] = double(placements.size());
    // The counters print rounded; the outcome in full, to compare runs bit for bit.
    std::fprintf(stderr, "%s ours: top=%.17g asleep=%d all_asleep_s=%.17g awake_top_speed=%.17g\n",
                 name, ours.top, ours.asleep, ours.allAsleepAt, ours.awakeTopSpeed);
}

void BM_Stack50(benchmark::State& state) { Compare(state, "BM_Stack50", Stack); }
void BM_Pile100(benchmark::State& state) { Compare(state, "BM_Pile100", Pile); }
BENCHMARK(BM_Stack50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Pile100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
