// Writing coverage masks and colour pictures as uncompressed 32-bit Targa pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fontgen {

inline constexpr int kTgaHeaderSize = 18;

// A picture of width x height pixels, white, with each pixel's alpha taken from
// `coverage` (row 0 at the top, one byte a pixel). The file is the plain
// uncompressed true-colour form (type 2, 32 bits, 8 alpha bits) with the usual
// bottom-left origin: rows are stored bottom row first, as every Targa reader
// expects when the header does not say otherwise. Empty when the sizes do not
// match the mask or do not fit the header's 16-bit fields.
std::vector<uint8_t> EncodeTga32(const std::vector<uint8_t>& coverage, int width, int height);

// The same file from full colour: `bgra` holds width x height pixels as blue,
// green, red, alpha bytes, row 0 at the top.
std::vector<uint8_t> EncodeTgaBgra(const std::vector<uint8_t>& bgra, int width, int height);

} // namespace fontgen
