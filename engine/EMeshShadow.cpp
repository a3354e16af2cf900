// Shadow-volume meshes: every face gets three vertices of its own carrying the
// face normal, every edge between two faces a quad of two degenerate triangles
// that the shadow shader stretches, and holes in the source are closed with
// patch faces so the volume stays closed.
#include "engine/EMeshMgr.h"

#include "base/GameSettings.h"
#include "base/TextUtils.h"

#include <algorithm>

using namespace plat;

// Turns a mesh into the vertex and index lists of a shadow volume and builds the mesh from them.
// CreateShadowData calls GenerateShadowMesh, which clones the source, lets BuildShadowVolumeShape
// work out the shape, then fills in positions and normals. The shape comes from a table of edges
// met from one side so far: FindShadowEdge gives the entry holding the edge in the opposite
// direction, or else the first free one. It stops at the first free entry, so the open edges must
// lie without gaps at the front. What is still open after the last face borders a hole.
int FindShadowEdge(int32_t first, int32_t second, const ShadowEdge* table, int count) {
    for (int i = 0; i < count; ++i) {
        const ShadowEdge& e = table[i];
        if (e.oldEdge[0] == -1 && e.oldEdge[1] == -1) return i;
        if (e.oldEdge[0] == second && e.oldEdge[1] == first) return i;
    }
    return -1;
}

void EMeshMgr::CreateShadowData(strmesh* record) {
    // A record that already has a shadow mesh keeps it. After a failure m_pShadowMesh stays null,
    // so a later call tries again.
    if (!record || !record->m_pSystemMesh || record->m_pShadowMesh) return;
    TraceTechs("EMeshMgr::CreateShadowData");
    std::unique_ptr<Mesh> shadow;
    if (GenerateShadowMesh(*record->m_pSystemMesh, shadow) != ShadowResult::Ok) {
        TraceTechs("Failed");
    } else {
        shadow->CreateGpuBuffers();
        record->m_pShadowMesh = std::move(shadow);
    }
    TraceTechs("Exiting EMeshMgr::CreateShadowData");
}

ShadowResult BuildShadowVolumeShape(const Mesh& source, ShadowVolumeShape& out, int* missingEdge) {
    out = ShadowVolumeShape{};
    const uint32_t faces = source.GetNumFaces();
    const uint32_t* idx = source.Indices();
    for (uint32_t i = 0; i < faces * 3; ++i)
        if (idx[i] >= source.GetNumVertices()) return ShadowResult::Fail;
    std::vector<uint32_t> adjacency, reps;
    // Edges are matched by point representatives, not raw indices: corners split for their normals
    // or texture coordinates still share an edge when their positions coincide.
    source.GenerateAdjacency(0.0f, adjacency);
    source.ConvertAdjacencyToPointReps(adjacency.data(), reps);
    adjacency.clear();

    const int entries = int(faces * 3);
    std::vector<ShadowEdge> table(static_cast<size_t>(entries));
    std::vector<uint32_t>& sourceOf = out.sourceVertex;
    std::vector<uint32_t>& indices = out.indices;
    // New vertex i is a copy of source vertex idx[i], so face f owns new vertices f * 3 to f * 3 +
    // 2.
    sourceOf.assign(idx, idx + size_t(faces) * 3);
    // Only a starting capacity: 3 indices for a face and 6 for each of its edges. A closed mesh
    // needs 12 a face, as two faces share each quad.
    indices.reserve(size_t(faces) * 21);
    int open = 0;
    auto quad = [&](const ShadowEdge& e) {
        // The two sides run opposite ways, so newEdge0[0] and newEdge1[1] lie at one point,
        // newEdge0[1] and newEdge1[0] at the other. Each triangle has two corners at the same
        // point and no area until one side is moved.
        indices.insert(indices.end(), {uint32_t(e.newEdge0[1]), uint32_t(e.newEdge0[0]), uint32_t(e.newEdge1[0]),
                                       uint32_t(e.newEdge1[1]), uint32_t(e.newEdge1[0]), uint32_t(e.newEdge0[0])});
    };

    for (uint32_t f = 0; f < faces; ++f) {
        const uint32_t* c = idx + f * 3;
        indices.insert(indices.end(), {f * 3, f * 3 + 1, f * 3 + 2});
        for (int k = 0; k < 3; ++k) {
            int32_t a = int32_t(reps[c[k]]), b = int32_t(reps[c[(k + 1) % 3]]);
            int32_t n0 = int32_t(f * 3 + k), n1 = int32_t(f * 3 + (k + 1) % 3);
            int at = FindShadowEdge(a, b, table.data(), entries);
            if (at < 0) {
                if (missingEdge) *missingEdge = k + 1;
                return ShadowResult::InvalidArg;
            }
            ShadowEdge& e = table[size_t(at)];
            if (e.oldEdge[0] == -1 && e.oldEdge[1] == -1) {
                e.oldEdge[0] = a;
                e.oldEdge[1] = b;
                e.newEdge0[0] = n0;
                e.newEdge0[1] = n1;
                ++open;
            } else {
                e.newEdge1[0] = n0;
                e.newEdge1[1] = n1;
                // The quad must be emitted before the move below, since e refers to the slot that
                // gets overwritten.
                quad(e);
                // Keep the open entries packed at the front of the table.
                table[size_t(at)] = table[size_t(open - 1)];
                // With three open edges and a match at 0, entry 2 moves to 0 and slot 2 becomes
                // free.
                table[size_t(open - 1)] = ShadowEdge{};
                --open;
            }
        }
    }

    // Edges left open: the source has holes, closed with extra faces.
    out.faceVertices = faces * 3;
    // An upper bound: a hole of n edges takes n - 2 patches, but room for n is counted. A hole of
    // 4 edges reserves 12 vertices and uses 6.
    out.vertexCount = (faces + uint32_t(open)) * 3;
    for (int i = 0; i < entries; ++i) {
        ShadowEdge& ei = table[size_t(i)];
        if (ei.oldEdge[0] == -1 || ei.oldEdge[1] == -1) continue;
        if (ei.newEdge1[0] != -1) {
            quad(ei);
            continue;
        }
        for (int j = i + 1; j < entries; ++j) {
            ShadowEdge& ej = table[size_t(j)];
            if (ej.oldEdge[0] == -1 || ej.oldEdge[1] == -1 || ej.newEdge1[0] != -1) continue;
            // Edges P to Q and Q to R meet at one end and give 1; P to Q and Q to P give 2.
            int shared = (ej.oldEdge[0] == ei.oldEdge[1]) + (ej.oldEdge[1] == ei.oldEdge[0]);
            if (shared == 2) {
                // The last two edges of a hole: j gets its quad when the loop reaches it.
                ej.newEdge1[0] = ei.newEdge0[0];
                ej.newEdge1[1] = ei.newEdge0[1];
                break;
            }
            if (shared == 1) {
                bool jAfter = ej.oldEdge[0] == ei.oldEdge[1];
                ShadowEdge& before = jAfter ? ei : ej;
                ShadowEdge& after = jAfter ? ej : ei;
                const uint32_t v = uint32_t(sourceOf.size());
                if (v + 3 > out.vertexCount) return ShadowResult::InvalidArg;
                // The patch face runs the hole's two edges backwards.
                sourceOf.insert(sourceOf.end(), {sourceOf[uint32_t(after.newEdge0[1])],
                                                 sourceOf[uint32_t(before.newEdge0[1])],
                                                 sourceOf[uint32_t(before.newEdge0[0])]});
                const uint32_t b0 = uint32_t(before.newEdge0[0]), b1 = uint32_t(before.newEdge0[1]);
                const uint32_t a0 = uint32_t(after.newEdge0[0]), a1 = uint32_t(after.newEdge0[1]);
                // With before running P to Q and after Q to R, v lies at R, v + 1 at Q and v + 2
                // at P. The patch's triangle comes first, then its quad with before and its quad
                // with after, in the corner order of the quad lambda.
                indices.insert(indices.end(), {v, v + 1, v + 2, b1, b0, v + 1, v + 2, v + 1, b0, a1, a0, v, v + 1, v, a0});
                // j now stands for the hole's remaining edge.
                if (jAfter) ej.oldEdge[0] = ei.oldEdge[0];
                else ej.oldEdge[1] = ei.oldEdge[1];
                // The patch's third side runs P to R, from v + 2 to v, and replaces both edges, so
                // the hole has one edge less.
                ej.newEdge0[0] = int32_t(v + 2);
                ej.newEdge0[1] = int32_t(v);
                break;
            }
        }
    }
    return ShadowResult::Ok;
}

ShadowResult EMeshMgr::GenerateShadowMesh(const Mesh& source, std::unique_ptr<Mesh>& out) {
    out.reset();
    std::unique_ptr<Mesh> input = source.CloneMesh(kMeshManaged | kMesh32Bit, ShadowVertexDecl());
    if (!input) return ShadowResult::Fail;
    ShadowVolumeShape shape;
    if (ShadowResult built = BuildShadowVolumeShape(*input, shape); built != ShadowResult::Ok) return built;

    const uint32_t vertexCount = shape.vertexCount;
    // 65535 vertices, such as 21845 faces without holes, still take 16-bit indices; one face more
    // needs 32.
    uint32_t options = kMeshManaged | (vertexCount > 65535 ? kMesh32Bit : 0);
    std::unique_ptr<Mesh> mesh =
        Mesh::Create(uint32_t(shape.indices.size() / 3), vertexCount, options, ShadowVertexDecl());
    if (!mesh) return ShadowResult::OutOfMemory;
    // Each three new vertices are one face's or one patch's corners, and carry
    // its normal; a patch's normal is left unnormalised.
    const uint32_t used = uint32_t(shape.sourceVertex.size());
    for (uint32_t v = 0; v < used; v += 3) {
        Vec3 p[3];
        for (uint32_t k = 0; k < 3; ++k) p[k] = input->Position(shape.sourceVertex[v + k]);
        Vec3 n = v < shape.faceVertices ? Normalize(Cross(p[1] - p[0], p[2] - p[1]))
                                        : Cross(Normalize(p[1] - p[0]), Normalize(p[2] - p[1]));
        for (uint32_t k = 0; k < 3; ++k) {
            mesh->SetVec3(v + k, DeclUsage::Position, p[k]);
            mesh->SetVec3(v + k, DeclUsage::Normal, n);
        }
    }
    std::copy(shape.indices.begin(), shape.indices.end(), mesh->Indices());
    mesh->SetAttributeTable({AttributeRange{0, 0, mesh->GetNumFaces(), 0, vertexCount}});
    // Handed over only when complete; on each failure above out stays null from the reset at the
    // top.
    out = std::move(mesh);
    return ShadowResult::Ok;
}
