// What the picture targets (Dds, Tga, Bmp) share: one picture file loaded every
// way the game loads pictures. The kind is told by the content, so each target
// reaches the other readers too; its seeds and dictionary aim it at its own.
#pragma once
#include "platform/Bytes.h"
#include "platform/gfx/TextureFiles.h"
#include "platform/image/Image.h"
#include "render/ESurface.h"
#include "tests/fuzz/FuzzGraphics.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A picture the readers took: a size within what the format allows, levels
// within a full chain, one face or six, the pixels its layout needs, and
// every number of a picture of real numbers finite.
inline void PlausiblePicture(const plat::Image& img) {
    using plat::ImageFormat;
    const auto say = [](const char* what, uint64_t value) { Implausible(std::string("picture ") + what + " " + std::to_string(value)); };
    if (img.width < 1 || img.width > plat::kMaxImageSide) say("width", img.width);
    if (img.height < 1 || img.height > plat::kMaxImageSide) say("height", img.height);
    if (img.levels < 1 || img.levels > plat::FullChainLevels(img.width, img.height)) say("levels", img.levels);
    if (img.faces != 1 && img.faces != 6) say("faces", img.faces);
    if (img.fileWidth > plat::kMaxImageSide || img.fileHeight > plat::kMaxImageSide) say("file width", img.fileWidth);
    size_t bytes = 0;
    for (uint32_t face = 0; face < img.faces; ++face)
        for (uint32_t level = 0; level < img.levels; ++level) bytes += img.Surface(face, level).size;
    if (bytes != img.pixels.size()) say("pixel bytes", img.pixels.size());
    const bool half = img.format == ImageFormat::G16R16F || img.format == ImageFormat::A16B16G16R16F;
    const bool single = img.format == ImageFormat::R32F || img.format == ImageFormat::A32B32G32R32F;
    for (size_t i = 0; half && i + 2 <= img.pixels.size(); i += 2)
        if ((plat::LoadU16(img.pixels.data() + i) & 0x7C00u) == 0x7C00u) say("half float at byte", i);
    for (size_t i = 0; single && i + 4 <= img.pixels.size(); i += 4)
        if ((plat::LoadU32(img.pixels.data() + i) & 0x7F800000u) == 0x7F800000u) say("float at byte", i);
}

// Writes the input as the data file `relative` (slashes) and loads it (by
// `name`, the game's form of the name) as a texture with its whole chain, as
// one with the lower-resolution setting's two top levels dropped, as a cube
// texture (sky and environment maps) and as a full-screen picture scaled to
// the surface with the colour key, as the loading screen does. What each
// makes goes again before the next.
inline void LoadPictureEveryWay(const uint8_t* data, size_t size, const char* relative, const char* name) {
    using namespace plat::gfx;
    Input input;
    input.Write(relative, data, size);
    for (uint32_t skip : {0u, 2u}) {
        plat::Image img;
        if (plat::LoadImageMemory(data, size, name, img, plat::ImageLoadOptions{skip})) PlausiblePicture(img);
    }
    Device& device = GameDevice();
    for (uint32_t skip : {0u, 2u}) {
        Ref<Texture> texture;
        CreateTextureFromFile(device, name, TextureFileOptions{skip, Pool::Managed}, texture);
    }
    Ref<CubeTexture> cube;
    CreateCubeTextureFromFile(device, name, TextureFileOptions{}, cube);
    ESurface picture;
    picture.Load(name, 64, 48);
}

} // namespace fuzz
