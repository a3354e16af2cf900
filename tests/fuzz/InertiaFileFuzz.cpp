// An inertia file of the cache folder "!opt\rigid_body_physics_parameters",
// read as the rigid-body simulation's start loads the folder, then looked up
// by the mesh name it gives, as a body of that prefab would be. An entry it
// took must hold tensors a mesh can have and maps within each other.
#include "physics/RigidBodyParametersMgr.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void Plausible(const InertiaParameters& e) {
    for (int i = 0; i < 9; ++i) {
        if (!fuzz::Within(e.m_Ibody[i], -1e12, 1e12)) fuzz::Implausible("inertia entry " + std::to_string(e.m_Ibody[i]));
        if (!fuzz::Within(e.m_Ibodyinv[i], -1e30, 1e30))
            fuzz::Implausible("inverse inertia entry " + std::to_string(e.m_Ibodyinv[i]));
    }
    for (int d = 0; d < 3; ++d)
        if (e.m_Ibody[d * 4] < 0) fuzz::Implausible("a negative moment " + std::to_string(e.m_Ibody[d * 4]));
    if (e.m_MapOldVerticesToNew.size() > RigidBodyParametersMgr::kMaxVertices ||
        e.m_MapNewVerticesToOld.size() > RigidBodyParametersMgr::kMaxVertices)
        fuzz::Implausible("a vertex map of " + std::to_string(e.m_MapOldVerticesToNew.size()) + " entries");
    for (uint32_t n : e.m_MapOldVerticesToNew)
        if (n >= e.m_MapNewVerticesToOld.size()) fuzz::Implausible("old vertex mapped to " + std::to_string(n));
    for (uint32_t n : e.m_MapNewVerticesToOld)
        if (n >= e.m_MapOldVerticesToNew.size()) fuzz::Implausible("new vertex mapped to " + std::to_string(n));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("!opt/rigid_body_physics_parameters/prefabs_special_fuzz.txt", data, size);
    if (RigidBodyParametersMgr.Init() == 1) {
        // What a body reads of an entry: the tensors, and the maps within
        // their own sizes.
        FILE* stream = std::fopen((input.Root() + "/!opt/rigid_body_physics_parameters/prefabs_special_fuzz.txt").c_str(), "rb");
        InertiaParameters entry;
        std::string reason;
        if (stream && RigidBodyParametersMgr::ReadParameters(stream, entry, reason)) {
            Plausible(entry);
            if (entry.m_szMeshFileName[0]) {
                double ibody[9], ibodyinv[9];
                RigidBodyParametersMgr.GetInertiaTensor(entry.m_szMeshFileName, ibody, ibodyinv);
                InertiaParameters* found = nullptr;
                if (RigidBodyParametersMgr.GetParameters(entry.m_szMeshFileName, &found)) {
                    Plausible(*found);
                    if (found->MapsFit(uint32_t(found->m_MapOldVerticesToNew.size())))
                        for (uint32_t n : found->m_MapNewVerticesToOld) (void)found->m_MapOldVerticesToNew[n];
                }
            }
        }
        if (stream) std::fclose(stream);
    }
    RigidBodyParametersMgr.Reset();
    return 0;
}
