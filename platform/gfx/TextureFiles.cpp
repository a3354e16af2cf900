// Picture files into device textures and system-memory surfaces.
#include "platform/gfx/TextureFiles.h"

#include "platform/Bytes.h"
#include "platform/gfx/Backend.h"

#include "platform/Files.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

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

namespace {

// Pictures already scaled into a surface's shape, kept by the bytes of their
// file: the loading screen shows the same level pictures at every load, and
// the picture of the automatic save comes back at every death. A file read
// again with other bytes (another data tree, a new save) is scaled afresh.
struct ScaledPicture {
    std::vector<uint8_t> file;
    uint32_t width = 0, height = 0, colorKey = 0;
    Format format = Format::Unknown;
    ImageInfo info;
    std::vector<uint8_t> rows;   // width x bytes per pixel each, one after another
    size_t Bytes() const { return file.size() + rows.size(); }
};

constexpr size_t kScaledPicturesBytes = size_t(64) << 20;   // some eight screen-sized pictures and their files

std::mutex g_scaledLock;
std::list<ScaledPicture> g_scaled;   // the most recently used first
size_t g_scaledBytes = 0;

const ScaledPicture* FindScaled(const std::vector<uint8_t>& file, const SurfaceDesc& d, uint32_t colorKey) {
    for (auto it = g_scaled.begin(); it != g_scaled.end(); ++it) {
        if (it->width != d.width || it->height != d.height || it->format != d.format || it->colorKey != colorKey ||
            it->file != file)
            continue;
        g_scaled.splice(g_scaled.begin(), g_scaled, it);
        return &g_scaled.front();
    }
    return nullptr;
}

void KeepScaled(ScaledPicture&& picture) {
    if (picture.Bytes() > kScaledPicturesBytes) return;
    g_scaledBytes += picture.Bytes();
    g_scaled.push_front(std::move(picture));
    while (g_scaledBytes > kScaledPicturesBytes) {
        g_scaledBytes -= g_scaled.back().Bytes();
        g_scaled.pop_back();
    }
}

// The picture decoded, scaled to the surface and keyed: the rows as the
// surface takes them.
Result ScalePicture(const std::vector<uint8_t>& bytes, std::string_view name, const SurfaceDesc& d, uint32_t colorKey,
                    ImageInfo* info, std::vector<uint8_t>& rows) {
    Image file;
    if (!LoadImageMemory(bytes.data(), bytes.size(), name, file)) return Result::Fail;
    if (info) *info = ImageInfo{file.fileWidth, file.fileHeight, file.fileLevels, file.format, file.fileType};
    // Decompressed in place: an 8-bit picture, the usual case, stays as it is
    // instead of being copied whole.
    Image& img = file;
    if (!DecompressImage(file, img)) return Result::InvalidCall;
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
    const uint32_t bpp = BytesPerPixel(d.format);
    const size_t rowBytes = size_t(d.width) * bpp;
    rows.resize(rowBytes * d.height);
    const ImageSurface& s = img.Surface(0, 0);
    for (uint32_t y = 0; y < d.height; ++y) {
        const uint8_t* src = img.Data(0, 0) + size_t(y) * s.rowPitch;
        uint8_t* dst = rows.data() + size_t(y) * rowBytes;
        for (uint32_t x = 0; x < d.width; ++x) ArgbToPixel(d.format, LoadU32(src + x * 4), dst + size_t(x) * bpp);
    }
    return Result::Ok;
}

} // namespace

Result LoadSurfaceFromFile(Surface* dest, std::string_view name, uint32_t colorKey, ImageInfo* info) {
    if (!dest || dest->GetRole() != Surface::Role::Offscreen) return Result::InvalidCall;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(name, bytes)) {
        // The loader says what is wrong with the file, in its usual words.
        Image none;
        LoadImageFile(name, none);
        return Result::Fail;
    }
    const SurfaceDesc& d = dest->GetDesc();
    const size_t rowBytes = size_t(d.width) * BytesPerPixel(d.format);
    std::lock_guard<std::mutex> hold(g_scaledLock);
    ScaledPicture made;
    const ScaledPicture* picture = FindScaled(bytes, d, colorKey);
    if (!picture) {
        if (Result r = ScalePicture(bytes, name, d, colorKey, &made.info, made.rows); !Succeeded(r)) {
            if (info && r != Result::Fail) *info = made.info;
            return r;
        }
        picture = &made;
    }
    if (info) *info = picture->info;
    LockedRect lr;
    if (Result r = dest->LockRect(lr, nullptr, 0); !Succeeded(r)) return r;
    for (uint32_t y = 0; y < d.height; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t(y) * size_t(lr.pitch),
                    picture->rows.data() + size_t(y) * rowBytes, rowBytes);
    if (picture == &made) {
        made.file = std::move(bytes);
        made.width = d.width;
        made.height = d.height;
        made.format = d.format;
        made.colorKey = colorKey;
        KeepScaled(std::move(made));
    }
    return dest->UnlockRect();
}

} // namespace plat::gfx
