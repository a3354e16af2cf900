// Picture files built byte by byte for the image tests, and a catcher for the
// lines the loaders report.
#pragma once
#include "platform/Log.h"
#include "platform/image/Image.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace imgtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// Every field of a .dds header, written in file order by DdsFile.
struct DdsHeader {
    uint32_t size = 124;
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;   // caps, height, width, pixel format
    uint32_t height = 4, width = 4, pitch = 0, depth = 0, mipCount = 0;
    uint32_t pfSize = 32, pfFlags = 0, fourCC = 0, bits = 0;
    uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
    uint32_t caps = 0x1000, caps2 = 0;

    DdsHeader& Mips(uint32_t count) {
        mipCount = count;
        flags |= 0x20000;
        return *this;
    }

    static DdsHeader Dxt(const char (&code)[5], uint32_t w, uint32_t h, uint32_t mips = 1) {
        DdsHeader d;
        d.width = w;
        d.height = h;
        d.Mips(mips);
        d.pfFlags = 0x4;
        d.fourCC = FourCC(code);
        return d;
    }
    static DdsHeader Rgb(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t w = 4,
                         uint32_t h = 4, uint32_t mips = 1) {
        DdsHeader d;
        d.width = w;
        d.height = h;
        d.Mips(mips);
        d.pfFlags = 0x40 | (a ? 0x1 : 0);
        d.bits = bits;
        d.rMask = r;
        d.gMask = g;
        d.bMask = b;
        d.aMask = a;
        return d;
    }
};

inline Bytes DdsFile(const DdsHeader& h, const Bytes& payload) {
    Bytes b = {'D', 'D', 'S', ' '};
    for (uint32_t v : {h.size, h.flags, h.height, h.width, h.pitch, h.depth, h.mipCount}) Put32(b, v);
    for (int i = 0; i < 11; ++i) Put32(b, 0);
    for (uint32_t v : {h.pfSize, h.pfFlags, h.fourCC, h.bits, h.rMask, h.gMask, h.bMask, h.aMask}) Put32(b, v);
    for (uint32_t v : {h.caps, h.caps2, 0u, 0u, 0u}) Put32(b, v);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A8R8G8B8 bytes of one pixel: B, G, R, A.
inline Bytes Argb(uint32_t argb, size_t count = 1) {
    Bytes b;
    for (size_t i = 0; i < count; ++i) Put32(b, argb);
    return b;
}
inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// An A8R8G8B8 .dds with 4x4, 2x2 and 1x1 levels, each filled with its own colour.
inline constexpr uint32_t kLevelColour[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
inline Bytes ThreeLevelFile() {
    Bytes payload;
    for (uint32_t level = 0; level < 3; ++level) Append(payload, Argb(kLevelColour[level], (4 >> level) * (4 >> level)));
    return DdsFile(DdsHeader::Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 4, 4, 3), payload);
}

// The pixel at x, y of one level as 0xAARRGGBB.
inline uint32_t PixelAt(const plat::Image& img, uint32_t x, uint32_t y, uint32_t face = 0, uint32_t level = 0) {
    const uint8_t* p = img.Data(face, level) + size_t(y) * img.Surface(face, level).rowPitch + size_t(x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Collects every line the platform layer reports while it lives.
class LogCatcher {
public:
    LogCatcher() {
        s_lines().clear();
        m_previous = plat::SetLogSink(&Catch);
    }
    ~LogCatcher() { plat::SetLogSink(m_previous); }
    const std::vector<std::string>& Lines() const { return s_lines(); }

private:
    static std::vector<std::string>& s_lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Catch(std::string_view line) { s_lines().emplace_back(line); }
    plat::LogSink m_previous;
};

inline bool Load(const Bytes& file, plat::Image& img, uint32_t skip = 0, std::string_view name = "test.dds") {
    plat::ImageLoadOptions options;
    options.skipTopLevels = skip;
    return plat::LoadImageMemory(file.data(), file.size(), name, img, options);
}

} // namespace imgtest
