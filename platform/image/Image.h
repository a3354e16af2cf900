// Pictures in memory as the graphics device uploads them: texture files (.tga,
// .bmp, .dds) decoded into levels and faces, row 0 at the top.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plat {

// Pixel layouts, numbered as Direct3D numbers its formats so the device can
// map them one to one. Uncompressed 8-bit colour is always kept as A8R8G8B8
// or X8R8G8B8: bytes B, G, R, A in memory (the X byte is stored as 255, so an
// X8R8G8B8 picture is also a valid opaque A8R8G8B8 one). DXT blocks are kept
// exactly as the file has them, for upload as S3TC.
enum class ImageFormat : uint32_t {
    Unknown = 0,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    G16R16F = 112,
    A16B16G16R16F = 113,
    R32F = 114,
    A32B32G32R32F = 116,
    DXT1 = 0x31545844,   // "DXT1"
    DXT3 = 0x33545844,   // "DXT3"
    DXT5 = 0x35545844,   // "DXT5"
};

enum class ImageFileType : uint8_t { None, Bmp, Tga, Dds };

// Largest width or height accepted from any file; beyond it a header is taken
// as damaged rather than allocated.
constexpr uint32_t kMaxImageSide = 8192;
// A full mip chain of a kMaxImageSide picture.
constexpr uint32_t kMaxImageLevels = 14;

bool IsBlockCompressed(ImageFormat f);
// Bytes of one pixel, or of one 4x4 block for the DXT formats; 0 when unknown.
uint32_t FormatUnitBytes(ImageFormat f);
const char* FormatName(ImageFormat f);

// One level of one face: where its bytes lie inside Image::pixels.
struct ImageSurface {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPitch = 0;   // bytes per pixel row, or per row of 4x4 blocks
    uint32_t rows = 0;       // pixel rows, or block rows
    size_t offset = 0;
    size_t size = 0;         // rowPitch * rows
};

// Row pitch, row count and byte size of a width x height level.
ImageSurface SurfaceLayout(ImageFormat f, uint32_t width, uint32_t height);

struct Image {
    ImageFormat format = ImageFormat::Unknown;
    uint32_t width = 0;          // of level 0
    uint32_t height = 0;
    uint32_t levels = 0;         // mip levels per face
    uint32_t faces = 0;          // 1, or 6 for a cube map (+X, -X, +Y, -Y, +Z, -Z)
    std::vector<ImageSurface> surfaces;   // face-major: face 0 levels 0..n-1, face 1 ...
    std::vector<uint8_t> pixels;

    // What the file itself held before levels were skipped (the description a
    // loaded surface keeps of its source).
    ImageFileType fileType = ImageFileType::None;
    uint32_t fileWidth = 0;
    uint32_t fileHeight = 0;
    uint32_t fileLevels = 0;

    bool Empty() const { return pixels.empty(); }
    bool IsCube() const { return faces == 6; }
    const ImageSurface& Surface(uint32_t face, uint32_t level) const { return surfaces[face * levels + level]; }
    const uint8_t* Data(uint32_t face, uint32_t level) const { return pixels.data() + Surface(face, level).offset; }
    uint8_t* Data(uint32_t face, uint32_t level) { return pixels.data() + Surface(face, level).offset; }

    // Sets the shape, lays the surfaces out and allocates zeroed pixels.
    // False (nothing changed) for an unknown format, a zero or oversized side,
    // a face count other than 1 or 6, or more levels than a full chain.
    bool Allocate(ImageFormat f, uint32_t w, uint32_t h, uint32_t levelCount, uint32_t faceCount);
};

// Number of levels of a full mip chain down to 1 x 1.
uint32_t FullChainLevels(uint32_t width, uint32_t height);

struct ImageLoadOptions {
    // Drops this many of the largest mip levels of a .dds file that has them
    // (the lower-texture-resolution setting uses 2). At least the smallest
    // level always stays. Pictures without a stored mip chain are unaffected.
    uint32_t skipTopLevels = 0;
};

// Loads a picture through the path resolver; the kind is recognised from the
// content ("DDS " or "BM" at the start, else Targa). A missing file or any
// damage is reported with one line through plat::LogLine naming the file;
// false leaves `out` empty.
bool LoadImageFile(std::string_view name, Image& out, const ImageLoadOptions& options = {});
// The same for bytes already in memory (from the file cache); `name` is used
// only in messages.
bool LoadImageMemory(const uint8_t* data, size_t size, std::string_view name, Image& out,
                     const ImageLoadOptions& options = {});

// Every level and face of a DXT picture decompressed to A8R8G8B8 (for tests
// and for drivers without S3TC). A8R8G8B8 and X8R8G8B8 pictures are copied.
// False for the float formats.
bool DecompressImage(const Image& in, Image& out);

// Replaces the levels below level 0 with a box-filtered chain down to 1 x 1
// (every face). Only for A8R8G8B8 and X8R8G8B8; false otherwise.
bool GenerateMipChain(Image& img);

// Level 0 of face 0 scaled to width x height with a triangle filter, as a
// one-level picture of the same 8-bit format. False for other formats or
// sizes out of range.
bool ResizeImage(const Image& in, uint32_t width, uint32_t height, Image& out);

// Pixels of exactly `argb` (0xAARRGGBB) in an A8R8G8B8 picture become
// transparent black.
void ApplyColorKey(Image& img, uint32_t argb);

} // namespace plat
