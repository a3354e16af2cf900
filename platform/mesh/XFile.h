// DirectX .x model files, text and binary ("xof 0302"/"0303", "txt " or "bin ",
// 32- or 64-bit floats): the reader gives the frame hierarchy with its meshes,
// materials, texture names and skin weights, and the animation sets; the writer
// stores one mesh with its materials in binary form (the optimised mesh cache),
// or a whole model.
//
// Every count and index in a file is checked before use; a bad file is refused
// with one line through LogLine naming the file and the reason.
#pragma once

#include "platform/math/Math.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/SkinInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const ColorValue&, const ColorValue&) = default;
};

// Lighting material of one subset.
struct Material {
    ColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
    friend bool operator==(const Material&, const Material&) = default;
};

// A material with the texture file it names: the bare file name (the folder
// part cut off), empty for none.
struct ExtendedMaterial {
    Material MatD3D;
    std::string TextureFilename;
    friend bool operator==(const ExtendedMaterial&, const ExtendedMaterial&) = default;
};

// One mesh of the file as found under its frame.
struct XMeshContainer {
    std::string name;
    std::unique_ptr<Mesh> mesh;
    std::vector<ExtendedMaterial> materials;   // may be empty
    std::unique_ptr<SkinInfo> skin;            // null for a rigid mesh
    bool hadNormals = false;                   // the file gave normals
};

struct XFrame {
    std::string name;
    Mat4 transform;                            // relative to the parent frame
    std::vector<XMeshContainer> meshes;
    std::vector<XFrame> children;              // in file order
};

struct XAnimationKey {
    uint32_t keyType = 0;   // 0 rotation (w x y z), 1 scale, 2 position, 3 and 4 matrix
    std::vector<uint32_t> times;
    std::vector<std::vector<float>> values;   // one list per time
};

struct XAnimation {
    std::string frameName;
    std::vector<XAnimationKey> keys;
    bool openClosed = true;   // AnimationOptions: 1 closed (loops), 0 open
};

struct XAnimationSet {
    std::string name;
    std::vector<XAnimation> animations;
};

struct XFileData {
    XFrame root;   // unnamed; the file's top-level frames are its children,
                   // top-level meshes its meshes
    std::vector<XAnimationSet> animationSets;
    uint32_t ticksPerSecond = 0;   // AnimTicksPerSecond, 0 when the file has none
};

// Parses a whole file held in memory. `meshOptions` are the options of every
// mesh made (kMesh32Bit is added for a mesh that needs it unless asked for
// 16 bits strictly; see LoadMeshFromX). False with *error set for a bad file.
bool ParseXFile(const uint8_t* data, size_t size, uint32_t meshOptions, XFileData& out, std::string* error);

// Reads a data file (through the path resolver) and parses it; a failure is
// reported by one LogLine "<name>: <reason>".
bool LoadXFile(std::string_view name, uint32_t meshOptions, XFileData& out);

// All meshes of the file in one: every mesh placed by its frame's combined
// transform, its materials appended to the list (its attribute ids moved past
// the materials before it). False (with a LogLine) for a bad file, a file
// without meshes, or more than 65535 vertices without kMesh32Bit. With a
// layout the mesh comes in it, as CloneMesh to it would give, written there
// straight from the file where the file's elements keep their types.
bool LoadMeshFromX(std::string_view name, uint32_t options, std::unique_ptr<Mesh>& mesh,
                   std::vector<ExtendedMaterial>& materials, bool* hadNormals = nullptr,
                   const VertexDecl* layout = nullptr);
bool LoadMeshFromXInMemory(const uint8_t* data, size_t size, uint32_t options, std::unique_ptr<Mesh>& mesh,
                           std::vector<ExtendedMaterial>& materials, bool* hadNormals, std::string* error,
                           const VertexDecl* layout = nullptr);

// The binary form of one mesh with its materials: header "xof 0303bin 0032",
// one Mesh object with MeshNormals, MeshTextureCoords (set 0), MeshMaterialList
// and a DeclData with every other element of the layout.
std::vector<uint8_t> WriteMeshToXBinary(const Mesh& mesh, const std::vector<ExtendedMaterial>& materials);
// Writes that to a data file; false when it cannot be written.
bool SaveMeshToX(std::string_view name, const Mesh& mesh, const std::vector<ExtendedMaterial>& materials);

// A whole model in binary form, read back by ParseXFile as the same data: the
// top-level meshes and frames (names, transforms, meshes with their materials,
// layouts and skin weights), AnimTicksPerSecond when it is not 0, and the
// animation sets with their keys and options. A mesh without materials whose
// faces all have attribute 0 is written without a material list.
std::vector<uint8_t> WriteXFileBinary(const XFileData& file);
bool SaveXFile(std::string_view name, const XFileData& file);

// The texture name as a mesh may use it: the part after the last slash or
// backslash; "", "." and ".." (and names with control characters) give "".
std::string SafeTextureName(std::string_view raw);

} // namespace plat
