// What placing a static mesh costs while the world around it grows: 1, 16 and
// 64 bodies (boxes of 192 triangles, 150 corners), each watched by a box finder
// of its own as a rigid body's or a rag doll's is. Per body and iteration:
//   BM_PlaceBodies         one move and turn together (SetObjectPositionAndRotation),
//                          as the rigid bodies place theirs after every step;
//   BM_CollisionBitOffAndOn the collision bit cleared and the flag word given
//                          back, as every gathering that leaves a body out does;
//   BM_AddScaledBodies     a scaled body added to the world and deleted again.
// The time per body should stay flat as the bodies grow.
#include "bench/SegmentScenes.h"
#include "base/Console.h"
#include "collision/ECollisionMgr.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

class Bodies {
public:
    explicit Bodies(int count) {
        test::ResetAllGlobals();
        Console.Create();
        MeshMgr.DeleteAll();
        benchscene::AddFloor(4000);
        benchscene::Install("box", benchscene::BoxGeometry());
        for (int i = 0; i < count; ++i) {
            const Vec3 at{float(i % 8) * 150 - 525, 40, float(i / 8) * 150 - 525};
            HOBJECT h = Add(at, Vec3{1, 1, 1});
            if (!h) continue;
            m_Bodies.push_back(h);
            const Vec3 lo = at - Vec3{40, 40, 40}, hi = at + Vec3{40, 40, 40};
            m_Finders.push_back(CollisionMgr.AddBoxFinder(&lo, &hi));
        }
    }
    ~Bodies() {
        for (CollisionFinder* f : m_Finders) CollisionMgr.RemoveFinder(f);
        test::ResetAllGlobals();
        MeshMgr.DeleteAll();
    }
    Bodies(const Bodies&) = delete;
    Bodies& operator=(const Bodies&) = delete;

    static HOBJECT Add(const Vec3& at, const Vec3& scale) {
        ObjectDesc d;
        d.type = OT_MESH;
        std::snprintf(d.fileName, sizeof d.fileName, "box");
        d.flags = OF_COLLIDE | OF_PLAYER_TRIANGLES;
        d.position = at;
        d.scale = scale;
        return Engine.AddObject(&d);
    }

    std::vector<HOBJECT> m_Bodies;
    std::vector<CollisionFinder*> m_Finders;

private:
    test::TempTree m_Tree;
};

void BM_PlaceBodies(benchmark::State& state) {
    Bodies world(int(state.range(0)));
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        for (HOBJECT h : world.m_Bodies) {
            const Vec3 p = h->m_vBasePosition + Vec3{std::sin(t) * 0.5f, 0, std::cos(t) * 0.5f};
            const ERotation r(t, 0.1f, 0);
            Engine.SetObjectPositionAndRotation(h, &p, &r, true);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(world.m_Bodies.size()));
}
BENCHMARK(BM_PlaceBodies)->Arg(1)->Arg(16)->Arg(64);

void BM_CollisionBitOffAndOn(benchmark::State& state) {
    Bodies world(int(state.range(0)));
    for (auto _ : state) {
        for (HOBJECT h : world.m_Bodies) {
            uint32_t saved = 0;
            Engine.GetObjectFlags(h, &saved);
            Engine.SetObjectFlags(h, 0, OF_COLLIDE);
            Engine.SetObjectFlags(h, saved, 0xFFFFFFFFu);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(world.m_Bodies.size()));
}
BENCHMARK(BM_CollisionBitOffAndOn)->Arg(1)->Arg(16)->Arg(64);

void BM_AddScaledBodies(benchmark::State& state) {
    Bodies world(int(state.range(0)));
    for (auto _ : state) {
        HOBJECT h = Bodies::Add(Vec3{0, 60, 0}, Vec3{1.5f, 0.75f, 1.5f});
        Engine.DeleteObject(h);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddScaledBodies)->Arg(1)->Arg(16)->Arg(64);

} // namespace

BENCHMARK_MAIN();
