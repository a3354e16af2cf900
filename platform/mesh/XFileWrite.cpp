// The binary .x writer: one mesh with its materials, as the optimised mesh
// cache stores it, or a whole model with its frames, skins and animation sets.
// Everything a layout holds beyond position, normal and the first texture set
// travels in a DeclData record, so a read gives the same vertices back.
#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/mesh/XFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace plat {

namespace {

enum : uint16_t {
    kTokName = 1, kTokString = 2, kTokIntegerList = 6, kTokFloatList = 7,
    kTokOBrace = 10, kTokCBrace = 11, kTokSemicolon = 20,
};

// Writes the binary tokens; every number is little-endian.
class TokenWriter {
public:
    std::vector<uint8_t> bytes;
    ByteWriter out{bytes};

    void Token(uint16_t token) { out.WriteU16(token); }
    void Name(std::string_view s) {
        Token(kTokName);
        out.WriteU32(uint32_t(s.size()));
        out.WriteText(s);
    }
    void String(std::string_view s) {
        Token(kTokString);
        out.WriteU32(uint32_t(s.size()));
        out.WriteText(s);
        Token(kTokSemicolon);
    }
    // An object of the template, named unless the name is empty.
    void Open(std::string_view type, std::string_view name = {}) {
        Name(type);
        if (!name.empty()) Name(name);
        Token(kTokOBrace);
    }
    void Reference(std::string_view name) {
        Token(kTokOBrace);
        Name(name);
        Token(kTokCBrace);
    }
    void Close() { Token(kTokCBrace); }
    // A list's values are laid out in one piece and written at once.
    void Ints(const std::vector<uint32_t>& v) {
        Token(kTokIntegerList);
        out.WriteU32(uint32_t(v.size()));
        m_Payload.resize(v.size() * 4);
        for (size_t i = 0; i < v.size(); ++i) StoreU32(&m_Payload[i * 4], v[i]);
        out.WriteBytes(m_Payload.data(), m_Payload.size());
    }
    void Floats(const std::vector<float>& v) {
        Token(kTokFloatList);
        out.WriteU32(uint32_t(v.size()));
        m_Payload.resize(v.size() * 4);
        for (size_t i = 0; i < v.size(); ++i) StoreU32(&m_Payload[i * 4], std::bit_cast<uint32_t>(v[i]));
        out.WriteBytes(m_Payload.data(), m_Payload.size());
    }

private:
    std::vector<uint8_t> m_Payload;
};

bool WrittenApart(const VertexElement& e) {
    return (e.usage == DeclUsage::Position && e.usageIndex == 0 && e.type == DeclType::Float3) ||
           (e.usage == DeclUsage::Normal && e.usageIndex == 0 && e.type == DeclType::Float3) ||
           (e.usage == DeclUsage::TexCoord && e.usageIndex == 0 && e.type == DeclType::Float2);
}

// The vertex positions and the faces; the face list is returned, since the
// normals repeat it.
std::vector<uint32_t> WritePositionsAndFaces(TokenWriter& w, const Mesh& mesh) {
    uint32_t nv = mesh.GetNumVertices(), nf = mesh.GetNumFaces();
    w.Ints({nv});
    std::vector<float> floats;
    floats.reserve(size_t(nv) * 3);
    for (uint32_t v = 0; v < nv; ++v) {
        Vec3 p = mesh.Position(v);
        floats.insert(floats.end(), {p.x, p.y, p.z});
    }
    w.Floats(floats);
    std::vector<uint32_t> faces;
    faces.reserve(size_t(nf) * 4 + 1);
    faces.push_back(nf);
    for (uint32_t f = 0; f < nf; ++f) faces.insert(faces.end(), {3u, mesh.Indices()[f * 3], mesh.Indices()[f * 3 + 1], mesh.Indices()[f * 3 + 2]});

    w.Ints(faces);
    return faces;
}

// Normals only when the layout holds them as three floats; they use the
// mesh's own faces.
void WriteNormals(TokenWriter& w, const Mesh& mesh, const std::vector<uint32_t>& faces) {
    const VertexElement* normal = mesh.GetDeclaration().Find(DeclUsage::Normal);
    if (!normal || normal->type != DeclType::Float3) return;
    uint32_t nv = mesh.GetNumVertices();
    w.Open("MeshNormals");
    w.Ints({nv});
    std::vector<float> floats;
    for (uint32_t v = 0; v < nv; ++v) {
        Vec3 n = mesh.GetVec3(v, DeclUsage::Normal);
        floats.insert(floats.end(), {n.x, n.y, n.z});
    }
    w.Floats(floats);
    w.Ints(faces);
    w.Close();
}

// The first texture set, when the layout holds it as two floats.
void WriteTextureCoords(TokenWriter& w, const Mesh& mesh) {
    const VertexElement* tex = mesh.GetDeclaration().Find(DeclUsage::TexCoord, 0);
    if (!tex || tex->type != DeclType::Float2) return;
    uint32_t nv = mesh.GetNumVertices();
    w.Open("MeshTextureCoords");
    w.Ints({nv});
    std::vector<float> floats(size_t(nv) * 2, 0.0f);
    for (uint32_t v = 0; v < nv; ++v) mesh.GetFloats(v, DeclUsage::TexCoord, 0, &floats[size_t(v) * 2], 2);
    w.Floats(floats);
    w.Close();
}

// Every face's attribute must name a material of the list: the list is
// padded with plain materials when attribute ids reach past it.
// A mesh without materials whose faces all have id 0 gets no list: it reads
// back as it was, without materials.
void WriteMaterialList(TokenWriter& w, const Mesh& mesh, const std::vector<ExtendedMaterial>& materials) {
    uint32_t nf = mesh.GetNumFaces();
    uint32_t materialCount = uint32_t(materials.size());
    bool attributesPastZero = false;
    for (uint32_t f = 0; f < nf; ++f) {
        materialCount = std::max(materialCount, mesh.Attributes()[f] + 1);
        attributesPastZero = attributesPastZero || mesh.Attributes()[f] != 0;
    }
    if (materials.empty() && !attributesPastZero) materialCount = 0;
    if (materialCount == 0) return;
    w.Open("MeshMaterialList");
    std::vector<uint32_t> list{materialCount, nf};
    list.insert(list.end(), mesh.Attributes(), mesh.Attributes() + nf);
    w.Ints(list);
    for (uint32_t i = 0; i < materialCount; ++i) {
        ExtendedMaterial m = i < materials.size() ? materials[i] : ExtendedMaterial{};
        const Material& d = m.MatD3D;
        w.Open("Material");
        w.Floats({d.Diffuse.r, d.Diffuse.g, d.Diffuse.b, d.Diffuse.a, d.Power, d.Specular.r, d.Specular.g,
                  d.Specular.b, d.Emissive.r, d.Emissive.g, d.Emissive.b});
        if (!m.TextureFilename.empty()) {
            w.Open("TextureFilename");
            w.String(m.TextureFilename);
            w.Close();
        }
        w.Close();
    }
    w.Close();
}

// The layout's elements not written apart, each vertex's in layout order, as
// 32-bit words.
void WriteDeclData(TokenWriter& w, const Mesh& mesh) {
    uint32_t nv = mesh.GetNumVertices();
    std::vector<const VertexElement*> rest;
    uint32_t restStride = 0;
    for (const VertexElement& e : mesh.GetDeclaration().Elements())
        if (!WrittenApart(e) && DeclTypeSize(e.type) > 0) {
            rest.push_back(&e);
            restStride += DeclTypeSize(e.type);
        }
    if (rest.empty()) return;
    w.Open("DeclData");
    std::vector<uint32_t> head{uint32_t(rest.size())};
    for (const VertexElement* e : rest) head.insert(head.end(), {uint32_t(e->type), 0u, uint32_t(e->usage), e->usageIndex});
    w.Ints(head);
    std::vector<uint32_t> words{uint32_t(size_t(restStride) * nv / 4)};
    words.reserve(1 + size_t(restStride) * nv / 4);
    for (uint32_t v = 0; v < nv; ++v)
        for (const VertexElement* e : rest)
            for (uint32_t k = 0; k < DeclTypeSize(e->type); k += 4) {
                uint32_t word;
                std::memcpy(&word, mesh.Vertex(v) + e->offset + k, 4);
                words.push_back(word);
            }
    w.Ints(words);
    w.Close();
}

// The skin's header, then each bone's vertices, weights and offset matrix.
void WriteSkin(TokenWriter& w, const SkinInfo& skin) {
    w.Open("XSkinMeshHeader");
    w.Ints({skin.GetMaxVertexInfluences(), skin.GetMaxFaceInfluences(), skin.GetNumBones()});
    w.Close();
    for (const SkinInfo::Bone& bone : skin.m_Bones) {
        w.Open("SkinWeights");
        w.String(bone.name);
        std::vector<uint32_t> vertices{uint32_t(bone.vertices.size())};
        vertices.insert(vertices.end(), bone.vertices.begin(), bone.vertices.end());
        w.Ints(vertices);
        std::vector<float> values(bone.weights.begin(), bone.weights.end());
        values.resize(bone.vertices.size(), 0.0f);
        values.insert(values.end(), &bone.offset.m[0][0], &bone.offset.m[0][0] + 16);
        w.Floats(values);
        w.Close();
    }
}

// One Mesh object: vertices, faces, normals, texture coordinates, materials,
// the rest of the layout, and the skin when there is one.
void WriteMesh(TokenWriter& w, std::string_view name, const Mesh& mesh, const std::vector<ExtendedMaterial>& materials,
               const SkinInfo* skin) {
    w.Open("Mesh", name);
    const std::vector<uint32_t> faces = WritePositionsAndFaces(w, mesh);
    WriteNormals(w, mesh, faces);
    WriteTextureCoords(w, mesh);
    WriteMaterialList(w, mesh, materials);
    WriteDeclData(w, mesh);
    if (skin) WriteSkin(w, *skin);
    w.Close();
}

void WriteFrame(TokenWriter& w, const XFrame& frame) {
    w.Open("Frame", frame.name);
    w.Open("FrameTransformMatrix");
    w.Floats(std::vector<float>(&frame.transform.m[0][0], &frame.transform.m[0][0] + 16));
    w.Close();
    for (const XMeshContainer& m : frame.meshes)
        if (m.mesh) WriteMesh(w, m.name, *m.mesh, m.materials, m.skin.get());
    for (const XFrame& child : frame.children) WriteFrame(w, child);
    w.Close();
}

void WriteAnimationSet(TokenWriter& w, const XAnimationSet& set) {
    w.Open("AnimationSet", set.name);
    for (const XAnimation& anim : set.animations) {
        w.Open("Animation");
        if (!anim.frameName.empty()) w.Reference(anim.frameName);
        for (const XAnimationKey& key : anim.keys) {
            w.Open("AnimationKey");
            w.Ints({key.keyType, uint32_t(key.times.size())});
            for (size_t k = 0; k < key.times.size(); ++k) {
                w.Ints({key.times[k], uint32_t(key.values[k].size())});
                w.Floats(key.values[k]);
            }
            w.Close();
        }
        w.Open("AnimationOptions");
        w.Ints({anim.openClosed ? 1u : 0u, 0u});
        w.Close();
        w.Close();
    }
    w.Close();
}

} // namespace

std::vector<uint8_t> WriteMeshToXBinary(const Mesh& mesh, const std::vector<ExtendedMaterial>& materials) {
    TokenWriter w;
    // Every vertex's bytes and each face list (three of them) with room for the rest.
    w.bytes.reserve(size_t(mesh.GetNumVertices()) * mesh.GetNumBytesPerVertex() + size_t(mesh.GetNumFaces()) * 52 + 4096);
    w.out.WriteText("xof 0303bin 0032");
    WriteMesh(w, {}, mesh, materials, nullptr);
    return w.bytes;
}

std::vector<uint8_t> WriteXFileBinary(const XFileData& file) {
    TokenWriter w;
    w.out.WriteText("xof 0303bin 0032");
    for (const XMeshContainer& m : file.root.meshes)
        if (m.mesh) WriteMesh(w, m.name, *m.mesh, m.materials, m.skin.get());
    for (const XFrame& frame : file.root.children) WriteFrame(w, frame);
    if (file.ticksPerSecond) {
        w.Open("AnimTicksPerSecond");
        w.Ints({file.ticksPerSecond});
        w.Close();
    }
    for (const XAnimationSet& set : file.animationSets) WriteAnimationSet(w, set);
    return w.bytes;
}

bool SaveXFile(std::string_view name, const XFileData& file) {
    std::vector<uint8_t> bytes = WriteXFileBinary(file);
    return WriteWholeFile(name, bytes.data(), bytes.size());
}

bool SaveMeshToX(std::string_view name, const Mesh& mesh, const std::vector<ExtendedMaterial>& materials) {
    std::vector<uint8_t> bytes = WriteMeshToXBinary(mesh, materials);
    return WriteWholeFile(name, bytes.data(), bytes.size());
}

} // namespace plat
