// Loading a large static mesh: from its text .x through the whole optimisation
// pipeline, and from the optimised binary copy in "!opt\". When Assimp is
// installed, each load is timed in the same loop against Assimp importing the
// same file, and the counter "x_faster" says how many times less our load takes.
// Time is ours; "assimp_ms" is theirs.
#include "bench/SideBySide.h"
#include "engine/EMeshMgr.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/mesh/XFile.h"
#include "tests/support/MeshShapes.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>

#ifdef ZORV_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kSphere = "models\\sphere.x";

// A temporary data tree holding a sphere of 128 x 256 quads (65536 triangles)
// as "models\sphere.x", and its optimised copy once loaded.
class SphereTree : public test::TempTree {
public:
    SphereTree() { Write("models/sphere.x", test::SphereX(128, 256)); }
    std::string SourcePath() const { return plat::ResolvePath(kSphere); }
    std::string CachePath() const { return plat::ResolvePath(EMeshMgr::CacheName(kSphere)); }
};

#ifdef ZORV_HAVE_ASSIMP
// Assimp imports the file the way a game would ask for a mesh to draw: in
// triangles, identical vertices joined, tangent frames and cache order made.
// With `readOnly` it only reads (triangles, nothing else computed).
bool AssimpImport(Assimp::Importer& importer, const std::string& path, bool readOnly) {
    unsigned flags = readOnly ? unsigned(aiProcess_Triangulate)
                              : unsigned(aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                         aiProcess_CalcTangentSpace | aiProcess_ImproveCacheLocality |
                                         aiProcess_SortByPType);
    const aiScene* scene = importer.ReadFile(path, flags);
    return scene && scene->mNumMeshes > 0;
}
#endif

// Times `ours` (after `prepare`, untimed) against Assimp reading `path`,
// alternating in one loop so that both meet the same machine load; each side
// goes first every other iteration, so neither always finds the caches warmed
// (or emptied) by the other.
void SideBySide(benchmark::State& state, const std::function<void()>& prepare, const std::function<bool()>& ours,
                [[maybe_unused]] const std::function<std::string()>& path, [[maybe_unused]] bool assimpReadOnly) {
    double oursTotal = 0, theirsTotal = 0;
#ifdef ZORV_HAVE_ASSIMP
    Assimp::Importer importer;
#endif
    bool oursFirst = true;
    for (auto _ : state) {
        auto runOurs = [&] {
            prepare();
            return TimeOurs(state, ours, oursTotal);
        };
        auto runTheirs = [&] {
#ifdef ZORV_HAVE_ASSIMP
            bool ok = true;
            std::string file = path();
            theirsTotal += Seconds([&] { ok = AssimpImport(importer, file, assimpReadOnly); });
            importer.FreeScene();
            if (!ok) {
                state.SkipWithError("Assimp could not import the file");
                return false;
            }
#endif
            return true;
        };
        const bool ok = oursFirst ? runOurs() && runTheirs() : runTheirs() && runOurs();
        if (!ok) break;
        oursFirst = !oursFirst;
    }
    ReportAgainstAssimp(state, oursTotal, theirsTotal);
}

// The mesh manager's load of the source: read, clean, weld, validate, sort,
// tangents, cache order, and the cache written.
void BM_LoadFromSource(benchmark::State& state, bool assimpReadOnly) {
    SphereTree tree;
    SideBySide(
        state,
        [] {
            MeshMgr.DeleteAll();
            plat::DeleteFile(EMeshMgr::CacheName(kSphere));
        },
        [] { return MeshMgr.AddMesh(kSphere) >= 0; }, [&] { return tree.SourcePath(); }, assimpReadOnly);
    MeshMgr.DeleteAll();
}
BENCHMARK_CAPTURE(BM_LoadFromSource, vs_assimp_read, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFromSource, vs_assimp_prepared, false)->UseManualTime()->Unit(benchmark::kMillisecond);

// The mesh manager's load from the cache: the binary .x read, bounds, and the
// drawing mesh rebuilt (tangent frames, cache order).
void BM_LoadFromCache(benchmark::State& state, bool assimpReadOnly) {
    SphereTree tree;
    if (MeshMgr.AddMesh(kSphere) < 0) state.SkipWithError("the mesh did not load");   // writes the cache
    SideBySide(
        state, [] { MeshMgr.DeleteAll(); }, [] { return MeshMgr.AddMesh(kSphere) >= 0; },
        [&] { return tree.CachePath(); }, assimpReadOnly);
    MeshMgr.DeleteAll();
}
BENCHMARK_CAPTURE(BM_LoadFromCache, vs_assimp_read, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFromCache, vs_assimp_prepared, false)->UseManualTime()->Unit(benchmark::kMillisecond);

// The .x readers alone, each on the text source and on the binary cache.
void BM_ReadXFile(benchmark::State& state, bool binary) {
    SphereTree tree;
    if (MeshMgr.AddMesh(kSphere) < 0) state.SkipWithError("the mesh did not load");
    MeshMgr.DeleteAll();
    std::string name = binary ? EMeshMgr::CacheName(kSphere) : std::string(kSphere);
    SideBySide(
        state, [] {},
        [&] {
            std::unique_ptr<plat::Mesh> mesh;
            std::vector<plat::ExtendedMaterial> materials;
            return plat::LoadMeshFromX(name, plat::kMeshSystemMem, mesh, materials);
        },
        [&] { return plat::ResolvePath(name); }, true);
}
BENCHMARK_CAPTURE(BM_ReadXFile, text, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadXFile, binary, true)->UseManualTime()->Unit(benchmark::kMillisecond);

// The steps of the drawing mesh on their own, per triangle of the sphere.
void BM_DrawingMeshStep(benchmark::State& state, uint32_t step) {
    SphereTree tree;
    int index = MeshMgr.AddMesh(kSphere);
    if (index < 0) {
        state.SkipWithError("the mesh did not load");
        return;
    }
    const plat::Mesh& system = *MeshMgr.GetSystemMesh(index);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<plat::Mesh> mesh = system.CloneMesh(system.GetOptions(), system.GetDeclaration());
        state.ResumeTiming();
        if (step) mesh->OptimizeInplace(step);
        else plat::ComputeTangentFrame(*mesh, plat::TangentFrameOptions{});
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * system.GetNumFaces());
    MeshMgr.DeleteAll();
}
BENCHMARK_CAPTURE(BM_DrawingMeshStep, vertex_cache_order, plat::kOptAttrSort | plat::kOptVertexCache)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawingMeshStep, tangent_frames, 0u)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
