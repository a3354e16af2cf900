// The engine's mesh links wired to real static meshes whose geometry is built in
// code (no mesh files): shared by the collision tests and the segment-query
// benchmark.
#pragma once
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/EngineLinks.h"
#include "platform/mesh/Mesh.h"

#include <cstdio>

namespace coltest {

// A static mesh of `owner` on the given geometry and model record, as the mesh
// manager would hand them out; its bounding radius goes to `radius`.
inline void* NewPlacedMesh(HOBJECT owner, const char* file, plat::Mesh* geometry, strmesh* record, float* radius) {
    auto* mesh = new EMesh;
    mesh->m_hObject = owner;
    mesh->m_nMeshIndex = 0;
    mesh->m_pSystemMesh = geometry;
    mesh->m_pMesh = record;
    mesh->m_vMin = record->m_vMin;
    mesh->m_vMax = record->m_vMax;
    std::snprintf(mesh->m_szName, sizeof mesh->m_szName, "%s", file);
    mesh->ComputeSubsetsBoundProbes();
    if (radius) *radius = mesh->m_fProbeRadius;
    return static_cast<EMesh*>(mesh);
}

// Every mesh link of the engine, with meshes made by `create`.
inline void LinkPlacedMeshes(void* (*create)(HOBJECT owner, const char* file, float* radius)) {
    EngineLinks& l = Links();
    l.meshCreate = create;
    l.meshDestroy = [](void* mesh) { delete static_cast<EMesh*>(mesh); };
    l.meshSetPosition = [](void* mesh, const Vec3&) { static_cast<EMesh*>(mesh)->UpdateTransform(); };
    l.meshSetRotation = [](void* mesh, const ERotation& r) { static_cast<EMesh*>(mesh)->SetRotation(r); };
    l.meshSetScale = [](void* mesh, const Vec3& s) { static_cast<EMesh*>(mesh)->SetScale(s); };
    l.meshGetScale = [](const void* mesh) { return static_cast<const EMesh*>(mesh)->m_vScale; };
    l.meshUpdateTransform = [](void* mesh) { static_cast<EMesh*>(mesh)->UpdateTransform(); };
}

}  // namespace coltest
