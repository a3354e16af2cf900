// S3TC block decoding: one 4x4 block of DXT1, DXT3 or DXT5 to A8R8G8B8.
#pragma once
#include "platform/image/Image.h"

#include <cstdint>

namespace plat {

// Writes the 16 pixels of one block as B, G, R, A bytes, row by row
// (out[(y * 4 + x) * 4 + 0] is the blue of pixel x, y).
void DecodeDxt1Block(const uint8_t* block, uint8_t out[64]);   // 8 bytes in
void DecodeDxt3Block(const uint8_t* block, uint8_t out[64]);   // 16 bytes in
void DecodeDxt5Block(const uint8_t* block, uint8_t out[64]);   // 16 bytes in

// Decompresses one level of `width` x `height` pixels whose blocks start at
// `src` (rows of ceil(width / 4) blocks) into A8R8G8B8 rows of `dstPitch`
// bytes. Edge blocks are cut to the picture.
void DecompressDxtLevel(ImageFormat format, const uint8_t* src, uint32_t width, uint32_t height,
                        uint8_t* dst, uint32_t dstPitch);

} // namespace plat
