// EMeshMgr: loads every static mesh file once, however many objects show it,
// runs the optimisation pipeline on it (clean, weld, validate, recentre,
// lightmap coordinates, attribute sort, tangent frames, vertex-cache order) and
// keeps the result in "!opt\" as a binary .x file that later runs read instead.
// It also builds the shadow-volume meshes of the stencil shadows.
#pragma once

#include "base/CallNotes.h"
#include "platform/math/Math.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/XFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One loaded mesh file.
struct strmesh {
    static constexpr int kMaxName = 255;
    static constexpr int kMaxMaterials = 256;
    static constexpr int kFaceCounts = 64;

    int index = 0;
    char name[kMaxName + 1] = "";   // the path as first requested
    bool m_bRecenter = true;         // false when the path contains "_nocenter"
    std::unique_ptr<plat::Mesh> m_pSystemMesh;   // CPU only, 16-bit, the 64-byte layout
    std::unique_ptr<plat::Mesh> m_pVideoMesh;    // drawn: tangent frames, sorted, cache ordered
    // The shadow-volume mesh; its GPU buffers are the ones the shadow passes use.
    std::unique_ptr<plat::Mesh> m_pShadowMesh;
    std::vector<plat::AttributeRange> m_AttribTable;   // of the system mesh, at most 256
    int m_MeshPolygons[kFaceCounts] = {};               // faces of subsets 0..63 in the video mesh
    std::vector<plat::ExtendedMaterial> m_pMaterials;   // as loaded, with texture names
    int m_nMaterials = 0;                               // at most 256
    std::vector<plat::Material> m_pMeshMaterials;       // ambient replaced by diffuse
    Vec3 m_vMin, m_vMax;
    Vec3 m_vCenter;                                     // always the origin
    float m_fRadius = 0;                                // largest vertex distance from the origin
    strmesh* next = nullptr;
    strmesh* prev = nullptr;
};

// Results of the shadow-mesh builder.
enum class ShadowResult { Ok, InvalidArg, OutOfMemory, Fail };

class EMeshMgr {
public:
    static constexpr int kMaxMeshes = 1024;

    EMeshMgr() = default;
    virtual ~EMeshMgr();
    EMeshMgr(const EMeshMgr&) = delete;
    EMeshMgr& operator=(const EMeshMgr&) = delete;

    // The vertex layouts: 64 bytes (position, normal, tangent, binormal, texture
    // and lightmap coordinates) and the 24-byte shadow layout (position, normal).
    static const plat::VertexDecl& MeshVertexDecl();
    static const plat::VertexDecl& ShadowVertexDecl();

    void Init();
    void Shutdown() {
        NoteCall("EMeshMgr::Shutdown");
        DeleteAll();
    }
    void DeleteAll();
    void AfterLoadWorld() { NoteCall("EMeshMgr::AfterLoadWorld"); }
    // The GPU copies are rebuilt from the CPU ones on reset.
    void OnLostDevice() { NoteCall("EMeshMgr::OnLostDevice"); }
    void OnResetDevice();

    // The index of the mesh of that file, loading it when needed; -1 on failure.
    int AddMesh(const char* path);
    strmesh* FindMesh(const char* path);
    strmesh* GetMesh(int index);
    plat::Mesh* GetSystemMesh(int index);
    plat::Mesh* GetVideoMesh(int index);
    void DeleteMesh(strmesh* record);

    void CreateShadowData(strmesh* record);
    static ShadowResult GenerateShadowMesh(const plat::Mesh& source, std::unique_ptr<plat::Mesh>& out);

    // Rebuilds the video mesh of a record from its system mesh.
    bool BuildVideoMesh(int index);

    // "!opt\" + the path with every "\" (and "/") made "_" + "y.x".
    static std::string CacheName(const char* path);

private:
    bool ReadMeshFromFile(strmesh* record, const char* path);
    bool LoadAndOptimize(strmesh* record, const char* path, bool recenter);
    bool ReadMeshFromYFile(strmesh* record, const char* cacheName);
    void AttachLightmapUVs(const char* path, plat::Mesh& mesh);
    void CopyMaterials(strmesh* record);
    static void ComputeBounds(strmesh* record);
    void SortAttributes(strmesh* record);
    void SaveOptimizedMesh(strmesh* record, const std::string& cacheName);

    strmesh* m_pHead = nullptr;
    std::unique_ptr<strmesh> m_Table[kMaxMeshes];
};

// The edge lookup of the shadow-mesh builder. An entry: the old edge (two point
// representatives), its new vertex pair in the first face met and in the second.
struct ShadowEdge {
    int32_t oldEdge[2] = {-1, -1};
    int32_t newEdge0[2] = {-1, -1};
    int32_t newEdge1[2] = {-1, -1};
};
// The first entry that is empty or holds the reversed edge (second, first); -1
// when there is neither.
int FindShadowEdge(int32_t first, int32_t second, const ShadowEdge* table, int count);

// The shape of a shadow volume, whatever its vertices carry (the static and the
// skinned shadow meshes fill them differently). Every source face gets three
// vertices of its own, new vertices 3f, 3f + 1 and 3f + 2; every edge two faces
// share gets a quad of two degenerate triangles; holes are closed by patch
// faces whose three new vertices each follow those of the faces. Vertices at
// the same place count as one for edge matching, so texture seams get quads.
struct ShadowVolumeShape {
    std::vector<uint32_t> sourceVertex;   // per new vertex in use: the source vertex it copies
    std::vector<uint32_t> indices;        // the faces, quads and patches
    uint32_t faceVertices = 0;            // 3 x source faces; patch corners come after
    // The room a mesh is made with: 3 per face and per edge left open by the
    // faces (patching uses less); the rest stays zero.
    uint32_t vertexCount = 0;
};
// InvalidArg when an edge finds no room in the table (*missingEdge, when given,
// names the face's edge 1 to 3) or the patches outgrow their room; Fail for a
// source whose indices are out of range.
ShadowResult BuildShadowVolumeShape(const plat::Mesh& source, ShadowVolumeShape& out, int* missingEdge = nullptr);

extern EMeshMgr MeshMgr;
