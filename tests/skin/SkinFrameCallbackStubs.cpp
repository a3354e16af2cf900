// The frame callbacks of ESkinMeshAllocateHierarchy come with the model base;
// until they are linked in, these weak ones let the part tests make the
// allocator. The base's own definitions take their place as soon as they
// exist, and this file goes then.
#include "skin/ESkinMeshHierarchy.h"

__attribute__((weak)) plat::Result ESkinMeshAllocateHierarchy::CreateFrame(const char*, plat::Frame** newFrame) {
    if (newFrame) *newFrame = nullptr;
    return plat::Result::Fail;
}

__attribute__((weak)) plat::Result ESkinMeshAllocateHierarchy::DestroyFrame(plat::Frame*) {
    return plat::Result::Fail;
}
