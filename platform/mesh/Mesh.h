// The mesh type every static and skinned model is made of: a CPU copy of the
// vertex, index and attribute buffers with its attribute table (subsets), and
// the operations the loaders run on it (clone to another vertex layout,
// adjacency, clean, weld, validate, in-place optimisation, normals and tangent
// frames). The GPU copy is made from the CPU arrays through MeshGpuBackend, the
// one place where the graphics device plugs in.
//
// Conventions kept from the format the models were authored for: faces are
// triangles wound clockwise seen from the front; a vertex layout is a list of
// elements with the numeric type and usage codes the .x files store; the
// option bits below have the values the .x-era tools wrote.
#pragma once

#include "platform/Uncleared.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// ---- arrays ----------------------------------------------------------------

// The arrays of a mesh and of the steps that make them: every step writes all
// of what it makes, so they are not cleared when they grow.
template <class T>
using MeshArray = UnclearedVector<T>;

// ---- vertex layouts --------------------------------------------------------

// Element types and meanings are the device's: a mesh layout becomes a device
// declaration code for code, and sizes come from the one table.
using gfx::DeclType;
using gfx::DeclTypeFloats;
using gfx::DeclTypeSize;
using gfx::DeclUsage;
using gfx::IsKnownDeclType;

// One element of a mesh's single vertex stream: the device's element, always
// on stream 0.
using gfx::VertexElement;

// One stream of vertices: its elements and the size of one vertex.
class VertexDecl {
public:
    VertexDecl() = default;
    // The stride is the end of the last-ending element unless given larger.
    explicit VertexDecl(std::vector<VertexElement> elements, uint32_t stride = 0);

    const std::vector<VertexElement>& Elements() const { return m_Elements; }
    uint32_t Stride() const { return m_Stride; }
    const VertexElement* Find(DeclUsage usage, uint8_t usageIndex = 0) const;
    // Appends an element at the current end of the vertex.
    void Append(DeclType type, DeclUsage usage, uint8_t usageIndex = 0);

    friend bool operator==(const VertexDecl&, const VertexDecl&) = default;

private:
    std::vector<VertexElement> m_Elements;
    uint32_t m_Stride = 0;
};

// ---- options and flags -----------------------------------------------------

// Creation options of a mesh.
inline constexpr uint32_t kMesh32Bit = 0x001;        // 32-bit indices; without it at most 65535 vertices
inline constexpr uint32_t kMeshSystemMem = 0x110;    // the CPU copy only: the device never sees it
inline constexpr uint32_t kMeshManaged = 0x220;      // the device keeps a GPU copy made from the CPU one

// OptimizeInplace flags.
inline constexpr uint32_t kOptAttrSort = 0x01000000;    // faces grouped by attribute id, vertices by first use
inline constexpr uint32_t kOptVertexCache = 0x04000000; // faces of each group ordered for the post-transform cache

// CleanMesh kinds.
inline constexpr uint32_t kCleanBackFacing = 0x01;   // faces sharing all three indices in opposite winding get own vertices
inline constexpr uint32_t kCleanBowties = 0x02;      // a vertex shared by two fans that meet only there is split

inline constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

// A run of faces with one attribute id, and the vertices they use.
struct AttributeRange {
    uint32_t AttribId = 0;
    uint32_t FaceStart = 0;
    uint32_t FaceCount = 0;
    uint32_t VertexStart = 0;
    uint32_t VertexCount = 0;
    friend bool operator==(const AttributeRange&, const AttributeRange&) = default;
};

// ---- the GPU seam ----------------------------------------------------------

// What the device receives to make a mesh's GPU buffers: the CPU arrays as they
// are at that moment. Indices are always handed over 32 bits wide; index32 says
// whether the mesh draws with 32-bit indices.
struct MeshCpuArrays {
    const VertexDecl* decl = nullptr;
    const uint8_t* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint32_t* indices = nullptr;
    uint32_t indexCount = 0;
    bool index32 = false;
};

// Implemented by the graphics device; until one is installed meshes have no
// GPU copy and drawing does nothing.
class MeshGpuBackend {
public:
    virtual ~MeshGpuBackend() = default;
    // Returns the device's handle for the buffers, or null on failure.
    virtual void* CreateBuffers(const MeshCpuArrays& arrays) = 0;
    virtual void ReleaseBuffers(void* handle) = 0;
    virtual void DrawRange(void* handle, const AttributeRange& range) = 0;
};
// Installs the backend (null removes it); returns the previous one.
MeshGpuBackend* SetMeshGpuBackend(MeshGpuBackend* backend);
MeshGpuBackend* GetMeshGpuBackend();

// ---- the mesh --------------------------------------------------------------

class Mesh {
public:
    // A zeroed mesh; null when a 16-bit mesh is asked for more than 65535
    // vertices, a count is absurd (above 2^26) or the layout has no stride.
    static std::unique_ptr<Mesh> Create(uint32_t numFaces, uint32_t numVertices, uint32_t options,
                                        const VertexDecl& decl);
    // The same with buffers left as the memory was, for a maker that writes
    // every byte of them.
    static std::unique_ptr<Mesh> CreateUncleared(uint32_t numFaces, uint32_t numVertices, uint32_t options,
                                                 const VertexDecl& decl);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    uint32_t GetNumFaces() const { return static_cast<uint32_t>(m_Attributes.size()); }
    uint32_t GetNumVertices() const { return m_NumVertices; }
    uint32_t GetOptions() const { return m_Options; }
    // Takes other creation options in place (the buffers stay as they are);
    // false, and nothing changed, when 16-bit indices cannot reach the vertices.
    bool ChangeOptions(uint32_t options);
    bool Is32Bit() const { return (m_Options & kMesh32Bit) != 0; }
    const VertexDecl& GetDeclaration() const { return m_Decl; }
    uint32_t GetNumBytesPerVertex() const { return m_Decl.Stride(); }

    // The buffers, read and written in place ("locked" for as long as wanted).
    uint8_t* Vertices() { return m_Vertices.data(); }
    const uint8_t* Vertices() const { return m_Vertices.data(); }
    uint8_t* Vertex(uint32_t i) { return m_Vertices.data() + size_t(i) * m_Decl.Stride(); }
    const uint8_t* Vertex(uint32_t i) const { return m_Vertices.data() + size_t(i) * m_Decl.Stride(); }
    uint32_t* Indices() { return m_Indices.data(); }          // 3 per face
    const uint32_t* Indices() const { return m_Indices.data(); }
    uint32_t* Attributes() { return m_Attributes.data(); }    // 1 per face
    const uint32_t* Attributes() const { return m_Attributes.data(); }

    // Element access by usage: a missing element reads as zero and is not written.
    Vec3 GetVec3(uint32_t vertex, DeclUsage usage, uint8_t usageIndex = 0) const;
    void SetVec3(uint32_t vertex, DeclUsage usage, const Vec3& v, uint8_t usageIndex = 0);
    void GetFloats(uint32_t vertex, DeclUsage usage, uint8_t usageIndex, float* out, int count) const;
    void SetFloats(uint32_t vertex, DeclUsage usage, uint8_t usageIndex, const float* in, int count);
    Vec3 Position(uint32_t vertex) const { return GetVec3(vertex, DeclUsage::Position); }

    // The attribute table as last set by OptimizeInplace (or by the loader for a
    // mesh whose faces already come grouped); empty otherwise.
    const std::vector<AttributeRange>& GetAttributeTable() const { return m_AttribTable; }
    void SetAttributeTable(std::vector<AttributeRange> table) { m_AttribTable = std::move(table); }
    // Builds the table when every attribute id's faces are contiguous; false
    // (and the table left empty) otherwise.
    bool BuildAttributeTableIfGrouped();

    // A copy in another layout: elements matched by usage and index are
    // converted, the others zeroed. Null when the layout cannot hold the mesh.
    std::unique_ptr<Mesh> CloneMesh(uint32_t options, const VertexDecl& decl) const;

    // Three neighbouring faces per face (kNoNeighbour at an open edge), for edge
    // (i0, i1), (i1, i2), (i2, i0). Vertices whose positions differ by at most
    // epsilon in every component count as one point (epsilon 0: equal positions).
    void GenerateAdjacency(float epsilon, std::vector<uint32_t>& adjacency) const;
    // For every vertex the lowest vertex index joined to it across the given
    // adjacency (the same point of the surface).
    void ConvertAdjacencyToPointReps(const uint32_t* adjacency, std::vector<uint32_t>& pointReps) const;

    // Reorders faces and vertices (kOptAttrSort, optionally with kOptVertexCache)
    // and sets the attribute table. The adjacency of the result goes to
    // adjacencyOut when given (recomputed from the new order). faceRemap[i] is
    // the old index of new face i; vertexRemap[i] the old index of new vertex i.
    bool OptimizeInplace(uint32_t flags, std::vector<uint32_t>* adjacencyOut = nullptr,
                         std::vector<uint32_t>* faceRemap = nullptr, std::vector<uint32_t>* vertexRemap = nullptr);

    // ---- GPU copy (through the installed backend) ----
    // Makes (again) the GPU buffers from the CPU arrays. True without a backend:
    // the mesh then simply has no GPU copy.
    bool CreateGpuBuffers();
    void ReleaseGpuBuffers();
    void* GpuHandle() const { return m_pGpu; }
    // Draws the faces of the attribute table entry with this attribute id.
    void DrawSubset(uint32_t attribId) const;

    // Replaces the whole buffer contents (counts must match the arrays).
    bool Assign(MeshArray<uint8_t> vertices, uint32_t numVertices, MeshArray<uint32_t> indices,
                MeshArray<uint32_t> attributes);

private:
    Mesh() = default;
    static bool Fits(uint32_t numFaces, uint32_t numVertices, uint32_t options, const VertexDecl& decl);

    uint32_t m_Options = 0;
    VertexDecl m_Decl;
    uint32_t m_NumVertices = 0;
    MeshArray<uint8_t> m_Vertices;
    MeshArray<uint32_t> m_Indices;
    MeshArray<uint32_t> m_Attributes;
    std::vector<AttributeRange> m_AttribTable;
    void* m_pGpu = nullptr;
    MeshGpuBackend* m_pGpuOwner = nullptr;
};

// ---- whole-mesh operations -------------------------------------------------

// Fixes what the kinds name into a new mesh (the input is not changed), with the
// adjacency of the result. The adjacency given, if any, is the input's by
// position (GenerateAdjacency(0)); it is made here when null. Faces whose three corners are not three different
// vertices are dropped: they cover no area and would defeat every later step.
// False only when the input is not usable (indices out of range).
bool CleanMesh(uint32_t cleanKinds, const Mesh& in, const uint32_t* adjacencyIn, std::unique_ptr<Mesh>& out,
               std::vector<uint32_t>* adjacencyOut, std::string* errors);

// Weld flags.
inline constexpr uint32_t kWeldPartialMatches = 0x02;
inline constexpr uint32_t kWeldDoNotSplit = 0x08;   // leave bowties the merge makes
// Merges vertices whose every element is equal within the epsilon of its usage
// (all 0: exactly equal) and removes the vertices no face uses any more then.
// With kWeldPartialMatches, elements within epsilon of another vertex at the same
// position are made equal first (with epsilon 0 nothing moves). A vertex where
// the merge joined two fans that meet only there (a bowtie) is split again
// unless kWeldDoNotSplit is given, so a valid mesh stays valid.
struct WeldEpsilons {
    float Position = 0, BlendWeights = 0, Normal = 0, PSize = 0, Specular = 0, Diffuse = 0;
    float Texcoord[8] = {};
    float Tangent = 0, Binormal = 0, TessFactor = 0;
};
// The adjacency, when given, is the mesh's by position (GenerateAdjacency(0)):
// with an exact position match it still holds after the weld and is passed on
// to adjacencyOut instead of being made again.
bool WeldVertices(Mesh& mesh, uint32_t flags, const WeldEpsilons* epsilons, const uint32_t* adjacencyIn = nullptr,
                  std::vector<uint32_t>* adjacencyOut = nullptr);

// Checks what later steps rely on: indices in range, no face using a vertex
// twice, adjacency in range and symmetric, no bowtie vertices. Problems are
// listed in *errors (one per line).
bool ValidMesh(const Mesh& mesh, const uint32_t* adjacency, std::string* errors);

// Vertex normals from the faces around each vertex, weighted by the corner
// angle. Needs a float3 NORMAL element.
bool ComputeNormals(Mesh& mesh);

// Tangent frames generated in place: from texture set texIn, the direction of
// growing u goes to (uUsage, uIndex) and of growing v to (vUsage, vIndex), each
// per vertex, averaged over its faces by corner angle, made perpendicular to the
// vertex normal and normalised. Vertices are never split. Needs positions, the
// texture set and both outputs as float3.
struct TangentFrameOptions {
    uint8_t texIn = 0;
    DeclUsage uUsage = DeclUsage::Tangent;
    uint8_t uIndex = 0;
    DeclUsage vUsage = DeclUsage::Binormal;
    uint8_t vIndex = 0;
};
bool ComputeTangentFrame(Mesh& mesh, const TangentFrameOptions& options);

// The copy a mesh is drawn from, in the given options and layout: tangent
// frames made (tangentsMade says whether the layout could take them), faces
// grouped by attribute and ordered for the vertex cache, vertices in order of
// first use. The very buffers CloneMesh, ComputeTangentFrame and
// OptimizeInplace(kOptAttrSort | kOptVertexCache) give one after the other,
// made with a single copy of the vertices. Null as CloneMesh would give it.
std::unique_ptr<Mesh> CloneForDrawing(const Mesh& from, uint32_t options, const VertexDecl& decl,
                                      const TangentFrameOptions& tangents, bool& tangentsMade);

// The arc cosine of the tangent frames: the same on every system, whatever its
// C library (here it equals the library's acosf for every float).
float AcosOf(float x);

} // namespace plat
