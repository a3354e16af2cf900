// RigidBodyParametersMgr: the inertia-tensor files of construction prefabs.
// Only its start step exists so far: no prefab has an entry, so bodies take
// their prefab's vertices as they are and the box tensor.
#pragma once
#include <cstdint>
#include <vector>

// One construction mesh: its tensor for a total mass of 1 about the model
// origin, and the maps between the mesh's vertices and its distinct (welded)
// vertices. A map is empty until its count line is read.
struct InertiaParameters {
    char m_szMeshFileName[256] = {};
    double m_Ibody[9] = {};      // row-major
    double m_Ibodyinv[9] = {};
    // One entry per mesh vertex: the distinct vertex it belongs to.
    std::vector<uint32_t> m_MapOldVerticesToNew;
    // One entry per distinct vertex: the first mesh vertex at its place.
    std::vector<uint32_t> m_MapNewVerticesToOld;
};

class RigidBodyParametersMgr {
public:
    static constexpr int MAX_FILES_WITH_PARAMETERS = 200;

    // Loads the cache folder; the number of files loaded.
    int Init();
    // The entry of a mesh, computed and written first when missing; false with
    // a null entry when there is none. No entries yet: false.
    bool GetParameters(const char* /*meshFileName*/, InertiaParameters** out) {
        if (out) *out = nullptr;
        return false;
    }
    // Copies the mesh's two tensors (either output may be null); false with the
    // outputs untouched when the mesh has no entry.
    bool GetInertiaTensor(const char* meshFileName, double ibody[9], double ibodyinv[9]) {
        InertiaParameters* entry = nullptr;
        if (!GetParameters(meshFileName, &entry) || !entry) return false;
        for (int i = 0; i < 9; ++i) {
            if (ibody) ibody[i] = entry->m_Ibody[i];
            if (ibodyinv) ibodyinv[i] = entry->m_Ibodyinv[i];
        }
        return true;
    }
};

extern class RigidBodyParametersMgr RigidBodyParametersMgr;
