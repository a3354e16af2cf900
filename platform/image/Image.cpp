// Image records, the loader entry points and the CPU-side conversions
// (decompression, mip chains, scaling, colour key).
#include "platform/image/Image.h"

#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/image/Dxt.h"
#include "platform/image/Readers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace plat {

// Turns a picture file's bytes into an Image and reworks Images on the CPU. Loading clears the
// output, picks a reader from the leading bytes and clears the output again if that reader fails.
// The layout helpers feed Image::Allocate, which fixes the place of each face and level in one
// pixel buffer; the conversions then find their bytes through Surface and Data. Decompression, mip
// building and scaling fill a separate Image and move it into place only at the end, so a refused
// call leaves the target as it was. Colour keying works in place.
bool IsBlockCompressed(ImageFormat f) {
    return f == ImageFormat::DXT1 || f == ImageFormat::DXT3 || f == ImageFormat::DXT5;
}

// Allocate treats the 0 for an unlisted format as a refusal, so a new format needs its size here
// before it can hold pixels.
uint32_t FormatUnitBytes(ImageFormat f) {
    switch (f) {
    case ImageFormat::A8R8G8B8:
    case ImageFormat::X8R8G8B8:
    case ImageFormat::G16R16F:
    case ImageFormat::R32F: return 4;
    case ImageFormat::A16B16G16R16F:
    case ImageFormat::DXT1: return 8;
    case ImageFormat::A32B32G32R32F:
    case ImageFormat::DXT3:
    case ImageFormat::DXT5: return 16;
    case ImageFormat::Unknown: break;
    }
    return 0;
}

const char* FormatName(ImageFormat f) {
    switch (f) {
    case ImageFormat::A8R8G8B8: return "A8R8G8B8";
    case ImageFormat::X8R8G8B8: return "X8R8G8B8";
    case ImageFormat::G16R16F: return "G16R16F";
    case ImageFormat::A16B16G16R16F: return "A16B16G16R16F";
    case ImageFormat::R32F: return "R32F";
    case ImageFormat::A32B32G32R32F: return "A32B32G32R32F";
    case ImageFormat::DXT1: return "DXT1";
    case ImageFormat::DXT3: return "DXT3";
    case ImageFormat::DXT5: return "DXT5";
    case ImageFormat::Unknown: break;
    }
    return "unknown";
}

// Block formats round each side up to whole 4x4 blocks: a 5x5 DXT1 level has 2 blocks across and 2
// down, giving a rowPitch of 16, 2 rows and 32 bytes. A 1x1 level still takes one full block. The
// offset stays 0 here; Allocate sets it.
ImageSurface SurfaceLayout(ImageFormat f, uint32_t width, uint32_t height) {
    ImageSurface s;
    s.width = width;
    s.height = height;
    uint32_t unit = FormatUnitBytes(f);
    if (IsBlockCompressed(f)) {
        s.rowPitch = std::max(1u, (width + 3) / 4) * unit;
        s.rows = std::max(1u, (height + 3) / 4);
    } else {
        s.rowPitch = width * unit;
        s.rows = height;
    }
    s.size = size_t(s.rowPitch) * s.rows;
    return s;
}

// The longer side decides, halving and rounding down: 5x3 gives 5, 2, 1 and so 3 levels, while a
// side of 8192 gives 14, matching kMaxImageLevels.
uint32_t FullChainLevels(uint32_t width, uint32_t height) {
    uint32_t side = std::max(width, height), levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

// The level limit also keeps the shifts below small, and the shorter side stops at 1 while the
// longer one goes on halving. The fields describing the source file are not touched, so callers
// fill them in themselves.
bool Image::Allocate(ImageFormat f, uint32_t w, uint32_t h, uint32_t levelCount, uint32_t faceCount) {
    if (FormatUnitBytes(f) == 0 || w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
    if (faceCount != 1 && faceCount != 6) return false;
    if (levelCount == 0 || levelCount > FullChainLevels(w, h)) return false;
    std::vector<ImageSurface> layout;
    size_t total = 0;
    for (uint32_t face = 0; face < faceCount; ++face) {
        for (uint32_t level = 0; level < levelCount; ++level) {
            ImageSurface s = SurfaceLayout(f, std::max(1u, w >> level), std::max(1u, h >> level));
            s.offset = total;
            total += s.size;
            layout.push_back(s);
        }
    }
    // Members change only from here on, after all the checks, with the layout built in a local
    // vector first.
    format = f;
    width = w;
    height = h;
    levels = levelCount;
    faces = faceCount;
    surfaces = std::move(layout);
    pixels.assign(total, 0);
    return true;
}

namespace image_detail {

// A string_view need not end in a zero byte, so both texts are printed with an explicit length.
// The caps of 300 and 200 plus the fixed characters come to at most 508, which fits the buffer
// with its terminator.
bool Refuse(std::string_view name, std::string_view why) {
    char line[512];
    std::snprintf(line, sizeof line, "Image %.*s: %.*s", int(std::min<size_t>(name.size(), 300)), name.data(),
                  int(std::min<size_t>(why.size(), 200)), why.data());
    LogLine(line);
    return false;
}

} // namespace image_detail

bool LoadImageMemory(const uint8_t* data, size_t size, std::string_view name, Image& out,
                     const ImageLoadOptions& options) {
    out = Image{};
    if (data == nullptr || size == 0) return image_detail::Refuse(name, "empty file");
    bool ok;
    // The size is tested before each signature is read, so a one-byte file falls through to the
    // Targa reader, which also receives anything unrecognised.
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        ok = image_detail::ReadDds(data, size, name, out, options);
    else if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        ok = image_detail::ReadStbImage(data, size, name, ImageFileType::Bmp, out);
    else
        ok = image_detail::ReadStbImage(data, size, name, ImageFileType::Tga, out);
    // A reader may have filled part of the picture before failing; this keeps the promise that
    // false means empty.
    if (!ok) out = Image{};
    return ok;
}

bool LoadImageFile(std::string_view name, Image& out, const ImageLoadOptions& options) {
    out = Image{};
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(name, bytes)) return image_detail::Refuse(name, "cannot read the file");
    return LoadImageMemory(bytes.data(), bytes.size(), name, out, options);
}

namespace {

bool IsEightBitColour(ImageFormat f) { return f == ImageFormat::A8R8G8B8 || f == ImageFormat::X8R8G8B8; }

// Allocate leaves these fields at their defaults in a new Image, so each conversion calls this to
// keep the description of the source file.
void CopySource(const Image& from, Image& to) {
    to.fileType = from.fileType;
    to.fileWidth = from.fileWidth;
    to.fileHeight = from.fileHeight;
    to.fileLevels = from.fileLevels;
}

} // namespace

// The result is built apart from the input, so `in` and `out` may be the same object.
bool DecompressImage(const Image& in, Image& out) {
    if (IsEightBitColour(in.format)) {
        out = in;
        return true;
    }
    if (!IsBlockCompressed(in.format)) return false;
    Image result;
    if (!result.Allocate(ImageFormat::A8R8G8B8, in.width, in.height, in.levels, in.faces)) return false;
    CopySource(in, result);
    for (uint32_t face = 0; face < in.faces; ++face) {
        for (uint32_t level = 0; level < in.levels; ++level) {
            const ImageSurface& s = result.Surface(face, level);
            DecompressDxtLevel(in.format, in.Data(face, level), s.width, s.height, result.Data(face, level),
                               s.rowPitch);
        }
    }
    out = std::move(result);
    return true;
}

// Only level 0 of each face is carried over; stored smaller levels are discarded. Each new level
// is averaged from the one just above it, so levels must be made in ascending order. The added 2
// rounds the four-sample average to nearest: a sum of 6 gives 2.
bool GenerateMipChain(Image& img) {
    if (!IsEightBitColour(img.format) || img.Empty()) return false;
    Image chain;
    if (!chain.Allocate(img.format, img.width, img.height, FullChainLevels(img.width, img.height), img.faces))
        return false;
    CopySource(img, chain);
    for (uint32_t face = 0; face < img.faces; ++face) {
        std::memcpy(chain.Data(face, 0), img.Data(face, 0), img.Surface(face, 0).size);
        for (uint32_t level = 1; level < chain.levels; ++level) {
            const ImageSurface& ps = chain.Surface(face, level - 1);
            const ImageSurface& s = chain.Surface(face, level);
            const uint8_t* src = chain.Data(face, level - 1);
            uint8_t* dst = chain.Data(face, level);
            for (uint32_t y = 0; y < s.height; ++y) {
                // A side that is already 1 (a long thin picture) averages with itself.
                const uint8_t* r0 = src + size_t(std::min(2 * y, ps.height - 1)) * ps.rowPitch;
                const uint8_t* r1 = src + size_t(std::min(2 * y + 1, ps.height - 1)) * ps.rowPitch;
                for (uint32_t x = 0; x < s.width; ++x) {
                    size_t x0 = size_t(std::min(2 * x, ps.width - 1)) * 4;
                    size_t x1 = size_t(std::min(2 * x + 1, ps.width - 1)) * 4;
                    for (int c = 0; c < 4; ++c)
                        dst[size_t(y) * s.rowPitch + x * 4 + c] =
                            uint8_t((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
                }
            }
        }
    }
    img = std::move(chain);
    return true;
}

namespace {

struct Tap {
    uint32_t index;
    float weight;
};

// Triangle-filter taps for scaling one axis from `src` to `dst` samples: the
// filter widens with the reduction so every source sample counts, and edge
// samples are repeated beyond the border.
std::vector<std::vector<Tap>> AxisTaps(uint32_t src, uint32_t dst) {
    // Going from 4 samples to 2, scale and radius are 2 and the first centre is 0.5. Positions -1,
    // 0, 1, 2 weigh 0.25, 0.75, 0.75, 0.25, and position -1 becomes a second tap on index 0. When
    // enlarging, the radius stays 1, which amounts to linear interpolation.
    std::vector<std::vector<Tap>> taps(dst);
    double scale = double(src) / dst, radius = std::max(1.0, scale);
    for (uint32_t i = 0; i < dst; ++i) {
        double centre = (i + 0.5) * scale - 0.5;
        double sum = 0;
        for (long x = long(std::ceil(centre - radius)); x <= long(std::floor(centre + radius)); ++x) {
            double w = 1.0 - std::fabs(x - centre) / radius;
            if (w <= 0) continue;
            taps[i].push_back({uint32_t(std::clamp<long>(x, 0, long(src) - 1)), float(w)});
            sum += w;
        }
        // Dividing by the sum makes the weights add up to 1, so a flat colour keeps its
        // brightness; above, they become 0.125, 0.375, 0.375, 0.125.
        for (Tap& t : taps[i]) t.weight = float(t.weight / sum);
    }
    return taps;
}

} // namespace

// Scales in two passes, across and then down, in float so that rounding happens once, at the end.
// `in` is read until the final move, so it may also be `out`.
bool ResizeImage(const Image& in, uint32_t width, uint32_t height, Image& out) {
    if (!IsEightBitColour(in.format) || in.Empty()) return false;
    Image result;
    if (!result.Allocate(in.format, width, height, 1, 1)) return false;
    CopySource(in, result);
    const ImageSurface& ss = in.Surface(0, 0);
    const uint8_t* src = in.Data(0, 0);
    auto across = AxisTaps(ss.width, width), down = AxisTaps(ss.height, height);
    // Source rows scaled across, kept only while the rows below need them: one
    // output row reads a run of consecutive source rows no longer than its
    // taps, so a window as tall as the most taps holds them all (a whole
    // picture of them ran to megabytes for a screen-sized loading picture).
    size_t window = 1;
    for (const auto& taps : down) window = std::max(window, taps.size());
    std::vector<float> rows(window * width * 4);
    // UINT32_MAX marks an unused slot, a number no row reaches as sides are capped at
    // kMaxImageSide.
    std::vector<uint32_t> rowHeld(window, UINT32_MAX);
    // Row y lives in slot y % window, and a row already there is reused. Consecutive rows no more
    // numerous than the window fall in different slots, so fetching one cannot overwrite another
    // needed by the same output row.
    auto scaledRow = [&](uint32_t y) -> const float* {
        float* row = &rows[(y % window) * width * 4];
        if (rowHeld[y % window] == y) return row;
        rowHeld[y % window] = y;
        for (uint32_t x = 0; x < width; ++x) {
            float acc[4] = {};
            for (const Tap& t : across[x])
                for (int c = 0; c < 4; ++c) acc[c] += t.weight * src[size_t(y) * ss.rowPitch + t.index * 4 + c];
            std::memcpy(&row[size_t(x) * 4], acc, sizeof acc);
        }
        return row;
    };
    const ImageSurface& ds = result.Surface(0, 0);
    uint8_t* dst = result.Data(0, 0);
    std::vector<const float*> tapRows;
    for (uint32_t y = 0; y < height; ++y) {
        tapRows.clear();
        // Clamped taps at the border can name the same row twice; the second request returns the
        // same pointer.
        for (const Tap& t : down[y]) tapRows.push_back(scaledRow(t.index));
        for (uint32_t x = 0; x < width; ++x) {
            float acc[4] = {};
            for (size_t i = 0; i < down[y].size(); ++i)
                for (int c = 0; c < 4; ++c) acc[c] += down[y][i].weight * tapRows[i][size_t(x) * 4 + c];
            // Adding 0.5 before the cast rounds to nearest, and the clamp keeps float error from
            // wrapping past 255.
            for (int c = 0; c < 4; ++c)
                dst[size_t(y) * ds.rowPitch + x * 4 + c] = uint8_t(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
        }
    }
    out = std::move(result);
    return true;
}

// All four bytes must match, alpha included: a key of 0xFFFF00FF skips a magenta pixel whose alpha
// is 0x80. The whole buffer is walked, so stored mip levels and faces are keyed too. Key before
// GenerateMipChain, since averaging blends key pixels with their neighbours and they no longer
// match.
void ApplyColorKey(Image& img, uint32_t argb) {
    if (img.format != ImageFormat::A8R8G8B8) return;
    uint8_t key[4];
    StoreU32(key, argb);
    for (size_t i = 0; i + 4 <= img.pixels.size(); i += 4)
        if (std::memcmp(&img.pixels[i], key, 4) == 0) std::memset(&img.pixels[i], 0, 4);
}

} // namespace plat
