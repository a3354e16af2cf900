// A skinned model's ".x" file loaded from memory into a frame tree by the
// game's own allocator, with the manager's current model and instance set as
// its load sets them, so that every part goes through the whole preparation
// (bone palettes, blend weights, shadow volume, cleaning, welding, cache order
// and tangent frames); then the tree is destroyed again. Every part the
// allocator kept must have its vertices within the world's reach and bone
// offsets there too.
#include "base/TextUtils.h"
#include "platform/CheckedNumbers.h"
#include "platform/mesh/AnimationController.h"
#include "platform/mesh/MeshHierarchy.h"
#include "platform/mesh/SkinInfo.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshHierarchy.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/fuzz/FuzzSupport.h"

#include <memory>
#include <string>

namespace {

void Plausible(const ESkinMeshContainer& part) {
    const double reach = plat::meaning::kWorldReach;
    const std::string name = "part \"" + part.Name + "\": ";
    if (const plat::Mesh* mesh = part.pSourceMesh ? part.pSourceMesh.get() : part.MeshData.get())
        for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
            const Vec3 p = mesh->Position(v);
            for (float x : {p.x, p.y, p.z})
                if (!fuzz::Within(x, -reach, reach)) fuzz::Implausible(name + "vertex at " + std::to_string(x));
        }
    for (const Mat4& m : part.BoneOffsetMatrices)
        for (const auto& row : m.m)
            for (float x : row)
                if (!fuzz::Within(x, -reach, reach)) fuzz::Implausible(name + "bone offset " + std::to_string(x));
}

void PlausibleFrames(const plat::Frame* f) {
    for (; f; f = f->pFrameSibling) {
        if (f->pMeshContainer) Plausible(*static_cast<const ESkinMeshContainer*>(f->pMeshContainer));
        PlausibleFrames(f->pFrameFirstChild);
    }
}

} // namespace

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
        root) {
        PlausibleFrames(root);
        plat::FrameDestroy(root, alloc);
    }
    SkinMeshMgr.m_pCurrentBase = nullptr;
    SkinMeshMgr.m_pCurrentInstance = nullptr;
    return 0;
}
