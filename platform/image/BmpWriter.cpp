// Bitmap writer: a 14-byte file header, a 40-byte information header and the
// rows bottom-up, each padded to four bytes.
#include "platform/image/BmpWriter.h"

#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/image/Readers.h"

namespace plat {

// Turns top-down B, G, R, A rows into a complete bitmap in memory and, on request, writes it to a
// file. WriteBmpFile calls the Image overload, which checks the format and passes level 0 of face
// 0 to the raw overload, where the bytes are built. Refused input returns false before the output
// vector is touched.
bool EncodeBmp(const uint8_t* bgra, uint32_t width, uint32_t height, uint32_t pitch, int bitsPerPixel,
               std::vector<uint8_t>& out) {
    if (bgra == nullptr || (bitsPerPixel != 24 && bitsPerPixel != 32)) return false;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide || pitch < width * 4)
        return false;
    uint32_t bytesPerPixel = uint32_t(bitsPerPixel) / 8;
    // Rounds the row up to a multiple of four: 5 pixels at 24 bits take 15 bytes, stored as 16.
    uint32_t rowBytes = (width * bytesPerPixel + 3) & ~3u;
    uint32_t dataBytes = rowBytes * height;
    out.clear();
    out.reserve(54 + size_t(dataBytes));
    ByteWriter w(out);
    w.WriteText("BM");
    w.WriteU32(54 + dataBytes);   // file size
    w.WriteU32(0);                // reserved
    w.WriteU32(54);               // offset of the pixels
    w.WriteU32(40);               // information header size
    w.WriteU32(width);
    w.WriteU32(height);           // positive: bottom row first
    w.WriteU16(1);                // planes
    w.WriteU16(uint16_t(bitsPerPixel));
    w.WriteU32(0);                // uncompressed
    w.WriteU32(dataBytes);
    w.WriteU32(2835);             // 72 dots per inch
    w.WriteU32(2835);
    w.WriteU32(0);                // no palette
    w.WriteU32(0);
    // The test comes before the decrement, so the unsigned counter visits height - 1 down to 0 and
    // stops without wrapping into the body.
    for (uint32_t y = height; y-- > 0;) {
        const uint8_t* row = bgra + size_t(y) * pitch;
        // The source step is 4 bytes at either depth; at 24 bits only the first three are copied,
        // which drops the alpha.
        for (uint32_t x = 0; x < width; ++x)
            out.insert(out.end(), row + x * 4, row + x * 4 + bytesPerPixel);
        for (uint32_t pad = width * bytesPerPixel; pad < rowBytes; ++pad) out.push_back(0);
    }
    return true;
}

bool EncodeBmp(const Image& img, int bitsPerPixel, std::vector<uint8_t>& out) {
    if ((img.format != ImageFormat::A8R8G8B8 && img.format != ImageFormat::X8R8G8B8) || img.Empty()) return false;
    const ImageSurface& s = img.Surface(0, 0);
    return EncodeBmp(img.Data(0, 0), s.width, s.height, s.rowPitch, bitsPerPixel, out);
}

// A failed encoding skips the file write, and either failure ends in the same Refuse message.
bool WriteBmpFile(std::string_view name, const Image& img, int bitsPerPixel) {
    std::vector<uint8_t> bytes;
    bool ok = EncodeBmp(img, bitsPerPixel, bytes) && WriteWholeFile(name, bytes.data(), bytes.size());
    return ok || image_detail::Refuse(name, "cannot write the bitmap");
}

} // namespace plat
