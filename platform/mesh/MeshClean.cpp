// Mesh repair before optimisation: clean (back-facing pairs and bowties), weld
// and the validity check the optimisation relies on.
#include "platform/mesh/Mesh.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace plat {

namespace {

void AddError(std::string* errors, const std::string& line) {
    if (errors) *errors += line + "\n";
}

bool IndicesInRange(const Mesh& mesh, std::string* errors) {
    const uint32_t* idx = mesh.Indices();
    for (uint32_t i = 0; i < mesh.GetNumFaces() * 3; ++i)
        if (idx[i] >= mesh.GetNumVertices()) {
            AddError(errors, "face " + std::to_string(i / 3) + " uses vertex " + std::to_string(idx[i]) +
                                 " of " + std::to_string(mesh.GetNumVertices()));
            return false;
        }
    return true;
}

// The faces that use each vertex, in face order (a face once per vertex), as
// one list with each vertex's start.
struct FacesOfVertices {
    std::vector<uint32_t> start, faces;
    FacesOfVertices(const uint32_t* idx, uint32_t faceCount, uint32_t vertices) : start(vertices + 1, 0) {
        auto corners = [&](uint32_t f, auto&& visit) {
            const uint32_t* c = idx + f * 3;
            visit(c[0]);
            if (c[1] != c[0]) visit(c[1]);
            if (c[2] != c[0] && c[2] != c[1]) visit(c[2]);
        };
        for (uint32_t f = 0; f < faceCount; ++f) corners(f, [&](uint32_t v) { start[v + 1]++; });
        for (uint32_t v = 0; v < vertices; ++v) start[v + 1] += start[v];
        faces.resize(start[vertices]);
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (uint32_t f = 0; f < faceCount; ++f) corners(f, [&](uint32_t v) { faces[fill[v]++] = f; });
    }
    const uint32_t* Of(uint32_t v) const { return faces.data() + start[v]; }
    uint32_t Count(uint32_t v) const { return start[v + 1] - start[v]; }
};

// Groups the faces around vertex v that are joined through edges ending in v
// (a bowtie vertex has more than one group): fanOf[i] is the group of faces[i],
// groups numbered in order of their first face. Returns the number of groups.
// parent is room for the work.
uint32_t FansAround(uint32_t v, const uint32_t* faces, uint32_t count, const uint32_t* idx,
                    const uint32_t* adjacency, std::vector<uint32_t>& parent, std::vector<uint32_t>& fanOf) {
    parent.resize(count);
    fanOf.resize(count);
    for (uint32_t i = 0; i < count; ++i) parent[i] = i;
    auto find = [&](uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t f = faces[i];
        for (uint32_t e = 0; e < 3; ++e) {
            if (idx[f * 3 + e] != v && idx[f * 3 + (e + 1) % 3] != v) continue;
            uint32_t g = adjacency[f * 3 + e];
            if (g == kNoNeighbour) continue;
            const uint32_t* at = std::find(faces, faces + count, g);
            if (at == faces + count) continue;
            uint32_t a = find(i), b = find(uint32_t(at - faces));
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    }
    // A group's root is its lowest member, met before the others.
    uint32_t fans = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t r = find(i);
        fanOf[i] = r == i ? fans++ : fanOf[r];
    }
    return fans;
}

// Gives every fan after the first of a bowtie vertex its own copy of the vertex.
// The mesh must be 32-bit wide enough for the copies (the caller narrows). The
// adjacency is by position (as GenerateAdjacency(0) gives it); null makes it
// here. The copies stand where the vertex stands, so it still holds afterwards.
bool SplitBowties(Mesh& mesh, const uint32_t* adjacency) {
    std::vector<uint32_t> own;
    if (!adjacency) {
        mesh.GenerateAdjacency(0.0f, own);
        adjacency = own.data();
    }
    uint32_t stride = mesh.GetNumBytesPerVertex(), faces = mesh.GetNumFaces(), count = mesh.GetNumVertices();
    MeshArray<uint32_t> indices(mesh.Indices(), mesh.Indices() + size_t(faces) * 3);
    FacesOfVertices facesOf(indices.data(), faces, count);
    MeshArray<uint8_t> vertices;
    std::vector<uint32_t> parent, fanOf;
    uint32_t added = 0;
    for (uint32_t v = 0; v < count; ++v) {
        uint32_t n = facesOf.Count(v);
        if (n < 2) continue;
        uint32_t fans = FansAround(v, facesOf.Of(v), n, indices.data(), adjacency, parent, fanOf);
        for (uint32_t k = 1; k < fans; ++k) {
            uint32_t copy = count + added++;
            vertices.insert(vertices.end(), mesh.Vertex(v), mesh.Vertex(v) + stride);
            for (uint32_t i = 0; i < n; ++i) {
                if (fanOf[i] != k) continue;
                uint32_t f = facesOf.Of(v)[i];
                for (int c = 0; c < 3; ++c)
                    if (indices[f * 3 + c] == v) indices[f * 3 + c] = copy;
            }
        }
    }
    if (!added) return true;
    vertices.insert(vertices.begin(), mesh.Vertices(), mesh.Vertices() + size_t(count) * stride);
    MeshArray<uint32_t> attributes(mesh.Attributes(), mesh.Attributes() + faces);
    return mesh.Assign(std::move(vertices), count + added, std::move(indices), std::move(attributes));
}

} // namespace

bool CleanMesh(uint32_t cleanKinds, const Mesh& in, const uint32_t* adjacencyIn, std::unique_ptr<Mesh>& out,
               std::vector<uint32_t>* adjacencyOut, std::string* errors) {
    out.reset();
    if (!IndicesInRange(in, errors)) return false;
    uint32_t stride = in.GetNumBytesPerVertex();
    MeshArray<uint8_t> vertices(in.Vertices(), in.Vertices() + size_t(in.GetNumVertices()) * stride);
    uint32_t numVertices = in.GetNumVertices();
    MeshArray<uint32_t> indices, attributes;
    uint32_t dropped = 0;
    for (uint32_t f = 0; f < in.GetNumFaces(); ++f) {
        const uint32_t* c = in.Indices() + f * 3;
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) {
            ++dropped;
            continue;
        }
        indices.insert(indices.end(), c, c + 3);
        attributes.push_back(in.Attributes()[f]);
    }
    if (dropped) AddError(errors, "dropped " + std::to_string(dropped) + " faces without area");
    auto duplicate = [&](uint32_t v) {
        vertices.insert(vertices.end(), vertices.begin() + long(size_t(v) * stride),
                        vertices.begin() + long(size_t(v + 1) * stride));
        return numVertices++;
    };
    uint32_t faces = uint32_t(attributes.size());

    if (cleanKinds & kCleanBackFacing) {
        // Two faces on the same three vertices, wound the opposite way. Faces
        // are taken by their sorted corners, then in face order.
        struct Corners {
            std::array<uint32_t, 3> key;
            uint32_t face;
        };
        std::vector<Corners> byCorners(faces);
        for (uint32_t f = 0; f < faces; ++f) {
            byCorners[f] = {{indices[f * 3], indices[f * 3 + 1], indices[f * 3 + 2]}, f};
            std::sort(byCorners[f].key.begin(), byCorners[f].key.end());
        }
        std::sort(byCorners.begin(), byCorners.end(), [](const Corners& a, const Corners& b) {
            return a.key != b.key ? a.key < b.key : a.face < b.face;
        });
        // The winding of a face: the corner that follows its lowest one.
        auto turns = [&](uint32_t f) {
            const uint32_t* c = &indices[f * 3];
            uint32_t lo = uint32_t(std::min_element(c, c + 3) - c);
            return c[(lo + 1) % 3];
        };
        for (size_t k = 0; k < byCorners.size();) {
            size_t end = k + 1;
            while (end < byCorners.size() && byCorners[end].key == byCorners[k].key) ++end;
            uint32_t first = byCorners[k].face;
            for (size_t j = k + 1; j < end; ++j) {
                uint32_t f = byCorners[j].face;
                if (turns(f) == turns(first)) continue;
                for (int c = 0; c < 3; ++c) indices[f * 3 + c] = duplicate(indices[f * 3 + c]);
            }
            k = end;
        }
    }

    std::unique_ptr<Mesh> work = Mesh::CreateUncleared(faces, numVertices, in.GetOptions() | kMesh32Bit, in.GetDeclaration());
    if (!work || !work->Assign(vertices, numVertices, indices, attributes)) {
        AddError(errors, "mesh too large");
        return false;
    }

    // Adjacency goes by position, and every copy made here stands where its
    // vertex stands: the caller's still holds unless faces were dropped.
    std::vector<uint32_t> ownAdjacency;
    const uint32_t* adjacency = adjacencyIn && !dropped ? adjacencyIn : nullptr;
    if (!adjacency && ((cleanKinds & kCleanBowties) || adjacencyOut)) {
        work->GenerateAdjacency(0.0f, ownAdjacency);
        adjacency = ownAdjacency.data();
    }
    if ((cleanKinds & kCleanBowties) && !SplitBowties(*work, adjacency)) {
        AddError(errors, "mesh too large");
        return false;
    }
    numVertices = work->GetNumVertices();
    vertices.assign(work->Vertices(), work->Vertices() + size_t(numVertices) * stride);
    indices.assign(work->Indices(), work->Indices() + size_t(faces) * 3);

    out = Mesh::CreateUncleared(faces, numVertices, in.GetOptions(), in.GetDeclaration());
    if (!out || !out->Assign(std::move(vertices), numVertices, std::move(indices), std::move(attributes))) {
        out.reset();
        AddError(errors, "the cleaned mesh needs more vertices than 16-bit indices reach");
        return false;
    }
    if (adjacencyOut) adjacencyOut->assign(adjacency, adjacency + size_t(faces) * 3);
    return true;
}

// ---- weld ------------------------------------------------------------------

namespace {
float EpsilonFor(const VertexElement& e, const WeldEpsilons& eps) {
    switch (e.usage) {
    case DeclUsage::Position: return eps.Position;
    case DeclUsage::BlendWeight: return eps.BlendWeights;
    case DeclUsage::Normal: return eps.Normal;
    case DeclUsage::PSize: return eps.PSize;
    case DeclUsage::Color: return e.usageIndex == 0 ? eps.Diffuse : eps.Specular;
    case DeclUsage::TexCoord: return e.usageIndex < 8 ? eps.Texcoord[e.usageIndex] : 0.0f;
    case DeclUsage::Tangent: return eps.Tangent;
    case DeclUsage::Binormal: return eps.Binormal;
    case DeclUsage::TessFactor: return eps.TessFactor;
    default: return 0.0f;
    }
}

bool ElementClose(const VertexElement& e, const uint8_t* a, const uint8_t* b, float eps) {
    int n = int(DeclTypeFloats(e.type));
    if (n == 0) return std::memcmp(a + e.offset, b + e.offset, DeclTypeSize(e.type)) == 0;
    float fa[4], fb[4];
    std::memcpy(fa, a + e.offset, size_t(n) * 4);
    std::memcpy(fb, b + e.offset, size_t(n) * 4);
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(fa[i] - fb[i]) <= eps)) return false;
    return true;
}
} // namespace

bool WeldVertices(Mesh& mesh, uint32_t flags, const WeldEpsilons* epsilons, const uint32_t* adjacencyIn,
                  std::vector<uint32_t>* adjacencyOut) {
    WeldEpsilons eps = epsilons ? *epsilons : WeldEpsilons{};
    uint32_t n = mesh.GetNumVertices(), stride = mesh.GetNumBytesPerVertex();
    const auto& elements = mesh.GetDeclaration().Elements();
    // Candidates share a point: sorted by position, a vertex is compared with
    // the earlier ones at its point (epsilon 0) or within the position epsilon
    // along x; the one met first stays.
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<Vec3> pos(n);
    for (uint32_t v = 0; v < n; ++v) pos[v] = mesh.Position(v) + Vec3{0, 0, 0};   // -0 becomes +0
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (pos[a].x != pos[b].x) return pos[a].x < pos[b].x;
        if (pos[a].y != pos[b].y) return pos[a].y < pos[b].y;
        return pos[a].z < pos[b].z;
    });
    std::vector<uint32_t> mergedInto(n);
    std::iota(mergedInto.begin(), mergedInto.end(), 0u);
    for (size_t k = 0; k < order.size(); ++k) {
        uint32_t v = order[k];
        uint8_t* pv = mesh.Vertex(v);
        for (size_t j = k; j-- > 0;) {
            uint32_t w = order[j];
            if (eps.Position == 0 ? !(pos[v] == pos[w]) : pos[v].x - pos[w].x > eps.Position) break;
            if (mergedInto[w] != w) continue;
            uint8_t* pw = mesh.Vertex(w);
            bool all = true;
            for (const VertexElement& e : elements) {
                float el = EpsilonFor(e, eps);
                bool close = ElementClose(e, pv, pw, el);
                if (close && (flags & kWeldPartialMatches) && e.usage != DeclUsage::Position)
                    std::memcpy(pv + e.offset, pw + e.offset, DeclTypeSize(e.type));
                all = all && close;
            }
            if (all) {
                mergedInto[v] = w;
                break;
            }
        }
    }
    for (uint32_t v = 0; v < n; ++v)
        while (mergedInto[mergedInto[v]] != mergedInto[v]) mergedInto[v] = mergedInto[mergedInto[v]];
    // Compact: merged-away vertices leave, the rest keep their order.
    std::vector<uint32_t> newIndex(n, UINT32_MAX);
    MeshArray<uint8_t> vertices;
    uint32_t kept = 0;
    for (uint32_t v = 0; v < n; ++v) {
        if (mergedInto[v] != v) continue;
        newIndex[v] = kept++;
        vertices.insert(vertices.end(), mesh.Vertex(v), mesh.Vertex(v) + stride);
    }
    MeshArray<uint32_t> indices(mesh.Indices(), mesh.Indices() + size_t(mesh.GetNumFaces()) * 3);
    for (uint32_t& i : indices)
        if (i < n) i = newIndex[mergedInto[i]];
    MeshArray<uint32_t> attributes(mesh.Attributes(), mesh.Attributes() + mesh.GetNumFaces());
    if (!mesh.Assign(std::move(vertices), kept, std::move(indices), std::move(attributes))) return false;
    // Only vertices at one point merge when positions must match exactly, and
    // the lowest of them stays: the adjacency by position holds as it was.
    std::vector<uint32_t> ownAdjacency;
    const uint32_t* adjacency = adjacencyIn && eps.Position == 0 ? adjacencyIn : nullptr;
    if (!adjacency && (adjacencyOut || !(flags & kWeldDoNotSplit))) {
        mesh.GenerateAdjacency(0.0f, ownAdjacency);
        adjacency = ownAdjacency.data();
    }
    if (adjacencyOut) adjacencyOut->assign(adjacency, adjacency + size_t(mesh.GetNumFaces()) * 3);
    if (flags & kWeldDoNotSplit) return true;
    // Merging can join two fans in one vertex again; those are split back so
    // the welded mesh stays valid.
    std::unique_ptr<Mesh> wide = mesh.CloneMesh(mesh.GetOptions() | kMesh32Bit, mesh.GetDeclaration());
    if (!wide || !SplitBowties(*wide, adjacency)) return false;
    if (wide->GetNumVertices() == mesh.GetNumVertices()) return true;
    return mesh.Assign(MeshArray<uint8_t>(wide->Vertices(), wide->Vertices() + size_t(wide->GetNumVertices()) * stride),
                       wide->GetNumVertices(), MeshArray<uint32_t>(wide->Indices(), wide->Indices() + size_t(wide->GetNumFaces()) * 3),
                       MeshArray<uint32_t>(wide->Attributes(), wide->Attributes() + wide->GetNumFaces()));
}

// ---- validity --------------------------------------------------------------

bool ValidMesh(const Mesh& mesh, const uint32_t* adjacency, std::string* errors) {
    if (!IndicesInRange(mesh, errors)) return false;
    bool ok = true;
    uint32_t faces = mesh.GetNumFaces();
    const uint32_t* idx = mesh.Indices();
    for (uint32_t f = 0; f < faces; ++f) {
        const uint32_t* c = idx + f * 3;
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) {
            AddError(errors, "face " + std::to_string(f) + " uses one vertex twice");
            ok = false;
        }
    }
    std::vector<uint32_t> own;
    if (!adjacency) {
        mesh.GenerateAdjacency(0.0f, own);
        adjacency = own.data();
    }
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t e = 0; e < 3; ++e) {
            uint32_t g = adjacency[f * 3 + e];
            if (g == kNoNeighbour) continue;
            if (g >= faces || (adjacency[g * 3] != f && adjacency[g * 3 + 1] != f && adjacency[g * 3 + 2] != f)) {
                AddError(errors, "adjacency of face " + std::to_string(f) + " is not mutual");
                return false;
            }
        }
    if (!ok) return false;
    FacesOfVertices facesOf(idx, faces, mesh.GetNumVertices());
    std::vector<uint32_t> parent, fanOf;
    for (uint32_t v = 0; v < mesh.GetNumVertices(); ++v) {
        if (facesOf.Count(v) < 2) continue;
        if (FansAround(v, facesOf.Of(v), facesOf.Count(v), idx, adjacency, parent, fanOf) > 1) {
            AddError(errors, "bowtie at vertex " + std::to_string(v));
            ok = false;
        }
    }
    return ok;
}

} // namespace plat
