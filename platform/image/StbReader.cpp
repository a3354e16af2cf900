// Targa and Windows bitmaps through stb_image. stb hands rows over top first
// whatever the file's origin says, as R, G, B, A; we keep B, G, R, A.
#include "platform/image/Readers.h"

#include "platform/Bytes.h"

#include <climits>
#include <cstdio>
#include <cstring>

// stb_image compiled privately into this file (static functions), only the two
// decoders we use, refusing oversized pictures itself as well.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace plat::image_detail {

static_assert(STBI_MAX_DIMENSIONS == kMaxImageSide);

namespace {

// stb_image reads zeros past the end of its buffer, so a cut file would load
// as a picture with a black tail, and a cut run-length one would take a packet
// of zeros for every pixel of a picture up to 8192 x 8192. These walk what the
// header promises and say whether the bytes are all there (headers stb itself
// refuses pass here).
bool TgaComplete(const uint8_t* data, size_t size) {
    if (size < 18) return false;   // not even the header
    uint32_t type = data[2], width = LoadU16(data + 12), height = LoadU16(data + 14), bits = data[16];
    size_t at = 18 + size_t(data[0]);
    // The colour map: stb skips its first-entry field as a count of bytes,
    // then reads the entries.
    if (data[1]) at += size_t(LoadU16(data + 3)) + size_t(LoadU16(data + 5)) * ((data[7] + 7) / 8);
    size_t unit = (bits + 7) / 8, pixels = size_t(width) * height;
    if (type == 1 || type == 2 || type == 3) return at <= size && pixels * unit <= size - at;
    if (type != 9 && type != 10 && type != 11) return true;
    for (size_t done = 0; done < pixels;) {
        if (at >= size) return false;
        uint8_t packet = data[at++];
        size_t count = (packet & 0x7F) + 1, bytes = (packet & 0x80) ? unit : count * unit;
        if (bytes > size - at) return false;
        at += bytes;
        done += count;
    }
    return true;
}

bool BmpComplete(const uint8_t* data, size_t size) {
    if (size < 26) return false;
    uint32_t offset = LoadU32(data + 10), header = LoadU32(data + 14);
    uint64_t width, height, bits;
    if (header == 12) {
        width = LoadU16(data + 18);
        height = LoadU16(data + 20);
        bits = LoadU16(data + 24);
    } else {
        if (size < 34) return false;
        width = LoadU32(data + 18);
        int32_t h = int32_t(LoadU32(data + 22));
        height = h < 0 ? uint64_t(-int64_t(h)) : uint64_t(h);
        bits = LoadU16(data + 28);
    }
    // Whatever the compression field says, a bitmap the header query passed
    // is read as rows of pixels: the query refuses run-length and the other
    // compressions by number, but takes a negative number for none.
    uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    return offset <= size && rowBytes * height <= size - offset;
}

} // namespace

bool ReadStbImage(const uint8_t* data, size_t size, std::string_view name, ImageFileType type, Image& out) {
    const char* kind = type == ImageFileType::Bmp ? "BMP" : "TGA";
    char why[128];
    if (size > size_t(INT_MAX)) return Refuse(name, "file too large");
    int w = 0, h = 0, comp = 0;
    // The header alone first, so an absurd size is refused before anything is
    // allocated for it.
    if (!stbi_info_from_memory(data, int(size), &w, &h, &comp)) {
        std::snprintf(why, sizeof why, "not a readable %s picture (%s)", kind, stbi_failure_reason());
        return Refuse(name, why);
    }
    // A bitmap stored top row first says so with a negative height, which the
    // header query passes on as it stands.
    if (type == ImageFileType::Bmp && h < 0 && h != INT_MIN) h = -h;
    if (w <= 0 || h <= 0 || uint32_t(w) > kMaxImageSide || uint32_t(h) > kMaxImageSide) {
        std::snprintf(why, sizeof why, "%s size %dx%d out of range", kind, w, h);
        return Refuse(name, why);
    }
    if (!(type == ImageFileType::Bmp ? BmpComplete(data, size) : TgaComplete(data, size))) {
        std::snprintf(why, sizeof why, "%s picture cut short", kind);
        return Refuse(name, why);
    }
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &comp, 4);
    if (!rgba) {
        std::snprintf(why, sizeof why, "damaged %s picture (%s)", kind, stbi_failure_reason());
        return Refuse(name, why);
    }
    Image img;
    // Pictures with an alpha channel (a 32-bit Targa, a grey-and-alpha one, a
    // bitmap with an alpha mask) keep it; the others are opaque X8R8G8B8.
    bool alpha = comp == 2 || comp == 4;
    if (!img.Allocate(alpha ? ImageFormat::A8R8G8B8 : ImageFormat::X8R8G8B8, uint32_t(w), uint32_t(h), 1, 1)) {
        stbi_image_free(rgba);
        return Refuse(name, "picture cannot be laid out");
    }
    img.fileType = type;
    img.fileWidth = uint32_t(w);
    img.fileHeight = uint32_t(h);
    img.fileLevels = 1;
    uint8_t* dst = img.pixels.data();
    const uint8_t* src = rgba;
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i, src += 4, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = alpha ? src[3] : 255;
    }
    stbi_image_free(rgba);
    out = std::move(img);
    return true;
}

} // namespace plat::image_detail
