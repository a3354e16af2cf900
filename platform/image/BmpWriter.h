// Windows bitmaps written from pictures in memory (screenshots, save-game
// thumbnails): uncompressed, bottom-up, 24 or 32 bits per pixel.
#pragma once
#include "platform/image/Image.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace plat {

// `bgra` holds `height` rows of `width` pixels as B, G, R, A bytes, row 0 at
// the top, rows `pitch` bytes apart. 24 bits drop the alpha; 32 keep it.
// False for other depths or sizes out of range.
bool EncodeBmp(const uint8_t* bgra, uint32_t width, uint32_t height, uint32_t pitch, int bitsPerPixel,
               std::vector<uint8_t>& out);
// Level 0 of face 0 of an A8R8G8B8 or X8R8G8B8 picture.
bool EncodeBmp(const Image& img, int bitsPerPixel, std::vector<uint8_t>& out);
// Writes through the path resolver; a failure is reported with a line.
bool WriteBmpFile(std::string_view name, const Image& img, int bitsPerPixel = 24);

} // namespace plat
