// The vertex records the game draws with and their flexible vertex formats,
// made of the device's named format bits. Each record is laid out as its
// format reads it: position, then colour, then one texture coordinate pair.
#pragma once
#include "platform/gfx/GfxTypes.h"

#include <cstdint>

// A world-space point with a colour: streaks (16 bytes).
struct ColourVertex {
    float x, y, z;
    uint32_t color;   // ARGB
};
static_assert(sizeof(ColourVertex) == 16);

// A world-space point with a colour and texture coordinates: sprites, laser
// beams, rain and the weapon's beam (24 bytes).
struct SpriteVertex {
    float x, y, z;
    uint32_t color;   // ARGB
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 24);

// A pre-transformed point with a colour: the HUD's lines and the loading
// screen's frame (20 bytes).
struct LineVertex {
    float x, y, z, rhw;
    uint32_t color;   // ARGB
};
static_assert(sizeof(LineVertex) == 20);

// A pre-transformed point with a colour and texture coordinates: quads and
// text (28 bytes).
struct TLVertex {
    float x, y, z, rhw;
    uint32_t color;   // ARGB
    float u, v;
};
static_assert(sizeof(TLVertex) == 28);

inline constexpr uint32_t kColourVertexFVF = plat::gfx::kFvfXyz | plat::gfx::kFvfDiffuse;
inline constexpr uint32_t kSpriteVertexFVF = plat::gfx::kFvfXyz | plat::gfx::kFvfDiffuse | plat::gfx::kFvfTex1;
inline constexpr uint32_t kLineVertexFVF = plat::gfx::kFvfXyzRhw | plat::gfx::kFvfDiffuse;
inline constexpr uint32_t kTLVertexFVF = plat::gfx::kFvfXyzRhw | plat::gfx::kFvfDiffuse | plat::gfx::kFvfTex1;
static_assert(kColourVertexFVF == 0x42 && kSpriteVertexFVF == 0x142 && kLineVertexFVF == 0x44 && kTLVertexFVF == 0x144);
