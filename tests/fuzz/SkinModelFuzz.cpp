// A skinned model's ".x" file loaded from memory into a frame tree by the
// game's own allocator, with the manager's current model and instance set as
// its load sets them, so that every part goes through the whole preparation
// (bone palettes, blend weights, shadow volume, cleaning, welding, cache order
// and tangent frames); then the tree is destroyed again.
#include "base/TextUtils.h"
#include "platform/mesh/AnimationController.h"
#include "platform/mesh/MeshHierarchy.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshHierarchy.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/fuzz/FuzzSupport.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    ESkinMeshBase base;
    CopyText(base.m_szFile, sizeof base.m_szFile, "fuzz.x");
    ESkinMesh instance;
    SkinMeshMgr.m_pCurrentBase = &base;
    SkinMeshMgr.m_pCurrentInstance = &instance;
    ESkinMeshAllocateHierarchy alloc;
    plat::Frame* root = nullptr;
    std::unique_ptr<plat::AnimationController> controller;
    std::string error;
    if (plat::Succeeded(
            plat::LoadMeshHierarchyFromXInMemory(data, size, plat::kMeshManaged, alloc, &root, &controller, &error)) &&
        root)
        plat::FrameDestroy(root, alloc);
    SkinMeshMgr.m_pCurrentBase = nullptr;
    SkinMeshMgr.m_pCurrentInstance = nullptr;
    return 0;
}
