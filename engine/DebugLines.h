// Lines drawn for developers in world space (a light's or projector's lines to
// what it lights, a collision finder's edges): position-and-colour vertices
// drawn unlit through the camera's view, from a buffer made for the drawing.
#pragma once
#include "platform/math/Math.h"

#include <cstdint>

// Laid out as ColourVertex (render/Vertices.h), drawn with kColourVertexFVF.
struct DebugLineVertex {
    Vec3 position;
    uint32_t colour;   // 0xAARRGGBB
};
static_assert(sizeof(DebugLineVertex) == 16);

// Draws `lines` lines, two vertices each, as one line list. False when there
// is no device or the buffer cannot be made; nothing is drawn then.
bool DrawDebugLines(const DebugLineVertex* vertices, uint32_t lines);
