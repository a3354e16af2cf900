// The graphics device's globals and the two mesh vertex layouts.
#include "engine/DeviceGlobals.h"

using namespace plat::gfx;

// Holds the storage for the device state that drawing code shares, and describes to the device how
// mesh and skinned vertices lie in memory. The device is a plain pointer; the surface and
// declarations are held through Ref.
plat::gfx::Device* g_pD3DInterface = nullptr;
Ref<Surface> g_pMainRenderTarget;
PresentParams g_PresentParams;
Ref<VertexDeclaration> g_pMeshVertexDecl;
Ref<VertexDeclaration> g_pSkinVertexDecl;

// Each offset is the sum of the sizes before it; the last pair ends at byte 64.
const VertexElement kMeshVertexElements[6] = {
    {0, 0, DeclType::Float3, DeclUsage::Position, 0},  {0, 12, DeclType::Float3, DeclUsage::Normal, 0},
    {0, 24, DeclType::Float3, DeclUsage::Tangent, 0},  {0, 36, DeclType::Float3, DeclUsage::Binormal, 0},
    {0, 48, DeclType::Float2, DeclUsage::TexCoord, 0}, {0, 56, DeclType::Float2, DeclUsage::TexCoord, 1},
};

// Weights and indices follow the position, moving the normal from 12 to 32; a vertex ends at byte
// 76.
const VertexElement kSkinVertexElements[7] = {
    {0, 0, DeclType::Float3, DeclUsage::Position, 0},      {0, 12, DeclType::Float4, DeclUsage::BlendWeight, 0},
    {0, 28, DeclType::UByte4, DeclUsage::BlendIndices, 0}, {0, 32, DeclType::Float3, DeclUsage::Normal, 0},
    {0, 44, DeclType::Float3, DeclUsage::Tangent, 0},      {0, 56, DeclType::Float3, DeclUsage::Binormal, 0},
    {0, 68, DeclType::Float2, DeclUsage::TexCoord, 0},
};
