// The vertex layouts of a skinned model's parts: bone-weighted vertices drawn
// with a palette, the vertices of rigid parts, and the shadow-volume vertex
// that carries its whole triangle so the shader can skin it and find its
// normal after skinning. Offsets and sizes are fixed: they are what the vertex
// buffers hold and what the shaders read.
#pragma once
#include "platform/gfx/GfxTypes.h"
#include "platform/math/Math.h"
#include "platform/mesh/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A vertex of a skinned part: up to four bones by their slot in the palette of
// the vertex's attribute group. The fourth weight is always one minus the
// other three (FixBlendWeights).
struct SkinnedVertex {
    Vec3 position;
    float weights[4];
    uint8_t indices[4];
    Vec3 normal;
    Vec3 tangent;
    Vec3 binormal;
    float u, v;
};
static_assert(sizeof(SkinnedVertex) == 76);
static_assert(offsetof(SkinnedVertex, indices) == 28 && offsetof(SkinnedVertex, normal) == 32 &&
              offsetof(SkinnedVertex, u) == 68);

// A vertex of a rigid part, the static meshes' own layout.
struct RigidPartVertex {
    Vec3 position;
    Vec3 normal;
    Vec3 tangent;
    Vec3 binormal;
    float u, v;
    float u2, v2;
};
static_assert(sizeof(RigidPartVertex) == 64);
static_assert(offsetof(RigidPartVertex, u) == 48 && offsetof(RigidPartVertex, u2) == 56);

// One corner of a skinned shadow-volume face, with its face's two other
// corners: the first carries the second and third, the second the third and
// first, the third the first and second (SetFaceCorners). Its bone indices are
// bones of the whole part, since the shadow is drawn with all of them at once.
// Of the other corners only the first three weights are filled: the shader
// derives the last.
struct SkinnedShadowVertex {
    struct Corner {
        Vec3 position;
        float weights[4];
        uint8_t indices[4];
    };
    Corner corner[3];   // this vertex, then the face's next two corners
};
static_assert(sizeof(SkinnedShadowVertex) == 96);
static_assert(offsetof(SkinnedShadowVertex, corner[1]) == 32 && offsetof(SkinnedShadowVertex, corner[2]) == 64);

// The device's elements of the shadow vertex: position, weights and bone
// indices, then the other corners' as TEXCOORD 1 to 6. ESkinMeshMgr::Init
// makes the device declaration from them.
const std::vector<plat::gfx::VertexElement>& SkinnedShadowVertexElements();

// The mesh layouts of the three vertices.
const plat::VertexDecl& SkinnedVertexDecl();
const plat::VertexDecl& RigidPartVertexDecl();
const plat::VertexDecl& SkinnedShadowVertexDecl();
