// The mesh's buffers, layouts, clone, adjacency and point representatives, the
// attribute table and the GPU seam.
#include "platform/mesh/Mesh.h"
#include "platform/mesh/MeshSteps.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace plat {

namespace {
constexpr uint32_t kMaxCount = 1u << 26;   // far beyond any model; keeps sizes in range
MeshGpuBackend* g_pGpuBackend = nullptr;
} // namespace

VertexDecl::VertexDecl(std::vector<VertexElement> elements, uint32_t stride) : m_Elements(std::move(elements)) {
    uint32_t end = 0;
    for (const VertexElement& e : m_Elements) end = std::max(end, uint32_t(e.offset) + DeclTypeSize(e.type));
    m_Stride = std::max(end, stride);
}

const VertexElement* VertexDecl::Find(DeclUsage usage, uint8_t usageIndex) const {
    for (const VertexElement& e : m_Elements)
        if (e.usage == usage && e.usageIndex == usageIndex) return &e;
    return nullptr;
}

void VertexDecl::Append(DeclType type, DeclUsage usage, uint8_t usageIndex) {
    m_Elements.push_back({0, uint16_t(m_Stride), type, usage, usageIndex});
    m_Stride += DeclTypeSize(type);
}

MeshGpuBackend* SetMeshGpuBackend(MeshGpuBackend* backend) {
    MeshGpuBackend* old = g_pGpuBackend;
    g_pGpuBackend = backend;
    return old;
}
MeshGpuBackend* GetMeshGpuBackend() { return g_pGpuBackend; }

// ---- creation and access ---------------------------------------------------

bool Mesh::Fits(uint32_t numFaces, uint32_t numVertices, uint32_t options, const VertexDecl& decl) {
    if (numFaces > kMaxCount || numVertices > kMaxCount || decl.Stride() == 0) return false;
    return (options & kMesh32Bit) || numVertices <= 65535;
}

std::unique_ptr<Mesh> Mesh::CreateUncleared(uint32_t numFaces, uint32_t numVertices, uint32_t options,
                                             const VertexDecl& decl) {
    if (!Fits(numFaces, numVertices, options, decl)) return nullptr;
    std::unique_ptr<Mesh> mesh(new Mesh());
    mesh->m_Options = options;
    mesh->m_Decl = decl;
    mesh->m_NumVertices = numVertices;
    mesh->m_Vertices.resize(size_t(numVertices) * decl.Stride());
    mesh->m_Indices.resize(size_t(numFaces) * 3);
    mesh->m_Attributes.resize(numFaces);
    return mesh;
}

std::unique_ptr<Mesh> Mesh::Create(uint32_t numFaces, uint32_t numVertices, uint32_t options, const VertexDecl& decl) {
    std::unique_ptr<Mesh> mesh = CreateUncleared(numFaces, numVertices, options, decl);
    if (!mesh) return nullptr;
    std::fill(mesh->m_Vertices.begin(), mesh->m_Vertices.end(), uint8_t(0));
    std::fill(mesh->m_Indices.begin(), mesh->m_Indices.end(), 0u);
    std::fill(mesh->m_Attributes.begin(), mesh->m_Attributes.end(), 0u);
    return mesh;
}

Mesh::~Mesh() { ReleaseGpuBuffers(); }

bool Mesh::ChangeOptions(uint32_t options) {
    if (!Fits(GetNumFaces(), m_NumVertices, options, m_Decl)) return false;
    m_Options = options;
    return true;
}

bool Mesh::Assign(MeshArray<uint8_t> vertices, uint32_t numVertices, MeshArray<uint32_t> indices,
                  MeshArray<uint32_t> attributes) {
    if (vertices.size() != size_t(numVertices) * m_Decl.Stride() || indices.size() != attributes.size() * 3)
        return false;
    if (!Is32Bit() && numVertices > 65535) return false;
    m_Vertices = std::move(vertices);
    m_NumVertices = numVertices;
    m_Indices = std::move(indices);
    m_Attributes = std::move(attributes);
    m_AttribTable.clear();
    return true;
}

void Mesh::GetFloats(uint32_t vertex, DeclUsage usage, uint8_t usageIndex, float* out, int count) const {
    for (int i = 0; i < count; ++i) out[i] = 0;
    const VertexElement* e = m_Decl.Find(usage, usageIndex);
    if (!e || vertex >= m_NumVertices) return;
    int n = std::min(count, int(DeclTypeFloats(e->type)));
    if (n > 0) std::memcpy(out, Vertex(vertex) + e->offset, size_t(n) * 4);
}

void Mesh::SetFloats(uint32_t vertex, DeclUsage usage, uint8_t usageIndex, const float* in, int count) {
    const VertexElement* e = m_Decl.Find(usage, usageIndex);
    if (!e || vertex >= m_NumVertices) return;
    int n = std::min(count, int(DeclTypeFloats(e->type)));
    if (n > 0) std::memcpy(Vertex(vertex) + e->offset, in, size_t(n) * 4);
}

Vec3 Mesh::GetVec3(uint32_t vertex, DeclUsage usage, uint8_t usageIndex) const {
    float f[3];
    GetFloats(vertex, usage, usageIndex, f, 3);
    return {f[0], f[1], f[2]};
}

void Mesh::SetVec3(uint32_t vertex, DeclUsage usage, const Vec3& v, uint8_t usageIndex) {
    float f[3] = {v.x, v.y, v.z};
    SetFloats(vertex, usage, usageIndex, f, 3);
}

bool Mesh::BuildAttributeTableIfGrouped() {
    m_AttribTable.clear();
    std::vector<AttributeRange> table;
    const uint32_t faces = GetNumFaces();
    const uint32_t* attributes = m_Attributes.data();
    for (uint32_t f = 0; f < faces;) {
        const uint32_t id = attributes[f];
        for (const AttributeRange& r : table)
            if (r.AttribId == id) return false;
        uint32_t end = f + 1;
        while (end < faces && attributes[end] == id) ++end;
        table.push_back({id, f, end - f, 0, 0});
        f = end;
    }
    for (AttributeRange& r : table) {
        // The lowest and highest vertex of the range, in a loop simple enough
        // to run several indices at a time.
        const uint32_t* index = m_Indices.data() + size_t(r.FaceStart) * 3;
        const size_t count = size_t(r.FaceCount) * 3;
        uint32_t lo = UINT32_MAX, hi = 0;
        for (size_t i = 0; i < count; ++i) {
            lo = std::min(lo, index[i]);
            hi = std::max(hi, index[i]);
        }
        r.VertexStart = lo;
        r.VertexCount = hi - lo + 1;
    }
    m_AttribTable = std::move(table);
    return true;
}

// ---- clone -----------------------------------------------------------------

std::unique_ptr<Mesh> Mesh::CloneMesh(uint32_t options, const VertexDecl& decl) const {
    if (decl == m_Decl) {   // the same layout: the buffers as they are
        if (!Fits(GetNumFaces(), m_NumVertices, options, decl)) return nullptr;
        std::unique_ptr<Mesh> out(new Mesh());
        out->m_Options = options;
        out->m_Decl = decl;
        out->m_NumVertices = m_NumVertices;
        out->m_Vertices = m_Vertices;
        out->m_Indices = m_Indices;
        out->m_Attributes = m_Attributes;
        out->m_AttribTable = m_AttribTable;
        return out;
    }
    std::unique_ptr<Mesh> out = Create(GetNumFaces(), m_NumVertices, options, decl);
    if (!out) return nullptr;
    out->m_Indices = m_Indices;
    out->m_Attributes = m_Attributes;
    out->m_AttribTable = m_AttribTable;
    // What each vertex copies, worked out once: matched elements, as many floats
    // as both sides have (raw bytes for the non-float types of the same type).
    struct Copy {
        uint32_t from, to, bytes;
    };
    std::vector<Copy> plan;
    for (const VertexElement& to : decl.Elements()) {
        const VertexElement* from = m_Decl.Find(to.usage, to.usageIndex);
        if (!from) continue;
        int nFrom = int(DeclTypeFloats(from->type)), nTo = int(DeclTypeFloats(to.type));
        bool sameRaw = from->type == to.type && nFrom == 0;
        if (!sameRaw && (nFrom == 0 || nTo == 0)) continue;
        plan.push_back({from->offset, to.offset, sameRaw ? DeclTypeSize(to.type) : uint32_t(std::min(nFrom, nTo)) * 4});
    }
    const uint32_t fromStride = m_Decl.Stride(), toStride = decl.Stride();
    const uint8_t* src = m_Vertices.data();
    uint8_t* dst = out->m_Vertices.data();
    for (uint32_t v = 0; v < m_NumVertices; ++v, src += fromStride, dst += toStride)
        for (const Copy& c : plan) std::memcpy(dst + c.to, src + c.from, c.bytes);
    return out;
}

// ---- adjacency and point representatives -----------------------------------

namespace {
// For each vertex the lowest vertex index at the same point: positions within
// epsilon in every component (transitively) are one point.
std::vector<uint32_t> PositionReps(const Mesh& mesh, float epsilon) {
    uint32_t n = mesh.GetNumVertices();
    std::vector<Vec3> pos(n);
    for (uint32_t i = 0; i < n; ++i) pos[i] = mesh.Position(i) + Vec3{0, 0, 0};   // -0 becomes +0
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (pos[a].x != pos[b].x) return pos[a].x < pos[b].x;
        if (pos[a].y != pos[b].y) return pos[a].y < pos[b].y;
        if (pos[a].z != pos[b].z) return pos[a].z < pos[b].z;
        return a < b;
    });
    std::vector<uint32_t> rep(n);
    std::iota(rep.begin(), rep.end(), 0u);
    auto find = [&](uint32_t v) {
        while (rep[v] != v) {
            rep[v] = rep[rep[v]];
            v = rep[v];
        }
        return v;
    };
    for (size_t k = 1; k < order.size(); ++k) {
        uint32_t v = order[k];
        if (epsilon == 0) {   // equal positions are neighbours in the sorted order
            if (pos[v] == pos[order[k - 1]]) {
                uint32_t a = find(v), b = find(order[k - 1]);
                if (a < b) rep[b] = a; else if (b < a) rep[a] = b;
            }
            continue;
        }
        for (size_t j = k; j-- > 0;) {
            uint32_t w = order[j];
            if (pos[v].x - pos[w].x > epsilon) break;
            if (std::fabs(pos[v].y - pos[w].y) > epsilon || std::fabs(pos[v].z - pos[w].z) > epsilon) continue;
            uint32_t a = find(v), b = find(w);
            if (a != b) {
                if (a < b) rep[b] = a; else rep[a] = b;
            }
        }
    }
    for (uint32_t v = 0; v < n; ++v) rep[v] = find(v);
    return rep;
}

struct EdgeEntry {
    uint64_t key;
    uint32_t face;
    uint8_t edge;
    bool forward;
};
} // namespace

void Mesh::GenerateAdjacency(float epsilon, std::vector<uint32_t>& adjacency) const {
    uint32_t faces = GetNumFaces();
    adjacency.assign(size_t(faces) * 3, kNoNeighbour);
    std::vector<uint32_t> rep = PositionReps(*this, epsilon < 0 ? 0 : epsilon);
    std::vector<EdgeEntry> edges;
    edges.reserve(size_t(faces) * 3);
    for (uint32_t f = 0; f < faces; ++f)
        for (uint8_t e = 0; e < 3; ++e) {
            uint32_t a = m_Indices[f * 3 + e], b = m_Indices[f * 3 + (e + 1) % 3];
            if (a >= m_NumVertices || b >= m_NumVertices) continue;
            a = rep[a];
            b = rep[b];
            if (a == b) continue;
            uint64_t key = (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
            edges.push_back({key, f, e, a < b});
        }
    std::stable_sort(edges.begin(), edges.end(), [](const EdgeEntry& x, const EdgeEntry& y) { return x.key < y.key; });
    size_t k = 0;
    while (k < edges.size()) {
        size_t end = k + 1;
        while (end < edges.size() && edges[end].key == edges[k].key) ++end;
        for (size_t i = k; i < end; ++i) {
            const EdgeEntry& x = edges[i];
            if (adjacency[x.face * 3 + x.edge] != kNoNeighbour) continue;
            for (size_t j = i + 1; j < end; ++j) {
                const EdgeEntry& y = edges[j];
                if (y.forward == x.forward || y.face == x.face || adjacency[y.face * 3 + y.edge] != kNoNeighbour)
                    continue;
                adjacency[x.face * 3 + x.edge] = y.face;
                adjacency[y.face * 3 + y.edge] = x.face;
                break;
            }
        }
        k = end;
    }
}

void Mesh::ConvertAdjacencyToPointReps(const uint32_t* adjacency, std::vector<uint32_t>& pointReps) const {
    pointReps.resize(m_NumVertices);
    std::iota(pointReps.begin(), pointReps.end(), 0u);
    auto find = [&](uint32_t v) {
        while (pointReps[v] != v) {
            pointReps[v] = pointReps[pointReps[v]];
            v = pointReps[v];
        }
        return v;
    };
    auto unite = [&](uint32_t a, uint32_t b) {
        a = find(a);
        b = find(b);
        if (a == b) return;
        if (a < b) pointReps[b] = a; else pointReps[a] = b;
    };
    uint32_t faces = GetNumFaces();
    if (adjacency) {
        for (uint32_t f = 0; f < faces; ++f)
            for (uint32_t e = 0; e < 3; ++e) {
                uint32_t g = adjacency[f * 3 + e];
                if (g == kNoNeighbour || g >= faces) continue;
                uint32_t a = m_Indices[f * 3 + e], b = m_Indices[f * 3 + (e + 1) % 3];
                if (a >= m_NumVertices || b >= m_NumVertices) continue;
                // The matching edge of g runs the other way: b then a. When g
                // borders f twice, the edge at the same positions is the one.
                int match = -1;
                for (uint32_t k = 0; k < 3; ++k) {
                    if (adjacency[g * 3 + k] != f) continue;
                    uint32_t c = m_Indices[g * 3 + k], d = m_Indices[g * 3 + (k + 1) % 3];
                    if (c >= m_NumVertices || d >= m_NumVertices) continue;
                    if (match < 0) match = int(k);
                    if (Position(a) == Position(d) && Position(b) == Position(c)) {
                        match = int(k);
                        break;
                    }
                }
                if (match < 0) continue;
                unite(a, m_Indices[g * 3 + (uint32_t(match) + 1) % 3]);
                unite(b, m_Indices[g * 3 + uint32_t(match)]);
            }
    }
    for (uint32_t v = 0; v < m_NumVertices; ++v) pointReps[v] = find(v);
}

// ---- in-place optimisation ---------------------------------------------------

namespace {
// The size of the post-transform vertex cache the face order is made for: the
// small first-in first-out cache of the hardware the models were made for.
constexpr uint32_t kVertexCacheSize = 16;

// Orders faces for the post-transform vertex cache in time linear in the faces:
// it fans around one vertex at a time, emitting every face left around it, and
// moves on to the vertex just used that still has faces and will most likely
// still be cached when they are drawn; at a dead end it takes the most recent
// vertex with faces left, else the next one in vertex order. emit(f) is
// called for each face, in the order they are to be drawn. False, with no face
// emitted, when a face names a vertex outside 0..vertexCount-1: the count of
// each vertex's faces, which has to read every index anyway, finds that.
template <class Emit>
bool OrderForVertexCache(const uint32_t* indices, uint32_t faceCount, uint32_t vertexCount, Emit&& emit) {
    // The faces of each vertex, in face order; an index out of range is
    // counted in the one place past the vertices until it is refused.
    std::vector<uint32_t> live(size_t(vertexCount) + 1, 0);
    uint32_t highest = 0;
    for (uint32_t i = 0; i < faceCount * 3; ++i) {
        const uint32_t v = indices[i];
        highest = std::max(highest, v);
        live[std::min(v, vertexCount)]++;
    }
    if (faceCount > 0 && highest >= vertexCount) return false;
    std::vector<uint32_t> start(vertexCount + 1, 0);
    for (uint32_t v = 0; v < vertexCount; ++v) start[v + 1] = start[v] + live[v];
    MeshArray<uint32_t> facesOf(start[vertexCount]);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (uint32_t f = 0; f < faceCount; ++f)
            for (int c = 0; c < 3; ++c) facesOf[fill[indices[f * 3 + c]]++] = f;
    }
    // The moment each vertex last entered the cache; far in the past at first.
    std::vector<uint32_t> cachedAt(vertexCount, 0);
    uint32_t now = kVertexCacheSize + 1;
    std::vector<uint8_t> emitted(faceCount, 0);
    // Vertices of emitted faces, latest last: a plain array with its count,
    // which the loop keeps in registers where a vector's ends would not be.
    MeshArray<uint32_t> deadEnds(size_t(faceCount) * 3);
    size_t deadEndCount = 0;
    uint32_t candidates[kVertexCacheSize * 8];
    uint32_t nextInOrder = 0;
    uint32_t fan = faceCount ? indices[0] : UINT32_MAX;
    while (fan != UINT32_MAX) {
        uint32_t nCandidates = 0;
        for (uint32_t k = start[fan]; k < start[fan + 1]; ++k) {
            uint32_t f = facesOf[k];
            if (emitted[f]) continue;
            emitted[f] = 1;
            emit(f);
            for (int c = 0; c < 3; ++c) {
                uint32_t v = indices[f * 3 + c];
                deadEnds[deadEndCount++] = v;
                if (nCandidates < std::size(candidates)) candidates[nCandidates++] = v;
                // The next fan goes round one of these vertices: its list of
                // faces is fetched from memory while this fan is still drawn.
                __builtin_prefetch(&facesOf[start[v]]);
                live[v]--;
                if (now - cachedAt[v] > kVertexCacheSize) cachedAt[v] = now++;
            }
        }
        // The next fan: among the vertices just used, the one that entered the
        // cache longest ago but will still be in it after its own faces.
        uint32_t best = UINT32_MAX;
        int64_t bestPriority = -1;
        for (uint32_t i = 0; i < nCandidates; ++i) {
            uint32_t v = candidates[i];
            if (live[v] == 0) continue;
            int64_t priority = 0;
            if (int64_t(now - cachedAt[v]) + 2 * int64_t(live[v]) <= int64_t(kVertexCacheSize))
                priority = int64_t(now - cachedAt[v]);
            if (priority > bestPriority) {
                bestPriority = priority;
                best = v;
            }
        }
        while (best == UINT32_MAX && deadEndCount > 0) {
            uint32_t v = deadEnds[--deadEndCount];
            if (live[v] > 0) best = v;
        }
        while (best == UINT32_MAX && nextInOrder < vertexCount) {
            if (live[nextInOrder] > 0) best = nextInOrder;
            ++nextInOrder;
        }
        fan = best;
    }
    return true;
}
} // namespace

namespace {
// Copies whole vertices into a new order: vertex n of dst is vertex order[n] of
// src. The 64-byte layout of the static meshes is copied with a size the
// compiler knows, which makes each copy a few wide moves instead of a call.
void CopyVerticesInOrder(uint8_t* dst, const uint8_t* src, const uint32_t* order, uint32_t count, uint32_t stride) {
    if (stride == 64) {
        for (uint32_t n = 0; n < count; ++n) std::memcpy(dst + size_t(n) * 64, src + size_t(order[n]) * 64, 64);
        return;
    }
    for (uint32_t n = 0; n < count; ++n) std::memcpy(dst + size_t(n) * stride, src + size_t(order[n]) * stride, stride);
}

// The order OptimizeInplace draws the faces in: faceOrder[i] is the face drawn
// i-th. Every index must name one of the vertexCount vertices.
void OrderFaces(const uint32_t* indices, const uint32_t* attributes, uint32_t faces, uint32_t vertexCount,
                uint32_t flags, MeshArray<uint32_t>& faceOrder) {
    faceOrder.resize(faces);
    std::iota(faceOrder.begin(), faceOrder.end(), 0u);
    const bool grouped = std::is_sorted(attributes, attributes + faces);
    if ((flags & (kOptAttrSort | kOptVertexCache)) && !grouped)
        std::stable_sort(faceOrder.begin(), faceOrder.end(),
                         [&](uint32_t a, uint32_t b) { return attributes[a] < attributes[b]; });
    if (!(flags & kOptVertexCache)) return;
    // Each attribute group is ordered on its own, with its vertices numbered
    // from 0 in order of first use so the work stays the group's size.
    MeshArray<uint32_t> localIndex, local, order;
    size_t k = 0;
    while (k < faceOrder.size()) {
        size_t end = k + 1;
        while (end < faceOrder.size() && attributes[faceOrder[end]] == attributes[faceOrder[k]]) ++end;
        const uint32_t count = uint32_t(end - k);
        if (k == 0 && end == faceOrder.size() && grouped) {
            // One group in the mesh's own face order: the mesh's numbering
            // will do, and the order found is the face order itself.
            uint32_t* next = faceOrder.data();
            OrderForVertexCache(indices, faces, vertexCount, [&](uint32_t f) { *next++ = f; });   // indices checked
            return;
        }
        if (localIndex.empty()) localIndex.assign(vertexCount, UINT32_MAX);
        local.resize(size_t(count) * 3);
        uint32_t used = 0;
        for (uint32_t j = 0; j < count; ++j)
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = indices[size_t(faceOrder[k + j]) * 3 + c];
                if (localIndex[v] == UINT32_MAX) localIndex[v] = used++;
                local[size_t(j) * 3 + c] = localIndex[v];
            }
        for (uint32_t j = 0; j < count; ++j)
            for (int c = 0; c < 3; ++c) localIndex[indices[size_t(faceOrder[k + j]) * 3 + c]] = UINT32_MAX;
        order.resize(count);
        uint32_t* next = order.data();
        OrderForVertexCache(local.data(), count, used, [&](uint32_t f) { *next++ = f; });   // numbered here
        // order holds positions within the group; they become faces.
        for (uint32_t j = 0; j < count; ++j) order[j] = faceOrder[k + order[j]];
        std::copy(order.begin(), order.end(), faceOrder.begin() + long(k));
        k = end;
    }
}

// Vertices in order of first use by the faces in faceOrder; unused ones keep
// their order at the end. vertexOrder[n] is the old vertex that becomes n,
// newIndexOf the other way round.
void OrderVertices(const uint32_t* indices, const MeshArray<uint32_t>& faceOrder, uint32_t vertexCount,
                   MeshArray<uint32_t>& newIndexOf, MeshArray<uint32_t>& vertexOrder) {
    newIndexOf.resize(vertexCount);
    vertexOrder.resize(vertexCount);
    std::fill(newIndexOf.begin(), newIndexOf.end(), UINT32_MAX);
    uint32_t placed = 0;
    for (uint32_t f : faceOrder)
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = indices[size_t(f) * 3 + c];
            if (newIndexOf[v] == UINT32_MAX) {
                newIndexOf[v] = placed;
                vertexOrder[placed++] = v;
            }
        }
    for (uint32_t v = 0; v < vertexCount && placed < vertexCount; ++v)
        if (newIndexOf[v] == UINT32_MAX) {
            newIndexOf[v] = placed;
            vertexOrder[placed++] = v;
        }
}

// The faces in their new order with their vertices' new numbers. When the
// faces come grouped by attribute, the attribute table of the result is made
// on the way (what BuildAttributeTableIfGrouped would find); else `table` is
// left empty and false is returned.
bool ReorderFaces(const uint32_t* indices, const uint32_t* attributes, const MeshArray<uint32_t>& faceOrder,
                  const MeshArray<uint32_t>& newIndexOf, uint32_t* outIndices, uint32_t* outAttributes,
                  std::vector<AttributeRange>& table) {
    table.clear();
    bool grouped = true;
    const uint32_t faces = uint32_t(faceOrder.size());
    const uint32_t* newIndex = newIndexOf.data();
    for (uint32_t first = 0; first < faces;) {
        // One run of faces with the same attribute id, the lowest and highest
        // vertex it uses found on the way.
        const uint32_t id = attributes[faceOrder[first]];
        uint32_t lo = UINT32_MAX, hi = 0, n = first;
        for (; n < faces; ++n) {
            const uint32_t f = faceOrder[n];
            if (attributes[f] != id) break;
            const uint32_t a = newIndex[indices[size_t(f) * 3]], b = newIndex[indices[size_t(f) * 3 + 1]],
                           c = newIndex[indices[size_t(f) * 3 + 2]];
            outIndices[size_t(n) * 3] = a;
            outIndices[size_t(n) * 3 + 1] = b;
            outIndices[size_t(n) * 3 + 2] = c;
            outAttributes[n] = id;
            lo = std::min(lo, std::min(a, std::min(b, c)));
            hi = std::max(hi, std::max(a, std::max(b, c)));
        }
        for (const AttributeRange& r : table) grouped = grouped && r.AttribId != id;
        table.push_back({id, first, n - first, lo, hi - lo + 1});
        first = n;
    }
    if (!grouped) table.clear();
    return grouped;
}

// Faces and vertices in the order OptimizeInplace gives them, the faces written
// renumbered to outIndices and outAttributes, with the attribute table when the
// faces come grouped. False, with nothing written, when a face names a vertex
// outside 0..vertexCount-1.
struct Arrangement {
    MeshArray<uint32_t> faceOrder, newIndexOf, vertexOrder;
    std::vector<AttributeRange> table;
};
bool Arrange(const uint32_t* indices, const uint32_t* attributes, uint32_t faces, uint32_t vertexCount, uint32_t flags,
             uint32_t* outIndices, uint32_t* outAttributes, Arrangement& a) {
    const bool oneGroup = faces > 0 && std::all_of(attributes, attributes + faces,
                                                   [first = attributes[0]](uint32_t id) { return id == first; });
    if (!(flags & kOptVertexCache) || !oneGroup) {
        uint32_t highest = 0;
        for (size_t i = 0; i < size_t(faces) * 3; ++i) highest = std::max(highest, indices[i]);
        if (faces > 0 && highest >= vertexCount) return false;
        OrderFaces(indices, attributes, faces, vertexCount, flags, a.faceOrder);
        OrderVertices(indices, a.faceOrder, vertexCount, a.newIndexOf, a.vertexOrder);
        ReorderFaces(indices, attributes, a.faceOrder, a.newIndexOf, outIndices, outAttributes, a.table);
        return true;
    }
    // One group: each face is written renumbered as the cache order draws
    // it, the vertices numbered as they are first met, instead of going over
    // the order again for each.
    const uint32_t id = attributes[0];
    a.faceOrder.resize(faces);
    a.newIndexOf.resize(vertexCount);
    a.vertexOrder.resize(vertexCount);
    std::fill(a.newIndexOf.begin(), a.newIndexOf.end(), UINT32_MAX);
    uint32_t drawn = 0, placed = 0;
    uint32_t *faceOrder = a.faceOrder.data(), *newIndexOf = a.newIndexOf.data(), *vertexOrder = a.vertexOrder.data();
    const bool inRange = OrderForVertexCache(indices, faces, vertexCount, [&](uint32_t f) {
        faceOrder[drawn] = f;
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = indices[size_t(f) * 3 + c];
            uint32_t n = newIndexOf[v];
            if (n == UINT32_MAX) {
                n = newIndexOf[v] = placed;
                vertexOrder[placed++] = v;
            }
            outIndices[size_t(drawn) * 3 + c] = n;
        }
        outAttributes[drawn++] = id;
    });
    if (!inRange) return false;
    // The faces use vertices 0 up to placed - 1, every one of them.
    a.table = {{id, 0, faces, 0, placed}};
    for (uint32_t v = 0; v < vertexCount && placed < vertexCount; ++v)
        if (a.newIndexOf[v] == UINT32_MAX) {
            a.newIndexOf[v] = placed;
            a.vertexOrder[placed++] = v;
        }
    return true;
}
} // namespace

bool Mesh::OptimizeInplace(uint32_t flags, std::vector<uint32_t>* adjacencyOut, std::vector<uint32_t>* faceRemap,
                           std::vector<uint32_t>* vertexRemap) {
    const uint32_t faces = GetNumFaces();
    Arrangement arranged;
    MeshArray<uint32_t> indices(m_Indices.size()), attributes(faces);
    if (!Arrange(m_Indices.data(), m_Attributes.data(), faces, m_NumVertices, flags, indices.data(), attributes.data(),
                 arranged))
        return false;
    m_AttribTable = std::move(arranged.table);
    MeshArray<uint8_t> vertices(m_Vertices.size());
    CopyVerticesInOrder(vertices.data(), m_Vertices.data(), arranged.vertexOrder.data(), m_NumVertices,
                        m_Decl.Stride());
    m_Vertices.swap(vertices);
    m_Indices.swap(indices);
    m_Attributes.swap(attributes);
    if (adjacencyOut) GenerateAdjacency(0.0f, *adjacencyOut);
    if (faceRemap) faceRemap->assign(arranged.faceOrder.begin(), arranged.faceOrder.end());
    if (vertexRemap) vertexRemap->assign(arranged.vertexOrder.begin(), arranged.vertexOrder.end());
    if (m_pGpu) CreateGpuBuffers();
    return true;
}

std::unique_ptr<Mesh> CloneForDrawing(const Mesh& from, uint32_t options, const VertexDecl& decl,
                                      const TangentFrameOptions& tangents, bool& tangentsMade) {
    const uint32_t faces = from.GetNumFaces(), vertexCount = from.GetNumVertices();
    // In the source's layout the copy is made in one go; the order finds, as
    // it counts each vertex's faces, a face that names a vertex the mesh does
    // not have.
    Arrangement arranged;
    std::unique_ptr<Mesh> out;
    if (decl == from.GetDeclaration()) {
        out = Mesh::CreateUncleared(faces, vertexCount, options, decl);
        if (!out) return nullptr;
        if (!Arrange(from.Indices(), from.Attributes(), faces, vertexCount, kOptAttrSort | kOptVertexCache,
                     out->Indices(), out->Attributes(), arranged))
            out.reset();
    }
    if (!out) {
        // Another layout, or faces the order cannot take: the steps one by one.
        out = from.CloneMesh(options, decl);
        if (!out) return nullptr;
        tangentsMade = ComputeTangentFrame(*out, tangents);
        out->OptimizeInplace(kOptAttrSort | kOptVertexCache);
        return out;
    }
    out->SetAttributeTable(std::move(arranged.table));
    // The frames are summed over the faces of the source, in their order, as
    // they would be on a plain copy before its faces were reordered: the sums,
    // and so every bit of the frames, come out the same. The vertices are
    // copied as the frames are written.
    tangentsMade = CopyWithTangentFrames(from, *out, tangents, arranged.vertexOrder.data());
    if (!tangentsMade)
        CopyVerticesInOrder(out->Vertices(), from.Vertices(), arranged.vertexOrder.data(), vertexCount, decl.Stride());
    return out;
}

// ---- GPU copy ----------------------------------------------------------------

bool Mesh::CreateGpuBuffers() {
    ReleaseGpuBuffers();
    MeshGpuBackend* backend = g_pGpuBackend;
    if (!backend) return true;
    MeshCpuArrays arrays;
    arrays.decl = &m_Decl;
    arrays.vertices = m_Vertices.data();
    arrays.vertexCount = m_NumVertices;
    arrays.indices = m_Indices.data();
    arrays.indexCount = uint32_t(m_Indices.size());
    arrays.index32 = Is32Bit();
    m_pGpu = backend->CreateBuffers(arrays);
    m_pGpuOwner = m_pGpu ? backend : nullptr;
    return m_pGpu != nullptr;
}

void Mesh::ReleaseGpuBuffers() {
    if (m_pGpu && m_pGpuOwner) m_pGpuOwner->ReleaseBuffers(m_pGpu);
    m_pGpu = nullptr;
    m_pGpuOwner = nullptr;
}

void Mesh::DrawSubset(uint32_t attribId) const {
    if (!m_pGpu || !m_pGpuOwner) return;
    for (const AttributeRange& r : m_AttribTable)
        if (r.AttribId == attribId) {
            if (r.FaceCount) m_pGpuOwner->DrawRange(m_pGpu, r);
            return;
        }
}

} // namespace plat
