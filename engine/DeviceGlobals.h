// The graphics device's globals: the device every drawing component uses,
// the back buffer, the presentation parameters and the two mesh vertex
// layouts. The frame driver (app/D3DMain.h) makes the device and stores it.
#pragma once
#include "platform/gfx/Device.h"
#include "platform/math/Math.h"

#include <cstdint>

// The device every drawing component uses directly; null until it is created
// and after D3DMain::Cleanup.
extern plat::gfx::Device* g_pD3DInterface;
// Render target 0 (the back buffer) as taken after creation and after every
// reset; let go and taken again around a reset.
extern plat::gfx::Ref<plat::gfx::Surface> g_pMainRenderTarget;
// The presentation parameters of the last successful creation or reset: the
// focus handling resets the device with them.
extern plat::gfx::PresentParams g_PresentParams;
// Static-mesh vertices (64 bytes) and skinned vertices (76 bytes).
extern plat::gfx::Ref<plat::gfx::VertexDeclaration> g_pMeshVertexDecl;
extern plat::gfx::Ref<plat::gfx::VertexDeclaration> g_pSkinVertexDecl;

// The engine keeps its matrices as Mat4; the device takes the same sixteen
// floats, row-major, as its own type.
inline plat::gfx::Matrix4 DeviceMatrix(const Mat4& m) {
    plat::gfx::Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = m.m[r][c];
    return out;
}

constexpr uint32_t kMeshVertexSize = 64;
constexpr uint32_t kSkinVertexSize = 76;
extern const plat::gfx::VertexElement kMeshVertexElements[6];
extern const plat::gfx::VertexElement kSkinVertexElements[7];
