// An inertia file of the cache folder "!opt\rigid_body_physics_parameters",
// read as the rigid-body simulation's start loads the folder, then looked up
// by the mesh name it gives, as a body of that prefab would be.
#include "physics/RigidBodyParametersMgr.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("!opt/rigid_body_physics_parameters/prefabs_special_fuzz.txt", data, size);
    if (RigidBodyParametersMgr.Init() == 1) {
        // What a body reads of an entry: the tensors, and the maps within
        // their own sizes.
        FILE* stream = std::fopen((input.Root() + "/!opt/rigid_body_physics_parameters/prefabs_special_fuzz.txt").c_str(), "rb");
        InertiaParameters entry;
        std::string reason;
        if (stream && RigidBodyParametersMgr::ReadParameters(stream, entry, reason) && entry.m_szMeshFileName[0]) {
            double ibody[9], ibodyinv[9];
            RigidBodyParametersMgr.GetInertiaTensor(entry.m_szMeshFileName, ibody, ibodyinv);
            InertiaParameters* found = nullptr;
            if (RigidBodyParametersMgr.GetParameters(entry.m_szMeshFileName, &found) &&
                found->MapsFit(uint32_t(found->m_MapOldVerticesToNew.size())))
                for (uint32_t n : found->m_MapNewVerticesToOld) (void)found->m_MapOldVerticesToNew[n];
        }
        if (stream) std::fclose(stream);
    }
    RigidBodyParametersMgr.Reset();
    return 0;
}
