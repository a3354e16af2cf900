// RigidBodyParametersMgr: the inertia-tensor files of construction prefabs.
// Only its start step exists so far: no prefab has an entry, so bodies take
// their prefab's vertices as they are and the box tensor.
#pragma once

struct InertiaParameters;

class RigidBodyParametersMgr {
public:
    void Init();
    // No entries yet: null.
    InertiaParameters* GetParameters(const char* /*prefab*/) { return nullptr; }
};

extern class RigidBodyParametersMgr RigidBodyParametersMgr;
