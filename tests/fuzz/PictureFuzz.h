// What the picture targets (Dds, Tga, Bmp) share: one picture file loaded every
// way the game loads pictures. The kind is told by the content, so each target
// reaches the other readers too; its seeds and dictionary aim it at its own.
#pragma once
#include "platform/gfx/TextureFiles.h"
#include "render/ESurface.h"
#include "tests/fuzz/FuzzGraphics.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace fuzz {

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
