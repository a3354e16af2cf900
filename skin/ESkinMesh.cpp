// The stand-in instance's hold on its shared model.
#include "skin/ESkinMesh.h"

#include "base/Console.h"

#include <cstdio>

void ESkinMesh::Create(const char* file) {
    if (m_bCreated || !file) return;
    m_pBase = nullptr;
    if (!SkinMeshMgr.LoadSkinMesh(file, this) || !m_pBase) {
        char line[1200];
        std::snprintf(line, sizeof line, "ERROR in ESkinMesh::Create(): skin mesh=%s loading error!", file);
        Console.Print(line);
        return;
    }
    m_bCreated = true;
}

void ESkinMesh::Destroy() {
    if (!m_bCreated) return;
    NoteCall("ESkinMesh::Destroy");
    SkinMeshMgr.ReleaseSkinMesh(m_pBase);
    m_pBase = nullptr;
    m_bCreated = false;
}
