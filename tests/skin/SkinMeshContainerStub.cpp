// Until the mesh preparation lands beside the model base, the tests' own
// containers: the part as the loader gives it, its bones counted.
#include "skin/ESkinMeshHierarchy.h"

#include <algorithm>

// Builds a loader's mesh part on the heap and hands it out as a bare pointer, so the caller holds
// it until it goes to DestroyMeshContainer. A part without skin info keeps its default bone and
// palette counts.
plat::Result ESkinMeshAllocateHierarchy::CreateMeshContainer(const char* name, std::shared_ptr<plat::Mesh> mesh,
                                                             const std::vector<plat::ExtendedMaterial>& materials,
                                                             std::shared_ptr<plat::SkinInfo> skinInfo,
                                                             plat::MeshContainer** newContainer) {
    auto* part = new ESkinMeshContainer;
    if (name) part->Name = name;
    part->MeshData = std::move(mesh);
    part->Materials = materials;
    part->NumTextureNames = uint32_t(materials.size());
    part->TextureNames.resize(materials.size());
    part->pSkinInfo = std::move(skinInfo);
    if (part->pSkinInfo) {
        part->NumBones = part->pSkinInfo->GetNumBones();
        // The palette never exceeds 64 entries: 2 bones give 2, 80 bones give 64.
        part->NumPaletteEntries = std::min(64u, part->NumBones);
    }
    *newContainer = part;
    return plat::Result::Ok;
}

// The cast is valid because CreateMeshContainer makes every container as an ESkinMeshContainer.
plat::Result ESkinMeshAllocateHierarchy::DestroyMeshContainer(plat::MeshContainer* container) {
    delete static_cast<ESkinMeshContainer*>(container);
    return plat::Result::Ok;
}
