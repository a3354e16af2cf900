// The parts of a skinned model as its file is loaded: each mesh becomes a
// container, skinned meshes drawn with small bone palettes, rigid ones at their
// frame's matrix; both get tangent frames and a shadow-volume mesh.
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "engine/DeviceGlobals.h"
#include "engine/EMeshMgr.h"
#include "platform/mesh/XFile.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "skin/ESkinMeshPrepare.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

using namespace plat;

namespace {

const char* ModelName(const ESkinMeshBase* base) { return base ? base->m_szFile : ""; }

// The device's elements as a mesh layout.
VertexDecl MeshLayout(const gfx::VertexElement* elements, size_t count) {
    return VertexDecl(std::vector<VertexElement>(elements, elements + count));
}

// Palette meshes stay in video memory where the device runs vertex shaders;
// without them (or without a device) they are skinned from system memory.
uint32_t SkinnedMeshPool() {
    if (g_pD3DInterface && g_pD3DInterface->GetDeviceCaps().vertexShaderVersion >= gfx::ShaderVersion(1, 1))
        return kMeshManaged;
    return kMeshSystemMem;
}

// A managed mesh keeps a copy on the device, made once it is complete.
void UploadIfManaged(Mesh* mesh) {
    if (mesh && (mesh->GetOptions() & kMeshManaged) == kMeshManaged) mesh->CreateGpuBuffers();
}

// The material's texture as the renderer looks it up: the bare file name, cut
// at either separator. A name that climbs out of its folder is refused with a
// line, as is one that leaves no usable file name; the entry then stays empty.
void StoreTextureName(const std::string& raw, std::array<char, ESkinMeshContainer::kMaxTextureName>& entry,
                      const ESkinMeshBase* base) {
    entry.fill('\0');
    if (raw.empty()) return;
    bool climbs = false;
    for (size_t start = 0; start <= raw.size();) {
        size_t end = raw.find_first_of("/\\", start);
        if (end == std::string::npos) end = raw.size();
        climbs |= std::string_view(raw).substr(start, end - start) == "..";
        start = end + 1;
    }
    std::string name = climbs ? std::string() : SafeTextureName(raw);
    if (name.empty()) {
        PrintSkinLine("skinmesh %s: texture name refused: %.200s", ModelName(base), raw.c_str());
        return;
    }
    std::memcpy(entry.data(), name.data(), std::min(name.size(), entry.size() - 1));
}

// Materials and texture names. A part given none gets one grey material and no
// texture names: it still casts its shadow but is never drawn textured.
void SetMaterials(ESkinMeshContainer& container, const std::vector<ExtendedMaterial>& materials,
                  const ESkinMeshBase* base) {
    if (materials.empty()) {
        ExtendedMaterial grey;
        grey.MatD3D.Diffuse = grey.MatD3D.Specular = ColorValue{0.5f, 0.5f, 0.5f, 0.0f};
        container.Materials.assign(1, grey);
        PrintSkinLine("skinmesh %s: part %s has no materials: it casts its shadow but is not drawn textured",
                       ModelName(base), container.Name.c_str());
        return;
    }
    container.Materials = materials;
    container.NumTextureNames = uint32_t(materials.size());
    container.TextureNames.resize(materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        StoreTextureName(materials[i].TextureFilename, container.TextureNames[i], base);
        container.Materials[i].TextureFilename.clear();
    }
}

// The steps every drawable part goes through: degenerate and bowtie faces
// cleaned, equal vertices welded, the result checked, faces sorted by attribute
// and ordered for the vertex cache, tangent frames made from the texture
// coordinates (u to the binormal, v to the tangent; the normals as they are).
// Only a failed optimisation fails it; the other steps say so and go on.
Result PrepareForDrawing(std::unique_ptr<Mesh>& mesh) {
    std::vector<uint32_t> adjacency;
    mesh->GenerateAdjacency(0.0f, adjacency);
    std::unique_ptr<Mesh> cleaned;
    std::vector<uint32_t> cleanedAdjacency;
    if (CleanMesh(kCleanBackFacing | kCleanBowties, *mesh, adjacency.data(), cleaned, &cleanedAdjacency, nullptr)) {
        mesh = std::move(cleaned);
        adjacency.swap(cleanedAdjacency);
    } else {
        Console.Print("skinmesh CleanMesh failed");
    }
    WeldEpsilons exact;
    std::vector<uint32_t> welded;
    if (WeldVertices(*mesh, kWeldPartialMatches, &exact, adjacency.data(), &welded)) adjacency.swap(welded);
    else mesh->GenerateAdjacency(0.0f, adjacency);
    if (!ValidMesh(*mesh, adjacency.data(), nullptr)) Console.Print("D3DXValidMesh failed");

    mesh->OptimizeInplace(kOptAttrSort);
    bool optimised = mesh->OptimizeInplace(kOptAttrSort | kOptVertexCache);

    TangentFrameOptions tangents;
    tangents.uUsage = DeclUsage::Binormal;
    tangents.vUsage = DeclUsage::Tangent;
    if (!ComputeTangentFrame(*mesh, tangents)) Console.Print("skinmesh D3DXComputeTangentFrameEx failed!");
    return optimised ? Result::Ok : Result::Fail;
}

// A rigid part: the static meshes' layout and their shadow generator. A part
// that cannot take the layout fails, and with it the model.
Result PrepareRigidPart(ESkinMeshContainer& container, const ESkinMeshBase* base) {
    std::unique_ptr<Mesh> clone = container.MeshData->CloneMesh(container.MeshData->GetOptions(), RigidPartVertexDecl());
    if (!clone) {
        PrintSkinLine("skinmesh %s: part %s cannot be cloned to the rigid-part layout", ModelName(base),
                       container.Name.c_str());
        return Result::Fail;
    }
    std::unique_ptr<Mesh> shadow;
    EMeshMgr::GenerateShadowMesh(*clone, shadow);   // a part without a shadow still draws
    UploadIfManaged(shadow.get());
    container.pShadowMesh = std::move(shadow);
    Result prepared = PrepareForDrawing(clone);
    UploadIfManaged(clone.get());
    container.MeshData = std::move(clone);
    return prepared;
}

// The skinned part's shadow: its vertices' palette slots become bones of the
// whole part first, since the shadow is drawn with all of them at once.
void MakeSkinnedShadow(ESkinMeshContainer& container, const Mesh& work, const ESkinMeshBase* base) {
    container.pShadowMesh.reset();
    if (container.NumBones > kMaxShadowBones) {
        PrintSkinLine("skinmesh %s: part %s has %u bones, more than the %u a shadow is drawn with: no shadow",
                       ModelName(base), container.Name.c_str(), container.NumBones, kMaxShadowBones);
        return;
    }
    std::unique_ptr<Mesh> source = work.CloneMesh(kMeshManaged | (work.GetOptions() & kMesh32Bit), SkinnedVertexDecl());
    std::unique_ptr<Mesh> shadow;
    if (source) {
        RemapShadowIndices(source.get(), &container);
        GenerateShadowMesh(*source, shadow);
    }
    if (!shadow) {
        Console.Print("ERROR in GenerateSkinnedMesh()");
        Console.Print("GenerateShadowMesh() FAILED...");
        return;
    }
    SetSingleAttributeRange(shadow.get());
    UploadIfManaged(shadow.get());
    container.pShadowMesh = std::move(shadow);
}

} // namespace

namespace {

// The numbers of a part the model file gave: vertex positions and bone
// offsets within the world's reach, blend weights between 0 and 1. The first
// that is not goes to the check.
void CheckPartNumbers(const Mesh& mesh, const SkinInfo* skin, plat::NumberCheck& check) {
    const double reach = plat::meaning::kWorldReach;
    for (uint32_t v = 0; v < mesh.GetNumVertices() && check.Ok(); ++v) check.Position(mesh.Position(v), "a vertex position");
    if (!skin) return;
    for (uint32_t b = 0; b < skin->GetNumBones() && check.Ok(); ++b) {
        const SkinInfo::Bone& bone = *skin->GetBone(b);
        for (const auto& row : bone.offset.m)
            for (float x : row) check.Real(x, -reach, reach, "a bone offset");
        for (float w : bone.weights) check.Real(w, 0.0, 1.0, "a blend weight");
    }
}

} // namespace

const VertexDecl& SkinnedVertexDecl() {
    static const VertexDecl decl = MeshLayout(kSkinVertexElements, std::size(kSkinVertexElements));
    return decl;
}

const VertexDecl& RigidPartVertexDecl() { return EMeshMgr::MeshVertexDecl(); }

Result ESkinMeshAllocateHierarchy::CreateMeshContainer(const char* name, std::shared_ptr<Mesh> mesh,
                                                        const std::vector<ExtendedMaterial>& materials,
                                                        std::shared_ptr<SkinInfo> skinInfo,
                                                        MeshContainer** newContainer) {
    // Parts are made only for a model the manager is loading for an instance.
    ESkinMeshBase* base = SkinMeshMgr.m_pCurrentBase;
    if (!base || !SkinMeshMgr.m_pCurrentInstance || !newContainer) return Result::Fail;
    *newContainer = nullptr;
    if (!mesh) {
        Console.Print("pMeshData->Type != D3DXMESHTYPE_MESH");
        return Result::Fail;
    }

    plat::NumberCheck check;
    CheckPartNumbers(*mesh, skinInfo.get(), check);
    if (!check.Ok()) {
        const std::string where = std::string("part \"") + (name ? name : "") + "\"";
        RefuseRecord("ESkinMeshBase::Create", base->m_szPath, where.c_str(), check.Fault(), "model");
        return Result::Fail;
    }

    auto* container = new ESkinMeshContainer;
    container->Name = name ? name : "";
    container->MeshData = mesh;
    SetMaterials(*container, materials, base);

    Result result = Result::Ok;
    if (skinInfo) {
        container->pSkinInfo = std::move(skinInfo);
        container->pSourceMesh = std::move(mesh);
        container->NumBones = container->pSkinInfo->GetNumBones();
        container->BoneOffsetMatrices.resize(container->NumBones);
        for (uint32_t b = 0; b < container->NumBones; ++b)
            container->BoneOffsetMatrices[b] = *container->pSkinInfo->GetBoneOffsetMatrix(b);
        result = GenerateSkinnedMesh(base, container);
        if (!Succeeded(result)) Console.Print("GenerateSkinnedMesh failed");
    } else {
        result = PrepareRigidPart(*container, base);
    }
    if (!Succeeded(result)) {
        DestroyMeshContainer(container);
        return result;
    }
    *newContainer = container;
    return Result::Ok;
}

Result ESkinMeshAllocateHierarchy::DestroyMeshContainer(MeshContainer* container) {
    // The meshes, skin and tables go with the record.
    delete container;
    return Result::Ok;
}

Result GenerateSkinnedMesh(ESkinMeshBase* base, ESkinMeshContainer* container) {
    if (!container || !container->pSkinInfo) return Result::Ok;
    ESkinMeshContainer& c = *container;
    const uint32_t pool = SkinnedMeshPool();
    c.MeshData.reset();
    c.BoneCombinations.clear();
    c.NumAttributeGroups = 0;

    c.NumBones = c.pSkinInfo->GetNumBones();
    if (c.NumBones > kMaxPaletteMatrices) {
        Console.Print("ATTENTION in GenerateSkinnedMesh()");
        PrintSkinLine("skinmesh: %s", ModelName(base));
        PrintSkinLine("NumBones=%d > MaxMatrices=%d", int(c.NumBones), int(kMaxPaletteMatrices));
    }
    c.NumPaletteEntries = std::min(kMaxPaletteMatrices, c.NumBones);

    Result result = Result::Fail;
    std::unique_ptr<Mesh> converted, work;
    if (c.pSourceMesh) {
        result = c.pSkinInfo->ConvertToIndexedBlendedMesh(*c.pSourceMesh, kOptVertexCache | pool, c.NumPaletteEntries,
                                                          &c.NumInfl, c.BoneCombinations, converted);
    }
    if (Succeeded(result)) {
        c.NumAttributeGroups = uint32_t(c.BoneCombinations.size());
        work = converted->CloneMesh(converted->GetOptions(), SkinnedVertexDecl());
        converted.reset();
        if (!work) {
            Console.Print("SkinMesh vertex declaration FAILED!");
            result = Result::Fail;
        }
    }
    if (Succeeded(result)) {
        FixBlendWeights(*work, c.NumInfl);
        MakeSkinnedShadow(c, *work, base);
        result = PrepareForDrawing(work);
        UploadIfManaged(work.get());
        c.MeshData = std::move(work);
    }
    if (!Succeeded(result)) Console.Print("ERROR: GenerateSkinnedMesh() Failed...");
    return result;
}

void FixBlendWeights(Mesh& mesh, uint32_t maxInfluences) {
    for (uint32_t v = 0; v < mesh.GetNumVertices(); ++v) {
        float w[4] = {1, 0, 0, 0};
        if (maxInfluences >= 2) {
            mesh.GetFloats(v, DeclUsage::BlendWeight, 0, w, 4);
            w[3] = std::clamp(1.0f - (w[0] + w[1] + w[2]), 0.0f, 1.0f);
        }
        mesh.SetFloats(v, DeclUsage::BlendWeight, 0, w, 4);
    }
}

void SetSingleAttributeRange(Mesh* mesh) {
    if (!mesh) return;
    mesh->SetAttributeTable({AttributeRange{0, 0, mesh->GetNumFaces(), 0, mesh->GetNumVertices()}});
}

void DumpSkinnedVertices(const Mesh& mesh) {
    if (mesh.GetDeclaration() != SkinnedVertexDecl()) return;
    for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) {
        SkinnedVertex v;
        std::memcpy(&v, mesh.Vertex(i), sizeof v);
        Console.Print(" ");
        PrintSkinLine("vertex nr %d", int(i));
        PrintSkinLine("pos=(%f,%f,%f)", double(v.position.x), double(v.position.y), double(v.position.z));
        for (int s = 0; s < 4; ++s) PrintSkinLine("%d, bone=%d , weight=%f", s, int(v.indices[s]), double(v.weights[s]));
    }
}
