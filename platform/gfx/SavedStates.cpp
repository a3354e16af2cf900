// Saving and restoring device states around a drawing; setting a stage's ops.
#include "platform/gfx/SavedStates.h"

namespace plat::gfx {

// Keeps device state across a drawing that changes it. The SavedStates constructor reads the
// listed states into parallel arrays, and Restore writes them back in the same order; nothing is
// restored automatically, so the caller must call it while the device still exists. SavedTargets
// does the same for target, depth surface and viewport, through Switch and then Restore. The
// remaining functions write fixed or given states straight to the device and save nothing.
SavedStates::SavedStates(Device& d, std::initializer_list<Entry> entries) : m_device(d) {
    for (const Entry& e : entries) {
        if (m_count == kMax) break;
        uint32_t value = 0;
        if (e.stage0) d.GetTextureStageState(0, TextureStageState(e.id), &value);
        else value = d.GetRenderState(RenderState(e.id));
        m_entries[m_count] = e;
        m_values[m_count++] = value;
    }
}

void SavedStates::Restore() const {
    for (int i = 0; i < m_count; ++i) {
        const Entry& e = m_entries[i];
        if (e.stage0) m_device.SetTextureStageState(0, TextureStageState(e.id), m_values[i]);
        else m_device.SetRenderState(RenderState(e.id), m_values[i]);
    }
}

SavedStates SaveBlendAndDepth(Device& d) {
    using S = SavedStates;
    return SavedStates(d, {S::Of(RenderState::BlendOp), S::Of(RenderState::AlphaBlendEnable),
                           S::Of(RenderState::SrcBlend), S::Of(RenderState::DestBlend),
                           S::Of(RenderState::AlphaTestEnable), S::Of(RenderState::AlphaRef),
                           S::Of(RenderState::AlphaFunc), S::Of(RenderState::ZEnable),
                           S::Of(RenderState::ZWriteEnable)});
}

void SetAdditiveBlending(Device& d) {
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, kBlendSrcColor);
    // With these factors the result is source * source + destination: 0.5 drawn over 0.25 gives
    // 0.5, and black leaves the scene unchanged.
    d.SetRenderState(RenderState::DestBlend, kBlendOne);
    d.SetRenderState(RenderState::BlendOp, kBlendOpAdd);
    d.SetRenderState(RenderState::AlphaRef, 0);
    d.SetRenderState(RenderState::AlphaTestEnable, 0);
    d.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
}

void SetStageOps(Device& d, uint32_t stage, uint32_t colorOp, uint32_t colorArg1, uint32_t colorArg2,
                 uint32_t alphaOp, uint32_t alphaArg1, uint32_t alphaArg2) {
    d.SetTextureStageState(stage, TextureStageState::ColorOp, colorOp);
    d.SetTextureStageState(stage, TextureStageState::ColorArg1, colorArg1);
    d.SetTextureStageState(stage, TextureStageState::ColorArg2, colorArg2);
    d.SetTextureStageState(stage, TextureStageState::AlphaOp, alphaOp);
    d.SetTextureStageState(stage, TextureStageState::AlphaArg1, alphaArg1);
    d.SetTextureStageState(stage, TextureStageState::AlphaArg2, alphaArg2);
}

// The viewport must be read before SetRenderTarget, which resets it to the whole new surface.
void SavedTargets::Switch(Device& d, Surface* target, Surface* depth) {
    d.GetViewport(m_viewport);
    d.GetRenderTarget(0, m_target);
    d.GetDepthStencilSurface(m_depth);
    d.SetRenderTarget(0, target);
    d.SetDepthStencilSurface(depth);
}

// The viewport goes last because setting the target overwrites it. Call this once per Switch:
// afterwards both references are empty, and a second call would set a null depth surface.
void SavedTargets::Restore(Device& d) {
    d.SetDepthStencilSurface(m_depth.Get());
    if (m_target) d.SetRenderTarget(0, m_target.Get());
    d.SetViewport(m_viewport);
    m_depth.Reset();
    m_target.Reset();
}

} // namespace plat::gfx
