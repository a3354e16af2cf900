// A model's frame tree loaded into the platform's own records, with nothing of
// the game's preparation: for tests, fuzz targets and benchmarks that read a
// model file as it is.
#pragma once
#include "platform/mesh/MeshHierarchy.h"

#include <memory>
#include <utility>

namespace test {

class PlainHierarchy : public plat::AllocateHierarchy {
public:
    plat::Result CreateFrame(const char* name, plat::Frame** out) override {
        auto* frame = new plat::Frame;
        if (name) frame->Name = name;
        *out = frame;
        return plat::Result::Ok;
    }
    plat::Result CreateMeshContainer(const char* name, std::shared_ptr<plat::Mesh> mesh,
                                     const std::vector<plat::ExtendedMaterial>& materials,
                                     std::shared_ptr<plat::SkinInfo> skin, plat::MeshContainer** out) override {
        auto* container = new plat::MeshContainer;
        if (name) container->Name = name;
        container->MeshData = std::move(mesh);
        container->Materials = materials;
        container->pSkinInfo = std::move(skin);
        *out = container;
        return plat::Result::Ok;
    }
    plat::Result DestroyFrame(plat::Frame* frame) override {
        delete frame;
        return plat::Result::Ok;
    }
    plat::Result DestroyMeshContainer(plat::MeshContainer* container) override {
        delete container;
        return plat::Result::Ok;
    }
};

// A loaded tree, destroyed with its holder.
struct LoadedHierarchy {
    PlainHierarchy alloc;
    plat::Frame* root = nullptr;
    ~LoadedHierarchy() {
        if (root) plat::FrameDestroy(root, alloc);
    }
};

}  // namespace test
