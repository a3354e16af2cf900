// A skinned model's ".x" file loaded from memory into a frame tree, with the
// skin of every part turned into bone palettes as the model's preparation
// does, and the tree destroyed again.
#include "platform/mesh/AnimationController.h"
#include "platform/mesh/MeshHierarchy.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/PlainHierarchy.h"

#include <algorithm>

namespace {

void ConvertSkins(const plat::Frame* frame) {
    for (; frame; frame = frame->pFrameSibling) {
        for (const plat::MeshContainer* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            if (!c->pSkinInfo || !c->MeshData || c->pSkinInfo->GetNumBones() == 0) continue;
            std::vector<plat::BoneCombination> groups;
            std::unique_ptr<plat::Mesh> blended;
            uint32_t influences = 0;
            const uint32_t palette = std::min(64u, c->pSkinInfo->GetNumBones());
            c->pSkinInfo->ConvertToIndexedBlendedMesh(*c->MeshData, plat::kMeshManaged, palette, &influences, groups,
                                                      blended);
        }
        ConvertSkins(frame->pFrameFirstChild);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    test::LoadedHierarchy model;
    std::unique_ptr<plat::AnimationController> controller;
    std::string error;
    if (plat::Succeeded(plat::LoadMeshHierarchyFromXInMemory(data, size, plat::kMeshManaged, model.alloc, &model.root,
                                                             &controller, &error)))
        ConvertSkins(model.root);
    return 0;
}
