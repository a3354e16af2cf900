// The Targa writer behind the font atlases and the sample textures.
#include "tools/fontgen/Tga.h"

#include "platform/Bytes.h"

namespace fontgen {

std::vector<uint8_t> EncodeTgaBgra(const std::vector<uint8_t>& bgra, int width, int height) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return {};
    const size_t pixels = size_t(width) * size_t(height);
    if (bgra.size() != pixels * 4) return {};

    std::vector<uint8_t> out;
    out.reserve(kTgaHeaderSize + pixels * 4);
    plat::ByteWriter w(out);
    w.WriteU8(0);            // no image id
    w.WriteU8(0);            // no colour map
    w.WriteU8(2);            // uncompressed true colour
    w.WriteZeros(5);         // colour map fields (unused)
    w.WriteU16(0);           // x and y origin
    w.WriteU16(0);
    w.WriteU16(uint16_t(width));
    w.WriteU16(uint16_t(height));
    w.WriteU8(32);           // bits a pixel
    w.WriteU8(8);            // 8 alpha bits, bottom-left origin
    const size_t rowBytes = size_t(width) * 4;
    for (int row = height - 1; row >= 0; --row) {
        const uint8_t* src = bgra.data() + size_t(row) * rowBytes;
        out.insert(out.end(), src, src + rowBytes);
    }
    return out;
}

std::vector<uint8_t> EncodeTga32(const std::vector<uint8_t>& coverage, int width, int height) {
    if (width <= 0 || height <= 0 || coverage.size() != size_t(width) * size_t(height)) return {};
    std::vector<uint8_t> bgra;
    bgra.reserve(coverage.size() * 4);
    for (uint8_t alpha : coverage) bgra.insert(bgra.end(), {0xFF, 0xFF, 0xFF, alpha});
    return EncodeTgaBgra(bgra, width, height);
}

} // namespace fontgen
