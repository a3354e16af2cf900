// The effects' textures, drawn in code: smoke and dust puffs, the spark and
// muzzle-flash glow, the fireball, blood drops and stains, the laser beam and
// its dust, the rain's drops and sheets and the sun flare's glow, ring, halo
// and disc. They go to data/textures/fx/; the game finds a texture by its
// plain file name wherever it lies in the data tree.
#pragma once
#include "tools/texgen/SampleTextures.h"

#include <vector>

namespace texgen {

// Smooth value noise in 0..1, the same on every run: lattice values from a
// fixed hash at whole coordinates, blended in between.
float SmoothNoise(float x, float y, int seed);
// Noise summed over octaves (each twice as fine and half as strong), in 0..1.
float Turbulence(float x, float y, int octaves, int seed);

// Every effect texture, with its path under the data tree.
std::vector<SampleTexture> EffectTextures();

} // namespace texgen
