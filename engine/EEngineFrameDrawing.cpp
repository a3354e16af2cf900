// The engine's own drawing in each frame, around the scene passes: the frame's
// render states, the state the passes must not leave behind, and the projector
// debug lines.
#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "engine/DebugLines.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "platform/gfx/Device.h"

#include <vector>

using namespace plat::gfx;

// Sets up fixed states before the scene passes draw. With no device yet it only notes the call, so
// it may run early.
void EEngine::SetFrameRenderStates() {
    NoteCall("render states");
    Device* d = g_pD3DInterface;
    if (!d) return;
    d->SetRenderState(RenderState::ZEnable, 1);
    d->SetRenderState(RenderState::CullMode, kCullCCW);
    d->SetRenderState(RenderState::FillMode, GameSettings.m_bWireframe ? kFillWireframe : kFillSolid);
    d->SetRenderState(RenderState::DitherEnable, 0);
    d->SetRenderState(RenderState::Clipping, 1);
    d->SetRenderState(RenderState::NormalizeNormals, 1);
    d->SetRenderState(RenderState::SpecularEnable, 0);
    // Render state values are integers, so the float bias is passed as its bit pattern; 0.0f is
    // all zero bits.
    d->SetRenderState(RenderState::DepthBias, FloatBits(0.0f));
    d->SetRenderState(RenderState::DitherEnable, 1);
}

// Drops the bias, program and vertex declaration a pass may have left bound, so later drawing
// cannot pick them up by accident.
void EEngine::ClearPassStates() {
    Device* d = g_pD3DInterface;
    if (!d) return;
    d->SetRenderState(RenderState::DepthBias, FloatBits(0.0f));
    d->SetProgram(nullptr);
    d->SetVertexDeclaration(nullptr);
}

void EEngine::RenderProjectorDebugLines() {
    // Reset before the level check, so the count reads 0 whenever debugging is below 13.
    m_nProjectorDebugLines = 0;
    if (GameSettings.Debug < 13) return;
    NoteCall("projector debug lines");
    const std::vector<DebugLineVertex> lines = ProjectorDebugLines();
    // Two vertices make one line: 6 vertices give 3. DrawDebugLines receives this line count, not
    // the vertex count.
    m_nProjectorDebugLines = int32_t(lines.size() / 2);
    if (m_nProjectorDebugLines) DrawDebugLines(lines.data(), uint32_t(m_nProjectorDebugLines));
}

std::vector<DebugLineVertex> EEngine::ProjectorDebugLines() const {
    std::vector<DebugLineVertex> lines;
    for (int i = kLightSlotsFirst; i < g_nLightSlotsEnd; ++i) {
        const ObjectSlot& projector = m_Objects[i];
        if (!projector.m_bUsed || projector.m_nType != OT_PROJECTOR) continue;
        for (HOBJECT lit : projector.m_LitObjects) {
            // Empty entries are skipped whole, which keeps the vertices in pairs.
            if (!lit) continue;
            lines.push_back({projector.m_vPosition, kProjectorDebugLineColour});
            lines.push_back({lit->m_vPosition, kProjectorDebugLineColour});
        }
    }
    return lines;
}
