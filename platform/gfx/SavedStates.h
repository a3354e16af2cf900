// What a drawing changes of the device's states, read before it and written
// back after it (render states, and the targets an off-screen map is drawn
// into); and one call that sets a texture stage's colour and alpha operations
// with their arguments.
#pragma once
#include "platform/gfx/Device.h"

#include <cstdint>
#include <initializer_list>

namespace plat::gfx {

class SavedStates {
public:
    // A render state, or a texture-stage state of stage 0.
    struct Entry {
        bool stage0;
        uint32_t id;
    };
    static constexpr Entry Of(RenderState s) { return {false, uint32_t(s)}; }
    static constexpr Entry Of(TextureStageState s) { return {true, uint32_t(s)}; }
    static constexpr int kMax = 16;   // entries beyond these are not kept

    SavedStates(Device& d, std::initializer_list<Entry> entries);
    void Restore() const;

private:
    Device& m_device;
    Entry m_entries[kMax] = {};
    uint32_t m_values[kMax] = {};
    int m_count = 0;
};

// The render target, depth-stencil surface and viewport in force, kept while
// a shadow map is drawn into surfaces of its own and put back afterwards.
class SavedTargets {
public:
    // Keeps the current three, then makes the given surfaces current (setting
    // the target also makes the viewport its whole surface).
    void Switch(Device& d, Surface* target, Surface* depth);
    // Puts the kept depth surface, target and viewport back and lets go of them.
    void Restore(Device& d);

private:
    Ref<Surface> m_target, m_depth;
    Viewport m_viewport;
};

// The states a blended drawing over the scene changes (sprites, effect
// batches, laser beams): blend operation, blending and its factors, the alpha
// test with its reference and function, depth test and depth writes.
SavedStates SaveBlendAndDepth(Device& d);

// Added light: blending on with source colour and one, the alpha test off
// (reference 0, function greater-or-equal).
void SetAdditiveBlending(Device& d);

// The stage's colour operation and arguments, then its alpha operation and
// arguments.
void SetStageOps(Device& d, uint32_t stage, uint32_t colorOp, uint32_t colorArg1, uint32_t colorArg2,
                 uint32_t alphaOp, uint32_t alphaArg1, uint32_t alphaArg2);

} // namespace plat::gfx
