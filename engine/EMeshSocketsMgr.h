// EMeshSocketsMgr: named points fixed to static meshes, in the mesh's own
// coordinates, read once at engine start from "scripts\mesh_sockets\". Sockets
// belong to the mesh file, so every object showing that mesh has them.
#pragma once

#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

class EMeshSocketsMgr {
public:
    static constexpr int MAX_FILES_WITH_SOCKETS = 200;
    static constexpr int MAX_SOCKETS_IN_ONE_FILE = 60;
    static constexpr int kMaxSocketName = 44;
    static constexpr int kMaxMeshName = 255;

    struct Socket {
        char name[kMaxSocketName + 1] = "";
        Vec3 vector;   // as written in the file: x, then the depth and height axes swapped
    };
    struct SocketFile {
        char meshName[kMaxMeshName + 1] = "";
        int count = 0;
        Socket sockets[MAX_SOCKETS_IN_ONE_FILE];
    };

    virtual ~EMeshSocketsMgr() = default;

    // Reads every file of the folder; returns how many were read.
    int Init();
    void Shutdown() { m_nFiles = 0; }

    // World position of the named socket of a mesh object: the stored (x, y, z)
    // as the point (x, z, y) through the mesh's world matrix. Silent when not found.
    bool GetSocketPosition(HOBJECT object, const char* name, Vec3* out);
    // The stored vector as written in the file.
    bool GetSocketVector(HOBJECT object, const char* name, Vec3* out);
    // Replaces the stored vector: every object of that mesh sees the change.
    bool SetRagDollSocketVector(HOBJECT object, const char* name, const Vec3* vector);

    int GetFileCount() const { return m_nFiles; }
    const SocketFile& GetFile(int i) const { return m_Files[i]; }

private:
    bool ReadFile(const char* path, SocketFile& file);
    Socket* Find(HOBJECT object, const char* name);

    int m_nFiles = 0;
    SocketFile m_Files[MAX_FILES_WITH_SOCKETS];
};

extern EMeshSocketsMgr MeshSocketsMgr;
