// The static meshes plugged into the engine's link table: a mesh object's
// payload is an EMesh loaded through the mesh manager.
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/EngineLinks.h"

void LinkStaticMeshes() { LinkStaticMeshes(Links()); }

void LinkStaticMeshes(EngineLinks& l) {
    l.meshCreate = [](HOBJECT owner, const char* file, float* radius) -> void* {
        auto* mesh = new EMesh;
        mesh->m_hObject = owner;
        if (!mesh->Create(file)) {
            delete mesh;
            return nullptr;
        }
        if (radius) *radius = mesh->m_fRadius;
        return mesh;
    };
    l.meshDestroy = [](void* mesh) { delete static_cast<EMesh*>(mesh); };
    // The mesh takes its position from its object when it rebuilds its transform.
    l.meshSetPosition = [](void* mesh, const Vec3&) { static_cast<EMesh*>(mesh)->UpdateTransform(); };
    l.meshSetRotation = [](void* mesh, const ERotation& r) { static_cast<EMesh*>(mesh)->SetRotation(r); };
    l.meshSetScale = [](void* mesh, const Vec3& s) { static_cast<EMesh*>(mesh)->SetScale(s); };
    l.meshGetScale = [](const void* mesh) { return static_cast<const EMesh*>(mesh)->m_vScale; };
    l.meshUpdateTransform = [](void* mesh) { static_cast<EMesh*>(mesh)->UpdateTransform(); };
    l.meshPayload = [](void* mesh) { return static_cast<EMesh*>(mesh); };
    l.meshMgrInit = [] { MeshMgr.Init(); };
    l.meshMgrShutdown = [] { MeshMgr.Shutdown(); };
    l.meshMgrDeleteAll = [] { MeshMgr.DeleteAll(); };
    l.meshMgrAfterLoadWorld = [] { MeshMgr.AfterLoadWorld(); };
    l.meshMgrOnLostDevice = [] { MeshMgr.OnLostDevice(); };
    l.meshMgrOnResetDevice = [] { MeshMgr.OnResetDevice(); };
}
