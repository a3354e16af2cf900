// Our .dds reader: the 128-byte header, DXT1/3/5 kept compressed, float
// formats kept as they are, every other RGB / luminance / alpha layout
// converted to 8-bit B, G, R, A; mip chains, cube maps and top-level skipping.
// Every size and count the file gives is checked against the bytes present.
#include "platform/image/Readers.h"

#include "platform/Bytes.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace plat::image_detail {
namespace {

constexpr size_t kHeaderEnd = 128;   // "DDS " and the 124-byte header

// Header flags.
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kFlagDepth = 0x800000;
// First capability word.
constexpr uint32_t kCapsMipmap = 0x400000;
// Pixel-format flags.
constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfAlpha = 0x2;
constexpr uint32_t kPfFourCC = 0x4;
constexpr uint32_t kPfRgb = 0x40;
constexpr uint32_t kPfLuminance = 0x20000;
// Second capability word.
constexpr uint32_t kCaps2Cube = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

struct PixelFormat {
    uint32_t flags, fourCC, bits, masks[4];   // masks: R, G, B, A
};

// How the file's pixels become ours: kept byte for byte, or read through bit
// masks into B, G, R, A.
struct Layout {
    ImageFormat format = ImageFormat::Unknown;   // what the image holds
    bool convert = false;
    uint32_t fileUnitBytes = 0;                  // bytes per pixel or block in the file
    bool alphaFromFile = false;
};

bool ChooseLayout(const PixelFormat& pf, Layout& lay, const char*& why) {
    if (pf.flags & kPfFourCC) {
        switch (pf.fourCC) {
        case FourCC('D', 'X', 'T', '1'): lay.format = ImageFormat::DXT1; break;
        case FourCC('D', 'X', 'T', '3'): lay.format = ImageFormat::DXT3; break;
        case FourCC('D', 'X', 'T', '5'): lay.format = ImageFormat::DXT5; break;
        case 112: lay.format = ImageFormat::G16R16F; break;
        case 113: lay.format = ImageFormat::A16B16G16R16F; break;
        case 114: lay.format = ImageFormat::R32F; break;
        case 116: lay.format = ImageFormat::A32B32G32R32F; break;
        default: why = "unsupported compressed or four-character format"; return false;
        }
        lay.fileUnitBytes = FormatUnitBytes(lay.format);
        return true;
    }
    if (!(pf.flags & (kPfRgb | kPfLuminance | kPfAlpha))) {
        why = "unsupported pixel format";
        return false;
    }
    if (pf.bits != 8 && pf.bits != 16 && pf.bits != 24 && pf.bits != 32) {
        why = "unsupported bits per pixel";
        return false;
    }
    uint64_t limit = pf.bits == 32 ? 0xFFFFFFFFull : (1ull << pf.bits) - 1;
    for (uint32_t m : pf.masks) {
        if (m > limit) {
            why = "channel mask beyond the pixel";
            return false;
        }
    }
    lay.fileUnitBytes = pf.bits / 8;
    lay.alphaFromFile = (pf.flags & (kPfAlphaPixels | kPfAlpha)) && pf.masks[3] != 0;
    lay.format = lay.alphaFromFile ? ImageFormat::A8R8G8B8 : ImageFormat::X8R8G8B8;
    bool native = pf.bits == 32 && (pf.flags & kPfRgb) && pf.masks[0] == 0xFF0000 && pf.masks[1] == 0xFF00 &&
                  pf.masks[2] == 0xFF;
    lay.convert = !(native && (lay.alphaFromFile ? pf.masks[3] == 0xFF000000u : true));
    return true;
}

// One channel through its mask, widened to 8 bits by repeating its top bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask), width = std::popcount(mask >> shift);
    uint32_t v = (pixel & mask) >> shift;
    if (width >= 8) return uint8_t(v >> (width - 8));
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += width) out = (out << width) | v;
    return uint8_t(out >> ((8 + width - 1) / width * width - 8));
}

void ConvertSurface(const uint8_t* src, const PixelFormat& pf, const Layout& lay, const ImageSurface& s,
                    uint8_t* dst) {
    bool luminance = (pf.flags & kPfLuminance) && !(pf.flags & kPfRgb);
    size_t count = size_t(s.width) * s.height;
    for (size_t i = 0; i < count; ++i, src += lay.fileUnitBytes, dst += 4) {
        uint32_t px = 0;
        for (uint32_t b = 0; b < lay.fileUnitBytes; ++b) px |= uint32_t(src[b]) << (8 * b);
        uint8_t r = Channel(px, pf.masks[0]);
        uint8_t g = luminance ? r : Channel(px, pf.masks[1]);
        uint8_t b = luminance ? r : Channel(px, pf.masks[2]);
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
        dst[3] = lay.alphaFromFile ? Channel(px, pf.masks[3]) : 255;
    }
}

// Whether every number of a surface of real numbers is finite: a picture of
// half or single floats holds no infinity and no NaN.
bool FloatsFinite(ImageFormat format, const uint8_t* src, size_t bytes) {
    const bool half = format == ImageFormat::G16R16F || format == ImageFormat::A16B16G16R16F;
    const bool single = format == ImageFormat::R32F || format == ImageFormat::A32B32G32R32F;
    uint32_t outside = 0;
    if (half)
        for (size_t i = 0; i + 2 <= bytes; i += 2) outside |= uint32_t((LoadU16(src + i) & 0x7C00u) == 0x7C00u);
    if (single)
        for (size_t i = 0; i + 4 <= bytes; i += 4) outside |= uint32_t((LoadU32(src + i) & 0x7F800000u) == 0x7F800000u);
    return !outside;
}

} // namespace

bool ReadDds(const uint8_t* data, size_t size, std::string_view name, Image& out, const ImageLoadOptions& options) {
    if (size < kHeaderEnd) return Refuse(name, "DDS header cut short");
    plat::ByteReader header(data, kHeaderEnd);
    header.Skip(4);   // "DDS "
    const uint32_t headerSize = header.ReadU32();
    const uint32_t flags = header.ReadU32();
    const uint32_t height = header.ReadU32(), width = header.ReadU32();
    header.Skip(4);   // the pitch: rows are taken as packed
    const uint32_t depth = header.ReadU32();
    const uint32_t mipCount = header.ReadU32();
    header.Skip(11 * 4);   // reserved
    const uint32_t formatSize = header.ReadU32();
    PixelFormat pf;
    pf.flags = header.ReadU32();
    pf.fourCC = header.ReadU32();
    pf.bits = header.ReadU32();
    for (uint32_t& mask : pf.masks) mask = header.ReadU32();
    const uint32_t caps = header.ReadU32(), caps2 = header.ReadU32();
    if (headerSize != 124 || formatSize != 32) return Refuse(name, "DDS header of the wrong size");
    // The mip count means something only when the flag or the mipmap
    // capability says so; some writers leave a stale number there otherwise.
    uint32_t fileLevels = (flags & kFlagMipCount) || (caps & kCapsMipmap) ? std::max(1u, mipCount) : 1;

    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        char why[96];
        std::snprintf(why, sizeof why, "DDS size %ux%u out of range", width, height);
        return Refuse(name, why);
    }
    if ((caps2 & kCaps2Volume) || ((flags & kFlagDepth) && depth > 1))
        return Refuse(name, "DDS volume textures are not supported");
    if (pf.flags & kPfFourCC && pf.fourCC == FourCC('D', 'X', '1', '0'))
        return Refuse(name, "DDS extended (DX10) header is not supported");
    uint32_t faces = 1;
    if (caps2 & kCaps2Cube) {
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) return Refuse(name, "DDS cube map without all six faces");
        if (width != height) return Refuse(name, "DDS cube map faces are not square");
        faces = 6;
    }
    if (fileLevels > FullChainLevels(width, height)) return Refuse(name, "DDS mip count beyond a full chain");

    Layout lay;
    const char* why = "";
    if (!ChooseLayout(pf, lay, why)) return Refuse(name, why);

    // The file's own layout: every level of face 0, then face 1, ... with rows
    // packed tightly (the header's pitch field is not trusted).
    ImageFormat fileFormat = lay.convert ? ImageFormat::Unknown : lay.format;
    auto fileSurfaceBytes = [&](uint32_t level) {
        uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        if (fileFormat != ImageFormat::Unknown) return SurfaceLayout(fileFormat, w, h).size;
        return size_t(w) * h * lay.fileUnitBytes;
    };
    size_t faceBytes = 0;
    for (uint32_t level = 0; level < fileLevels; ++level) faceBytes += fileSurfaceBytes(level);
    if (faceBytes * faces > size - kHeaderEnd) return Refuse(name, "DDS data cut short (truncated file or mip count beyond the data)");

    uint32_t skip = std::min(options.skipTopLevels, fileLevels - 1);
    Image img;
    if (!img.Allocate(lay.format, std::max(1u, width >> skip), std::max(1u, height >> skip), fileLevels - skip, faces))
        return Refuse(name, "DDS picture cannot be laid out");
    img.fileType = ImageFileType::Dds;
    img.fileWidth = width;
    img.fileHeight = height;
    img.fileLevels = fileLevels;

    if (!FloatsFinite(fileFormat, data + kHeaderEnd, faceBytes * faces))
        return Refuse(name, "DDS picture of real numbers holds an infinity or a NaN");

    const uint8_t* src = data + kHeaderEnd;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < fileLevels; ++level) {
            size_t bytes = fileSurfaceBytes(level);
            if (level >= skip) {
                const ImageSurface& s = img.Surface(face, level - skip);
                if (lay.convert)
                    ConvertSurface(src, pf, lay, s, img.Data(face, level - skip));
                else
                    std::memcpy(img.Data(face, level - skip), src, bytes);
            }
            src += bytes;
        }
    }
    if (img.format == ImageFormat::X8R8G8B8 && !lay.convert) {
        // The unused byte of X8R8G8B8 is whatever the writer left; make it opaque.
        for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    }
    out = std::move(img);
    return true;
}

} // namespace plat::image_detail
