// ESkinMeshMgr: loads each skinned model once and shares it among the
// instances that show it, counting them in the model's reference count.
#pragma once
#include "base/CallNotes.h"
#include "platform/gfx/Resources.h"

class ESkinMesh;
class ESkinMeshBase;

class ESkinMeshMgr {
public:
    static constexpr int kMaxSkinMeshes = 1000;

    ESkinMeshMgr() = default;
    virtual ~ESkinMeshMgr() { DeleteAllSkinMeshes(); }
    ESkinMeshMgr(const ESkinMeshMgr&) = delete;
    ESkinMeshMgr& operator=(const ESkinMeshMgr&) = delete;

    // The engine's start-up, once the device exists: makes the skinned shadow
    // vertex declaration on it (none without a device).
    void Init();
    // Gives the instance the model of that file (a data-file name, compared
    // in any case), loading it when no instance uses it yet; false with a
    // console line when it cannot.
    bool LoadSkinMesh(const char* file, ESkinMesh* instance);
    // One user fewer; the last one destroys the model.
    void ReleaseSkinMesh(ESkinMeshBase* base);
    // Every model gone (the engine's shut-down), whoever still uses it.
    void DeleteAllSkinMeshes();

    ESkinMeshBase* m_tSkinMeshes[kMaxSkinMeshes] = {};
    // The model being created and the instance it is for, only while a load
    // runs: the model's parts are prepared for them.
    ESkinMeshBase* m_pCurrentBase = nullptr;
    ESkinMesh* m_pCurrentInstance = nullptr;
    // Made by Init on the device of the run; the renderer sets it before it
    // draws the skinned shadow volumes.
    plat::gfx::Ref<plat::gfx::VertexDeclaration> m_pShadowVertexDecl;
};

extern ESkinMeshMgr SkinMeshMgr;
