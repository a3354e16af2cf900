// The Targa writer behind the font atlases.
#include "tools/fontgen/Tga.h"

namespace fontgen {

std::vector<uint8_t> EncodeTga32(const std::vector<uint8_t>& coverage, int width, int height) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return {};
    const size_t pixels = size_t(width) * size_t(height);
    if (coverage.size() != pixels) return {};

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
    for (int row = height - 1; row >= 0; --row) {
        const uint8_t* src = coverage.data() + size_t(row) * size_t(width);
        for (int x = 0; x < width; ++x) {
            out.push_back(0xFF);   // blue
            out.push_back(0xFF);   // green
            out.push_back(0xFF);   // red
            out.push_back(src[x]); // alpha
        }
    }
    return out;
}

} // namespace fontgen
