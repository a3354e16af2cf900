// Textures and surfaces filled from picture files (.tga, .bmp, .dds) through
// platform/image: what the game's texture loading and full-screen pictures
// need of a "create from file" helper.
#pragma once
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"

#include <string_view>

namespace plat::gfx {

struct TextureFileOptions {
    // Drops this many of the largest stored mip levels of a .dds file (the
    // lower-texture-resolution setting uses 2); see plat::ImageLoadOptions.
    uint32_t skipTopLevels = 0;
    Pool pool = Pool::Managed;
};

// What the file held, as the last load found it.
struct ImageInfo {
    uint32_t width = 0, height = 0, levels = 0;   // of the file, before any skipping
    ImageFormat format = ImageFormat::Unknown;
    ImageFileType fileType = ImageFileType::None;
};

// The device format a decoded picture uploads as; Format::Unknown when the
// device has none for it.
Format DeviceFormatOf(ImageFormat f);

// A 2D texture with every level of face 0 of the picture. An 8-bit picture
// without a stored chain gets a generated full chain (box filter); a DXT
// picture keeps the levels it has.
Result CreateTextureFromImage(Device& device, const Image& image, Pool pool, Ref<Texture>& out);
// A cube texture from a six-face picture; InvalidCall for a 2D picture.
Result CreateCubeTextureFromImage(Device& device, const Image& image, Pool pool, Ref<CubeTexture>& out);

// The same, decoding the file through the path resolver first. A file that
// cannot be read or decoded gives Fail (the decoder has logged why).
Result CreateTextureFromFile(Device& device, std::string_view name, const TextureFileOptions& options,
                             Ref<Texture>& out);
Result CreateCubeTextureFromFile(Device& device, std::string_view name, const TextureFileOptions& options,
                                 Ref<CubeTexture>& out);

// Fills a whole system-memory surface from a picture file, scaled to the
// surface's size with a triangle filter. Pixels of exactly `colorKey`
// (0xAARRGGBB; 0 for none) become transparent black first.
Result LoadSurfaceFromFile(Surface* dest, std::string_view name, uint32_t colorKey, ImageInfo* info = nullptr);

} // namespace plat::gfx
