// Untextured line lists of the HUD (the crosshair, the scope's cross, the
// special view's scan lines): pre-transformed vertices coloured by
// themselves alone.
#pragma once
#include "platform/gfx/Resources.h"
#include "render/Vertices.h"

#include <cstdint>

namespace hud {

// Draws `lines` lines of the buffer with lighting off, no texture, the
// identity world transform and alpha blending; every state it changes is put
// back.
void DrawVertexColourLines(plat::gfx::VertexBuffer* vb, uint32_t fvf, uint32_t lines);

} // namespace hud
