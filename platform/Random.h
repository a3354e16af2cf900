// The game's one random generator: the classic C library sequence with a 15-bit
// range, so formulas written for 0..32767 keep their meaning. Nothing calls rand().
#pragma once
#include <cstdint>

namespace plat {

constexpr int kRandomMax = 0x7FFF;

void SeedRandom(uint32_t seed);   // the sequence starts seeded with 1
int Random();                     // 0..kRandomMax

} // namespace plat
