// Developer lines in world space through a buffer made for each drawing.
#include "engine/DebugLines.h"

#include "engine/DeviceGlobals.h"
#include "platform/gfx/Device.h"
#include "render/Vertices.h"

#include <cstring>

using namespace plat::gfx;

// Copies the vertices into a temporary buffer and draws them in their plain colours, each failure
// returning before any device state is changed. Only the lighting state is read beforehand and put
// back; the world transform, program, texture, stage 0 settings and vertex format stay as set
// here, so later drawing must set its own.
bool DrawDebugLines(const DebugLineVertex* vertices, uint32_t lines) {
    Device* d = g_pD3DInterface;
    if (!d || !vertices || lines == 0) return false;
    // Two vertices of 16 bytes make a line, so 3 lines need 96 bytes.
    const uint32_t bytes = lines * 2 * uint32_t(sizeof(DebugLineVertex));
    Ref<VertexBuffer> buffer;
    if (!Succeeded(d->CreateVertexBuffer(bytes, kUsageWriteOnly, kColourVertexFVF, Pool::Managed, buffer)) || !buffer)
        return false;
    void* data = nullptr;
    if (!Succeeded(buffer->Lock(0, 0, &data, 0)) || !data) return false;
    std::memcpy(data, vertices, bytes);
    buffer->Unlock();

    // The vertex colour alone, whatever the last drawing left on stage 0.
    const uint32_t lighting = d->GetRenderState(RenderState::Lighting);
    d->SetRenderState(RenderState::Lighting, 0);
    d->SetTransform(TransformState::World, Matrix4{});
    d->SetProgram(nullptr);
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    d->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    d->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    d->SetFVF(kColourVertexFVF);
    d->SetStreamSource(0, buffer.Get(), 0, sizeof(DebugLineVertex));
    d->DrawPrimitive(PrimitiveType::LineList, 0, lines);
    // The buffer belongs to this call alone, so the stream lets go of it before the return.
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetRenderState(RenderState::Lighting, lighting);
    return true;
}
