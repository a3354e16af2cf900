// What a shot or a sight line costs: segment queries per second against a scene
// of 1024 turned and scaled meshes (196,608 triangles in all) and a squad of
// skinned characters with hit spheres; and the camera's frustum test per box.
#include "bench/SegmentScenes.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "platform/mesh/Mesh.h"
#include "skin/ESkinMesh.h"
#include "tests/collision/ModelMeshes.h"
#include "tests/collision/SkeletonModel.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchscene::kGrid;
using benchscene::kSpacing;
using benchscene::Sequence;
constexpr int kCharacters = 64;

// A character's hit spheres, relative to its feet: name, parent, position, radius, zone.
struct Bone {
    const char* name;
    int parent;
    Vec3 at;
    float radius;
    const char* zone;
};
constexpr Bone kBones[] = {
    {"Bip01", -1, {0, 100, 0}, 14, "dolny_tulow"},          {"Bip01_Spine1", 0, {0, 130, 0}, 15, "gorny_tulow"},
    {"Bip01_Head", 1, {0, 162, 0}, 10, "glowa"},            {"Bip01_L_UpperArm", 1, {-30, 140, 0}, 6, "lewa_reka"},
    {"Bip01_L_Hand", 3, {-60, 100, 0}, 5, "lewa_reka"},     {"Bip01_R_UpperArm", 1, {30, 140, 0}, 6, "prawa_reka"},
    {"Bip01_R_Hand", 5, {60, 100, 0}, 5, "prawa_reka"},     {"Bip01_L_Thigh", 0, {-12, 75, 0}, 8, "lewa_noga"},
    {"Bip01_L_Foot", 7, {-14, 8, 0}, 6, "lewa_noga"},       {"Bip01_R_Thigh", 0, {12, 75, 0}, 8, "prawa_noga"},
    {"Bip01_R_Foot", 9, {14, 8, 0}, 6, "prawa_noga"},
};

// The squad's model: the bones above as a skeleton, each with its hit sphere.
std::vector<coltest::SkeletonNode> SquadSkeleton() {
    std::vector<coltest::SkeletonNode> nodes;
    for (const Bone& b : kBones) nodes.push_back({b.name, b.zone, b.parent, b.at, 1, b.radius});
    return nodes;
}

class Scene {
public:
    Scene() {
        MeshMgr.DeleteAll();
        const std::vector<coltest::SkeletonNode> skeleton = SquadSkeleton();
        m_Tree.Write("models/soldier/soldier.x", "xof 0303txt 0032\n" + coltest::SkeletonFrames(skeleton, -1));
        m_Tree.Write("models/soldier/physics.txt", coltest::SkeletonPhysics(skeleton));
        Sequence s;
        benchscene::PlaceBoxes(s);
        for (int c = 0; c < kCharacters; ++c) {
            ObjectDesc d;
            d.type = OT_SKINMESH;
            std::snprintf(d.fileName, sizeof d.fileName, "models\\soldier\\soldier.x");
            d.flags = OF_COLLIDE;
            d.position = {s.Next(0, kGrid * kSpacing), 0, s.Next(0, kGrid * kSpacing)};
            HOBJECT h = Engine.AddObject(&d);
            if (!h) continue;   // the count of characters placed says so
            auto* skin = static_cast<ESkinMesh*>(h->pObject);
            // Each bone stands where the table puts it around the feet.
            for (const Bone& b : kBones) {
                strSkinMeshNode* node = nullptr;
                if (skin->FindNode(b.name, &node)) node->mCombined = MatrixTranslation(d.position + b.at);
            }
            skin->UpdateBoundingBox();
            IntersectSegment.Refresh(h);
            CollisionMgr.UpdateObject(h);
            ++m_Placed;
        }
    // Shots and sight lines at body height, 2000 units long, in every direction.
        for (int i = 0; i < 1024; ++i) {
            const Vec3 from{s.Next(0, kGrid * kSpacing), s.Next(20, 160), s.Next(0, kGrid * kSpacing)};
            const float turn = s.Next(0, kTwoPi);
            m_Segments.push_back({from, from + Vec3{std::sin(turn), s.Next(-0.1f, 0.1f), std::cos(turn)} * 2000});
        }
    }
    ~Scene() {
        Engine.Reset();
        CollisionMgr.Reset();
        IntersectSegment.Reset();
        MeshMgr.DeleteAll();
    }

    struct Segment {
        Vec3 from, to;
    };
    std::vector<Segment> m_Segments;

    int m_Placed = 0;   // characters placed, of kCharacters

private:
    test::TempTree m_Tree;   // the data root for the meshes' files
};

void RunQueries(benchmark::State& state, bool lineOfSight, bool coarse) {
    Scene scene;
    if (scene.m_Placed != kCharacters) {
        state.SkipWithError("the squad's skinned characters could not be placed");
        return;
    }
    size_t i = 0, hits = 0;
    IntersectResult result;
    for (auto _ : state) {
        const Scene::Segment& s = scene.m_Segments[i];
        IntersectQuery q;
        q.m_pStart = &s.from;
        q.m_pEnd = &s.to;
        q.m_bCanSeeThru = lineOfSight ? 1 : 0;
        if (coarse) {
            q.m_bCoarseFar = 1;
            q.m_fCoarseDistance = 1.0f;
        }
        hits += IntersectSegment.Intersect(&q, &result) ? 1 : 0;
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}

void BM_Shot(benchmark::State& state) { RunQueries(state, false, false); }
void BM_SightLine(benchmark::State& state) { RunQueries(state, true, true); }
BENCHMARK(BM_Shot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SightLine)->Unit(benchmark::kMicrosecond);

// The camera's culling test: one box against the view frustum.
void BM_FrustumBox(benchmark::State& state) {
    Vec3 tri[8][3], normals[8], min, max;
    const ERotation look(0.3f, 0.1f, 0);
    ECollisionMgr::BuildProjectorFrustum(&look, 10000, kPi / 2, tri, normals, &min, &max);
    Sequence s;
    std::vector<Vec3> boxes;
    for (int i = 0; i < 1024; ++i) boxes.push_back({s.Next(-12000, 12000), s.Next(-2000, 2000), s.Next(-12000, 12000)});
    size_t i = 0;
    for (auto _ : state) {
        const Vec3 lo = boxes[i], hi = lo + Vec3{80, 80, 80};
        benchmark::DoNotOptimize(ECollisionMgr::FrustumIntersectsBox(tri, normals, &lo, &hi));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FrustumBox);

}  // namespace

BENCHMARK_MAIN();
