// Loading the sample soldier's skinned model the way the game loads it for its
// first instance: the frame tree read from the binary .x with the game's own
// allocator, which prepares every part as it arrives (bone palettes of at most
// 64 matrices, blend weights, the shadow volume, cleaning, welding, cache
// order and tangent frames), and the tree destroyed again. When Assimp is
// installed, each load is timed in the same loop against Assimp importing the
// same file with the post-processing that gives the same result, and the
// counter "x_faster" says how many times less our load takes. Time is ours;
// "assimp_ms" is theirs. A second benchmark times the read and the palette
// conversion alone, with nothing else of the preparation, to show what the
// rest of it costs.
#include "base/TextUtils.h"
#include "bench/SideBySide.h"
#include "platform/Paths.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/MeshHierarchy.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshHierarchy.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/support/PlainHierarchy.h"

#include <benchmark/benchmark.h>

#ifdef ZORV_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kSoldier = "models\\zolnierz\\zolnierz.x";
constexpr uint32_t kPaletteSize = 64;

// The parts that came out skinned: each has its palette groups and a shadow
// volume, so a load that quietly skipped the preparation is caught.
bool CountPreparedSkins(const plat::Frame* frame, uint32_t& groups) {
    for (; frame; frame = frame->pFrameSibling) {
        for (const plat::MeshContainer* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            const auto* part = static_cast<const ESkinMeshContainer*>(c);
            if (!part->pSkinInfo) continue;
            if (part->NumAttributeGroups == 0 || !part->pShadowMesh) return false;
            groups += part->NumAttributeGroups;
        }
        if (!CountPreparedSkins(frame->pFrameFirstChild, groups)) return false;
    }
    return true;
}

// What the manager does for a model's first instance: the new model and the
// instance are the current ones while the file is read, so that the allocator
// prepares each part for them.
bool LoadOurs() {
    ESkinMeshBase base;
    const char* cut = std::strrchr(kSoldier, '\\');
    CopyText(base.m_szFile, sizeof base.m_szFile, cut ? cut + 1 : kSoldier);
    ESkinMesh instance;
    SkinMeshMgr.m_pCurrentBase = &base;
    SkinMeshMgr.m_pCurrentInstance = &instance;
    ESkinMeshAllocateHierarchy alloc;
    plat::Frame* root = nullptr;
    const bool loaded =
        plat::Succeeded(plat::LoadMeshHierarchyFromX(kSoldier, plat::kMeshManaged, alloc, &root, nullptr));
    SkinMeshMgr.m_pCurrentBase = nullptr;
    SkinMeshMgr.m_pCurrentInstance = nullptr;
    uint32_t groups = 0;
    const bool prepared = loaded && CountPreparedSkins(root, groups) && groups > 0;
    if (root) plat::FrameDestroy(root, alloc);
    return prepared;
}

// The file read into plain records and each skin turned into palettes, with
// nothing else of the preparation.
bool ConvertSkins(const plat::Frame* frame, uint32_t& groups) {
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
            groups += uint32_t(combinations.size());
        }
        if (!ConvertSkins(frame->pFrameFirstChild, groups)) return false;
    }
    return true;
}

bool ReadAndConvert() {
    test::LoadedHierarchy model;
    if (!plat::Succeeded(
            plat::LoadMeshHierarchyFromX(kSoldier, plat::kMeshManaged, model.alloc, &model.root, nullptr)))
        return false;
    uint32_t groups = 0;
    return ConvertSkins(model.root, groups) && groups > 0;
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

void BM_ReadAndConvertSkinnedModel(benchmark::State& state) {
    plat::SetDataRoot(ZORV_SOURCE_DATA_DIR);
    double total = 0;
    for (auto _ : state)
        if (!TimeOurs(state, ReadAndConvert, total)) break;
}
BENCHMARK(BM_ReadAndConvertSkinnedModel)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
