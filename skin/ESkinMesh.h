// ESkinMesh: one skinned model instance. For now only what the texture
// registry reads of it, doing the least: the owning object.
#pragma once
#include "engine/ObjectSlot.h"

class ESkinMesh {
public:
    virtual ~ESkinMesh() = default;

    HOBJECT m_hObject = nullptr;   // the engine object that holds this model
};
