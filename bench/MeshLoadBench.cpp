// Loading a static mesh: from its text .x through the whole optimisation
// pipeline, against reading the optimised binary copy from "!opt\".
#include "engine/EMeshMgr.h"
#include "platform/Files.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A textured sphere of rings x segments quads with normals, as text.
std::string SphereX(int rings, int segments) {
    std::string s = "xof 0303txt 0032\nMesh {\n";
    int n = (rings + 1) * (segments + 1);
    s += std::to_string(n) + ";\n";
    char buf[128];
    std::string normals, uvs;
    for (int r = 0; r <= rings; ++r)
        for (int g = 0; g <= segments; ++g) {
            float th = 3.14159265f * float(r) / float(rings), ph = 6.2831853f * float(g) / float(segments);
            float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            bool last = r == rings && g == segments;
            std::snprintf(buf, sizeof buf, "%f;%f;%f;%s\n", 100 * x, 100 * y, 100 * z, last ? ";" : ",");
            s += buf;
            std::snprintf(buf, sizeof buf, "%f;%f;%f;%s\n", x, y, z, last ? ";" : ",");
            normals += buf;
            std::snprintf(buf, sizeof buf, "%f;%f;%s\n", float(g) / float(segments), float(r) / float(rings), last ? ";" : ",");
            uvs += buf;
        }
    std::string faces;
    int count = rings * segments;
    for (int r = 0; r < rings; ++r)
        for (int g = 0; g < segments; ++g) {
            int a = r * (segments + 1) + g, b = a + segments + 1;
            bool last = r == rings - 1 && g == segments - 1;
            std::snprintf(buf, sizeof buf, "4;%d,%d,%d,%d;%s\n", a, a + 1, b + 1, b, last ? ";" : ",");
            faces += buf;
        }
    s += std::to_string(count) + ";\n" + faces;
    s += "MeshNormals {\n" + std::to_string(n) + ";\n" + normals + std::to_string(count) + ";\n" + faces + "}\n";
    s += "MeshTextureCoords {\n" + std::to_string(n) + ";\n" + uvs + "}\n";
    s += "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"rock.tga\"; } } }\n}\n";
    return s;
}

// A temporary data tree holding the sphere as "models\sphere.x".
class SphereTree : public test::TempTree {
public:
    SphereTree() { Write("models/sphere.x", SphereX(64, 128)); }
};

void BM_LoadFromTextX(benchmark::State& state) {
    SphereTree tree;
    for (auto _ : state) {
        state.PauseTiming();
        MeshMgr.DeleteAll();
        plat::DeleteFile(EMeshMgr::CacheName("models\\sphere.x"));
        state.ResumeTiming();
        if (MeshMgr.AddMesh("models\\sphere.x") < 0) state.SkipWithError("the mesh did not load");
    }
    MeshMgr.DeleteAll();
}
BENCHMARK(BM_LoadFromTextX)->Unit(benchmark::kMillisecond);

void BM_LoadFromCache(benchmark::State& state) {
    SphereTree tree;
    if (MeshMgr.AddMesh("models\\sphere.x") < 0) state.SkipWithError("the mesh did not load");   // writes the cache
    for (auto _ : state) {
        state.PauseTiming();
        MeshMgr.DeleteAll();
        state.ResumeTiming();
        benchmark::DoNotOptimize(MeshMgr.AddMesh("models\\sphere.x"));
    }
    MeshMgr.DeleteAll();
}
BENCHMARK(BM_LoadFromCache)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
