// The mesh manager: records, the load-and-optimise pipeline, the "!opt\" cache
// and the video meshes.
#include "engine/EMeshMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/LoadTimes.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

EMeshMgr MeshMgr;

namespace {

using namespace plat;

std::string Lowered(const char* text) {
    std::string s(text);
    ToLowerPolish(s.data());
    return s;
}

bool HasPart(const std::string& lowered, const char* part) { return lowered.find(part) != std::string::npos; }

} // namespace

EMeshMgr::~EMeshMgr() { DeleteAll(); }

const VertexDecl& EMeshMgr::MeshVertexDecl() {
    static const VertexDecl decl = [] {
        VertexDecl d;
        d.Append(DeclType::Float3, DeclUsage::Position);
        d.Append(DeclType::Float3, DeclUsage::Normal);
        d.Append(DeclType::Float3, DeclUsage::Tangent);
        d.Append(DeclType::Float3, DeclUsage::Binormal);
        d.Append(DeclType::Float2, DeclUsage::TexCoord, 0);
        d.Append(DeclType::Float2, DeclUsage::TexCoord, 1);
        return d;
    }();
    return decl;
}

const VertexDecl& EMeshMgr::ShadowVertexDecl() {
    static const VertexDecl decl = [] {
        VertexDecl d;
        d.Append(DeclType::Float3, DeclUsage::Position);
        d.Append(DeclType::Float3, DeclUsage::Normal);
        return d;
    }();
    return decl;
}

// The shadow layout is a constant of the mesh layer; the device takes it from
// the shadow meshes' own declaration when it makes their buffers.
void EMeshMgr::Init() {
    NoteCall("EMeshMgr::Init");
    TraceTechs("MeshMgr.Init();");
}

void EMeshMgr::DeleteAll() {
    NoteCall("EMeshMgr::DeleteAll");
    while (m_pHead) DeleteMesh(m_pHead);
}

void EMeshMgr::OnResetDevice() {
    for (strmesh* r = m_pHead; r; r = r->next) BuildVideoMesh(r->index);
}

std::string EMeshMgr::CacheName(const char* path) {
    std::string name = "!opt\\";
    for (const char* p = path; *p; ++p) name += (*p == '\\' || *p == '/') ? '_' : *p;
    return name + "y.x";
}

// ---- records ---------------------------------------------------------------

strmesh* EMeshMgr::FindMesh(const char* path) {
    if (!path) return nullptr;
    for (strmesh* r = m_pHead; r; r = r->next)
        if (CompareNoCase(r->name, path) == 0) return r;
    return nullptr;
}

strmesh* EMeshMgr::GetMesh(int index) {
    if (index < 0 || index >= kMaxMeshes) return nullptr;
    return m_Table[index].get();
}

Mesh* EMeshMgr::GetSystemMesh(int index) {
    strmesh* r = GetMesh(index);
    return r ? r->m_pSystemMesh.get() : nullptr;
}

Mesh* EMeshMgr::GetVideoMesh(int index) {
    strmesh* r = GetMesh(index);
    return r && r->m_pSystemMesh ? r->m_pVideoMesh.get() : nullptr;
}

void EMeshMgr::DeleteMesh(strmesh* record) {
    if (!record || record->index < 0 || record->index >= kMaxMeshes || m_Table[record->index].get() != record) return;
    if (record->prev) record->prev->next = record->next;
    if (record->next) record->next->prev = record->prev;
    if (m_pHead == record) m_pHead = record->next;
    m_Table[record->index].reset();
}

int EMeshMgr::AddMesh(const char* path) {
    if (!path || !*path) return -1;
    if (strmesh* found = FindMesh(path)) {
        TraceTechs("Mesh existing, ok");
        return found->index;
    }
    int index = -1;
    for (int i = 0; i < kMaxMeshes && index < 0; ++i)
        if (!m_Table[i]) index = i;
    if (index < 0) {
        Console.Print("Too many different meshes!");
        return -1;
    }
    auto owned = std::make_unique<strmesh>();
    strmesh* record = owned.get();
    record->index = index;
    CopyText(record->name, sizeof record->name, path);
    record->next = m_pHead;
    if (m_pHead) m_pHead->prev = record;
    m_pHead = record;
    m_Table[index] = std::move(owned);
    if (ReadMeshFromFile(record, path)) return index;

    DeleteMesh(record);
    char line[512];
    std::snprintf(line, sizeof line, "*** Mesh %s failed!", path);
    WriteLog(line);
    Console.Print(line);
    return -1;
}

// ---- choosing the source -----------------------------------------------------

bool EMeshMgr::ReadMeshFromFile(strmesh* record, const char* path) {
    loadtimes::Step step(loadtimes::Part::kMeshes);
    // Everything built from the path uses its lower-case form. The caller's own
    // text is left as it is: it may be a descriptor that others still read.
    std::string lower = Lowered(path);
    // A path that leaves the allowed characters, or climbs out of the data tree,
    // would make the cache name unsafe: that mesh is refused and the game goes
    // on (ending it for one bad name would lose what was not saved).
    if (!NameOK(lower.c_str()) || !IsSafeDataName(lower)) {
        WriteLog(lower.c_str());
        Console.PrintConcat2("Mesh path refused (allowed: letters, digits and ! - . \\ _): ", lower.c_str());
        TraceTechs("!NameOK");
        return false;
    }
    bool recenter = !HasPart(lower, "_nocenter");
    record->m_bRecenter = recenter;
    std::string cacheName = CacheName(lower.c_str());
    if (plat::FileExists(cacheName)) {
        if (ReadMeshFromYFile(record, cacheName.c_str())) return true;
        // A cache that cannot be read (cut short by a crash, say) is made again
        // from its source rather than losing the mesh.
        Console.PrintConcat2("Rebuilding the optimised mesh from ", lower.c_str());
    }
    return LoadAndOptimize(record, lower.c_str(), recenter);
}

bool EMeshMgr::LoadAndOptimize(strmesh* record, const char* path, bool recenter) {
    std::string lower = Lowered(path);
    bool prefab = HasPart(lower, "prefabs");

    std::unique_ptr<Mesh> loaded;
    std::vector<ExtendedMaterial> materials;
    bool hadNormals = false;
    if (!LoadMeshFromX(path, kMeshSystemMem, loaded, materials, &hadNormals)) {
        Console.PrintConcat3("D3DXLoadMeshFromX", path, " failed");
        return false;
    }
    record->m_pMaterials = std::move(materials);
    record->m_bRecenter = recenter;

    record->m_pSystemMesh = loaded->CloneMesh(kMeshSystemMem, MeshVertexDecl());
    loaded.reset();
    if (!record->m_pSystemMesh) {
        char line[512];
        std::snprintf(line, sizeof line, "%sCloneMesh failed", path);
        WriteLog(line);
        Console.Print("CloneMesh failed");
        return false;
    }
    // A file without normals would light as black; its normals are made here.
    if (!hadNormals) ComputeNormals(*record->m_pSystemMesh);

    AttachLightmapUVs(path, *record->m_pSystemMesh);

    // The adjacency is made once: clean and weld hand it on as it holds after
    // them (their new vertices stand where old ones stood), and the check uses it.
    std::vector<uint32_t> adjacency;
    record->m_pSystemMesh->GenerateAdjacency(0.0f, adjacency);
    std::unique_ptr<Mesh> cleaned;
    if (!CleanMesh(kCleanBackFacing | kCleanBowties, *record->m_pSystemMesh, adjacency.data(), cleaned, &adjacency,
                   nullptr)) {
        Console.Print("D3DXCleanMesh failed!");
        return false;
    }
    record->m_pSystemMesh = std::move(cleaned);

    WeldEpsilons none;
    std::vector<uint32_t> welded;
    if (WeldVertices(*record->m_pSystemMesh, kWeldPartialMatches, &none, adjacency.data(), &welded))
        adjacency.swap(welded);
    else
        record->m_pSystemMesh->GenerateAdjacency(0.0f, adjacency);

    if (!ValidMesh(*record->m_pSystemMesh, adjacency.data(), nullptr)) {
        Console.PrintConcat3("D3DXValidMesh ", path, " failed");
        record->m_pSystemMesh.reset();
        return false;
    }

    CopyMaterials(record);
    ComputeBounds(record);
    if (prefab && recenter) {
        Vec3 centre = (record->m_vMin + record->m_vMax) * 0.5f;
        Mesh& m = *record->m_pSystemMesh;
        for (uint32_t v = 0; v < m.GetNumVertices(); ++v) m.SetVec3(v, DeclUsage::Position, m.Position(v) - centre);
        ComputeBounds(record);
    }

    SortAttributes(record);
    SaveOptimizedMesh(record, CacheName(lower.c_str()));
    return true;
}

bool EMeshMgr::ReadMeshFromYFile(strmesh* record, const char* cacheName) {
    std::vector<ExtendedMaterial> materials;
    // The cache keeps the layout's extra elements apart; the reader puts them
    // back into the 64 bytes as it reads.
    if (!LoadMeshFromX(cacheName, kMeshSystemMem, record->m_pSystemMesh, materials, nullptr, &MeshVertexDecl())) {
        Console.PrintConcat2("Reading mesh failed: ", cacheName);
        return false;
    }
    record->m_pMaterials = std::move(materials);
    record->m_bRecenter = !HasPart(Lowered(cacheName), "_nocenter");
    CopyMaterials(record);
    ComputeBounds(record);
    record->m_AttribTable = record->m_pSystemMesh->GetAttributeTable();
    if (record->m_AttribTable.size() > size_t(strmesh::kMaxMaterials)) record->m_AttribTable.resize(strmesh::kMaxMaterials);
    BuildVideoMesh(record->index);
    return true;
}

// ---- pipeline steps ------------------------------------------------------------

void EMeshMgr::AttachLightmapUVs(const char* path, Mesh& mesh) {
    size_t len = std::strlen(path);
    if (len < 2) return;
    std::string name = std::string(path, len - 2) + "_lightmap.x";
    if (!plat::FileExists(name)) return;
    std::unique_ptr<Mesh> lightmap;
    std::vector<ExtendedMaterial> materials;
    std::unique_ptr<Mesh> clone;
    if (LoadMeshFromX(name, kMeshSystemMem, lightmap, materials)) clone = lightmap->CloneMesh(kMeshSystemMem, MeshVertexDecl());
    if (!clone) {
        char line[512];
        std::snprintf(line, sizeof line, "%sCloneLMesh failed", path);
        WriteLog(line);
        return;
    }
    // Vertex i of one is vertex i of the other: the two files hold the same
    // vertices in the same order.
    uint32_t n = std::min(mesh.GetNumVertices(), clone->GetNumVertices());
    for (uint32_t v = 0; v < n; ++v) {
        float uv[2];
        clone->GetFloats(v, DeclUsage::TexCoord, 0, uv, 2);
        mesh.SetFloats(v, DeclUsage::TexCoord, 1, uv, 2);
    }
}

void EMeshMgr::CopyMaterials(strmesh* record) {
    record->m_nMaterials = std::min(int(record->m_pMaterials.size()), strmesh::kMaxMaterials);
    record->m_pMeshMaterials.clear();
    for (const ExtendedMaterial& m : record->m_pMaterials) {
        Material copy = m.MatD3D;
        copy.Ambient = copy.Diffuse;
        record->m_pMeshMaterials.push_back(copy);
    }
}

void EMeshMgr::ComputeBounds(strmesh* record) {
    const Mesh& m = *record->m_pSystemMesh;
    record->m_vMin = record->m_vMax = record->m_vCenter = Vec3{};
    record->m_fRadius = 0;
    // The mesh layout puts the position first, as three floats.
    const uint8_t* vertex = m.Vertices();
    const uint32_t stride = m.GetNumBytesPerVertex();
    // The radius is the root of the largest squared length: the root keeps the
    // order of what it is taken of, so one root gives the largest length.
    const uint32_t n = m.GetNumVertices();
    if (n == 0) return;
    Vec3 lo, hi;
    std::memcpy(&lo.x, vertex, 12);
    hi = lo;
    float farthestSq = LengthSq(lo);
    for (uint32_t v = 1; v < n; ++v) {
        vertex += stride;
        Vec3 p;
        std::memcpy(&p.x, vertex, 12);
        lo = Minimize(lo, p);
        hi = Maximize(hi, p);
        farthestSq = std::max(farthestSq, LengthSq(p));
    }
    record->m_vMin = lo;
    record->m_vMax = hi;
    record->m_fRadius = std::sqrt(farthestSq);
}

void EMeshMgr::SortAttributes(strmesh* record) {
    // Sorting by attribute leaves faces of one id in their order and vertices in
    // order of first use, so a second sort would change nothing.
    Mesh& m = *record->m_pSystemMesh;
    m.OptimizeInplace(kOptAttrSort);
    record->m_AttribTable = m.GetAttributeTable();
    if (record->m_AttribTable.size() > size_t(strmesh::kMaxMaterials)) record->m_AttribTable.resize(strmesh::kMaxMaterials);
    BuildVideoMesh(record->index);
}

bool EMeshMgr::BuildVideoMesh(int index) {
    strmesh* record = GetMesh(index);
    if (!record || !record->m_pSystemMesh) return false;
    record->m_pVideoMesh.reset();
    // The copy gets its tangent frames, and its faces grouped by attribute and
    // ordered for the vertex cache, as it is made.
    TangentFrameOptions tangents;   // u to TANGENT, v to BINORMAL, from texture set 0
    bool tangentsMade = false;
    std::unique_ptr<Mesh> video =
        CloneForDrawing(*record->m_pSystemMesh, kMeshManaged, MeshVertexDecl(), tangents, tangentsMade);
    if (!video) return false;
    if (!tangentsMade) Console.PrintConcat2("D3DXComputeTangentFrameEx failed: ", record->name);

    const std::vector<AttributeRange>& table = video->GetAttributeTable();
    size_t ranges = std::min(table.size(), size_t(strmesh::kMaxMaterials));
    std::fill(std::begin(record->m_MeshPolygons), std::end(record->m_MeshPolygons), 0);
    for (int i = 0; i < record->m_nMaterials && i < strmesh::kFaceCounts; ++i) {
        const AttributeRange* found = nullptr;
        if (size_t(i) < ranges && table[size_t(i)].AttribId == uint32_t(i)) found = &table[size_t(i)];
        for (size_t k = 0; !found && k < ranges; ++k)
            if (table[k].AttribId == uint32_t(i)) found = &table[k];
        if (found) record->m_MeshPolygons[i] = int(found->FaceCount);
    }
    video->CreateGpuBuffers();
    record->m_pVideoMesh = std::move(video);
    return true;
}

void EMeshMgr::SaveOptimizedMesh(strmesh* record, const std::string& cacheName) {
    plat::MakeFolder("!opt");
    std::vector<ExtendedMaterial> materials(record->m_pMaterials.begin(),
                                            record->m_pMaterials.begin() + record->m_nMaterials);
    plat::SaveMeshToX(cacheName, *record->m_pSystemMesh, materials);
}
