// Turning the meshes of a skinned model's file into its parts: skinned meshes
// converted to small bone palettes, rigid meshes in the static layout, both with
// tangent frames and a shadow-volume mesh (ESkinMeshAllocateHierarchy makes the
// containers with these while the model loads).
#pragma once
#include "base/Console.h"
#include "platform/mesh/Mesh.h"
#include "skin/ESkinMeshHierarchy.h"
#include "skin/SkinnedVertex.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class ESkinMeshBase;

// One console line, formatted as printf formats (at most 400 characters).
void PrintSkinLine(const char* format, auto... values) {
    char line[400];
    std::snprintf(line, sizeof line, format, values...);
    Console.Print(line);
}

// The most bone matrices one attribute group of a skinned part is drawn with.
inline constexpr uint32_t kMaxPaletteMatrices = 64;
// The shadow of a skinned part is drawn with all its bones at once, as byte
// indices into one array of this many matrices: a part with more bones casts
// no shadow.
inline constexpr uint32_t kMaxShadowBones = 256;

// Converts a skinned container's source mesh into its drawable mesh (bone
// palettes of at most kMaxPaletteMatrices, SkinnedVertex layout, tangent
// frames) and its shadow mesh. Succeeds doing nothing for a rigid container.
// A part without a shadow still succeeds; a failing conversion or clone fails.
plat::Result GenerateSkinnedMesh(ESkinMeshBase* base, ESkinMeshContainer* container);

// Blend weights of a SkinnedVertex mesh made exact for the shader, which takes
// the fourth weight as one minus the other three: with fewer than two
// influences (1, 0, 0, 0); else the fourth becomes 1 - (w0 + w1 + w2), kept
// within 0..1. Blend indices are left alone.
void FixBlendWeights(plat::Mesh& mesh, uint32_t maxInfluences);

// One attribute range, id 0, over all faces and vertices; nothing for null.
void SetSingleAttributeRange(plat::Mesh* mesh);

// Blend indices of a SkinnedVertex mesh turned from palette slots into bones of
// the whole part (their low 8 bits), each vertex by the first attribute group
// whose vertex range holds it. Problems are printed and leave the index as it
// was.
void RemapShadowIndices(plat::Mesh* mesh, const ESkinMeshContainer* container);

// The shadow mesh of a mesh whose vertices start with position, blend weights
// and bone indices (SkinnedShadowVertex layout, one attribute range to be set by
// the caller): every face with three vertices of its own that carry the other
// corners, every shared edge closed by a degenerate quad, holes patched; 16-bit
// indices when the vertices fit, else 32-bit with "Need 32 bit!". On failure a
// line names it and `out` stays null.
plat::Result GenerateShadowMesh(const plat::Mesh& source, std::unique_ptr<plat::Mesh>& out);

// Fills the second and third corner fields of one face's three vertices, in
// winding order: a carries b and c, b carries c and a, c carries a and b.
void SetFaceCorners(SkinnedShadowVertex& a, SkinnedShadowVertex& b, SkinnedShadowVertex& c);

// Console listings of a mesh's vertices for looking into a model by hand;
// nothing in the game calls them.
void DumpSkinnedVertices(const plat::Mesh& mesh);
void DumpShadowVertices(const plat::Mesh& mesh);
