// EMesh: one placed static mesh of the world. For now only what the texture
// registry reads of it, doing the least: the owning object and the file name.
#pragma once
#include "engine/ObjectSlot.h"

class EMesh {
public:
    virtual ~EMesh() = default;

    HOBJECT m_hObject = nullptr;   // the engine object that holds this mesh
    char m_szName[256] = "";       // the mesh file path given at creation
};
