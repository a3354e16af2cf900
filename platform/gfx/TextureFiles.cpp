// Picture files into device textures and system-memory surfaces.
#include "platform/gfx/TextureFiles.h"

#include "platform/Bytes.h"
#include "platform/gfx/Backend.h"

#include <algorithm>
#include <cstring>

namespace plat::gfx {

Format DeviceFormatOf(ImageFormat f) {
    switch (f) {
    case ImageFormat::A8R8G8B8: return Format::A8R8G8B8;
    case ImageFormat::X8R8G8B8: return Format::X8R8G8B8;
    case ImageFormat::R32F: return Format::R32F;
    case ImageFormat::G16R16F: return Format::G16R16F;
    case ImageFormat::DXT1: return Format::DXT1;
    case ImageFormat::DXT3: return Format::DXT3;
    case ImageFormat::DXT5: return Format::DXT5;
    default: return Format::Unknown;
    }
}

namespace {

// Copies every level of every face into a freshly made texture through its locks.
template <class Tex, class LockFn, class UnlockFn>
Result FillLevels(const Image& img, Tex& tex, LockFn lock, UnlockFn unlock) {
    for (uint32_t face = 0; face < img.faces; ++face) {
        for (uint32_t level = 0; level < img.levels; ++level) {
            const ImageSurface& s = img.Surface(face, level);
            LockedRect lr;
            if (Result r = lock(tex, face, level, lr); !Succeeded(r)) return r;
            size_t bytes = std::min<size_t>(s.rowPitch, size_t(lr.pitch));
            const uint8_t* src = img.Data(face, level);
            auto* dst = static_cast<uint8_t*>(lr.bits);
            for (uint32_t row = 0; row < s.rows; ++row)
                std::memcpy(dst + size_t(row) * size_t(lr.pitch), src + size_t(row) * s.rowPitch, bytes);
            if (Result r = unlock(tex, face, level); !Succeeded(r)) return r;
        }
    }
    return Result::Ok;
}

// An 8-bit picture without a stored chain gets one, as the texture loaders of
// old did with "as many levels as the size allows".
const Image& WithChain(const Image& img, Image& scratch) {
    bool eightBit = img.format == ImageFormat::A8R8G8B8 || img.format == ImageFormat::X8R8G8B8;
    if (!eightBit || img.levels != 1 || FullChainLevels(img.width, img.height) == 1) return img;
    scratch = img;
    return GenerateMipChain(scratch) ? scratch : img;
}

} // namespace

Result CreateTextureFromImage(Device& device, const Image& image, Pool pool, Ref<Texture>& out) {
    out.Reset();
    Format format = DeviceFormatOf(image.format);
    if (image.Empty() || image.IsCube() || format == Format::Unknown) return Result::InvalidCall;
    Image scratch;
    const Image& img = WithChain(image, scratch);
    Ref<Texture> tex;
    if (Result r = device.CreateTexture(img.width, img.height, img.levels, 0, format, pool, tex); !Succeeded(r))
        return r;
    Result r = FillLevels(
        img, *tex,
        [](Texture& t, uint32_t, uint32_t level, LockedRect& lr) { return t.LockRect(level, lr, nullptr, 0); },
        [](Texture& t, uint32_t, uint32_t level) { return t.UnlockRect(level); });
    if (!Succeeded(r)) return r;
    out = tex;
    return Result::Ok;
}

Result CreateCubeTextureFromImage(Device& device, const Image& image, Pool pool, Ref<CubeTexture>& out) {
    out.Reset();
    Format format = DeviceFormatOf(image.format);
    if (image.Empty() || !image.IsCube() || image.width != image.height || format == Format::Unknown)
        return Result::InvalidCall;
    Image scratch;
    const Image& img = WithChain(image, scratch);
    Ref<CubeTexture> tex;
    if (Result r = device.CreateCubeTexture(img.width, img.levels, 0, format, pool, tex); !Succeeded(r)) return r;
    Result r = FillLevels(
        img, *tex,
        [](CubeTexture& t, uint32_t face, uint32_t level, LockedRect& lr) {
            return t.LockRect(face, level, lr, nullptr, 0);
        },
        [](CubeTexture& t, uint32_t face, uint32_t level) { return t.UnlockRect(face, level); });
    if (!Succeeded(r)) return r;
    out = tex;
    return Result::Ok;
}

Result CreateTextureFromFile(Device& device, std::string_view name, const TextureFileOptions& options,
                             Ref<Texture>& out) {
    out.Reset();
    Image img;
    if (!LoadImageFile(name, img, ImageLoadOptions{options.skipTopLevels})) return Result::Fail;
    return CreateTextureFromImage(device, img, options.pool, out);
}

Result CreateCubeTextureFromFile(Device& device, std::string_view name, const TextureFileOptions& options,
                                 Ref<CubeTexture>& out) {
    out.Reset();
    Image img;
    if (!LoadImageFile(name, img, ImageLoadOptions{options.skipTopLevels})) return Result::Fail;
    return CreateCubeTextureFromImage(device, img, options.pool, out);
}

Result LoadSurfaceFromFile(Surface* dest, std::string_view name, uint32_t colorKey, ImageInfo* info) {
    if (!dest || dest->GetRole() != Surface::Role::Offscreen) return Result::InvalidCall;
    Image file;
    if (!LoadImageFile(name, file)) return Result::Fail;
    if (info) *info = ImageInfo{file.fileWidth, file.fileHeight, file.fileLevels, file.format, file.fileType};
    // Decompressed in place: an 8-bit picture, the usual case, stays as it is
    // instead of being copied whole.
    Image& img = file;
    if (!DecompressImage(file, img)) return Result::InvalidCall;
    const SurfaceDesc& d = dest->GetDesc();
    if (img.width != d.width || img.height != d.height || img.levels != 1 || img.faces != 1) {
        Image scaled;
        if (!ResizeImage(img, d.width, d.height, scaled)) return Result::InvalidCall;
        img = std::move(scaled);
    }
    if (colorKey) {
        // X8 pictures hold 255 in the X byte, so they key like opaque A8 ones.
        img.format = ImageFormat::A8R8G8B8;
        ApplyColorKey(img, colorKey);
    }
    LockedRect lr;
    if (Result r = dest->LockRect(lr, nullptr, 0); !Succeeded(r)) return r;
    uint32_t bpp = BytesPerPixel(d.format);
    const ImageSurface& s = img.Surface(0, 0);
    for (uint32_t y = 0; y < d.height; ++y) {
        const uint8_t* src = img.Data(0, 0) + size_t(y) * s.rowPitch;
        auto* dst = static_cast<uint8_t*>(lr.bits) + size_t(y) * size_t(lr.pitch);
        for (uint32_t x = 0; x < d.width; ++x) {
            ArgbToPixel(d.format, LoadU32(src + x * 4), dst + size_t(x) * bpp);
        }
    }
    return dest->UnlockRect();
}

} // namespace plat::gfx
