// The Targa writer behind the font atlases and the sample textures.
#include "tools/fontgen/Tga.h"

namespace fontgen {

std::vector<uint8_t> EncodeTgaBgra(const std::vector<uint8_t>& bgra, int width, int height) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return {};
    const size_t pixels = size_t(width) * size_t(height);
    if (bgra.size() != pixels * 4) return {};

    std::vector<uint8_t> out;
    out.reserve(kTgaHeaderSize + pixels * 4);
    const uint8_t header[kTgaHeaderSize] = {
        0,                                        // no image id
        0,                                        // no colour map
        2,                                        // uncompressed true colour
        0, 0, 0, 0, 0,                            // colour map fields (unused)
        0, 0, 0, 0,                               // x and y origin
        uint8_t(width & 0xFF), uint8_t(width >> 8),
        uint8_t(height & 0xFF), uint8_t(height >> 8),
        32,                                       // bits a pixel
        8,                                        // 8 alpha bits, bottom-left origin
    };
    out.insert(out.end(), header, header + kTgaHeaderSize);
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
