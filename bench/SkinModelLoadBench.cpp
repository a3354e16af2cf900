// Loading the sample soldier's skinned model: the frame tree with its meshes
// and skins read from the binary .x, each skin turned into bone palettes of at
// most 64 matrices, and the drawing mesh made from it (tangent frames and
// vertex-cache order), as the model's preparation does. When Assimp is
// installed, each load is timed in the same loop against Assimp importing the
// same file with the post-processing that gives the same result, and the
// counter "x_faster" says how many times less our load takes. Time is ours;
// "assimp_ms" is theirs.
#include "bench/SideBySide.h"
#include "platform/Paths.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/MeshHierarchy.h"
#include "tests/support/PlainHierarchy.h"

#include <benchmark/benchmark.h>

#ifdef ZORV_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kSoldier = "models\\zolnierz\\zolnierz.x";
constexpr uint32_t kPaletteSize = 64;

// The skinned parts prepared for drawing: palettes, then tangent frames on a
// copy with room for them, then each group's faces in cache order.
bool PrepareSkins(const plat::Frame* frame, uint32_t& groups) {
    for (; frame; frame = frame->pFrameSibling) {
        for (const plat::MeshContainer* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            if (!c->pSkinInfo) continue;
            std::vector<plat::BoneCombination> combinations;
            std::unique_ptr<plat::Mesh> blended;
            uint32_t influences = 0;
            const uint32_t palette = std::min(kPaletteSize, c->pSkinInfo->GetNumBones());
            if (!plat::Succeeded(c->pSkinInfo->ConvertToIndexedBlendedMesh(*c->MeshData, plat::kMeshManaged, palette,
                                                                           &influences, combinations, blended)))
                return false;
            plat::VertexDecl decl = blended->GetDeclaration();
            decl.Append(plat::DeclType::Float3, plat::DeclUsage::Tangent);
            decl.Append(plat::DeclType::Float3, plat::DeclUsage::Binormal);
            std::unique_ptr<plat::Mesh> drawn = blended->CloneMesh(blended->GetOptions(), decl);
            if (!drawn || !plat::ComputeTangentFrame(*drawn, plat::TangentFrameOptions{})) return false;
            drawn->OptimizeInplace(plat::kOptAttrSort | plat::kOptVertexCache);
            groups += uint32_t(combinations.size());
        }
        if (!PrepareSkins(frame->pFrameFirstChild, groups)) return false;
    }
    return true;
}

bool LoadOurs() {
    test::LoadedHierarchy model;
    if (!plat::Succeeded(
            plat::LoadMeshHierarchyFromX(kSoldier, plat::kMeshManaged, model.alloc, &model.root, nullptr)))
        return false;
    uint32_t groups = 0;
    return PrepareSkins(model.root, groups) && groups > 0;
}

#ifdef ZORV_HAVE_ASSIMP
// Assimp asked for what the game draws: triangles, identical vertices joined,
// at most four bones a vertex, meshes split to palettes of 64 bones, tangent
// frames and cache order.
bool LoadAssimp(const std::string& path) {
    aiPropertyStore* properties = aiCreatePropertyStore();
    aiSetImportPropertyInteger(properties, AI_CONFIG_PP_SBBC_MAX_BONES, int(kPaletteSize));
    aiSetImportPropertyInteger(properties, AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);
    const unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights |
                           aiProcess_SplitByBoneCount | aiProcess_CalcTangentSpace | aiProcess_ImproveCacheLocality |
                           aiProcess_SortByPType;
    const aiScene* scene = aiImportFileExWithProperties(path.c_str(), flags, nullptr, properties);
    const bool ok = scene && scene->mNumMeshes > 0 && scene->mMeshes[0]->mNumBones > 0;
    if (scene) aiReleaseImport(scene);
    aiReleasePropertyStore(properties);
    return ok;
}
#endif

void BM_LoadSkinnedModel(benchmark::State& state) {
    plat::SetDataRoot(ZORV_SOURCE_DATA_DIR);
    const std::string path = plat::ResolvePath(kSoldier);
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        if (!TimeOurs(state, LoadOurs, oursTotal)) break;
#ifdef ZORV_HAVE_ASSIMP
        bool ok = true;
        theirsTotal += Seconds([&] { ok = LoadAssimp(path); });
        if (!ok) {
            state.SkipWithError("Assimp could not import the soldier");
            break;
        }
#endif
    }
    ReportAgainstAssimp(state, oursTotal, theirsTotal);
}
BENCHMARK(BM_LoadSkinnedModel)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
