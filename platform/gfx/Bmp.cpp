// Screenshots and thumbnails: a surface written as a 24-bit Windows bitmap.
#include "platform/Files.h"
#include "platform/gfx/Device.h"

#include <cstdio>

namespace plat::gfx {
namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

} // namespace

bool SaveSurfaceToBmp(Device& device, Surface* surface, std::string_view fileName) {
    std::vector<uint32_t> argb;
    if (!surface || !Succeeded(device.ReadSurface(surface, argb))) return false;
    uint32_t w = surface->GetDesc().width, h = surface->GetDesc().height;
    uint32_t row = (w * 3 + 3) & ~3u;
    uint32_t imageSize = row * h;
    std::vector<uint8_t> out;
    out.reserve(54 + imageSize);
    // File header, then a BITMAPINFOHEADER: 24 bits, no compression.
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + imageSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, imageSize);
    Put32(out, 2835);   // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // Rows go bottom-up in the file.
    for (uint32_t y = h; y-- > 0;) {
        const uint32_t* src = argb.data() + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            out.push_back(uint8_t(src[x]));
            out.push_back(uint8_t(src[x] >> 8));
            out.push_back(uint8_t(src[x] >> 16));
        }
        for (uint32_t pad = w * 3; pad < row; ++pad) out.push_back(0);
    }
    return WriteWholeFile(fileName, out.data(), out.size());
}

} // namespace plat::gfx
