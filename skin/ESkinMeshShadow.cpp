// The shadow-volume mesh of a skinned part: the volume's shape comes from the
// same builder as the static meshes' (BuildShadowVolumeShape); here its
// vertices keep their bone weights and carry their whole face, so the vertex
// shader can skin the triangle and find its normal after skinning.
#include "base/Console.h"
#include "engine/EMeshMgr.h"
#include "skin/ESkinMeshPrepare.h"

#include <cstdio>
#include <cstring>

using namespace plat;

namespace {

SkinnedShadowVertex ReadShadowVertex(const Mesh& mesh, uint32_t v) {
    SkinnedShadowVertex out;
    std::memcpy(&out, mesh.Vertex(v), sizeof out);
    return out;
}

void WriteShadowVertex(Mesh& mesh, uint32_t v, const SkinnedShadowVertex& in) {
    std::memcpy(mesh.Vertex(v), &in, sizeof in);
}

} // namespace

const std::vector<gfx::VertexElement>& SkinnedShadowVertexElements() {
    using gfx::DeclType;
    using gfx::DeclUsage;
    static const std::vector<gfx::VertexElement> elements = {
        {0, 0, DeclType::Float3, DeclUsage::Position, 0},      {0, 12, DeclType::Float4, DeclUsage::BlendWeight, 0},
        {0, 28, DeclType::UByte4, DeclUsage::BlendIndices, 0}, {0, 32, DeclType::Float3, DeclUsage::TexCoord, 1},
        {0, 44, DeclType::Float4, DeclUsage::TexCoord, 2},     {0, 60, DeclType::UByte4, DeclUsage::TexCoord, 3},
        {0, 64, DeclType::Float3, DeclUsage::TexCoord, 4},     {0, 76, DeclType::Float4, DeclUsage::TexCoord, 5},
        {0, 92, DeclType::UByte4, DeclUsage::TexCoord, 6},
    };
    return elements;
}

const VertexDecl& SkinnedShadowVertexDecl() {
    static const VertexDecl decl(SkinnedShadowVertexElements());
    return decl;
}

void SetFaceCorners(SkinnedShadowVertex& a, SkinnedShadowVertex& b, SkinnedShadowVertex& c) {
    // Of the other corners the shader reads three weights and derives the last.
    auto carry = [](SkinnedShadowVertex::Corner& to, const SkinnedShadowVertex& from) {
        to.position = from.corner[0].position;
        std::memcpy(to.weights, from.corner[0].weights, 3 * sizeof(float));
        std::memcpy(to.indices, from.corner[0].indices, sizeof to.indices);
    };
    carry(a.corner[1], b);
    carry(a.corner[2], c);
    carry(b.corner[1], c);
    carry(b.corner[2], a);
    carry(c.corner[1], a);
    carry(c.corner[2], b);
}

void RemapShadowIndices(Mesh* mesh, const ESkinMeshContainer* container) {
    if (!mesh || !container || container->BoneCombinations.empty()) return;
    const VertexElement* slots = mesh->GetDeclaration().Find(DeclUsage::BlendIndices);
    if (!slots || slots->type != DeclType::UByte4) return;
    const std::vector<BoneCombination>& groups = container->BoneCombinations;
    for (uint32_t i = 0; i < mesh->GetNumVertices(); ++i) {
        uint8_t* index = mesh->Vertex(i) + slots->offset;
        const BoneCombination* group = nullptr;
        for (const BoneCombination& g : groups)
            if (g.VertexStart <= i && i < g.VertexStart + g.VertexCount) {
                group = &g;
                break;
            }
        for (int p = 0; p < 4; ++p) {
            if (!group) {
                Console.Print("ERROR in RemapShadowIndices(): matrix index not found!");
                continue;
            }
            // A slot past the palette holds no bone, like an empty one.
            uint32_t bone = index[p] < group->BoneId.size() ? group->BoneId[index[p]] : kNoBone;
            if (bone >= container->NumBones) Console.Print("ERROR in RemapShadowIndices(): iMatrixIndex>=GetNumBones()");
            if (bone == kNoBone) {
                Console.Print("ERROR in RemapShadowIndices(): iMatrixIndex == UINT_MAX");
                continue;
            }
            index[p] = uint8_t(bone & 0xFF);
        }
    }
}

Result GenerateShadowMesh(const Mesh& source, std::unique_ptr<Mesh>& out) {
    out.reset();
    // Only position, weights and bone indices carry over into this layout.
    std::unique_ptr<Mesh> input = source.CloneMesh(kMeshManaged | kMesh32Bit, SkinnedShadowVertexDecl());
    if (!input) {
        Console.Print("CloneMesh failed");
        return Result::Fail;
    }
    ShadowVolumeShape shape;
    int missingEdge = 0;
    ShadowResult built = BuildShadowVolumeShape(*input, shape, &missingEdge);
    if (built != ShadowResult::Ok) {
        if (missingEdge) PrintSkinLine("Edge in mapping table not found %d", missingEdge);
        Console.Print("shadowmesh creation failed");
        return built == ShadowResult::OutOfMemory ? Result::OutOfMemory : Result::InvalidCall;
    }

    const uint32_t vertexCount = shape.vertexCount;
    uint32_t options = kMeshManaged;
    if (vertexCount > 65535) {
        Console.Print("Need 32 bit!");
        options |= kMesh32Bit;
    }
    std::unique_ptr<Mesh> mesh =
        Mesh::Create(uint32_t(shape.indices.size() / 3), vertexCount, options, SkinnedShadowVertexDecl());
    if (!mesh) {
        // The only mesh made: without it there is no volume to hand out.
        Console.Print("shadowmesh creation failed");
        return Result::OutOfMemory;
    }
    // Each three new vertices are the corners of one face or one patch; the
    // room patching did not use stays zero.
    const uint32_t used = uint32_t(shape.sourceVertex.size());
    for (uint32_t v = 0; v < used; ++v) WriteShadowVertex(*mesh, v, ReadShadowVertex(*input, shape.sourceVertex[v]));
    for (uint32_t v = 0; v + 2 < used; v += 3) {
        SkinnedShadowVertex a = ReadShadowVertex(*mesh, v), b = ReadShadowVertex(*mesh, v + 1),
                            c = ReadShadowVertex(*mesh, v + 2);
        SetFaceCorners(a, b, c);
        WriteShadowVertex(*mesh, v, a);
        WriteShadowVertex(*mesh, v + 1, b);
        WriteShadowVertex(*mesh, v + 2, c);
    }
    std::copy(shape.indices.begin(), shape.indices.end(), mesh->Indices());
    out = std::move(mesh);
    return Result::Ok;
}

void DumpShadowVertices(const Mesh& mesh) {
    if (mesh.GetDeclaration() != SkinnedShadowVertexDecl()) return;
    for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) {
        SkinnedShadowVertex v = ReadShadowVertex(mesh, i);
        Console.Print(" ");
        PrintSkinLine("vertex nr %d", int(i));
        const char* names[3] = {"pos=(%f,%f,%f)", "pos1=(%f,%f,%f)", "pos2=(%f,%f,%f)"};
        for (int k = 0; k < 3; ++k)
            PrintSkinLine(names[k], double(v.corner[k].position.x), double(v.corner[k].position.y),
                           double(v.corner[k].position.z));
        // Slots 0-3 are the vertex's own, 4-7 its second corner's, 8-11 its third's.
        for (int k = 0; k < 3; ++k)
            for (int s = 0; s < 4; ++s)
                PrintSkinLine("%d, bone=%d , weight=%f", k * 4 + s, int(v.corner[k].indices[s]),
                               double(v.corner[k].weights[s]));
    }
}
