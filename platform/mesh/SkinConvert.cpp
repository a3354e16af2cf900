// A skinned mesh turned into groups of faces with bone palettes: the weights
// each vertex keeps, the grouping of faces by the bones they need, and the new
// mesh with its blend weights and palette slots.
#include "platform/mesh/SkinInfo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace plat {

namespace {

struct Influence {
    uint32_t bone = 0;
    float weight = 0;
};

// The bones kept on one vertex, heaviest first.
struct VertexBlend {
    std::array<Influence, kMaxBlendInfluences> influences{};
    uint32_t count = 0;
};

// Gathers each vertex's weights from the bones' lists and keeps the heaviest
// four, scaled to sum to 1. False when a bone names a vertex out of range.
bool KeptInfluences(const std::vector<SkinInfo::Bone>& bones, uint32_t numVertices, std::vector<VertexBlend>& out) {
    std::vector<uint32_t> start(size_t(numVertices) + 1, 0);
    for (const SkinInfo::Bone& bone : bones)
        for (uint32_t v : bone.vertices) {
            if (v >= numVertices) return false;
            start[v + 1]++;
        }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<Influence> all(start.back());
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t b = 0; b < bones.size(); ++b) {
        const SkinInfo::Bone& bone = bones[b];
        for (size_t i = 0; i < bone.vertices.size() && i < bone.weights.size(); ++i)
            all[fill[bone.vertices[i]]++] = {b, bone.weights[i]};
    }
    out.assign(numVertices, {});
    for (uint32_t v = 0; v < numVertices; ++v) {
        auto first = all.begin() + start[v], last = all.begin() + fill[v];
        // A bone named twice for the vertex counts once, with both weights.
        std::sort(first, last, [](const Influence& a, const Influence& b) { return a.bone < b.bone; });
        auto end = first;
        for (auto it = first; it != last; ++it) {
            if (end != first && (end - 1)->bone == it->bone) (end - 1)->weight += it->weight;
            else *end++ = *it;
        }
        end = std::remove_if(first, end, [](const Influence& i) { return !(i.weight > 0); });
        std::sort(first, end, [](const Influence& a, const Influence& b) {
            return a.weight != b.weight ? a.weight > b.weight : a.bone < b.bone;
        });
        VertexBlend& blend = out[v];
        blend.count = uint32_t(std::min<ptrdiff_t>(end - first, kMaxBlendInfluences));
        float sum = 0;
        for (uint32_t k = 0; k < blend.count; ++k) {
            blend.influences[k] = first[k];
            sum += first[k].weight;
        }
        for (uint32_t k = 0; k < blend.count; ++k) blend.influences[k].weight /= sum;
    }
    return true;
}

// The distinct bones of a face's three vertices, ascending.
struct FaceBones {
    std::array<uint32_t, 3 * kMaxBlendInfluences> bones{};
    uint32_t count = 0;
    bool operator<(const FaceBones& o) const {
        return std::lexicographical_compare(bones.begin(), bones.begin() + count, o.bones.begin(),
                                            o.bones.begin() + o.count);
    }
};

FaceBones BonesOfFace(const uint32_t* corners, const std::vector<VertexBlend>& blends) {
    FaceBones f;
    for (int c = 0; c < 3; ++c) {
        const VertexBlend& blend = blends[corners[c]];
        for (uint32_t k = 0; k < blend.count; ++k) f.bones[f.count++] = blend.influences[k].bone;
    }
    std::sort(f.bones.begin(), f.bones.begin() + f.count);
    f.count = uint32_t(std::unique(f.bones.begin(), f.bones.begin() + f.count) - f.bones.begin());
    return f;
}

struct Group {
    uint32_t attribId = 0;
    std::vector<uint32_t> palette;   // slot -> bone
    std::vector<uint32_t> faces;     // source faces
};

// Groups the faces of each material, materials in ascending order. Within a
// material, faces that need the same bones are taken together (ordered by
// their bone lists), and each face joins the group being filled while its
// palette has room for the face's bones; otherwise a new group starts.
std::vector<Group> GroupFaces(const Mesh& mesh, const std::vector<FaceBones>& faceBones, uint32_t numBones,
                              uint32_t paletteSize) {
    uint32_t nf = mesh.GetNumFaces();
    const uint32_t* attributes = mesh.Attributes();
    std::vector<uint32_t> order(nf);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (attributes[a] != attributes[b]) return attributes[a] < attributes[b];
        return faceBones[a] < faceBones[b];
    });
    std::vector<Group> groups;
    std::vector<uint32_t> groupOfBone(numBones, UINT32_MAX);   // the last group that gave the bone a slot
    for (uint32_t f : order) {
        const FaceBones& need = faceBones[f];
        bool fits = !groups.empty() && groups.back().attribId == attributes[f];
        if (fits) {
            uint32_t missing = 0;
            for (uint32_t k = 0; k < need.count; ++k) missing += groupOfBone[need.bones[k]] != groups.size() - 1;
            fits = groups.back().palette.size() + missing <= paletteSize;
        }
        if (!fits) {
            groups.emplace_back();
            groups.back().attribId = attributes[f];
        }
        Group& g = groups.back();
        uint32_t index = uint32_t(groups.size() - 1);
        for (uint32_t k = 0; k < need.count; ++k)
            if (groupOfBone[need.bones[k]] != index) {
                groupOfBone[need.bones[k]] = index;
                g.palette.push_back(need.bones[k]);
            }
        g.faces.push_back(f);
    }
    return groups;
}

// The source layout with blend weights and palette slots after the position;
// blend elements the source had are replaced.
VertexDecl BlendedDecl(const VertexDecl& source) {
    VertexDecl decl;
    bool added = false;
    auto addBlend = [&] {
        decl.Append(DeclType::Float4, DeclUsage::BlendWeight);
        decl.Append(DeclType::UByte4, DeclUsage::BlendIndices);
        added = true;
    };
    for (const VertexElement& e : source.Elements()) {
        if (e.usage == DeclUsage::BlendWeight || e.usage == DeclUsage::BlendIndices) continue;
        if (DeclTypeSize(e.type) == 0) continue;
        decl.Append(e.type, e.usage, e.usageIndex);
        if (!added && e.usage == DeclUsage::Position && e.usageIndex == 0) addBlend();
    }
    if (!added) addBlend();
    return decl;
}

// The converted mesh's order: the groups one after another, each with its
// faces and its own copies of the vertices they use (in order of first use).
struct Layout {
    std::vector<BoneCombination> combinations;
    std::vector<uint32_t> faceOf;     // new face -> source face
    std::vector<uint32_t> vertexOf;   // new vertex -> source vertex
    std::vector<uint32_t> indices;    // new corners
};

Layout LayOut(const std::vector<Group>& groups, const uint32_t* indices, uint32_t numVertices, uint32_t paletteSize) {
    Layout layout;
    std::vector<uint32_t> groupOfVertex(numVertices, UINT32_MAX), copyOf(numVertices, 0);
    for (uint32_t g = 0; g < groups.size(); ++g) {
        BoneCombination c;
        c.AttribId = groups[g].attribId;
        c.FaceStart = uint32_t(layout.faceOf.size());
        c.FaceCount = uint32_t(groups[g].faces.size());
        c.VertexStart = uint32_t(layout.vertexOf.size());
        for (uint32_t f : groups[g].faces) {
            layout.faceOf.push_back(f);
            for (int k = 0; k < 3; ++k) {
                uint32_t v = indices[f * 3 + k];
                if (groupOfVertex[v] != g) {
                    groupOfVertex[v] = g;
                    copyOf[v] = uint32_t(layout.vertexOf.size());
                    layout.vertexOf.push_back(v);
                }
                layout.indices.push_back(copyOf[v]);
            }
        }
        c.VertexCount = uint32_t(layout.vertexOf.size()) - c.VertexStart;
        c.BoneId = groups[g].palette;
        c.BoneId.resize(paletteSize, kNoBone);
        layout.combinations.push_back(std::move(c));
    }
    return layout;
}

// The new mesh in that order: the source's elements copied, then each vertex's
// weights and its bones' slots in its group's palette.
std::unique_ptr<Mesh> BuildBlendedMesh(const Mesh& source, const Layout& layout, const std::vector<VertexBlend>& blends,
                                       uint32_t numBones, uint32_t options) {
    VertexDecl decl = BlendedDecl(source.GetDeclaration());
    uint32_t meshOptions = options & ~(kOptAttrSort | kOptVertexCache);
    if (layout.vertexOf.size() > 65535) meshOptions |= kMesh32Bit;
    std::unique_ptr<Mesh> mesh =
        Mesh::Create(uint32_t(layout.faceOf.size()), uint32_t(layout.vertexOf.size()), meshOptions, decl);
    if (!mesh) return nullptr;
    struct Copy {
        uint32_t from, to, size;
    };
    std::vector<Copy> copies;
    for (const VertexElement& e : decl.Elements()) {
        const VertexElement* from = source.GetDeclaration().Find(e.usage, e.usageIndex);
        if (from && from->type == e.type && e.usage != DeclUsage::BlendWeight && e.usage != DeclUsage::BlendIndices)
            copies.push_back({from->offset, e.offset, DeclTypeSize(e.type)});
    }
    const uint32_t weightsAt = decl.Find(DeclUsage::BlendWeight)->offset;
    const uint32_t slotsAt = decl.Find(DeclUsage::BlendIndices)->offset;
    std::vector<uint8_t> slotOfBone(numBones, 0);
    for (const BoneCombination& c : layout.combinations) {
        for (uint32_t s = 0; s < c.BoneId.size() && c.BoneId[s] != kNoBone; ++s) slotOfBone[c.BoneId[s]] = uint8_t(s);
        for (uint32_t n = c.VertexStart; n < c.VertexStart + c.VertexCount; ++n) {
            uint32_t v = layout.vertexOf[n];
            uint8_t* dst = mesh->Vertex(n);
            for (const Copy& copy : copies) std::memcpy(dst + copy.to, source.Vertex(v) + copy.from, copy.size);
            float weights[kMaxBlendInfluences] = {};
            uint8_t slots[kMaxBlendInfluences] = {};
            for (uint32_t k = 0; k < blends[v].count; ++k) {
                weights[k] = blends[v].influences[k].weight;
                slots[k] = slotOfBone[blends[v].influences[k].bone];
            }
            std::memcpy(dst + weightsAt, weights, sizeof weights);
            std::memcpy(dst + slotsAt, slots, sizeof slots);
        }
    }
    std::copy(layout.indices.begin(), layout.indices.end(), mesh->Indices());
    std::vector<AttributeRange> table;
    for (uint32_t g = 0; g < layout.combinations.size(); ++g) {
        const BoneCombination& c = layout.combinations[g];
        std::fill_n(mesh->Attributes() + c.FaceStart, c.FaceCount, g);
        table.push_back({g, c.FaceStart, c.FaceCount, c.VertexStart, c.VertexCount});
    }
    mesh->SetAttributeTable(std::move(table));
    return mesh;
}

// Puts each group's faces in vertex-cache order. The groups' faces and
// vertices stay contiguous; only where their ranges start moves.
bool OrderForVertexCache(Mesh& mesh, Layout& layout) {
    std::vector<uint32_t> faceOrder, vertexOrder;
    if (!mesh.OptimizeInplace(kOptAttrSort | kOptVertexCache, nullptr, &faceOrder, &vertexOrder)) return false;
    for (const AttributeRange& r : mesh.GetAttributeTable()) {
        layout.combinations[r.AttribId].FaceStart = r.FaceStart;
        layout.combinations[r.AttribId].VertexStart = r.VertexStart;
    }
    for (uint32_t& f : faceOrder) f = layout.faceOf[f];
    for (uint32_t& v : vertexOrder) v = layout.vertexOf[v];
    layout.faceOf.swap(faceOrder);
    layout.vertexOf.swap(vertexOrder);
    return true;
}

} // namespace

Result SkinInfo::ConvertToIndexedBlendedMesh(const Mesh& mesh, uint32_t options, uint32_t paletteSize,
                                             uint32_t* maxVertexInfluences, std::vector<BoneCombination>& combinations,
                                             std::unique_ptr<Mesh>& out, std::vector<uint32_t>* faceRemap,
                                             std::vector<uint32_t>* vertexRemap) const {
    out.reset();
    combinations.clear();
    uint32_t nv = mesh.GetNumVertices(), nf = mesh.GetNumFaces();
    if (paletteSize == 0 || paletteSize > kMaxPaletteSize || nv != m_NumVertices) return Result::InvalidCall;
    const uint32_t* indices = mesh.Indices();
    for (size_t i = 0; i < size_t(nf) * 3; ++i)
        if (indices[i] >= nv) return Result::InvalidCall;

    std::vector<VertexBlend> blends;
    if (!KeptInfluences(m_Bones, nv, blends)) return Result::InvalidCall;
    std::vector<FaceBones> faceBones(nf);
    for (uint32_t f = 0; f < nf; ++f) {
        faceBones[f] = BonesOfFace(indices + f * 3, blends);
        if (faceBones[f].count > paletteSize) return Result::InvalidCall;
    }
    Layout layout = LayOut(GroupFaces(mesh, faceBones, GetNumBones(), paletteSize), indices, nv, paletteSize);
    std::unique_ptr<Mesh> result = BuildBlendedMesh(mesh, layout, blends, GetNumBones(), options);
    if (!result) return Result::OutOfMemory;
    if ((options & kOptVertexCache) && !OrderForVertexCache(*result, layout)) return Result::Fail;

    uint32_t most = 1;
    for (uint32_t v : layout.vertexOf) most = std::max(most, blends[v].count);
    if (maxVertexInfluences) *maxVertexInfluences = most;
    if (faceRemap) *faceRemap = std::move(layout.faceOf);
    if (vertexRemap) *vertexRemap = std::move(layout.vertexOf);
    combinations = std::move(layout.combinations);
    out = std::move(result);
    return Result::Ok;
}

} // namespace plat
