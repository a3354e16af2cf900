// Screenshots and thumbnails: a surface written as a 24-bit Windows bitmap.
#include "platform/Files.h"
#include "platform/gfx/Device.h"
#include "platform/image/BmpWriter.h"

namespace plat::gfx {

bool SaveSurfaceToBmp(Device& device, Surface* surface, std::string_view fileName) {
    std::vector<uint32_t> argb;
    if (!surface || !Succeeded(device.ReadSurface(surface, argb))) return false;
    uint32_t w = surface->GetDesc().width, h = surface->GetDesc().height;
    // A8R8G8B8 words in memory are the bytes B, G, R, A the encoder takes.
    std::vector<uint8_t> out;
    if (!EncodeBmp(reinterpret_cast<const uint8_t*>(argb.data()), w, h, w * 4, 24, out)) return false;
    return WriteFileAtomic(fileName, out.data(), out.size());
}

} // namespace plat::gfx
