// S3TC decoding. Interpolated colours and alphas are rounded to the nearest
// value; hardware differs by at most one step here, which no caller relies on.
#include "platform/image/Dxt.h"

#include "platform/Bytes.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

struct Rgb {
    uint32_t r, g, b;
};

Rgb Expand565(uint32_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

void Put(uint8_t* px, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    px[0] = uint8_t(b);
    px[1] = uint8_t(g);
    px[2] = uint8_t(r);
    px[3] = uint8_t(a);
}

// The colour half shared by all three formats. DXT3 and DXT5 always use the
// four-colour mode; DXT1 switches to three colours and transparent black when
// the first endpoint is not greater than the second.
void DecodeColours(const uint8_t* block, bool allowThreeColour, uint8_t out[64]) {
    uint32_t c0 = LoadU16(block), c1 = LoadU16(block + 2);
    Rgb e0 = Expand565(c0), e1 = Expand565(c1);
    uint8_t palette[4][4];
    Put(palette[0], e0.r, e0.g, e0.b, 255);
    Put(palette[1], e1.r, e1.g, e1.b, 255);
    if (c0 > c1 || !allowThreeColour) {
        Put(palette[2], (2 * e0.r + e1.r + 1) / 3, (2 * e0.g + e1.g + 1) / 3, (2 * e0.b + e1.b + 1) / 3, 255);
        Put(palette[3], (e0.r + 2 * e1.r + 1) / 3, (e0.g + 2 * e1.g + 1) / 3, (e0.b + 2 * e1.b + 1) / 3, 255);
    } else {
        Put(palette[2], (e0.r + e1.r + 1) / 2, (e0.g + e1.g + 1) / 2, (e0.b + e1.b + 1) / 2, 255);
        Put(palette[3], 0, 0, 0, 0);
    }
    uint32_t indices = LoadU32(block + 4);
    for (int i = 0; i < 16; ++i) std::memcpy(out + i * 4, palette[(indices >> (2 * i)) & 3], 4);
}

} // namespace

void DecodeDxt1Block(const uint8_t* block, uint8_t out[64]) { DecodeColours(block, true, out); }

void DecodeDxt3Block(const uint8_t* block, uint8_t out[64]) {
    DecodeColours(block + 8, false, out);
    // Sixteen explicit 4-bit alphas, pixel 0 in the low nibble of the first byte.
    for (int i = 0; i < 16; ++i) {
        uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15;
        out[i * 4 + 3] = uint8_t(a * 17);
    }
}

void DecodeDxt5Block(const uint8_t* block, uint8_t out[64]) {
    DecodeColours(block + 8, false, out);
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0, a1};
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // Sixteen 3-bit indices in the 48 bits after the two endpoints, little-endian.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i * 4 + 3] = uint8_t(alpha[(bits >> (3 * i)) & 7]);
}

void DecompressDxtLevel(ImageFormat format, const uint8_t* src, uint32_t width, uint32_t height,
                        uint8_t* dst, uint32_t dstPitch) {
    void (*decode)(const uint8_t*, uint8_t*) = DecodeDxt1Block;
    uint32_t blockBytes = 8;
    if (format == ImageFormat::DXT3) {
        decode = DecodeDxt3Block;
        blockBytes = 16;
    } else if (format == ImageFormat::DXT5) {
        decode = DecodeDxt5Block;
        blockBytes = 16;
    }
    uint8_t pixels[64];
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4) {
            decode(src, pixels);
            src += blockBytes;
            uint32_t w = std::min(4u, width - bx), h = std::min(4u, height - by);
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(dst + size_t(by + y) * dstPitch + size_t(bx) * 4, pixels + y * 16, size_t(w) * 4);
        }
    }
}

} // namespace plat
